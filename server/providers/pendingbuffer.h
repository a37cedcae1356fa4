#pragma once

#include "server/providers/packet.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <unordered_map>
#include <vector>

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
//
// Rows waiting for a document (setPendingMark): a row added to the buffer
// whose mark column holds the mark value (the cheques' SanadNum -1) waits for
// the document that will own it. Such rows exist only here: while the filter
// is on, no stored row carrying the mark value is shown, and no pending row is
// ever written carrying it; applyUpdates(db) leaves them in the buffer,
// applyUpdates(db, owner) writes them with the owner's value in the mark
// column.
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
    // The value of a column in a row the buffer showed.
    QVariant value(PeriodDb &db, const Row &row, QStringView column)
    {
        return row.values.value(columnIndex(db, column));
    }

    bool isOpen() const { return m_open; }
    void open() { m_open = true; }
    void close();

    // The filter "column = value"; setFiltered switches it on or off.
    // Setting a filter switches showPending off.
    void setFilter(const QString &column, const QVariant &value);
    // While the filter is on, the rows waiting for a document are shown
    // besides those the filter matches ("SanadNum = -1 or SanadNum = 12").
    void setShowPending(bool on) { m_showPending = on; }
    void setFiltered(bool on) { m_filtered = on; }
    // Closes the buffer (dropping what it holds), shows `column` = `shown`,
    // filtering on, and opens it.
    void reopen(const QString &column, const QVariant &shown)
    {
        close();
        setFilter(column, shown);
        setFiltered(true);
        open();
    }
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

    // Marks the rows that wait for a document (see above): those added with
    // `column` = `value`.
    void setPendingMark(const QString &column, const QVariant &value);
    // The rows added to the buffer that wait for a document, as the buffer
    // shows them, whatever the filter; in the order they were added.
    QList<Row> pendingRows(PeriodDb &db);

    // The rows added or changed here and not written yet, as the buffer
    // shows them (in column order), whatever the filter.
    QList<QVariantList> heldRows() const;

    bool hasChanges() const { return !m_changes.empty(); }
    // Drops every pending change; the buffer stays open.
    void cancelUpdates();

    // Writes every pending change on `db`, which must be inside the caller's
    // transaction. Throws std::runtime_error with the database's message, or
    // "Record not found or changed by another user" when a changed or
    // deleted row no longer matches its stored row.
    // Rows waiting for a document are not written (they stay in the buffer).
    void applyUpdates(PeriodDb &db);
    // The same, and the rows waiting for a document are written too, with
    // `owner` in the mark column (the rows in the buffer keep their values
    // until commitUpdates()).
    void applyUpdates(PeriodDb &db, const QVariant &owner);
    // Forgets the changes the last applyUpdates() wrote, once the caller has
    // committed them.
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

    // The pending change of row `id`, found through m_byId; null when none.
    Change *findChange(qint64 id);
    void addChange(Change c);
    // Positions of m_changes in m_byId from `from` on, after an erase.
    void reindex(size_t from = 0);
    bool passesFilter(PeriodDb &db, const QVariantList &values);
    // Whether the row carries the pending mark.
    bool carriesMark(PeriodDb &db, const QVariantList &values);
    bool isPending(PeriodDb &db, const Change &c);
    void apply(PeriodDb &db, const QVariant *owner);
    void readStored(PeriodDb &db, bool filterInSql, bool hideMarked, QList<Row> &out);
    QVariantList shownValues(const Change &c) const;

    QString m_table;
    QString m_filterColumn;
    QVariant m_filterValue;
    bool m_filtered;
    QStringList m_keyFields;
    bool m_open = false;
    QList<TableColumn> m_columns;
    QVariantList m_defaults;
    std::vector<Change> m_changes;
    std::unordered_map<qint64, size_t> m_byId; // row id -> its change in m_changes, kept in step
    std::vector<qint64> m_written;             // ids of the changes the last apply wrote
    qint64 m_nextInsertId = -1;
    bool m_showPending = false;
    QString m_markColumn; // empty: no row waits for a document
    QVariant m_markValue;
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
    SessionBuffers();

    // The received and issued cheques of a document being prepared; filter
    // "SanadNum=-1", switched on by the operations that use it. A cheque
    // added with SanadNum -1 waits for its document's voucher (the pending
    // mark): it is held here alone and written only with a voucher number.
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

    // The temporary purchase invoice (BuyTrash) the connection opened last,
    // whose rows DelBuyTrashRow removes; none before the first opening.
    std::optional<int> OpenBuyTrash;

    // What each saved invoice looked like when the connection opened it for a
    // correction or a return (InvoiceVersions, server/posting/trade/corrections.h),
    // by purpose and invoice number.
    QMap<std::pair<int, int>, QString> OpenedInvoices;

    // What each voucher looked like when the connection loaded it into the
    // voucher editor for a correction (LoadSanadIntoTrash,
    // server/posting/ledger/manualvouchers.h), by voucher number.
    QMap<int, QString> OpenedVouchers;

    // A digest of what each voucher looked like when the voucher viewer last
    // read its rows on the connection (rememberShownVoucher,
    // server/posting/ledger/manualvouchers.h), by voucher number.
    QMap<int, QByteArray> ShownVouchers;

    // Closes every buffer, dropping what is pending in it.
    void closeAll();
};

} // namespace korvalis
