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
}

} // namespace korvalis
