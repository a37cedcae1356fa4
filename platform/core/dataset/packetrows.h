#pragma once

#include "platform/core/dataset/field.h"
#include "platform/core/wire/cbor.h"
#include "platform/core/wire/client.h"

#include <QByteArray>
#include <QCborMap>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace korvalis {

// The rows of a fetched packet, held column by column in the storage form
// of each column's field type: integers, floats and Booleans as plain
// numbers, texts as their UTF-8 bytes one after the other, with a bit per
// row for NULL. A value reads back as the QVariant the dataset has always
// given for that cell (int for SmallInt and Integer, qlonglong, double,
// bool, QString; date-times, blobs and untyped columns as the QVariant
// itself); a value that does not have its column's form (a text that is no
// number in an integer column) is kept as it came, aside.
//
// The values are kept in blocks of a fixed number of rows, and the texts in
// blocks of a fixed number of bytes, so that the store grows by adding
// blocks: nothing written is ever copied again, and a large fetch touches
// each page of its store once (a store that doubled would copy what it holds
// into fresh memory at every step, which is most of a first fetch's cost).
//
// Rows are appended while a packet is read and never change afterwards; a
// record that is edited takes a copy of its values.
class PacketRows
{
public:
    // Empties the store and makes room for `rows` rows of these column
    // types, every cell NULL.
    void reset(const QList<FieldType> &types, qsizetype rows = 0);
    // Adds one row, every cell NULL, at the end; the room grows as rows are
    // added (doubling), so that a reader allocates for the rows that came,
    // never for a count it was told.
    void appendRow();
    // Ends the writing.
    void finish();

    qsizetype rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    QVariant value(qsizetype row, int column) const;
    // All values of one row, in column order.
    QList<QVariant> row(qsizetype row) const;
    // Bytes held, an estimate.
    qint64 memoryUsage() const;

    // Writing fills each cell at most once; a column's texts in row order.
    // The typed setters are for columns of that form only (setInt32 for
    // SmallInt and Integer, setInt64 for LargeInt, setFloat, setBoolean,
    // setText for String and Memo).
    void setInt32(qsizetype row, int column, qint32 value)
    {
        Column &c = present(row, column);
        at(c.int32s, row) = value;
    }
    void setInt64(qsizetype row, int column, qint64 value)
    {
        Column &c = present(row, column);
        at(c.int64s, row) = value;
    }
    void setFloat(qsizetype row, int column, double value)
    {
        Column &c = present(row, column);
        at(c.floats, row) = value;
    }
    void setBoolean(qsizetype row, int column, bool value)
    {
        Column &c = present(row, column);
        at(c.booleans, row) = value ? 1 : 0;
    }
    // Valid UTF-8; it reads back as QString::fromUtf8() gives it, an empty
    // text as a null QString (as QCborValue gives an empty text string).
    void setText(qsizetype row, int column, const char *utf8, qsizetype size)
    {
        Column &c = present(row, column);
        if (size > kTextBlock || c.textSize + kTextBlock > qsizetype(std::numeric_limits<quint32>::max()))
            c.aside.insert(row, QString::fromUtf8(utf8, size));
        else
            appendText(c, row, utf8, size);
    }
    // Any value; it reads back as it is (an invalid QVariant as NULL).
    void setValue(qsizetype row, int column, const QVariant &value);
    // Makes every cell of `row`, the last one written, NULL again, to be
    // written anew.
    void clearRow(qsizetype row);

private:
    enum class Kind : quint8
    {
        Int32,   // SmallInt, Integer: read as int
        Int64,   // LargeInt: read as qlonglong
        Float,   // read as double
        Boolean, // read as bool
        Text,    // String, Memo: read as QString
        Variant  // everything else, kept as the QVariant
    };
    // Rows per block of values, bytes per block of texts (a longer text is
    // kept aside).
    static constexpr int kBlockShift = 12;
    static constexpr qsizetype kBlockRows = qsizetype(1) << kBlockShift;
    static constexpr qsizetype kTextBlock = 256 * 1024;
    template <typename T> using Blocks = std::vector<std::unique_ptr<T[]>>;
    template <typename T> static T &at(Blocks<T> &blocks, qsizetype row)
    {
        return blocks[size_t(row >> kBlockShift)][size_t(row & (kBlockRows - 1))];
    }
    template <typename T> static const T &at(const Blocks<T> &blocks, qsizetype row)
    {
        return blocks[size_t(row >> kBlockShift)][size_t(row & (kBlockRows - 1))];
    }

    struct Column
    {
        Kind kind = Kind::Variant;
        std::vector<quint64> nulls; // a bit per row, set for NULL
        // The values of the column's form, one per row; a cell is written
        // before it is read (those of NULLs never are).
        Blocks<qint32> int32s;
        Blocks<qint64> int64s;
        Blocks<double> floats;
        Blocks<quint8> booleans;
        // The end of each row's text, as a position in the text blocks
        // taken one after the other (block k holds the positions from
        // k * kTextBlock on); a text that does not fit into the rest of a
        // block begins the next one.
        Blocks<quint32> textEnds;
        qsizetype textRows = 0; // rows whose end is set
        Blocks<char> text;
        qsizetype firstTextRoom = 0; // bytes of the first text block
        qsizetype textSize = 0;      // the position after the last text
        std::vector<QVariant> variants;
        QHash<qsizetype, QVariant> aside; // values without the column's form
    };

