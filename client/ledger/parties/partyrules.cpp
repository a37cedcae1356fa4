/*
 * Matches a party-group condition, a party row and a gender code against the party windows' rules,
 * using only text and numbers and no widgets.
 */
#include "client/ledger/parties/partyrules.h"

#include <QRegularExpression>

namespace korvalis {

QList<int> collsOfCondition(const QString &condition)
{
    // Case-insensitive, so "coll = -3" matches as well. Example: "(Coll=11 OR coll = -3) And "
    // gives {11, -3}, and a repeated group stays repeated.
    static const QRegularExpression coll(QStringLiteral("\\bColl\\s*=\\s*(-?\\d+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QList<int> colls;
    for (auto it = coll.globalMatch(condition); it.hasNext();)
        colls.append(it.next().captured(1).toInt());
    return colls;
}

bool PartyListFilter::accepts(int coll, const QString &partyName, const QString &introducerName) const
{
    // All three tests must pass, and an empty part passes any row. Example: name "ab" accepts
    // "Abbas" because the test ignores case and matches only the beginning.
    if (!colls.isEmpty() && !colls.contains(coll))
        return false;
    if (!name.isEmpty() && !partyName.startsWith(name, Qt::CaseInsensitive))
        return false;
    return introducer.isEmpty() || introducerName.startsWith(introducer, Qt::CaseInsensitive);
}

QString genderTitle(int gender)
{
    switch (gender) {
    case 0:
        return QStringLiteral("آقاي");
    case 1:
        return QStringLiteral("خانم");
    case 2:
        return QStringLiteral("شركت");
    default:
        // Any other code gives an empty word, and the callers then add no word.
        return QString();
    }
}

} // namespace korvalis
