/*
 * Holds a data packet's rows in column-wise storage and fills it from CBOR, either from a decoded
 * map or while a body's bytes arrive. PacketRows keeps a null bit per row and column, typed values
 * in fixed-size blocks, and a per-column aside map for values that do not fit the column's kind;
 * texts are packed as UTF-8 with an end offset per row. decodePacketMap fills it from a whole
 * QCborMap. PacketStreamReader walks a body with CborReader: the map's entries up to the rows,
 * then the rows one at a time, then the remaining entries. When it meets something it does not
 * read on the way, it falls back to decoding the whole body once it has all of it.
 */
#include "platform/core/dataset/packetrows.h"

#include "platform/core/wire/cbor.h"
#include "platform/core/wire/frame.h"
#include "platform/core/wire/value.h"

#include <QCborArray>
#include <QCborStreamReader>
#include <algorithm>
#include <cstring>
#include <limits>

namespace korvalis {

// ---- the store --------------------------------------------------------------------

PacketRows::Kind PacketRows::kindOf(FieldType type)
{
    // SmallInt shares Int32 storage; DateTime, Blob and Unknown all fall to Variant, which stores
    // whole QVariants.
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        return Kind::Int32;
    case FieldType::LargeInt:
        return Kind::Int64;
    case FieldType::Float:
        return Kind::Float;
    case FieldType::Boolean:
        return Kind::Boolean;
    case FieldType::String:
    case FieldType::Memo:
        return Kind::Text;
    default:
        return Kind::Variant;
    }
}

namespace {

// Room for `capacity` values in blocks of `blockRows`, the first `used` of
// the `old` kept: a first block smaller than the others (a small packet
// takes little room) is replaced by a larger copy, up to the full size;
// then blocks are added and the values in them stay where they are.
template <typename T>
void growBlocks(std::vector<std::unique_ptr<T[]>> &blocks, qsizetype used, qsizetype old, qsizetype capacity,
                qsizetype blockRows)
{
    // A first block below full size (old < blockRows) is reallocated at the new size and the used
    // values copied: with old 64, used 64 and capacity 128, the first block becomes 128 values,
    // the 64 kept.
    if (blocks.empty() || old < blockRows) {
        auto first = std::make_unique_for_overwrite<T[]>(size_t(std::min(capacity, blockRows)));
        if (!blocks.empty() && used > 0)
            std::memcpy(first.get(), blocks.front().get(), size_t(std::min(used, old)) * sizeof(T));
        if (blocks.empty())
            blocks.push_back(std::move(first));
        else
            blocks.front() = std::move(first);
    }
    // Once the first block is full size, whole blocks are appended until they cover capacity, so
    // values already stored never move.
    while (qsizetype(blocks.size()) * blockRows < capacity)
        blocks.push_back(std::make_unique_for_overwrite<T[]>(size_t(blockRows)));
}

} // namespace

void PacketRows::reset(const QList<FieldType> &types, qsizetype rows)
{
    // Every column and its values are discarded. Since m_rows is zero during reserveRows, nothing
    // is copied, and the fresh null words leave all rows NULL until written.
    m_columns.clear();
    m_columns.resize(size_t(types.size()));
    for (qsizetype i = 0; i < types.size(); ++i)
        m_columns[size_t(i)].kind = kindOf(types.at(i));
    m_rows = 0;
    m_capacity = 0;
    reserveRows(rows);
    m_rows = rows;
}

void PacketRows::reserveRows(qsizetype rows)
{
    if (rows <= m_capacity)
        return;
    // The first block doubles from 64 rows to its full size; then whole
    // blocks are added.
    const qsizetype capacity = rows <= kBlockRows
                                   ? std::min(kBlockRows, std::max({qsizetype(64), m_capacity * 2, rows}))
                                   : (rows + kBlockRows - 1) / kBlockRows * kBlockRows;
    // With capacity 64 and 65 rows asked, capacity becomes 128 if that is within kBlockRows; past
    // kBlockRows the count rounds up to a whole number of blocks.
    const size_t n = size_t(capacity);
    for (Column &c : m_columns) {
        // New null words are all ones, so added rows read NULL until written; words already there
        // keep their bits.
        c.nulls.resize((n + 63) / 64, ~quint64(0));
        switch (c.kind) {
        case Kind::Int32:
            growBlocks(c.int32s, m_rows, m_capacity, capacity, kBlockRows);
            break;
        case Kind::Int64:
            growBlocks(c.int64s, m_rows, m_capacity, capacity, kBlockRows);
            break;
        case Kind::Float:
            growBlocks(c.floats, m_rows, m_capacity, capacity, kBlockRows);
            break;
        case Kind::Boolean:
            growBlocks(c.booleans, m_rows, m_capacity, capacity, kBlockRows);
            break;
        case Kind::Text:
            growBlocks(c.textEnds, m_rows, m_capacity, capacity, kBlockRows);
            break;
        case Kind::Variant:
            // Variant columns use one plain vector, sized to the new capacity.
            c.variants.resize(n);
            break;
        }
    }
    m_capacity = capacity;
}

