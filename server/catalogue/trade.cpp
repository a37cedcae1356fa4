// Statements of the master-data windows of trade: party groups, item groups,
// parties and bank accounts (lists, next numbers, whether a row is in use,
// and a bank account's hide mark).

#include "server/catalogue/statementdefs.h"

namespace korvalis {

using namespace statementdefs;

void registerTradeStatements(StatementCatalogue &c)
{
    // Item groups. A new group's number is a detail account under 5201, 5101
    // and 1601 at once, so it must be free under each of them and under the
    // ledger accounts whose detail accounts the reports read beside them;
    // StGroups counts too, for a group whose detail accounts were removed by
    // hand. 1 for none.
    c.add(
        read("NextStGroupNo",
             "SELECT COALESCE(MAX(N), 0) + 1 AS NextNo FROM ("
             "SELECT MAX(TafziliNo) AS N FROM Tafzili WHERE MoienNo IN (5201, 5101, 1502, 1601, 5302, 1603) "
             "UNION ALL SELECT MAX(TafziliNo) FROM StGroups)"));
    c.add(read("StGroupList", "SELECT TafziliNo, GroupName FROM StGroups ORDER BY TafziliNo"));
    // An item of the group: a row or none.
    c.add(read("StGroupUsed", "SELECT ItemID FROM Storage WHERE TafziliNo=:TafziliNo LIMIT 1",
               {integer("TafziliNo")}));

    // Party groups with their group account's kind code (11 debtor, 21
    // creditor); the next number is the highest plus one, gaps left alone.
    c.add(read("NextCustGroupNo", "SELECT COALESCE(MAX(CGID), 0) + 1 AS NextNo FROM CustGroup"));
    c.add(read("CustGroupList",
               "SELECT G.CGID, G.CGName, G.DarsadTakhfif, G.Coll, C.Code FROM CustGroup G, Coll C "
               "WHERE G.Coll=C.Coll ORDER BY G.CGID"));
    // A ledger account under the group account: a row or none.
    c.add(read("CollHasMoien", "SELECT Moien FROM Moien WHERE Coll=:Coll LIMIT 1", {integer("Coll")}));

    // The voucher rows on a party's ledger account.
    c.add(read("MoienVoucherRows", "SELECT COUNT(SanadNum) AS Rows1 FROM AccDetail WHERE MoienNo=:MoienNo",
               {integer("MoienNo")}));
    // What keeps a bank account from deletion: a voucher row on its ledger
    // account or an issued cheque of the bank. A row or none.
    c.add(read("BankInUse",
               "SELECT SanadNum FROM AccDetail WHERE MoienNo=:Moien "
               "UNION ALL SELECT CheckID FROM CheckOut WHERE BankNo=:BankNo LIMIT 1",
               {integer("Moien"), integer("BankNo")}));
    // Hides (Visible false) or shows a bank account at once; hiding changes
    // nothing while its ledger account holds a balance on detail account 0.
    c.add(write("SetBankVisible",
                "UPDATE Bank SET Bvisible=:Visible WHERE BankNo=:BankNo AND (:Visible<>0 OR "
                "(SELECT COALESCE(SUM(Cost), 0) FROM AccDetail WHERE MoienNo=Bank.Moien AND TafziliNo=0)=0)",
                {boolean("Visible"), integer("BankNo")}));

    // Items and barcodes. The barcode grid: every barcode, or those of one
    // item, with the item's name and model.
    c.add(read("BarcodeList",
               "SELECT B.ItemID AS ItemID1, S.ItemName || ' ' || S.Model AS name1, B.BarCode, B.BarDefault "
               "FROM BarCode B, Storage S WHERE S.ItemID=B.ItemID"));
    c.add(read("ItemBarcodeList",
               "SELECT DISTINCT B.ItemID AS ItemID1, S.ItemName || ' ' || S.Model AS name1, B.BarCode, "
               "B.BarDefault FROM BarCode B, Storage S WHERE S.ItemID=B.ItemID AND S.ItemID=:ItemID",
               {integer("ItemID")}));
    // Gives each item that has barcodes but no default exactly one: its
    // lowest barcode. Items with a default keep theirs.
    c.add(write("RepairDefaultBarcodes",
                "UPDATE BarCode SET BarDefault=1 WHERE rowid IN (SELECT (SELECT L.rowid FROM BarCode L "
                "WHERE L.ItemID=B.ItemID ORDER BY L.BarCode LIMIT 1) FROM BarCode B GROUP BY B.ItemID "
                "HAVING MAX(B.BarDefault)=0)",
                {}));
    // What a label prints beside its barcode: a row or none.
    c.add(read("LabelItem",
               "SELECT S.ItemName, S.Model, S.SelPrice FROM Storage S, BarCode B "
               "WHERE B.BarCode=:Barcode AND S.ItemID=B.ItemID",
               {text("Barcode")}));
    // A sales or purchase row of the item (its group is then fixed): a row
    // or none.
    c.add(read("ItemInInvoices",
               "SELECT ItemID FROM SelDet WHERE ItemID=:ItemID UNION ALL "
               "SELECT ItemID FROM BuyDet WHERE ItemID=:ItemID LIMIT 1",
               {integer("ItemID")}));
    // The item's stock, for hiding it.
    c.add(read("ItemStock", "SELECT COALESCE(SUM(Num), 0) AS Num FROM StorageMojudi WHERE ItemID=:ItemID",
               {integer("ItemID")}));

    // An item's name and model apart, for a typed code or barcode.
    c.add(read("ItemNameAndModel", "SELECT ItemName, Model FROM Storage WHERE ItemID=:ItemID",
               {integer("ItemID")}));
    // Stock-taking and the storage desk. The open count is the one after the
    // last confirmed; its next row number follows its highest.
    c.add(read("STGNextCount", "SELECT COALESCE(MAX(STGID), 0) + 1 AS STGID FROM STGMaster"));
    c.add(read("STGNextRow",
               "SELECT COALESCE(MAX(RowNum), 0) + 1 AS RowNum FROM STGardani WHERE STGID=:STGID",
               {integer("STGID")}));
    // The count's rows, each once, with the stock of the row's own storage
    // (0 without a stock row), rounded to thousandths.
    c.add(read("STGRows",
               "SELECT T.RowNum, S.ItemName || ' ' || S.Model AS Name1, T.ItemNum AS Num1, S.Unit1, "
               "T.StorageNo, T.Descr, T.ItemID, T.ItemNum, CAST(ROUND(COALESCE(M.Num, 0), 3) AS REAL) AS Num "
               "FROM STGardani T JOIN Storage S ON S.ItemID=T.ItemID "
               "LEFT JOIN StorageMojudi M ON M.ItemID=T.ItemID AND M.StorageNo=T.StorageNo "
               "WHERE T.STGID=:STGID ORDER BY T.RowNum, T.rowid",
               {integer("STGID")}));
    // One counted row on its whole key: operators sharing a count draw the
    // same row numbers.
    c.add(
        write("STGDeleteRow",
              "DELETE FROM STGardani WHERE STGID=:STGID AND RowNum=:RowNum AND ItemID=:ItemID "
              "AND StorageNo=:StorageNo AND COALESCE(Descr, '')=:Descr",
              {integer("STGID"), integer("RowNum"), integer("ItemID"), integer("StorageNo"), text("Descr")}));
    // Every stock movement of the vouchers of one day, all storages.
    c.add(read("StorageDayMovements",
               "SELECT N.StName AS \"انبار\", S.ItemName || ' ' || S.Model AS \"کالا\", "
               "D.ItemNum AS \"مقدار\", D.Descr AS \"شرح\" "
               "FROM Account A, StoDet D, StName N, Storage S WHERE A.Date1=:Date1 "
               "AND A.SanadNum=D.SanadNum AND D.StorageNo=N.StorageNo AND D.ItemID=S.ItemID "
               "ORDER BY D.SanadNum, D.RowNum",
               {integer("Date1")}));
}

} // namespace korvalis
