// Statements of the client's data module itself: the field-size probe of the
// handshake, the questions the main window and the login dialog ask at
// start-up, and the data module's own statements on the period's info row
// and the voucher scratch rows.

#include "common/core/jalali.h"
#include "server/catalogue/statementdefs.h"
#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/masteruse.h"

#include <QSqlQuery>

namespace korvalis {

using namespace statementdefs;
using namespace Qt::StringLiterals;

void registerStartupStatements(StatementCatalogue &c)
{
    // Right after connecting, before the login: the declared size of the
    // voucher row's description (no row comes back), and the highest voucher
    // number, which tells a young database (an integer column, NULL when
    // there is no voucher yet).
    c.add(read("DescrSize", "SELECT Descr FROM AccDetail WHERE SanadNum=-1", {}, true));
    c.add(
        read("GetNextSanadNum", "SELECT CAST(Max(SanadNum) AS INTEGER) AS Expr1000 FROM Account", {}, true));

    // The period's info row: dates, title and the next period's file.
    c.add(read("getdateRange", "SELECT * FROM info"));
    c.add(read("getStartDateEndDate", "SELECT * FROM info"));
    c.add(read("GetBankInfo", "SELECT info FROM info"));
    c.add(write("SetBankInfo", "UPDATE info SET info=:Info", {text("Info")}, true));
    c.add(read("GetNextAcc", "SELECT NextAcc FROM info"));
    c.add(write("SetNextAcc", "UPDATE info SET NextAcc=:Name", {text("Name")}, true));
    // A period runs between two days that exist, never starts after it
    // ends, and holds every document it has between them (the opening
    // voucher 1, dated before the period, aside).
    CatalogueStatement dates =
        write("SetStartDateEndDate", "UPDATE info SET StartDate=:StartDate, EndDate=:EndDate",
              {integer("StartDate"), integer("EndDate")}, true);
    dates.check = [](PeriodDb &db, const QVariantMap &v) {
        const qint64 start = v.value(u"StartDate"_s).toLongLong();
        const qint64 end = v.value(u"EndDate"_s).toLongLong();
        if (!isJalaliDay(int(start)) || !isJalaliDay(int(end)))
            refuse(
                SharedMessage::BadDate,
                u"SetStartDateEndDate refused: %1 to %2 are not both days of the calendar"_s.arg(start).arg(
                    end));
        if (start > end)
            refuse(SharedMessage::BadDate, u"SetStartDateEndDate refused: the period would start on %1, "
                                           u"after its end on %2"_s.arg(start)
                                               .arg(end));
        QSqlQuery first = runSql(db, uR"(SELECT "K", "N", "D" FROM (
                SELECT 1 AS "K", "SanadNum" AS "N", "Date1" AS "D" FROM "Account"
                    WHERE NOT ("SanadNum" = 1 AND "Date1" < ?)
                UNION ALL SELECT 2, "FactNum", "Date1" FROM "SelFactor"
                UNION ALL SELECT 3, "FactNum", "Date1" FROM "BuyFactor"
                UNION ALL SELECT 4, "FactNum", "Date1" FROM "SelRej"
                UNION ALL SELECT 5, "FactNum", "Date1" FROM "BuyRej")
                WHERE "D" > 0 AND ("D" < ? OR "D" > ?) ORDER BY "D", "K", "N" LIMIT 1)"_s,
                                 {start, start, end});
        if (!first.next())
            return;
        static const QStringList kinds = {u"سند شماره %1"_s, u"فاكتور فروش شماره %1"_s,
                                          u"فاكتور خريد شماره %1"_s, u"مرجوعي فروش شماره %1"_s,
                                          u"مرجوعي خريد شماره %1"_s};
        const QString document = kinds.value(first.value(0).toInt() - 1).arg(first.value(1).toString());
        refuse(ServerMessage::PeriodDatesLeaveOut, {document, DateToStr1(first.value(2).toInt())},
               u"SetStartDateEndDate refused: %1 to %2 leaves out document %3/%4 dated %5"_s.arg(start)
                   .arg(end)
                   .arg(first.value(0).toInt())
                   .arg(first.value(1).toInt())
                   .arg(first.value(2).toInt()));
    };
    c.add(std::move(dates));

    // Average prices before the year end: every item (valued by the data
    // module's stock valuation), and the average price written into MidP.
    c.add(read("YearEndItems", "SELECT ItemID FROM Storage"));
    // The price travels as a whole number of ten-thousandths (it is rounded
    // to four decimals), never as text.
    c.add(write("YearEndSetMidP", "UPDATE Storage SET MidP=:MidP10000/10000.0 WHERE ItemID=:ItemID",
                {integer("MidP10000"), integer("ItemID")}, true));

    // The detail account's name shown beside the cash box.
    c.add(read("GetTafziliName",
               "SELECT TafziliName FROM Tafzili T WHERE T.MoienNo=:MoienNo AND TafziliNo=:TafziliNo",
               {integer("MoienNo"), integer("TafziliNo")}));

    // A scratch row of the voucher editor, always the operator's own (the
    // statement of TDM1::AccDetailCatchAddRecord; the operation of that name
    // collects a row in the session).
    // The row's ledger account is in the chart (another operator may have
    // deleted it since the editor read it) and its number is free among the
    // operator's rows (another window of the operator's may have taken it).
    CatalogueStatement catchRow =
        write("AccDetailCatchInsert",
              "INSERT INTO AccTrash (UserID, RowNum, MoienNo, TafziliNo, Cost, Descr, sanadNum) "
              "VALUES (:UserID, :RowNum, :MoienNo, :TafziliNo, :Cost, :Descr, :sanadNum)",
              {sessionUser("UserID"), integer("RowNum"), integer("MoienNo"), integer("TafziliNo"),
               money("Cost"), text("Descr"), integer("sanadNum")},
              false);
    catchRow.check = [](PeriodDb &db, const QVariantMap &v) {
        if (const QVariant moien = v.value(u"MoienNo"_s); !moien.isNull())
            requireLedgerAccount(db, moien.toInt());
        const QVariant row = v.value(u"RowNum"_s);
        if (queryValue(db, uR"(SELECT 1 FROM "AccTrash" WHERE "UserID" = ? AND "RowNum" = ?)"_s,
                       {v.value(u"UserID"_s), row})
                .isValid())
            refuse(ServerMessage::ScratchRowExists, {row.toString()},
                   u"Scratch row %1 of operator %2 exists already"_s.arg(row.toString(),
                                                                         v.value(u"UserID"_s).toString()));
    };
    c.add(std::move(catchRow));
}

} // namespace korvalis