void PacketRows::appendRow()
{
    // Asking for one more row lets reserveRows choose the step: doubling within the first block, a
    // whole block beyond it.
    if (m_rows == m_capacity)
        reserveRows(m_capacity + 1);
    ++m_rows;
}

void PacketRows::endTexts(Column &c, qsizetype rows)
{
    // Rows from textRows up to `rows` get an end equal to the current text size, so each reads as
    // an empty text; rows already ended are left as they are.
    for (qsizetype r = c.textRows; r < rows; ++r)
        at(c.textEnds, r) = quint32(c.textSize);
    c.textRows = std::max(c.textRows, rows);
}

void PacketRows::addTextRoom(Column &c, size_t block, qsizetype end)
{
    // Block 0 grows like the first row block, doubling from 4096 bytes up to kTextBlock and
    // copying the text it holds; later blocks are added whole, so their text never moves.
    if (block == 0) {
        const qsizetype room = std::min(kTextBlock, std::max({qsizetype(4096), c.firstTextRoom * 2, end}));
        auto first = std::make_unique_for_overwrite<char[]>(size_t(room));
        if (!c.text.empty() && c.textSize > 0)
            std::memcpy(first.get(), c.text.front().get(), size_t(std::min(c.textSize, c.firstTextRoom)));
        if (c.text.empty())
            c.text.push_back(std::move(first));
        else
            c.text.front() = std::move(first);
        c.firstTextRoom = room;
        return;
    }
    while (c.text.size() <= block)
        c.text.push_back(std::make_unique_for_overwrite<char[]>(size_t(kTextBlock)));
}

void PacketRows::finish()
{
    // Gives every text row after the last text written an end offset, which value() needs for
    // every row it reads.
    for (Column &c : m_columns)
        if (c.kind == Kind::Text)
            endTexts(c, m_rows);
}

void PacketRows::setValue(qsizetype row, int column, const QVariant &value)
{
    // An invalid QVariant writes nothing, so the row's null bit stays as it is.
    if (!value.isValid())
        return; // NULL
    Column &c = present(row, column);
    const int id = value.typeId();
    // Each kind takes only its exact storage type here; anything else, such as a long long in an
    // Int32 column, breaks out to the aside map, which value() checks before the typed storage.
    switch (c.kind) {
    case Kind::Int32:
        if (id == QMetaType::Int) {
            at(c.int32s, row) = value.toInt();
            return;
        }
        break;
    case Kind::Int64:
        if (id == QMetaType::LongLong) {
            at(c.int64s, row) = value.toLongLong();
            return;
        }
        break;
    case Kind::Float:
        if (id == QMetaType::Double) {
            at(c.floats, row) = value.toDouble();
            return;
        }
        break;
    case Kind::Boolean:
        if (id == QMetaType::Bool) {
            at(c.booleans, row) = value.toBool() ? 1 : 0;
            return;
        }
        break;
    case Kind::Text:
        if (id == QMetaType::QString) {
            // Kept as UTF-8 only when it reads back the same (not an empty
            // but non-null text, nor one that starts with a byte-order mark),
            // fits into a text block, and while the column's text stays
            // addressable.
            const QString text = value.toString();
            const QByteArray utf8 = text.toUtf8();
            if ((text.isEmpty() ? text.isNull() : QString::fromUtf8(utf8) == text) &&
                utf8.size() <= kTextBlock &&
                c.textSize + kTextBlock <= qsizetype(std::numeric_limits<quint32>::max())) {
                appendText(c, row, utf8.constData(), utf8.size());
                return;
            }
        }
        break;
    case Kind::Variant:
        c.variants[size_t(row)] = value;
        return;
    }
    // Values that break out of the switch land here, whatever the column's kind.
    c.aside.insert(row, value);
}

void PacketRows::clearRow(qsizetype row)
{
    for (Column &c : m_columns) {
        // The row's null bit is set and its aside entry dropped in every column; text columns are
        // cut back to the end of the previous row, dropping the text of this and any later row so
        // the next append starts there.
        c.nulls[size_t(row >> 6)] |= quint64(1) << (row & 63);
        switch (c.kind) {
        case Kind::Text:
            if (c.textRows > row) {
                c.textSize = row > 0 ? qsizetype(at(c.textEnds, row - 1)) : 0;
                c.textRows = row;
            }
            break;
        case Kind::Variant:
            c.variants[size_t(row)] = QVariant();
            break;
        default:
            break;
        }
        if (!c.aside.isEmpty())
            c.aside.remove(row);
    }
}

