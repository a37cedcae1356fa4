// Statements of the stock and trade reports: the item list and the stock
// value (items without a default barcode kept, with an empty barcode), the
// reads of the stock value's one-pass valuation, the monthly charts of the
// purchase and sales reports, and the profit statement's figures. Every
// item, date, party, storage and invoice bound travels as a parameter.

#include "server/catalogue/statementdefs.h"

namespace korvalis {

using namespace statementdefs;

void registerStockReportStatements(StatementCatalogue &c)
{
    // ---- item list: stock per item, per storage or over the scope ----------------
    // StorageNo 0 = every storage. The default barcode is joined to the
    // side: an item without one (a produced item) keeps its row.
    c.add(read("ItemRptPerStorage",
               R"(SELECT S.ItemID, S.ItemName || ' ' || S.Model AS Name, M.Mojudi, S.MinNum, S.MaxNum,
  N.StName, S.PNum AS PNum1, COALESCE(B.BarCode, '') AS Barcode, S.ItemName, S.Model, S.MidBuy
FROM (SELECT ItemID, StorageNo, Sum(Num) AS Mojudi FROM StorageMojudi
      WHERE :StorageNo=0 OR StorageNo=:StorageNo GROUP BY ItemID, StorageNo) AS M
JOIN StName N ON N.StorageNo=M.StorageNo
JOIN Storage S ON S.ItemID=M.ItemID
LEFT JOIN BarCode B ON B.ItemID=S.ItemID AND B.BarDefault=1
ORDER BY S.ItemName, S.Model, N.StorageNo)",
               {integer("StorageNo")}));
    c.add(read("ItemRptAllStorages",
               R"(SELECT S.ItemID, S.ItemName || ' ' || S.Model AS Name, M.Mojudi, S.MinNum, S.MaxNum,
  'کليه انبارها ' AS StName, S.PNum AS PNum1, COALESCE(B.BarCode, '') AS Barcode, S.ItemName, S.Model,
  S.MidBuy
FROM (SELECT ItemID, Sum(Num) AS Mojudi FROM StorageMojudi
      WHERE :StorageNo=0 OR StorageNo=:StorageNo GROUP BY ItemID) AS M
JOIN Storage S ON S.ItemID=M.ItemID
LEFT JOIN BarCode B ON B.ItemID=S.ItemID AND B.BarDefault=1
ORDER BY S.ItemName, S.Model)",
               {integer("StorageNo")}));

    // ---- stock value: the items in stock in the scope (0 = every storage) --------
    // Summed stock above 0.001 or at most -0.001; the sale value rounded.
    c.add(read("DItemMojudiList",
               R"(SELECT DISTINCT S.ItemID, S.ItemName || ' ' || S.Model AS Name, M.Mojudi, S.SelPrice,
  S.TafziliNo, Format(M.Mojudi*S.SelPrice, '#,###') AS SumSel, Format(S.SelPrice, '#,###') AS SelP,
  S.ItemName, S.Model, S.MidBuy, G.GroupName, COALESCE(B.BarCode, '') AS Barcode
FROM (SELECT ItemID, Sum(Num) AS Mojudi FROM StorageMojudi WHERE :StorageNo=0 OR StorageNo=:StorageNo
      GROUP BY ItemID HAVING Sum(Num)>0.001 OR Sum(Num)<=-0.001) AS M
JOIN Storage S ON S.ItemID=M.ItemID
JOIN StGroups G ON G.TafziliNo=S.TafziliNo
LEFT JOIN BarCode B ON B.ItemID=S.ItemID AND B.BarDefault=1
ORDER BY S.ItemName, S.Model)",
               {integer("StorageNo")}));

    // ---- the stock value's one-pass valuation -------------------------------------
    // Stock of every item over all storages from the vouchers dated up to
    // Date (what GetItemMojudiIn gives per item).
    c.add(read("StockValueMojudi",
               R"(SELECT S.ItemID, Sum(S.ItemNum) AS Mojudi FROM StoDet S, Account A
WHERE A.SanadNum=S.SanadNum AND A.Date1<=:Date GROUP BY S.ItemID ORDER BY S.ItemID)",
               {integer("Date")}));
    // Every purchase row and production receipt dated up to Date, per item
    // newest first (the rows GetItemPriceMojudiIn walks per item).
    c.add(read("StockValuePrices",
               R"(SELECT ItemID, ItemNum, UnitPrice FROM (
SELECT D.ItemID, D.UnitPrice, D.ItemNum, A.Date1, A.SanadNum, 0 AS Part, D.rowid AS R
FROM BuyDet D, BuyFactor F, Account A
WHERE D.FactNum=F.FactNum AND F.SanadNum=A.SanadNum AND A.Date1<=:Date
UNION ALL
SELECT I.ItemID, I.UnitPrice, I.ItemNum, A.Date1, A.SanadNum, 1, I.rowid
FROM ConvertItem I, Account A WHERE I.ItemNum>0 AND I.SanadNum=A.SanadNum AND A.Date1<=:Date
) ORDER BY ItemID, Date1 DESC, SanadNum DESC, Part, R)",
               {integer("Date")}));
    // Every item's cost price and kind (a service costs 0).
    c.add(read("StockValueMidBuy", "SELECT ItemID, MidBuy, Kind FROM Storage ORDER BY ItemID"));

    // ---- charts: one month's amounts from D1 to D2 --------------------------------
    c.add(read("BuySelChartBuy",
               R"(SELECT Sum((D.ItemNum-D.RejNum)*(D.UnitPrice)) AS Expr1000 FROM BuyFactor F, BuyDet D
WHERE F.FactNum=D.FactNum AND F.Date1>=:D1 AND F.Date1<=:D2 AND D.ItemID=:ItemID)",
               {integer("D1"), integer("D2"), integer("ItemID")}));
    c.add(read("BuySelChartSel",
               R"(SELECT Sum((D.ItemNum-D.RejNum)*(D.UnitPrice)) AS Expr1000 FROM SelFactor F, SelDet D
WHERE F.FactNum=D.FactNum AND F.Date1>=:D1 AND F.Date1<=:D2 AND D.ItemID=:ItemID AND F.Pre1=0)",
               {integer("D1"), integer("D2"), integer("ItemID")}));
    c.add(read("SelItemChartSale",
               R"(SELECT Sum((D.ItemNum)*(D.UnitPrice)) AS Expr1000 FROM SelFactor F, SelDet D
WHERE F.FactNum=D.FactNum AND F.Date1>=:D1 AND F.Date1<=:D2 AND F.Rej=0 AND F.Pre1=0)",
               {integer("D1"), integer("D2")}));
    c.add(read("SelItemChartProfit",
               R"(SELECT Sum((D.ItemNum)*(D.UnitPrice-D.MidPrice)) AS Expr1000 FROM SelFactor F, SelDet D
WHERE F.FactNum=D.FactNum AND F.Date1>=:D1 AND F.Date1<=:D2 AND F.Rej=0 AND F.Pre1=0)",
               {integer("D1"), integer("D2")}));

    // ---- profit statement ----------------------------------------------------------
    // A pre-invoice issued and not registered (Pre1, a price offer) sold
    // nothing: no read of the statement counts it, though it shares the
    // invoices' numbers and holds a voucher number reserved for it.
    // The first and the last sales invoice dated from FromDate to ToDate.
    c.add(read("ItemIndexFactRange",
               R"(SELECT Min(FactNum) AS First1, Max(FactNum) AS Last1 FROM SelFactor
WHERE Date1>=:FromDate AND Date1<=:ToDate AND Pre1=0)",
               {integer("FromDate"), integer("ToDate")}));
    // The rows of the sales invoices numbered First1 to Last1 that exist,
    // each with its voucher (the cost walk's columns of GetFactorsood).
    c.add(read("GetFactorsoodRange",
               R"(SELECT D.ItemID, D.ItemNum, D.UnitPrice, F.SanadNum FROM SelFactor F, SelDet D
WHERE F.FactNum>=:First1 AND F.FactNum<=:Last1 AND F.FactNum=D.FactNum AND F.Pre1=0
ORDER BY F.FactNum, D.RowNum)",
               {integer("First1"), integer("Last1")}));
    // The profit of the sales invoices numbered First1 to Last1 in one pass
    // of two statements: their rows (the columns of GetFactorsoodRange) with
    // each row's stock before its voucher (the sum of GetItemMojudiInsanad)
    // and the item's cost price and kind (of GetMidBuy) ...
    c.add(read("FactorsoodRangeStock",
               R"(SELECT D.ItemID, D.ItemNum, D.UnitPrice, F.SanadNum,
  (SELECT Sum(ItemNum) FROM Account A, StoDet S
   WHERE A.SanadNum=S.SanadNum AND A.SanadNum<F.SanadNum AND S.ItemID=D.ItemID) AS Stock,
  S.MidBuy, S.Kind
FROM SelFactor F JOIN SelDet D ON F.FactNum=D.FactNum LEFT JOIN Storage S ON S.ItemID=D.ItemID
WHERE F.FactNum>=:First1 AND F.FactNum<=:Last1 AND F.Pre1=0 ORDER BY F.FactNum, D.RowNum)",
               {integer("First1"), integer("Last1")}));
    // ... and the purchases of the items sold (goods taken back from
    // customers left out) in vouchers numbered below the last of those
    // invoices, per item in the order GetItemPriceIn walks them: oldest date
    // first, the higher voucher first within a date.
    c.add(read("FactorsoodRangePurchases",
               R"(SELECT B.ItemID, B.UnitPrice, B.ItemNum, A.SanadNum
FROM BuyDet B, BuyFactor F, Account A
WHERE B.ItemID IN (SELECT D.ItemID FROM SelFactor S, SelDet D
                   WHERE S.FactNum>=:First1 AND S.FactNum<=:Last1 AND D.FactNum=S.FactNum AND S.Pre1=0)
AND B.FactNum=F.FactNum AND F.Rej=0 AND A.SanadNum=F.SanadNum
AND A.SanadNum<(SELECT Max(SanadNum) FROM SelFactor WHERE FactNum>=:First1 AND FactNum<=:Last1 AND Pre1=0)
ORDER BY B.ItemID, A.Date1, A.SanadNum DESC, B.rowid)",
               {integer("First1"), integer("Last1")}));
    // Discounts and resellers' shares of invoices First1 to Last1 ...
    c.add(read("ItemIndexFactDiscount",
               R"(SELECT Sum(Takhfif+ResellerCost) AS Expr1000 FROM SelFactor
WHERE FactNum>=:First1 AND FactNum<=:Last1 AND Pre1=0)",
               {integer("First1"), integer("Last1")}));
    // ... and of one party's sales invoices dated FromDate to ToDate.
    c.add(read("ItemIndexCustomerDiscount",
               R"(SELECT Sum(Takhfif+ResellerCost) AS Expr1000 FROM SelFactor
WHERE Date1>=:FromDate AND Date1<=:ToDate AND CID=:CID AND Pre1=0)",
               {integer("FromDate"), integer("ToDate"), integer("CID")}));
    // One item's purchase-form amounts (Rej 0: purchases; 1: goods taken
    // back from customers) and sales-form amounts (Rej 0: sales; 1: goods
    // returned to suppliers) in vouchers dated FromDate to ToDate.
    c.add(read("ItemIndexBuyAmount",
               R"(SELECT Sum(UnitPrice*ItemNum) AS Expr1000 FROM Account A, BuyFactor B, BuyDet D
WHERE A.Date1>=:FromDate AND A.Date1<=:ToDate AND A.SanadNum=B.SanadNum AND B.FactNum=D.FactNum
AND B.Rej=:Rej AND D.ItemID=:ItemID)",
               {integer("FromDate"), integer("ToDate"), boolean("Rej"), integer("ItemID")}));
    c.add(read("ItemIndexSelAmount",
               R"(SELECT Sum(UnitPrice*ItemNum) AS Expr1000 FROM Account A, SelFactor B, SelDet D
WHERE A.Date1>=:FromDate AND A.Date1<=:ToDate AND A.SanadNum=B.SanadNum AND B.FactNum=D.FactNum
AND B.Rej=:Rej AND D.ItemID=:ItemID AND B.Pre1=0)",
               {integer("FromDate"), integer("ToDate"), boolean("Rej"), integer("ItemID")}));
}

} // namespace korvalis
