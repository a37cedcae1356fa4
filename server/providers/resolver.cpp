/*
 * Writes a client's edited rows into one table of a period database inside a single write
 * transaction. applyDelta walks the delta in order and hands each row to applyRow. applyRow checks
 * the row's values with checkValues, builds an INSERT, UPDATE or DELETE with numbered
 * placeholders, and runs it through run. run marks key and foreign-key failures with the
 * kRowExists and kRowNamed prefixes, which applyDelta tests for its rowNamed hook. Failures are
 * collected by row index; the transaction is rolled back when maxErrors is exceeded or the check
 * hook refuses, else committed.
 */
#include "server/providers/resolver.h"

#include "server/db/perioddb.h"
#include "server/db/sql/namedsql.h"

#include <sqlite3.h>
#include <stdexcept>

namespace korvalis {

namespace {

// Names match in any letter case; the result points into `columns`, and is null when no column has
// that name.
const TableColumn *findColumn(const QList<TableColumn> &columns, const QString &name)
{
    for (const TableColumn &c : columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

// Checks the values of one row against the served columns; the message of
// the first fault, or an empty text.
QString checkValues(const QList<TableColumn> &columns, const QVariantMap &values)
{
    // Only QString values are length-checked, and a size of 0 means no limit: with size 10, an
    // 11-character text fails with "11 characters, at most 10".
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const TableColumn *c = findColumn(columns, it.key());
        if (!c)
            return QStringLiteral("Field '%1' not found").arg(it.key());
        if (c->type == PacketColumnType::Str && c->size > 0 && it.value().typeId() == QMetaType::QString) {
            const qsizetype length = it.value().toString().size();
            if (length > c->size)
                return QStringLiteral("Field '%1' is too long: %2 characters, at most %3")
                    .arg(c->name)
                    .arg(length)
                    .arg(c->size);
        }
    }
    return QString();
}

// Runs one statement; the database's message on failure, else empty.
QString run(PeriodDb &db, const QString &sql, const QVariantList &binds, int *changes)
{
    SqlStatement q;
    QString error;
    if (!q.prepare(db.handle(), sql, &error))
        return error;
    // SQLite numbers parameters from 1, so bind i fills ?(i+1), the marks applyRow writes.
    for (qsizetype i = 0; i < binds.size(); ++i)
        q.bind(int(i + 1), binds.at(i));
    if (q.step() != SQLITE_DONE) {
        // A row of that key or unique value is in the table already: in a
        // shared period, another operator added it since this one read.
        const int code = sqlite3_extended_errcode(db.handle());
        if (code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE ||
            code == SQLITE_CONSTRAINT_ROWID)
            return QString::fromLatin1(kRowExists) + QStringLiteral(": ") + q.errorMessage();
        if (code == SQLITE_CONSTRAINT_FOREIGNKEY)
            return QString::fromLatin1(kRowNamed) + QStringLiteral(": ") + q.errorMessage();
        return q.errorMessage();
    }
    // The count of rows the statement touched lets applyRow tell a row that no longer matches from
    // a success.
    if (changes)
        *changes = sqlite3_changes(db.handle());
    return QString();
}

QString applyRow(PeriodDb &db, const QString &table, const QList<TableColumn> &columns, const DeltaRow &row,
                 const QStringList &unmatched)
{
    // Both maps are checked before any SQL is built, so every key of newValues names a served
    // column and the findColumn results dereferenced below are never null.
    QString fault = checkValues(columns, row.newValues);
    if (fault.isEmpty())
        fault = checkValues(columns, row.oldValues);
    if (!fault.isEmpty())
        return fault;

    QVariantList binds;
    if (row.op == DeltaRow::Op::Insert) {
        QStringList names;
        QStringList marks;
        for (auto it = row.newValues.cbegin(); it != row.newValues.cend(); ++it) {
            // The SQL uses the column's served spelling, not the client's letter case.
            names.append(quoteName(findColumn(columns, it.key())->name));
            binds.append(it.value());
            marks.append(u'?' + QString::number(binds.size()));
        }
        // An insert with no values still adds a row, of defaults only.
        const QString sql = names.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(table))
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(quoteName(table), names.join(u','), marks.join(u','));
        return run(db, sql, binds, nullptr);
    }

    QStringList sets;
    if (row.op == DeltaRow::Op::Update) {
        for (auto it = row.newValues.cbegin(); it != row.newValues.cend(); ++it) {
            binds.append(it.value());
            sets.append(QStringLiteral("%1 = ?%2")
                            .arg(quoteName(findColumn(columns, it.key())->name))
                            .arg(binds.size()));
        }
        // An update with no changed values writes nothing and succeeds, without checking that the
        // row still exists.
        if (sets.isEmpty())
            return QString();
    }
    // The row is found by every value it had when it was read, but for the
    // columns the server changes under the client.
    QStringList where;
    for (const TableColumn &c : columns) {
        // Blob columns and the unmatched ones are left out of the match; each other served column
        // needs an original value, or the row fails.
        if (c.type == PacketColumnType::Blob || unmatched.contains(c.name, Qt::CaseInsensitive))
            continue;
        auto it = row.oldValues.cbegin();
        for (; it != row.oldValues.cend(); ++it) {
            if (it.key().compare(c.name, Qt::CaseInsensitive) == 0)
                break;
        }
        if (it == row.oldValues.cend())
            return QStringLiteral("Missing original value of field '%1'").arg(c.name);
        // IS instead of = lets a NULL original value match a stored NULL.
        binds.append(it.value());
        where.append(QStringLiteral("%1 IS ?%2").arg(quoteName(c.name)).arg(binds.size()));
    }
    // Of rows identical in every value exactly one is changed.
    const QString match = QStringLiteral("rowid IN (SELECT rowid FROM %1 WHERE %2 LIMIT 1)")
                              .arg(quoteName(table), where.join(QLatin1String(" AND ")));
    const QString sql =
        row.op == DeltaRow::Op::Update
            ? QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(quoteName(table), sets.join(u','), match)
            : QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoteName(table), match);
    int changes = 0;
    const QString error = run(db, sql, binds, &changes);
    if (!error.isEmpty())
        return error;
    // No changed row means no stored row still has every original value, as after another operator
    // edited or deleted it.
    return changes == 0 ? QString::fromLatin1(kRecordChanged) : QString();
}

} // namespace

