/*
 * Moves report definitions, the Reports and ReportParam tables, between the period database and a
 * separate SQLite file, and hands their stored SQL to callers. importFrom reads both tables from
 * the file through a raw sqlite3 handle (DefinitionsFile) and rejects a repeated report number.
 * Inside one write transaction it then empties both period tables, inserts every row and checks
 * each stored query with checkQuery before committing. exportTo reads the period tables, writes
 * them to a temporary file in one SQLite transaction, then renames it over the target. reportSql
 * and lookupSql fetch single queries and refuse when none is stored.
 */
#include "server/posting/storedreports.h"

#include "common/core/home.h"
#include "server/db/perioddb.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/schema.h"
#include "server/db/sql/namedsql.h"
#include "server/db/sql/readonlysql.h"
#include "server/db/sql/sqlrun.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QVariant>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// The columns of the two tables, in the order the file and the period
// database hold them.
const QStringList kReportColumns = {u"ReportID"_s, u"ReportSQL"_s, u"RportTitle"_s, u"CalcFields"_s};
// Positions matter: importFrom checks index 1 (ReportSQL) of a report row and index 4 (SQL) of a
// parameter row.
const QStringList kParamColumns = {u"ReportID"_s, u"ParamName"_s, u"ParamCaption"_s, u"ParamType"_s,
                                   u"SQL"_s,      u"ListField"_s, u"KeyField"_s};

using Rows = QList<QVariantList>;

// Double-quotes each name for use as an SQL column list: ReportID, ParamName becomes "ReportID",
// "ParamName".
QString quotedList(const QStringList &columns)
{
    QStringList quoted;
    for (const QString &c : columns)
        quoted << u"\""_s + c + u"\""_s;
    return quoted.join(u", "_s);
}

QString insertSql(const QString &table, const QStringList &columns)
{
    QStringList marks;
    // One ? per column, bound by position; the four report columns give INSERT INTO "Reports"
    // ("ReportID", "ReportSQL", "RportTitle", "CalcFields") VALUES (?, ?, ?, ?).
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << u"?"_s;
    return u"INSERT INTO \"%1\" (%2) VALUES (%3)"_s.arg(table, quotedList(columns), marks.join(u", "_s));
}

QString selectSql(const QString &table, const QStringList &columns)
{
    // ORDER BY rowid keeps insertion order, so an export followed by an import writes the rows
    // back in the same order.
    return u"SELECT %1 FROM \"%2\" ORDER BY rowid"_s.arg(quotedList(columns), table);
}

// A definitions file opened by SQLite itself (not through the period
// database's connection), closed when destroyed.
class DefinitionsFile
{
public:
    // `shownName`: the file as the operator is told of it.
    DefinitionsFile(const QString &file, int flags, const QString &shownName = QString())
        : m_shown(shownName.isEmpty() ? QFileInfo(file).fileName() : shownName)
    {
        // sqlite3_open_v2 can hand back a handle even when it fails, so the message comes from
        // that handle when there is one and from the result code otherwise.
        const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString why =
                m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
            refuse(ServerMessage::ReportsFileUnreadable, {m_shown},
                   u"Cannot open the reports file %1: %2"_s.arg(file, why));
        }
        // A file locked by another connection is waited on for up to 5000 ms before a step reports
        // it busy.
        sqlite3_busy_timeout(m_db, 5000);
    }
    // sqlite3_close_v2 accepts a null handle, and it defers the close until any statement still
    // open is finalized.
    ~DefinitionsFile() { sqlite3_close_v2(m_db); }
    // Copying is deleted so no two objects close the same handle.
    DefinitionsFile(const DefinitionsFile &) = delete;
    DefinitionsFile &operator=(const DefinitionsFile &) = delete;

    Rows read(const QString &table, const QStringList &columns, const QString &file)
    {
        SqlStatement q;
        QString error;
        if (!q.prepare(m_db, selectSql(table, columns), &error))
            refuse(ServerMessage::ReportsFileUnreadable, {m_shown},
                   u"The reports file %1 cannot be read (%2): %3"_s.arg(file, table, error));
        Rows rows;
        int rc;
        // Steps until something other than a row; anything but SQLITE_DONE then means the read
        // stopped on an error rather than at the end, and the rows gathered so far are dropped
        // with the refusal.
        while ((rc = q.step()) == SQLITE_ROW) {
            QVariantList row;
            for (int c = 0; c < columns.size(); ++c)
                row << q.value(c);
            rows << row;
        }
        if (rc != SQLITE_DONE)
            refuse(ServerMessage::ReportsFileUnreadable, {m_shown},
                   u"The reports file %1 cannot be read (%2): %3"_s.arg(file, table, q.errorMessage()));
        return rows;
    }

    void exec(const char *sql)
    {
        char *message = nullptr;
        // SQLite allocates message and it must go back through sqlite3_free; when it is null, the
        // connection's last error text is used instead.
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            const QString why = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
            sqlite3_free(message);
            refuse(ServerMessage::ReportsFileNotWritten, {}, u"Cannot write the reports file: %1"_s.arg(why));
        }
    }

    void write(const QString &table, const QStringList &columns, const Rows &rows)
    {
        SqlStatement q;
        QString error;
        if (!q.prepare(m_db, insertSql(table, columns), &error))
            refuse(ServerMessage::ReportsFileNotWritten, {},
                   u"Cannot write the reports file: %1"_s.arg(error));
        for (const QVariantList &row : rows) {
            // Resetting before each row lets one prepared INSERT serve every row; parameters are
            // numbered from 1, hence c + 1.
            q.reset();
            for (int c = 0; c < row.size(); ++c)
                q.bind(c + 1, row.at(c));
            if (q.step() != SQLITE_DONE)
                refuse(ServerMessage::ReportsFileNotWritten, {},
                       u"Cannot write the reports file (%1): %2"_s.arg(table, q.errorMessage()));
        }
    }