QVariant PacketRows::value(qsizetype row, int column) const
{
    const Column &c = m_columns[size_t(column)];
    // The null bit is checked first, then the aside map, then the typed storage.
    if ((c.nulls[size_t(row >> 6)] >> (row & 63)) & 1)
        return QVariant();
    if (!c.aside.isEmpty()) {
        const auto it = c.aside.constFind(row);
        if (it != c.aside.constEnd())
            return *it;
    }
    switch (c.kind) {
    case Kind::Int32:
        return int(at(c.int32s, row));
    case Kind::Int64:
        return qlonglong(at(c.int64s, row));
    case Kind::Float:
        return at(c.floats, row);
    case Kind::Boolean:
        return at(c.booleans, row) != 0;
    case Kind::Text: {
        qsizetype start = row > 0 ? qsizetype(at(c.textEnds, row - 1)) : 0;
        const qsizetype end = qsizetype(at(c.textEnds, row));
        if (end == start)
            return QString();
        // A text that did not fit into the rest of a block began the next.
        if (start / kTextBlock != (end - 1) / kTextBlock)
            start = (end - 1) / kTextBlock * kTextBlock;
        return QString::fromUtf8(c.text[size_t(start / kTextBlock)].get() + start % kTextBlock, end - start);
    }
    case Kind::Variant:
        return c.variants[size_t(row)];
    }
    return QVariant();
}

QList<QVariant> PacketRows::row(qsizetype row) const
{
    // One QVariant per column, in column order, each read through value().
    QList<QVariant> values;
    values.reserve(columnCount());
    for (int c = 0; c < columnCount(); ++c)
        values.append(value(row, c));
    return values;
}

qint64 PacketRows::memoryUsage() const
{
    // An estimate, not an exact count: typed storage counts capacity times element size, Variant
    // texts and byte arrays add their payload plus 32 bytes, and each aside entry counts 64 bytes.
    qint64 bytes = qint64(sizeof(PacketRows)) + qint64(m_columns.capacity() * sizeof(Column));
    for (const Column &c : m_columns) {
        bytes += qint64(c.nulls.capacity() * sizeof(quint64) + c.variants.capacity() * sizeof(QVariant));
        switch (c.kind) {
        case Kind::Int32:
        case Kind::Text:
            bytes += qint64(m_capacity) * 4;
            break;
        case Kind::Int64:
        case Kind::Float:
            bytes += qint64(m_capacity) * 8;
            break;
        case Kind::Boolean:
            bytes += qint64(m_capacity);
            break;
        case Kind::Variant:
            break;
        }
        if (!c.text.empty())
            bytes += c.firstTextRoom + qint64(c.text.size() - 1) * kTextBlock;
        for (const QVariant &v : c.variants) {
            // What a text or byte array holds on the heap.
            if (v.typeId() == QMetaType::QString)
                bytes += 32 + 2 * v.toString().size();
            else if (v.typeId() == QMetaType::QByteArray)
                bytes += 32 + v.toByteArray().size();
        }
        bytes += qint64(c.aside.size()) * 64;
    }
    return bytes;
}

// ---- decoding ---------------------------------------------------------------------

