/*
 * Builds the fixed catalogue of named data providers the server serves, and looks entries up by
 * name. The helpers query, table, buffer and commandText each fill a ProviderDef of one kind.
 * buildTable lists every provider, sets the extra flags some need, and parses each one's SQL once.
 * providerTable keeps that list in a function-local static built on the first call, and
 * findProvider and ProviderDef::param search it ignoring letter case. The SQL is decoded as UTF-8
 * because several queries hold Persian literals.
 */
#include "server/providers/providers.h"

#include "server/posting/cheques/cheques.h"
#include "server/providers/paramdefs.h"

namespace korvalis {

using namespace paramdefs;

namespace {

// A query provider: its SQL, its named parameters and the calculated fields the client adds. The
// name is decoded as Latin-1 and the SQL as UTF-8, so the non-Latin literals in the SQL survive.
ProviderDef query(const char *name, const char *sql, QList<ProviderParam> params = {},
                  CalcFields calc = CalcFields::None)
{
    ProviderDef d;
    d.name = QString::fromLatin1(name);
    d.kind = ProviderKind::Query;
    d.sql = QString::fromUtf8(sql);
    d.params = std::move(params);
    d.calc = calc;
    return d;
}

// A provider serving a whole table. Only the name, kind and table are set; callers set any flags
// on the returned copy before appending it.
ProviderDef table(const char *name, const char *tableName)
{
    ProviderDef d;
    d.name = QString::fromLatin1(name);
    d.kind = ProviderKind::Table;
    d.table = QString::fromLatin1(tableName);
    return d;
}

// A buffer provider stores a pointer to a member of SessionBuffers, not a buffer. One definition
// therefore names the same buffer slot for every session, and a session's own SessionBuffers
// object is needed to reach the rows.
ProviderDef buffer(const char *name, PendingBuffer SessionBuffers::*member,
                   CalcFields calc = CalcFields::None)
{
    ProviderDef d;
    d.name = QString::fromLatin1(name);
    d.kind = ProviderKind::Buffer;
    d.buffer = member;
    d.calc = calc;
    return d;
}

// Only the name and kind are set; the definition carries no SQL of its own.
ProviderDef commandText(const char *name)
{
    ProviderDef d;
    d.name = QString::fromLatin1(name);
    d.kind = ProviderKind::CommandText;
    return d;
}

// The providers. The SQL is that of the old engine rewritten for SQLite: text
// concatenation with ||, no ORDER BY inside UNION branches, no constants in
// GROUP BY, outer ORDER BY terms naming result columns, float division where
// the old engine divided as floats, and unnamed expressions the client reads
// given the names the old engine gave them (Expr1000 + their position).
// Queries over two tables with a column name in common list "*" and get the
// second one as Name_1; the operators' password hashes are never served.
QList<ProviderDef> buildTable()
{
    // Order matters only for lookup: findProvider returns the first entry whose name matches, so a
    // later duplicate name would never be found.
    QList<ProviderDef> t;

    // Chart of accounts and vouchers -------------------------------------------
    t << query("HesabQueryDSP1",
               R"(SELECT * FROM Moien WHERE (Coll=10 OR Coll=40) AND MoienName LIKE (:X) AND mvisible=true
ORDER BY Moien)",
               {text("X", QStringLiteral("%"))});
    t << query("CollQueryDSP1",
               R"(SELECT * FROM Coll WHERE CollName LIKE (:X) AND Cvisible=true ORDER BY CollCode)",
               {text("X")});
    // An account is hidden when MoienAccess has a row for it at level A (NOT IN). For example,
    // with A = 3, every account listed for level 3 is left out.
    t << query("MoienQueryDSP1", R"(SELECT * FROM Moien
WHERE Coll=:Coll AND mvisible=true
AND NOT Moien IN (SELECT Moien FROM MoienAccess WHERE AccessLevel=:A))",
               {integer("Coll"), untyped("A")});
    // Same filter as MoienQueryDSP1, narrowed further by a name pattern X.
    t << query("MoienQueryDSP2", R"(SELECT * FROM Moien
WHERE MoienName LIKE (:X) AND Coll=:Coll AND Mvisible=true
AND NOT Moien IN (SELECT Moien FROM MoienAccess WHERE AccessLevel=:A))",
               {untyped("X"), integer("Coll"), untyped("A")});
    // The same SQL as MoienQueryDSP2, except that Coll is declared untyped rather than integer.
    t << query("MoienQuery3Dsp1", R"(SELECT * FROM Moien
WHERE MoienName LIKE (:X) AND Coll=:Coll AND mvisible=true
AND NOT Moien IN (SELECT Moien FROM MoienAccess WHERE AccessLevel=:A))",
               {untyped("X"), untyped("Coll"), untyped("A")});
    // Table providers serve the named table whole under the provider's name.
    t << table("CollDSP1", "Coll");
    t << table("MoienDSP1", "Moien");
    t << table("TafziliDSP1", "Tafzili");
    // With X false, only the date range selects vouchers. With X true, voucher SanadNum is listed
    // as well, even when it falls outside the dates. The operator columns are listed one by one,
    // so the Password column is not selected.
    t << query(
        "AccountQueryDSP1",
        R"(SELECT A.SanadNum, A.Date1, A.UserID, O.UserID, O.NicName, O.FirstName, O.LastName, O.Gender,
O.AccessLevel, O.LastStorage, O.LastHesab, O.LastTafzili, O.Connected, O.ConnectTime, O.UseMessage
FROM Account A, Operators O
WHERE A.UserID=O.UserID AND (((SanadNum=:SanadNum) AND :X) OR (Date1>=:Date1 AND Date1<=:Date2))
ORDER BY SanadNum)",
        {integer("SanadNum"), boolean("X", false), integer("Date1"), integer("Date2")});
    // The first branch gives rows with no detail account the account name alone. In the second,
    // '-' || TafziliName is NULL when the LEFT JOIN finds no Tafzili row, and IFNULL then yields
    // '', so 'Cash' with detail 'Branch A' reads 'Cash-Branch A' and stays 'Cash' when the detail
    // row is gone. Rows come largest Cost first.
    t << query("AccountDetailQueryDSP1",
               R"(SELECT SanadNum, RowNum, D.MoienNo, D.TafziliNo, Cost, Descr, MoienName
FROM AccDetail D, Moien M
WHERE SanadNum=:SanadNum AND M.Moien=D.MoienNo AND D.TafziliNo=0
UNION ALL
SELECT SanadNum, RowNum, D.MoienNo, D.TafziliNo, Cost, Descr, MoienName || IFNULL('-' || TafziliName, '')
FROM AccDetail D JOIN Moien M ON M.Moien=D.MoienNo
LEFT JOIN Tafzili T ON D.TafziliNo=T.TafziliNo AND D.MoienNo=T.MoienNo
WHERE SanadNum=:SanadNum AND D.TafziliNo<>0
ORDER BY Cost DESC, RowNum)",
               {integer("SanadNum")});
    // The voucher viewer's rows: what it deletes or reverses must be what it showed.
    t.last().showsVoucher = true;
    // The voucher rows provider is built by hand because no helper sets keyFields. It has no SQL,
    // and its rows are keyed on voucher and row number.
    ProviderDef voucherRows;
    voucherRows.name = QStringLiteral("AccDetailCatchDSP1");
    voucherRows.kind = ProviderKind::VoucherRows;
    voucherRows.table = QStringLiteral("AccDetail");
    voucherRows.keyFields = QStringList{QStringLiteral("SanadNum"), QStringLiteral("RowNum")};
    t << voucherRows;
    t << table("InitDSP1", "Init");

    // Account reports ------------------------------------------------------------
    t << query("AccRoundRptQueryDSP1", R"(SELECT * FROM (
SELECT A.SanadNum, Date1, Cost, Descr, D.TafziliNo, ' ندارد                        ' AS TafziliName,
  0 AS FactNum, 0 AS UnitPrice
FROM Account A, AccDetail D
WHERE A.SanadNum=D.SanadNum AND MoienNo=:Moien AND Date1>=:D1 AND Date1<=:D2 AND D.TafziliNo=0
UNION ALL
SELECT A.SanadNum, Date1, Cost, Descr, D.TafziliNo, IFNULL(TafziliName, CAST(D.TafziliNo AS TEXT)), 0 AS FactNum, 0
FROM Account A JOIN AccDetail D ON A.SanadNum=D.SanadNum
LEFT JOIN Tafzili T ON D.TafziliNo=T.TafziliNo AND D.MoienNo=T.MoienNo
WHERE D.MoienNo=:Moien AND Date1>=:D1 AND Date1<=:D2 AND D.TafziliNo<>0
UNION ALL
SELECT F.SanadNum, A.Date1, 0,
  Str(D.ItemNum) || ' ' || IFNULL(S.Unit1, '') || ' ' || IFNULL(S.ItemName, '') || ' ' || IFNULL(S.Model, ''), 0,
  '-', F.FactNum, UnitPrice
FROM Account A, SelFactor F, SelDet D, Storage S, Customers C
WHERE :Detail<>0 AND A.Date1>=:D1 AND A.Date1<=:D2 AND
F.SanadNum=A.SanadNum AND F.FactNum=D.FactNum AND F.Pre1=0 AND
D.ItemID=S.ItemID AND F.CID=C.CID AND C.MoienNo=:Moien
UNION ALL
SELECT F.SanadNum, A.Date1, 0,
  Str(D.ItemNum) || ' ' || IFNULL(S.Unit1, '') || ' ' || IFNULL(S.ItemName, '') || ' ' || IFNULL(S.Model, ''), 0,
  '-', F.FactNum, -UnitPrice
FROM Account A, BuyFactor F, BuyDet D, Storage S, Customers C
WHERE :Detail<>0 AND A.Date1>=:D1 AND A.Date1<=:D2 AND
F.SanadNum=A.SanadNum AND F.FactNum=D.FactNum AND
D.ItemID=S.ItemID AND F.CID=C.CID AND C.MoienNo=:Moien
) ORDER BY Date1, SanadNum, FactNum)",
               {integer("Moien"), integer("D1"), integer("D2"), untyped("Detail")});
    // A voucher must fall in both the date range and the number range. As in
    // AccountDetailQueryDSP1, rows with a detail account get '-' and its name appended, and the
    // outer join keeps rows whose detail row is missing.
    t << query("AccRoundAllRptQueryDSP1", R"(SELECT D.SanadNum, A.Date1, D.Descr, M.MoienName, Cost, D.MoienNo
FROM AccDetail D, Account A, Moien M
WHERE D.TafziliNo=0 AND D.SanadNum IN (
  SELECT A1.SanadNum FROM Account A1
  WHERE Date1>=:d1 AND Date1<=:D2 AND A1.SanadNum>=:s1 AND A1.SanadNum<=:s2)
AND A.SanadNum=D.SanadNum AND M.Moien=D.MoienNo
UNION ALL
SELECT D.SanadNum, A.Date1, D.Descr, M.MoienName || IFNULL('-' || TafziliName, ''), Cost, D.MoienNo
FROM AccDetail D JOIN Account A ON A.SanadNum=D.SanadNum JOIN Moien M ON M.Moien=D.MoienNo
LEFT JOIN Tafzili T ON D.MoienNo=T.MoienNo AND D.TafziliNo=T.TafziliNo
WHERE D.TafziliNo<>0 AND D.SanadNum IN (
  SELECT A1.SanadNum FROM Account A1
  WHERE Date1>=:d1 AND Date1<=:D2 AND A1.SanadNum>=:s1 AND A1.SanadNum<=:s2)
ORDER BY D.SanadNum)",
               {integer("d1"), integer("D2"), integer("s1"), integer("s2")});
    // With the default d1 0 and d2 999999999, any Date1 in between passes. Coll is unqualified,
    // and only Moien has that column here, so it filters on the account's group.
    t << query("AccCollRoundRptDSP1", R"(SELECT D.SanadNum, Cost, Descr, Date1, MoienName
FROM AccDetail D, Account A, Moien M
WHERE A.Date1<=:d2 AND A.Date1>=:d1
AND D.SanadNum=A.SanadNum
AND M.Moien=D.MoienNo
AND Coll=:Coll
ORDER BY Date1, D.SanadNum)",
               {integer("d2", 999999999), integer("d1", 0), integer("Coll", 29)});
    // Totals Cost per account of group Coll over the date range, leaving out accounts hidden at
    // level A. MoienCode is served under the name Moien.
    t << query("CollMoienQueryDSP1",
               R"(SELECT M.MoienCode AS Moien, M.MoienName, Sum(Cost) AS Expr1002, D.MoienNo
FROM Account A, AccDetail D, Moien M, Coll C
WHERE A.SanadNum=D.SanadNum AND D.MoienNo=M.Moien AND M.Coll=C.Coll AND M.Coll=:Coll
AND Date1>=:d1 AND Date1<=:d2
AND NOT M.Moien IN (SELECT Moien FROM MoienAccess WHERE AccessLevel=:A)
GROUP BY M.MoienCode, M.MoienName, D.MoienNo)",
               {integer("Coll"), integer("d1"), integer("d2"), untyped("A")});
    // Totals per group over the date range, with every group's rows included. CollCode and
    // CollName are served as Moien and MoienName, so the result has the same column names as
    // CollMoienQueryDSP1.
    t << query("CollRoundQueryDSP1",
               R"(SELECT C.CollCode AS Moien, C.CollName AS MoienName, Sum(Cost) AS expr1002,
  Kind AS Expr1003, Code, C.Coll
FROM Account A, AccDetail D, Moien M, Coll C
WHERE A.SanadNum=D.SanadNum AND D.MoienNo=M.Moien AND M.Coll=C.Coll AND Date1>=:d1 AND Date1<=:d2
GROUP BY C.Coll, C.CollName, C.Kind, Code, C.CollCode)",
               {integer("d1"), integer("d2")});
    // D1 picks the branches. With D1 = 0, only the first runs: all-time totals for accounts in
    // groups of Kind 0. With D1 > 0, the other two run over group 11, first summing per voucher.
    // Example with D1 = 6, +500 on day 5 and -200 on day 8: the second branch keeps both rows (one
    // dated by day 6, one negative), and its total of 300 > 0 is served. The third keeps only
    // +500, and its HAVING < 0 drops it.
    t << query("BedBesQueryDSP1", R"(SELECT DISTINCT * FROM (
SELECT M.MoienCode AS Moien, M.MoienName, Sum(Cost) AS Expr1002, M.Coll, A.MoienNo
FROM AccDetail A, Moien M, Coll C
WHERE (:D1 = 0) AND A.MoienNo=M.Moien AND M.Coll=C.Coll AND C.Kind=0
AND NOT M.Moien IN (SELECT Moien FROM MoienAccess WHERE AccessLevel=:A)
GROUP BY M.MoienCode, M.MoienName, M.Coll, A.MoienNo
UNION ALL
SELECT Moien, MoienName, Sum(Cost1), Coll, MoienNo
FROM (
  SELECT D.SanadNum, A.Date1, M.MoienCode AS Moien, M.MoienName, Sum(Cost) AS Cost1, M.Coll, D.MoienNo
  FROM AccDetail D, Account A, Moien M
  WHERE (:D1 > 0) AND D.SanadNum=A.SanadNum AND D.MoienNo=M.Moien AND M.Coll=11
  AND NOT M.Moien IN (SELECT Moien FROM MoienAccess WHERE AccessLevel=:A)
  GROUP BY D.SanadNum, Date1, M.MoienCode, M.MoienName, M.Coll, D.MoienNo
)
WHERE ((Cost1>0 AND Date1<=:D1) OR (Cost1<0))
GROUP BY Moien, MoienName, Coll, MoienNo
HAVING Sum(Cost1)>0
UNION ALL
SELECT Moien, MoienName, Sum(Cost1), Coll, MoienNo
FROM (
  SELECT D.SanadNum, A.Date1, M.MoienCode AS Moien, M.MoienName, Sum(Cost) AS Cost1, M.Coll, D.MoienNo
  FROM AccDetail D, Account A, Moien M
  WHERE (:D1 > 0) AND D.SanadNum=A.SanadNum AND D.MoienNo=M.Moien AND M.Coll=11
  AND NOT M.Moien IN (SELECT Moien FROM MoienAccess WHERE AccessLevel=:A)
  GROUP BY D.SanadNum, Date1, M.MoienCode, M.MoienName, M.Coll, D.MoienNo
)
WHERE ((Cost1<0 AND Date1<=:D1) OR (Cost1>0))
GROUP BY Moien, MoienName, Coll, MoienNo
HAVING Sum(Cost1)<0
) ORDER BY MoienName)",
               {integer("D1"), untyped("A")});

    // Parties, banks and phone book --------------------------------------------
    t << query("CustomerQueryDSP1", R"(SELECT *
FROM Customers
WHERE CName LIKE (:X) AND (:CGID = 0 OR CGID=:CGID) AND Cvisible=true
AND NOT MoienNo IN (SELECT Moien FROM MoienAccess WHERE AccessLevel=:A)
ORDER BY CName, Cvisible)",
               {text("X"), integer("CGID"), untyped("A")});
    t << table("CustomersDSP1", "Customers");
    t << query("BankQueryDSP1", "SELECT * FROM Bank WHERE Bvisible=true");
    t << table("BankDSP1", "Bank");
    t << table("TelDSP1", "Tel");

    // Cheques and transfers ------------------------------------------------------
    // The cheque lists and registers keep a cheque whose party, bank or
    // ledger account row is gone (a book from before deletes were guarded):
    // its amount is still in the books, so it stays reachable, with an empty
    // name.
    t << query("SelCheckListDSP1", R"(SELECT * FROM CheckIn C LEFT JOIN Customers S ON C.CID=S.CID
WHERE State=0 AND PassDate>0)");
    // Customers is joined twice: once for the cheque's own party (CID) and once for the party it
    // went to (SelCID), served as CName_1. LEFT JOIN with COALESCE gives an empty name rather than
    // dropping the cheque when either party row is missing.
    t << query("SelledCheckDSP1",
               R"(SELECT C.CheckID, C.CID, CAST(COALESCE(C1.CName, '') AS TEXT(100)) AS CName,
  CAST(COALESCE(C2.CName, '') AS TEXT(100)) AS CName_1,
  Cost, CheckNum, PassDate, BankName
FROM CheckIn C LEFT JOIN Customers C1 ON C1.CID=C.CID LEFT JOIN Customers C2 ON C2.CID=C.SelCID
WHERE State=2
ORDER BY CheckID)");
    // The register: AsRead is each cheque's row as read (kCheckInAsReadSql,
    // kCheckOutAsReadSql), which its deletion carries back; no grid shows it.
    ProviderDef chequeRegister = query("CheckPassDSP1", R"(SELECT * FROM (
SELECT CheckID, CAST(COALESCE(C.MoienNo, 0) AS INTEGER) AS MoienNo, PassDate, Cost, Descr,
  Chk.BankName || ' ' || Chk.ShobehName AS NameBank, AccNum, CheckNum, State,
  CAST(COALESCE(C.CName, '') AS TEXT(100)) AS CName,
  SanadNum, PSanadNum, Chk.BankName, Format(Chk.PDate, '####/##/##') AS PDate1, (%1) AS AsRead
FROM CheckIn Chk LEFT JOIN Customers C ON Chk.CID=C.CID
WHERE PassDate>=:d1 AND PassDate<=:d2 AND State>=:S1 AND State<=:S2
UNION ALL
SELECT CheckID, Chk1.CMoien, PassDate, Cost, Descr, COALESCE(B.BankName || ' ' || B.ShobehName, ''), AccNum,
  CheckNum, State, COALESCE(M.MoienName, ''), SanadNum, PSanadNum, COALESCE(B.BankName, ''),
  Format(PDate, '####/##/##') AS PDate1, (%2)
FROM CheckOut Chk1 LEFT JOIN Moien M ON M.Moien=Chk1.CMoien LEFT JOIN Bank B ON B.BankNo=Chk1.BankNo
WHERE PassDate>=:d1 AND PassDate<=:d2 AND State>=:S3 AND State<=:S4
)
ORDER BY (Cost*:Cost), (PassDate*:PassDate), '_' || CName)",
                                       {integer("d1"), integer("d2"), integer("S1"), integer("S2"),
                                        integer("S3"), integer("S4"), integer("Cost"), integer("PassDate")},
                                       CalcFields::CheckPass);
    // Replaces %1 and %2 with the as-read SQL of a received cheque (alias Chk) and of an issued
    // cheque (alias Chk1). This must happen before the loop at the end of buildTable parses d.sql,
    // or the parsed form would still hold the placeholders.
    chequeRegister.sql = chequeRegister.sql.arg(chequeAsReadOfRowSql(false, QStringLiteral("Chk")),
                                                chequeAsReadOfRowSql(true, QStringLiteral("Chk1")));
    // In ORDER BY, each key is multiplied by its parameter. A 0 makes the key constant, and -1
    // reverses it, so Cost = -1 with PassDate = 0 lists cheques by falling amount, with ties by
    // name. S1..S2 and S3..S4 bound received and issued cheque states separately, and an empty
    // range such as S3 = 1, S4 = 0 leaves one kind out.
    t << chequeRegister;
    // Issued cheques in state 0 with a pass date. The outer joins keep a cheque whose bank or
    // account row is gone, with NULL names.
    t << query("RejectCheckListDSP1", R"(SELECT CheckID, BankName, AccNum, MoienName, Cost, CheckNum, PassDate
FROM CheckOut C LEFT JOIN Bank B ON B.BankNo=C.BankNo LEFT JOIN Moien M ON C.CMoien=M.Moien
WHERE State=0 AND PassDate>0)");
    // The cheque buffers are served as the session's CheckIn and CheckOut buffers show them,
    // including pending rows not yet written.
    t << buffer("CheckInDSP1", &SessionBuffers::CheckIn);
    t << buffer("CheckOutDSP1", &SessionBuffers::CheckOut);
    // Ordering works as in the cheque register. For example, D = 1 with C = 0 sorts by date, while
    // D = 0 with C = -1 sorts by falling amount, with ties broken by party name.
    t << query("HavalehQueryDP1",
               R"(SELECT Cost, Date1, Descr, BankName, ShobehName, Kind, C.CName, H.HNO, H.SanadNum
FROM Havaleh H LEFT JOIN Customers C ON H.CID=C.CID
WHERE Date1<=:D2 AND Date1>=:D1 AND Kind=:Kind
ORDER BY Date1*:D, Cost*:C, '_' || CName)",
               {integer("D2"), integer("D1"), boolean("Kind", true), integer("D"), integer("C")});

    // Invoices -------------------------------------------------------------------
    t << buffer("SelDetailDSP1", &SessionBuffers::SelDetail, CalcFields::SelDetail);
    // Unlike SelDetail, this buffer has neither calculated fields nor key fields, so its packet
    // keys on the table's primary key.
    t << buffer("BuyDetailDSP1", &SessionBuffers::BuyDetail);
    // An invoice whose party row is gone stays listed (an outer join).
    t << query("SelFactorQueryDSP1", R"(SELECT * FROM SelFactor F LEFT JOIN Customers C ON F.CID=C.CID
WHERE ((FactNum IN (SELECT FactNum FROM SelDet WHERE Descr LIKE :Descr))
OR ((FactNum>=:FactNum1) AND (FactNum<=:FactNum2))
OR (Date1>=:D1 AND Date1<=:D2)
OR ((TotalPrice>=:P1) AND (TotalPrice<=:P2))
OR (F.CName=:CName)) AND Pre1=:Pre
ORDER BY (:X1*FactNum), (:X2*Date1), (:X3*TotalPrice), '_' || F.CName)",
               {text("Descr", QStringLiteral("%")), integer("FactNum1"), integer("FactNum2"), integer("D1"),
                integer("D2"), integer("P1"), integer("P2"), text("CName"), boolean("Pre", false),
                integer("X1", 0), integer("X2", 0), integer("X3", 0)});
    // The conditions are ORed, so an invoice is listed when any one of them holds. With Descr left
    // at '%', every invoice that has a row with a non-NULL Descr matches whatever the number, date
    // or price ranges say. Unlike the sale query, it has no Pre filter.
    t << query("BuyFactorQueryDSP1", R"(SELECT * FROM BuyFactor
WHERE ((FactNum IN (SELECT FactNum FROM BuyDet WHERE Descr LIKE :Descr))
OR ((FactNum>=:FactNum1) AND (FactNum<=:FactNum2))
OR ((Date1>=:D1) AND (Date1<=:D2))
OR ((TotalPrice>=:P1) AND (TotalPrice<=:P2))
OR (CName=:CName))
ORDER BY (:X1*FactNum), (:X2*BFactNum), (:X3*Date1), (:X4*TotalPrice), '_' || CName)",
               {text("Descr", QStringLiteral("%")), integer("FactNum1"), integer("FactNum2"), integer("D1"),
                integer("D2"), integer("P1"), integer("P2"), text("CName"), integer("X1", 0),
                integer("X2", 0), integer("X3", 0), integer("X4", 0)});
    // One saved invoice's settlement by its number and kind, for a
    // correction: never another invoice whatever the others hold.
    t << query("SavedSaleDSP1", R"(SELECT FactNum, OtherPrices, TotalPrice, NaghdPrice, CheckPrice, Nesieh
FROM SelFactor WHERE FactNum=:FactNum AND Pre1=:Pre)",
               {integer("FactNum"), boolean("Pre", false)});
    // Exactly one purchase invoice by number; the purchase table has no Pre1 condition here.
    t << query("SavedPurchaseDSP1", R"(SELECT FactNum, OtherPrices, TotalPrice, NaghdPrice, CheckPrice, Nesieh
FROM BuyFactor WHERE FactNum=:FactNum)",
               {integer("FactNum")});
    // Expr1005 is the quantity net of returns, for example 10 sold with 2 returned gives 8. The
    // inner join with StName drops rows whose store row is missing.
    t << query("SelDetQuery1DSP1",
               R"(SELECT FactNum, ItemName, Model, Unit1, ItemNum, ItemNum-RejNum AS Expr1005,
  UnitPrice, Descr, Unit2, Div1, S.ItemID, ST.StName
FROM SelDet B, Storage S, StName ST WHERE FactNum=:FactNum AND B.ItemID=S.ItemID
AND B.StorageNo=ST.StorageNo)",
               {integer("FactNum")}, CalcFields::SelDetail);
    // Same shape as SelDetQuery1DSP1 without the store name, and with the same calculated fields.
    t << query("BuyDetQueryDSP1",
               R"(SELECT FactNum, ItemName, Model, Unit1, ItemNum, ItemNum-RejNum AS Expr1005,
  UnitPrice, Descr, Unit2, Div1, S.ItemID
FROM BuyDet B, Storage S WHERE FactNum=:FactNum AND B.ItemID=S.ItemID)",
               {integer("FactNum")}, CalcFields::SelDetail);
    // The first branch totals sales that are neither returns nor pre-invoices. For example, 3
    // units at 100 with MidPrice 80 give UP 300 and UM 60. The second totals returned purchases,
    // with quantity in RejNum and UM equal to UP. CAST(0 AS REAL) makes the first branch's RejNum
    // a real value.
    t << query("SelItemQueryDSP1", R"(SELECT ItemName, Model, Unit1, Sum(D.ItemNum) AS ItemNum1,
  CAST(0 AS REAL) AS RejNum, Sum((D.ItemNum)*(D.UnitPrice)) AS UP,
  Sum(D.ItemNum*(D.UnitPrice-D.MidPrice)) AS UM, S.TafziliNo, GroupName, S.ItemID
FROM SelFactor F, SelDet D, Storage S, StGroups G
WHERE F.FactNum=D.FactNum AND F.Date1>=:d1 AND F.Date1<=:D2 AND
D.ItemID=S.ItemID AND S.TafziliNo=G.TafziliNo AND F.Rej=false AND F.Pre1=false
GROUP BY ItemName, Model, Unit1, S.TafziliNo, GroupName, S.ItemID
UNION ALL
SELECT ItemName, Model, Unit1, 0.0 AS ItemNum1, Sum(D.ItemNum) AS RejNum,
  Sum((D.ItemNum)*(D.UnitPrice)) AS UP, Sum((D.ItemNum)*(D.UnitPrice)) AS UM, S.TafziliNo, GroupName, S.ItemID
FROM BuyFactor F, BuyDet D, Storage S, StGroups G
WHERE F.FactNum=D.FactNum AND F.Date1>=:d1 AND F.Date1<=:D2 AND
D.ItemID=S.ItemID AND S.TafziliNo=G.TafziliNo AND F.Rej=true
GROUP BY ItemName, Model, Unit1, S.TafziliNo, GroupName, S.ItemID)",
               {integer("d1"), integer("D2")}, CalcFields::SelDetail);
    // Expr1004 tags each branch: 1 for single sales, 0 for single purchases, 2 for purchases
    // totalled per party and price, and 3 for sales totalled per party, price and mean cost. Rows
    // are ordered by tag first, then by the weighted keys. Purchase rows repeat UnitPrice as
    // MidPrice, so their profit key is 0. With Sood = 1, a sale of 5 at 120 over mean 100 keys at
    // 100.
    t << query("BuySelQueryDSP1", R"(SELECT *
FROM (
SELECT S.FactNum, (ItemNum-RejNum) AS Expr1001, UnitPrice, MidPrice, 1 AS Expr1004, CName
FROM SelDet D_1, SelFactor S
WHERE ItemID=:ItemID AND S.FactNum=D_1.FactNum AND Date1>=:d1 AND Date1<=:d2 AND Pre1=false
UNION ALL
SELECT B.FactNum, (ItemNum-RejNum), UnitPrice, UnitPrice, 0, CName
FROM BuyDet D, BuyFactor B
WHERE ItemID=:ItemID AND D.FactNum=B.FactNum AND B.Date1>=:d1 AND B.Date1<=:d2
UNION ALL
SELECT 0, Sum(ItemNum-RejNum), UnitPrice, UnitPrice, 2, C.CName
FROM BuyDet D_2, BuyFactor B2, Customers C
WHERE ItemID=:ItemID AND D_2.FactNum=B2.FactNum AND Date1>=:d1 AND Date1<=:d2 AND C.CID=B2.CID
GROUP BY C.CName, ItemID, UnitPrice
UNION ALL
SELECT 0, Sum(ItemNum-RejNum), UnitPrice, MidPrice, 3, C1.CName
FROM SelDet D3, SelFactor S3, Customers C1
WHERE ItemID=:ItemID AND S3.FactNum=D3.FactNum AND Date1>=:d1 AND Date1<=:d2 AND C1.CID=S3.CID AND Pre1=false
GROUP BY C1.CName, ItemID, UnitPrice, MidPrice
)
ORDER BY Expr1004, Expr1001*:ItemNum, ((UnitPrice-MidPrice)*Expr1001*:Sood), (UnitPrice*:UnitPrice),
  (MidPrice*:MidPrice))",
               {integer("ItemID"), integer("d1"), integer("d2"), integer("ItemNum"), integer("Sood"),
                integer("UnitPrice"), integer("MidPrice")});

    // Items and stock --------------------------------------------------------------
    t << query("ItemQueryDSP1",
               R"(SELECT DISTINCT ItemName FROM Storage S WHERE ItemName LIKE (:X) AND Svisible=true)",
               {text("X")});
    // Lists the visible models of one item, whose name must match exactly; only Model is a
    // pattern.
    t << query("ItemQueryDSP2",
               R"(SELECT ItemID, ItemName, Model, Unit1, Unit2, Div1, PNum, MinNum, MaxNum, SelPrice,
  CollSelPrice, MinColl, MinSelPrice, MidBuy, Kind
FROM Storage
WHERE (Model LIKE (:Model)) AND (ItemName=:ItemName) AND (Svisible=true))",
               {text("Model"), untyped("ItemName")});
    // Every purchase and sale moves an item's running mean cost (MidP over
    // PNum units); the names, units, prices and opening stock (Num, which
    // the opening's stock window sets before it posts) are the windows'.
    ProviderDef items = table("StorageDSP1", "Storage");
    // Both lists name the same two columns, the ones the comment above says purchases and sales
    // move.
    items.serverColumns = {QStringLiteral("MidP"), QStringLiteral("PNum")};
    items.keptColumns = {QStringLiteral("MidP"), QStringLiteral("PNum")};
    t << items;
    // Expr1017 tags branches: 0 for each store's nonzero stock (only store S unless IsS, which
    // defaults to true), 1 for an extra row per item with PNum > 0, and 2 for the total over all
    // stores. The last branch also gives items with no StorageMojudi row a total row of 0, so
    // every item with a group row appears at least once.
    t << query("Storage1DSP1", R"(SELECT * FROM (
SELECT S.ItemID, ItemName, Model, Unit1, Unit2, Div1, M.Num, PNum, MidP, MinNum, MaxNum, MidBuy, SelPrice,
  CollSelPrice, MinColl, MinSelPrice, N.StName, 0 AS Expr1017, S.TafziliNo, GroupName
FROM StorageMojudi M, StName N, Storage S, StGroups G
WHERE ((M.StorageNo=:S) OR (:IsS)) AND M.StorageNo=N.StorageNo AND M.ItemID=S.ItemID AND M.Num<>0
AND S.TafziliNo=G.TafziliNo
UNION ALL
SELECT S.ItemID, ItemName, Model, Unit1, Unit2, Div1, 0, PNum, MidP, MinNum, MaxNum, MidBuy, SelPrice,
  CollSelPrice, MinColl, MinSelPrice, 'موجودي واحد توليد', 1, S.TafziliNo, GroupName
FROM Storage S, StGroups G
WHERE PNum>0 AND S.TafziliNo=G.TafziliNo
UNION ALL
SELECT S.ItemID, ItemName, Model, Unit1, Unit2, Div1, Sum(M.Num), PNum, MidP, MinNum, MaxNum, MidBuy, SelPrice,
  CollSelPrice, MinColl, MinSelPrice, 'كليه انبارها', 2, S.TafziliNo, GroupName
FROM StorageMojudi M, Storage S, StGroups G
WHERE M.ItemID=S.ItemID AND S.TafziliNo=G.TafziliNo
GROUP BY S.ItemID, ItemName, Model, Unit1, Unit2, Div1, PNum, MidP, MinNum, MaxNum, MidBuy, SelPrice,
  CollSelPrice, MinColl, MinSelPrice, S.TafziliNo, GroupName
UNION ALL
SELECT S.ItemID, ItemName, Model, Unit1, Unit2, Div1, 0, PNum, MidP, MinNum, MaxNum, MidBuy, SelPrice,
  CollSelPrice, MinColl, MinSelPrice, 'كليه انبارها', 2, S.TafziliNo, GroupName
FROM Storage S, StGroups G
WHERE NOT S.ItemID IN (SELECT ItemID FROM StorageMojudi) AND S.TafziliNo=G.TafziliNo
)
ORDER BY ItemName, Model)",
               {integer("S"), boolean("IsS", true)}, CalcFields::SelDetail);
    // Matches items by name and model pattern, joined only to their default barcode row, so an
    // item without one is not listed.
    t << query("SearchItemQueryDSP1", R"(SELECT *
FROM Storage S, BarCode B
WHERE ItemName LIKE (:X) AND Model LIKE (:Y) AND (:z=0 OR SelPrice=:Z) AND Svisible=true AND S.ItemID=
B.ItemID AND B.BarDefault=true;)",
               {text("X"), text("Y"), untyped("z")});
    // One item's movements in one store, for vouchers dated within D1..D2, in date and voucher
    // order.
    t << query("StorageQueryDSP1", R"(SELECT * FROM StoDet D, Account A
WHERE ItemID=:ItemID AND StorageNo=:StorageNo AND D.SanadNum=A.SanadNum AND
A.Date1>=:D1 AND A.Date1<=:D2
ORDER BY A.Date1, A.SanadNum)",
               {integer("ItemID"), integer("StorageNo"), integer("D1"), integer("D2")});
    t << table("StNameDSP1", "StName");
    // Read only: a stock figure is written by the documents that move the
    // goods, each with its journal row, never by hand.
    t << query("StorageMojudiDSP1", "SELECT * FROM StorageMojudi ORDER BY ItemID, StorageNo");
    // Its administratorApply flag is set by name in the loop at the end of buildTable, not here.
    t << table("StorageAccessDSP1", "StorageAccess");
    // A nonzero X lists every store whose number is nonzero. With X = 0, only the stores granted
    // to level A in StorageAccess are listed. UNION drops a store both branches give.
    t << query("UserStorageDSP1", R"(SELECT StorageNo, StName
FROM StName
WHERE (StorageNo*(:X))<>0
UNION
SELECT A.StorageNo, S.StName
FROM StorageAccess A, StName S
WHERE A.AccessLevel=:A AND S.StorageNo=A.StorageNo)",
               {integer("X"), integer("A")});
    t << table("FormuleDSP1", "Formule");

    // Payroll and attendance --------------------------------------------------------
    t << table("PersonelDSP1", "Personel");
    t << table("PersPayDSP1", "PersPay");
    t << table("PersFreeDSP1", "PersFree");
    // One person's rows for one exact date.
    t << query("PrePersPayQueryDSP1", "SELECT * FROM PrePersPay WHERE PID=:PID AND Date1=:Date1",
               {integer("PID"), integer("Date1")});
    // IsByDate and IsPersonel default to false, which switches off the date and person conditions.
    // For example, IsByDate true with Date11..Date12 keeps only records dated in that range.
    t << query("IOQueryDSP1", R"(SELECT *
FROM IODate I
WHERE Completed=:Completed AND (NOT :IsByDate OR ((Date1>=:Date11) AND (Date1<=:Date12)))
AND (NOT :IsPersonel OR (I.PID=:PID1)))",
               {untyped("Completed"), boolean("IsByDate", false), integer("Date11"), untyped("Date12"),
                boolean("IsPersonel", false), integer("PID1")});

    // Instalments, loans and guarantees -------------------------------------------
    t << buffer("AghsatDetailDSP1", &SessionBuffers::AghsatDetail);
    // An instalment is listed when its date is in D1..D2 or its plan belongs to party CID. The
    // join to SelFactor by voucher number leaves out plans with no sale invoice on the same
    // voucher. With D1 = 0, the first sort key is constant, so rows order by party name, then
    // instalment number.
    t << query("GetAghsatQueryDSP1", R"(SELECT C.CID, C.CName, C.Address, C.TelNo, C.MoienNo, A.AghsatID,
  A.SanadNum AS MasterSanad, FinCost, A.Descr AS MasterDescr, D.GhestNo, D.Cost, D.Date1, D.Checked, D.Descr,
  D.SanadNum, D.Completed, F.FactNum
FROM AghsatDetail D, Aghsat A, Customers C, SelFactor F
WHERE ((D.Date1>=:D1 AND D.Date1<=:D2) OR A.CID=:CID) AND D.AghsatID=A.AghsatID AND
A.CID=C.CID AND F.SanadNum=A.SanadNum
ORDER BY (((:D1)/13700000.0)*D.Date1), '_' || C.CName, GhestNo)",
               {integer("D1"), integer("D2"), integer("CID")});
    // The saved plan of instalment sale FactNum, one row an instalment, for
    // its correction.
    t << query("SavedPlanDSP1",
               R"(SELECT A.AghsatNum, A.FinCost, A.GhestCost, A.Descr AS MasterDescr, D.GhestNo,
  D.Cost, D.Date1, D.Checked, D.Descr
FROM SelFactor F, Aghsat A, AghsatDetail D
WHERE F.FactNum=:FactNum AND A.SanadNum=F.SanadNum AND D.AghsatID=A.AghsatID
ORDER BY D.GhestNo)",
               {integer("FactNum")});
    // Each loan is joined to the LoanGhest row whose AghsatID equals the loan's AghsatNum, and is
    // listed only while that row has Payed false.
    t << query("LoanQueryDSP1",
               R"(SELECT L.LoanID, LoanCost, HesabNo, FinalCost, AghsatNum, L.SanadNum, LoanName,
  L.Descr, MoienNo, CostBenefit
FROM Loan L, LoanGhest LGH
WHERE LoanName LIKE (:X) AND L.LoanID=LGH.LoanID AND Payed=false AND AghsatID=AghsatNum)",
               {untyped("X")});
    t << query("ZemanatDSP1", "SELECT * FROM Zemanat");

    // Administration and the period -----------------------------------------------
    ProviderDef operators = table("OperatorsDSP1", "Operators");
    // Password is never served, and edits to operators need administrator rights.
    operators.hiddenColumns = {QStringLiteral("Password")};
    operators.administratorApply = true;
    // The server marks presence, last choices and the message read in
    // operators' rows at any time; the names and the level are the
    // administrators': an edit is applied over them as they were read.
    operators.serverColumns = {QStringLiteral("LastStorage"), QStringLiteral("LastHesab"),
                               QStringLiteral("LastTafzili"), QStringLiteral("Connected"),
                               QStringLiteral("ConnectTime"), QStringLiteral("UseMessage")};
    t << operators;
    // The access levels table; only administrators apply edits to it.
    ProviderDef levels = table("ALDSP1", "AccessLevel");
    levels.administratorApply = true;
    t << levels;
    // Stored reports: the definitions are written in programmer mode alone;
    // a report and a lookup list run by number for every operator.
    ProviderDef reports = table("ReportDSP1", "Reports");
    // Report definitions and their parameters are applied only in programmer mode.
    reports.programmerApply = true;
    t << reports;
    ProviderDef reportParams = table("ReportParamDSP1", "ReportParam");
    reportParams.programmerApply = true;
    t << reportParams;
    // The stored-report and lookup providers carry only a name and kind; the report to run comes
    // with the request.
    ProviderDef runReport;
    runReport.name = QStringLiteral("RunReport");
    runReport.kind = ProviderKind::StoredReport;
    t << runReport;
    ProviderDef reportLookup;
    reportLookup.name = QStringLiteral("ReportLookup");
    reportLookup.kind = ProviderKind::ReportLookup;
    t << reportLookup;
    // Memory provider: like a buffer provider, it points to a SessionBuffers member, here the
    // session's list of period files.
    ProviderDef info;
    info.name = QStringLiteral("InfoDSP");
    info.kind = ProviderKind::Memory;
    info.memory = &SessionBuffers::Info;
    t << info;

    // Statements of the catalogue ---------------------------------------------------
    t << commandText("DSP1") << commandText("DSP2") << commandText("DSP3");

    // The storage rights of the levels are the administrator's.
    for (ProviderDef &d : t) {
        // The name comparison here is case-sensitive, unlike findProvider, so it matches only the
        // exact spelling used above.
        if (d.name == QLatin1String("StorageAccessDSP1"))
            d.administratorApply = true;
        // Every provider's SQL is parsed once at build time, after the cheque register's
        // placeholders were filled, and the parsed form is kept with the definition.
        d.parsed = parseNamedSql(d.sql);
    }
    return t;
}

} // namespace

