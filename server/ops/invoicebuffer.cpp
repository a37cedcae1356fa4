// Invoices being entered: the operator's temporary sales and purchase
// invoices with their party names, the connection's open-invoice buffer and
// the sums and cancelling of its pending cheques.

#include "server/posting/trade/invoicebuffer.h"

#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/opendocuments.h"
#include "server/posting/posting.h"
#include "server/posting/trade/corrections.h"
#include "server/posting/trade/tempinvoices.h"
#include "server/session/tkorvalis.h"

namespace korvalis {

namespace ops {
namespace {

// The row a window sends: FactNum, ItemID, StorageNo, RowNum, ItemNum,
// UnitPrice and, on the sales side, MidPrice.
InvoiceRow invoiceRow(const CallArgs &c, bool withMidPrice)
{
    return {.FactNum = c.integer(u"FactNum"),
            .ItemID = c.integer(u"ItemID"),
            .StorageNo = c.integer(u"StorageNo"),
            .RowNum = c.integer(u"RowNum"),
            .ItemNum = c.real(u"ItemNum"),
            .UnitPrice = c.amount(u"UnitPrice"),
            .MidPrice = withMidPrice ? c.decimal(u"MidPrice") : 0,
            .Descr = c.text(u"Descr")};
}

// ---- temporary invoices ----
// These operations only fill or empty a temporary invoice: they commit
// without a sync (Durability::Scratch). A power cut may lose the last second
// of such edits, never a posted document: a posting's synced commit syncs
// every earlier commit of the period with it.

void NewSelDetTrash(TKorvalis &s, CallArgs &c)
{
    const InvoiceRow row = invoiceRow(c, true);
    Posting p(s, c.operation(), Durability::Scratch);
    TempInvoiceWriter(p).NewSelDetTrash(row);
    p.commit();
}

void NewBuyDetTrash(TKorvalis &s, CallArgs &c)
{
    const InvoiceRow row = invoiceRow(c, false);
    Posting p(s, c.operation(), Durability::Scratch);
    TempInvoiceWriter(p).NewBuyDetTrash(row);
    p.commit();
}

void DelSelTrashRow(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation(), Durability::Scratch);
    TempInvoiceWriter(p).DelSelTrashRow(c.integer(u"FactNum"), c.integer(u"RowNum"));
    p.commit();
}

void DelBuyTrashRow(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation(), Durability::Scratch);
    TempInvoiceWriter(p).DelBuyTrashRow(c.integer(u"RowNum"));
    p.commit();
}

void ClearSeltrashFactor(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation(), Durability::Scratch);
    const int rv = TempInvoiceWriter(p).ClearSeltrashFactor(c.integer(u"FactNum"), c.flag(u"DeleteDetails"));
    p.commit();
    c.setResult(rv);
}

void ClearBuytrashFactor(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation(), Durability::Scratch);
    const int rv = TempInvoiceWriter(p).ClearBuytrashFactor(c.integer(u"FactNum"), c.flag(u"DeleteDetails"));
    p.commit();
    c.setResult(rv);
}

void SaveFactCname(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation(), Durability::Scratch);
    TempInvoiceWriter(p).SaveFactCname(c.text(u"CName"), c.integer(u"FactNum"), c.flag(u"BuyOrSel"),
                                       c.flag(u"InsOrDel"));
    p.commit();
}

void borrowFactor(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation(), Durability::Scratch);
    TempInvoiceWriter(p).borrowFactor(c.integer(u"FactNum"), c.integer(u"NewFactNum"), c.text(u"S1"),
                                      c.text(u"S2"), c.text(u"MP1"), c.text(u"MP2"));
    p.commit();
}

// ---- the open-invoice buffer ----

// Shows invoice FactNum in the sales buffer with no pending cheques and no
// serial numbers; answers FactNum, or the next sales invoice number for a
// negative one.
void ClearSelFactor(TKorvalis &s, CallArgs &c)
{
    const int factNum = c.integer(u"FactNum");
    Posting p(s, c.operation());
    const int rv = factNum < 0 ? GetNextSelFactNum(p.db(), factNum) : factNum;
    SerialTmpWriter(p).ClearSerialTMP();
    p.commit();
    OpenInvoiceBuffer(s).SetSelSaveTables(factNum);
    c.setResult(rv);
}