namespace {

// A packet cell in the storage form of its column's type.
QVariant cellValue(const QCborValue &cell, FieldType type)
{
    // Cells whose CBOR type already suits the column are returned directly. Any other pair, such
    // as text in an integer column or a tagged value, goes through wire::fromCbor and coerceValue.
    switch (cell.type()) {
    case QCborValue::Null:
    case QCborValue::Undefined:
    case QCborValue::Invalid:
        return QVariant();
    case QCborValue::Integer:
        switch (type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
            // Out of the column's range it is kept as it came.
            if (const auto n = wire::checkedInteger(cell, std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max()))
                return int(*n);
            return cell.toInteger();
        case FieldType::LargeInt:
        case FieldType::Unknown:
            return cell.toInteger();
        case FieldType::Float:
            return double(cell.toInteger());
        case FieldType::Boolean:
            return cell.toInteger() != 0;
        default:
            break;
        }
        break;
    case QCborValue::Double:
        if (type == FieldType::Float || type == FieldType::Unknown)
            return cell.toDouble();
        break;
    case QCborValue::String:
        if (type == FieldType::String || type == FieldType::Memo || type == FieldType::Unknown)
            return cell.toString();
        break;
    case QCborValue::True:
    case QCborValue::False:
        if (type == FieldType::Boolean || type == FieldType::Unknown)
            return cell.isTrue();
        break;
    case QCborValue::ByteArray:
        if (type == FieldType::Blob || type == FieldType::Unknown)
            return cell.toByteArray();
        break;
    default:
        break;
    }
    // If coerceValue throws, the raw value is kept rather than failing the whole packet.
    const QVariant raw = wire::fromCbor(cell);
    try {
        return coerceValue(raw, type, QString());
    } catch (const DataSetError &) {
        return raw; // kept as sent rather than lost
    }
}

QList<PacketColumnInfo> columnInfos(const QCborArray &cols)
{
    QList<PacketColumnInfo> infos;
    infos.reserve(cols.size());
    // Keys n, ty, sz, req, key and ro give the name, type, size and flags; a missing flag reads
    // false, an unknown type name Unknown, and a size outside 0 to the int maximum 0.
    for (const QCborValue &value : cols) {
        const QCborMap col = value.toMap();
        PacketColumnInfo info;
        info.name = col.value(QStringLiteral("n")).toString();
        info.type = fieldTypeFromWire(col.value(QStringLiteral("ty")).toString());
        info.size =
            int(wire::checkedInteger(col.value(QStringLiteral("sz")), 0, std::numeric_limits<int>::max())
                    .value_or(0));
        info.required = col.value(QStringLiteral("req")).toBool(false);
        info.key = col.value(QStringLiteral("key")).toBool(false);
        info.readOnly = col.value(QStringLiteral("ro")).toBool(false);
        infos.append(info);
    }
    return infos;
}

QList<FieldType> columnTypes(const QList<PacketColumnInfo> &columns)
{
    QList<FieldType> types;
    types.reserve(columns.size());
    for (const PacketColumnInfo &c : columns)
        types.append(c.type);
    return types;
}

} // namespace

// Rows are sized to the array up front. Cells beyond the column count are ignored and missing
// trailing cells stay NULL; a row that is not an array reads as an empty array, so all its cells
// are NULL.
void decodePacketMap(const QCborMap &reply, DecodedPacket *packet)
{
    packet->type = reply.value(QStringLiteral("t")).toString();
    packet->columns = columnInfos(reply.value(QStringLiteral("cols")).toArray());
    const QList<FieldType> types = columnTypes(packet->columns);
    PacketRows &rows = packet->rows;
    const QCborArray array = reply.value(QStringLiteral("rows")).toArray();
    rows.reset(types, array.size());
    for (qsizetype r = 0; r < array.size(); ++r) {
        const QCborArray row = array.at(r).toArray();
        const qsizetype n = std::min<qsizetype>(row.size(), types.size());
        for (qsizetype c = 0; c < n; ++c)
            rows.setValue(r, int(c), cellValue(row.at(c), types.at(c)));
    }
    rows.finish();
}

// ---- reading as the bytes arrive ------------------------------------------------

using wire::CborReader;

// Starts from an empty packet. quickOnly makes every step that would need QCborValue's slower
// reading fail instead.
PacketStreamReader::PacketStreamReader(DecodedPacket *packet, bool quickOnly)
    : m_packet(packet), m_quickOnly(quickOnly)
{
    packet->type.clear();
    packet->columns.clear();
    packet->rows.reset({});
}

void PacketStreamReader::begin(qint64 size)
{
    m_bodySize = size;
    // After a body whose map said more, the next body continues the packet: its rows are appended
    // and the first body's column types are kept.
    if (m_phase == Phase::End && m_more) {
        // The next body of the packet: its rows follow those read.
        m_continuing = true;
        m_more = false;
        m_frameType.clear();
        m_hasType = false;
        m_entriesLeft = 0;
        m_phase = Phase::Head;
    }
}

PacketStreamReader::Step PacketStreamReader::readFlag(CborReader &r, bool last, bool *flag)
{
    const char *start = r.position();
    CborReader::Head value;
    // A plain CBOR true or false is read in place; anything else is skipped whole and judged by
    // QCborValue::isTrue, so only a true value sets the flag.
    if (r.readHead(&value) && value.major == 7 && (value.info == 20 || value.info == 21)) {
        *flag = value.info == 21;
        return Step::Done;
    }
    r.setPosition(start);
    const Step step = skipAny(r, last);
    if (step == Step::Done)
        *flag = QCborValue::fromCbor(QByteArray::fromRawData(start, r.position() - start)).isTrue();
    return step;
}

