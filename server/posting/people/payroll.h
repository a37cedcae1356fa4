#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace korvalis {

class PeriodDb;
class Posting;

// The month of a date and its year, for voucher descriptions: month 1 of
// 1385 (13850115) is "فروردين ماه1385". Empty for a month outside 1 to 12.
QString GetMonth(int date);

// A new employee.
struct Employee
{
    QString LastName;
    QString FirstName;
    QString FName; // father's name
    QString ShNo;  // identity number
    bool Gender = false;
    QString Semat; // position
    QString Subject;
    qint64 Base = 0;
    QString Addr;
    int Date1 = 0;
};

// Who pays a pay or an advance: the employee's ledger account is debited, the
// paying account credited. When the paying ledger account is a bank's, the
// credit goes to issued cheques (1801) and a cheque on that bank is issued
// for the amount, due CheckDate, with Descr as its description.
struct PayingAccount
{
    int PMoien = 0;   // the employee's ledger account
    int SMoien = 0;   // the cash box or bank that pays
    int STafzili = 0; // its detail account (cash boxes)
    QString PName;    // the employee's name in the voucher description
    QString CheckNum;
    int CheckDate = 0;
    QString Descr;
};

// One month's pay of an employee. DatePay is a date inside the month paid.
struct MonthlyPay
{
    int PID = 0;
    int DatePay = 0;
    int PayDate = 0;
    int Date1 = 0;
    int DateBase = 0;
    qint64 Base = 0, Att = 0, HouseAdd = 0, ChildAdd = 0, BoneAdd = 0, OtherAdd = 0; // additions
    qint64 OtherSub = 0, Bimeh = 0, Maliat = 0, PrePay = 0;                          // deductions
    PayingAccount Payment;

    // The additions less the deductions. Throws std::runtime_error when the
    // sum leaves the 64-bit range.
    qint64 net() const;
};

// An advance on the pay of the month of Date1.
struct Advance
{
    int PID = 0;
    int Date1 = 0;
    int Date2 = 0;
    qint64 Cost = 0;
    PayingAccount Payment;
};

// The writers of payroll, inside one posting's transaction. Each throws
// std::runtime_error with the reason on failure; the posting then rolls back.
class PayrollWriter
{
public:
    // The description of the rows that cancel an advance.
    static inline const QString AdvanceCancelDescription = QStringLiteral("انصراف از برداشت حقوق");

    explicit PayrollWriter(Posting &posting);

    // The next employee number: the highest plus 1, and 1000 when there is
    // no employee numbered 1000 or above.
    int GetNextPId();

    // Adds the employee with a ledger account of its own in the employees'
    // group (13), titled "FirstName LastName"; returns the new PID.
    int NewPersonel(const Employee &e);

    // Posts the pay in a new voucher and writes the pay row; returns the
    // voucher. Rows: the employee debited with the net pay, the paying
    // account (or 1801 and a cheque) credited, both described as
    // "بابت حقوق " + GetMonth(DatePay) + " " + PName. Base 5000, housing 300,
    // insurance 350, tax 100, advances 500 give rows of 4350 and -4350.
    int PersPay(const MonthlyPay &pay);

    // Removes the pay of the employee whose DatePay is `datePay`: its
    // voucher rows go to the trash as deleted and are removed (the header
    // stays), the pay row is deleted and the voucher's cheques get state 4.
    // Nothing when there is no such pay and none was read. Refused (throws)
    // when a cheque of the pay has left state 0, and with window message 121
    // when the month's pay no longer reads as `asRead` (kPayAsRead, "" for no
    // pay): another operator deleted it, or paid the month anew, since the
    // caller read it.
    void DeletePersPay(int pid, int datePay, const QString &asRead);

    // Records leave from date1 to date2.
    void NewPersFree(int pid, int date1, int date2, const QString &descr);

    // Posts the advance in a new voucher (rows as PersPay, described as
    // "بابت برداشت حقوق " + GetMonth(Date1) + " " + PName) and writes the
    // advance row; returns the voucher. The amount must be above 0 (0 marks
    // a cancelled advance).
    int NewPrePay(const Advance &a);

    // Cancels the advance: its voucher is reversed in place, its cheques get
    // state 3 and its Cost becomes 0. False, with nothing changed, when there
    // is no such advance, it is cancelled already, or one of its cheques has
    // left state 0.
    bool DelPrePay(int id);

private:
    // Writes rows 1 and 2 of a pay or an advance of amount `cost`, and the
    // cheque when the paying account is a bank's.
    void payRows(int sanadNum, const QString &descr, qint64 cost, const PayingAccount &pay);

    Posting &m_posting;
};

// Queries on payroll.

// The number of pay rows of the employee whose DatePay is `datePay`.
int PersPayExist(PeriodDb &db, int pid, int datePay);

// The sum of the employee's advances for the month of date1 (0 for none).
qint64 GetPrePersPay(PeriodDb &db, int pid, int date1);

// Attendance. Times are stored on the date 2000-01-01 with the time of day
// they were given (to the millisecond), so an arrival is found again by the
// time of day it was entered with, and equally by the stored value.

// The stored form of the time of day of `t`.
QString attendanceTime(const QDateTime &t);

// Opens an attendance row: arrival and departure both `iTime`, not completed.
void NewIO(PeriodDb &db, int pid, int date1, const QDateTime &iTime);

// Whether the attendance row of the employee, day and arrival exists.
bool IOExist(PeriodDb &db, int pid, int date1, const QDateTime &iTime);

// Completes the attendance row of the employee, day and arrival with the
// departure `oTime`; nothing when there is no such row.
void CompleteIO(PeriodDb &db, int pid, int date1, const QDateTime &iTime, const QDateTime &oTime);

} // namespace korvalis
