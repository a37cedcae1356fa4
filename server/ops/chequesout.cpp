// Issued cheques.

#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/invoicebuffer.h"
#include "server/session/tkorvalis.h"

namespace korvalis {

namespace ops {
namespace {

// An issued cheque held in the connection's buffer under SanadNum (-1: it
// waits for the purchase being prepared and is written under its voucher).
// Answers the cheque's number in the buffer.
void AddDependentCheckOut(TKorvalis &s, CallArgs &c)
{
    const IssuedCheque cheque{.BankNo = c.integer(u"BankNo"),
                              .Cost = c.amount(u"Cost"),
                              .CheckNum = c.text(u"CheckNum"),
                              .PDate = c.integer(u"PDate"),
                              .PassDate = c.integer(u"PassDate"),
                              .Descr = c.text(u"Descr"),
                              .CMoien = c.integer(u"MoienNo"),
                              .CTafzili = c.integer(u"TafziliNo"),
                              .SanadNum = c.integer(u"SanadNum")};
    c.setResult(int(OpenInvoiceBuffer(s).AddDependentCheckOut(cheque)));
}

void SetCheckOutFilter(TKorvalis &s, CallArgs &c)
{
    OpenInvoiceBuffer(s).SetCheckOutFilter(c.integer(u"SanadNum"));
}

} // namespace
} // namespace ops

void registerChequesOut(Dispatcher &d)
{
    Registrar r(d, Area::ChequesOut);
    r.add(u"AddDependentCheckOut", ops::AddDependentCheckOut);
    r.add(u"SetCheckOutFilter", ops::SetCheckOutFilter);
}

} // namespace korvalis
