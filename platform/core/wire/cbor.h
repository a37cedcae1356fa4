#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QCborValue>
#include <QStringView>
#include <QtEndian>
#include <cstring>

namespace korvalis::wire {

// Writes CBOR items straight into bytes, each in the very bytes that
// QCborValue::toCbor() gives it: the shortest head for integers and lengths,
// floats as 64-bit doubles, definite lengths. Large replies (data packets)
// are written this way without building QCborValue objects first.
//
// It writes either at the end of one byte array or into a list of blocks
// (arrays of bounded size, each filled in turn): a large output then is
// never copied to grow, and the blocks go out one after the other.
class CborWriter
{
public:
    // Appends after what `out` holds already.
    explicit CborWriter(QByteArray *out);
    // Appends blocks to `blocks`, the first of `firstBlock` bytes, each next
    // one twice as large up to `maxBlock`.
    CborWriter(QByteArrayList *blocks, qsizetype firstBlock, qsizetype maxBlock);
    // Flushes.
    ~CborWriter();
    CborWriter(const CborWriter &) = delete;
    CborWriter &operator=(const CborWriter &) = delete;

    void appendInteger(qint64 value)
    {
        if (value >= 0)
            head(0, quint64(value));
        else
            head(1, quint64(-1 - value));
    }
    void appendDouble(double value)
    {
        char *p = grow(9);
        p[0] = char(0xfb);
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        qToBigEndian(bits, p + 1);
    }
    void appendBool(bool value) { *grow(1) = char(value ? 0xf5 : 0xf4); }
    void appendNull() { *grow(1) = char(0xf6); }
    // A text string from UTF-8 bytes, which must be valid UTF-8.
    void appendUtf8(const char *utf8, qsizetype size)
    {
        head(3, quint64(size));
        appendRaw(utf8, size);
    }
    void appendText(QStringView text);
    void appendBytes(const char *data, qsizetype size)
    {
        head(2, quint64(size));
        appendRaw(data, size);
    }
    void appendTag(quint64 tag) { head(6, tag); }
    void startArray(quint64 count) { head(4, count); }
    void startMap(quint64 count) { head(5, count); }
    // Any value, containers included, as QCborValue::toCbor() encodes it.
    void append(const QCborValue &value);
    // Bytes that already are one or more encoded items.
    void appendEncoded(QByteArrayView encoded) { appendRaw(encoded.data(), encoded.size()); }

    // Bytes written so far by this writer.
    qint64 written() const { return m_done + (m_size - m_start); }
    // Trims the output to what was written; writing may go on afterwards.
    void flush();

private:
    void head(quint8 major, quint64 value)
    {
        const char m = char(major << 5);
        if (value < 24) {
            *grow(1) = char(m | char(value));
        } else if (value <= 0xff) {
            char *p = grow(2);
            p[0] = char(m | 24);
            p[1] = char(value);
        } else if (value <= 0xffff) {
            char *p = grow(3);
            p[0] = char(m | 25);
            qToBigEndian(quint16(value), p + 1);
        } else if (value <= 0xffffffffu) {
            char *p = grow(5);
            p[0] = char(m | 26);
            qToBigEndian(quint32(value), p + 1);
        } else {
            char *p = grow(9);
            p[0] = char(m | 27);
            qToBigEndian(value, p + 1);
        }
    }
    // Room for n more bytes in one piece.
    char *grow(qsizetype n)
    {
        if (m_capacity - m_size < n)
            makeRoom(n);
        char *p = m_data + m_size;
        m_size += n;
        return p;
    }
    // Bytes that may be split over blocks.
    void appendRaw(const char *data, qsizetype size);
    void makeRoom(qsizetype n);

    QByteArray *m_out = nullptr;        // the one array, or the block being filled
    QByteArrayList *m_blocks = nullptr; // in block mode
    qsizetype m_nextBlock = 0;
    qsizetype m_maxBlock = 0;
    char *m_data = nullptr;
    qsizetype m_start = 0;    // where this writer began in *m_out
    qsizetype m_size = 0;     // bytes in *m_out
    qsizetype m_capacity = 0; // bytes *m_out can take
    qint64 m_done = 0;        // bytes in blocks already closed
};

// Reads CBOR items of definite length straight from the bytes, for the
// decoders of large replies. Whatever it does not take on (indefinite
// lengths, reserved encodings, input that ends early or is invalid) it
// reports as false, and such input is left to QCborValue, which decides and
// explains. It never reads past its end.
class CborReader
{
public:
    CborReader(const char *begin, const char *end) : m_pos(begin), m_end(end) {}
    explicit CborReader(QByteArrayView bytes) : CborReader(bytes.data(), bytes.data() + bytes.size()) {}

    struct Head
    {
        quint8 major = 0;  // 0..7
        quint8 info = 0;   // the low five bits of the first byte
        quint64 value = 0; // integer, length, count, tag, simple value or float bits
    };

    // The head of the next item: for strings the reader then stands on
    // their bytes (take them with readString), for arrays and maps on their
    // first element. False for an indefinite length, a reserved encoding, a
    // simple value in the two-byte form below 32, or bytes that end early.
    bool readHead(Head *head)
    {
        if (m_pos == m_end)
            return false;
        const quint8 first = quint8(*m_pos);
        head->major = first >> 5;
        head->info = first & 0x1f;
        if (head->info < 24) {
            head->value = head->info;
            ++m_pos;
            return true;
        }
        // The common long forms, read here; the rest (and what runs short) aside.
        if (head->info == 27 && m_end - m_pos >= 9) {
            head->value = qFromBigEndian<quint64>(m_pos + 1);
            m_pos += 9;
            return true;
        }
        if (head->info == 26 && m_end - m_pos >= 5) {
            head->value = qFromBigEndian<quint32>(m_pos + 1);
            m_pos += 5;
            return true;
        }
        return readLongHead(head);
    }
    // The `length` bytes of the string whose head was read.
    bool readString(quint64 length, const char **data)
    {
        if (quint64(m_end - m_pos) < length)
            return false;
        *data = m_pos;
        m_pos += qsizetype(length);
        return true;
    }
    // Skips one whole item, nested items included, checking the text
    // strings' UTF-8. False where readHead is, for invalid UTF-8 and for
    // nesting deeper than QCborValue takes.
    bool skipItem() { return skipItem(0); }

    const char *position() const { return m_pos; }
    void setPosition(const char *pos) { m_pos = pos; }
    const char *end() const { return m_end; }
    bool atEnd() const { return m_pos == m_end; }
    qsizetype remaining() const { return m_end - m_pos; }

private:
    bool readLongHead(Head *head);
    bool skipItem(int depth);

    const char *m_pos;
    const char *m_end;
};

} // namespace korvalis::wire
