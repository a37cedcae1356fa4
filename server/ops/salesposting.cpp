// The sales invoice: the operator's temporary invoice posted as an invoice
// with its voucher, stock movements and received cheques.

#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/ops/saleheader.h"
#include "server/posting/posting.h"
#include "server/posting/trade/invoicebuffer.h"
#include "server/posting/trade/sales.h"
#include "server/posting/trade/tempinvoices.h"
#include "server/session/tkorvalis.h"

namespace korvalis {

namespace ops {
namespace {

// Posts temporary invoice FactNum under the number NewFactNum when it is free
// (else the next one); answers the number the invoice got.
void NewSelFactor(TKorvalis &s, CallArgs &c)
{
    SelFactorHeader h = saleHeader(s, c, {.descr = u"Descr"});
    h.Rej = c.flag(u"Rej");
    Posting p(s, c.operation());
    checkNewInvoice(p, false, c.integer(u"FactNum"), invoiceFigures(h));
    h.SanadNum = VoucherWriter(p).NewSanadRecord();
    const qint64 cheques = PendingChequeWriter(p).SetCheckInValues(h.SanadNum);
    SalesWriter sales(p);
    const int factNum = sales.AddNewSelFactor(c.integer(u"NewFactNum"), h);
    SerialTmpWriter serials(p);
    serials.UpdateSerialTmpSFN(factNum);
    serials.UpdateSerialToSerialTmp();
    const qint64 total = sales.OkSelTrash(factNum, h.Date1, c.integer(u"FactNum"), h.SanadNum);
    sales.CreateSelFactorSanad(
        SalesWriter::voucherFor(h, factNum, h.SanadNum, c.integer(u"CTafziliNO"), total, cheques));
    p.commit();
    c.setResult(factNum);
}

} // namespace
} // namespace ops

void registerSalesPosting(Dispatcher &d)
{
    Registrar r(d, Area::SalesPosting);
    r.add(u"NewSelFactor", ops::NewSelFactor);
}

} // namespace korvalis
