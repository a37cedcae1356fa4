/*
 * Checks the rows that an instalment plan, a loan's planned and actual instalments, a guarantee, a
 * loan and a cheque leave in a period's books. Each function takes the PeriodDb and a key, reads
 * its rows through CachedStatement, and calls broken with a Persian and an English message for
 * each rule a row fails. The functions share no state and return nothing. A key with no row is
 * passed over, except in checkPlan, which also judges instalment rows whose plan row is missing.
 */
#include "server/posting/rules/bookrulesbase.h"

namespace korvalis::bookrules {

using namespace Qt::StringLiterals;

// Reads the plan's own row once, then walks its instalment rows in number order and judges each
// one. The missing-plan test sits inside the loop, so it is reached once per instalment row, and
// an absent plan with no instalment rows raises nothing.
void checkPlan(PeriodDb &db, qint64 planId)
{
    const QString plan = u"طرح اقساط شماره %1"_s.arg(planId);
    // Returns one row per existing plan, holding 1 when no sale invoice that has detail rows
    // carries the plan's SanadNum and 0 otherwise. No row at all means the plan is absent.
    CachedStatement h(db, R"(SELECT NOT EXISTS (SELECT 1 FROM "SelFactor" F JOIN "SelDet" D
        ON D."FactNum" = F."FactNum" WHERE F."SanadNum" = A."SanadNum")
        FROM "Aghsat" A WHERE A."AghsatID" = ?)");
    h.bind(1, planId);
    const bool planned = h.next();
    // Emptied can only be true when the plan row was read; on an absent plan it stays false and
    // the amount rules still run.
    const bool emptied = planned && h.int64(0) != 0;
    // Rowid breaks ties between equal instalment numbers, so the rows always come in the same
    // order.
    CachedStatement q(db, R"(SELECT "GhestNo", "Cost", "Date1", "Completed" FROM "AghsatDetail"
        WHERE "AghsatID" = ? ORDER BY "GhestNo", rowid)");
    q.bind(1, planId);
    while (q.next()) {
        const qint64 no = q.int64(0), cost = q.int64(1), date = q.int64(2), completed = q.int64(3);
        if (!planned)
            broken(u"اقساط %1 بدون طرح آن ثبت مي شود،"_s.arg(plan),
                   u"Instalments of plan %1 have no plan"_s.arg(planId));
        if (!realDay(date))
            broken(u"تاريخ قسط %1 %2 (%3) روزي از تقويم نيست،"_s.arg(no).arg(plan, dayText(date)),
                   u"Instalment %1 of plan %2 is due %3, no day of the calendar"_s.arg(no).arg(planId).arg(
                       date));
        // For a plan left without sale rows only the date is judged; cost and collected amounts
        // are skipped.
        if (emptied)
            continue;
        if (cost <= 0)
            broken(u"مبلغ قسط %1 %2 (%3) بايد بيشتر از صفر باشد،"_s.arg(no).arg(plan, amountText(cost)),
                   u"Instalment %1 of plan %2 is of %3"_s.arg(no).arg(planId).arg(cost));
        requireAmount(cost, u"مبلغ قسط %1 %2"_s.arg(no).arg(plan));
        if (completed < 0)
            broken(u"دريافتي قسط %1 %2 (%3) منفي است،"_s.arg(no).arg(plan, amountText(completed)),
                   u"Instalment %1 of plan %2 has %3 collected"_s.arg(no).arg(planId).arg(completed));
        // Collected must lie in 0..cost: with a cost of 500, a collected 600 fails here, while 500
        // or 0 passes.
        if (completed > cost)
            broken(
                u"دريافتي قسط %1 %2 (%3) از مبلغ آن (%4) بيشتر است،"_s.arg(no).arg(
                    plan, amountText(completed), amountText(cost)),
                u"Instalment %1 of plan %2 has %3 collected of %4"_s.arg(no).arg(planId).arg(completed).arg(
                    cost));
    }
}

// The key is (LoanID, AghsatID). Only the first matching row is read.
void checkLoanPlanRow(PeriodDb &db, const BookWrites::Key &key)
{
    CachedStatement q(
        db, R"(SELECT "GhestCost", "DatePay" FROM "LoanGhestDet" WHERE "LoanID" = ? AND "AghsatID" = ?)");
    q.bind(1, key.first);
    q.bind(2, key.second);
    if (!q.next())
        return;
    const qint64 cost = q.int64(0), date = q.int64(1);
    if (!realDay(date))
        broken(u"تاريخ قسط %1 وام (%2) روزي از تقويم نيست،"_s.arg(key.second).arg(dayText(date)),
               u"Instalment %1 of the plan of loan %2 is due %3, no day of the calendar"_s.arg(key.second)
                   .arg(key.first)
                   .arg(date));
    if (cost <= 0)
        broken(u"مبلغ قسط %1 وام (%2) بايد بيشتر از صفر باشد،"_s.arg(key.second).arg(amountText(cost)),
               u"Instalment %1 of the plan of loan %2 is of %3"_s.arg(key.second).arg(key.first).arg(cost));
    requireAmount(cost, u"مبلغ قسط %1 وام"_s.arg(key.second));
}

