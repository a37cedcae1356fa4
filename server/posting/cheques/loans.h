#pragma once

#include <QString>
#include <QtGlobal>

namespace korvalis {

class Posting;
class TKorvalis;

// A loan the business receives, as AddNewLoan writes it.
struct NewLoan
{
    double LoanCost = 0;  // the amount received
    int HesabNo = 0;      // the ledger account that received it
    double FinalCost = 0; // the total to repay
    int AghsatNum = 0;    // the number of instalments
    int CostBenefit = 0;  // stored only
    QString LoanName;     // also the title of the loan's own ledger account
    QString Descr;
    qint64 Monde = 0; // added to the last instalment
    // The loan replaced by this one (0: none), with its ledger account, its
    // voucher and its instalments as the caller read them
    // (kLoanInstalmentAsRead).
    int replacedLoan = 0;
    int replacedMoien = 0;
    int replacedSanad = 0;
    QString replacedAsRead;
};

// The payment of one loan instalment.
struct LoanPayment
{
    int LoanID = 0;
    int AghsatID = 0;
    int MoienNo = 0;  // the loan's own ledger account
    double Ghest = 0; // principal part
    double Sood = 0;  // interest part
    double Completed = 0;
    int Delay = 0;
    double DelayCost = 0; // stored, not posted
    QString Descr;
    int Moien = 0; // the paying account (cash, bank)
    int PayDate = 0;
    bool IsCheck = false; // pay by an issued cheque when Moien is a bank's
    QString CheckNum;
    int CheckDate = 0;
};

// A guarantee given or received (a cheque, a promissory note) as the
// guarantees window sends it.
struct Guarantee
{
    QString ZemanatName;
    int Kind = 0;
    bool CtrlIO = false;
    QString CheckNum;
    qint64 Cost = 0;
    int Date1 = 0;
    int ReturnDate1 = 0;
    int ReturnDate2 = 0;
    QString Descr;
    int CID = 0;
    QString CName;
};

// Loans, their instalment plans and their payments, inside one posting's
// transaction. Each method throws std::runtime_error with the reason on
// failure; the posting then rolls back.
//
// The plan being prepared is the table LoanGhestDet, one for the whole
// database; the next AddNewLoan turns all its rows into the new loan's
// instalments. A connection that prepares a plan again first removes the
// rows it planned before, so an abandoned plan never reaches the next loan.
class LoanWriter
{
public:
    explicit LoanWriter(Posting &posting);

    // The number the next loan gets: the highest LoanID plus 1.
    int nextLoanId();

    // Plans `count` monthly instalments of `ghestCost` (rounded to a whole
    // amount) for the next loan, the first due on `firstDate`, each next one
    // on the same day of the following month, the day kept inside the month
    // (1403/06/31 -> 1403/07/30). The connection's earlier plan rows go
    // first; the rows are remembered as the connection's once the posting
    // commits.
    void AddNewLoanGhestDet(int count, int firstDate, double ghestCost);

    // One plan row written as given (the amount rounded to a whole amount),
    // remembered as the connection's once the posting commits.
    // Example: InsLoanGhestDet(3, 2, 1500.4, 14050301) writes (3, 2, 1500, 14050301).
    void InsLoanGhestDet(int loanId, int aghsatId, double ghestCost, int datePay);

    // Writes voucher header, loan account (group 60, titled LoanName), loan
    // row, the voucher rows (HesabNo debit, loan account credit, LoanCost
    // rounded) and the plan rows as the loan's instalments; empties the plan.
    // A replaced loan is removed first (RemoveLoan). Answers the loan number.
    int AddNewLoan(const NewLoan &loan);

    // Pays an instalment under a new voucher: the loan account debited with
    // the principal, 6101 with the interest, the paying account (1801 and an
    // issued cheque when paid by cheque from a bank's account) credited with
    // their sum. Refuses an instalment the loan does not have, and one that
    // no longer reads as `asRead` (kLoanInstalmentAsRead: another operator
    // paid it since the caller read it; paying again over a payment read is
    // allowed and posts another voucher). Answers the voucher number.
    int UpdateLoanGhest(const LoanPayment &pay, const QString &asRead);

    // Removes a loan: its voucher's rows go to the trash as replaced and are
    // deleted (the header stays), its row and its instalments are deleted,
    // and its ledger account too, unless a voucher row still uses it (a
    // payment of an instalment). Refused with window message 121 when the
    // loan is not in the books with that account and voucher (another
    // operator removed or replaced it), or its instalments no longer read as
    // `asRead` (kLoanInstalmentAsRead: a payment the caller did not see).
    void DeleteLoan(int loanId, int moienNo, int sanadNum, const QString &asRead);

    // Guarantees: a new one under the next number (the highest ZemanatNo plus
    // 1, drawn inside the posting's transaction, so two clients at once never
    // draw the same), answered; one rewritten or deleted by its number over
    // the guarantee as its caller read it (`asRead`, kGuaranteeAsRead): one
    // another operator changed or deleted since is refused with window
    // message 121.
    // Example: guarantees 1 and 4 exist; AddZemanat(g) writes and answers 5.
    int AddZemanat(const Guarantee &g);
    void UpdateZemanat(int zemanatNo, const Guarantee &g, const QString &asRead);
    void DeleteZemanat(int zemanatNo, const QString &asRead);

private:
    // The removal itself, once the loan is known to be as read.
    void RemoveLoan(int loanId, int moienNo, int sanadNum);

    Posting &m_posting;
};

// The next date of a loan plan: the same day of the following month, kept
// inside the month's length (14030631 -> 14030730; 14031230 -> 14040130).
int nextPlanDate(int date);

} // namespace korvalis
