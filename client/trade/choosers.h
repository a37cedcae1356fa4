#pragma once

#include <QList>
#include <QString>

namespace korvalis {

// What a chooser window (party groups, item groups) gives back when the
// operator confirms: the filter text the reports put into their datasets'
// filters, and the same numbers for predicates and bound parameters.
struct ChooserResult
{
    QString filter;     // "Coll=1103 OR Coll=1104"
    QList<int> numbers; // {1103, 1104}
};

// The chooser's answer for the rows selected in the order the operator
// selected them: one term `field` + "=" + number each, joined by " OR ".
// With no row selected, the current row's term alone. Group accounts 3 then
// 9 chosen by item number give "TafziliNo=3 OR TafziliNo=9" and {3, 9}.
ChooserResult chooserResult(const QString &field, const QList<int> &selectedInOrder, int current);

} // namespace korvalis
