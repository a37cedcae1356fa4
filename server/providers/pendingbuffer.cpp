#include "server/providers/pendingbuffer.h"

#include "server/db/perioddb.h"
#include "server/providers/namedsql.h"
#include "server/providers/resolver.h"

#include <algorithm>
#include <sqlite3.h>
#include <stdexcept>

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
    if (t.size() >= 2 && t.startsWith(u'\'') && t.endsWith(u'\''))
        return t.mid(1, t.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    bool ok = false;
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
    if (!value.isValid() || value.isNull() || !wanted.isValid() || wanted.isNull())
        return false;
    bool okA = false;
    bool okB = false;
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

void PendingBuffer::close()
{
    m_open = false;
    m_changes.clear();
    m_changeById.clear();
}

void PendingBuffer::setFilter(const QString &column, const QVariant &value)
{
    m_filterColumn = column;
    m_filterValue = value;
}

PendingBuffer::Change *PendingBuffer::findChange(qint64 id)
{
    const auto it = m_changeById.constFind(id);
    return it == m_changeById.constEnd() ? nullptr : &**it;
}

void PendingBuffer::addChange(Change change)
{
    const qint64 id = change.id;
    m_changes.push_back(std::move(change));
    m_changeById.insert(id, std::prev(m_changes.end()));
}

void PendingBuffer::eraseChange(qint64 id)
{
    const auto it = m_changeById.find(id);
    if (it == m_changeById.end())
        return;
    m_changes.erase(*it);
    m_changeById.erase(it);
}

bool PendingBuffer::passesFilter(PeriodDb &db, const QVariantList &values)
{
    if (!m_filtered)
        return true;
    const qsizetype i = columnIndex(db, m_filterColumn);
    return i >= 0 && filterMatches(values.value(i), m_filterValue);
}

QVariantList PendingBuffer::shownValues(const Change &c) const
{
    QVariantList values = c.values;
    if (c.kind == ChangeKind::Inserted) {
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (!values.at(i).isValid())
                values[i] = m_defaults.value(i);
        }
    }
    return values;
}

QList<PendingBuffer::Row> PendingBuffer::rows(PeriodDb &db)
{
    const QList<TableColumn> &cols = columns(db);
    const QStringList names = quotedColumnNames(cols);
    // Stored rows come in the order of the primary key, else as stored.
    const QStringList order = primaryKeyOrder(cols);

    // The filter stays in SQL; a changed row may have entered it, so the
    // stored rows of changed rows are read too (by rowid), and every changed
    // row is then held against the filter here.
    QStringList modified;
    for (const Change &c : m_changes) {
        if (c.kind == ChangeKind::Modified)
            modified.append(QString::number(c.id));
    }
    const bool filterInSql = m_filtered && columnIndex(db, m_filterColumn) >= 0;
    QString sql = QStringLiteral("SELECT rowid, %1 FROM %2").arg(names.join(u','), quoteName(m_table));
    if (filterInSql) {
        sql += QStringLiteral(" WHERE %1 = ?1").arg(quoteName(m_filterColumn));
        if (!modified.isEmpty())
            sql += QStringLiteral(" OR rowid IN (SELECT value FROM json_each(?2))");
    }
    sql += QStringLiteral(" ORDER BY ") + order.join(u',');

    SqlStatement q;
    QString error;
    if (!q.prepare(db.handle(), sql, &error))
        failed(error);
    if (filterInSql) {
        q.bind(1, m_filterValue);
        if (!modified.isEmpty())
            q.bind(2, QString(u'[' + modified.join(u',') + u']'));
    }
    QList<Row> out;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        Row row;
        row.id = q.value(0).toLongLong();
        row.values.reserve(cols.size());
        for (int i = 0; i < cols.size(); ++i)
            row.values.append(q.value(i + 1));
        const Change *c = m_changes.empty() ? nullptr : findChange(row.id);
        if (c) {
            if (c->kind == ChangeKind::Deleted)
                continue;
            row.values = c->values;
        }
        if ((c || !filterInSql) && !passesFilter(db, row.values))
            continue;
        out.append(row);
    }
    if (rc != SQLITE_DONE)
        failed(q.errorMessage());
    for (const Change &c : m_changes) {
        if (c.kind != ChangeKind::Inserted)
            continue;
        Row row{c.id, shownValues(c)};
        if (passesFilter(db, row.values))
            out.append(row);
    }
    return out;
}

