/*
 * Turns a typed search string into a SQL LIKE pattern wrapped in "%". The name and model variants
 * differ only in whether "×" also counts as a wildcard.
 */
#include "client/trade/items/itemsearch.h"

namespace korvalis {

namespace {

QString pattern(const QString &typed, bool timesIsWildcard)
{
    // An empty field becomes "%%%" once wrapped, so it matches any value.
    QString p = typed.isEmpty() ? QStringLiteral("*") : typed;
    p.replace(u'*', u'%');
    if (timesIsWildcard)
        p.replace(u'×', u'%');
    p.replace(u'?', u'_');
    p.replace(u'؟', u'_');
    return QLatin1Char('%') + p + QLatin1Char('%');
}

} // namespace

QString itemNamePattern(const QString &typed)
{
    return pattern(typed, true);
}

QString itemModelPattern(const QString &typed)
{
    return pattern(typed, false);
}

} // namespace korvalis
