/*
 * Shared by the purchase handlers. purchaseHeader turns the call's fields into a BuyFactorHeader.
 * postPurchase takes the invoice number and voucher the caller has already drawn, moves the
 * operator's temporary serial numbers onto the invoice, and then posts the invoice through
 * PurchaseWriter. Nothing here commits; the caller commits the Posting afterwards.
 */
#include "server/ops/purchasecall.h"

#include "server/dispatch/dispatcher.h"
#include "server/posting/posting.h"
#include "server/posting/trade/tempinvoices.h"
#include "server/session/tkorvalis.h"

namespace korvalis::ops {

BuyFactorHeader purchaseHeader(const CallArgs &c, QStringView bfnParam)
{
    return BuyFactorHeader{.CID = c.integer(u"CID"),
                           .CName = c.text(u"CName"),
                           .Date1 = c.date(u"Date1"),
                           .BFactNum = c.text(bfnParam),
                           .TotalPrice = c.amount(u"TotalPrice"),
                           .OtherPrices = c.amount(u"OtherPrices"),
                           .NaghdPrice = c.amount(u"NaghdPrice"),
                           .CheckPrice = c.amount(u"CheckPrice"),
                           .Nesieh = c.amount(u"Nesie"),
                           .Takhfif = c.amount(u"Takhfif"),
                           .SanadNum = 0,
                           .Rej = false,
                           .Descr = QString()};
}

void postPurchase(Posting &p, PurchaseWriter &buy, const TKorvalis &s, const CallArgs &c,
                  const BuyFactorHeader &h, int factNum, int sanadNum, int tempFactNum, bool rej,
                  qint64 chequeTotal)
{
    SerialTmpWriter serials(p);
    // The temporary serials are stamped with factNum before they are moved, and both steps run
    // before PostBuyFactor.
    serials.UpdateSerialTmpBFN(factNum);
    serials.MoveSerialTMPToSerial();
    // rej and sanadNum come in as separate arguments rather than from h, while CTafziliNO is read
    // from the call and the cash accounts come from the session.
    buy.PostBuyFactor({.factNum = factNum,
                       .sanadNum = sanadNum,
                       .tempFactNum = tempFactNum,
                       .CID = h.CID,
                       .CTafziliNO = c.integer(u"CTafziliNO"),
                       .date = h.Date1,
                       .bfn = h.BFactNum,
                       .rej = rej,
                       .cashMoien = s.CashMoien,
                       .cashTafzili = s.CashTafzili,
                       .chequeTotal = chequeTotal,
                       .OtherPrices = h.OtherPrices,
                       .Takhfif = h.Takhfif,
                       .NaghdPrice = h.NaghdPrice});
}

} // namespace korvalis::ops
