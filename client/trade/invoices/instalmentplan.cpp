/*
 * Builds an instalment plan from plain numbers: proposedPlan clamps the count, splits the price
 * evenly and walks the due date forward one month per instalment, using the other helpers for each
 * step.
 */
#include "client/trade/invoices/instalmentplan.h"

#include <algorithm>

namespace korvalis {

int instalmentCountLeft(int count)
{
    return std::max(count, 1);
}

qint64 instalmentAmount(qint64 finalPrice, int count)
{
    return finalPrice / instalmentCountLeft(count);
}

qint64 finalPriceLeft(qint64 amount, qint64 finalPrice)
{
    return std::max(amount, finalPrice);
}

qint64 instalmentInterest(qint64 amount, qint64 finalPrice)
{
    return std::max<qint64>(0, finalPrice - amount);
}

qint64 proposedInstalment(qint64 typed, qint64 each, qint64 finalPrice, int count, int entered,
                          qint64 sumSoFar)
{
    // The last instalment takes what the division dropped: 100 in 3 gives 33, 33, then 100 − 66 =
    // 34, so the plan always sums to finalPrice.
    if (entered + 1 == count)
        return finalPrice - sumSoFar;
    return typed != 0 ? typed : each;
}

int nextDueDate(int date)
{
    int year = date / 10000;
    int month = date / 100 % 100 + 1;
    if (month > 12) {
        month = 1;
        ++year;
    }
    return year * 10000 + month * 100 + date % 100;
}

QList<PlannedInstalment> proposedPlan(qint64 finalPrice, int count, int firstDue)
{
    // Clamped here as well, so the loop runs once for a count of 0 or less.
    count = instalmentCountLeft(count);
    const qint64 each = instalmentAmount(finalPrice, count);
    QList<PlannedInstalment> plan;
    qint64 sum = 0;
    int due = firstDue;
    for (int i = 0; i < count; ++i) {
        const qint64 cost = proposedInstalment(0, each, finalPrice, count, i, sum);
        plan.append({cost, due});
        sum += cost;
        due = nextDueDate(due);
    }
    return plan;
}

} // namespace korvalis
