// Statements of the quick sale window: the rows of the operator's quick
// sale (temporary number -100), the row number after its highest and the
// name of the item on the entry line.

#include "server/catalogue/statementdefs.h"

namespace korvalis {

using namespace statementdefs;

void registerQuickSaleStatements(StatementCatalogue &c)
{
    // The quick sale's rows with the item's name and model, the unit, the
    // price and the row total (rounded half to even as the posting books
    // it).
    c.add(read("QuickSaleRows",
               "SELECT T.RowNum, S.ItemName || ' ' || S.Model AS Name1, T.ItemNum AS Num1, S.Unit1, "
               "T.UnitPrice AS UnitPrice1, CAST(Round(T.ItemNum * T.UnitPrice) AS INTEGER) AS TotalPrice, "
               "T.Descr, T.ItemID, T.ItemNum, T.UnitPrice, ST.StName "
               "FROM SelTrash T, Storage S, StName ST WHERE T.StorageNo=ST.StorageNo AND T.ItemID=S.ItemID "
               "AND T.UserID=:UserID AND T.FactNum=-100 ORDER BY T.RowNum",
               {sessionUser("UserID")}));
    // The row number after the quick sale's highest (1 without rows).
    c.add(read("QuickSaleNextRow",
               "SELECT COALESCE(MAX(RowNum), 0) + 1 AS RowNum FROM SelTrash WHERE UserID=:UserID AND "
               "FactNum=-100",
               {sessionUser("UserID")}));
    // The item's name and model, as the entry line shows it.
    c.add(read("QuickSaleItemName",
               "SELECT ItemName || ' ' || Model AS Name1 FROM Storage WHERE ItemID=:ItemID",
               {integer("ItemID")}));
}

} // namespace korvalis