// Every matching row is judged, unlike checkLoanPlanRow. The due date must satisfy realDay, while
// the pay date only has to satisfy dayOrNone.
void checkLoanInstalment(PeriodDb &db, const BookWrites::Key &key)
{
    CachedStatement q(
        db, R"(SELECT "DatePay", "PayDate" FROM "LoanGhest" WHERE "LoanID" = ? AND "AghsatID" = ?)");
    q.bind(1, key.first);
    q.bind(2, key.second);
    while (q.next()) {
        const qint64 due = q.int64(0), paid = q.int64(1);
        if (!realDay(due))
            broken(u"تاريخ قسط %1 وام شماره %2 (%3) روزي از تقويم نيست،"_s.arg(key.second)
                       .arg(key.first)
                       .arg(dayText(due)),
                   u"Instalment %1 of loan %2 is due %3, no day of the calendar"_s.arg(key.second)
                       .arg(key.first)
                       .arg(due));
        if (!dayOrNone(paid))
            broken(u"تاريخ پرداخت قسط %1 وام شماره %2 (%3) روزي از تقويم نيست،"_s.arg(key.second)
                       .arg(key.first)
                       .arg(dayText(paid)),
                   u"Instalment %1 of loan %2 is paid on %3, no day of the calendar"_s.arg(key.second)
                       .arg(key.first)
                       .arg(paid));
    }
}

// The cost (column 3) goes through requireAboveZero before any date. The issue date must satisfy
// realDay, and both return dates need only satisfy dayOrNone.
void checkGuarantee(PeriodDb &db, qint64 number)
{
    CachedStatement q(
        db, R"(SELECT "Date1", "ReturnDate1", "ReturnDate2", "Cost" FROM "Zemanat" WHERE "ZemanatNo" = ?)");
    q.bind(1, number);
    if (!q.next())
        return;
    const QString document = u"ضمانت شماره %1"_s.arg(number);
    requireAboveZero(q.int64(3), u"مبلغ "_s + document);
    const qint64 date = q.int64(0);
    if (!realDay(date))
        broken(u"تاريخ %1 (%2) روزي از تقويم نيست،"_s.arg(document, dayText(date)),
               u"Guarantee %1 is dated %2, no day of the calendar"_s.arg(number).arg(date));
    // i walks columns 1 and 2 of the query, ReturnDate1 and ReturnDate2.
    for (int i = 1; i <= 2; ++i) {
        if (!dayOrNone(q.int64(i)))
            broken(u"تاريخ برگشت %1 (%2) روزي از تقويم نيست،"_s.arg(document, dayText(q.int64(i))),
                   u"Guarantee %1 returns on %2, no day of the calendar"_s.arg(number).arg(q.int64(i)));
    }
}

// LoanCost must be above zero, while FinalCost only has to pass requireAmount.
void checkLoan(PeriodDb &db, qint64 loanId)
{
    CachedStatement q(db, R"(SELECT "LoanCost", "FinalCost" FROM "Loan" WHERE "LoanID" = ?)");
    q.bind(1, loanId);
    if (!q.next())
        return;
    const QString document = u"وام شماره %1"_s.arg(loanId);
    requireAboveZero(q.int64(0), u"مبلغ "_s + document);
    requireAmount(q.int64(1), u"مبلغ بازپرداخت "_s + document);
}

// Received picks the CheckIn or the CheckOut query. Both place number, PassDate, PDate, Date1 and
// Cost in columns 0 to 4, so the checks below read either one alike. The id kPlaceholderCheque is
// skipped before any read.
void checkCheque(PeriodDb &db, bool received, qint64 checkId)
{
    if (checkId == kPlaceholderCheque)
        return;
    // Only the issued query adds BankNo (column 5) and whether that bank row exists (column 6).
    // The received query's constant 1 in column 5 is never read, because every use of columns 5
    // and 6 is guarded by !received.
    CachedStatement q(
        db,
        received
            ? R"(SELECT "CheckNum", "PassDate", "PDate", "Date1", "Cost", 1 FROM "CheckIn" WHERE "CheckID" = ?)"
            : R"(SELECT "CheckNum", "PassDate", "PDate", "Date1", "Cost", "BankNo",
                 EXISTS (SELECT 1 FROM "Bank" B WHERE B."BankNo" = C."BankNo") FROM "CheckOut" C
                 WHERE "CheckID" = ?)");
    q.bind(1, checkId);
    if (!q.next())
        return;
    // The Persian message names the cheque by its CheckNum text, and the English one by its
    // CheckID.
    const QString document = (received ? u"چك دريافتي شماره %1"_s : u"چك پرداختي شماره %1"_s).arg(q.text(0));
    const QString which = received ? u"received"_s : u"issued"_s;
    if (q.int64(4) <= 0)
        broken(u"مبلغ %1 (%2) بايد بيشتر از صفر باشد،"_s.arg(document, amountText(q.int64(4))),
               u"The %1 cheque %2 is of %3"_s.arg(which).arg(checkId).arg(q.int64(4)));
    requireAmount(q.int64(4), u"مبلغ "_s + document);
    // An issued cheque is drawn on a bank account of the books: on another
    // it could never be cleared.
    if (!received && q.int64(6) == 0)
        broken(
            u"%1 بر حساب بانكي شماره %2 است كه در دفتر نيست،"_s.arg(document).arg(q.int64(5)),
            u"The issued cheque %1 is drawn on bank account %2, which is not in the books"_s.arg(checkId).arg(
                q.int64(5)));
    // PassDate must satisfy realDay, while PDate and Date1 (columns 2 and 3) need only satisfy
    // dayOrNone.
    if (!realDay(q.int64(1)))
        broken(
            u"تاريخ سررسيد %1 (%2) روزي از تقويم نيست،"_s.arg(document, dayText(q.int64(1))),
            u"The %1 cheque %2 is due %3, no day of the calendar"_s.arg(which).arg(checkId).arg(q.int64(1)));
    for (int i = 2; i <= 3; ++i) {
        if (!dayOrNone(q.int64(i)))
            broken(u"تاريخ %1 (%2) روزي از تقويم نيست،"_s.arg(document, dayText(q.int64(i))),
                   u"The %1 cheque %2 is dated %3, no day of the calendar"_s.arg(which).arg(checkId).arg(
                       q.int64(i)));
    }
}

} // namespace korvalis::bookrules
