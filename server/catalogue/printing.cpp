// Statements of the client's printing and look-up windows: the phone book,
// cheque printing and the narrow sales receipt.

#include "server/catalogue/statementdefs.h"

namespace korvalis {

using namespace statementdefs;

void registerPrintingStatements(StatementCatalogue &c)
{
    // The phone book: its own entries (Kind 1) and every party (Kind 2).
    c.add(read("TelList", "SELECT Name, STR(Tel) AS Tell, Tel1, Fax, address, 1 AS Kind FROM Tel "
                          "UNION ALL SELECT CName, TelNo, 0, 0, Address, 2 AS Kind FROM Customers "
                          "ORDER BY Name"));
    c.add(read("TelByName", "SELECT * FROM Tel WHERE Name=:Name", {text("Name")}));
    c.add(write("TelAdd",
                "INSERT INTO Tel (Name, Tel, Tel1, Fax, Address) VALUES (:Name, :Tel, :Tel1, :Fax, :Address)",
                {text("Name"), text("Tel"), text("Tel1"), text("Fax"), text("Address")}));
    c.add(write("TelDelete", "DELETE FROM Tel WHERE Name=:Name", {text("Name")}));

    // Cheque printing: an issued cheque with its payee's ledger account and
    // its bank account's layout; the first cheque of a voucher; a layout.
    c.add(read(
        "PrintCheckRow",
        "SELECT C.CheckNum, C.Cost, C.PassDate, M.MoienName, B.Length, B.Width, B.Date1Right, B.Date1Top, "
        "B.Date2Right, B.Date2Top, B.Price1Right, B.Price1Top, B.Price2Right, B.Price2Top, B.CName1Right, "
        "B.CName1Top FROM CheckOut C, Moien M, Bank B "
        "WHERE C.CheckID=:CheckID AND M.Moien=C.CMoien AND C.BankNo=B.BankNo",
        {integer("CheckID")}));
    c.add(read("PrintCheckBySanad", "SELECT CheckID FROM CheckOut WHERE SanadNum=:SanadNum",
               {integer("SanadNum")}));
    c.add(read("PrintCheckBank", "SELECT * FROM Bank B WHERE BankNo=:BankNo", {integer("BankNo")}));

    // Charts: the debit turnover of all accounts in one month (D1 to D2).
    c.add(read("ChartDebitTurnover",
               "SELECT SUM(Cost) AS Expr1000 FROM Account A, AccDetail D "
               "WHERE A.Date1>=:D1 AND A.Date1<=:D2 AND Cost>0 AND A.SanadNum=D.SanadNum",
               {integer("D1"), integer("D2")}));

    // The narrow receipt of a sales invoice: its buyer and date, its rows.
    c.add(read("PrintFactorBuyer", "SELECT CName, Date1, Descr FROM SelFactor WHERE FactNum=:FactNum",
               {integer("FactNum")}));
    c.add(read("PrintFactorRows",
               "SELECT ItemName || ' ' || Model AS name1, ItemNum - RejNum AS Num, "
               "(ItemNum - RejNum) * UnitPrice AS Price1 FROM SelDet D, Storage S "
               "WHERE D.FactNum=:FactNum AND D.ItemID=S.ItemID ORDER BY D.RowNum",
               {integer("FactNum")}));
}

} // namespace korvalis
