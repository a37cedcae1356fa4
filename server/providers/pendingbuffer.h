#pragma once

#include "server/providers/packet.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <list>

namespace korvalis {

class PeriodDb;

// A table of the period database seen through the rows a session has pending
// on it: rows added, changed or deleted on the server object and not yet
// written. Postings collect rows here while a document is prepared and write
// them inside their own transaction; a provider serves the rows the buffer
// shows to the client.
//
// What the buffer shows: the table's stored rows, with the pending changes
// laid over them (a changed row shows its new values, a deleted one is gone),
// followed by the rows added to the buffer; while the filter is switched on,
// only rows whose filter column equals the filter value.
//
// Closed and open: closing drops every pending change (filter and its switch
// stay); adding a row opens the buffer. Operations that act only "when the
// buffer is open" test isOpen().
//
// Writing: applyUpdates() inside the caller's transaction writes every
// pending change (an added row as an INSERT of the columns it was given, a
// change or deletion matched on all the values the row had when it was read,
// NULL-safe); commitUpdates() after the caller's commit forgets them. When
// the caller rolls back instead, the changes stay pending for another try.
class PendingBuffer
{
public:
    // A row as the buffer shows it. id > 0 is the rowid of a stored row;
    // id < 0 a row added to the buffer. values are in column order.
    struct Row
    {
        qint64 id = 0;
        QVariantList values;
    };

    PendingBuffer(QString table, QString filterColumn, QVariant filterValue, bool filtered,
                  QStringList keyFields = {});

    QString table() const { return m_table; }
    QStringList keyFields() const { return m_keyFields; }

    // The table's columns (read once from the database).
    const QList<TableColumn> &columns(PeriodDb &db);
    // Position of a column, letter case ignored; -1 when the table has none.
    qsizetype columnIndex(PeriodDb &db, QStringView name);

    bool isOpen() const { return m_open; }
    void open() { m_open = true; }
    void close();

    // The filter "column = value"; setFiltered switches it on or off.
    void setFilter(const QString &column, const QVariant &value);
    void setFiltered(bool on) { m_filtered = on; }
    bool filtered() const { return m_filtered; }
    QString filterColumn() const { return m_filterColumn; }
    QVariant filterValue() const { return m_filterValue; }

    // The rows the buffer shows now, in order. Throws std::runtime_error
    // when the table cannot be read.
    QList<Row> rows(PeriodDb &db);

    // Adds a row (and opens the buffer): the given columns (names in any
    // letter case) take their values, the others their table defaults.
    // Returns the new row's id. Throws std::invalid_argument for a column the
    // table does not have.
    qint64 append(PeriodDb &db, const QVariantMap &values);

    // Sets one column of a row the buffer showed (by rows()). Throws
    // std::invalid_argument for an unknown column or row.
    void setValue(PeriodDb &db, const Row &row, const QString &column, const QVariant &value);

    // Deletes a row the buffer showed.
    void remove(const Row &row);

    bool hasChanges() const { return !m_changes.empty(); }
    // Drops every pending change; the buffer stays open.
    void cancelUpdates();

    // Writes every pending change on `db`, which must be inside the caller's
    // transaction. Throws std::runtime_error with the database's message, or
    // "Record not found or changed by another user" when a changed or
    // deleted row no longer matches its stored row.
    void applyUpdates(PeriodDb &db);
    // Forgets the pending changes once the caller has committed them.
    void commitUpdates();

    // The rows the buffer shows as a packet (key fields as given, else the
    // table's primary key).
    Packet packet(PeriodDb &db);

private:
    enum class ChangeKind
    {
        Inserted,
        Modified,
        Deleted
    };
    struct Change
    {
        ChangeKind kind;
        qint64 id;
        QVariantList values;   // new values (Inserted, Modified); for an added row an invalid
                               // value means "not given" and the table default applies
        QVariantList original; // values as read (Modified, Deleted)
    };

    // The pending change of a row, found by its id.
    Change *findChange(qint64 id);
    void addChange(Change change);
    void eraseChange(qint64 id);
    bool passesFilter(PeriodDb &db, const QVariantList &values);
    QVariantList shownValues(const Change &c) const;

    QString m_table;
    QString m_filterColumn;
    QVariant m_filterValue;
    bool m_filtered;
    QStringList m_keyFields;
    bool m_open = false;
    QList<TableColumn> m_columns;
    QVariantList m_defaults;
    std::list<Change> m_changes;                             // in the order they were made
    QHash<qint64, std::list<Change>::iterator> m_changeById; // the same, by row id
    qint64 m_nextInsertId = -1;
};

// A dataset held by the server object alone (no table behind it), such as
// the list of period files: typed columns and rows.
class MemoryTable
{
public:
    MemoryTable(QList<PacketColumn> columns) : m_columns(std::move(columns)) {}

    const QList<PacketColumn> &columns() const { return m_columns; }
    QList<QVariantList> rows;

    Packet packet() const;

private:
    QList<PacketColumn> m_columns;
};

// The pending-row buffers and the memory datasets of one session. (The
// voucher rows of the opening-balance windows are kept by the voucher
// operations themselves: TKorvalis::AccDetailCatch.)
struct SessionBuffers
{
    // The received and issued cheques of a document being prepared; filter
    // "SanadNum=-1", switched on by the operations that use it.
    PendingBuffer CheckIn{QStringLiteral("CheckIn"), QStringLiteral("SanadNum"), -1, false};
    PendingBuffer CheckOut{QStringLiteral("CheckOut"), QStringLiteral("SanadNum"), -1, false};
    // The rows of the invoice being prepared; filter "FactNum=-1", on.
    PendingBuffer SelDetail{QStringLiteral("SelDet"),
                            QStringLiteral("FactNum"),
                            -1,
                            true,
                            {QStringLiteral("FactNum"), QStringLiteral("RowNum")}};
    PendingBuffer BuyDetail{QStringLiteral("BuyDet"), QStringLiteral("FactNum"), -1, true};
    // The instalment plan being prepared; filter "AghsatID=-1", switched on
    // by the operation that starts a plan.
    PendingBuffer AghsatDetail{QStringLiteral("AghsatDetail"), QStringLiteral("AghsatID"), -1, false};

    // The list of period files (ODBC: the file's path, Info: the period's
    // title); it keeps its rows until it is filled again.
    MemoryTable Info{{PacketColumn{QStringLiteral("ODBC"), PacketColumnType::Str, 255},
                      PacketColumn{QStringLiteral("Info"), PacketColumnType::Str, 100}}};

    // Closes every buffer, dropping what is pending in it.
    void closeAll();
};

} // namespace korvalis
