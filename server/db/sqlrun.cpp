/*
 * Runs SQL on a period database through QSqlQuery and turns each failed prepare or exec into
 * std::runtime_error carrying the driver's message. runSql prepares, binds each value by position
 * in list order, then executes. queryValue reads the first column of the first row.
 */
#include "server/db/sqlrun.h"

#include <QSqlError>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

bool bindsNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

QVariant boundValue(const QVariant &value)
{
    // A string variant that holds a null QString is not NULL as a variant. It is bound as an empty
    // text, so only invalid or null variants bind NULL.
    if (!bindsNull(value) && value.metaType().id() == QMetaType::QString && value.toString().isNull())
        return QVariant(QString(u""_s));
    return value;
}

void throwSqlError(const QSqlQuery &query)
{
    throw std::runtime_error(query.lastError().text().toStdString());
}

void execOrThrow(QSqlQuery &query)
{
    if (!query.exec())
        throwSqlError(query);
}

QSqlQuery prepareOrThrow(PeriodDb &db, const QString &sql)
{
    QSqlQuery q(db.database());
    if (!q.prepare(sql))
        throwSqlError(q);
    return q;
}

QSqlQuery runSql(PeriodDb &db, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = prepareOrThrow(db, sql);
    for (const QVariant &b : binds)
        q.addBindValue(boundValue(b));
    execOrThrow(q);
    return q;
}

QVariant queryValue(PeriodDb &db, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = runSql(db, sql, binds);
    // A query that yields no row gives an invalid QVariant.
    return q.next() ? q.value(0) : QVariant();
}

} // namespace korvalis
