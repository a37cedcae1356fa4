// Received cheques.

#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/invoicebuffer.h"
#include "server/session/tkorvalis.h"

namespace korvalis {

namespace ops {
namespace {

// A cheque for the document being prepared: it waits in the connection's
// memory (SanadNum -1) until the document's posting writes it under its
// voucher. Answers the cheque's number in the buffer.
void AddDependentCheckIn(TKorvalis &s, CallArgs &c)
{
    const ReceivedCheque cheque{.CID = c.integer(u"CustomerId"),
                                .BankName = c.text(u"BankName"),
                                .CheckNum = c.text(u"CheckNum"),
                                .ShobehName = c.text(u"SHobehName"),
                                .AccNum = c.text(u"AccNum"),
                                .Cost = c.amount(u"Cost"),
                                .PDate = c.integer(u"PDate"),
                                .PassDate = c.integer(u"PassDate"),
                                .Descr = c.text(u"Descr")};
    c.setResult(int(OpenInvoiceBuffer(s).CheckInAddRecord(cheque, -1)));
}

void SetCheckInFilter(TKorvalis &s, CallArgs &c)
{
    OpenInvoiceBuffer(s).SetCheckInFilter(c.integer(u"SanadNum"));
}

} // namespace
} // namespace ops

void registerChequesIn(Dispatcher &d)
{
    Registrar r(d, Area::ChequesIn);
    r.add(u"AddDependentCheckIn", ops::AddDependentCheckIn);
    r.add(u"SetCheckInFilter", ops::SetCheckInFilter);
}

} // namespace korvalis
