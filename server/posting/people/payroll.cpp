/*
 * Posts payroll to the ledger and keeps the payroll tables. Each employee gets a ledger account of
 * its own. A month's pay or an advance becomes a new voucher whose two rows, and for a bank an
 * issued cheque, come from payRows; the pay or advance row stores that voucher. Deleting a pay
 * trashes and removes every voucher among that month's rows, once their cheques are confirmed in
 * hand. Cancelling an advance reverses its voucher and zeroes its Cost. The free functions read
 * the pay tables and store attendance times on one fixed date.
 */
#include "server/posting/people/payroll.h"

#include "platform/core/asread.h"
#include "platform/core/wire/value.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/cheques/payrollcheques.h"
#include "server/posting/ledger/chartaccounts.h"
#include "server/posting/posting.h"
#include "server/posting/rowsasread.h"

#include <QDate>
#include <QSqlQuery>
#include <QTime>
#include <initializer_list>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

// Dates are yyyymmdd integers: 13850115 gives month 1 and year 1385, while month 0 or 13 gives an
// empty string. The year follows the month name with no space.
QString GetMonth(int date)
{
    static const char16_t *const names[] = {u"فروردين ماه", u"ارديبهشت ماه", u"خرداد ماه", u"تير ماه",
                                            u"مرداد ماه",   u"شهريور ماه",   u"مهر ماه",   u"آبان ماه",
                                            u"آذر ماه",     u"دي ماه",       u"بهمن ماه",  u"اسفند ماه"};
    const int month = date / 100 % 100;
    if (month < 1 || month > 12)
        return QString();
    return QString::fromUtf16(names[month - 1]) + QString::number(date / 10000);
}

// Once the overflow flag is set, short-circuiting skips the remaining arithmetic. Example: 5000 +
// 300 - 350 - 100 - 500 gives 4350.
qint64 MonthlyPay::net() const
{
    qint64 sum = 0;
    bool overflow = false;
    for (qint64 v : {Base, Att, HouseAdd, ChildAdd, BoneAdd, OtherAdd})
        overflow = overflow || qAddOverflow(sum, v, &sum);
    for (qint64 v : {OtherSub, Bimeh, Maliat, PrePay})
        overflow = overflow || qSubOverflow(sum, v, &sum);
    if (overflow)
        refuse(QStringLiteral("The net pay is beyond the range of an amount"));
    return sum;
}

PayrollWriter::PayrollWriter(Posting &posting) : m_posting(posting) {}

int PayrollWriter::GetNextPId()
{
    // MAX over an empty table is NULL, which toInt reads as 0. So an empty table, or one with only
    // numbers below 1000, gives 1000; a highest of 1204 gives 1205.
    const int highest = queryValue(m_posting.db(), uR"(SELECT MAX("PID") FROM "Personel")"_s).toInt();
    return highest >= 1000 ? highest + 1 : 1000;
}

int PayrollWriter::NewPersonel(const Employee &e)
{
    const int pid = GetNextPId();
    // The ledger account is made before the row so that its number can fill MoienNo; PVisible is
    // fixed at 1 in the SQL.
    const int moien = ChartWriter(m_posting).NewMoien(FixedColl::Employees, e.FirstName + u' ' + e.LastName);
    runNamedSql(m_posting.db(), uR"(INSERT INTO "Personel" ("PID", "First_Name", "LastName", "FName", "SHNO",
            "Gender", "Semat", "Subject", "Base", "Adress", "MoienNo", "Date1", "PVisible")
            VALUES (:PID, :First_Name, :LastName, :FName, :SHNO, :Gender, :Semat, :Subject, :Base, :Adress,
            :MoienNo, :Date1, 1))"_s,
                {{u"PID", pid},
                 {u"First_Name", e.FirstName},
                 {u"LastName", e.LastName},
                 {u"FName", e.FName},
                 {u"SHNO", e.ShNo},
                 {u"Gender", e.Gender},
                 {u"Semat", e.Semat},
                 {u"Subject", e.Subject},
                 {u"Base", e.Base},
                 {u"Adress", e.Addr},
                 {u"MoienNo", moien},
                 {u"Date1", e.Date1}});
    return pid;
}

void PayrollWriter::payRows(int sanadNum, const QString &descr, qint64 cost, const PayingAccount &pay)
{
    VoucherWriter v(m_posting);
    // Row 1 debits the employee's account with the positive amount. A cash box is credited on its
    // own ledger and detail account; a bank credits cheques payable with detail 0.
    v.AccDetailAddRecord(sanadNum, 1, descr, cost, 0, pay.PMoien);
    if (MoienIsBank(m_posting.db(), pay.SMoien) > 0) {
        v.AccDetailAddRecord(sanadNum, 2, descr, -cost, 0, FixedMoien::ChequesPayable);
        IssuedCheque cheque;
        cheque.BankNo = GetMoienBankNo(m_posting.db(), pay.SMoien);
        cheque.Cost = cost;
        cheque.CheckNum = pay.CheckNum;
        cheque.PDate = m_posting.documentDate();
        cheque.PassDate = pay.CheckDate;
        cheque.Descr = pay.Descr;
        cheque.CMoien = pay.PMoien;
        cheque.SanadNum = sanadNum;
        PaymentCheques(m_posting).AddCheckOut(cheque);
    } else {
        v.AccDetailAddRecord(sanadNum, 2, descr, -cost, pay.STafzili, pay.SMoien);
    }
}

