// Received cheques.

#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/cheques/cheques.h"
#include "server/posting/posting.h"
#include "server/posting/trade/invoicebuffer.h"
#include "server/session/tkorvalis.h"

namespace korvalis {

namespace ops {
namespace {

// The cheque as a call gives it; with `dated` its date of receipt must be a
// day that exists, as the cheque window asks (0 refused with the date fields'
// message); the due date is held to the books' rules.
ReceivedCheque receivedCheque(CallArgs &c, bool dated = false)
{
    return {.CID = c.integer(u"CustomerId"),
            .BankName = c.text(u"BankName"),
            .CheckNum = c.text(u"CheckNum"),
            .ShobehName = c.text(u"SHobehName"),
            .AccNum = c.text(u"AccNum"),
            .Cost = c.amount(u"Cost"),
            .PDate = dated ? c.day(u"PDate") : c.date(u"PDate"),
            .PassDate = c.date(u"PassDate"),
            .Descr = c.text(u"Descr")};
}

void CheckInExist(TKorvalis &s, CallArgs &c)
{
    c.setResult(
        korvalis::CheckInExist(s.db(), c.text(u"BankName"), c.text(u"SHobehName"), c.text(u"CheckNum")));
}

// Registers a received cheque with its voucher; answers the voucher.
void AddCheckIn(TKorvalis &s, CallArgs &c)
{
    const ReceivedCheque cheque = receivedCheque(c, true);
    Posting p(s, c.operation());
    const int sanad = ChequeWriter(p).AddCheckIn(cheque, c.integer(u"CTafziliNO"), false);
    p.commit();
    c.setResult(sanad);
}

// A cheque for the document being prepared: it waits in the connection's
// memory (SanadNum -1) until the document's posting writes it under its
// voucher. Answers the cheque's number in the buffer.
void AddDependentCheckIn(TKorvalis &s, CallArgs &c)
{
    c.setResult(int(OpenInvoiceBuffer(s).CheckInAddRecord(receivedCheque(c), -1)));
}

// A received cheque of the opening balance.
void AddInitCheckIn(TKorvalis &s, CallArgs &c)
{
    const ReceivedCheque cheque = receivedCheque(c);
    Posting p(s, c.operation());
    ChequeWriter(p).AddCheckIn(cheque, 0, true);
    p.commit();
}

void bhesabcheck(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ChequeWriter(p).bhesabcheck(c.integer(u"CheckID"), c.integer(u"BHesabNo"));
    p.commit();
}

void unbhesabcheck(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ChequeWriter(p).unbhesabcheck(c.integer(u"CheckID"));
    p.commit();
}

void PassCheckIn(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ChequeWriter(p).PassCheckIn(c.integer(u"CheckID"), c.integer(u"BankMoien"), c.text(u"Desr"));
    p.commit();
}

void UnpassCheckIn(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ChequeWriter(p).UnpassCheckIn(c.integer(u"CheckID"));
    p.commit();
}

void SelCheck(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ChequeWriter(p).SelCheck(c.integer(u"CID"), c.integer(u"CheckID"));
    p.commit();
}

void RejectCheck(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ChequeWriter(p).RejectCheck(c.integer(u"CheckID"));
    p.commit();
}

void UpdateCheckInInfo(TKorvalis &s, CallArgs &c)
{
    const ReceivedCheque cheque = receivedCheque(c);
    Posting p(s, c.operation());
    ChequeWriter(p).UpdateCheckInInfo(c.integer(u"CheckID"), cheque, c.flag(u"SanadShuldModify"),
                                      c.integer(u"SanadNum"), c.text(u"AsRead"));
    p.commit();
}

void SetCheckInFilter(TKorvalis &s, CallArgs &c)
{
    OpenInvoiceBuffer(s).SetCheckInFilter(c.integer(u"SanadNum"));
}

void Deletecheck(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ChequeWriter(p).Deletecheck(c.integer(u"CheckID"), c.text(u"TableName"), c.integer(u"SanadNum"),
                                c.text(u"AsRead"));
    p.commit();
}

// The issued cheque of an outgoing transfer's voucher; the outputs keep what
// the caller passed when the voucher has none.
void TelCheckInfo(TKorvalis &s, CallArgs &c)
{
    const IssuedChequeInfo info =
        korvalis::TelCheckInfo(s.db(), c.integer(u"SanadNum"), c.text(u"TableName"));
    if (!info.found)
        return;
    c.setOut(u"Date1", info.PassDate);
    c.setOut(u"ChekNum", info.CheckNum);
    c.setOut(u"BankNo", info.BankNo);
}

void SelectCC(TKorvalis &s, CallArgs &c)
{
    c.setResult(korvalis::SelectCC(s.db(), c.integer(u"CheckID")));
}

void InsertToCheckCtrl(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ChequeWriter(p).InsertToCheckCtrl(c.integer(u"CheckID"), c.integer(u"SanadNum"), c.text(u"Descr"),
                                      c.flag(u"CheckIO"), c.integer(u"D1"));
    p.commit();
}

void GetRowCCtrl(TKorvalis &s, CallArgs &c)
{
    c.setResult(korvalis::GetRowCCtrl(s.db()));
}

void PCheckExist(TKorvalis &s, CallArgs &c)
{
    c.setResult(korvalis::PCheckExist(s.db(), s.WorkingDate()));
}

} // namespace
} // namespace ops

void registerChequesIn(Dispatcher &d)
{
    Registrar r(d, Area::ChequesIn);
    r.add(u"CheckInExist", ops::CheckInExist);
    r.add(u"AddCheckIn", ops::AddCheckIn);
    r.add(u"AddDependentCheckIn", ops::AddDependentCheckIn);
    r.add(u"AddInitCheckIn", ops::AddInitCheckIn);
    r.add(u"bhesabcheck", ops::bhesabcheck);
    r.add(u"unbhesabcheck", ops::unbhesabcheck);
    r.add(u"PassCheckIn", ops::PassCheckIn);
    r.add(u"UnpassCheckIn", ops::UnpassCheckIn);
    r.add(u"SelCheck", ops::SelCheck);
    r.add(u"RejectCheck", ops::RejectCheck);
    r.add(u"UpdateCheckInInfo", ops::UpdateCheckInInfo);
    r.add(u"SetCheckInFilter", ops::SetCheckInFilter);
    r.add(u"Deletecheck", ops::Deletecheck);
    r.add(u"TelCheckInfo", ops::TelCheckInfo);
    r.add(u"SelectCC", ops::SelectCC);
    r.add(u"InsertToCheckCtrl", ops::InsertToCheckCtrl);
    r.add(u"GetRowCCtrl", ops::GetRowCCtrl);
    r.add(u"PCheckExist", ops::PCheckExist);
}

} // namespace korvalis
