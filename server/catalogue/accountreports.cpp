// Statements of the account reports: the monthly turnovers the charts draw
// (an account's, a group's), the detail accounts' turnover of one ledger
// account, and the trial balance, each scope in one pass over the rows with
// conditional sums.

#include "server/catalogue/statementdefs.h"

namespace korvalis {

using namespace statementdefs;

void registerAccountReportStatements(StatementCatalogue &c)
{
    // Charts: the debits and the credits (as positive amounts) of one ledger
    // account, or of one group's ledger accounts, from D1 to D2.
    c.add(read("MoienChartDebit",
               R"(SELECT SUM(D.Cost) AS Expr1000 FROM AccDetail D, Account A
WHERE D.MoienNo=:Moien AND D.Cost>0 AND A.SanadNum=D.SanadNum AND A.Date1>=:D1 AND A.Date1<=:D2)",
               {integer("Moien"), integer("D1"), integer("D2")}));
    c.add(read("MoienChartCredit",
               R"(SELECT SUM(-D.Cost) AS Expr1000 FROM AccDetail D, Account A
WHERE D.MoienNo=:Moien AND D.Cost<0 AND A.SanadNum=D.SanadNum AND A.Date1>=:D1 AND A.Date1<=:D2)",
               {integer("Moien"), integer("D1"), integer("D2")}));
    c.add(read("CollChartDebit",
               R"(SELECT SUM(D.Cost) AS Expr1000 FROM Moien M, AccDetail D, Account A
WHERE M.Coll=:Coll AND D.MoienNo=M.Moien AND D.Cost>0 AND A.SanadNum=D.SanadNum
AND A.Date1>=:D1 AND A.Date1<=:D2)",
               {integer("Coll"), integer("D1"), integer("D2")}));
    c.add(read("CollChartCredit",
               R"(SELECT SUM(-D.Cost) AS Expr1000 FROM Moien M, AccDetail D, Account A
WHERE M.Coll=:Coll AND D.MoienNo=M.Moien AND D.Cost<0 AND A.SanadNum=D.SanadNum
AND A.Date1>=:D1 AND A.Date1<=:D2)",
               {integer("Coll"), integer("D1"), integer("D2")}));

    // The detail accounts of ledger account Moien with their net turnover
    // from D1 to D2; first the rows without a detail account, as
    // "0000000000" "بدون تفضيلي" (only when there are such rows). A row
    // whose detail number has no Tafzili row (the returns' goods rows on
    // 5301 and 5401 name the item group) is listed under its number.
    c.add(read("MoienTafziliTurnover",
               R"(SELECT '0000000000' AS Moien, 'بدون تفضيلي' AS MoienName, SUM(D.Cost) AS Expr1002
FROM AccDetail D, Account A
WHERE D.MoienNo=:Moien AND D.TafziliNo=0 AND A.SanadNum=D.SanadNum AND A.Date1>=:D1 AND A.Date1<=:D2
HAVING COUNT(*)>0
UNION ALL
SELECT IFNULL(T.TafziliCode, CAST(D.TafziliNo AS TEXT)) AS Moien, IFNULL(T.TafziliName, '') AS MoienName,
  SUM(D.Cost) AS Expr1002
FROM AccDetail D JOIN Account A ON A.SanadNum=D.SanadNum
LEFT JOIN Tafzili T ON T.MoienNo=D.MoienNo AND T.TafziliNo=D.TafziliNo
WHERE D.MoienNo=:Moien AND D.TafziliNo<>0 AND A.Date1>=:D1 AND A.Date1<=:D2
GROUP BY D.TafziliNo
ORDER BY Moien)",
               {integer("Moien"), integer("D1"), integer("D2")}));

    // The trial balance. Both scopes first sum the rows per ledger and
    // detail account in the order of the covering index AccDetail_Balance
    // (no sort of the rows, each row's voucher read only for its date),
    // then roll the few sums up and join the names. Rows of vouchers
    // numbered above the last voucher dated up to the range's end are passed
    // over without reading their voucher: none of them is dated in it, so a
    // range early in the year reads only its own vouchers. Per account: the
    // turnover before D1 (Cost00), the debits (Cost11) and the credits
    // (Cost22, negative) from D1 to D2, and the rows that list it (a row
    // before D1 or a non-zero row in the range).
    const QByteArray balances = QByteArrayLiteral(R"(WITH B AS (
SELECT D.MoienNo, D.TafziliNo,
  SUM(CASE WHEN A.Date1<:D1 THEN D.Cost ELSE 0 END) AS Cost00,
  SUM(CASE WHEN A.Date1>=:D1 AND A.Date1<=:D2 AND D.Cost>0 THEN D.Cost ELSE 0 END) AS Cost11,
  SUM(CASE WHEN A.Date1>=:D1 AND A.Date1<=:D2 AND D.Cost<0 THEN D.Cost ELSE 0 END) AS Cost22,
  SUM(CASE WHEN A.Date1<:D1 OR D.Cost<>0 THEN 1 ELSE 0 END) AS Listed
FROM AccDetail D CROSS JOIN Account A
WHERE +D.SanadNum<=(SELECT MAX(SanadNum) FROM Account WHERE Date1<=MAX(:D1-1, :D2))
AND A.SanadNum=D.SanadNum AND A.Date1<=MAX(:D1-1, :D2)
GROUP BY D.MoienNo, D.TafziliNo)
)");

    // The groups, less the ledger accounts hidden from the access level.
    c.add(read("Taraz4Coll",
               (balances + R"(SELECT C.Coll, C.Coll AS AccNo, -1 AS TafziliNo1, C.CollName AS MoienName,
  SUM(B.Cost00) AS Cost00, SUM(B.Cost11) AS Cost11, SUM(B.Cost22) AS Cost22, C.CollCode AS AccCode
FROM B, Moien M, Coll C
WHERE M.Moien=B.MoienNo AND C.Coll=M.Coll
AND M.Moien NOT IN (SELECT Moien FROM MoienAccess WHERE AccessLevel=:A)
GROUP BY C.Coll, C.CollName, C.CollCode
HAVING SUM(B.Listed)>0
ORDER BY C.Coll)")
                   .constData(),
               {integer("D1"), integer("D2")}));

    // The ledger accounts (of group Coll; 0: of every group), by detail
    // account when Detail is set (TafziliNo1 0 for the rows without one,
    // else -1 throughout), the detail account's title joined in as
    // TafziliName.
    c.add(read("Taraz4Moien",
               (balances + R"(SELECT M.Coll, M.Moien AS AccNo, M.MoienName,
  CASE WHEN :Detail<>0 THEN B.TafziliNo ELSE -1 END AS TafziliNo1,
  SUM(B.Cost00) AS Cost00, SUM(B.Cost11) AS Cost11, SUM(B.Cost22) AS Cost22,
  M.MoienCode AS AccCode,
  CASE WHEN :Detail<>0 AND B.TafziliNo>0 THEN
    (SELECT T.TafziliName FROM Tafzili T WHERE T.MoienNo=M.Moien AND T.TafziliNo=B.TafziliNo) END AS TafziliName
FROM B, Moien M
WHERE M.Moien=B.MoienNo AND (:Coll=0 OR M.Coll=:Coll)
AND M.Moien NOT IN (SELECT Moien FROM MoienAccess WHERE AccessLevel=:A)
GROUP BY M.Coll, M.Moien, M.MoienName, TafziliNo1, M.MoienCode
HAVING SUM(B.Listed)>0
ORDER BY M.Coll, M.Moien, TafziliNo1)")
                   .constData(),
               {integer("D1"), integer("D2"), integer("Coll"), integer("Detail")}));
}

} // namespace korvalis