    static Kind kindOf(FieldType type);
    void reserveRows(qsizetype rows);
    Column &present(qsizetype row, int column)
    {
        Column &c = m_columns[size_t(column)];
        c.nulls[size_t(row >> 6)] &= ~(quint64(1) << (row & 63));
        return c;
    }
    // `size` at most kTextBlock.
    void appendText(Column &c, qsizetype row, const char *utf8, qsizetype size)
    {
        if (c.textRows < row)
            endTexts(c, row);
        if (size > 0) {
            qsizetype pos = c.textSize;
            if (pos / kTextBlock != (pos + size - 1) / kTextBlock)
                pos = (pos / kTextBlock + 1) * kTextBlock;
            const size_t block = size_t(pos / kTextBlock);
            if (block >= c.text.size() || (block == 0 && pos + size > c.firstTextRoom))
                addTextRoom(c, block, pos + size);
            std::memcpy(c.text[block].get() + pos % kTextBlock, utf8, size_t(size));
            c.textSize = pos + size;
        }
        at(c.textEnds, row) = quint32(c.textSize);
        c.textRows = row + 1;
    }
    // Rows up to `rows` without a text of their own end where the text so far ends.
    static void endTexts(Column &c, qsizetype rows);
    // Room for texts up to position `end` in `block`: the first block
    // doubles from 4 KiB to the full size (a small packet takes little
    // room), the others are added whole.
    static void addTextRoom(Column &c, size_t block, qsizetype end);

    std::vector<Column> m_columns;
    qsizetype m_rows = 0;
    qsizetype m_capacity = 0;
};

// One column of a packet, as its "cols" entry {n, ty, sz, req, key, ro}
// describes it.
struct PacketColumnInfo
{
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;
    bool required = false;
    bool key = false;
    bool readOnly = false;
};

// A packet as the dataset takes it: the reply's "t", its columns, its rows.
struct DecodedPacket
{
    QString type;
    QList<PacketColumnInfo> columns;
    PacketRows rows;
};

// Reads a reply {t, cols:[...], rows:[[...], ...]} straight into the row
// store, piece by piece as its bytes arrive: a row is read once it is whole,
// the common cells with no QCborValue made. A reply whose columns do not
// come before its rows, or that begins in a form the quick reader does not
// take, is read whole at its end by decodePacketMap(); an odd cell or row is
// decoded by QCborValue alone. Either way every cell reads as
// decodePacketMap() gives it, and bytes that are no valid CBOR map are
// refused with the frame decoder's reasons.
//
// A packet of several frames: a body with more:true is followed by bodies
// {t:"rows", id, more?, rows:[...]} whose rows are appended, until one comes
// without more (see more()); the packet keeps the first body's "t" and
// columns.
class PacketStreamReader : public WireClient::BodyStream
{
public:
    // With `quickOnly`, what needs QCborValue is refused (with an empty
    // reason) instead: to tell which bodies the quick reader takes.
    explicit PacketStreamReader(DecodedPacket *packet, bool quickOnly = false);

    void begin(qint64 size) override;
    qsizetype take(QByteArrayView bytes, bool last, QString *error) override;
    // The body read last said more:true: the packet's rows go on in the
    // next body.
    bool more() const override { return m_more; }

private:
    enum class Phase
    {
        Head, // the map's entries up to the rows' array
        Rows, // the rows
        Tail, // the map's entries after the rows
        End,  // the map is read
        Whole // everything is read at the end by decodePacketMap()
    };
    enum class Step
    {
        Done,
        NeedMore,
        Failed // with m_error set; empty: refused as not quick
    };

    Step readHead(wire::CborReader &r, bool last);
    Step readType(wire::CborReader &r, bool last);
    Step readRow(wire::CborReader &r, qsizetype row, bool last);
    bool readCell(wire::CborReader &r, qsizetype row, int column);
    bool readAnyCell(wire::CborReader &r, qsizetype row, int column, const char *start);
    Step readOddRow(wire::CborReader &r, qsizetype row, const char *start, bool last);
    Step skipAny(wire::CborReader &r, bool last);
    void failAt(const char *from, const char *end);
    // A value that is CBOR true.
    Step readFlag(wire::CborReader &r, bool last, bool *flag);
    // The rows of a continuation body decoded whole, appended.
    bool appendWhole(const QCborMap &map);

    DecodedPacket *m_packet;
    bool m_quickOnly;
    qint64 m_bodySize = std::numeric_limits<qint64>::max();
    Phase m_phase = Phase::Head;
    bool m_hasType = false;
    quint64 m_entriesLeft = 0; // map entries after the rows
    quint64 m_rowCount = 0;
    quint64 m_rowsRead = 0;
    std::vector<FieldType> m_types;
    QString m_error;
    bool m_more = false;       // the body read last said more:true
    bool m_continuing = false; // this body continues the packet's rows
    QString m_frameType;       // the "t" of this body
};

// A whole reply body read as PacketStreamReader reads it. False, with the
// reason, for a body that is not one valid CBOR map.
bool decodePacketBody(const QByteArray &body, DecodedPacket *packet, QString *error);

// The quick reader alone: false, *packet left in any state, for a body that
// needs QCborValue somewhere. What it takes, it reads as decodePacketMap()
// does.
bool readPacketQuickly(const QByteArray &body, DecodedPacket *packet);

// The same from a decoded reply map; the cells converted to the storage form
// of their columns' types as the dataset has always done.
void decodePacketMap(const QCborMap &reply, DecodedPacket *packet);

} // namespace korvalis