bool PacketStreamReader::appendWhole(const QCborMap &map)
{
    // Used for a continuation body read whole: it must be a rows frame. Its rows are appended
    // after those already read, and its more flag decides whether another body follows.
    if (map.value(QStringLiteral("t")).toString() != QLatin1String("rows")) {
        m_error =
            QStringLiteral("Unexpected frame in a packet: %1").arg(map.value(QStringLiteral("t")).toString());
        return false;
    }
    PacketRows &rows = m_packet->rows;
    const QCborArray array = map.value(QStringLiteral("rows")).toArray();
    for (const QCborValue &value : array) {
        const qsizetype r = rows.rowCount();
        rows.appendRow();
        const QCborArray row = value.toArray();
        const qsizetype n = std::min<qsizetype>(row.size(), qsizetype(m_types.size()));
        for (qsizetype c = 0; c < n; ++c)
            rows.setValue(r, int(c), cellValue(row.at(c), m_types[size_t(c)]));
    }
    m_rowsRead = quint64(rows.rowCount());
    m_rowCount = m_rowsRead;
    m_more = map.value(QStringLiteral("more")).isTrue();
    return true;
}

void PacketStreamReader::failAt(const char *from, const char *end)
{
    // What precedes `from` was read: the first fault of the body is QCborValue's first
    // fault in the bytes from there on.
    QCborParserError error;
    // Only the error is wanted here; the decoded value is discarded.
    QCborValue::fromCbor(QByteArray::fromRawData(from, end - from), &error);
    m_error = QStringLiteral("Undecodable frame: %1").arg(error.errorString());
}

// Skips one item, whatever its encoding, once it is whole.
PacketStreamReader::Step PacketStreamReader::skipAny(CborReader &r, bool last)
{
    const char *start = r.position();
    if (r.skipItem())
        return Step::Done;
    // Indefinite lengths, an item not whole yet, or bad bytes: QCborStreamReader finds
    // where the item ends, QCborValue checks it.
    QCborStreamReader reader(QByteArray::fromRawData(start, r.end() - start));
    // A tag is an item of its own there: the tagged item follows it.
    while (reader.isTag() && reader.next()) {
    }
    reader.next();
    r.setPosition(start);
    // Running out of bytes is an error only when no more bytes will come.
    if (reader.lastError() == QCborError::EndOfFile && !last)
        return Step::NeedMore;
    if (reader.lastError() != QCborError::NoError) {
        failAt(start, r.end());
        return Step::Failed;
    }
    // After next(), currentOffset is the item's length from its start.
    const qsizetype size = qsizetype(reader.currentOffset());
    QCborParserError error;
    QCborValue::fromCbor(QByteArray::fromRawData(start, size), &error);
    if (error.error != QCborError::NoError) {
        m_error = QStringLiteral("Undecodable frame: %1").arg(error.errorString());
        return Step::Failed;
    }
    // A good item that the fast skip could not handle still fails here, with no message, so quick
    // reading succeeds only on bodies the fast path reads alone.
    if (m_quickOnly) {
        m_error.clear();
        return Step::Failed;
    }
    r.setPosition(start + size);
    return Step::Done;
}

// The value of the first "t": its text (else nothing, as QCborValue reads it).
PacketStreamReader::Step PacketStreamReader::readType(CborReader &r, bool last)
{
    const char *start = r.position();
    CborReader::Head value;
    const char *text = nullptr;
    // A definite-length UTF-8 text is read in place; anything else goes through QCborValue, whose
    // toString gives an empty text for a non-string.
    if (r.readHead(&value) && value.major == 3 && r.readString(value.value, &text) &&
        QByteArrayView(text, qsizetype(value.value)).isValidUtf8()) {
        m_frameType = QString::fromUtf8(text, qsizetype(value.value));
    } else {
        r.setPosition(start);
        const Step step = skipAny(r, last);
        if (step != Step::Done)
            return step;
        m_frameType = QCborValue::fromCbor(QByteArray::fromRawData(start, r.position() - start)).toString();
    }
    // A body that continues a packet leaves the packet's own "t".
    if (!m_continuing)
        m_packet->type = m_frameType;
    m_hasType = true;
    return Step::Done;
}