int PayrollWriter::PersPay(const MonthlyPay &pay)
{
    // net() runs first, so an overflowing pay refuses before any voucher exists.
    const qint64 net = pay.net();
    const int sanad = VoucherWriter(m_posting).NewSanadRecord();
    payRows(sanad, u"بابت حقوق "_s + GetMonth(pay.DatePay) + u' ' + pay.Payment.PName, net, pay.Payment);
    runNamedSql(m_posting.db(), uR"(INSERT INTO "PersPay" ("PID", "DatePay", "PayDate", "Date1", "Base",
            "Att", "Bimeh", "Maliat", "PrePay", "Descr", "SanadNum", "DateBase", "HouseAdd", "ChildAdd",
            "BoneAdd", "OtherAdd", "OtherSub")
            VALUES (:PID, :DatePay, :PayDate, :Date1, :Base, :Att, :Bimeh, :Maliat, :PrePay, :Descr,
            :SanadNum, :DateBase, :HouseAdd, :ChildAdd, :BoneAdd, :OtherAdd, :OtherSub))"_s,
                {{u"PID", pay.PID},
                 {u"DatePay", pay.DatePay},
                 {u"PayDate", pay.PayDate},
                 {u"Date1", pay.Date1},
                 {u"Base", pay.Base},
                 {u"Att", pay.Att},
                 {u"Bimeh", pay.Bimeh},
                 {u"Maliat", pay.Maliat},
                 {u"PrePay", pay.PrePay},
                 {u"Descr", pay.Payment.Descr},
                 {u"SanadNum", sanad},
                 {u"DateBase", pay.DateBase},
                 {u"HouseAdd", pay.HouseAdd},
                 {u"ChildAdd", pay.ChildAdd},
                 {u"BoneAdd", pay.BoneAdd},
                 {u"OtherAdd", pay.OtherAdd},
                 {u"OtherSub", pay.OtherSub}});
    return sanad;
}

void PayrollWriter::DeletePersPay(int pid, int datePay, const QString &asRead)
{
    const RowsAsRead pay{"PersPay", {{"PID", pid}, {"DatePay", datePay}}, kPayAsRead, "\"SanadNum\", rowid"};
    // The plain comparison runs first, and requireRowsAsRead is called only when the text differs.
    if (rowsAsRead(m_posting.db(), pay).value_or(QString()) != asRead)
        requireRowsAsRead(m_posting.db(), pay, asRead, u"حقوق %1 كارمند %2"_s.arg(GetMonth(datePay)).arg(pid),
                          u"The pay of employee %1 for %2"_s.arg(pid).arg(datePay));
    // Every pay row of the month is removed, so every voucher among them goes
    // with it (the client checks for an existing pay first, but nothing
    // stops a second one).
    QList<int> vouchers;
    {
        // Rows with SanadNum 0 carry no voucher to remove. The query lives in its own block so
        // that it is released before the writes below.
        QSqlQuery q = runSql(m_posting.db(), uR"(SELECT DISTINCT "SanadNum" FROM "PersPay"
            WHERE "PID" = ? AND "DatePay" = ? AND "SanadNum" <> 0 ORDER BY "SanadNum")"_s,
                             {pid, datePay});
        while (q.next())
            vouchers.append(q.value(0).toInt());
    }
    // Returning here also skips the DELETE, so rows whose SanadNum is 0 alone stay.
    if (vouchers.isEmpty())
        return;
    PaymentCheques cheques(m_posting);
    // Every voucher's cheques are checked before any voucher is touched.
    for (int sanad : vouchers)
        cheques.requireChequesInHand(sanad);
    VoucherWriter v(m_posting);
    for (int sanad : vouchers) {
        // Trash mode 0 here against 1 in the fixed-asset writer; each cheque goes to state 4.
        v.SendSanadToTrash(sanad, 0);
        v.DeleteSanadDetail(sanad);
        cheques.SetVoucherChequesState(sanad, 4);
    }
    runSql(m_posting.db(), uR"(DELETE FROM "PersPay" WHERE "PID" = ? AND "DatePay" = ?)"_s, {pid, datePay});
}

