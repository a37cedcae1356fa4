// The purchase invoice: the operator's temporary purchase posted as an
// invoice with its voucher, stock movements and issued cheques; the item
// lookup of the purchase window.

#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/ops/purchasecall.h"
#include "server/posting/posting.h"
#include "server/posting/stock/stockwriter.h"
#include "server/posting/trade/invoicebuffer.h"
#include "server/posting/trade/purchases.h"
#include "server/posting/trade/tempinvoices.h"
#include "server/session/tkorvalis.h"

#include <QSqlQuery>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace ops {
namespace {

// The temporary invoice number the window sends as text ("-1").
int tempNumber(CallArgs &c, QStringView name)
{
    bool ok = false;
    const int n = c.text(name).trimmed().toInt(&ok);
    if (!ok)
        refuse(QStringLiteral("%1 is not an invoice number: %2").arg(name, c.text(name)));
    return n;
}

// Posts temporary purchase FactNum as the next purchase invoice; answers its
// number.
void NewBuyFactor(TKorvalis &s, CallArgs &c)
{
    BuyFactorHeader h = purchaseHeader(c, u"BFN");
    h.Rej = c.flag(u"Rej");
    h.Descr = c.text(u"Descr1");
    const int temp = tempNumber(c, u"FactNum");
    Posting p(s, c.operation());
    checkNewInvoice(p, true, temp, invoiceFigures(h));
    h.SanadNum = VoucherWriter(p).NewSanadRecord();
    const qint64 cheques = PendingChequeWriter(p).SetCheckOutValues(h.SanadNum);
    PurchaseWriter buy(p);
    const int factNum = buy.AddNewBuyFactor(h);
    postPurchase(p, buy, s, c, h, factNum, h.SanadNum, temp, h.Rej, cheques);
    p.commit();
    c.setResult(factNum);
}

// The item's name and model joined by a blank, its main unit and its stock in
// the storage to thousandths; empty texts and 0 for an unknown item.
void GetItemInfo(TKorvalis &s, CallArgs &c)
{
    const int itemId = c.integer(u"ItemID");
    QSqlQuery q = runSql(
        s.db(), uR"(SELECT "ItemName", "Model", "Unit1" FROM "Storage" WHERE "ItemID" = ?)"_s, {itemId});
    const bool found = q.next();
    c.setOut(u"Name1", found ? q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() : QString());
    c.setOut(u"Unit1", found ? q.value(2).toString() : QString());
    c.setOut(u"Num1", GetItemMojudi(s.db(), itemId, c.integer(u"StorageNo")));
}

} // namespace
} // namespace ops

void registerPurchasePosting(Dispatcher &d)
{
    Registrar r(d, Area::PurchasePosting);
    r.add(u"NewBuyFactor", ops::NewBuyFactor);
    r.add(u"GetItemInfo", ops::GetItemInfo);
}

} // namespace korvalis
