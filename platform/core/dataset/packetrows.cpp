#include "platform/core/dataset/packetrows.h"

#include "platform/core/wire/cbor.h"
#include "platform/core/wire/frame.h"
#include "platform/core/wire/value.h"

#include <QCborArray>
#include <cstring>
#include <limits>

namespace korvalis {

// ---- the store --------------------------------------------------------------------

PacketRows::Kind PacketRows::kindOf(FieldType type)
{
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

void PacketRows::reset(const QList<FieldType> &types, qsizetype rows)
{
    m_columns.clear();
    m_columns.resize(size_t(types.size()));
    m_rows = rows;
    const size_t n = size_t(rows);
    for (qsizetype i = 0; i < types.size(); ++i) {
        Column &c = m_columns[size_t(i)];
        c.kind = kindOf(types.at(i));
        c.nulls.assign((n + 63) / 64, ~quint64(0));
        switch (c.kind) {
        case Kind::Int32:
            c.int32s.resize(n);
            break;
        case Kind::Int64:
            c.int64s.resize(n);
            break;
        case Kind::Float:
            c.floats.resize(n);
            break;
        case Kind::Boolean:
            c.booleans.resize(n);
            break;
        case Kind::Text:
            c.textEnds.resize(n);
            break;
        case Kind::Variant:
            c.variants.resize(n);
            break;
        }
    }
}

void PacketRows::reserveText(qsizetype bytes)
{
    qsizetype textColumns = 0;
    for (const Column &c : m_columns)
        textColumns += c.kind == Kind::Text ? 1 : 0;
    if (textColumns == 0)
        return;
    // Room for twice an even share each, so that many text columns do not
    // ask for much more address space than the bytes can fill.
    const qsizetype room = std::min(bytes, std::max<qsizetype>(bytes / textColumns * 2, 64 * 1024));
    for (Column &c : m_columns)
        if (c.kind == Kind::Text && c.text.size() < room)
            c.text.resize(room);
}

void PacketRows::endTexts(Column &c, qsizetype rows)
{
    for (qsizetype r = c.textRows; r < rows; ++r)
        c.textEnds[size_t(r)] = quint32(c.textSize);
    c.textRows = std::max(c.textRows, rows);
}

void PacketRows::growText(Column &c, qsizetype size)
{
    c.text.resize(std::max(c.text.size() * 2, c.textSize + size + 1024));
}

void PacketRows::finish()
{
    for (Column &c : m_columns) {
        if (c.kind != Kind::Text)
            continue;
        endTexts(c, m_rows);
        c.text.resize(c.textSize);
        c.text.squeeze();
    }
}

void PacketRows::setValue(qsizetype row, int column, const QVariant &value)
{
    if (!value.isValid())
        return; // NULL
    Column &c = present(row, column);
    const int id = value.typeId();
    switch (c.kind) {
    case Kind::Int32:
        if (id == QMetaType::Int) {
            c.int32s[size_t(row)] = value.toInt();
            return;
        }
        break;
    case Kind::Int64:
        if (id == QMetaType::LongLong) {
            c.int64s[size_t(row)] = value.toLongLong();
            return;
        }
        break;
    case Kind::Float:
        if (id == QMetaType::Double) {
            c.floats[size_t(row)] = value.toDouble();
            return;
        }
        break;
    case Kind::Boolean:
        if (id == QMetaType::Bool) {
            c.booleans[size_t(row)] = value.toBool() ? 1 : 0;
            return;
        }
        break;
    case Kind::Text:
        if (id == QMetaType::QString) {
            // Kept as UTF-8 only when it reads back the same (not an empty
            // but non-null text, nor one that starts with a byte-order mark),
            // and while the column's text stays addressable.
            const QString text = value.toString();
            const QByteArray utf8 = text.toUtf8();
            if ((text.isEmpty() ? text.isNull() : QString::fromUtf8(utf8) == text) &&
                c.textSize + utf8.size() <= qsizetype(std::numeric_limits<quint32>::max())) {
                appendText(c, row, utf8.constData(), utf8.size());
                return;
            }
        }
        break;
    case Kind::Variant:
        c.variants[size_t(row)] = value;
        return;
    }
    c.aside.insert(row, value);
}

QVariant PacketRows::value(qsizetype row, int column) const
{
    const Column &c = m_columns[size_t(column)];
    if ((c.nulls[size_t(row >> 6)] >> (row & 63)) & 1)
        return QVariant();
    if (!c.aside.isEmpty()) {
        const auto it = c.aside.constFind(row);
        if (it != c.aside.constEnd())
            return *it;
    }
    switch (c.kind) {
    case Kind::Int32:
        return int(c.int32s[size_t(row)]);
    case Kind::Int64:
        return qlonglong(c.int64s[size_t(row)]);
    case Kind::Float:
        return c.floats[size_t(row)];
    case Kind::Boolean:
        return c.booleans[size_t(row)] != 0;
    case Kind::Text: {
        const quint32 start = row > 0 ? c.textEnds[size_t(row - 1)] : 0;
        const quint32 end = c.textEnds[size_t(row)];
        if (end == start)
            return QString();
        return QString::fromUtf8(c.text.constData() + start, qsizetype(end - start));
    }
    case Kind::Variant:
        return c.variants[size_t(row)];
    }
    return QVariant();
}

QList<QVariant> PacketRows::row(qsizetype row) const
{
    QList<QVariant> values;
    values.reserve(columnCount());
    for (int c = 0; c < columnCount(); ++c)
        values.append(value(row, c));
    return values;
}

qint64 PacketRows::memoryUsage() const
{
    qint64 bytes = qint64(sizeof(PacketRows)) + qint64(m_columns.capacity() * sizeof(Column));
    for (const Column &c : m_columns) {
        bytes += qint64(c.nulls.capacity() * sizeof(quint64) + c.int32s.capacity() * sizeof(qint32) +
                        c.int64s.capacity() * sizeof(qint64) + c.floats.capacity() * sizeof(double) +
                        c.booleans.capacity() + c.textEnds.capacity() * sizeof(quint32) +
                        c.variants.capacity() * sizeof(QVariant));
        bytes += c.text.capacity();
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
    switch (cell.type()) {
    case QCborValue::Null:
    case QCborValue::Undefined:
    case QCborValue::Invalid:
        return QVariant();
    case QCborValue::Integer:
        switch (type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
            return int(cell.toInteger());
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
    for (const QCborValue &value : cols) {
        const QCborMap col = value.toMap();
        PacketColumnInfo info;
        info.name = col.value(QStringLiteral("n")).toString();
        info.type = fieldTypeFromWire(col.value(QStringLiteral("ty")).toString());
        info.size = int(col.value(QStringLiteral("sz")).toInteger(0));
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

using wire::CborReader;

// The quick reader of a packet. Each function returns false for input it
// leaves to QCborValue; nothing it accepts is read otherwise by QCborValue.
class QuickPacketReader
{
public:
    QuickPacketReader(const QByteArray &body, DecodedPacket *packet) : m_reader(body), m_packet(packet) {}

    bool read()
    {
        CborReader::Head map;
        if (!m_reader.readHead(&map) || map.major != 5 || map.value > quint64(m_reader.remaining()))
            return false;
        bool hasType = false, hasCols = false, hasRows = false;
        const char *rowsAt = nullptr;
        m_packet->type.clear();
        m_packet->columns.clear();
        m_packet->rows.reset({});
        for (quint64 i = 0; i < map.value; ++i) {
            const char *keyStart = m_reader.position();
            CborReader::Head key;
            if (!m_reader.readHead(&key))
                return false;
            QByteArrayView name;
            bool isText = false;
            if (key.major == 3) {
                const char *text = nullptr;
                if (!m_reader.readString(key.value, &text))
                    return false;
                name = QByteArrayView(text, qsizetype(key.value));
                if (!name.isValidUtf8())
                    return false;
                isText = true;
            } else {
                m_reader.setPosition(keyStart);
                if (!m_reader.skipItem())
                    return false;
            }
            // The first of equal keys counts, as in QCborMap::value().
            if (isText && !hasType && name == "t") {
                CborReader::Head value;
                const char *text = nullptr;
                if (!m_reader.readHead(&value) || value.major != 3 ||
                    !m_reader.readString(value.value, &text) ||
                    !QByteArrayView(text, qsizetype(value.value)).isValidUtf8())
                    return false;
                m_packet->type = QString::fromUtf8(text, qsizetype(value.value));
                hasType = true;
            } else if (isText && !hasCols && name == "cols") {
                const char *start = m_reader.position();
                if (!m_reader.skipItem())
                    return false;
                QCborParserError error;
                const QCborValue cols =
                    QCborValue::fromCbor(QByteArray::fromRawData(start, m_reader.position() - start), &error);
                if (error.error != QCborError::NoError)
                    return false;
                m_packet->columns = columnInfos(cols.toArray());
                hasCols = true;
            } else if (isText && !hasRows && name == "rows") {
                hasRows = true;
                if (hasCols) {
                    if (!readRows())
                        return false;
                } else {
                    // Rows before the columns: read once the columns are known.
                    rowsAt = m_reader.position();
                    if (!m_reader.skipItem())
                        return false;
                }
            } else if (!m_reader.skipItem()) {
                return false;
            }
        }
        if (!m_reader.atEnd())
            return false;
        if (rowsAt) {
            const char *end = m_reader.end();
            m_reader = CborReader(rowsAt, end);
            if (!readRows())
                return false;
        } else if (!hasRows) {
            m_packet->rows.reset(columnTypes(m_packet->columns));
        }
        return true;
    }

private:
    bool readRows()
    {
        PacketRows &rows = m_packet->rows;
        const QList<FieldType> types = columnTypes(m_packet->columns);
        m_types.assign(types.cbegin(), types.cend());
        const char *start = m_reader.position();
        CborReader::Head array;
        if (!m_reader.readHead(&array))
            return false;
        if (array.major != 4) {
            // Anything else holds no rows.
            rows.reset(types);
            m_reader.setPosition(start);
            return m_reader.skipItem();
        }
        // Every row takes at least one byte, every text no more than what is left.
        if (array.value > quint64(m_reader.remaining()))
            return false;
        rows.reset(types, qsizetype(array.value));
        rows.reserveText(m_reader.remaining());
        const quint64 columns = quint64(m_types.size());
        for (quint64 r = 0; r < array.value; ++r) {
            const char *rowStart = m_reader.position();
            CborReader::Head row;
            if (!m_reader.readHead(&row))
                return false;
            if (row.major != 4) {
                // A row that is no array has nothing but NULLs.
                m_reader.setPosition(rowStart);
                if (!m_reader.skipItem())
                    return false;
                continue;
            }
            if (row.value > quint64(m_reader.remaining()))
                return false;
            const quint64 cells = std::min(row.value, columns);
            for (quint64 c = 0; c < cells; ++c)
                if (!readCell(qsizetype(r), int(c)))
                    return false;
            for (quint64 c = cells; c < row.value; ++c)
                if (!m_reader.skipItem())
                    return false;
        }
        rows.finish();
        return true;
    }

    bool readCell(qsizetype row, int column)
    {
        PacketRows &rows = m_packet->rows;
        const FieldType type = m_types[size_t(column)];
        const char *start = m_reader.position();
        CborReader::Head h;
        if (!m_reader.readHead(&h))
            return false;
        switch (h.major) {
        case 0:
        case 1: {
            if (h.value > quint64(std::numeric_limits<qint64>::max()))
                return readAnyCell(row, column, start);
            const qint64 integer = h.major == 0 ? qint64(h.value) : -1 - qint64(h.value);
            switch (type) {
            case FieldType::SmallInt:
            case FieldType::Integer:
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
                return readAnyCell(row, column, start);
            }
        }
        case 3:
            if (type == FieldType::String || type == FieldType::Memo) {
                const char *text = nullptr;
                if (!m_reader.readString(h.value, &text) ||
                    !QByteArrayView(text, qsizetype(h.value)).isValidUtf8())
                    return false;
                rows.setText(row, column, text, qsizetype(h.value));
                return true;
            }
            return readAnyCell(row, column, start);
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
                return readAnyCell(row, column, start);
            case 22: // null
            case 23: // undefined
                return true;
            case 27: { // a 64-bit float
                double d;
                std::memcpy(&d, &h.value, sizeof d);
                if (type == FieldType::Float) {
                    rows.setFloat(row, column, d);
                    return true;
                }
                if (type == FieldType::Unknown) {
                    rows.setValue(row, column, QVariant(d));
                    return true;
                }
                return readAnyCell(row, column, start);
            }
            default:
                return readAnyCell(row, column, start);
            }
        default:
            return readAnyCell(row, column, start);
        }
    }

    // A cell of another kind: decoded on its own by QCborValue, then
    // converted as any cell is.
    bool readAnyCell(qsizetype row, int column, const char *start)
    {
        m_reader.setPosition(start);
        if (!m_reader.skipItem())
            return false;
        QCborParserError error;
        const QCborValue cell =
            QCborValue::fromCbor(QByteArray::fromRawData(start, m_reader.position() - start), &error);
        if (error.error != QCborError::NoError)
            return false;
        m_packet->rows.setValue(row, column, cellValue(cell, m_types[size_t(column)]));
        return true;
    }

    CborReader m_reader;
    DecodedPacket *m_packet;
    std::vector<FieldType> m_types;
};

} // namespace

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

bool readPacketQuickly(const QByteArray &body, DecodedPacket *packet)
{
    return QuickPacketReader(body, packet).read();
}

bool decodePacketBody(const QByteArray &body, DecodedPacket *packet, QString *error)
{
    if (readPacketQuickly(body, packet))
        return true;
    QCborMap reply;
    QString reason;
    if (!wire::decodeBody(body, &reply, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    decodePacketMap(reply, packet);
    return true;
}

} // namespace korvalis
