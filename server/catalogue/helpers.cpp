// Statements of the data module's small questions (names and numbers of
// accounts, parties and items, existence checks, invoice headers, cheques of
// a voucher, the pickers' lists) and of its stock valuation and profit
// walks. Every typed code, name or barcode is a bound value.

#include "server/catalogue/statementdefs.h"

namespace korvalis {

using namespace statementdefs;

namespace {

void registerLookups(StatementCatalogue &c)
{
    // A code is looked up as typed in Persian, Arabic-Indic or Latin digits,
    // and found as saved in any of them (CodeForm).
    c.add(read("GetMoienName", "SELECT MoienName FROM Moien WHERE Moien=:Moien", {integer("Moien")}));
    c.add(read("GetCollName", "SELECT CollName FROM Coll WHERE Coll=:Coll", {integer("Coll")}));
    c.add(read("GetMoienCollName",
               "SELECT CollName FROM Moien M, Coll C WHERE M.Moien=:Moien AND M.Coll=C.Coll",
               {integer("Moien")}));
    c.add(read("GetMoienNo",
               "SELECT Moien FROM Moien WHERE Coll=:Coll AND MoienCode IN (CodeForm(:MoienCode, 0), "
               "CodeForm(:MoienCode, 1), CodeForm(:MoienCode, 2))",
               {integer("Coll"), text("MoienCode")}));
    c.add(read("GetCollNo",
               "SELECT Coll FROM Coll WHERE CollCode IN (CodeForm(:CollCode, 0), CodeForm(:CollCode, 1), "
               "CodeForm(:CollCode, 2))",
               {text("CollCode")}));
    c.add(read(
        "GetTafziliNo",
        "SELECT TafziliNo FROM Tafzili WHERE MoienNo=:MoienNo AND "
        "TafziliCode IN (CodeForm(:TafziliCode, 0), CodeForm(:TafziliCode, 1), CodeForm(:TafziliCode, 2))",
        {integer("MoienNo"), text("TafziliCode")}));
    c.add(read("GetCollOfMoien", "SELECT Coll FROM Moien WHERE Moien=:Moien", {integer("Moien")}));
    c.add(read("ItemKind", "SELECT Kind FROM Storage WHERE ItemID=:ItemID", {integer("ItemID")}));
    c.add(read("GetCustomerName",
               "SELECT CName FROM Customers WHERE Code IN (CodeForm(:Code, 0), CodeForm(:Code, 1), "
               "CodeForm(:Code, 2))",
               {text("Code")}));
    c.add(
        read("GetCustomerTelAddr", "SELECT Address, TelNo FROM Customers WHERE CID=:CID", {integer("CID")}));
    c.add(read("GetCustGender", "SELECT Gender FROM Customers WHERE CID=:CID", {integer("CID")}));
    c.add(read("GetRMoien", "SELECT RMoien FROM SelFactor WHERE FactNum=:FactNum", {integer("FactNum")}));
    // One statement per cheque table: the table is never a caller's text.
    c.add(read("GetCheckIdCheckIn", "SELECT CheckID FROM CheckIn WHERE SanadNum=:SanadNum",
               {integer("SanadNum")}));
    c.add(read("GetCheckIdCheckOut", "SELECT CheckID FROM CheckOut WHERE SanadNum=:SanadNum",
               {integer("SanadNum")}));
    c.add(read("GetPSanadNumCheckIn", "SELECT PSanadNum FROM CheckIn WHERE SanadNum=:SanadNum",
               {integer("SanadNum")}));
    c.add(read("GetPSanadNumCheckOut", "SELECT PSanadNum FROM CheckOut WHERE SanadNum=:SanadNum",
               {integer("SanadNum")}));

    // Existence checks: a row or none.
    c.add(read("CustomerCodeExist",
               "SELECT CID FROM Customers WHERE Code IN (CodeForm(:Code, 0), CodeForm(:Code, 1), "
               "CodeForm(:Code, 2))",
               {text("Code")}));
    c.add(read("MoienIsCustomer", "SELECT CID FROM Customers WHERE MoienNo=:Moien", {integer("Moien")}));
    c.add(read("MoienNameExist", "SELECT Moien FROM Moien WHERE Coll=:Coll AND MoienName=:Name",
               {integer("Coll"), text("Name")}));
    c.add(read("SelRejExist", "SELECT FactNum FROM SelRej WHERE FactNum=:FactNum", {integer("FactNum")}));
    c.add(read("BuyRejExist", "SELECT FactNum FROM BuyRej WHERE FactNum=:FactNum", {integer("FactNum")}));
    c.add(read("SanadHasUnavailibleCheck",
               "SELECT CheckID FROM CheckOut WHERE SanadNum=:SanadNum AND State<>0 "
               "UNION ALL SELECT CheckID FROM CheckIn WHERE SanadNum=:SanadNum AND State<>0",
               {integer("SanadNum")}));

    // Invoice headers and their next row number.
    c.add(read("GetSelFactCNameAndDate", "SELECT CName, Date1, Descr FROM SelFactor WHERE FactNum=:FactNum",
               {integer("FactNum")}));
    c.add(read("GetSelFactCNameAndDateRows",
               "SELECT CAST(Max(RowNum) AS INTEGER) AS Expr1000 FROM SelDet WHERE FactNum=:FactNum",
               {integer("FactNum")}));
    c.add(read("GetBuyFactCNameAndDate",
               "SELECT CName, Date1, BFactNum FROM BuyFactor WHERE FactNum=:FactNum", {integer("FactNum")}));
    c.add(read("GetBuyFactCNameAndDateRows",
               "SELECT CAST(Max(RowNum) AS INTEGER) AS Expr1000 FROM BuyDet WHERE FactNum=:FactNum",
               {integer("FactNum")}));

    // The cheque a voucher booked or cleared.
    c.add(read("GetCheckInInfoByPassSanad",
               "SELECT CheckNum, BankName, ShobehName, CName, Format(PassDate, '####/##/##') AS PD, Ch.Descr "
               "FROM CheckIn Ch, Customers C "
               "WHERE (Ch.PSanadNum=:SanadNum OR Ch.SanadNum=:SanadNum) AND Ch.CID=C.CID",
               {integer("SanadNum")}));
    c.add(read(
        "GetCheckOutInfoByPassSanad",
        "SELECT CheckNum, BankName, ShobehName, AccNum, MoienName, Format(PassDate, '####/##/##') AS PD, "
        "C.Descr FROM CheckOut C, Moien M, Bank B "
        "WHERE (C.PSanadNum=:SanadNum OR C.SanadNum=:SanadNum) AND C.CMoien=M.Moien AND C.BankNo=B.BankNo",
        {integer("SanadNum")}));

    // A typed or scanned item code: the exact barcode, else the number of an
    // item, with barcode rows or without, as GetCodeOrBarCodeInfo answers;
    // then only a visible item counts.
    c.add(read("GetCodeOrBarCodeInfoBarCode",
               "SELECT ItemID FROM BarCode WHERE BarCode IN (CodeForm(:Code, 0), CodeForm(:Code, 1), "
               "CodeForm(:Code, 2))",
               {text("Code")}));
    c.add(read("GetCodeOrBarCodeInfoItem", "SELECT ItemID FROM Storage WHERE ItemID=:ItemID",
               {integer("ItemID")}));
    c.add(read("GetCodeOrBarCodeInfoVisible",
               "SELECT ItemID FROM Storage WHERE ItemID=:ItemID AND SVisible<>0", {integer("ItemID")}));

    // The party's detail account in a voucher (1: its deposit account).
    c.add(read("SayAmaniOrNo",
               "SELECT TafziliNo FROM AccDetail A, Customers C "
               "WHERE A.SanadNum=:Y AND A.MoienNo=C.MoienNo AND C.CID=:X",
               {integer("X"), integer("Y")}));

    // Leaves that start or end inside the month (Month is yyyymm00).
    c.add(read("GetFreeOf",
               "SELECT * FROM PersFree WHERE PID=:PID AND ((Date1<=:Month+31 AND Date1>=:Month) "
               "OR (Date2<=:Month+31 AND Date2>=:Month))",
               {integer("PID"), integer("Month")}));

    // The detail-account picker's list.
    c.add(
        read("SelectTafzili",
             "SELECT TafziliCode, TafziliName, TafziliNo FROM Tafzili WHERE Tvisible<>0 AND MoienNo=:MoienNo "
             "ORDER BY TafziliCode",
             {integer("MoienNo")}));
}

void registerValuation(StatementCatalogue &c)
{
    c.add(read("GetItemMojudiInsanad",
               "SELECT Sum(ItemNum) AS Expr1000 FROM Account A, StoDet S "
               "WHERE A.SanadNum=S.SanadNum AND A.SanadNum<:SanadNum AND S.ItemID=:ItemID",
               {integer("ItemID"), integer("SanadNum")}));
    c.add(read("GetItemMojudiIn",
               "SELECT Sum(ItemNum) AS Expr1000 FROM Account A, StoDet S "
               "WHERE A.SanadNum=S.SanadNum AND A.Date1<=:Date AND S.ItemID=:ItemID",
               {integer("ItemID"), integer("Date")}));
    c.add(read("GetMidBuy", "SELECT MidBuy, Kind FROM Storage WHERE ItemID=:ItemID", {integer("ItemID")}));
    // Purchases (goods taken back from customers left out) before a
    // voucher: oldest date first, the higher voucher first within a date.
    c.add(read("GetItemPriceIn",
               "SELECT D.ItemID, UnitPrice, ItemNum, Date1 FROM "
               "(SELECT F.SanadNum, B.ItemID, B.UnitPrice, B.ItemNum FROM BuyDet B, BuyFactor F "
               "WHERE B.ItemID=:ItemID AND B.FactNum=F.FactNum AND F.Rej=0) AS D, "
               "(SELECT SanadNum, Date1 FROM Account WHERE SanadNum<:SanadNum) AS A "
               "WHERE A.SanadNum=D.SanadNum ORDER BY Date1, A.SanadNum DESC",
               {integer("ItemID"), integer("SanadNum")}));
    // Every purchase and production receipt up to a date, newest first.
    c.add(read("GetItemPriceMojudiIn",
               "SELECT ItemNum, UnitPrice FROM ("
               "SELECT D.ItemID, UnitPrice, ItemNum, Date1, A.SanadNum FROM "
               "(SELECT F.SanadNum, B.ItemID, B.UnitPrice, B.ItemNum FROM BuyDet B, BuyFactor F "
               "WHERE B.ItemID=:ItemID AND B.FactNum=F.FactNum) AS D, "
               "(SELECT SanadNum, Date1 FROM Account WHERE Date1<=:Date) AS A WHERE A.SanadNum=D.SanadNum "
               "UNION ALL "
               "SELECT I.ItemID, I.UnitPrice, I.ItemNum, A.Date1, A.SanadNum FROM ConvertItem I, Account A "
               "WHERE I.ItemID=:ItemID AND I.ItemNum>0 AND I.SanadNum=A.SanadNum AND A.Date1<=:Date"
               ") AS TBL1 ORDER BY Date1 DESC, SanadNum DESC",
               {integer("ItemID"), integer("Date")}));
    c.add(read("GetStoragePriceMojudiIn", "SELECT ItemID FROM Storage ORDER BY ItemID"));
    // The rows of one sales invoice and of a party's sales invoices in a
    // date range, for their profit; a pre-invoice not registered sold
    // nothing and gives no row.
    c.add(read("GetFactorsood",
               "SELECT D.ItemID, D.ItemNum, D.UnitPrice, F.SanadNum FROM SelFactor F, SelDet D "
               "WHERE F.FactNum=:FactNum AND F.FactNum=D.FactNum AND F.Pre1=0",
               {integer("FactNum")}));
    c.add(read("Getcustomersood",
               "SELECT D.ItemID, D.ItemNum, D.UnitPrice, F.SanadNum FROM SelFactor F, SelDet D "
               "WHERE F.Date1>=:FromDate AND F.Date1<=:ToDate AND F.CID=:CID AND F.FactNum=D.FactNum "
               "AND F.Pre1=0",
               {integer("CID"), integer("FromDate"), integer("ToDate")}));
    // The period's movements on one or two account groups.
    c.add(
        read("GetSoodColl",
             "SELECT Sum(D.Cost) AS Expr1000 FROM Account A, AccDetail D, Moien M "
             "WHERE A.Date1>=:FromDate AND A.Date1<=:ToDate AND A.SanadNum=D.SanadNum AND D.MoienNo=M.Moien "
             "AND (M.Coll=:Coll1 OR M.Coll=:Coll2)",
             {integer("FromDate"), integer("ToDate"), integer("Coll1"), integer("Coll2")}));
    // The profit's group sums of many months in one statement: per month
    // (yyyymm; Day0 for a date on day 00, which also ends the month before)
    // and group, the sum of the rows dated FromDate to ToDate on groups 15,
    // 51 to 54 and the groups of kind 1 or -1 (Kind null without the
    // group's row). The groups' ledger accounts are read through
    // AccDetail_Balance, each row's voucher only for its date.
    c.add(read(
        "GetSoodMonths",
        "SELECT A.Date1/100 AS Month, A.Date1%100=0 AS Day0, M.Coll, "
        "(SELECT C.Kind FROM Coll C WHERE C.Coll=M.Coll) AS Kind, Sum(D.Cost) AS Cost "
        "FROM Moien M CROSS JOIN AccDetail D CROSS JOIN Account A "
        "WHERE (M.Coll IN (15, 51, 52, 53, 54) OR M.Coll IN (SELECT Coll FROM Coll WHERE Kind=1 OR Kind=-1)) "
        "AND D.MoienNo=M.Moien AND A.SanadNum=D.SanadNum AND A.Date1>=:FromDate AND A.Date1<=:ToDate "
        "GROUP BY Month, Day0, M.Coll",
        {integer("FromDate"), integer("ToDate")}));
    // The period's sum on every group of kind 1 or -1.
    c.add(read(
        "GetSoodGroups",
        "SELECT C.Coll, C.CollName, Sum(D.Cost) AS Expr1002 FROM Account A, AccDetail D, Moien M, Coll C "
        "WHERE A.Date1>=:FromDate AND A.Date1<=:ToDate AND A.SanadNum=D.SanadNum AND D.MoienNo=M.Moien "
        "AND M.Coll=C.Coll AND (C.Kind=1 OR C.Kind=-1) GROUP BY C.Coll, C.CollName",
        {integer("FromDate"), integer("ToDate")}));
}

} // namespace

void registerHelperStatements(StatementCatalogue &c)
{
    registerLookups(c);
    registerValuation(c);
}

} // namespace korvalis
