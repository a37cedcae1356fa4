/*
 * Implements the invoice money rules: a typed line turned into first-unit quantity and price, row
 * totals, a stock comparison in thousandths, and a rule table that carries one totals-panel edit
 * through to the other fields. setTotalsField writes one field, then follow() runs each rule
 * triggered by that field. It moves on to the written field only when that field's value or the
 * Surcharge flag actually changed. totalsForAddedParty and savedInvoiceTotals build totals
 * directly and reuse adjust for the discount or surcharge split. firstFailingCheck walks a fixed,
 * ordered table and returns the first stop.
 */
#include "client/trade/invoices/invoicerules.h"

#include "common/core/numbers.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace korvalis {

StoredRow toFirstUnit(double quantity, qint64 price, double factor, bool secondUnit)
{
    // The factor applies only to a second-unit line, and 0 means the item has no second unit. For
    // example, 2 boxes of 12 at 120,000 become 24 pieces at 10,000.
    const double f = secondUnit && factor != 0 ? factor : 1.0;
    return {quantity * f, roundAmount(double(price) / f)};
}

qint64 rowTotal(double itemNum, qint64 unitPrice)
{
    return roundAmount(itemNum * double(unitPrice));
}

bool stockCovers(double stock, double needed)
{
    // Both sides are scaled to thousandths and rounded to integers, so float noise cannot flip the
    // comparison: 6.4999 gives 6499.9, which rounds to 6500, the same as 6.5.
    return qint64(std::llround(stock * 1000)) >= qint64(std::llround(needed * 1000));
}

QString InvoiceTotals::adjustmentLabel() const
{
    return Surcharge ? QStringLiteral("اضافه وجه:") : QStringLiteral("تخفيف:");
}

qint64 proposedFinal(qint64 total, double discountPercent)
{
    return percentChanged(total, Percent{roundAmount(discountPercent * Percent::kScale)}, false);
}

qint64 chequeStillDue(qint64 chequeAmount, double pendingCheques)
{
    // The pending cheques are rounded to a whole amount before subtracting, and any overcover
    // gives 0 rather than a negative amount.
    const qint64 due = chequeAmount - roundAmount(pendingCheques);
    return due > 0 ? due : 0;
}

qint64 proposedOtherCosts(qint64 total, double percent)
{
    // Rounding happens before the integer division, which truncates: 1,001 x 9 = 9,009, and 9,009
    // / 100 = 90.
    return roundAmount(double(total) * percent) / 100;
}

qint64 proposedUnitPrice(double quantity, double factor, double minColl, double selPrice, double collSelPrice)
{
    // The wholesale threshold is compared in first units, and the chosen per-first-unit price is
    // then scaled to the typed unit. For example, 3 boxes of 12 with MinColl 30 give 36 >= 30, so
    // the wholesale price x 12 is used.
    const double price = quantity * factor >= minColl ? collSelPrice : selPrice;
    return roundAmount(price * factor);
}

namespace {

void sumTotal(InvoiceTotals &t, TotalsField, const TotalsOptions &)
{
    t.Total = t.RowsTotal + t.Other;
}

void proposeFinal(InvoiceTotals &t, TotalsField, const TotalsOptions &o)
{
    t.Final = proposedFinal(t.Total, o.discountPercent);
}

void adjust(InvoiceTotals &t, TotalsField, const TotalsOptions &)
{
    const qint64 d = t.Total - t.Final;
    // A zero difference sets Surcharge with an Adjustment of 0.
    t.Surcharge = d <= 0;
    t.Adjustment = d > 0 ? d : -d;
}

void proposeCash(InvoiceTotals &t, TotalsField, const TotalsOptions &o)
{
    t.Cash = o.creditByDefault ? 0 : t.Final;
}

// Credit is what cash and cheques leave; the field being edited never takes
// more than the other one leaves.
void settle(InvoiceTotals &t, TotalsField changed, const TotalsOptions &)
{
    // With Final 100, Cheque 30 and Cash typed as 90, r is -20, so Credit becomes 0 and Cash is
    // cut to 70. An edit to Final takes the same Cash branch.
    const qint64 r = t.Final - t.Cash - t.Cheque;
    if (r > 0) {
        t.Credit = r;
        return;
    }
    t.Credit = 0;
    if (changed != TotalsField::Cheque)
        t.Cash = t.Final - t.Cheque;
    else
        t.Cheque = t.Final - t.Cash;
}

// Credit is returned after the switch, so every path yields a reference, including a value outside
// the enum.
qint64 &fieldRef(InvoiceTotals &t, TotalsField field)
{
    switch (field) {
    case TotalsField::RowsTotal:
        return t.RowsTotal;
    case TotalsField::Other:
        return t.Other;
    case TotalsField::Total:
        return t.Total;
    case TotalsField::Final:
        return t.Final;
    case TotalsField::Adjustment:
        return t.Adjustment;
    case TotalsField::Cash:
        return t.Cash;
    case TotalsField::Cheque:
        return t.Cheque;
    case TotalsField::Credit:
        break;
    }
    return t.Credit;
}

// Runs the rules of `changed`; a rule whose field it writes changed runs that
// field's rules in turn (as the panel's edits fire on a changed text only).
void follow(InvoiceTotals &t, TotalsField changed, const TotalsOptions &o, const QList<TotalsRule> &rules,
            int depth)
{
    if (depth > 16) // the rules are finite; a table that loops stops here
        return;
    for (const TotalsRule &rule : rules) {
        if (rule.on != changed)
            continue;
        // Both the written field and Surcharge are recorded, because adjust can flip the flag
        // while leaving Adjustment unchanged, and that flip still counts as a change.
        const qint64 before = fieldRef(t, rule.writes);
        const bool surcharge = t.Surcharge;
        rule.apply(t, changed, o);
        const bool written = fieldRef(t, rule.writes) != before || t.Surcharge != surcharge;
        // A rule that writes its own trigger field is not followed again; this prevents it from
        // re-running itself.
        if (written && rule.writes != changed)
            follow(t, rule.writes, o, rules, depth + 1);
    }
}

} // namespace

