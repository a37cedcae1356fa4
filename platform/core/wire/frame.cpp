/*
 * Frames each hold a 4-byte big-endian length followed by one CBOR body. encodeFrame and
 * FrameBuilder build outgoing frames, and errorMap builds the error reply maps. decodeBody turns
 * one received body into a map, after rewriting any integer -2^64 so it is refused rather than
 * read as 0. FrameReader buffers incoming bytes from feed() or readFrom(): m_pos marks the bytes
 * already handed out, and m_discard counts bytes still to be skipped. Once fail() records an
 * error, every later call returns Error and the incoming bytes are drained.
 */
#include "platform/core/wire/frame.h"

#include "platform/core/wire/cbor.h"

#include <QCborArray>
#include <QCborValue>
#include <QIODevice>
#include <QtEndian>
#include <cstring>
#include <limits>

namespace korvalis::wire {

namespace {
// The receive buffer keeps up to this much room between frames.
constexpr qsizetype kKeptRoom = 1024 * 1024;
} // namespace

// Returns an empty array when the body is larger than maxSize, so callers must treat an empty
// result as a refusal.
QByteArray encodeFrame(const QCborMap &map, qint64 maxSize)
{
    const QByteArray body = QCborValue(map).toCbor();
    if (body.size() > maxSize)
        return {};
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(quint32(body.size()), frame.data());
    frame.append(body);
    return frame;
}

// A negative id leaves out the "id" key, for an error that answers no particular request.
QCborMap errorMap(const QString &code, const QString &message, qint64 id)
{
    QCborMap m;
    m.insert(QStringLiteral("t"), QStringLiteral("err"));
    if (id >= 0)
        m.insert(QStringLiteral("id"), id);
    m.insert(QStringLiteral("code"), code);
    m.insert(QStringLiteral("msg"), message);
    return m;
}

// Only positive catalogue numbers and non-empty arguments are written, so a Failure with none of
// them gives the same map as the plain overload.
QCborMap errorMap(const QString &code, const Failure &failure, qint64 id)
{
    QCborMap m = errorMap(code, failure.text, id);
    if (failure.shared > 0)
        m.insert(QStringLiteral("num"), failure.shared);
    if (failure.window > 0)
        m.insert(QStringLiteral("win"), failure.window);
    if (failure.server > 0)
        m.insert(QStringLiteral("srv"), failure.server);
    if (!failure.argument.isEmpty())
        m.insert(QStringLiteral("arg"), failure.argument);
    if (!failure.arguments.isEmpty())
        m.insert(QStringLiteral("args"), QCborArray::fromStringList(failure.arguments));
    return m;
}

namespace {

// The head of the negative integer -2^64, which QCborValue reads as 0.
constexpr char kMinusTwoTo64[] = "\x3b\xff\xff\xff\xff\xff\xff\xff\xff";
// The same number as a double, as QCborValue reads its neighbours below
// -2^63: a value that the checked readers of integers refuse.
constexpr char kMinusTwoTo64Double[] = "\xfb\xc3\xf0\x00\x00\x00\x00\x00\x00";

// Collects the offsets of the items -2^64 in one item and those nested in
// it; false for bytes that are not read here (indefinite lengths and the
// like).
bool findMinusTwoTo64(CborReader &r, const char *begin, int depth, QList<qsizetype> *offsets)
{
    // Nesting deeper than 512 levels makes the whole body refused, which keeps the recursion off a
    // deep stack.
    if (depth > 512)
        return false;
    // The position is taken before the head is read, so the recorded offset points at the item's
    // head, where the 9 bytes are later replaced.
    const char *at = r.position();
    CborReader::Head h;
    if (!r.readHead(&h))
        return false;
    switch (h.major) {
    case 1:
        // An 8-byte argument holding the largest quint64 in a negative integer encodes -1 minus
        // that value, which is -2^64.
        if (h.info == 27 && h.value == std::numeric_limits<quint64>::max())
            offsets->append(at - begin);
        return true;
    case 2:
    case 3: {
        const char *data = nullptr;
        return r.readString(h.value, &data);
    }
    case 4:
    case 5: {
        // Each item needs at least one byte, so a count above the remaining bytes can never be met
        // and is refused before looping; a map of 3 pairs is walked as 6 items.
        if (h.value > quint64(r.remaining()))
            return false;
        const quint64 items = h.major == 5 ? h.value * 2 : h.value;
        for (quint64 i = 0; i < items; ++i) {
            if (!findMinusTwoTo64(r, begin, depth + 1, offsets))
                return false;
        }
        return true;
    }
    // A tag is followed by exactly one nested item.
    case 6:
        return findMinusTwoTo64(r, begin, depth + 1, offsets);
    // Every other major type is read as its head alone.
    default:
        return true;
    }
}

// The body with every integer -2^64 written as the double of that value, so
// that it is refused as out of range like every other integer beyond 64
// bits instead of being read as 0; false when such an integer stands where
// this reader cannot find it.
bool mendMinusTwoTo64(QByteArray *body)
{
    const QByteArrayView pattern(kMinusTwoTo64, 9);
    // Most bodies never contain the pattern and skip the walk. A match inside a string's bytes is
    // not recorded by the walk, so it is left untouched.
    if (!QByteArrayView(*body).contains(pattern))
        return true;
    CborReader r(*body);
    QList<qsizetype> offsets;
    if (!findMinusTwoTo64(r, body->constData(), 0, &offsets))
        return false;
    // Each replacement has the same length as the bytes it replaces, so the offsets of later items
    // stay valid.
    for (const qsizetype at : offsets)
        body->replace(at, 9, kMinusTwoTo64Double, 9);
    return true;
}

} // namespace

bool decodeBody(const QByteArray &received, QCborMap *map, QString *error)
{
    // The received bytes are left as they are; only this copy is changed by the mend.
    QByteArray body = received;
    if (!mendMinusTwoTo64(&body)) {
        *error = QStringLiteral("Undecodable frame: an integer beyond the 64-bit range");
        return false;
    }
    QCborParserError parserError;
    const QCborValue value = QCborValue::fromCbor(body, &parserError);
    if (parserError.error != QCborError::NoError) {
        *error = QStringLiteral("Undecodable frame: %1").arg(parserError.errorString());
        return false;
    }
    // The offset is the number of bytes the parser consumed, so any bytes after the first item are
    // refused: a frame holds exactly one item.
    if (parserError.offset != body.size()) {
        *error = QStringLiteral("Undecodable frame: %1 bytes after its item")
                     .arg(body.size() - parserError.offset);
        return false;
    }
    if (!value.isMap()) {
        *error = QStringLiteral("Frame is not a map");
        return false;
    }
    // A null map only validates the body.
    if (map)
        *map = value.toMap();
    return true;
}

namespace {
// The tail's blocks: small for small replies, then up to 1 MiB.
constexpr qsizetype kFirstBlock = 16 * 1024;
constexpr qsizetype kMaxBlock = 1024 * 1024;
} // namespace

FrameBuilder::FrameBuilder() : m_tail(std::make_unique<CborWriter>(&m_blocks, kFirstBlock, kMaxBlock)) {}

QByteArrayList FrameBuilder::finish(QByteArrayView head)
{
    // The written size is read while the writer still exists. finish is the builder's last call,
    // because its writer is destroyed on the next line.
    const qint64 body = head.size() + m_tail->written();
    m_tail.reset(); // trims the last block
    QByteArray first(4, Qt::Uninitialized);
    qToBigEndian(quint32(body), first.data());
    first.append(head.data(), head.size());
    QByteArrayList parts;
    parts.reserve(m_blocks.size() + 1);
    parts.append(first);
    // Empty blocks are skipped; each block is moved out, and m_blocks is then cleared.
    for (QByteArray &block : m_blocks)
        if (!block.isEmpty())
            parts.append(std::move(block));
    m_blocks.clear();
    return parts;
}

qint64 partsSize(const QByteArrayList &parts)
{
    qint64 size = 0;
    for (const QByteArray &p : parts)
        size += p.size();
    return size;
}

void FrameReader::dropHandedOut()
{
    // What was handed out goes before the buffer grows again. The room is
    // kept for the next frames, unless a very large frame took it.
    if (m_pos > 0 && (m_pos == m_buffer.size() || m_pos >= m_buffer.size() / 2)) {
        // Example: with a 100-byte buffer, m_pos 60 compacts it, while m_pos 30 keeps it, so a
        // large unread tail is not moved for every small frame.
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    if (m_buffer.isEmpty() && m_buffer.capacity() > kKeptRoom)
        m_buffer = QByteArray();
}

void FrameReader::feed(const QByteArray &bytes)
{
    if (hasError() || bytes.isEmpty())
        return;
    // Bytes of a reply being skipped are dropped first. With m_discard 10 and 4 bytes fed, all 4
    // are dropped and 6 remain to skip.
    const qsizetype dropped = qsizetype(std::min<qint64>(m_discard, bytes.size()));
    m_discard -= dropped;
    if (dropped == bytes.size())
        return;
    dropHandedOut();
    m_buffer.append(bytes.constData() + dropped, bytes.size() - dropped);
}

void FrameReader::readFrom(QIODevice *device)
{
    // While bytes remain to be skipped, nothing is buffered, and the reader waits for more.
    if (m_discard > 0 && device->bytesAvailable() > 0)
        m_discard -= device->skip(std::min(m_discard, device->bytesAvailable()));
    const qint64 available = device->bytesAvailable();
    if (hasError() || available <= 0 || m_discard > 0) {
        // After an error the incoming bytes are read and thrown away so they do not pile up in the
        // device.
        if (hasError())
            device->readAll();
        return;
    }
    dropHandedOut();
    const qsizetype old = m_buffer.size();
    // Capacity at least doubles, so that repeated small reads grow the buffer in amortised steps.
    if (m_buffer.capacity() < old + available)
        m_buffer.reserve(std::max<qsizetype>(old + available, m_buffer.capacity() * 2));
    m_buffer.resize(old + available);
    const qint64 got = device->read(m_buffer.data() + old, available);
    // A failed read (-1) leaves the buffer at its old size.
    m_buffer.resize(old + std::max<qint64>(got, 0));
}

FrameReader::Status FrameReader::fail(const QString &message)
{
    // The buffer is cleared and the error kept, so hasError() makes every later call end at once.
    m_error = message;
    m_buffer.clear();
    m_pos = 0;
    return Status::Error;
}

quint32 FrameReader::nextSize(Status *status)
{
    if (hasError()) {
        *status = Status::Error;
        return 0;
    }
    const qint64 available = m_buffer.size() - m_pos;
    *status = Status::NeedMore;
    if (available < 4)
        return 0;
    const quint32 size = qFromBigEndian<quint32>(m_buffer.constData() + m_pos);
    if (size == 0) {
        *status = fail(QStringLiteral("Empty frame"));
        return 0;
    }
    // The announced size is checked before its bytes arrive, so an oversized frame fails at once
    // instead of being buffered.
    if (qint64(size) > m_maxSize) {
        *status =
            fail(QStringLiteral("Frame of %1 bytes exceeds the limit of %2 bytes").arg(size).arg(m_maxSize));
        return 0;
    }
    // The buffer grows with the bytes that arrive, never ahead of them by
    // the length announced.
    if (available < 4 + qint64(size))
        return 0;
    *status = Status::Frame;
    return size;
}

void FrameReader::take(qsizetype bytes)
{
    m_pos += bytes;
}

// Reports Frame even for a partial body without consuming anything. Example: with a size of 1000
// and 304 bytes available, the view holds the 300 body bytes received so far.
FrameReader::Status FrameReader::peekFrame(quint32 *size, QByteArrayView *received)
{
    if (hasError())
        return Status::Error;
    const qint64 available = m_buffer.size() - m_pos;
    if (available < 4)
        return Status::NeedMore;
    *size = qFromBigEndian<quint32>(m_buffer.constData() + m_pos);
    if (*size == 0)
        return fail(QStringLiteral("Empty frame"));
    if (qint64(*size) > m_maxSize)
        return fail(
            QStringLiteral("Frame of %1 bytes exceeds the limit of %2 bytes").arg(*size).arg(m_maxSize));
    *received = QByteArrayView(m_buffer.constData() + m_pos + 4, std::min<qint64>(available - 4, *size));
    return Status::Frame;
}

// The length and the bytes received so far are consumed, so the rest of this body then sits at the
// front of the buffer with no length before it; the caller must take it by its own count.
FrameReader::Status FrameReader::takeFrameStart(quint32 *size, QByteArray *received)
{
    QByteArrayView part;
    const Status status = peekFrame(size, &part);
    if (status != Status::Frame)
        return status;
    *received = part.toByteArray();
    take(4 + part.size());
    return Status::Frame;
}

FrameReader::Status FrameReader::next(QCborMap *map)
{
    Status status;
    const quint32 size = nextSize(&status);
    if (status != Status::Frame)
        return status;
    // The body is viewed in place without a copy, and it is decoded before take() so that a bad
    // frame is not consumed.
    const QByteArray body = QByteArray::fromRawData(m_buffer.constData() + m_pos + 4, size);
    QString error;
    if (!decodeBody(body, map, &error))
        return fail(error);
    take(4 + qsizetype(size));
    return Status::Frame;
}

// The body is a view into the buffer, valid only until the next feed() or readFrom() moves or
// grows it; it must be used or copied before then.
FrameReader::Status FrameReader::nextBody(QByteArray *body)
{
    Status status;
    const quint32 size = nextSize(&status);
    if (status != Status::Frame)
        return status;
    *body = QByteArray::fromRawData(m_buffer.constData() + m_pos + 4, size);
    take(4 + qsizetype(size));
    return Status::Frame;
}

} // namespace korvalis::wire
