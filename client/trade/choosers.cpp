/*
 * Builds a chooser's filter text and numbers from the selected keys, falling back to the current
 * row's key when none is selected.
 */
#include "client/trade/choosers.h"

#include <QStringList>

namespace korvalis {

ChooserResult chooserResult(const QString &field, const QList<int> &selectedInOrder, int current)
{
    ChooserResult r;
    r.numbers = selectedInOrder.isEmpty() ? QList<int>{current} : selectedInOrder;
    QStringList terms;
    for (const int n : std::as_const(r.numbers))
        terms.append(field + QLatin1Char('=') + QString::number(n));
    r.filter = terms.join(QStringLiteral(" OR "));
    return r;
}

} // namespace korvalis
