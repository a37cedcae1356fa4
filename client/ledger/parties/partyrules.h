#pragma once

// The party windows' rules without widgets: the party-group condition as
// the general accounts it names, the party list's filter as one predicate,
// and the title word of a party's gender code.

#include <QList>
#include <QString>

namespace korvalis {

// The general accounts a party-group condition names ("Coll=11 OR Coll=12",
// also inside "(" and ") And "); empty for an empty condition.
QList<int> collsOfCondition(const QString &condition);

// The party list's filter: parties of the chosen groups' general accounts
// (any when none), whose name and introducer begin with the texts typed
// (any when empty).
struct PartyListFilter
{
    QList<int> colls;
    QString name, introducer;

    bool isEmpty() const { return colls.isEmpty() && name.isEmpty() && introducer.isEmpty(); }
    bool accepts(int coll, const QString &partyName, const QString &introducerName) const;
};

// "آقاي", "خانم" or "شركت" for the gender codes 0, 1 and 2; empty for any other.
QString genderTitle(int gender);

} // namespace korvalis