void PayrollWriter::NewPersFree(int pid, int date1, int date2, const QString &descr)
{
    runSql(m_posting.db(),
           uR"(INSERT INTO "PersFree" ("PID", "Date1", "Date2", "Descr") VALUES (?, ?, ?, ?))"_s,
           {pid, date1, date2, descr});
}

int PayrollWriter::NewPrePay(const Advance &a)
{
    // Cost 0 marks a cancelled advance in PrePersPay, so an amount of 0 or less is refused.
    if (a.Cost <= 0)
        refuse(QStringLiteral("An advance of %1 cannot be paid: the amount must be above 0").arg(a.Cost));
    const int sanad = VoucherWriter(m_posting).NewSanadRecord();
    payRows(sanad, u"بابت برداشت حقوق "_s + GetMonth(a.Date1) + u' ' + a.Payment.PName, a.Cost, a.Payment);
    runSql(m_posting.db(), uR"(INSERT INTO "PrePersPay" ("PID", "Date1", "Date2", "Cost", "Descr", "SanadNum")
        VALUES (?, ?, ?, ?, ?, ?))"_s,
           {a.PID, a.Date1, a.Date2, a.Cost, a.Payment.Descr, sanad});
    return sanad;
}

bool PayrollWriter::DelPrePay(int id)
{
    QSqlQuery q =
        runSql(m_posting.db(), uR"(SELECT "Cost", "SanadNum" FROM "PrePersPay" WHERE "ID" = ?)"_s, {id});
    // An unknown id returns false with nothing written.
    if (!q.next())
        return false;
    const qint64 cost = q.value(0).toLongLong();
    const int sanad = q.value(1).toInt();
    // The SELECT is finished before further statements run on the same database.
    q.finish();
    PaymentCheques cheques(m_posting);
    // Cost 0 means the advance is already cancelled. A passed cheque likewise returns false,
    // before any change is made.
    if (cost <= 0 || cheques.CheckOutPassed(sanad))
        return false;
    // The voucher is reversed with the cancellation description rather than deleted, and its
    // cheques take state 3, unlike the 4 of a deleted pay.
    VoucherWriter(m_posting).UndoSanad(sanad, AdvanceCancelDescription);
    cheques.SetVoucherChequesState(sanad, 3);
    runSql(m_posting.db(), uR"(UPDATE "PrePersPay" SET "Cost" = 0 WHERE "ID" = ?)"_s, {id});
    return true;
}

// ---- queries -----------------------------------------------------------------------

int PersPayExist(PeriodDb &db, int pid, int datePay)
{
    // A count rather than a flag, so two pay rows for the same month show as 2.
    return queryValue(db, uR"(SELECT COUNT(*) FROM "PersPay" WHERE "PID" = ? AND "DatePay" = ?)"_s,
                      {pid, datePay})
        .toInt();
}

qint64 GetPrePersPay(PeriodDb &db, int pid, int date1)
{
    // COALESCE turns the NULL sum of no rows into 0.
    return queryValue(
               db, uR"(SELECT COALESCE(SUM("Cost"), 0) FROM "PrePersPay" WHERE "PID" = ? AND "Date1" = ?)"_s,
               {pid, date1})
        .toLongLong();
}

// ---- attendance ----------------------------------------------------------------------

QString attendanceTime(const QDateTime &t)
{
    // Only the local time of day is kept, on 2000-01-01, so the same clock time entered on any day
    // gives the same text. NewIO, IOExist and CompleteIO all match on this text.
    return wire::dateTimeText(QDateTime(QDate(2000, 1, 1), t.toLocalTime().time()));
}

void NewIO(PeriodDb &db, int pid, int date1, const QDateTime &iTime)
{
    const QString time = attendanceTime(iTime);
    // Departure starts equal to arrival, and Completed stays 0 until CompleteIO.
    runSql(
        db,
        uR"(INSERT INTO "IODate" ("PID", "Date1", "ITime", "OTime", "Completed") VALUES (?, ?, ?, ?, 0))"_s,
        {pid, date1, time, time});
}

bool IOExist(PeriodDb &db, int pid, int date1, const QDateTime &iTime)
{
    return queryValue(db,
                      uR"(SELECT 1 FROM "IODate" WHERE "PID" = ? AND "Date1" = ? AND "ITime" = ? LIMIT 1)"_s,
                      {pid, date1, attendanceTime(iTime)})
        .isValid();
}

void CompleteIO(PeriodDb &db, int pid, int date1, const QDateTime &iTime, const QDateTime &oTime)
{
    // The arrival is converted exactly as in NewIO so that the WHERE finds the row; when no row
    // matches, nothing is updated.
    runSql(db, uR"(UPDATE "IODate" SET "OTime" = ?, "Completed" = 1
        WHERE "PID" = ? AND "Date1" = ? AND "ITime" = ?)"_s,
           {attendanceTime(oTime), pid, date1, attendanceTime(iTime)});
}

} // namespace korvalis
