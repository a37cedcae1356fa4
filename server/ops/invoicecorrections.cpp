// Corrections and deletions of saved invoices: a correction undoes the
// invoice and posts the operator's working copy again under the same invoice
// and voucher numbers; a deletion undoes it and leaves the header with zero
// amounts.

#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/ops/purchasecall.h"
#include "server/ops/saleheader.h"
#include "server/posting/posting.h"
#include "server/posting/trade/corrections.h"
#include "server/posting/trade/instalments.h"
#include "server/posting/trade/invoicebuffer.h"
#include "server/posting/trade/purchases.h"
#include "server/posting/trade/sales.h"
#include "server/posting/trade/tempinvoices.h"
#include "server/session/tkorvalis.h"

namespace korvalis {

namespace ops {
namespace {

// Corrects sale FactNum from the operator's working copy under the same
// number; answers FactNum.
void UpdateSelFactor1(TKorvalis &s, CallArgs &c)
{
    const int factNum = c.integer(u"FactNum");
    const SelFactorHeader h = saleHeader(s, c, {.descr = u"FDescr"});
    Posting p(s, c.operation());
    InvoiceVersions(s, p.db()).check(OpenedFor::SaleCorrection, factNum);
    checkSettlement(invoiceFigures(h));
    const int sanad = CorrectionWriter(p).DeleteSelFactor(factNum);
    const qint64 cheques = PendingChequeWriter(p).SetCheckInValues(sanad);
    SalesWriter sales(p);
    sales.UpdateSelFactor(factNum, h);
    SerialTmpWriter serials(p);
    serials.UpdateSerialTmpSFN(factNum);
    serials.UpdateSerialToSerialTmp();
    const qint64 total = sales.OkSelTrash(factNum, h.Date1, factNum, sanad);
    sales.CreateSelFactorSanad(
        SalesWriter::voucherFor(h, factNum, sanad, c.integer(u"CTafziliNO"), total, cheques));
    InvoiceVersions::forgetAfterCommit(p, OpenedFor::SaleCorrection, factNum);
    p.commit();
    c.setResult(factNum);
}

// Corrects instalment sale FactNum from the operator's working copy under the
// same number with a new plan: the old plan goes (refused when one of its
// instalments has been collected), the connection's pending plan is written
// under a new AghsatID and the interest goes to SoodMoien. Serial numbers
// are not touched. Answers FactNum.
void UpdateAghsatiSelFactor(TKorvalis &s, CallArgs &c)
{
    const int factNum = c.integer(u"FactNum");
    const int soodMoien = c.integer(u"SoodMoien");
    SelFactorHeader h = saleHeader(s, c, {.descr = u"FDescr"});
    h.SoodAghsatMoien = soodMoien;
    const InstalmentTerms terms = instalmentTerms(c);
    const QString planDescr = c.text(u"Descr");

    Posting p(s, c.operation());
    InvoiceVersions(s, p.db()).check(OpenedFor::SaleCorrection, factNum);
    checkSettlement(invoiceFigures(h));
    const int sanad = CorrectionWriter(p).DeleteSelFactor(factNum);
    const qint64 cheques = PendingChequeWriter(p).SetCheckInValues(sanad);
    SalesWriter sales(p);
    sales.UpdateSelFactor(factNum, h);
    postInstalmentSale(p, s, sales, h, terms, planDescr, factNum, factNum, sanad, cheques);
    InvoiceVersions::forgetAfterCommit(p, OpenedFor::SaleCorrection, factNum);
    p.commit();
    c.setResult(factNum);
}

// Deletes sale FactNum of voucher SanadNum (a purchase return of the sales
// window, an instalment sale or a pre-invoice alike) as the sales window
// opened it (ClearSeltrashFactor).
void DeleteFactor(TKorvalis &s, CallArgs &c)
{
    const int factNum = c.integer(u"FactNum");
    Posting p(s, c.operation());
    InvoiceVersions(s, p.db()).checkDeletion(OpenedFor::SaleCorrection, factNum);
    CorrectionWriter(p).DeleteFactor(factNum, c.integer(u"SanadNum"));
    InvoiceVersions::forgetAfterCommit(p, OpenedFor::SaleCorrection, factNum);
    p.commit();
}

// Corrects purchase FactNum1 from the operator's working copy under the same
// number, as a purchase or a return by its stored flag; answers FactNum1.
void UpdateBuyFactor(TKorvalis &s, CallArgs &c)
{
    const int factNum = c.integer(u"FactNum1");
    const BuyFactorHeader h = purchaseHeader(c, u"FactNum");
    Posting p(s, c.operation());
    InvoiceVersions(s, p.db()).check(OpenedFor::PurchaseCorrection, factNum);
    checkSettlement(invoiceFigures(h));
    CorrectionWriter undo(p);
    const bool rej = undo.GetBuyRej(factNum);
    const int sanad = undo.DeleteBuyFactor(factNum);
    const qint64 cheques = PendingChequeWriter(p).SetCheckOutValues(sanad);
    PurchaseWriter buy(p);
    buy.UpdateBuyFactorRecord(factNum, h);
    postPurchase(p, buy, s, c, h, factNum, sanad, factNum, rej, cheques);
    InvoiceVersions::forgetAfterCommit(p, OpenedFor::PurchaseCorrection, factNum);
    p.commit();
    c.setResult(factNum);
}

// Deletes purchase FactNum (its kind as stored; Rej of the call is not
// used) as the purchase window opened it (ClearBuytrashFactor); answers its
// voucher number.
int deletePurchase(TKorvalis &s, CallArgs &c)
{
    const int factNum = c.integer(u"FactNum");
    Posting p(s, c.operation());
    InvoiceVersions(s, p.db()).checkDeletion(OpenedFor::PurchaseCorrection, factNum);
    const int sanad = CorrectionWriter(p).DeleteBuyFactor(factNum);
    InvoiceVersions::forgetAfterCommit(p, OpenedFor::PurchaseCorrection, factNum);
    p.commit();
    return sanad;
}

void DeleteBuyFactor(TKorvalis &s, CallArgs &c)
{
    c.setResult(deletePurchase(s, c));
}

// The same under the voucher lock, without an answer.
void DelBuyFactor(TKorvalis &s, CallArgs &c)
{
    deletePurchase(s, c);
}

} // namespace
} // namespace ops

void registerInvoiceCorrections(Dispatcher &d)
{
    Registrar r(d, Area::InvoiceCorrections);
    r.add(u"UpdateSelFactor1", ops::UpdateSelFactor1);
    r.add(u"UpdateAghsatiSelFactor", ops::UpdateAghsatiSelFactor);
    r.add(u"DeleteFactor", ops::DeleteFactor);
    r.add(u"UpdateBuyFactor", ops::UpdateBuyFactor);
    r.add(u"DeleteBuyFactor", ops::DeleteBuyFactor);
    r.add(u"DelBuyFactor", ops::DelBuyFactor);
}

} // namespace korvalis