// The map's entries up to the rows' array. Failed: a beginning not read on the
// way (the body is then read whole at its end).
PacketStreamReader::Step PacketStreamReader::readHead(CborReader &r, bool last)
{
    // Once the bytes are the last, a truncated head can never complete, so the body goes to the
    // whole-body path, which reports the error.
    const auto notYet = [last] { return last ? Step::Failed : Step::NeedMore; };
    CborReader::Head map;
    if (!r.readHead(&map))
        return notYet();
    // A map claiming more entries than the body has bytes cannot be real, since each entry takes
    // at least one byte.
    if (map.major != 5 || map.value > quint64(m_bodySize))
        return Step::Failed;
    // The columns of a continuing body are the packet's.
    bool hasCols = m_continuing;
    m_hasType = false;
    for (quint64 i = 0; i < map.value; ++i) {
        const char *keyStart = r.position();
        CborReader::Head key;
        if (!r.readHead(&key))
            return notYet();
        QByteArrayView name;
        if (key.major == 3) {
            const char *text = nullptr;
            if (!r.readString(key.value, &text))
                return notYet();
            name = QByteArrayView(text, qsizetype(key.value));
            if (!name.isValidUtf8())
                return Step::Failed;
        } else {
            r.setPosition(keyStart);
            const Step step = skipAny(r, last);
            if (step != Step::Done)
                return step;
        }
        // The first of equal keys counts, as in QCborMap::value().
        if (key.major == 3 && !m_hasType && name == "t") {
            const Step step = readType(r, last);
            if (step != Step::Done)
                return step;
        } else if (key.major == 3 && name == "more") {
            const Step step = readFlag(r, last, &m_more);
            if (step != Step::Done)
                return step;
        } else if (key.major == 3 && !hasCols && name == "cols") {
            const char *start = r.position();
            const Step step = skipAny(r, last);
            if (step != Step::Done)
                return step;
            QCborParserError error;
            const QCborValue cols =
                QCborValue::fromCbor(QByteArray::fromRawData(start, r.position() - start), &error);
            if (error.error != QCborError::NoError)
                return Step::Failed;
            m_packet->columns = columnInfos(cols.toArray());
            hasCols = true;
        } else if (key.major == 3 && name == "rows") {
            // Rows before the columns: the body is read whole.
            if (!hasCols)
                return Step::Failed;
            const QList<FieldType> types = columnTypes(m_packet->columns);
            if (!m_continuing)
                m_types.assign(types.cbegin(), types.cend());
            // The entries after the rows are counted so the tail phase reads exactly those.
            m_entriesLeft = map.value - i - 1;
            const char *start = r.position();
            if (r.atEnd())
                return notYet();
            // Rows of indefinite count: the body is read whole.
            if (quint8(*start) == 0x9f)
                return Step::Failed;
            CborReader::Head array;
            if (r.readHead(&array) && array.major == 4) {
                // Every row takes at least one byte; room is made for the
                // rows as they come, not for the count announced.
                if (array.value > quint64(m_bodySize))
                    return Step::Failed;
                // A continuation adds its count to the rows already read; a first body resets the
                // storage and lets room grow as rows arrive.
                if (m_continuing) {
                    m_rowCount = m_rowsRead + array.value;
                } else {
                    m_rowCount = array.value;
                    m_packet->rows.reset(types);
                }
                m_phase = Phase::Rows;
                return Step::Done;
            }
            // Anything else holds no rows.
            r.setPosition(start);
            const Step step = skipAny(r, last);
            if (step != Step::Done)
                return step;
            // The rows entry holds no array, so no rows are read and the tail follows.
            m_rowCount = m_rowsRead;
            if (!m_continuing)
                m_packet->rows.reset(types);
            m_phase = Phase::Tail;
            return Step::Done;
        } else {
            const Step step = skipAny(r, last);
            if (step != Step::Done)
                return step;
        }
    }
    // The map ends without rows.
    if (!m_continuing)
        m_packet->rows.reset(columnTypes(m_packet->columns));
    m_phase = Phase::End;
    return Step::Done;
}

PacketStreamReader::Step PacketStreamReader::readRow(CborReader &r, qsizetype row, bool last)
{
    const char *start = r.position();
    CborReader::Head h;
    // Any trouble goes to readOddRow: a head not whole, more cells than bytes left, a cell the
    // fast path cannot read, or an extra cell it cannot skip.
    if (!r.readHead(&h))
        return readOddRow(r, row, start, last);
    if (h.major != 4) {
        // A row that is no array has nothing but NULLs.
        r.setPosition(start);
        // Nothing is written, so every cell keeps its set null bit.
        return skipAny(r, last);
    }
    // Each cell takes at least one byte, so more cells than remaining bytes means the row is not
    // whole yet.
    if (h.value > quint64(r.remaining()))
        return readOddRow(r, row, start, last);
    const quint64 cells = std::min<quint64>(h.value, m_types.size());
    for (quint64 c = 0; c < cells; ++c)
        if (!readCell(r, row, int(c)))
            return readOddRow(r, row, start, last);
    // Cells past the column count are skipped without being stored.
    for (quint64 c = cells; c < h.value; ++c)
        if (!r.skipItem())
            return readOddRow(r, row, start, last);
    return Step::Done;
}