private:
    QString m_shown;
    sqlite3 *m_db = nullptr;
};

Rows readPeriod(PeriodDb &db, const QString &table, const QStringList &columns)
{
    // Reads through the period database's own connection rather than a DefinitionsFile, returning
    // each row as a plain value list in rowid order.
    QSqlQuery q = runSql(db, selectSql(table, columns));
    Rows rows;
    while (q.next()) {
        QVariantList row;
        for (int c = 0; c < columns.size(); ++c)
            row << q.value(c);
        rows << row;
    }
    return rows;
}

} // namespace

QString ReportStore::reportSql(qint64 reportId)
{
    const QVariant sql = queryValue(m_db, uR"(SELECT "ReportSQL" FROM "Reports" WHERE "ReportID" = ?)"_s,
                                    {qlonglong(reportId)});
    // A row whose ReportSQL is empty or only whitespace is refused like a missing one.
    if (!sql.isValid() || sql.toString().trimmed().isEmpty())
        refuse(u"No stored report with number %1"_s.arg(reportId));
    return sql.toString();
}

QString ReportStore::lookupSql(qint64 reportId, const QString &paramName, QString *listField)
{
    // Only parameters whose ParamType casts to integer 0 match. The CAST also matches a type
    // stored as text, the name matches case-insensitively, and rowid with LIMIT 1 picks the first
    // of several.
    const QString where = uR"( FROM "ReportParam"
        WHERE "ReportID" = ? AND "ParamName" = ? COLLATE NOCASE AND CAST("ParamType" AS INTEGER) = 0
        ORDER BY rowid LIMIT 1)"_s;
    const QVariant sql = queryValue(m_db, uR"(SELECT "SQL")"_s + where, {qlonglong(reportId), paramName});
    if (!sql.isValid() || sql.toString().trimmed().isEmpty())
        refuse(u"Report %1 has no lookup parameter %2"_s.arg(reportId).arg(paramName));
    // ListField comes from a second query under the same conditions, run only when the caller asks
    // for it.
    if (listField)
        *listField =
            queryValue(m_db, uR"(SELECT "ListField")"_s + where, {qlonglong(reportId), paramName}).toString();
    return sql.toString();
}

void refuseStoredQuery(const QString &detail, bool readsSecret, qint64 reportId)
{
    const QString logged = u"%1: %2"_s.arg(QString::fromUtf16(kReportQueryRefused), detail);
    // readsSecret picks a message that names the report number; any other rejection is a bad
    // format, and both carry the prefixed detail. The first refuse throws, so the second runs only
    // when readsSecret is false.
    if (readsSecret)
        refuse(ServerMessage::ReportReadsSecret, {QString::number(reportId)}, logged);
    refuse(SharedMessage::BadFormat, logged);
}

void ReportStore::checkQuery(const QString &sql, const QString &what, qint64 reportId)
{
    // A blank query passes unchecked, so a report or parameter without SQL can still be imported.
    if (sql.trimmed().isEmpty())
        return;
    SqlStatement statement;
    QString error;
    bool readsSecret = false;
    // The query is only prepared, never stepped. Named parameters are first rewritten by
    // parseNamedSql, and readsSecret, set by prepareReadOnly, chooses the message.
    if (!prepareReadOnly(statement, m_db, parseNamedSql(sql).sql, &error, &readsSecret))
        refuseStoredQuery(u"%1: %2"_s.arg(what, error), readsSecret, reportId);
}

