// Statements of the closing statements and the party windows: the period's
// sums by group for the profit-and-loss statement, the balances of the
// permanent groups for the balance sheet, the party list, and the stock
// valuation of a whole date in two statements.

#include "server/catalogue/statementdefs.h"

namespace korvalis {

using namespace statementdefs;

void registerPartyReportStatements(StatementCatalogue &c)
{
    // Every group's net turnover from D1 to D2 with its kind, by group: the
    // purchases (52, 15), their returns (53), the sales (51), their returns
    // (54) and the other incomes and expenses (kind 1 or -1) of the
    // statement come from these rows.
    c.add(read("ProfitGroupSums",
               R"(SELECT C.Coll, C.CollName, C.Kind, SUM(D.Cost) AS Expr1003
FROM Account A, AccDetail D, Moien M, Coll C
WHERE A.Date1>=:D1 AND A.Date1<=:D2 AND A.SanadNum=D.SanadNum AND D.MoienNo=M.Moien AND M.Coll=C.Coll
GROUP BY C.Coll, C.CollName, C.Kind ORDER BY C.Coll)",
               {integer("D1"), integer("D2")}));
    // The balance of every permanent group (kind 0) at the end of D2 that is
    // not 0: a debit balance stands among the assets, a credit balance among
    // the liabilities and capital.
    c.add(read("BalanceGroupSums",
               R"(SELECT C.Coll, C.CollName, SUM(D.Cost) AS Expr1002
FROM Account A, AccDetail D, Moien M, Coll C
WHERE A.Date1<=:D2 AND A.SanadNum=D.SanadNum AND D.MoienNo=M.Moien AND M.Coll=C.Coll AND C.Kind=0
GROUP BY C.Coll, C.CollName HAVING SUM(D.Cost)<>0 ORDER BY C.Coll)",
               {integer("D2")}));
    // The party list: every party with its group.
    c.add(read("CustomerViewList",
               R"(SELECT C.Code, C.CName, C.Address, C.MName, C.CGID, G.CGName, G.Coll AS COll, C.CID,
C.MoienNo, C.TelNo
FROM Customers C, CustGroup G WHERE C.CGID=G.CGID)"));

    // The stock valuation of a date in two statements. Every item with its
    // cost price, kind and stock at the end of Date (null without a
    // movement)...
    c.add(read("ValuationStockAt",
               R"(SELECT S.ItemID, S.MidBuy, S.Kind, Q.Stock
FROM Storage S LEFT JOIN (SELECT T.ItemID, SUM(T.ItemNum) AS Stock FROM Account A, StoDet T
  WHERE A.SanadNum=T.SanadNum AND A.Date1<=:Date GROUP BY T.ItemID) Q ON Q.ItemID=S.ItemID
ORDER BY S.ItemID)",
               {integer("Date")}));
    // ... and every purchase and production receipt up to Date, by item,
    // each item's newest first (the order the one-item valuation walks).
    c.add(read("ValuationReceiptsTo",
               R"(SELECT ItemID, ItemNum, UnitPrice FROM (
SELECT B.ItemID, B.ItemNum, B.UnitPrice, A.Date1, A.SanadNum FROM BuyDet B, BuyFactor F, Account A
WHERE B.FactNum=F.FactNum AND F.SanadNum=A.SanadNum AND A.Date1<=:Date
UNION ALL
SELECT I.ItemID, I.ItemNum, I.UnitPrice, A.Date1, A.SanadNum FROM ConvertItem I, Account A
WHERE I.ItemNum>0 AND I.SanadNum=A.SanadNum AND A.Date1<=:Date
) ORDER BY ItemID, Date1 DESC, SanadNum DESC)",
               {integer("Date")}));
    // The valuations of several month ends in one pass: every item's stock
    // movements up to Date summed per month (yyyymm)...
    c.add(read("ValuationStockMonths",
               R"(SELECT T.ItemID, A.Date1/100 AS Month, SUM(T.ItemNum) AS Stock FROM Account A, StoDet T
WHERE A.SanadNum=T.SanadNum AND A.Date1<=:Date GROUP BY T.ItemID, Month ORDER BY T.ItemID, Month)",
               {integer("Date")}));
    // ... and the receipts of ValuationReceiptsTo with their dates.
    c.add(read("ValuationReceiptDates",
               R"(SELECT ItemID, ItemNum, UnitPrice, Date1 FROM (
SELECT B.ItemID, B.ItemNum, B.UnitPrice, A.Date1, A.SanadNum FROM BuyDet B, BuyFactor F, Account A
WHERE B.FactNum=F.FactNum AND F.SanadNum=A.SanadNum AND A.Date1<=:Date
UNION ALL
SELECT I.ItemID, I.ItemNum, I.UnitPrice, A.Date1, A.SanadNum FROM ConvertItem I, Account A
WHERE I.ItemNum>0 AND I.SanadNum=A.SanadNum AND A.Date1<=:Date
) ORDER BY ItemID, Date1 DESC, SanadNum DESC)",
               {integer("Date")}));
}

} // namespace korvalis
