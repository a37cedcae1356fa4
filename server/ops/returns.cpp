// Purchase and sales returns: preparing them in the connection's buffers and
// posting them with their vouchers, stock movements and cheques.

#include "server/posting/trade/returns.h"

#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/posting.h"
#include "server/session/tkorvalis.h"

namespace korvalis {

namespace ops {
namespace {

void SetBuyRejTables(TKorvalis &s, CallArgs &c)
{
    ReturnBuffers(s).SetBuyRejTables(c.integer(u"FactNum"), c.integer(u"SanadNum"));
}

void RejectBuyDet(TKorvalis &s, CallArgs &c)
{
    ReturnBuffers(s).RejectBuyDet(c.integer(u"FactNum"), c.integer(u"RowNum"), c.real(u"RejNum"));
}

void RejectCheckOut(TKorvalis &s, CallArgs &c)
{
    ReturnBuffers(s).RejectCheckOut(c.integer(u"CheckID"));
}

void GetBuyRejectSum(TKorvalis &s, CallArgs &c)
{
    c.setResult(double(ReturnBuffers(s).GetBuyRejectSum()));
}

void NewBuyRejFactor(TKorvalis &s, CallArgs &c)
{
    BuyReturn r;
    r.CID = c.integer(u"CID");
    r.FactNum = c.integer(u"FactNum");
    r.Date1 = c.integer(u"Date1");
    r.TotalPrice = c.amount(u"TotalPrice");
    r.NaghdPrice = c.amount(u"NaghdPrice");
    r.CheckPrice = c.amount(u"CheckPrice");
    r.Nesie = c.amount(u"Nesie");
    r.Kasri = c.amount(u"Kasri");
    r.OtherPrices = c.amount(u"OtherPrices");
    r.FactNum1 = c.text(u"FactNum1");
    Posting p(s, c.operation());
    ReturnWriter(p).NewBuyRejFactor(r);
    p.commit();
}

void SetSelRejTables(TKorvalis &s, CallArgs &c)
{
    ReturnBuffers(s).SetSelRejTables(c.integer(u"FactNum"), c.integer(u"SanadNum"));
}

void RejectSelDet(TKorvalis &s, CallArgs &c)
{
    ReturnBuffers(s).RejectSelDet(c.integer(u"FactNum"), c.integer(u"RowNum"), c.real(u"RejNum"));
}

void RejectCheckIn(TKorvalis &s, CallArgs &c)
{
    ReturnBuffers(s).RejectCheckIn(c.integer(u"CheckID"));
}

void GetSelRejectSum(TKorvalis &s, CallArgs &c)
{
    c.setResult(double(ReturnBuffers(s).GetSelRejectSum()));
}

// Answers the return's number (the next free one for FactNum below 0).
void ClearSelRejFactor(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    const int factNum = ReturnWriter(p).ClearSelRejFactor(c.integer(u"FactNum"), c.flag(u"DeleteDetails"));
    p.commit();
    c.setResult(factNum);
}

// A sales return draws a voucher number; the index has it wait for the
// voucher lock like every posting that does.
void NewSelRejFactor(TKorvalis &s, CallArgs &c)
{
    SelReturn r;
    r.CID = c.integer(u"CID");
    r.CName = c.text(u"CName");
    r.BFactNum = c.text(u"BFactNum");
    r.Date1 = c.integer(u"Date1");
    r.TotalPrice = c.amount(u"TotalPrice");
    r.NaghdPrice = c.amount(u"NaghdPrice");
    r.CheckPrice = c.amount(u"CheckPrice");
    r.Nesieh = c.amount(u"Nesie");
    r.Takhfif = c.amount(u"Takhfif");
    r.OtherPrices = c.amount(u"OtherPrices");
    c.amount(u"RCost"); // checked as an amount; a sales return keeps no such figure
    Posting p(s, c.operation());
    ReturnWriter(p).NewSelRejFactor(r);
    p.commit();
}

} // namespace
} // namespace ops

void registerReturns(Dispatcher &d)
{
    Registrar r(d, Area::Returns);
    r.add(u"SetBuyRejTables", ops::SetBuyRejTables);
    r.add(u"RejectBuyDet", ops::RejectBuyDet);
    r.add(u"RejectCheckOut", ops::RejectCheckOut);
    r.add(u"GetBuyRejectSum", ops::GetBuyRejectSum);
    r.add(u"NewBuyRejFactor", ops::NewBuyRejFactor);
    r.add(u"SetSelRejTables", ops::SetSelRejTables);
    r.add(u"RejectSelDet", ops::RejectSelDet);
    r.add(u"RejectCheckIn", ops::RejectCheckIn);
    r.add(u"GetSelRejectSum", ops::GetSelRejectSum);
    r.add(u"ClearSelRejFactor", ops::ClearSelRejFactor);
    r.add(u"NewSelRejFactor", ops::NewSelRejFactor);
}

} // namespace korvalis