int ReportStore::importFrom(const QString &file, const QString &shownName)
{
    const QString shown = shownName.isEmpty() ? QFileInfo(file).fileName() : shownName;
    // shown is the name the operator is told; the full path goes only into the logged text.
    if (!QFile::exists(file))
        refuse(ServerMessage::ReportsFileMissing, {shown}, u"The reports file %1 does not exist"_s.arg(file));
    Rows reports;
    Rows params;
    {
        // The source is opened read-only and closed at the end of this block, before the period
        // database is written.
        DefinitionsFile source(file, SQLITE_OPEN_READONLY, shown);
        reports = source.read(u"Reports"_s, kReportColumns, file);
        params = source.read(u"ReportParam"_s, kParamColumns, file);
    }
    // A report number is the key of its definition: a file that holds one
    // twice (made by another tool) is told so, before anything changes.
    QSet<qint64> numbers;
    // Example: reports numbered 3, 5, 3 are refused at the second 3, with nothing deleted yet.
    for (const QVariantList &row : std::as_const(reports)) {
        const qint64 number = row.at(0).toLongLong();
        if (numbers.contains(number))
            refuse(ServerMessage::ReportsFileRepeatsNumber, {shown, QString::number(number)},
                   u"The reports file %1 holds report %2 more than once"_s.arg(file).arg(number));
        numbers.insert(number);
    }

    // Deleting and inserting happen in one write transaction, so the tables are replaced as a
    // whole only when commit succeeds.
    WriteTransaction tx(m_db);
    if (!tx.isActive())
        refuse(tx.error());
    // Parameters are emptied before the reports they belong to.
    runSql(m_db, uR"(DELETE FROM "ReportParam")"_s);
    runSql(m_db, uR"(DELETE FROM "Reports")"_s);
    const QString insertReport = insertSql(u"Reports"_s, kReportColumns);
    for (const QVariantList &row : std::as_const(reports)) {
        const QString what = u"report %1"_s.arg(row.at(0).toString());
        // A failed insert is refused again with the report named, so the operator learns which row
        // broke the import.
        try {
            runSql(m_db, insertReport, row);
        } catch (const std::exception &e) {
            refuse(u"Cannot import %1: %2"_s.arg(what, QString::fromUtf8(e.what())));
        }
        // Each stored query is checked right after its row is inserted; the first that fails
        // refuses the whole import before commit.
        checkQuery(row.at(1).toString(), what, row.at(0).toLongLong());
    }
    const QString insertParam = insertSql(u"ReportParam"_s, kParamColumns);
    for (const QVariantList &row : std::as_const(params)) {
        const QString what = u"parameter %1 of report %2"_s.arg(row.at(1).toString(), row.at(0).toString());
        try {
            runSql(m_db, insertParam, row);
        } catch (const std::exception &e) {
            refuse(u"Cannot import %1: %2"_s.arg(what, QString::fromUtf8(e.what())));
        }
        checkQuery(row.at(4).toString(), what, row.at(0).toLongLong());
    }
    QString error;
    if (!tx.commit(&error))
        refuse(error);
    // The count is of reports only; parameters are not counted.
    return int(reports.size());
}

int ReportStore::exportTo(const QString &file)
{
    const Rows reports = readPeriod(m_db, u"Reports"_s, kReportColumns);
    const Rows params = readPeriod(m_db, u"ReportParam"_s, kParamColumns);

    const QString temporary = file + u".new"_s;
    // A .new file left from an earlier run is removed so SQLite creates a fresh database rather
    // than opening old contents.
    QFile::remove(temporary);
    // Any refusal inside this block removes the half-written temporary file and passes the error
    // on; the target is untouched.
    try {
        DefinitionsFile target(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        target.exec("BEGIN");
        // The tables are created from schema::reportTablesSql inside the same transaction as the
        // rows.
        target.exec(schema::reportTablesSql());
        target.write(u"Reports"_s, kReportColumns, reports);
        target.write(u"ReportParam"_s, kParamColumns, params);
        target.exec("COMMIT");
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    // Home::restrictFile is applied to the temporary file before it takes the target's name.
    Home::restrictFile(temporary);
    // The target is replaced only after the new file is committed and closed (target's scope ended
    // above), so a failure at any earlier point leaves the old file as it was.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(temporary);
        refuse(ServerMessage::ReportsFileNotWritten, {}, u"Cannot replace the reports file %1"_s.arg(file));
    }
    return int(reports.size());
}

} // namespace korvalis
