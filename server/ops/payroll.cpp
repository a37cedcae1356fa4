// Personnel, monthly pay, advances on pay, leave and attendance. Pay and
// advances are posted as vouchers: the employee's own ledger account is
// debited, the cash box or bank that pays credited (a bank pays by cheque).

#include "server/posting/people/payroll.h"

#include "server/db/refusals/refusal.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/posting.h"
#include "server/session/tkorvalis.h"

#include <limits>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace ops {
namespace {

// Employee is filled one field at a time. Gender is read as a flag, Base as an amount and Date1 as
// an integer.
void NewPersonel(TKorvalis &s, CallArgs &c)
{
    Employee e;
    e.LastName = c.text(u"LastName");
    e.FirstName = c.text(u"FirstName");
    e.FName = c.text(u"FName");
    e.ShNo = c.text(u"ShNo");
    e.Gender = c.flag(u"Gender");
    e.Semat = c.text(u"Semat");
    e.Subject = c.text(u"Subject");
    e.Base = c.amount(u"Base");
    e.Addr = c.text(u"Addr");
    e.Date1 = c.integer(u"Date1");
    Posting p(s, c.operation());
    // The writer returns the new personnel id, which is answered only after commit.
    const int pid = PayrollWriter(p).NewPersonel(e);
    p.commit();
    c.setResult(pid);
}

// A date that travels as text (the digits of yyyymmdd).
int dateText(const CallArgs &c, QStringView name)
{
    // c.amount reads the value as a 64-bit integer. It is refused when negative or above the int
    // maximum. For example, 3000000000 exceeds 2147483647 and fails the call instead of being
    // truncated.
    const qint64 date = c.amount(name);
    if (date < 0 || date > std::numeric_limits<int>::max())
        refuse(QStringLiteral("%1 is not a valid date for %2").arg(c.text(name), name));
    return int(date);
}

// The paying side of a pay or an advance; the detail account of the paying
// cash box comes under the name the operation gives it.
PayingAccount payingAccount(const CallArgs &c, QStringView tafziliName)
{
    // Pay and advances share this helper. Only the detail account's argument name differs:
    // STafzili for pay, SenderTafzili for an advance.
    PayingAccount pay;
    pay.PMoien = c.integer(u"PMoien");
    pay.SMoien = c.integer(u"SMoien");
    pay.STafzili = c.integer(tafziliName);
    pay.PName = c.text(u"PName");
    pay.CheckNum = c.text(u"CheckNum");
    pay.CheckDate = c.integer(u"CheckDate");
    pay.Descr = c.text(u"Descr");
    return pay;
}

void PersPay(TKorvalis &s, CallArgs &c)
{
    // Only DateBase goes through dateText. DatePay, PayDate and Date1 are read as plain integers.
    MonthlyPay pay;
    pay.PID = c.integer(u"PID");
    pay.DatePay = c.integer(u"DatePay");
    pay.PayDate = c.integer(u"PayDate");
    pay.Date1 = c.integer(u"Date1");
    pay.DateBase = dateText(c, u"DateBase");
    pay.Base = c.amount(u"Base");
    pay.Att = c.amount(u"Att");
    pay.HouseAdd = c.amount(u"HouseAdd");
    pay.ChildAdd = c.amount(u"ChildAdd");
    pay.BoneAdd = c.amount(u"BoneAdd");
    pay.OtherAdd = c.amount(u"OtherAdd");
    pay.OtherSub = c.amount(u"OtherSub");
    pay.Bimeh = c.amount(u"Bimeh");
    pay.Maliat = c.amount(u"Maliat");
    pay.PrePay = c.amount(u"PrePay");
    pay.Payment = payingAccount(c, u"STafzili");
    Posting p(s, c.operation());
    // The writer returns the voucher number of the pay posting, and that number is the answer.
    const int sanad = PayrollWriter(p).PersPay(pay);
    p.commit();
    c.setResult(sanad);
}

void PersPayExist(TKorvalis &s, CallArgs &c)
{
    // Qualified because the handler has the same name as the lookup it calls.
    c.setResult(korvalis::PersPayExist(s.db(), c.integer(u"PID"), c.integer(u"Date1")));
}

void DeletePersPay(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    // Dt and AsRead identify the pay row as the window read it.
    PayrollWriter(p).DeletePersPay(c.integer(u"PID"), c.integer(u"Dt"), c.text(u"AsRead"));
    p.commit();
}

void NewPersFree(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    // The leave period runs from Date1 to Date2 with a description. The operation sets no answer.
    PayrollWriter(p).NewPersFree(c.integer(u"PID"), c.integer(u"Date1"), c.integer(u"Date2"),
                                 c.text(u"Descr"));
    p.commit();
}

void GetPrePersPay(TKorvalis &s, CallArgs &c)
{
    // The amount is answered as text, through QString::number.
    c.setResult(QString::number(korvalis::GetPrePersPay(s.db(), c.integer(u"PID"), c.integer(u"Date1"))));
}

void NewPrePay(TKorvalis &s, CallArgs &c)
{
    // Cost is an amount, and Date1 and Date2 are plain integers. The paying side uses
    // SenderTafzili.
    Advance a;
    a.PID = c.integer(u"PID");
    a.Date1 = c.integer(u"Date1");
    a.Date2 = c.integer(u"Date2");
    a.Cost = c.amount(u"Cost");
    a.Payment = payingAccount(c, u"SenderTafzili");
    Posting p(s, c.operation());
    const int sanad = PayrollWriter(p).NewPrePay(a);
    p.commit();
    c.setResult(sanad);
}

// Unlocked, like the other reversals; answers whether the advance was
// cancelled.
void DelPrePay(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    // Commit happens only when the writer reports a cancellation. Otherwise nothing is committed
    // and the answer is false.
    const bool cancelled = PayrollWriter(p).DelPrePay(c.integer(u"ID"));
    if (cancelled)
        p.commit();
    c.setResult(cancelled);
}

void NewIO(TKorvalis &s, CallArgs &c)
{
    // Attendance is written straight to the period database without a Posting, so there is no
    // commit step here.
    korvalis::NewIO(s.db(), c.integer(u"PID"), c.integer(u"Date1"), c.dateTime(u"ITime"));
}

void IOExist(TKorvalis &s, CallArgs &c)
{
    // Answers the lookup's result for this person, day and entry time.
    c.setResult(korvalis::IOExist(s.db(), c.integer(u"PID"), c.integer(u"Date1"), c.dateTime(u"ITime")));
}

void CompleteIO(TKorvalis &s, CallArgs &c)
{
    // The entry time ITime identifies the attendance row and OTime completes it. The row is
    // written directly, as in NewIO.
    korvalis::CompleteIO(s.db(), c.integer(u"PID"), c.integer(u"Date1"), c.dateTime(u"ITime"),
                         c.dateTime(u"OTime"));
}

} // namespace
} // namespace ops

void registerPayroll(Dispatcher &d)
{
    // Each operation name maps to the handler with the same name in this file.
    Registrar r(d, Area::Payroll);
    r.add(u"NewPersonel", ops::NewPersonel);
    r.add(u"PersPay", ops::PersPay);
    r.add(u"PersPayExist", ops::PersPayExist);
    r.add(u"NewPersFree", ops::NewPersFree);
    r.add(u"DeletePersPay", ops::DeletePersPay);
    r.add(u"GetPrePersPay", ops::GetPrePersPay);
    r.add(u"NewPrePay", ops::NewPrePay);
    r.add(u"DelPrePay", ops::DelPrePay);
    r.add(u"NewIO", ops::NewIO);
    r.add(u"IOExist", ops::IOExist);
    r.add(u"CompleteIO", ops::CompleteIO);
}

} // namespace korvalis
