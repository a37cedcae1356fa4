#pragma once

#include <QString>
#include <QtGlobal>

namespace korvalis {

class PeriodDb;

// Stored reports: the definitions in the tables Reports (one row per report:
// ReportID, ReportSQL, RportTitle, CalcFields) and ReportParam (its
// parameters: ParamName, ParamCaption, ParamType, and for a lookup parameter,
// type 0, the list's SQL, ListField and KeyField), and the definitions file
// "Reports4.db" in the home folder, an SQLite file holding the same two tables.
//
// Every query of a definition is run as written by whoever wrote it, but only
// as one statement that reads (prepareReadOnly, server/db/sql/readonlysql.h); a
// query that is not is refused when it is saved or imported and never runs.
// A refusal answers shared message 116 (BadFormat); its detail in the error
// log starts with kReportQueryRefused.

inline constexpr char16_t kReportQueryRefused[] = u"Report query refused";

// The file name of the definitions file in the home folder.
inline constexpr char16_t kReportsFileName[] = u"Reports4.db";

// Refuses a stored query that prepareReadOnly() refused: one that reads the
// operators' password hashes (or cannot be shown not to) with server message
// ReportReadsSecret naming report `reportId`, any other with BadFormat; the
// log gets "Report query refused: " and `detail`.
[[noreturn]] void refuseStoredQuery(const QString &detail, bool readsSecret, qint64 reportId);

class ReportStore
{
public:
    explicit ReportStore(PeriodDb &db) : m_db(db) {}

    // The query of report `reportId`. Throws "No stored report with number N"
    // when there is none or its query is empty.
    QString reportSql(qint64 reportId);

    // The list query of the lookup parameter `paramName` (letter case
    // ignored) of report `reportId`. Throws when the report has no lookup
    // parameter of that name (ParamType 0 with a query). `listField`, when
    // given, receives the parameter's ListField.
    QString lookupSql(qint64 reportId, const QString &paramName, QString *listField = nullptr);

    // Throws the refusal of refuseStoredQuery() ("Report query refused:
    // <what>: <reason>" in the log) unless `sql` (named parameters ":Name"
    // allowed) prepares as one read-only statement on the period database.
    // An empty query passes.
    void checkQuery(const QString &sql, const QString &what, qint64 reportId);

    // Replaces every definition of the period database by those of the
    // SQLite file `file` (tables Reports and ReportParam) in one write
    // transaction: all rows or none. A file that cannot be read, lacks a
    // table, or holds a row that cannot be written or a query that is
    // refused changes nothing and throws the reason (naming the row); a
    // file whose reports repeat a number is refused naming that number.
    // The operator is told of the file by `shownName` (the file he chose,
    // which `file` may be a copy of; empty: the name of `file`). Answers the
    // number of reports imported.
    int importFrom(const QString &file, const QString &shownName = QString());

    // Writes every definition of the period database into a new SQLite file
    // that then replaces `file` (written beside it and renamed into place,
    // mode 0600); a failure leaves `file` as it was and throws. Answers the
    // number of reports exported.
    int exportTo(const QString &file);

private:
    PeriodDb &m_db;
};

} // namespace korvalis
