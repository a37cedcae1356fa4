#pragma once

// Widget-free rules of the invoice windows (sale, purchase, pre-invoice,
// quick sale): a row in the item's first unit, its total, the stock check,
// the money below the rows, and the order of the confirmation's checks.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace korvalis {

// ---- rows -------------------------------------------------------------------

// A row as it is stored: in the item's first unit, at the price of one first
// unit. A line typed in the second unit (`secondUnit`) holds `factor` first
// units a piece: 2 boxes of 12 at 120,000 are 24 pieces at 10,000. A factor
// of 0 counts as 1 (an item without a second unit).
struct StoredRow
{
    double ItemNum = 0;
    qint64 UnitPrice = 0;
};
StoredRow toFirstUnit(double quantity, qint64 price, double factor, bool secondUnit);

// The row's total: ItemNum x UnitPrice rounded to the even neighbour on a
// half, as the server's posting books it (2.5 x 3,333 = 8,332).
qint64 rowTotal(double itemNum, qint64 unitPrice);

// The stock check of a line: true when `stock` covers `needed`, compared in
// thousandths (6.5 covers 6.4999).
bool stockCovers(double stock, double needed);

// ---- totals -----------------------------------------------------------------

// The money below an invoice's rows, as its totals panel shows it.
struct InvoiceTotals
{
    qint64 RowsTotal = 0;  // the rows' totals
    qint64 Other = 0;      // other amounts received with the invoice (Edit12)
    qint64 Total = 0;      // rows + other (Edit6)
    qint64 Final = 0;      // the final amount to be paid (Edit7)
    qint64 Adjustment = 0; // the discount or the surcharge, never negative (Edit8)
    bool Surcharge = false;
    qint64 Cash = 0;   // Edit9
    qint64 Cheque = 0; // Edit10
    qint64 Credit = 0; // left on credit (Edit11)

    // The discount the invoice books: negative for a surcharge.
    qint64 discount() const { return Total - Final; }
    // "تخفيف:" or "اضافه وجه:".
    QString adjustmentLabel() const;

    bool operator==(const InvoiceTotals &) const = default;
};

enum class TotalsField
{
    RowsTotal,
    Other,
    Total,
    Final,
    Adjustment,
    Cash,
    Cheque,
    Credit
};

// What the rules read beside the fields: the party group's discount percent
// and whether a sale goes on credit unless cash is typed (option SelIsNesie).
struct TotalsOptions
{
    double discountPercent = 0; // 2.5 for 2.5 %
    bool creditByDefault = false;
};

// One rule: when `on` changes, `apply` writes `writes`, and the rules of
// `writes` follow when its value changed. A window of another kind passes
// these rows with its own added.
struct TotalsRule
{
    TotalsField on;
    TotalsField writes;
    void (*apply)(InvoiceTotals &t, TotalsField changed, const TotalsOptions &o);
};

// The rules every invoice window runs (each answers the options its own
// way: the purchase window credits by BuyIsNesie, a pre-invoice proposes no
// discount):
// - rows or other amounts: total = rows + other;
// - total: final = total - total x percent / 100 (proposedFinal);
// - final: discount (total - final) or surcharge, and cash = final (0 with
//   creditByDefault);
// - cash or cheque: credit = final - cash - cheque, and when that is not
//   above 0, credit 0 and the field being edited cut back to final - the
//   other one.
const QList<TotalsRule> &invoiceTotalsRules();

// Sets `field` to `value` and runs the rules that follow from it.
void setTotalsField(InvoiceTotals &t, TotalsField field, qint64 value, const TotalsOptions &o,
                    const QList<TotalsRule> &rules = invoiceTotalsRules());
qint64 totalsField(const InvoiceTotals &t, TotalsField field);

// The party group's discount proposed as the final amount, exact to the
// millionth of a percent, a half to the even neighbour (1,000,005 at 10 %
// is 900,004; 3,000,000 at 2.5 % is 2,925,000).
qint64 proposedFinal(qint64 total, double discountPercent);

// The totals once a party is added at confirmation, the party's group
// discount being `percentAfter` where the figures on screen were proposed
// with `percentBefore`. What the user typed (`typed`) stands while the new
// percent proposes the same final amount; otherwise the final amount is the
// new proposal, the cheques and then the cash typed stay as far as it
// covers them, and the rest goes on credit.
InvoiceTotals totalsForAddedParty(const InvoiceTotals &typed, double percentBefore, double percentAfter);

// What a saved invoice holds of its money, as its correction reads it.
struct SavedSettlement
{
    qint64 Other = 0;
    qint64 Final = 0; // TotalPrice
    qint64 Cash = 0;
    qint64 Cheque = 0;
    qint64 Credit = 0;
};

// The panel of a saved invoice opened for correction: the rows' total as
// they are summed now, the other amounts, the final amount and its
// settlement as saved, the discount or surcharge between the two totals.
// Nothing is proposed: the figures change only when the user or the rows
// change them.
InvoiceTotals savedInvoiceTotals(qint64 rowsTotal, const SavedSettlement &saved);

// The cheque still to be asked for: the cheque amount less the pending
// cheques (rounded); 0 when they cover it.
qint64 chequeStillDue(qint64 chequeAmount, double pendingCheques);

// The other costs a pre-invoice proposes: round(total x percent), divided by
// 100 as whole numbers (a rows total of 1,001 at 9 % gives 90).
qint64 proposedOtherCosts(qint64 total, double percent);

// The unit price a pre-invoice proposes for `quantity` in a unit of
// `factor` first units: the wholesale price once quantity x factor reaches
// `minColl`, else the retail price, times the factor and rounded.
qint64 proposedUnitPrice(double quantity, double factor, double minColl, double selPrice,
                         double collSelPrice);

// ---- confirmation -----------------------------------------------------------

// What the confirmation checks, read from the window.
struct InvoiceConfirmEntry
{
    int CurFactNum = 0;         // negative: a temporary invoice
    int Rows = 0;               // rows on screen
    QString TypedName;          // the party edit
    bool PartyKnown = false;    // the typed name is the current party's name
    int PartyCid = 0;           // the current party (1 when none matched)
    qint64 Credit = 0;          // Edit11
    bool Instalment = false;    // the instalment deal type
    bool DateValid = false;     // Edit1 reads as a date
    QString TotalText;          // Edit6 as shown
    bool NumberMissing = false; // a purchase without the supplier's number
};

// Where the confirmation stops, in the order it checks.
enum class ConfirmStop
{
    None,
    NoRows,     // a new invoice without rows: client message 3
    NewParty,   // an unknown name with credit or instalments: the new-party window
    BadDate,    // the date does not read: back to it
    NoNumber,   // a purchase without the supplier's number: client message 3
    NoParty,    // an empty party: client message 3
    OtherParty, // another name on a known party: shared message 29
    Instalment, // the instalment sale saves itself
    ZeroTotal,  // a total of "0": client message 121
    Returned,   // goods of the saved invoice were returned (the window's own
                // check, before these): shared message 25, "سند مرجوعي"
};

// The first check that stops the confirmation; None when all pass. "Without
// rows" counts the rows themselves (the next row number stays above 1 once
// rows were added and removed).
ConfirmStop firstFailingCheck(const InvoiceConfirmEntry &e);

} // namespace korvalis
