// Statements of the purchase invoice window (purchases and sales returns):
// its rows and the next row number. The temporary invoice is always the
// operator's own; its reference prices are those of the sales window
// ("SelPriceInfo": the same six prices of an item for a party).

#include "server/catalogue/statementdefs.h"

namespace korvalis {

using namespace statementdefs;

void registerPurchaseStatements(StatementCatalogue &c)
{
    // The rows of temporary invoice FactNum (or of a saved invoice's working
    // copy) with the item, the unit, the price and the row total, rounded
    // half to even as the posting books it; RecNo numbers the rows as they
    // are shown. The shown columns come first, in their order, so that the
    // row total is column 5 for the grid printer.
    c.add(read("BuyTrashRows",
               "SELECT ROW_NUMBER() OVER (ORDER BY T.RowNum) AS RecNo, S.ItemName || ' ' || "
               "S.Model AS Name1, T.ItemNum AS Num1, S.Unit1, "
               "T.UnitPrice AS UnitPrice1, CAST(Round(T.ItemNum * T.UnitPrice) AS INTEGER) AS TotalPrice, "
               "T.Descr, ST.StName, T.RowNum, T.ItemID, T.ItemNum, T.UnitPrice "
               "FROM BuyTrash T, Storage S, StName ST WHERE T.ItemID=S.ItemID AND ST.StorageNo=T.StorageNo "
               "AND T.UserID=:UserID AND T.FactNum=:FactNum ORDER BY T.RowNum",
               {sessionUser("UserID"), integer("FactNum")}));
    // The row number after the invoice's highest (1 for an empty one).
    c.add(read("BuyTrashNextRow",
               "SELECT COALESCE(MAX(RowNum), 0) + 1 AS RowNum FROM BuyTrash "
               "WHERE UserID=:UserID AND FactNum=:FactNum",
               {sessionUser("UserID"), integer("FactNum")}));
}

} // namespace korvalis