// A row the quick reader did not get through: not whole yet, of an
// encoding it leaves alone, or bad. Its cells are written anew, from
// QCborValue's reading of it.
PacketStreamReader::Step PacketStreamReader::readOddRow(CborReader &r, qsizetype row, const char *start,
                                                        bool last)
{
    // The row is cleared first because readRow may already have written some of its cells; on
    // NeedMore it stays cleared and is read again from its start once more bytes come.
    m_packet->rows.clearRow(row);
    r.setPosition(start);
    const Step step = skipAny(r, last);
    if (step != Step::Done)
        return step;
    const QCborArray cells =
        QCborValue::fromCbor(QByteArray::fromRawData(start, r.position() - start)).toArray();
    const qsizetype n = std::min<qsizetype>(cells.size(), qsizetype(m_types.size()));
    for (qsizetype c = 0; c < n; ++c)
        m_packet->rows.setValue(row, int(c), cellValue(cells.at(c), m_types[size_t(c)]));
    return Step::Done;
}

bool PacketStreamReader::readCell(CborReader &r, qsizetype row, int column)
{
    PacketRows &rows = m_packet->rows;
    const FieldType type = m_types[size_t(column)];
    const char *start = r.position();
    CborReader::Head h;
    // A false return sends the whole row to readOddRow.
    if (!r.readHead(&h))
        return false;
    switch (h.major) {
    case 0:
    case 1: {
        if (h.major == 1 && h.value == std::numeric_limits<quint64>::max()) {
            // -2^64, which QCborValue alone reads as 0: the double of that
            // value, as the frame decoder gives it (decodeBody).
            rows.setValue(row, column, cellValue(QCborValue(-18446744073709551616.0), type));
            return true;
        }
        // Magnitudes beyond qint64 go through QCborValue, as do int32 columns given values outside
        // int32.
        if (h.value > quint64(std::numeric_limits<qint64>::max()))
            return readAnyCell(r, row, column, start);
        // A CBOR negative integer stores −1−n, so a head value of 4 means −5.
        const qint64 integer = h.major == 0 ? qint64(h.value) : -1 - qint64(h.value);
        switch (type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
            if (integer < std::numeric_limits<qint32>::min() || integer > std::numeric_limits<qint32>::max())
                return readAnyCell(r, row, column, start);
            rows.setInt32(row, column, qint32(integer));
            return true;
        case FieldType::LargeInt:
            rows.setInt64(row, column, integer);
            return true;
        case FieldType::Float:
            rows.setFloat(row, column, double(integer));
            return true;
        case FieldType::Boolean:
            rows.setBoolean(row, column, integer != 0);
            return true;
        case FieldType::Unknown:
            rows.setValue(row, column, QVariant(integer));
            return true;
        default:
            return readAnyCell(r, row, column, start);
        }
    }
    case 3:
        if (type == FieldType::String || type == FieldType::Memo) {
            const char *text = nullptr;
            // A text not whole yet or not valid UTF-8 returns false, sending the row to
            // readOddRow.
            if (!r.readString(h.value, &text) || !QByteArrayView(text, qsizetype(h.value)).isValidUtf8())
                return false;
            rows.setText(row, column, text, qsizetype(h.value));
            return true;
        }
        return readAnyCell(r, row, column, start);
    case 7:
        switch (h.info) {
        case 20: // false
        case 21: // true
            if (type == FieldType::Boolean) {
                rows.setBoolean(row, column, h.info == 21);
                return true;
            }
            if (type == FieldType::Unknown) {
                rows.setValue(row, column, QVariant(h.info == 21));
                return true;
            }
            return readAnyCell(r, row, column, start);
        case 22: // null
        case 23: // undefined
            // Nothing is written, so the cell stays NULL.
            return true;
        case 27: { // a 64-bit float
            double d;
            // The head's value holds the double's bits.
            std::memcpy(&d, &h.value, sizeof d);
            if (type == FieldType::Float) {
                rows.setFloat(row, column, d);
                return true;
            }
            if (type == FieldType::Unknown) {
                rows.setValue(row, column, QVariant(d));
                return true;
            }
            return readAnyCell(r, row, column, start);
        }
        default:
            return readAnyCell(r, row, column, start);
        }
    default:
        return readAnyCell(r, row, column, start);
    }
}

// A cell of another kind: decoded on its own by QCborValue, then converted
// as any cell is.
bool PacketStreamReader::readAnyCell(CborReader &r, qsizetype row, int column, const char *start)
{
    r.setPosition(start);
    // Skipping fails on a cell not whole or of an encoding CborReader leaves alone, and readOddRow
    // then rereads the row.
    if (!r.skipItem())
        return false;
    QCborParserError error;
    const QCborValue cell =
        QCborValue::fromCbor(QByteArray::fromRawData(start, r.position() - start), &error);
    if (error.error != QCborError::NoError)
        return false;
    m_packet->rows.setValue(row, column, cellValue(cell, m_types[size_t(column)]));
    return true;
}

