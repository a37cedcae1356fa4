// Barcodes of items and the small item lookups of the invoice, stock and
// barcode windows. Barcodes and codes are compared as text, as typedCode
// reads them (Latin digits) with the forms a barcode may have been stored in
// before (CodeForm); a code read as
// an item number stands for an item only within the 32-bit range of item
// numbers: a long code never stands for a small item number.

#include "common/core/numbers.h"
#include "server/db/sql/sqlrun.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/posting.h"
#include "server/posting/stock/stockitems.h"
#include "server/posting/stock/stockwriter.h"
#include "server/session/tkorvalis.h"

#include <QSqlQuery>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace ops {
namespace {

void SetBarCode(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ItemWriter(p).SetBarCode(c.text(u"BarCode"), c.integer(u"ItemID"), c.flag(u"ISDefault"),
                             c.real(u"NumForBarCode"));
    p.commit();
}

void DelBarCode(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ItemWriter(p).DelBarCode(c.text(u"BarCode"), c.integer(u"ItemID"));
    p.commit();
}

void BarCodeExist(TKorvalis &s, CallArgs &c)
{
    c.setResult(queryValue(s.db(),
                           uR"(SELECT 1 FROM "BarCode" WHERE "BarCode" IN (CodeForm(?1, 0), CodeForm(?1, 1),
            CodeForm(?1, 2)) LIMIT 1)"_s,
                           {c.text(u"BarCode")})
                    .isValid());
}

void NumForBarCode(TKorvalis &s, CallArgs &c)
{
    c.setResult(queryValue(s.db(), uR"(SELECT "NumForBarCode" FROM "BarCode"
        WHERE "BarCode" IN (CodeForm(?1, 0), CodeForm(?1, 1), CodeForm(?1, 2)) ORDER BY rowid LIMIT 1)"_s,
                           {c.text(u"BarCode")})
                    .toDouble());
}

// A code is first a barcode, then an item number written in decimal digits
// ("0012" is item 12). "A12" is no item, and neither is a number outside the
// 32-bit range of item numbers ("4294967297" is not item 1, even where a
// row with that key was stored): it is not looked up. An unknown 13-digit
// barcode scanned into the item picker is such a number, and the pickers
// take "no item" for it, so it is answered as one, not refused.
void GetCodeOrBarCodeInfo(TKorvalis &s, CallArgs &c)
{
    const QString code = typedCode(c.text(u"Code"));
    QVariant item = queryValue(s.db(), uR"(SELECT "ItemID" FROM "BarCode"
        WHERE "BarCode" IN (CodeForm(?1, 0), CodeForm(?1, 1), CodeForm(?1, 2)) ORDER BY rowid LIMIT 1)"_s,
                               {code});
    if (!item.isValid()) {
        bool ok = false;
        const int number = code.toInt(&ok);
        item = ok ? number : 0;
    }
    QSqlQuery q = runSql(s.db(), uR"(SELECT "ItemID", "ItemName", "Model" FROM "Storage"
                             WHERE "ItemID" = ? AND "ItemID" BETWEEN -2147483648 AND 2147483647)"_s,
                         {item});
    const bool found = q.next();
    c.setOut(u"Name1", found ? q.value(1).toString() : QString());
    c.setOut(u"Model1", found ? q.value(2).toString() : QString());
    c.setResult(found ? q.value(0).toInt() : 0);
}

void GetItemInfo1(TKorvalis &s, CallArgs &c)
{
    const int itemId = c.integer(u"ItemID");
    QSqlQuery q = runSql(
        s.db(), uR"(SELECT "Unit1", "SelPrice", "MidBuy" FROM "Storage" WHERE "ItemID" = ?)"_s, {itemId});
    const bool found = q.next();
    c.setOut(u"Unit1", found ? q.value(0).toString() : QString());
    c.setOut(u"UnitPrice", found ? q.value(1).toDouble() : 0.0);
    c.setOut(u"MidP", found ? q.value(2).toDouble() : 0.0);
    c.setOut(u"Num1", GetItemMojudi(s.db(), itemId, c.integer(u"StorageNo")));
}

// The item's name and model joined by a blank, and its main unit.
void GetItemNameAndUnit(TKorvalis &s, CallArgs &c)
{
    QSqlQuery q =
        runSql(s.db(), uR"(SELECT "ItemName", "Model", "Unit1" FROM "Storage" WHERE "ItemID" = ?)"_s,
               {c.integer(u"ItemID")});
    const bool found = q.next();
    c.setOut(u"Name1", found ? q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() : QString());
    c.setOut(u"Unit1", found ? q.value(2).toString() : QString());
}

} // namespace
} // namespace ops

void registerBarcodes(Dispatcher &d)
{
    Registrar r(d, Area::Barcodes);
    r.add(u"SetBarCode", ops::SetBarCode);
    r.add(u"DelBarCode", ops::DelBarCode);
    r.add(u"BarCodeExist", ops::BarCodeExist);
    r.add(u"NumForBarCode", ops::NumForBarCode);
    r.add(u"GetCodeOrBarCodeInfo", ops::GetCodeOrBarCodeInfo);
    r.add(u"GetItemInfo1", ops::GetItemInfo1);
    r.add(u"GetItemNameAndUnit", ops::GetItemNameAndUnit);
}

} // namespace korvalis
