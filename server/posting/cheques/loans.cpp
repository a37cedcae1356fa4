/*
 * Writes loans, their instalment plans, instalment payments and guarantees inside a posting's
 * transaction. A plan is drafted in LoanGhestDet by AddNewLoanGhestDet or InsLoanGhestDet, and a
 * process-wide map keyed by the session object records which draft rows each connection wrote,
 * changed only after commit, so that a connection's next plan removes its own earlier draft.
 * AddNewLoan then copies every draft row into LoanGhest for the new loan, empties LoanGhestDet and
 * clears the map after commit. Deletions, payments and guarantee changes first check that the rows
 * still read as the window read them, refusing before anything is written.
 */
#include "server/posting/cheques/loans.h"

#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "platform/core/asread.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/cheques/payrollcheques.h"
#include "server/posting/ledger/chartaccounts.h"
#include "server/posting/posting.h"
#include "server/posting/rowsasread.h"

#include <QSqlQuery>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace korvalis {

namespace {

using PlanKey = std::pair<int, int>; // LoanID, AghsatID

// The plan rows each connection wrote and no loan has taken yet. The key is
// the session object; a later session at the same address only inherits rows
// whose connection is gone.
std::mutex g_planMutex;
// Every read and write of this map holds g_planMutex, since sessions run their commits on
// different threads of the same process.
std::map<const TKorvalis *, std::vector<PlanKey>> g_planRows;

// Returns a copy, so the caller can run SQL over the rows without holding the lock.
std::vector<PlanKey> planRowsOf(const TKorvalis &session)
{
    std::lock_guard guard(g_planMutex);
    const auto it = g_planRows.find(&session);
    return it == g_planRows.end() ? std::vector<PlanKey>{} : it->second;
}

// Replaces the session's whole list, dropping any row recorded for it before.
void setPlanRows(const TKorvalis &session, std::vector<PlanKey> rows)
{
    std::lock_guard guard(g_planMutex);
    g_planRows[&session] = std::move(rows);
}

// Once a loan has taken the plan, LoanGhestDet is empty, so no connection has draft rows left to
// remove.
void forgetAllPlanRows()
{
    std::lock_guard guard(g_planMutex);
    g_planRows.clear();
}

// On an empty table MAX reads as NULL, which toInt turns into 0, giving 1.
int maxPlusOne(PeriodDb &db, const QString &sql)
{
    return queryValue(db, sql).toInt() + 1;
}

} // namespace

// Advances a yyyymmdd date by one month, rolling the year after month 12 and clamping the day to
// the target month's length from jalaliMonthDays: 14020615 gives 14020715, and 14021220 gives
// 14030120.
int nextPlanDate(int date)
{
    int year = date / 10000;
    int month = date / 100 % 100 + 1;
    int day = date % 100;
    if (month > 12) {
        month = 1;
        ++year;
    }
    if (month >= 1 && month <= 12)
        day = qMin(day, jalaliMonthDays(year, month));
    return year * 10000 + month * 100 + day;
}

namespace {

// Remembers a plan row (LoanID, AghsatID) the connection wrote, so that its
// next plan removes it.
void rememberPlanRow(const TKorvalis &session, int loanId, int aghsatId)
{
    std::lock_guard guard(g_planMutex);
    g_planRows[&session].emplace_back(loanId, aghsatId);
}

} // namespace

LoanWriter::LoanWriter(Posting &posting) : m_posting(posting) {}

int LoanWriter::nextLoanId()
{
    return maxPlusOne(m_posting.db(), uR"(SELECT MAX("LoanID") FROM "Loan")"_s);
}

