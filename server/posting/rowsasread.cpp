/*
 * Compares rows a change carried back as it read them with how the database holds them now.
 * `rowsAsRead` builds one SELECT from a `RowsAsRead`: the listed fields of its table, filtered by
 * every key column, optionally ordered. It turns each field of each row into text, in turn, and
 * joins them all with `joinAsRead`. `requireRowsAsRead` calls it and refuses the save in two
 * cases: no row matches any more, or the joined text differs from the caller's `asRead`.
 */
#include "server/posting/rowsasread.h"

#include "platform/core/asread.h"
#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"

#include <QSqlQuery>

namespace korvalis {

using namespace Qt::StringLiterals;

std::optional<QString> rowsAsRead(PeriodDb &db, const RowsAsRead &rows)
{
    QStringList columns;
    // Field names come from the struct and are double-quoted as identifiers; only key values are
    // bound.
    for (const char *f : rows.fields)
        columns << u"\"%1\""_s.arg(QLatin1String(f));
    QStringList where;
    QVariantList binds;
    // Each key pair adds a `column = ?` test and its value in the same order, so the binds line up
    // with the placeholders.
    for (const auto &[column, value] : rows.key) {
        where << u"\"%1\" = ?"_s.arg(QLatin1String(column));
        binds << value;
    }
    QString sql = u"SELECT %1 FROM \"%2\" WHERE %3"_s.arg(columns.join(u", "_s), QLatin1String(rows.table),
                                                          where.join(u" AND "_s));
    // For more than one row, the order fixes the sequence of fields in the joined text, so the
    // same rows always join to the same string.
    if (rows.orderBy)
        sql += u" ORDER BY "_s + QLatin1String(rows.orderBy);
    QSqlQuery q = runSql(db, sql, binds);
    QStringList values;
    bool any = false;
    while (q.next()) {
        any = true;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QVariant v = q.value(int(i));
            // A row holding (3, NULL, true) gives "3", "", "1": NULL becomes an empty string and a
            // truth value 0 or 1.
            values << (v.isNull()                      ? QString()
                       : v.typeId() == QMetaType::Bool ? QString::number(int(v.toBool()))
                                                       : v.toString());
        }
    }
    // No row and an empty row set both end here as nothing, which `requireRowsAsRead` reads as
    // deleted.
    if (!any)
        return std::nullopt;
    return joinAsRead(values);
}

void requireRowsAsRead(PeriodDb &db, const RowsAsRead &rows, const QString &asRead, const QString &what,
                       const QString &detail)
{
    const std::optional<QString> now = rowsAsRead(db, rows);
    // The deleted case is tested first, so the comparison below only dereferences a value that
    // exists.
    if (!now)
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"%1 پس از خوانده شدن توسط كاربر ديگري حذف شده است؛ اطلاعات را دوباره بخوانيد،"_s.arg(what),
            detail + u" is gone (deleted by another operator): nothing is written"_s);
    // Any difference in any field of any row, or in the number of rows, makes the joined text
    // differ.
    if (*now != asRead)
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"%1 پس از خوانده شدن توسط كاربر ديگري تغيير كرده است؛ اطلاعات را دوباره بخوانيد،"_s.arg(what),
            detail + u" was changed by another operator after it was read: nothing is written"_s);
}

} // namespace korvalis