ApplyResult applyDelta(PeriodDb &db, const QString &table, const QList<TableColumn> &columns,
                       const std::vector<DeltaRow> &delta, int maxErrors, const ApplyOptions &options)
{
    ApplyResult result;
    // A transaction that cannot begin throws instead of returning a result.
    WriteTransaction tx(db);
    if (!tx.isActive())
        throw std::runtime_error(tx.error().toStdString());
    for (size_t i = 0; i < delta.size(); ++i) {
        const QString error = applyRow(db, table, columns, delta[i], options.unmatched);
        if (error.isEmpty())
            continue;
        // The hook runs before the error is recorded; anything it throws leaves applyDelta before
        // the commit.
        if (options.rowNamed && error.startsWith(QLatin1String(kRowNamed)))
            options.rowNamed(delta[i]);
        result.errors.append(ApplyError{int(i), error});
        // With maxErrors 2, the third failure (3 > 2) rolls back and returns at once, leaving
        // later rows untried; a negative limit never stops early.
        if (maxErrors >= 0 && result.errors.size() > maxErrors) {
            tx.rollback();
            result.rolledBack = true;
            return result;
        }
    }
    // The check runs only when the error limit was not exceeded, and sees this delta's writes
    // before they are committed.
    if (options.check) {
        const QString refused = options.check();
        if (!refused.isEmpty()) {
            tx.rollback();
            throw std::runtime_error(refused.toStdString());
        }
    }
    QString error;
    if (!tx.commit(&error))
        throw std::runtime_error(error.toStdString());
    // Failed rows are reported while every row that succeeded is committed.
    return result;
}

} // namespace korvalis