// Deletes the connection's earlier draft rows, then writes count instalments of the same rounded
// cost one month apart, all under the number the next loan would take. The written list replaces
// the connection's record only after commit, so a rolled-back plan leaves the previous record in
// place.
void LoanWriter::AddNewLoanGhestDet(int count, int firstDate, double ghestCost)
{
    PeriodDb &db = m_posting.db();
    for (const PlanKey &k : planRowsOf(m_posting.session()))
        runSql(db, uR"(DELETE FROM "LoanGhestDet" WHERE "LoanID" = ? AND "AghsatID" = ?)"_s,
               {k.first, k.second});
    const int loanId = nextLoanId();
    const qint64 cost = roundAmount(ghestCost);
    std::vector<PlanKey> written;
    int date = firstDate;
    for (int i = 0; i < count; ++i) {
        // Each AghsatID is one above the table's maximum at that moment, so numbering continues
        // past other connections' drafts: with a maximum of 7 and count 3, the rows get 8, 9 and
        // 10.
        const int aghsatId = maxPlusOne(db, uR"(SELECT MAX("AghsatID") FROM "LoanGhestDet")"_s);
        runSql(
            db,
            uR"(INSERT INTO "LoanGhestDet" ("LoanID", "AghsatID", "GhestCost", "DatePay") VALUES (?, ?, ?, ?))"_s,
            {loanId, aghsatId, cost, date});
        written.emplace_back(loanId, aghsatId);
        date = nextPlanDate(date);
    }
    // Only the address is captured; the map keys on it when the commit runs.
    const TKorvalis *session = &m_posting.session();
    m_posting.afterCommit([session, written] { setPlanRows(*session, written); });
}

// Adds a single draft row; after commit it is appended to the connection's record rather than
// replacing it.
void LoanWriter::InsLoanGhestDet(int loanId, int aghsatId, double ghestCost, int datePay)
{
    runSql(
        m_posting.db(),
        uR"(INSERT INTO "LoanGhestDet" ("LoanID", "AghsatID", "GhestCost", "DatePay") VALUES (?, ?, ?, ?))"_s,
        {loanId, aghsatId, roundAmount(ghestCost), datePay});
    const TKorvalis *session = &m_posting.session();
    m_posting.afterCommit([session, loanId, aghsatId] { rememberPlanRow(*session, loanId, aghsatId); });
}

namespace {

// Refuses unless loan loanId is in the books with that account and voucher
// and its instalments read as `asRead`.
void requireLoanAsRead(PeriodDb &db, int loanId, int moienNo, int sanadNum, const QString &asRead)
{
    // The loan row must still carry the account and voucher the caller names, or nothing is
    // checked further and the save is refused.
    if (!queryValue(db, uR"(SELECT 1 FROM "Loan" WHERE "LoanID" = ? AND "MoienNo" = ? AND "SanadNum" = ?)"_s,
                    {loanId, moienNo, sanadNum})
             .isValid())
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"وام %1 با اين حساب و سند در دفاتر نيست (ممكن است كاربر ديگري آن را حذف يا جايگزين كرده "
            u"باشد)،"_s.arg(loanId),
            u"There is no loan %1 with account %2 and voucher %3: nothing is written"_s.arg(loanId)
                .arg(moienNo)
                .arg(sanadNum));
    const RowsAsRead instalments{"LoanGhest", {{"LoanID", loanId}}, kLoanInstalmentAsRead, "\"AghsatID\""};
    // requireRowsAsRead runs only when the instalments read differently; a loan with no instalment
    // rows reads as an empty string here.
    if (rowsAsRead(db, instalments).value_or(QString()) != asRead)
        requireRowsAsRead(db, instalments, asRead, u"اقساط وام %1"_s.arg(loanId), u"Loan %1"_s.arg(loanId));
}

} // namespace

// The check comes first, so RemoveLoan deletes nothing when the loan was changed or replaced in
// between.
void LoanWriter::DeleteLoan(int loanId, int moienNo, int sanadNum, const QString &asRead)
{
    requireLoanAsRead(m_posting.db(), loanId, moienNo, sanadNum, asRead);
    RemoveLoan(loanId, moienNo, sanadNum);
}

