// Bank transfers and pooled payments: money moved between ledger accounts
// without an invoice, each with its voucher and, paid from a bank, its
// issued cheque.

#include "server/posting/cheques/transfers.h"

#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/posting.h"
#include "server/session/tkorvalis.h"

namespace korvalis {

namespace ops {
namespace {

// The fields every transfer operation passes; the cheque's only where the
// operation has them.
Transfer transfer(CallArgs &c, bool withCheque)
{
    Transfer t;
    t.CID = c.integer(u"CID");
    t.Cost = c.amount(u"Cost");
    t.Date1 = c.date(u"Date1");
    t.Descr = c.text(u"Descr");
    t.BankName = c.text(u"BankName");
    t.ShobehName = c.text(u"SHobehName");
    t.MoienNo = c.integer(u"MoienNo");
    t.TafziliNo = c.integer(u"TafziliNo");
    t.CTafziliNO = c.integer(u"CTafziliNO");
    if (withCheque) {
        t.CheckNum = c.text(u"CheckNum");
        t.CheckDate = c.date(u"CheckDate");
    }
    return t;
}

void CreateNewHavalehIn(TKorvalis &s, CallArgs &c)
{
    const Transfer t = transfer(c, false);
    Posting p(s, c.operation());
    TransferWriter(p).CreateNewHavalehIn(t);
    p.commit();
}

void CreateNewHavalehOut(TKorvalis &s, CallArgs &c)
{
    const Transfer t = transfer(c, true);
    Posting p(s, c.operation());
    TransferWriter(p).CreateNewHavalehOut(t);
    p.commit();
}

// Moves the transfer to a new voucher; its old voucher keeps its header.
void UpdateHavaleh(TKorvalis &s, CallArgs &c)
{
    const Transfer t = transfer(c, true);
    Posting p(s, c.operation());
    TransferWriter(p).UpdateHavaleh(c.integer(u"HNO"), t, c.flag(u"HInOut"), c.integer(u"SanadNum1"));
    p.commit();
}

// Answers the deleted transfer's voucher. SanadNum is the voucher the list
// showed with the transfer.
void DelHavale(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    const int sanad = TransferWriter(p).DelHavale(c.integer(u"HID"), c.integer(u"SanadNum"));
    p.commit();
    c.setResult(sanad);
}

PoolPayment poolPayment(CallArgs &c)
{
    PoolPayment pay;
    pay.SenderMoien = c.integer(u"SenderMoien");
    pay.SenderTafzili = c.integer(u"SenderTafzili");
    pay.RecieverMoien = c.integer(u"RecieverMoien");
    pay.RecieverTafzili = c.integer(u"RecieverTafzili");
    pay.Cost = c.amount(u"Cost");
    pay.Descr = c.text(u"Descr");
    pay.SanadNum = c.integer(u"SanadNum");
    return pay;
}

// Answers the voucher's number.
void PayPool(TKorvalis &s, CallArgs &c)
{
    PoolPayment pay = poolPayment(c);
    pay.Takhfif = c.amount(u"Takhfif");
    pay.CheckNum = c.text(u"CheckNum");
    pay.CheckDate = c.date(u"CheckDate");
    pay.CheckEnable = c.flag(u"CheckEnable");
    Posting p(s, c.operation());
    const int sanad = TransferWriter(p).PayPool(pay);
    p.commit();
    c.setResult(sanad);
}

void PayPool2(TKorvalis &s, CallArgs &c)
{
    const PoolPayment pay = poolPayment(c);
    Posting p(s, c.operation());
    TransferWriter(p).PayPool2(pay);
    p.commit();
}

} // namespace
} // namespace ops

void registerTransfers(Dispatcher &d)
{
    Registrar r(d, Area::Transfers);
    r.add(u"CreateNewHavalehIn", ops::CreateNewHavalehIn);
    r.add(u"CreateNewHavalehOut", ops::CreateNewHavalehOut);
    r.add(u"UpdateHavaleh", ops::UpdateHavaleh);
    r.add(u"DelHavale", ops::DelHavale);
    r.add(u"PayPool", ops::PayPool);
    r.add(u"PayPool2", ops::PayPool2);
}

} // namespace korvalis
