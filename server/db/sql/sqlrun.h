#pragma once

#include "server/db/perioddb.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringView>
#include <QVariantList>

namespace korvalis {

// Statements of the server's operations. A failure throws std::runtime_error
// with the database's message, which fails the call with that text.

[[noreturn]] void throwSqlError(const QSqlQuery &query);

// The value a statement binds for `value`: a text binds as text, an empty
// one included (the SQLite driver of Qt binds a null QString as NULL, so an
// empty text from a caller would never equal ''); NULL only for a value that
// is absent: an invalid QVariant or a null one (as a query reads a NULL
// column). Example: boundValue(QVariant(QString())) holds "", while
// boundValue(QVariant()) and boundValue(QVariant(QMetaType::fromType<QString>()))
// bind NULL.
QVariant boundValue(const QVariant &value);

// Whether `value` binds as NULL (see boundValue).
bool bindsNull(const QVariant &value);

// Executes a prepared query (throws on failure).
void execOrThrow(QSqlQuery &query);

// Prepares `sql` on the connection (throws on failure).
QSqlQuery prepareOrThrow(PeriodDb &db, const QString &sql);

// Prepares `sql`, binds `binds` in order and executes it (throws on failure).
QSqlQuery runSql(PeriodDb &db, const QString &sql, const QVariantList &binds = {});

// Runs `sql` and answers the first column of its first row; an invalid
// QVariant when there is no row.
QVariant queryValue(PeriodDb &db, const QString &sql, const QVariantList &binds = {});

// One value of a statement written with ":Name" parameters: {u"CID", h.CID}.
struct SqlArg
{
    QStringView name;
    QVariant value;
};

// Runs `sql`, whose parameters are written ":Name" (parseNamedSql: letter
// case ignored, every occurrence of a name takes its value), with each value
// bound by its name, as runSql binds a list:
//
//     runNamedSql(db, uR"(UPDATE "SelFactor" SET "CID" = :CID WHERE "FactNum" = :FactNum)"_s,
//                 {{u"CID", h.CID}, {u"FactNum", factNum}});
//
// Every name of the text takes exactly one value and every value names a
// parameter of the text; otherwise std::logic_error names the first
// mismatch and nothing runs.
QSqlQuery runNamedSql(PeriodDb &db, const QString &sql, const QList<SqlArg> &args);

// runNamedSql's first column of the first row; an invalid QVariant when
// there is no row.
QVariant queryNamedValue(PeriodDb &db, const QString &sql, const QList<SqlArg> &args);

} // namespace korvalis