void LoanWriter::RemoveLoan(int loanId, int moienNo, int sanadNum)
{
    PeriodDb &db = m_posting.db();
    VoucherWriter v(m_posting);
    // The loan's voucher goes to the trash and its rows are deleted before the loan and its
    // instalments.
    v.SendSanadToTrash(sanadNum, 1);
    v.DeleteSanadDetail(sanadNum);
    runSql(db, uR"(DELETE FROM "Loan" WHERE "LoanID" = ?)"_s, {loanId});
    runSql(db, uR"(DELETE FROM "LoanGhest" WHERE "LoanID" = ?)"_s, {loanId});
    // The account stays while a voucher row (an instalment's payment) uses it.
    if (queryValue(db, uR"(SELECT 1 FROM "AccDetail" WHERE "MoienNo" = ? LIMIT 1)"_s, {moienNo}).isValid())
        return;
    // A failing delete of the account is swallowed, so the loan's removal is not undone by it.
    try {
        runSql(db, uR"(DELETE FROM "Moien" WHERE "Moien" = ?)"_s, {moienNo});
    } catch (const std::runtime_error &) {
        // An account the database will not let go stays; the loan is gone.
    }
}

// Draws the voucher and loan numbers, deletes any loan being replaced, opens a new account under
// the loans collection and writes the loan with its two-row voucher. It then turns the whole draft
// plan into the loan's instalments.
int LoanWriter::AddNewLoan(const NewLoan &loan)
{
    PeriodDb &db = m_posting.db();
    VoucherWriter v(m_posting);
    const int sanad = v.NewSanadRecord();
    // The number is taken before a replaced loan is deleted, so removing the highest-numbered loan
    // does not lower it.
    const int loanId = nextLoanId();
    if (loan.replacedLoan != 0)
        DeleteLoan(loan.replacedLoan, loan.replacedMoien, loan.replacedSanad, loan.replacedAsRead);
    const int moien = ChartWriter(m_posting).NewMoien(FixedColl::Loans, loan.LoanName);
    runNamedSql(db,
                uR"(INSERT INTO "Loan" ("LoanID", "LoanCost", "HesabNo", "FinalCost", "AghsatNum", "SanadNum",
            "LoanName", "Descr", "MoienNo", "CostBenefit")
            VALUES (:LoanID, :LoanCost, :HesabNo, :FinalCost, :AghsatNum, :SanadNum, :LoanName, :Descr,
            :MoienNo, :CostBenefit))"_s,
                {{u"LoanID", loanId},
                 {u"LoanCost", roundAmount(loan.LoanCost)},
                 {u"HesabNo", loan.HesabNo},
                 {u"FinalCost", roundAmount(loan.FinalCost)},
                 {u"AghsatNum", loan.AghsatNum},
                 {u"SanadNum", sanad},
                 {u"LoanName", loan.LoanName},
                 {u"Descr", loan.Descr},
                 {u"MoienNo", moien},
                 {u"CostBenefit", loan.CostBenefit}});
    // Adds Monde to the plan row whose AghsatID equals the instalment count under the new loan's
    // number; when no row matches, nothing changes.
    runSql(
        db,
        uR"(UPDATE "LoanGhestDet" SET "GhestCost" = "GhestCost" + ? WHERE "LoanID" = ? AND "AghsatID" = ?)"_s,
        {loan.Monde, loanId, loan.AghsatNum});
    // Row 1 debits HesabNo and row 2 credits the new loan account by the same rounded amount, so
    // the voucher balances; the description is Descr*LoanName*.
    const qint64 cost = roundAmount(loan.LoanCost);
    const QString descr = loan.Descr + u"*"_s + loan.LoanName + u"*"_s;
    v.AccDetailAddRecord(sanad, 1, descr, cost, 0, loan.HesabNo);
    v.AccDetailAddRecord(sanad, 2, descr, -cost, 0, moien);

    // The plan is read into memory in full before the inserts run on the same database.
    QSqlQuery plan =
        runSql(db, uR"(SELECT "AghsatID", "GhestCost", "DatePay" FROM "LoanGhestDet" ORDER BY "AghsatID")"_s);
    std::vector<QVariantList> rows;
    while (plan.next())
        rows.push_back({plan.value(0), plan.value(1), plan.value(2)});
    // Every draft row, whichever connection wrote it, becomes an unpaid instalment of this loan
    // with LoanInterest as its interest account.
    for (const QVariantList &r : rows)
        runSql(
            db,
            uR"(INSERT INTO "LoanGhest" ("AghsatID", "LoanID", "DatePay", "PayDate", "GhestCost", "SanadNum",
"Delay", "DelayCost", "Payed", "CheckNum", "Descr", "Completed", "SoodMoien")
VALUES (?, ?, ?, 0, ?, 0, 0, 0, 0, '', '', 0, ?))"_s,
            {r.at(0), loanId, r.at(2), r.at(1), FixedMoien::LoanInterest});
    runSql(db, uR"(DELETE FROM "LoanGhestDet")"_s);
    m_posting.afterCommit(forgetAllPlanRows);
    return loanId;
}

