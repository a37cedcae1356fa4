// Statements of the master-data windows of trade: party groups, item groups,
// parties and bank accounts (lists, next numbers, whether a row is in use,
// and a bank account's hide mark).

#include "server/catalogue/statementdefs.h"
#include "server/posting/masteruse.h"

namespace korvalis {

using namespace statementdefs;
using namespace Qt::StringLiterals;

void registerTradeStatements(StatementCatalogue &c)
{
    // Item groups. A new group's number is a detail account under 5201, 5101
    // and 1601 at once, so it must be free under each of them and under the
    // ledger accounts whose detail accounts the reports read beside them;
    // StGroups counts too, for a group whose detail accounts were removed by
    // hand, and Storage for the group of an item whose group row is gone.
    // 1 for none.
    c.add(
        read("NextStGroupNo",
             "SELECT COALESCE(MAX(N), 0) + 1 AS NextNo FROM ("
             "SELECT MAX(TafziliNo) AS N FROM Tafzili WHERE MoienNo IN (5201, 5101, 1502, 1601, 5302, 1603) "
             "UNION ALL SELECT MAX(TafziliNo) FROM StGroups UNION ALL SELECT MAX(TafziliNo) FROM Storage)"));
    c.add(read("StGroupList", "SELECT TafziliNo, GroupName FROM StGroups ORDER BY TafziliNo"));
    // What keeps an item group from deletion, as the server's delete asks
    // it: an item of the group or a voucher row on one of its detail
    // accounts (under 5201, 5101 and 1601). A row or none.
    c.add(
        read("StGroupUsed",
             "SELECT ItemID FROM Storage WHERE TafziliNo=:TafziliNo UNION ALL SELECT SanadNum FROM AccDetail "
             "WHERE TafziliNo=:TafziliNo AND MoienNo IN (5201, 5101, 1601) LIMIT 1",
             {integer("TafziliNo")}));

    // Party groups with their group account's kind code (11 debtor, 21
    // creditor); the next number is the highest plus one, gaps left alone.
    // A number a party still carries is no new group's (a group deleted from
    // an older book): the server numbers an add the same way.
    c.add(read("NextCustGroupNo", QStringLiteral("SELECT N AS NextNo FROM (%1)")
                                      .arg(nextNumberSql(Named::PartyGroup, "CustGroup", "CGID"))
                                      .toUtf8()
                                      .constData()));
    c.add(read("CustGroupList",
               "SELECT G.CGID, G.CGName, G.DarsadTakhfif, G.Coll, C.Code FROM CustGroup G, Coll C "
               "WHERE G.Coll=C.Coll ORDER BY G.CGID"));
    // A ledger account under the group account: a row or none.
    c.add(read("CollHasMoien", "SELECT Moien FROM Moien WHERE Coll=:Coll LIMIT 1", {integer("Coll")}));

    // The voucher rows on a party's ledger account.
    c.add(read("MoienVoucherRows", "SELECT COUNT(SanadNum) AS Rows1 FROM AccDetail WHERE MoienNo=:MoienNo",
               {integer("MoienNo")}));
    // What keeps a party or a bank account from deletion, as the server's
    // delete asks it (whatNames, server/posting/masteruse.h). A row or none.
    c.add(read("PartyInUse", whatNamesProbeSql(Named::Party, "CID", "MoienNo").toUtf8().constData(),
               {integer("MoienNo"), integer("CID")}));
    c.add(read("BankInUse", whatNamesProbeSql(Named::BankAccount, "BankNo", "Moien").toUtf8().constData(),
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
    // Stock-taking and the storage desk (the count a window works on comes
    // from StartSTG). A count's next row number follows its highest.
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
    // ---- Temporary invoices, serial numbers ----
    // Temporary invoices (sales in SelTrash, purchases in BuyTrash) carry
    // negative numbers; -100 is the quick sale's, and a positive number is a
    // saved invoice's working copy under correction: the lists and the
    // numbering see neither. Numbers are drawn over every operator's rows,
    // so two operators never share one; the lists are the operator's own.
    for (const bool buy : {false, true}) {
        const char *table = buy ? "BuyTrash" : "SelTrash";
        const auto sql = [table](const char *text) {
            return QString::fromUtf8(text).arg(QLatin1String(table)).toUtf8();
        };
        // The smallest temporary number in use (NULL when none).
        c.add(read(buy ? "nextmfactorBuy" : "nextmfactor",
                   sql("SELECT MIN(FactNum) AS mx FROM %1 WHERE FactNum<>-100 AND FactNum<0").constData()));
        // A row or none: whether any operator holds an unsaved invoice.
        c.add(read(buy ? "BuytrashEmpty" : "seltrashEmpty",
                   sql("SELECT FactNum FROM %1 WHERE FactNum<>-100 LIMIT 1").constData()));
        // The chooser: each of the operator's temporary invoices as a
        // positive number with its highest row number.
        c.add(read(buy ? "showDetailBuy" : "showDetail",
                   sql("SELECT -FactNum AS \"شماره فاكتور موقت\", MAX(RowNum) AS \"تعداد رديف\" FROM %1 "
                       "WHERE FactNum<>-100 AND FactNum<0 AND UserID=:UserID GROUP BY FactNum "
                       "ORDER BY FactNum DESC")
                       .constData(),
                   {sessionUser("UserID")}));
        // The buttons: the operator's temporary invoices that have a party
        // name, -1 first. The name is the operator's own; a name stored
        // before names had an operator (UserID 0) stands in for none.
        c.add(
            read(buy ? "ProcessPreFactorBuy" : "ProcessPreFactor",
                 sql("SELECT DISTINCT ST.FactNum, FC.CName FROM %1 ST, FactCName FC "
                     "WHERE ST.FactNum<>-100 AND ST.FactNum<0 AND ST.UserID=:UserID "
                     "AND FC.FactNum=ST.FactNum AND FC.BuyOrSel=:BuyOrSel AND (FC.UserID=:UserID "
                     "OR (FC.UserID=0 AND NOT EXISTS (SELECT 1 FROM FactCName OC WHERE OC.FactNum=ST.FactNum "
                     "AND OC.BuyOrSel=:BuyOrSel AND OC.UserID=:UserID))) ORDER BY ST.FactNum DESC, FC.CName")
                     .constData(),
                 {sessionUser("UserID"), boolean("BuyOrSel")}));
        // Cancelling the invoice on screen drops the operator's own rows of
        // that number.
        c.add(write(buy ? "BuytrashCancel" : "seltrashCancel",
                    sql("DELETE FROM %1 WHERE FactNum=:FactNum AND UserID=:UserID").constData(),
                    {integer("FactNum"), sessionUser("UserID")}));
    }

    // Serial numbers. The pending ones are the connection's own temporary
    // table temp.SerialTmp, so no session sees another's.
    // The item's pending serials (the entry window's grid).
    c.add(read("SerialPending",
               "SELECT S.ItemID, St.ItemName || '-' || St.Model AS Name, S.Serial FROM temp.SerialTmp S, "
               "Storage St WHERE S.ItemID=St.ItemID AND S.SelFactNo=0 AND S.ItemID=:ItemID ORDER BY S.rowid",
               {integer("ItemID")}));
    // The serial history: the item's serials of its last ten purchase
    // invoice numbers, newest first, the six the proposal is made from.
    c.add(read("SerialHistory",
               "SELECT BuyFactNo, Serial FROM Serial WHERE ItemID=:ItemID AND BuyFactNo > "
               "(SELECT MAX(BuyFactNo) FROM Serial WHERE ItemID=:ItemID) - 10 "
               "ORDER BY BuyFactNo DESC, rowid DESC LIMIT 6",
               {integer("ItemID")}));
    // A serial of the item: in stock or sold (a sale), also pending (a
    // purchase).
    c.add(read("SerialFindSale",
               "SELECT ItemID, BuyFactNo, SelFactNo FROM Serial WHERE ItemID=:ItemID AND Serial=:Serial",
               {integer("ItemID"), text("Serial")}));
    c.add(read("SerialFindBuy",
               "SELECT ItemID, BuyFactNo, SelFactNo FROM Serial WHERE ItemID=:ItemID AND Serial=:Serial "
               "UNION ALL SELECT ItemID, BuyFactNo, SelFactNo FROM temp.SerialTmp "
               "WHERE ItemID=:ItemID AND Serial=:Serial",
               {integer("ItemID"), text("Serial")}));
    // A pending serial; nothing (0 rows) when it is pending already.
    c.add(write("SerialAdd",
                "INSERT INTO temp.SerialTmp (ItemID, Serial, BuyFactNo, SelFactNo) "
                "SELECT :ItemID, :Serial, :BuyFactNo, 0 WHERE NOT EXISTS "
                "(SELECT 1 FROM temp.SerialTmp WHERE ItemID=:ItemID AND Serial=:Serial)",
                {integer("ItemID"), text("Serial"), integer("BuyFactNo")}));
    c.add(write("SerialRemove", "DELETE FROM temp.SerialTmp WHERE ItemID=:ItemID AND Serial=:Serial",
                {integer("ItemID"), text("Serial")}));
    // The tracking report: serials bought and sold, sold without a known
    // purchase, bought and not sold; by purchase invoice, sales invoice or
    // serial, each a bound value.
    const QString serialReport = QStringLiteral(
        "SELECT S.ItemName || ' ' || S.Model AS Name1, Sr.Serial, Sr.BuyFactNo, BF.CName AS BCName, "
        "Sr.SelFactNo, SF.CName AS SCName FROM Storage S, Serial Sr, BuyFactor BF, SelFactor SF "
        "WHERE S.ItemID=Sr.ItemID AND Sr.BuyFactNo<>0 AND Sr.SelFactNo<>0 AND BF.FactNum=Sr.BuyFactNo "
        "AND SF.FactNum=Sr.SelFactNo AND %1 "
        "UNION ALL SELECT S.ItemName || ' ' || S.Model, Sr.Serial, Sr.BuyFactNo, 'نامعلوم', Sr.SelFactNo, "
        "SF.CName FROM Storage S, Serial Sr, SelFactor SF WHERE S.ItemID=Sr.ItemID AND Sr.BuyFactNo=0 "
        "AND Sr.SelFactNo<>0 AND SF.FactNum=Sr.SelFactNo AND %1 "
        "UNION ALL SELECT S.ItemName || ' ' || S.Model, Sr.Serial, Sr.BuyFactNo, BF.CName, Sr.SelFactNo, "
        "'نامعلوم' FROM Storage S, Serial Sr, BuyFactor BF WHERE S.ItemID=Sr.ItemID AND Sr.BuyFactNo<>0 "
        "AND Sr.SelFactNo=0 AND BF.FactNum=Sr.BuyFactNo AND %1");
    c.add(read("SerialRptBuy", serialReport.arg(u"Sr.BuyFactNo=:FactNum"_s).toUtf8().constData(),
               {integer("FactNum")}));
    c.add(read("SerialRptSel", serialReport.arg(u"Sr.SelFactNo=:FactNum"_s).toUtf8().constData(),
               {integer("FactNum")}));
    c.add(read("SerialRptSerial", serialReport.arg(u"Sr.Serial=:Serial"_s).toUtf8().constData(),
               {text("Serial")}));
}

} // namespace korvalis
