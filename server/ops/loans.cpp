// Loans received with their monthly instalments, and guarantees.

#include "server/posting/cheques/loans.h"

#include "common/core/numbers.h"
#include "server/db/sql/sqlrun.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/posting.h"
#include "server/session/tkorvalis.h"

using namespace Qt::StringLiterals;

namespace korvalis {

namespace ops {
namespace {

// Plans Xghest monthly instalments for the next loan (LoanId1 is not used).
void AddNewLoanGhestDet(TKorvalis &s, CallArgs &c)
{
    // The argument Xghest gives the number of instalments, GDatePay the first payment date and
    // GhestCost the amount of each one. They are committed as a plan before AddNewLoan is called.
    Posting p(s, c.operation());
    LoanWriter(p).AddNewLoanGhestDet(c.integer(u"Xghest"), c.integer(u"GDatePay"), c.real(u"GhestCost"));
    p.commit();
}

// One plan row, written as given.
void InsLoanGhestDet(TKorvalis &s, CallArgs &c)
{
    // LoanID and AghsatID are taken as given, so the caller chooses the instalment number. DatePay
    // is read as a date here, while AddNewLoanGhestDet takes its date as an integer.
    Posting p(s, c.operation());
    LoanWriter(p).InsLoanGhestDet(c.integer(u"LoanID"), c.integer(u"AghsatID"), c.real(u"GhestCost"),
                                  c.date(u"DatePay"));
    p.commit();
}

void AddNewLoan(TKorvalis &s, CallArgs &c)
{
    // The argument names do not match the field names. The replaced fields come from LoanId1,
    // MoienNo, SanadNum1 and AsRead, and Monde is read as an amount while the costs are read as
    // reals.
    const NewLoan loan{.LoanCost = c.real(u"LoanCost"),
                       .HesabNo = c.integer(u"HesabNo"),
                       .FinalCost = c.real(u"FinalCost"),
                       .AghsatNum = c.integer(u"AghsatNum"),
                       .CostBenefit = c.integer(u"CostBenefit"),
                       .LoanName = c.text(u"LoanName"),
                       .Descr = c.text(u"Descr"),
                       .Monde = c.amount(u"Monde"),
                       .replacedLoan = c.integer(u"LoanId1"),
                       .replacedMoien = c.integer(u"MoienNo"),
                       .replacedSanad = c.integer(u"SanadNum1"),
                       .replacedAsRead = c.text(u"AsRead")};
    Posting p(s, c.operation());
    LoanWriter(p).AddNewLoan(loan);
    p.commit();
}

void UpdateLoanGhest(TKorvalis &s, CallArgs &c)
{
    // MoienNo and Moien are two separate arguments that go into separate fields. The cheque fields
    // are filled whether or not IsCheck is set.
    const LoanPayment pay{.LoanID = c.integer(u"LoanID"),
                          .AghsatID = c.integer(u"AghsatID"),
                          .MoienNo = c.integer(u"MoienNo"),
                          .Ghest = c.real(u"Ghest"),
                          .Sood = c.real(u"Sood"),
                          .Completed = c.real(u"Completed"),
                          .Delay = c.integer(u"Delay"),
                          .DelayCost = c.real(u"DelayCost"),
                          .Descr = c.text(u"Descr"),
                          .Moien = c.integer(u"Moien"),
                          .PayDate = c.date(u"PayDate"),
                          .IsCheck = c.flag(u"IsCheck"),
                          .CheckNum = c.text(u"CheckNum"),
                          .CheckDate = c.date(u"CheckDate")};
    Posting p(s, c.operation());
    // AsRead travels beside the payment rather than inside it, as the instalment row the window
    // read.
    LoanWriter(p).UpdateLoanGhest(pay, c.text(u"AsRead"));
    p.commit();
}

// 1 while the instalment is unpaid, 0 once paid or when there is none.
void LoanGhestReminded(TKorvalis &s, CallArgs &c)
{
    // The placeholders bind in the order AghsatID then LoanID. Because the count is over unpaid
    // rows only, a paid or missing instalment both answer 0.
    c.setResult(
        queryValue(
            s.db(),
            uR"(SELECT COUNT(*) FROM "LoanGhest" WHERE "Payed" = 0 AND "AghsatID" = ? AND "LoanID" = ?)"_s,
            {c.integer(u"AghsatID"), c.integer(u"LoanID")})
            .toInt());
}

// The loan's payment vouchers stay.
void DeleteLoan(TKorvalis &s, CallArgs &c)
{
    // The voucher number and account go to the writer with AsRead. The writer deletes the loan,
    // and the existing comment notes that the payment vouchers are left in place.
    Posting p(s, c.operation());
    LoanWriter(p).DeleteLoan(c.integer(u"LoanID"), c.integer(u"MoienNo"), c.integer(u"SanadNum"),
                             c.text(u"AsRead"));
    p.commit();
}

// A guarantee by DUI: 1 deletes row Zemanatno, 2 rewrites it (both over the
// row as AsRead carries it), 3 adds one under the next number (the given one
// and AsRead are not used); anything else does nothing.
void AddNewZemanat(TKorvalis &s, CallArgs &c)
{
    const int dui = c.integer(u"DUI");
    // Values outside 1 to 3 return before any Posting exists, so no transaction is opened or
    // committed. For example, DUI 0 or 4 changes nothing and sets no answer.
    if (dui < 1 || dui > 3)
        return;
    // Built for every case, although the delete case (DUI 1) never uses it. Cost is rounded with
    // roundAmount before any write.
    const Guarantee g{.ZemanatName = c.text(u"ZemanatName"),
                      .Kind = c.integer(u"Kind"),
                      .CtrlIO = c.flag(u"CtrlIO"),
                      .CheckNum = c.text(u"CheckNum"),
                      .Cost = roundAmount(c.real(u"Cost")),
                      .Date1 = c.date(u"Date1"),
                      .ReturnDate1 = c.integer(u"ReturnDate1"),
                      .ReturnDate2 = c.integer(u"ReturnDate2"),
                      .Descr = c.text(u"Descr"),
                      .CID = c.integer(u"CID"),
                      .CName = c.text(u"CName")};
    Posting p(s, c.operation());
    // One writer serves all three cases in a single Posting, so each case is committed on its own
    // by the commit below.
    LoanWriter w(p);
    if (dui == 1)
        w.DeleteZemanat(c.integer(u"Zemanatno"), c.text(u"AsRead"));
    else if (dui == 2)
        w.UpdateZemanat(c.integer(u"Zemanatno"), g, c.text(u"AsRead"));
    else
        w.AddZemanat(g);
    p.commit();
}

} // namespace
} // namespace ops

void registerLoans(Dispatcher &d)
{
    Registrar r(d, Area::Loans);
    // Only this operation is registered with Registrar::LogFailure. The others in this area use
    // the default.
    r.add(u"AddNewLoanGhestDet", ops::AddNewLoanGhestDet, Registrar::LogFailure);
    r.add(u"InsLoanGhestDet", ops::InsLoanGhestDet);
    r.add(u"AddNewLoan", ops::AddNewLoan);
    r.add(u"UpdateLoanGhest", ops::UpdateLoanGhest);
    r.add(u"LoanGhestReminded", ops::LoanGhestReminded);
    r.add(u"DeleteLoan", ops::DeleteLoan);
    r.add(u"AddNewZemanat", ops::AddNewZemanat);
}

} // namespace korvalis