// Refuses when the instalment is gone or reads otherwise than asRead. It then writes a voucher
// debiting the principal to MoienNo and the interest to LoanInterest, credits their sum, and marks
// the instalment paid with that voucher, answering its number.
int LoanWriter::UpdateLoanGhest(const LoanPayment &pay, const QString &asRead)
{
    PeriodDb &db = m_posting.db();
    if (!queryValue(db, uR"(SELECT 1 FROM "LoanGhest" WHERE "LoanID" = ? AND "AghsatID" = ?)"_s,
                    {pay.LoanID, pay.AghsatID})
             .isValid())
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"قسط %1 وام شماره %2 در دفتر نيست؛ ممكن است كاربر ديگري آن را حذف كرده باشد،"_s.arg(pay.AghsatID)
                .arg(pay.LoanID),
            QStringLiteral("Loan %1 has no instalment %2").arg(pay.LoanID).arg(pay.AghsatID));
    requireRowsAsRead(
        db, {"LoanGhest", {{"LoanID", pay.LoanID}, {"AghsatID", pay.AghsatID}}, kLoanInstalmentAsRead},
        asRead, u"قسط %1 وام %2"_s.arg(pay.AghsatID).arg(pay.LoanID),
        u"Instalment %1 of loan %2"_s.arg(pay.AghsatID).arg(pay.LoanID));
    VoucherWriter v(m_posting);
    const int sanad = v.NewSanadRecord();
    const qint64 ghest = roundAmount(pay.Ghest);
    const qint64 sood = roundAmount(pay.Sood);
    // The credit is the sum of the two rounded debits, so the voucher balances.
    const qint64 total = ghest + sood;
    v.AccDetailAddRecord(sanad, 1, pay.Descr, ghest, 0, pay.MoienNo);
    v.AccDetailAddRecord(sanad, 2, pay.Descr, sood, 0, FixedMoien::LoanInterest);
    // Only a cheque drawn on a bank account goes through ChequesPayable; the issued cheque carries
    // the voucher's number and the same total, so the cheque and its credit row agree.
    if (pay.IsCheck && MoienIsBank(db, pay.Moien) > 0) {
        v.AccDetailAddRecord(sanad, 3, pay.Descr, -total, 0, FixedMoien::ChequesPayable);
        PaymentCheques(m_posting).AddCheckOut({.BankNo = GetMoienBankNo(db, pay.Moien),
                                               .Cost = total,
                                               .CheckNum = pay.CheckNum,
                                               .PDate = m_posting.documentDate(),
                                               .PassDate = pay.CheckDate,
                                               .Descr = QStringLiteral("بابت قسط"),
                                               .CMoien = pay.MoienNo,
                                               .CTafzili = 0,
                                               .SanadNum = sanad});
    } else {
        // Otherwise the account paid from is credited directly.
        v.AccDetailAddRecord(sanad, 3, pay.Descr, -total, 0, pay.Moien);
    }
    runNamedSql(db, uR"(UPDATE "LoanGhest" SET "PayDate" = :PayDate, "SanadNum" = :SanadNum, "Delay" = :Delay,
            "DelayCost" = :DelayCost, "Payed" = 1, "Descr" = :Descr, "Completed" = :Completed
            WHERE "LoanID" = :LoanID AND "AghsatID" = :AghsatID)"_s,
                {{u"PayDate", pay.PayDate},
                 {u"SanadNum", sanad},
                 {u"Delay", pay.Delay},
                 {u"DelayCost", roundAmount(pay.DelayCost)},
                 {u"Descr", pay.Descr},
                 {u"Completed", roundAmount(pay.Completed)},
                 {u"LoanID", pay.LoanID},
                 {u"AghsatID", pay.AghsatID}});
    return sanad;
}

