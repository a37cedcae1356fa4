#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <span>
#include <utility>

namespace korvalis {

class PeriodDb;

// Rows a caller read before a delete or a whole replace, which the change
// carries back as it read them (AsRead): their table, the key columns with
// their values, the fields joined (platform/core/asread.h) and, for more
// than one row, their order.
//
//     const RowsAsRead asset{"ConstProperty", {{"PropNO", 3}}, kAssetAsRead};
//     requireRowsAsRead(db, asset, asRead, u"دارائي ثابت 3"_s, u"Fixed asset 3"_s);
struct RowsAsRead
{
    const char *table;
    QList<std::pair<const char *, QVariant>> key;
    std::span<const char *const> fields;
    const char *orderBy = nullptr;
};

// The rows as they read now: every field of every row in turn as its text
// (a NULL as "", a number as its shortest decimal text, a truth value as 0
// or 1, as the database holds them), joined by joinAsRead; nothing when no
// row matches the key.
std::optional<QString> rowsAsRead(PeriodDb &db, const RowsAsRead &rows);

// Refuses with window message 121 and a Persian reason naming `what` when no
// row matches any more (another operator deleted it) or the rows read
// otherwise than `asRead` (another operator changed them since), writing
// nothing; `detail` names the rows in the error log.
void requireRowsAsRead(PeriodDb &db, const RowsAsRead &rows, const QString &asRead, const QString &what,
                       const QString &detail);

} // namespace korvalis
