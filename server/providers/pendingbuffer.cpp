/*
 * Keeps a client's edits to one table in memory and lays them over the stored rows whenever rows()
 * or packet() reads that table. Each edit is a Change: an inserted row with an id counting down
 * from m_nextInsertId, or a modified or deleted stored row keyed by its rowid and keeping its
 * original values. apply() writes every change inside the caller's open transaction and records
 * which changes it wrote; commitUpdates() then drops those, and cancelUpdates() drops them all.
 * Inserted rows carrying the pending mark are held back until an owner value replaces the mark.
 * The table's columns and parsed defaults are read once and cached.
 */
#include "server/providers/pendingbuffer.h"

#include "server/db/perioddb.h"
#include "server/db/sql/namedsql.h"
#include "server/providers/resolver.h"

#include <algorithm>
#include <sqlite3.h>
#include <stdexcept>
#include <unordered_set>

namespace korvalis {

namespace {

// The value of a DEFAULT clause as written in the schema: a number or a
// quoted text; anything else (an expression) shows as NULL until the row is
// stored.
QVariant defaultValue(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return QVariant(QMetaType::fromType<std::nullptr_t>());
    // A quoted text loses its quotes and doubled quotes are undone: 'it''s' gives it's.
    if (t.size() >= 2 && t.startsWith(u'\'') && t.endsWith(u'\''))
        return t.mid(1, t.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    bool ok = false;
    // Integer is tried before double, so "42" stays a qlonglong and only "1.5" becomes a double;
    // an expression such as CURRENT_TIMESTAMP ends as null.
    const qlonglong n = t.toLongLong(&ok);
    if (ok)
        return n;
    const double d = t.toDouble(&ok);
    if (ok)
        return d;
    if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        return 1LL;
    if (t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return 0LL;
    return QVariant(QMetaType::fromType<std::nullptr_t>());
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // A missing (invalid) value and SQL NULL count as equal, so apply() does not write a column
    // whose null was only re-set.
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    return a == b;
}

// Equality as the filter "column=value" reads it: numbers by value, texts
// without regard to letter case.
bool filterMatches(const QVariant &value, const QVariant &wanted)
{
    // Null on either side never matches, as "column = NULL" matches nothing in SQL.
    if (!value.isValid() || value.isNull() || !wanted.isValid() || wanted.isNull())
        return false;
    bool okA = false;
    bool okB = false;
    // Both sides are tried as numbers first, so the text "5" matches the integer 5; if either
    // fails, as "abc" does, the texts are compared ignoring case.
    const double a = value.toDouble(&okA);
    const double b = wanted.toDouble(&okB);
    if (okA && okB)
        return a == b;
    return value.toString().compare(wanted.toString(), Qt::CaseInsensitive) == 0;
}

[[noreturn]] void failed(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

} // namespace

PendingBuffer::PendingBuffer(QString table, QString filterColumn, QVariant filterValue, bool filtered,
                             QStringList keyFields)
    : m_table(std::move(table)), m_filterColumn(std::move(filterColumn)),
      m_filterValue(std::move(filterValue)), m_filtered(filtered), m_keyFields(std::move(keyFields))
{
}

const QList<TableColumn> &PendingBuffer::columns(PeriodDb &db)
{
    // An empty list is treated as an unreadable table and throws, so every later caller can index
    // a non-empty list; m_defaults is filled in the same order, one entry per column.
    if (m_columns.isEmpty()) {
        QString error;
        m_columns = tableColumns(db.handle(), m_table, &error);
        if (m_columns.isEmpty())
            failed(QStringLiteral("Cannot read the columns of %1: %2")
                       .arg(m_table, error.isEmpty() ? QStringLiteral("no such table") : error));
        m_defaults.clear();
        for (const TableColumn &c : m_columns)
            m_defaults.append(defaultValue(c.defaultText));
    }
    return m_columns;
}

qsizetype PendingBuffer::columnIndex(PeriodDb &db, QStringView name)
{
    const QList<TableColumn> &cols = columns(db);
    for (qsizetype i = 0; i < cols.size(); ++i) {
        if (cols.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Unlike cancelUpdates(), this also clears m_open.
void PendingBuffer::close()
{
    m_open = false;
    m_changes.clear();
    m_byId.clear();
    m_written.clear();
}

void PendingBuffer::setFilter(const QString &column, const QVariant &value)
{
    m_filterColumn = column;
    m_filterValue = value;
    // A new filter turns m_showPending off, so rows() stops showing pending rows that fall outside
    // the filter.
    m_showPending = false;
}

PendingBuffer::Change *PendingBuffer::findChange(qint64 id)
{
    const auto it = m_byId.find(id);
    // The pointer aims into m_changes and goes stale after any addChange() or erase, so it must
    // not be held across them.
    return it == m_byId.end() ? nullptr : &m_changes[it->second];
}

void PendingBuffer::addChange(Change c)
{
    // The position is taken before push_back, so it is the new element's index.
    m_byId[c.id] = m_changes.size();
    m_changes.push_back(std::move(c));
}

// From zero the map is rebuilt, which drops the ids of changes removed by commitUpdates(); from a
// later position only the shifted entries are renumbered, and the erased id must already be gone.
void PendingBuffer::reindex(size_t from)
{
    if (from == 0)
        m_byId.clear();
    for (size_t i = from; i < m_changes.size(); ++i)
        m_byId[m_changes[i].id] = i;
}

bool PendingBuffer::passesFilter(PeriodDb &db, const QVariantList &values)
{
    if (!m_filtered)
        return true;
    const qsizetype i = columnIndex(db, m_filterColumn);
    // A filter on a column the table lacks lets no row through.
    return i >= 0 && filterMatches(values.value(i), m_filterValue);
}

void PendingBuffer::setPendingMark(const QString &column, const QVariant &value)
{
    m_markColumn = column;
    m_markValue = value;
}

bool PendingBuffer::carriesMark(PeriodDb &db, const QVariantList &values)
{
    if (m_markColumn.isEmpty())
        return false;
    const qsizetype i = columnIndex(db, m_markColumn);
    return i >= 0 && filterMatches(values.value(i), m_markValue);
}

bool PendingBuffer::isPending(PeriodDb &db, const Change &c)
{
    // Only inserted rows can be pending; a stored row that carries the mark is not.
    return c.kind == ChangeKind::Inserted && carriesMark(db, shownValues(c));
}

QList<PendingBuffer::Row> PendingBuffer::pendingRows(PeriodDb &db)
{
    QList<Row> out;
    for (const Change &c : m_changes) {
        if (isPending(db, c))
            out.append(Row{c.id, shownValues(c)});
    }
    return out;
}

QList<QVariantList> PendingBuffer::heldRows() const
{
    QList<QVariantList> out;
    for (const Change &c : m_changes) {
        if (c.kind != ChangeKind::Deleted)
            out.append(shownValues(c));
    }
    return out;
}

QVariantList PendingBuffer::shownValues(const Change &c) const
{
    QVariantList values = c.values;
    if (c.kind == ChangeKind::Inserted) {
        for (qsizetype i = 0; i < values.size(); ++i) {
            // Unset values show as the schema default, but c.values keeps them invalid, so apply()
            // leaves the column out and the database fills in its own default.
            if (!values.at(i).isValid())
                values[i] = m_defaults.value(i);
        }
    }
    return values;
}

QList<PendingBuffer::Row> PendingBuffer::rows(PeriodDb &db)
{
    // With any modified row, a WHERE clause could drop a row edited into the filter or keep one
    // edited out of it, so the filter is then applied in memory.
    bool anyModified = false;
    for (const Change &c : m_changes)
        anyModified = anyModified || c.kind == ChangeKind::Modified;
    // A changed row may enter or leave the filter; then every row is read and
    // the filter applied here.
    const bool filterInSql = m_filtered && !anyModified && columnIndex(db, m_filterColumn) >= 0;
    // While the filter is on, a stored row carrying the pending mark is never
    // taken for a row waiting here; filtered on the mark itself, the buffer
    // shows its own rows alone.
    const bool hideMarked = m_filtered && !m_markColumn.isEmpty();
    // With the mark SanadNum = -1 and the filter SanadNum = -1, no stored row is read and only
    // inserted rows in the buffer are shown.
    const bool onlyHeld = hideMarked && m_filterColumn.compare(m_markColumn, Qt::CaseInsensitive) == 0 &&
                          filterMatches(m_filterValue, m_markValue);
    QList<Row> out;
    if (!onlyHeld)
        readStored(db, filterInSql, hideMarked, out);
    for (const Change &c : m_changes) {
        if (c.kind != ChangeKind::Inserted)
            continue;
        Row row{c.id, shownValues(c)};
        // Inserted rows follow the stored ones, in the order they were appended.
        if (passesFilter(db, row.values) || (m_showPending && m_filtered && isPending(db, c)))
            out.append(row);
    }
    return out;
}

// Appends the stored rows the buffer shows: in the order of the primary key,
// else as stored; with the pending changes laid over them.
void PendingBuffer::readStored(PeriodDb &db, bool filterInSql, bool hideMarked, QList<Row> &out)
{
    const QList<TableColumn> &cols = columns(db);
    const QStringList names = quotedColumnNames(cols);
    const QStringList order = primaryKeyOrder(cols);
    // rowid comes first, so table column i is read at result index i + 1.
    QString sql = QStringLiteral("SELECT rowid, %1 FROM %2").arg(names.join(u','), quoteName(m_table));
    if (filterInSql)
        sql += QStringLiteral(" WHERE %1 = ?1").arg(quoteName(m_filterColumn));
    sql += QStringLiteral(" ORDER BY ") + order.join(u',');

    SqlStatement q;
    QString error;
    if (!q.prepare(db.handle(), sql, &error))
        failed(error);
    if (filterInSql)
        q.bind(1, m_filterValue);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        Row row;
        row.id = q.value(0).toLongLong();
        row.values.reserve(cols.size());
        for (int i = 0; i < cols.size(); ++i)
            row.values.append(q.value(i + 1));
        if (const Change *c = findChange(row.id)) {
            if (c->kind == ChangeKind::Deleted)
                continue;
            // A modified row shows its edited values, and the filter below is tested on them;
            // filterInSql is false whenever any such row exists.
            row.values = c->values;
        }
        if (!filterInSql && !passesFilter(db, row.values))
            continue;
        if (hideMarked && carriesMark(db, row.values))
            continue;
        out.append(row);
    }
    if (rc != SQLITE_DONE)
        failed(q.errorMessage());
}

qint64 PendingBuffer::append(PeriodDb &db, const QVariantMap &values)
{
    const QList<TableColumn> &cols = columns(db);
    // The values start invalid, one per column, meaning "not given".
    Change c{ChangeKind::Inserted, m_nextInsertId--, QVariantList(cols.size()), {}};
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype i = columnIndex(db, it.key());
        if (i < 0)
            throw std::invalid_argument(
                QStringLiteral("%1 has no column %2").arg(m_table, it.key()).toStdString());
        // A value given but invalid becomes an explicit NULL, so it is written rather than left to
        // the default.
        c.values[i] = it.value().isValid() ? it.value() : QVariant(QMetaType::fromType<std::nullptr_t>());
    }
    m_open = true;
    const qint64 id = c.id;
    addChange(std::move(c));
    return id;
}

void PendingBuffer::setValue(PeriodDb &db, const Row &row, const QString &column, const QVariant &value)
{
    const qsizetype i = columnIndex(db, column);
    if (i < 0)
        throw std::invalid_argument(QStringLiteral("%1 has no column %2").arg(m_table, column).toStdString());
    const QVariant v = value.isValid() ? value : QVariant(QMetaType::fromType<std::nullptr_t>());
    // Editing an inserted or already modified row changes its Change in place, and its original
    // stays as it was at the first edit.
    if (Change *c = findChange(row.id)) {
        if (c->kind == ChangeKind::Deleted)
            throw std::invalid_argument("The row was deleted from the buffer");
        c->values[i] = v;
        return;
    }
    // A row without a change must be a stored one with a full set of values; a negative id is an
    // inserted row that has already been removed.
    if (row.id < 0 || row.values.size() != columns(db).size())
        throw std::invalid_argument("The row is not in the buffer");
    // The original is kept so apply() can tell whether the stored row changed since it was read.
    Change c{ChangeKind::Modified, row.id, row.values, row.values};
    c.values[i] = v;
    addChange(std::move(c));
}

void PendingBuffer::remove(const Row &row)
{
    if (Change *c = findChange(row.id)) {
        // A modified stored row becomes a deletion that keeps its original; an inserted row never
        // reached the database, so its change is simply erased.
        if (c->kind != ChangeKind::Inserted) {
            c->kind = ChangeKind::Deleted;
            return;
        }
        const size_t at = m_byId[row.id];
        m_byId.erase(row.id);
        m_changes.erase(m_changes.begin() + qsizetype(at));
        reindex(at);
        return;
    }
    // Ids of zero or below that have no change are ignored.
    if (row.id > 0)
        addChange(Change{ChangeKind::Deleted, row.id, {}, row.values});
}

void PendingBuffer::cancelUpdates()
{
    m_changes.clear();
    m_byId.clear();
    m_written.clear();
}

void PendingBuffer::applyUpdates(PeriodDb &db)
{
    apply(db, nullptr);
}

void PendingBuffer::applyUpdates(PeriodDb &db, const QVariant &owner)
{
    apply(db, &owner);
}

void PendingBuffer::apply(PeriodDb &db, const QVariant *owner)
{
    // m_written is assigned only at the end, so a throw partway leaves nothing for commitUpdates()
    // to drop.
    m_written.clear();
    if (m_changes.empty())
        return;
    // sqlite3_get_autocommit is nonzero outside a transaction; requiring one lets the caller roll
    // back every statement when a later one throws.
    if (!db.handle() || sqlite3_get_autocommit(db.handle()))
        failed(QStringLiteral("The pending rows of %1 are written only inside a transaction").arg(m_table));
    const QList<TableColumn> &cols = columns(db);
    const qsizetype markIndex = m_markColumn.isEmpty() ? -1 : columnIndex(db, m_markColumn);
    std::vector<qint64> written;
    for (const Change &c : m_changes) {
        QString sql;
        QVariantList binds;
        if (c.kind == ChangeKind::Inserted) {
            QVariantList values = c.values;
            if (isPending(db, c)) {
                // A skipped pending row is not recorded as written, so it stays in m_changes after
                // commitUpdates().
                if (!owner)
                    continue; // waits here for its document
                values[markIndex] = *owner;
            }
            QStringList names;
            QStringList marks;
            for (qsizetype i = 0; i < cols.size(); ++i) {
                // Unset columns are left out so the database applies their defaults; with none
                // set, DEFAULT VALUES is used.
                if (!values.at(i).isValid())
                    continue;
                names.append(quoteName(cols.at(i).name));
                marks.append(u'?' + QString::number(binds.size() + 1));
                binds.append(values.at(i));
            }
            sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(m_table))
                                  : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(quoteName(m_table), names.join(u','), marks.join(u','));
        } else {
            QStringList sets;
            if (c.kind == ChangeKind::Modified) {
                for (qsizetype i = 0; i < cols.size(); ++i) {
                    // Only changed columns are set; a modification with none is recorded as
                    // written without any SQL.
                    if (sameValue(c.values.at(i), c.original.at(i)))
                        continue;
                    binds.append(c.values.at(i));
                    sets.append(QStringLiteral("%1 = ?%2").arg(quoteName(cols.at(i).name)).arg(binds.size()));
                }
                if (sets.isEmpty()) {
                    written.push_back(c.id);
                    continue;
                }
            }
            binds.append(c.id);
            QStringList where{QStringLiteral("rowid = ?%1").arg(binds.size())};
            // The row must still hold every non-blob original value, and IS also matches NULL to
            // NULL; with blob columns skipped, a change to a blob alone is not caught.
            for (qsizetype i = 0; i < cols.size(); ++i) {
                if (cols.at(i).type == PacketColumnType::Blob)
                    continue;
                binds.append(c.original.at(i));
                where.append(QStringLiteral("%1 IS ?%2").arg(quoteName(cols.at(i).name)).arg(binds.size()));
            }
            sql = c.kind == ChangeKind::Modified
                      ? QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(quoteName(m_table), sets.join(u','), where.join(QLatin1String(" AND ")))
                      : QStringLiteral("DELETE FROM %1 WHERE %2")
                            .arg(quoteName(m_table), where.join(QLatin1String(" AND ")));
        }
        SqlStatement q;
        QString error;
        if (!q.prepare(db.handle(), sql, &error))
            failed(error);
        for (qsizetype i = 0; i < binds.size(); ++i)
            q.bind(int(i + 1), binds.at(i));
        if (q.step() != SQLITE_DONE)
            failed(q.errorMessage());
        // Zero changed rows means the stored row was altered or removed since it was read.
        if (c.kind != ChangeKind::Inserted && sqlite3_changes(db.handle()) == 0)
            failed(QString::fromLatin1(kRecordChanged));
        written.push_back(c.id);
    }
    m_written = std::move(written);
}

void PendingBuffer::commitUpdates()
{
    if (m_written.empty())
        return;
    // Runs after the transaction is committed: written changes are dropped and the id map is
    // rebuilt from zero.
    const std::unordered_set<qint64> written(m_written.begin(), m_written.end());
    std::erase_if(m_changes, [&written](const Change &c) { return written.contains(c.id); });
    m_written.clear();
    reindex();
}

Packet PendingBuffer::packet(PeriodDb &db)
{
    const QList<TableColumn> &cols = columns(db);
    Packet p;
    for (const TableColumn &c : cols) {
        PacketColumn col{c.name, c.type, c.size, c.required(), false, false};
        // The provider's key fields decide which columns are keys when given; otherwise a positive
        // primary-key position does.
        col.key =
            m_keyFields.isEmpty() ? c.pkPosition > 0 : m_keyFields.contains(c.name, Qt::CaseInsensitive);
        p.columns.append(col);
    }
    for (const Row &row : rows(db)) {
        QCborArray values;
        for (qsizetype i = 0; i < cols.size(); ++i)
            values.append(packetValue(row.values.at(i), cols.at(i).type));
        p.rows.append(values);
    }
    return p;
}

Packet MemoryTable::packet() const
{
    Packet p;
    p.columns = m_columns;
    for (const QVariantList &row : rows) {
        QCborArray values;
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            values.append(packetValue(row.value(i), m_columns.at(i).type));
        p.rows.append(values);
    }
    return p;
}

SessionBuffers::SessionBuffers()
{
    // Inserted rows whose SanadNum equals -1 are held as pending until applyUpdates() is given an
    // owner.
    CheckIn.setPendingMark(QStringLiteral("SanadNum"), -1);
    CheckOut.setPendingMark(QStringLiteral("SanadNum"), -1);
}

void SessionBuffers::closeAll()
{
    for (PendingBuffer *b : {&CheckIn, &CheckOut, &SelDetail, &BuyDetail, &AghsatDetail})
        b->close();
}

} // namespace korvalis
