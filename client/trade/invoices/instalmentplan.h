#pragma once

// Widget-free arithmetic of an instalment plan: the instalment proposed from
// the amount to be repaid and the number of instalments, the last one taking
// what the division leaves, the interest, the bounds of the count and the
// due dates a month apart.

#include <QList>
#include <QtGlobal>

namespace korvalis {

// The number of instalments is typed as figures::instalments reads it: up to
// 100, refused past it (never turned into 100).
// The number of instalments on leaving the field: 0 or less becomes 1.
int instalmentCountLeft(int count);

// Each instalment's amount: the amount to be repaid divided by the count,
// the remainder dropped (1,000,000 in 3 is 333,333). A count still empty or
// 0 proposes one instalment of the whole amount.
qint64 instalmentAmount(qint64 finalPrice, int count);

// The amount to be repaid on leaving its field: never below the amount in
// instalments (no negative interest).
qint64 finalPriceLeft(qint64 amount, qint64 finalPrice);
// The interest shown: the amount to be repaid less the amount in
// instalments, never below 0.
qint64 instalmentInterest(qint64 amount, qint64 finalPrice);

// What the amount of the instalment being entered proposes on entry: the
// typed amount when not 0, else each instalment's amount; the last
// instalment (entered + 1 == count) takes the amount to be repaid less the
// sum so far, so that the remainders of the division land in it.
qint64 proposedInstalment(qint64 typed, qint64 each, qint64 finalPrice, int count, int entered,
                          qint64 sumSoFar);

// The due date a month later (yyyymmdd): after month 12 comes month 1 of
// the next year; the day is kept even where the next month is shorter.
int nextDueDate(int date);

// A whole plan as the window proposes it, one instalment after the other
// from `firstDue`.
struct PlannedInstalment
{
    qint64 Cost = 0;
    int Date1 = 0;
};
QList<PlannedInstalment> proposedPlan(qint64 finalPrice, int count, int firstDue);

} // namespace korvalis
