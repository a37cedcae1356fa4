// Issued cheques.

#include "platform/core/registry.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/cheques/cheques.h"
#include "server/posting/posting.h"
#include "server/posting/trade/invoicebuffer.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"

namespace korvalis {

namespace ops {
namespace {

// The cheque as a call gives it; with `dated` its date of issue must be a
// day that exists, as the cheque window asks (0 refused with the date fields'
// message); the due date is held to the books' rules.
IssuedCheque issuedCheque(CallArgs &c, bool dated = false)
{
    return {.BankNo = c.integer(u"BankNo"),
            .Cost = c.amount(u"Cost"),
            .CheckNum = c.text(u"CheckNum"),
            .PDate = dated ? c.day(u"PDate") : c.date(u"PDate"),
            .PassDate = c.date(u"PassDate"),
            .Descr = c.text(u"Descr")};
}

void CheckOutExist(TKorvalis &s, CallArgs &c)
{
    c.setResult(korvalis::CheckOutExist(s.db(), c.integer(u"BankNo"), c.text(u"CheckNum")));
}

// An issued cheque held in the connection's buffer under SanadNum (-1: it
// waits for the purchase being prepared and is written under its voucher).
// Answers the cheque's number in the buffer.
void AddDependentCheckOut(TKorvalis &s, CallArgs &c)
{
    IssuedCheque cheque = issuedCheque(c);
    cheque.CMoien = c.integer(u"MoienNo");
    cheque.CTafzili = c.integer(u"TafziliNo");
    cheque.SanadNum = c.integer(u"SanadNum");
    c.setResult(int(OpenInvoiceBuffer(s).AddDependentCheckOut(cheque)));
}

// Registers an issued cheque with its voucher; answers the voucher.
void AddCheckOut(TKorvalis &s, CallArgs &c)
{
    const IssuedCheque cheque = issuedCheque(c, true);
    Posting p(s, c.operation());
    const int sanad = ChequeWriter(p).AddCheckOut(cheque, c.integer(u"CID"), c.integer(u"CTafziliNO"), false);
    p.commit();
    c.setResult(sanad);
}

// An issued cheque of the opening balance.
void AddInitCheckOut(TKorvalis &s, CallArgs &c)
{
    const IssuedCheque cheque = issuedCheque(c);
    Posting p(s, c.operation());
    ChequeWriter(p).AddCheckOut(cheque, c.integer(u"CID"), 0, true);
    p.commit();
}

void PassCheckOut(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ChequeWriter(p).PassCheckOut(c.integer(u"CheckID"), c.text(u"Desr"));
    p.commit();
}

void UnpassCheckOut(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ChequeWriter(p).UnpassCheckOut(c.integer(u"CheckID"));
    p.commit();
}

void DirectRejectCheckOut(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ChequeWriter(p).DirectRejectCheckOut(c.integer(u"CheckID"));
    p.commit();
}

// Corrects an issued cheque; the result is left as the caller passed it.
void ModifyCheckOut(TKorvalis &s, CallArgs &c)
{
    IssuedCheque cheque = issuedCheque(c);
    cheque.CMoien = c.integer(u"MoienNo");
    cheque.CTafzili = c.integer(u"TafziliNo");
    Posting p(s, c.operation());
    ChequeWriter(p).ModifyCheckOut(c.integer(u"CheckID"), cheque, c.flag(u"SanadShuldModify"),
                                   c.integer(u"SanadNum"), c.text(u"AsRead"));
    p.commit();
}

void SetCheckOutFilter(TKorvalis &s, CallArgs &c)
{
    OpenInvoiceBuffer(s).SetCheckOutFilter(c.integer(u"SanadNum"));
}

void MoienIsBank(TKorvalis &s, CallArgs &c)
{
    c.setResult(korvalis::MoienIsBank(s.db(), c.integer(u"MoienNo")));
}

// The bank accounts short of their cheques due within N2 days (3 when the
// setting cannot be read).
void BankWarning(TKorvalis &s, CallArgs &c)
{
    bool ok = false;
    int days = Registry().readInteger(ServerKeys::Other, QStringLiteral("N2"), 3, &ok);
    if (!ok)
        days = 3;
    c.setResult(korvalis::BankWarning(s.db(), s.WorkingDate(), days));
}

} // namespace
} // namespace ops

void registerChequesOut(Dispatcher &d)
{
    Registrar r(d, Area::ChequesOut);
    r.add(u"CheckOutExist", ops::CheckOutExist);
    r.add(u"AddDependentCheckOut", ops::AddDependentCheckOut);
    r.add(u"AddCheckOut", ops::AddCheckOut);
    r.add(u"AddInitCheckOut", ops::AddInitCheckOut);
    r.add(u"PassCheckOut", ops::PassCheckOut);
    r.add(u"UnpassCheckOut", ops::UnpassCheckOut);
    r.add(u"DirectRejectCheckOut", ops::DirectRejectCheckOut);
    r.add(u"ModifyCheckOut", ops::ModifyCheckOut);
    r.add(u"SetCheckOutFilter", ops::SetCheckOutFilter);
    r.add(u"MoienIsBank", ops::MoienIsBank);
    r.add(u"BankWarning", ops::BankWarning);
}

} // namespace korvalis