InvoiceTotals totalsForAddedParty(const InvoiceTotals &typed, double percentBefore, double percentAfter)
{
    const qint64 proposal = proposedFinal(typed.Total, percentAfter);
    // The two proposals are compared rather than the two percents. Percents that propose the same
    // final amount therefore leave every typed figure untouched.
    if (proposal == proposedFinal(typed.Total, percentBefore))
        return typed;
    InvoiceTotals t = typed;
    t.Final = proposal;
    adjust(t, TotalsField::Final, {});
    // Cheques are clamped into 0..Final first, then cash into what the cheques leave, and the rest
    // goes to credit. For example, Final 900, Cheque 1,000 and Cash 50 become 900, 0 and 0.
    t.Cheque = std::max<qint64>(0, std::min(t.Cheque, t.Final));
    t.Cash = std::max<qint64>(0, std::min(t.Cash, t.Final - t.Cheque));
    t.Credit = t.Final - t.Cash - t.Cheque;
    return t;
}

InvoiceTotals savedInvoiceTotals(qint64 rowsTotal, const SavedSettlement &saved)
{
    InvoiceTotals t;
    t.RowsTotal = rowsTotal;
    t.Other = saved.Other;
    // Total is recomputed from the current rows, while Final stays as saved, and no rules run.
    // With Total 1,000 and a saved Final of 1,050, the result is a surcharge of 50.
    t.Total = rowsTotal + saved.Other;
    t.Final = saved.Final;
    adjust(t, TotalsField::Final, {});
    t.Cash = saved.Cash;
    t.Cheque = saved.Cheque;
    t.Credit = saved.Credit;
    return t;
}

const QList<TotalsRule> &invoiceTotalsRules()
{
    // Order matters for Final: adjust runs, then proposeCash, then settle, so settle sees the cash
    // that was just proposed.
    static const QList<TotalsRule> rules{
        {TotalsField::RowsTotal, TotalsField::Total, sumTotal},
        {TotalsField::Other, TotalsField::Total, sumTotal},
        {TotalsField::Total, TotalsField::Final, proposeFinal},
        {TotalsField::Final, TotalsField::Adjustment, adjust},
        {TotalsField::Final, TotalsField::Cash, proposeCash},
        // Cash proposed unchanged (0 on credit by default) still leaves the
        // new final amount to settle.
        {TotalsField::Final, TotalsField::Credit, settle},
        {TotalsField::Cash, TotalsField::Credit, settle},
        {TotalsField::Cheque, TotalsField::Credit, settle},
    };
    return rules;
}

qint64 totalsField(const InvoiceTotals &t, TotalsField field)
{
    // The cast only serves to read through the shared accessor; nothing is written.
    return fieldRef(const_cast<InvoiceTotals &>(t), field);
}

void setTotalsField(InvoiceTotals &t, TotalsField field, qint64 value, const TotalsOptions &o,
                    const QList<TotalsRule> &rules)
{
    fieldRef(t, field) = value;
    follow(t, field, o, rules, 0);
}

ConfirmStop firstFailingCheck(const InvoiceConfirmEntry &e)
{
    struct Check
    {
        ConfirmStop stop;
        std::function<bool(const InvoiceConfirmEntry &)> fails;
    };
    // The order of this table is the order of the checks. The rows check applies only to a
    // temporary invoice (negative CurFactNum).
    static const Check kChecks[] = {
        {ConfirmStop::NoRows, [](const InvoiceConfirmEntry &x) { return x.CurFactNum < 0 && x.Rows == 0; }},
        {ConfirmStop::NewParty,
         [](const InvoiceConfirmEntry &x) { return !x.PartyKnown && (x.Credit != 0 || x.Instalment); }},
        {ConfirmStop::BadDate, [](const InvoiceConfirmEntry &x) { return !x.DateValid; }},
        {ConfirmStop::NoNumber, [](const InvoiceConfirmEntry &x) { return x.NumberMissing; }},
        {ConfirmStop::NoParty, [](const InvoiceConfirmEntry &x) { return x.TypedName.isEmpty(); }},
        {ConfirmStop::OtherParty,
         [](const InvoiceConfirmEntry &x) { return !x.PartyKnown && x.PartyCid != 1; }},
        {ConfirmStop::Instalment, [](const InvoiceConfirmEntry &x) { return x.Instalment; }},
        {ConfirmStop::ZeroTotal,
         [](const InvoiceConfirmEntry &x) { return x.TotalText == QLatin1String("0"); }},
    };
    for (const Check &c : kChecks) {
        if (c.fails(e))
            return c.stop;
    }
    return ConfirmStop::None;
}

} // namespace korvalis