// Maps each parameter type to one letter, for example Money to "m". Untyped breaks out of the
// switch, and so would any value outside the enum, and both give "u".
QString paramTypeLetter(ParamType type)
{
    switch (type) {
    case ParamType::Integer:
        return QStringLiteral("i");
    case ParamType::Text:
        return QStringLiteral("t");
    case ParamType::Boolean:
        return QStringLiteral("b");
    case ParamType::Money:
        return QStringLiteral("m");
    case ParamType::Untyped:
        break;
    }
    return QStringLiteral("u");
}

// Linear search ignoring letter case; the first matching parameter wins, and the result is nullptr
// when none matches. For entries of providerTable, the returned pointer stays valid for the
// program's life.
const ProviderParam *ProviderDef::param(QStringView paramName) const
{
    for (const ProviderParam &p : params) {
        if (p.name.compare(paramName, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

// The list is built on the first call; C++ initializes a function-local static once, even when
// threads make that first call together. It is never changed afterwards, so pointers into it stay
// valid.
const QList<ProviderDef> &providerTable()
{
    static const QList<ProviderDef> table = buildTable();
    return table;
}

// Case-insensitive linear scan, so "checkindsp1" finds CheckInDSP1. The first match wins, and an
// unknown name gives nullptr.
const ProviderDef *findProvider(QStringView name)
{
    for (const ProviderDef &d : providerTable()) {
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    }
    return nullptr;
}

} // namespace korvalis
