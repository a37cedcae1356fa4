// Statements of the sales invoice window: its rows, the next row number,
// the reference prices of an item for a party, and the party group's
// discount. The temporary invoice is always the operator's own.

#include "server/catalogue/statementdefs.h"

namespace korvalis {

using namespace statementdefs;

void registerSalesStatements(StatementCatalogue &c)
{
    // The rows of temporary invoice FactNum (or of a saved invoice's working
    // copy) with the item, the unit, the price and the row total; the total
    // is rounded half to even as the posting books it; RecNo numbers the rows
    // as they are shown. The shown columns come first, in their order, so
    // that the row total is column 5 for the grid printer.
    c.add(read("SelTrashRows",
               "SELECT ROW_NUMBER() OVER (ORDER BY T.RowNum) AS RecNo, S.ItemName || ' ' || "
               "S.Model AS Name1, T.ItemNum AS Num1, S.Unit1, "
               "T.UnitPrice AS UnitPrice1, CAST(Round(T.ItemNum * T.UnitPrice) AS INTEGER) AS TotalPrice, "
               "T.Descr, ST.StName, T.RowNum, T.ItemID, T.ItemNum, T.UnitPrice "
               "FROM SelTrash T, Storage S, StName ST WHERE T.ItemID=S.ItemID AND ST.StorageNo=T.StorageNo "
               "AND T.UserID=:UserID AND T.FactNum<>-100 AND T.FactNum=:FactNum ORDER BY T.RowNum",
               {sessionUser("UserID"), integer("FactNum")}));
    // The row number after the invoice's highest (1 for an empty one).
    c.add(read("SelTrashNextRow",
               "SELECT COALESCE(MAX(RowNum), 0) + 1 AS RowNum FROM SelTrash "
               "WHERE UserID=:UserID AND FactNum<>-100 AND FactNum=:FactNum",
               {sessionUser("UserID"), integer("FactNum")}));
    // The reference prices of an item for a party, in this order: retail,
    // wholesale, the last purchase, the last sale to the party (a
    // pre-invoice not registered is an offer, no sale), the mean purchase
    // price, the last purchase from the party. A price whose invoice does
    // not exist gives no row.
    c.add(read(
        "SelPriceInfo",
        "SELECT name1, unitprice1 FROM ("
        "SELECT 1 AS K, 'قيمت فروش خرده' AS name1, SelPrice AS unitprice1 FROM Storage WHERE ItemID=:ItemID "
        "UNION ALL SELECT 2, 'قيمت فروش عمده', CollSelPrice FROM Storage WHERE ItemID=:ItemID "
        "UNION ALL SELECT 3, 'آخرين قيمت خريد', D.UnitPrice FROM BuyDet D WHERE D.ItemID=:ItemID AND "
        "D.FactNum=(SELECT MAX(D2.FactNum) FROM BuyFactor B, BuyDet D2 WHERE B.FactNum=D2.FactNum "
        "AND B.Rej=0 AND D2.ItemID=:ItemID) "
        "UNION ALL SELECT 4, 'آخرين فروش به اين طرف حساب', D.UnitPrice FROM SelDet D WHERE D.ItemID=:ItemID "
        "AND D.FactNum=(SELECT MAX(F.FactNum) FROM SelFactor F, SelDet D2 WHERE F.Rej=0 AND F.Pre1=0 "
        "AND F.CID=:CID "
        "AND F.FactNum=D2.FactNum AND D2.ItemID=:ItemID) "
        "UNION ALL SELECT 5, 'ميانگين قيمت خريد', CAST(Round(MidBuy) AS INTEGER) FROM Storage "
        "WHERE ItemID=:ItemID "
        "UNION ALL SELECT 6, 'آخرين خريد از اين طرف حساب', D.UnitPrice FROM BuyDet D WHERE D.ItemID=:ItemID "
        "AND D.FactNum=(SELECT MAX(F.FactNum) FROM BuyFactor F, BuyDet D2 WHERE F.Rej=0 AND F.CID=:CID "
        "AND F.FactNum=D2.FactNum AND D2.ItemID=:ItemID)"
        ") ORDER BY K",
        {integer("ItemID"), integer("CID")}));
    // The discount percent of the party's group (no row for a party without
    // a group).
    c.add(read("DarsadTakhfif",
               "SELECT DarsadTakhfif FROM CustGroup WHERE CGID=(SELECT CGID FROM Customers WHERE CID=:CID)",
               {integer("CID")}));
}

} // namespace korvalis