// Returns the count of bytes consumed, 0 when nothing can be taken yet, or −1 on failure with the
// message in *error. Each later call must begin at the first byte not consumed, since every phase
// resumes from there.
qsizetype PacketStreamReader::take(QByteArrayView bytes, bool last, QString *error)
{
    const char *begin = bytes.data();
    CborReader r(begin, begin + bytes.size());
    const auto failed = [&] {
        if (error)
            *error = m_error;
        return qsizetype(-1);
    };
    if (m_phase == Phase::Head) {
        // Nothing is taken before the rows begin: a beginning not read on the
        // way can still be read whole.
        const Step step = readHead(r, last);
        if (step == Step::NeedMore)
            return 0;
        if (step == Step::Failed)
            m_phase = Phase::Whole;
    }
    if (m_phase == Phase::Whole) {
        // Waits for the last bytes, then decodes from `begin`; as the Head phase consumed nothing,
        // `bytes` then holds the whole body.
        if (!last)
            return 0;
        m_error.clear();
        if (m_quickOnly)
            return failed();
        QCborMap map;
        if (!wire::decodeBody(QByteArray::fromRawData(begin, bytes.size()), &map, &m_error))
            return failed();
        if (m_continuing) {
            if (!appendWhole(map))
                return failed();
        } else {
            decodePacketMap(map, m_packet);
            const QList<FieldType> types = columnTypes(m_packet->columns);
            m_types.assign(types.cbegin(), types.cend());
            m_rowsRead = m_rowCount = quint64(m_packet->rows.rowCount());
            m_more = map.value(QStringLiteral("more")).isTrue();
        }
        // The rows end only with the packet's last body.
        if (!m_more)
            m_packet->rows.finish();
        m_phase = Phase::End;
        return bytes.size();
    }
    if (m_phase == Phase::Rows) {
        while (m_rowsRead < m_rowCount) {
            const char *start = r.position();
            // A row is appended only once; a row retried after NeedMore reuses its slot.
            if (m_packet->rows.rowCount() == qsizetype(m_rowsRead))
                m_packet->rows.appendRow();
            const Step step = readRow(r, qsizetype(m_rowsRead), last);
            // Returning the row's start makes the whole row be read again next time.
            if (step == Step::NeedMore)
                return start - begin;
            if (step == Step::Failed)
                return failed();
            ++m_rowsRead;
        }
        m_phase = Phase::Tail;
    }
    if (m_phase == Phase::Tail) {
        while (m_entriesLeft > 0) {
            const char *start = r.position();
            CborReader::Head key;
            const char *name = nullptr;
            Step step;
            if (r.readHead(&key) && key.major == 3 && r.readString(key.value, &name) &&
                QByteArrayView(name, qsizetype(key.value)).isValidUtf8()) {
                const QByteArrayView entry(name, qsizetype(key.value));
                step = !m_hasType && entry == "t" ? readType(r, last)
                       : entry == "more"          ? readFlag(r, last, &m_more)
                                                  : skipAny(r, last);
            } else {
                // A non-text key is skipped together with its value.
                r.setPosition(start);
                step = skipAny(r, last);
                if (step == Step::Done)
                    step = skipAny(r, last);
            }
            if (step == Step::NeedMore)
                return start - begin;
            if (step == Step::Failed)
                return failed();
            --m_entriesLeft;
        }
        m_phase = Phase::End;
    }
    // The map is read; what follows, if anything, when the body ends.
    if (!last)
        return r.position() - begin;
    if (!r.atEnd()) {
        m_error = QStringLiteral("Undecodable frame: %1 bytes after its item").arg(r.remaining());
        return failed();
    }
    // A continuation read on the way is checked to be a rows frame only here, once its type is
    // known.
    if (m_continuing && m_frameType != QLatin1String("rows")) {
        m_error = QStringLiteral("Unexpected frame in a packet: %1").arg(m_frameType);
        return failed();
    }
    // The rows end with the packet's last body.
    if (!m_more)
        m_packet->rows.finish();
    return bytes.size();
}

// Succeeds only when the fast path reads the whole body in one call; on failure the packet may be
// partly filled.
bool readPacketQuickly(const QByteArray &body, DecodedPacket *packet)
{
    PacketStreamReader reader(packet, true);
    reader.begin(body.size());
    return reader.take(body, true, nullptr) == body.size();
}

// Uses the full reader, which falls back to decoding the body whole when the fast path cannot read
// it.
bool decodePacketBody(const QByteArray &body, DecodedPacket *packet, QString *error)
{
    PacketStreamReader reader(packet);
    reader.begin(body.size());
    return reader.take(body, true, error) == body.size();
}

} // namespace korvalis