namespace {

// The guarantee's values by the names of its columns, and its number.
QList<SqlArg> guaranteeValues(int zemanatNo, const Guarantee &g)
{
    return {{u"ZemanatNo", zemanatNo},
            {u"ZemanatName", g.ZemanatName},
            {u"Kind", g.Kind},
            {u"CtrlIO", g.CtrlIO},
            {u"CheckNum", g.CheckNum},
            {u"Cost", g.Cost},
            {u"Date1", g.Date1},
            {u"ReturnDate1", g.ReturnDate1},
            {u"ReturnDate2", g.ReturnDate2},
            {u"Descr", g.Descr},
            {u"CID", g.CID},
            {u"Cname", g.CName}};
}

} // namespace

// Numbers the guarantee one above the current maximum, or 1 in an empty table, and answers that
// number.
int LoanWriter::AddZemanat(const Guarantee &g)
{
    PeriodDb &db = m_posting.db();
    const int number =
        queryValue(db, uR"(SELECT COALESCE(MAX("ZemanatNo"), 0) + 1 FROM "Zemanat")"_s).toInt();
    runNamedSql(db,
                uR"(INSERT INTO "Zemanat" ("ZemanatNo", "ZemanatName", "Kind", "CtrlIO", "CheckNum", "Cost",
            "Date1", "ReturnDate1", "ReturnDate2", "Descr", "CID", "Cname")
            VALUES (:ZemanatNo, :ZemanatName, :Kind, :CtrlIO, :CheckNum, :Cost, :Date1, :ReturnDate1,
            :ReturnDate2, :Descr, :CID, :Cname))"_s,
                guaranteeValues(number, g));
    return number;
}

namespace {

void requireGuaranteeAsRead(PeriodDb &db, int zemanatNo, const QString &asRead)
{
    requireRowsAsRead(db, {"Zemanat", {{"ZemanatNo", zemanatNo}}, kGuaranteeAsRead}, asRead,
                      u"ضمانت %1"_s.arg(zemanatNo), u"Guarantee %1"_s.arg(zemanatNo));
}

} // namespace

// The check runs before the update, so a guarantee changed or deleted by another operator is not
// overwritten.
void LoanWriter::UpdateZemanat(int zemanatNo, const Guarantee &g, const QString &asRead)
{
    requireGuaranteeAsRead(m_posting.db(), zemanatNo, asRead);
    runNamedSql(m_posting.db(),
                uR"(UPDATE "Zemanat" SET "ZemanatName" = :ZemanatName, "Kind" = :Kind, "CtrlIO" = :CtrlIO,
            "CheckNum" = :CheckNum, "Cost" = :Cost, "Date1" = :Date1, "ReturnDate1" = :ReturnDate1,
            "ReturnDate2" = :ReturnDate2, "Descr" = :Descr, "CID" = :CID, "Cname" = :Cname
            WHERE "ZemanatNo" = :ZemanatNo)"_s,
                guaranteeValues(zemanatNo, g));
}

// The same check guards the delete, so a guarantee corrected since the window read it stays.
void LoanWriter::DeleteZemanat(int zemanatNo, const QString &asRead)
{
    requireGuaranteeAsRead(m_posting.db(), zemanatNo, asRead);
    runSql(m_posting.db(), uR"(DELETE FROM "Zemanat" WHERE "ZemanatNo" = ?)"_s, {zemanatNo});
}

} // namespace korvalis
