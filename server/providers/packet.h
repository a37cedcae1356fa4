#pragma once

#include "server/db/sql/tablecolumns.h"

#include <QCborArray>
#include <QCborValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace korvalis {

class SqlStatement;
namespace wire {
class CborWriter;
}

QString fieldTypeName(PacketColumnType type);

// One column of a packet: {n, ty, sz, req, key, ro} on the wire.
struct PacketColumn
{
    QString name;
    PacketColumnType type = PacketColumnType::Str;
    int size = 0;          // declared text size; 0 when none
    bool required = false; // NOT NULL without a default (an auto-numbered key is not required)
    bool key = false;      // one of the provider's key fields, else of its table's primary key
    bool readOnly = false; // an expression or a calculated field
};

// Rows as the client receives them: typed columns and one array of values
// per row, in column order.
struct Packet
{
    QList<PacketColumn> columns;
    QCborArray rows;

    // Position of a column, letter case ignored; -1 when absent.
    qsizetype columnIndex(QStringView name) const;

    // {t:"packet"}'s "cols" array.
    QCborArray columnsCbor() const;

    // Appends a column named uniquely (a taken name gets "_1", "_2", ...);
    // returns its position. Existing rows are not touched.
    qsizetype addColumn(PacketColumn column);
};

// Makes `name` unique among `taken` (letter case ignored) by appending "_1",
// "_2", ... and records it there.
QString uniqueColumnName(const QString &name, QStringList *taken);

// The value of a database value in a packet column of that type: numbers of
// integer columns as integers, of float columns as floats, Booleans as
// true/false, date-times as tag-0 texts, texts as texts, NULL as null.
QCborValue packetValue(const QVariant &value, PacketColumnType type);

// A table or column name as an SQL identifier, between double quotes.
QString quoteName(const QString &name);

// The quoted names of the columns, in table order.
QStringList quotedColumnNames(const QList<TableColumn> &columns);

// The quoted primary-key columns in key order, else "rowid": the order in
// which a table's stored rows are read.
QStringList primaryKeyOrder(const QList<TableColumn> &columns);

struct PacketOptions
{
    QStringList keyFields; // the provider's key fields; empty: the primary key of keyTable
    QString keyTable;      // the provider's table; empty for queries
};

// Runs a prepared and bound statement to its end and collects its rows.
// Column names: the statement's own (an explicit alias, else a plain
// column's name), later duplicates renamed "_1", "_2". Types from the
// declared column types; an expression column takes the type of an explicit
// CAST in `sql` (CAST(... AS INTEGER) AS name), else of its first non-null
// value, else Str. False with the database's message on failure.
bool readPacket(SqlStatement &statement, const QString &sql, const PacketOptions &options, Packet *packet,
                QString *error);

// Values a provider computes for each row, written after the row's own.
struct RowExtension
{
    int count = 0;           // values added to each row
    QList<qsizetype> inputs; // the row's columns they are computed from (-1: a column the row lacks)
    // Writes the `count` values of one row from the values of its input
    // columns (in the order of `inputs`; a missing column is undefined).
    std::function<void(const QList<QCborValue> &inputs, wire::CborWriter &out)> write;
};

// readPacket() without the packet: each row goes, as it is stepped, straight
// into the CBOR of the packet's "rows" (one array per row: its values, then
// the extension's), in the very bytes that QCborValue encodes Packet::rows
// in, and is not kept.
class PacketRowWriter
{
public:
    // Describes the statement's columns as readPacket() does.
    PacketRowWriter(SqlStatement &statement, const QString &sql, const PacketOptions &options);

    // The columns. A column typed by its first non-null value gets its type
    // while the rows are written; columns appended here (computed ones)
    // follow the statement's own.
    QList<PacketColumn> &columns() { return m_columns; }

    // Steps the statement, writing each row into `out`, to its end (*done
    // true) or, with maxBytes >= 0, until the rows this call wrote take
    // maxBytes or more (*done false; the next call goes on with the next
    // row). *rowCount: the rows this call wrote. False with the database's
    // message on failure.
    bool writeRows(wire::CborWriter &out, const RowExtension &extension, qsizetype *rowCount, QString *error,
                   qint64 maxBytes = -1, bool *done = nullptr);

    // Asked while the rows are written, before each value once `out` has
    // grown by kHoldsLookBytes since it was last asked, with the bytes `out`
    // holds then: a reply being built is counted as memory while it grows,
    // not only once a frame's rows are written (a row can be very wide). It
    // stops the rows by throwing (a refusal).
    void setHolds(std::function<void(qint64)> holds) { m_holds = std::move(holds); }
    static constexpr qint64 kHoldsLookBytes = 256 * 1024;

    // Whether every column has its type (an expression column has it once
    // its first non-null value was written).
    bool allTyped() const;
    // The columns still waiting for a first non-null value keep the type
    // they show now (Str) for the rows still to come.
    void settleTypes();

private:
    SqlStatement &m_statement;
    QList<PacketColumn> m_columns;
    std::vector<bool> m_typed;
    int m_count = 0;
    std::function<void(qint64)> m_holds;
};

} // namespace korvalis
