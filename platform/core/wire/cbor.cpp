/*
 * Holds the out-of-line parts of CborWriter and CborReader. The writer's inline appends reserve
 * bytes through grow(). Only a full array calls makeRoom(), which either enlarges the single
 * output or closes the block and starts a larger one. The reader's readHead() passes the rarer
 * long forms to readLongHead(), and skipItem() walks nested items recursively under a depth limit.
 */
#include "platform/core/wire/cbor.h"

#include <algorithm>

namespace korvalis::wire {

namespace {
// Deeper nesting is left to QCborValue, whose own limit is higher.
constexpr int kMaxDepth = 512;
} // namespace

CborWriter::CborWriter(QByteArray *out) : m_out(out)
{
    // m_start records what the array held already, so written() counts only this writer's bytes;
    // capacity equals size, so the first append grows the array.
    m_start = m_size = m_capacity = out->size();
    m_data = out->data();
}

CborWriter::CborWriter(QByteArrayList *blocks, qsizetype firstBlock, qsizetype maxBlock)
    : m_blocks(blocks), m_nextBlock(std::max<qsizetype>(firstBlock, 64)),
      m_maxBlock(std::max(maxBlock, m_nextBlock))
{
}

CborWriter::~CborWriter()
{
    flush();
}

void CborWriter::flush()
{
    if (!m_out)
        return;
    // While writing, the array is larger than its content; this cuts off the unused tail.
    if (m_out->size() != m_size)
        m_out->resize(m_size);
    m_capacity = m_size;
    m_data = m_out->data();
}

void CborWriter::makeRoom(qsizetype n)
{
    if (!m_blocks) {
        // Doubling keeps appends amortized.
        const qsizetype capacity = std::max(m_capacity * 2, m_size + n + 4096);
        m_out->resize(capacity);
        m_data = m_out->data();
        m_capacity = capacity;
        return;
    }
    // The block being filled is closed, a new one begun.
    if (m_out) {
        // The closed block keeps only its filled bytes, which m_done adds to written().
        m_out->resize(m_size);
        m_done += m_size;
    }
    // A block is at least n bytes, so one grow() always fits. Sizes double up to m_maxBlock: a
    // first block of 100 and a maximum of 300 give 100, 200, 300.
    const qsizetype size = std::max(m_nextBlock, n);
    m_nextBlock = std::min(m_nextBlock * 2, m_maxBlock);
    m_blocks->append(QByteArray(size, Qt::Uninitialized));
    m_out = &m_blocks->last();
    m_data = m_out->data();
    m_start = m_size = 0;
    m_capacity = size;
}

void CborWriter::appendRaw(const char *data, qsizetype size)
{
    while (size > 0) {
        if (m_capacity == m_size)
            makeRoom(std::min<qsizetype>(size, m_blocks ? m_maxBlock : size));
        const qsizetype part = std::min(size, m_capacity - m_size);
        std::memcpy(m_data + m_size, data, size_t(part));
        m_size += part;
        data += part;
        size -= part;
    }
}

void CborWriter::appendText(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    appendUtf8(utf8.constData(), utf8.size());
}

void CborWriter::append(const QCborValue &value)
{
    switch (value.type()) {
    case QCborValue::Integer:
        appendInteger(value.toInteger());
        return;
    case QCborValue::Double:
        appendDouble(value.toDouble());
        return;
    case QCborValue::False:
    case QCborValue::True:
        appendBool(value.isTrue());
        return;
    case QCborValue::Null:
        appendNull();
        return;
    default:
        appendEncoded(value.toCbor());
        return;
    }
}

bool CborReader::readLongHead(Head *head)
{
    const qsizetype extra = head->info == 24   ? 1
                            : head->info == 25 ? 2
                            : head->info == 26 ? 4
                            : head->info == 27 ? 8
                                               : -1; // 28..30 reserved, 31 indefinite or break
    if (extra < 0 || m_end - m_pos < 1 + extra)
        return false;
    const uchar *p = reinterpret_cast<const uchar *>(m_pos) + 1;
    switch (extra) {
    case 1:
        head->value = p[0];
        // Simple values below 32 have no two-byte form.
        if (head->major == 7 && head->value < 32)
            return false;
        break;
    case 2:
        head->value = qFromBigEndian<quint16>(p);
        break;
    case 4:
        head->value = qFromBigEndian<quint32>(p);
        break;
    default:
        head->value = qFromBigEndian<quint64>(p);
        break;
    }
    m_pos += 1 + extra;
    return true;
}

bool CborReader::skipItem(int depth)
{
    if (depth > kMaxDepth)
        return false;
    Head h;
    if (!readHead(&h))
        return false;
    switch (h.major) {
    case 0:
    case 1:
    case 7:
        return true;
    case 2:
    case 3: {
        const char *data = nullptr;
        if (!readString(h.value, &data))
            return false;
        // Byte strings need no check; text strings must be valid UTF-8.
        return h.major == 2 || QByteArrayView(data, qsizetype(h.value)).isValidUtf8();
    }
    case 4:
    case 5: {
        // Every element takes at least one byte: a count beyond what is left cannot be right.
        if (h.value > quint64(remaining()) || (h.major == 5 && h.value * 2 > quint64(remaining())))
            return false;
        const quint64 items = h.major == 5 ? h.value * 2 : h.value;
        for (quint64 i = 0; i < items; ++i)
            if (!skipItem(depth + 1))
                return false;
        return true;
    }
    default: // 6: a tag and its item
        return skipItem(depth + 1);
    }
}

} // namespace korvalis::wire