qint64 PendingBuffer::append(PeriodDb &db, const QVariantMap &values)
{
    const QList<TableColumn> &cols = columns(db);
    Change c{ChangeKind::Inserted, m_nextInsertId--, QVariantList(cols.size()), {}};
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype i = columnIndex(db, it.key());
        if (i < 0)
            throw std::invalid_argument(
                QStringLiteral("%1 has no column %2").arg(m_table, it.key()).toStdString());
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
    if (Change *c = findChange(row.id)) {
        if (c->kind == ChangeKind::Deleted)
            throw std::invalid_argument("The row was deleted from the buffer");
        c->values[i] = v;
        return;
    }
    if (row.id < 0 || row.values.size() != columns(db).size())
        throw std::invalid_argument("The row is not in the buffer");
    Change c{ChangeKind::Modified, row.id, row.values, row.values};
    c.values[i] = v;
    addChange(std::move(c));
}

void PendingBuffer::remove(const Row &row)
{
    if (Change *c = findChange(row.id)) {
        if (c->kind == ChangeKind::Inserted)
            eraseChange(row.id);
        else
            c->kind = ChangeKind::Deleted;
        return;
    }
    if (row.id > 0)
        addChange(Change{ChangeKind::Deleted, row.id, {}, row.values});
}

void PendingBuffer::cancelUpdates()
{
    m_changes.clear();
    m_changeById.clear();
}

void PendingBuffer::applyUpdates(PeriodDb &db)
{
    if (m_changes.empty())
        return;
    if (!db.handle() || sqlite3_get_autocommit(db.handle()))
        failed(QStringLiteral("The pending rows of %1 are written only inside a transaction").arg(m_table));
    const QList<TableColumn> &cols = columns(db);
    for (const Change &c : m_changes) {
        QString sql;
        QVariantList binds;
        if (c.kind == ChangeKind::Inserted) {
            QStringList names;
            QStringList marks;
            for (qsizetype i = 0; i < cols.size(); ++i) {
                if (!c.values.at(i).isValid())
                    continue;
                names.append(quoteName(cols.at(i).name));
                marks.append(u'?' + QString::number(binds.size() + 1));
                binds.append(c.values.at(i));
            }
            sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(m_table))
                                  : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(quoteName(m_table), names.join(u','), marks.join(u','));
        } else {
            QStringList sets;
            if (c.kind == ChangeKind::Modified) {
                for (qsizetype i = 0; i < cols.size(); ++i) {
                    if (sameValue(c.values.at(i), c.original.at(i)))
                        continue;
                    binds.append(c.values.at(i));
                    sets.append(QStringLiteral("%1 = ?%2").arg(quoteName(cols.at(i).name)).arg(binds.size()));
                }
                if (sets.isEmpty())
                    continue;
            }
            binds.append(c.id);
            QStringList where{QStringLiteral("rowid = ?%1").arg(binds.size())};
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
        if (c.kind != ChangeKind::Inserted && sqlite3_changes(db.handle()) == 0)
            failed(QString::fromLatin1(kRecordChanged));
    }
}

void PendingBuffer::commitUpdates()
{
    m_changes.clear();
    m_changeById.clear();
}

Packet PendingBuffer::packet(PeriodDb &db)
{
    const QList<TableColumn> &cols = columns(db);
    Packet p;
    for (const TableColumn &c : cols) {
        PacketColumn col{c.name, c.type, c.size, c.required(), false, false};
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

void SessionBuffers::closeAll()
{
    for (PendingBuffer *b : {&CheckIn, &CheckOut, &SelDetail, &BuyDetail, &AghsatDetail})
        b->close();
}

} // namespace korvalis