// Shows saved invoice FactNum's rows in the sales buffer (the registration
// of a pre-invoice) and remembers the invoice as it is now: the
// registration is saved only over it.
void SetSelSaveTables(TKorvalis &s, CallArgs &c)
{
    const int factNum = c.integer(u"FactNum");
    OpenInvoiceBuffer(s).SetSelSaveTables(factNum);
    if (factNum > 0)
        InvoiceVersions(s, s.db()).remember(OpenedFor::PreInvoiceRegistration, factNum);
}

void ClearBuyFactor(TKorvalis &s, CallArgs &c)
{
    const int factNum = c.integer(u"FactNum");
    Posting p(s, c.operation());
    SerialTmpWriter(p).ClearSerialTMP();
    p.commit();
    OpenInvoiceBuffer(s).SetBuyTables(factNum);
}

// A row added to the open invoice names its item and storage from its write
// turn on (noteOpenDocuments): a delete of either is refused from then on.
void NewSelDet(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    OpenInvoiceBuffer(s).NewSelDet(invoiceRow(c, true));
    noteOpenDocuments(s);
    p.commit();
}

void NewBuyDet(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    OpenInvoiceBuffer(s).NewBuyDet(invoiceRow(c, false));
    noteOpenDocuments(s);
    p.commit();
}

void DelSelRow(TKorvalis &s, CallArgs &c)
{
    OpenInvoiceBuffer(s).DelSelRow(c.integer(u"RowNum"));
}

void DelBuyRow(TKorvalis &s, CallArgs &c)
{
    OpenInvoiceBuffer(s).DelBuyRow(c.integer(u"RowNum"));
}

void CloseSelFactor(TKorvalis &s, CallArgs &)
{
    OpenInvoiceBuffer(s).CloseSelFactor();
}

void CloseBuyFactor(TKorvalis &s, CallArgs &)
{
    OpenInvoiceBuffer(s).CloseBuyFactor();
}

// ---- pending cheques ----

void CheckInSum(TKorvalis &s, CallArgs &c)
{
    c.setResult(double(OpenInvoiceBuffer(s).CheckInSum()));
}

void CheckOutSum(TKorvalis &s, CallArgs &c)
{
    c.setResult(double(OpenInvoiceBuffer(s).CheckOutSum()));
}

void CancelCheckInUpdates(TKorvalis &s, CallArgs &)
{
    OpenInvoiceBuffer(s).CancelCheckInUpdates();
}

void CancelCheckOutUpdates(TKorvalis &s, CallArgs &)
{
    OpenInvoiceBuffer(s).CancelCheckOutUpdates();
}

} // namespace
} // namespace ops

void registerInvoiceBuffer(Dispatcher &d)
{
    Registrar r(d, Area::InvoiceBuffer);
    r.add(u"NewSelDetTrash", ops::NewSelDetTrash, Registrar::TemporaryRows);
    r.add(u"NewBuyDetTrash", ops::NewBuyDetTrash, Registrar::TemporaryRows);
    r.add(u"DelSelTrashRow", ops::DelSelTrashRow, Registrar::TemporaryRows);
    r.add(u"DelBuyTrashRow", ops::DelBuyTrashRow, Registrar::TemporaryRows);
    r.add(u"ClearSeltrashFactor", ops::ClearSeltrashFactor, Registrar::TemporaryRows);
    r.add(u"ClearBuytrashFactor", ops::ClearBuytrashFactor, Registrar::TemporaryRows);
    r.add(u"SaveFactCname", ops::SaveFactCname, Registrar::TemporaryRows);
    r.add(u"borrowFactor", ops::borrowFactor, Registrar::TemporaryRows);
    r.add(u"ClearSelFactor", ops::ClearSelFactor);
    r.add(u"SetSelSaveTables", ops::SetSelSaveTables);
    r.add(u"ClearBuyFactor", ops::ClearBuyFactor);
    r.add(u"NewSelDet", ops::NewSelDet);
    r.add(u"NewBuyDet", ops::NewBuyDet);
    r.add(u"DelSelRow", ops::DelSelRow);
    r.add(u"DelBuyRow", ops::DelBuyRow);
    r.add(u"CloseSelFactor", ops::CloseSelFactor);
    r.add(u"CloseBuyFactor", ops::CloseBuyFactor);
    r.add(u"CheckInSum", ops::CheckInSum);
    r.add(u"CheckOutSum", ops::CheckOutSum);
    r.add(u"CancelCheckInUpdates", ops::CancelCheckInUpdates);
    r.add(u"CancelCheckOutUpdates", ops::CancelCheckOutUpdates);
}

} // namespace korvalis
