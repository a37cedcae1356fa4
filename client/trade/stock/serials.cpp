/*
 * Computes serial proposals as plain string functions: GetPrefix gives the shared leading part of
 * two strings, and SetLast and historyPrefix build on it.
 */
#include "client/trade/stock/serials.h"

namespace korvalis {

QString GetPrefix(const QString &A, const QString &B)
{
    qsizetype n = 0;
    while (n < A.size() && n < B.size() && A.at(n) == B.at(n))
        ++n;
    return A.left(n);
}

QString SetLast(const QString &last, const QString &added, const QString &prefix)
{
    const QString &p = last;
    const QString &c = added;
    if (p.isEmpty())
        return prefix;
    if (p.size() != c.size())
        return GetPrefix(p, c);
    const auto digit = [&](qsizetype i) { return p.at(i) >= u'0' && p.at(i) <= u'9'; };
    // k is the first position where the two differ. With "AB1005" and "AB1006", k is 5, the digit
    // run spans positions 2 to 5, "1005" becomes 1005, and the result is "AB1007".
    const qsizetype k = GetPrefix(p, c).size();
    // Equal strings, or a difference at a non-digit, fall back to the common prefix.
    if (k == p.size() || !digit(k))
        return GetPrefix(p, c);
    // The run of digits of p that holds position k.
    qsizetype start = k, end = k + 1;
    while (start > 0 && digit(start - 1))
        --start;
    while (end < p.size() && digit(end))
        ++end;
    bool ok = false;
    const qulonglong n = p.mid(start, end - start).toULongLong(&ok);
    // A digit run too long for toULongLong fails to parse, and n + 2 < n catches wrap-around at
    // the top of the range.
    if (!ok || n + 2 < n)
        return GetPrefix(p, c);
    QString next = p;
    next.replace(start, end - start, QString::number(n + 1));
    // Leading zeros break the series: for "A0099" and "A0100", k is 2, n is 99, and "A100" differs
    // from "A0100", so the result is "A0".
    if (next != c)
        return GetPrefix(p, c);
    QString proposal = c;
    proposal.replace(start, end - start, QString::number(n + 2));
    return proposal;
}

QString historyPrefix(const QStringList &newestFirst)
{
    if (newestFirst.isEmpty())
        return QString();
    QString prefix = newestFirst.first();
    // At most six serials count: the first plus indices 1 to 5.
    for (qsizetype i = 1; i < newestFirst.size() && i <= 5; ++i)
        prefix = GetPrefix(prefix, newestFirst.at(i));
    return prefix;
}

} // namespace korvalis
