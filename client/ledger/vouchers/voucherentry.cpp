/*
 * Pure helpers of voucher entry. normaliseAmounts folds a row onto one side, rowStep picks the
 * next entry step, sumRows adds the grids' texts, and chooserAccepts tests a voucher's origin.
 */
#include "client/ledger/vouchers/voucherentry.h"

#include "common/core/numbers.h"
#include "platform/core/voucherorigin.h"

namespace korvalis {

// Debit 300 and credit 500 give a net of -200, hence {0, 200}; equal sides give {0, 0}.
RowAmounts normaliseAmounts(qint64 debit, qint64 credit)
{
    const qint64 net = debit - credit;
    if (net > 0)
        return {net, 0};
    return {0, -net};
}

RowStep rowStep(const VoucherRowEntry &e)
{
    if (e.debit == 0 && e.credit == 0)
        return RowStep::GoToConfirm;
    // A ledger is needed when the list is closed, no title is chosen, or the typed text differs
    // from the title.
    if (!e.ledgerListOpen || e.ledgerTitle.isEmpty() || e.typedLedger != e.ledgerTitle)
        return RowStep::NeedLedger;
    return RowStep::Ask;
}

VoucherTotals sumRows(const QList<ShownRow> &rows)
{
    VoucherTotals t;
    for (const ShownRow &r : rows) {
        t.debit += StrToInt1(r.debit);
        t.credit += StrToInt1(r.credit);
        t.amount += StrToInt1(r.amount);
    }
    return t;
}

bool chooserAccepts(int origin, bool allowIssuedCheque)
{
    return origin == VoucherOriginCode::None ||
           (allowIssuedCheque && origin == VoucherOriginCode::IssuedCheque);
}

} // namespace korvalis
