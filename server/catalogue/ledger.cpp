// Statements of the ledger windows: the voucher editor's scratch rows, the
// chart window's guards, the new detail account, and the voucher chooser.
// The operator of the scratch rows is always the session's own.

#include "server/catalogue/statementdefs.h"
#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/cheques/cheques.h"
#include "server/posting/masteruse.h"

namespace korvalis {

using namespace statementdefs;

void registerLedgerStatements(StatementCatalogue &c)
{
    // The voucher editor's grid: the operator's scratch rows in the order
    // they were entered, each amount on its own side as grouped text (the
    // other side empty), titled by the ledger account, a hyphen and the
    // detail account where the row has one. A row whose detail account is
    // gone still shows, under its ledger account's title.
    c.add(read(
        "AccTrashRows",
        "SELECT D.sanadNum AS SanadNum, D.RowNum, D.MoienNo, D.TafziliNo, "
        "Format((D.Cost+abs(D.Cost))/2, '#,###') AS Bed, Format((abs(D.Cost)-D.Cost)/2, '#,###') AS Bes, "
        "D.Descr, CASE WHEN T.TafziliName IS NULL THEN M.MoienName "
        "ELSE M.MoienName || '-' || T.TafziliName END AS MoienName "
        "FROM AccTrash D JOIN Moien M ON M.Moien=D.MoienNo "
        "LEFT JOIN Tafzili T ON D.TafziliNo<>0 AND T.MoienNo=D.MoienNo AND T.TafziliNo=D.TafziliNo "
        "WHERE D.UserID=:UserID ORDER BY D.RowNum",
        {sessionUser("UserID")}));
    // The operator's highest scratch row number (NULL for none).
    c.add(read("AccTrashMaxRowNum",
               "SELECT CAST(Max(RowNum) AS INTEGER) AS MaxRowNum FROM AccTrash WHERE UserID=:UserID",
               {sessionUser("UserID")}));

    // The chart window's guards: a group with ledger accounts is not
    // deleted (CollHasMoien of the trade statements); a ledger or detail
    // account is deleted only while no row names it, by the rule the
    // server's delete asks again inside its transaction (whatNames,
    // server/posting/masteruse.h). A row found means "in use".
    c.add(read("MoienInUse", whatNamesProbeSql(Named::LedgerAccount, "Moien").toUtf8().constData(),
               {integer("Moien")}));
    c.add(read("TafziliInUse",
               whatNamesProbeSql(Named::DetailAccount, "TafziliNo", "MoienNo").toUtf8().constData(),
               {integer("TafziliNo"), integer("MoienNo")}));

    // The new detail account window: the ledger account's detail accounts,
    // and a new one numbered one above its highest (1 for the first) and
    // above every number rows still name under the ledger account (a detail
    // account deleted from an older book keeps its postings, which a new
    // one of its number would take over), its code that number as text,
    // visible; number and row in one statement.
    c.add(read(
        "TafziliOfMoien",
        "SELECT MoienNo, TafziliNo, TafziliName, TafziliCode, Tvisible FROM Tafzili WHERE MoienNo=:MoienNo "
        "ORDER BY TafziliNo",
        {integer("MoienNo")}));
    // Only under a ledger account of the chart.
    const QString newTafziliSql =
        QStringLiteral("INSERT INTO Tafzili (MoienNo, TafziliNo, TafziliName, TafziliCode, Tvisible) "
                       "SELECT :MoienNo, N, :TafziliName, CAST(N AS TEXT), 1 FROM "
                       "(SELECT COALESCE(Max(N), 0) + 1 AS N FROM (SELECT TafziliNo AS N FROM Tafzili WHERE "
                       "MoienNo=:MoienNo UNION ALL %1))")
            .arg(namedNumbersSql(Named::DetailAccount, "MoienNo"));
    CatalogueStatement newTafzili =
        write("NewTafzili", newTafziliSql.toUtf8().constData(), {integer("MoienNo"), text("TafziliName")});
    newTafzili.check = [](PeriodDb &db, const QVariantMap &v) {
        requireLedgerAccount(db, v.value(QStringLiteral("MoienNo")).toInt());
    };
    c.add(std::move(newTafzili));

    // The voucher chooser: the latest TopCount vouchers of exactly RowCount
    // rows, newest first, with a debit row in group DebitColl and a row in
    // group OtherColl (each test left out for 0); the amount is the sum of
    // the absolute amounts over RowCount.
    c.add(read("SelectSanad",
               "SELECT A.SanadNum, Format(A.Date1, '####/##/##') AS Date11, "
               "Sum(Abs(D1.Cost))/:RowCount AS Cost, Count(*) AS RowCount1 FROM Account A, AccDetail D1 "
               "WHERE (:DebitColl=0 OR A.SanadNum IN (SELECT D.SanadNum FROM AccDetail D, Moien M "
               "WHERE D.SanadNum=A.SanadNum AND D.MoienNo=M.Moien AND M.Coll=:DebitColl AND D.Cost>0)) "
               "AND (:OtherColl=0 OR A.SanadNum IN (SELECT D.SanadNum FROM AccDetail D, Moien M "
               "WHERE D.SanadNum=A.SanadNum AND D.MoienNo=M.Moien AND M.Coll=:OtherColl)) "
               "AND A.SanadNum=D1.SanadNum GROUP BY A.SanadNum, A.Date1 HAVING Count(*)=:RowCount "
               "ORDER BY A.SanadNum DESC LIMIT :TopCount",
               {integer("RowCount"), integer("DebitColl"), integer("OtherColl"), integer("TopCount")}));

    // The received cheque window's slip number: the voucher of the latest
    // received cheque with that number (NULL for none).
    c.add(read("GetSanadNum",
               "SELECT CAST(Max(SanadNum) AS INTEGER) AS SanadNum FROM CheckIn WHERE CheckNum=:CheckNum",
               {text("CheckNum")}));
    // A received cheque as its correction shows it, with its payer and state,
    // and the whole row as read (AsRead), which the save carries back so
    // that the server refuses it over another operator's change.
    CatalogueStatement checkIn =
        read("CheckInForCorrection",
             "SELECT C.CName, CH.BankName, CH.ShobehName AS SHobehName, CH.AccNum, CH.CheckNum, CH.PDate, "
             "CH.PassDate, "
             "CH.Cost, CH.Descr, CH.SanadNum, C.CID, CH.State, (%1) AS AsRead FROM CheckIn CH, Customers C "
             "WHERE CH.CheckID=:CheckID AND CH.CID=C.CID",
             {integer("CheckID")});
    checkIn.sql = checkIn.sql.arg(QString::fromLatin1(kCheckInAsReadSql));
    c.add(std::move(checkIn));
    // An issued cheque as its correction shows it, with its state and the
    // row as read.
    CatalogueStatement checkOut =
        read("CheckOutForCorrection",
             "SELECT CMoien, BankNo, CheckNum, PDate, PassDate, Cost, Descr, SanadNum, State, (%1) AS AsRead "
             "FROM CheckOut CO WHERE CO.CheckID=:CheckID",
             {integer("CheckID")});
    checkOut.sql = checkOut.sql.arg(QString::fromLatin1(kCheckOutAsReadSql));
    c.add(std::move(checkOut));
    // A cheque's control log, of one direction only (CheckIO 1 received,
    // 0 issued): a received and an issued cheque may share an id.
    c.add(read("CheckIO",
               "SELECT Format(dateflow, '####/##/##') AS [تاريخ], descr AS [شرح] FROM CheckCtrl "
               "WHERE CheckIO=:CheckIO AND CheckID=:CheckID",
               {integer("CheckIO"), integer("CheckID")}));
    // A cheque's collecting account, last clearing or deposit voucher and
    // entry voucher as the server holds them now (Received 1: CheckIn, else CheckOut).
    c.add(read("ChequeNow",
               "SELECT BHesabNo, PSanadNum, SanadNum FROM CheckIn WHERE :Received=1 AND CheckID=:CheckID "
               "UNION ALL SELECT 0, PSanadNum, SanadNum FROM CheckOut WHERE :Received=0 AND CheckID=:CheckID",
               {integer("Received"), integer("CheckID")}));
    // Whether a voucher is its cheque's own (1) or not (0): the cheque
    // register offers deletion, and the corrections a new amount or party,
    // by the statement the server itself applies to them.
    c.add(read("ChequeOwnVoucher", kChequeOwnVoucherSql, {integer("SanadNum"), integer("Issued")}));
}

} // namespace korvalis
