// Loans over the socket: the plan and its dates, a plan prepared again, the
// loan with its voucher, account and instalments, payments in cash and by
// cheque, replacement and removal; guarantees.

#include "platform/core/namedsemaphore.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace korvalis;
using namespace korvalis::test;

namespace {

// Ledger account that init inserts in group 40 and ties to bank kBankNo. Paying an instalment from
// it with the cheque flag set issues a cheque, as loanPaymentsRemoval shows.
constexpr int kBankMoien = 4001;
// Bank number that init gives the row whose Moien is kBankMoien; the CheckOut row of a cheque
// payment carries it.
constexpr int kBankNo = 7;

} // namespace

// Each slot starts from the fresh database that init builds. The helpers below fix every wire
// argument except the ones a test varies. Every changing call also carries a string read from the
// database, which changedSinceRead uses to show that a stale read is refused.
class TstLoans : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // Sends one plan of `count` instalments of `cost`, the first due on `first`. The trailing 0
    // goes to the server unchanged. planDates shows a cost of 1000.5 stored as 1000.
    void plan(WireClient &c, int count, int first, double cost)
    {
        call(c, QStringLiteral("AddNewLoanGhestDet"), {count, first, cost, 0});
    }

    // A loan's instalments, or one of them, as a caller reads them.
    QString loanAsRead(int loan)
    {
        // Every instalment row of the loan in AghsatID order, formatted by kLoanInstalmentAsRead.
        // This whole-loan string is what DeleteLoan and a replacing AddNewLoan carry.
        return asReadOf(m_f, "LoanGhest", kLoanInstalmentAsRead, QStringLiteral("LoanID = ?"), {loan},
                        QStringLiteral("AghsatID"));
    }
    QString instalmentAsRead(int loan, int ghestNo)
    {
        // The single row that UpdateLoanGhest carries as its caller's read of the instalment being
        // paid.
        return asReadOf(m_f, "LoanGhest", kLoanInstalmentAsRead,
                        QStringLiteral("LoanID = ? AND AghsatID = ?"), {loan, ghestNo});
    }
    QString guaranteeAsRead(int no)
    {
        // The read of a guarantee number. For a new guarantee (number 0, or a number with no row)
        // it reads no row and is sent all the same.
        return asReadOf(m_f, "Zemanat", kGuaranteeAsRead, QStringLiteral("ZemanatNo = ?"), {no});
    }

    // A new loan; one replacing loan `replaced` carries it as read now,
    // unless `read` gives what was read before.
    void newLoan(WireClient &c, double cost, int instalments, const QString &monde, int replaced = 0,
                 int replacedMoien = 0, int replacedSanad = 0, const QString *read = nullptr)
    {
        // The wire order, as loanPaymentsRemoval reads it back, is cost, HesabNo 1001, FinalCost,
        // instalment count, replaced account, CostBenefit 300, name, description, replaced loan,
        // monde, replaced voucher and read. A cost of 3000.4 gives LoanCost 3000 and FinalCost
        // 3300 (3000.4 × 1.1 = 3300.44). The read is `read` if it is given, otherwise the replaced
        // loan as read now, otherwise empty when no loan is replaced.
        call(c, QStringLiteral("AddNewLoan"),
             {cost, 1001, cost * 1.1, instalments, replacedMoien, 300, QStringLiteral("وام مسكن"),
              QStringLiteral("بانك"), replaced, monde, replacedSanad,
              read       ? *read
              : replaced ? loanAsRead(replaced)
                         : QString()});
    }

    void pay(WireClient &c, int loan, int moien, int ghestNo, double ghest, double sood, int from,
             bool cheque, const QString *read = nullptr)
    {
        // Sends the total ghest + sood, then Delay 3, DelayCost 50, ghest and sood apart, and
        // PayDate 14050415. Cheque number C9 and PassDate 14050420 are sent even for cash. The
        // read is `read` if it is given, otherwise the instalment as read now.
        call(c, QStringLiteral("UpdateLoanGhest"),
             {moien, ghest + sood, 3, 50.0, ghest, sood, loan, ghestNo, QStringLiteral("قسط"), from, 14050415,
              QStringLiteral("C9"), 14050420, cheque, read ? *read : instalmentAsRead(loan, ghestNo)});
    }
    void guarantee(WireClient &c, int no, int dui, const QString &name, double cost,
                   const QString *read = nullptr)
    {
        // Fixed fields are Kind 2, CtrlIO true, CheckNum Z1, the three dates, CID 1 and the Cname
        // shown. `dui` picks the action: the tests add with 3, rewrite with 2 and delete with 1.
        call(c, QStringLiteral("AddNewZemanat"),
             {no, name, 2, true, QStringLiteral("Z1"), cost, 14050101, 14050601, 14050701,
              QStringLiteral("شرح"), 1, dui, QStringLiteral("متفرقه"), read ? *read : guaranteeAsRead(no)});
    }

    QList<QVariantList> voucherRows(int sanad)
    {
        // The rows are read back by RowNum. A voucher whose rows went to AccDetailTrash gives an
        // empty list.
        return m_f.rows(QStringLiteral("SELECT RowNum, MoienNo, TafziliNo, Cost, Descr FROM AccDetail "
                                       "WHERE SanadNum = ? ORDER BY RowNum"),
                        {sanad});
    }

private slots:
    void initTestCase()
    {
        QString error;
        // The server starts once for the whole class; a failed start reports the fixture's error
        // text.
        QVERIFY2(m_f.start(9, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    void init()
    {
        // Each test starts on a fresh database. Cheque payments need a bank row whose Moien is the
        // paying ledger account, so one is added every time.
        QVERIFY(m_f.freshDb());
        m_f.rows(QStringLiteral("INSERT INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) "
                                "VALUES (?, 40, 'بانك ملت', '4001', 1)"),
                 {kBankMoien});
        m_f.rows(
            QStringLiteral("INSERT INTO Bank (BankNo, BankName, AccNum, Moien) VALUES (?, 'ملت', '123', ?)"),
            {kBankNo, kBankMoien});
    }
    void cleanup()
    {
        // Waits until the sessions of the test have ended, so the next test does not meet a
        // session that is still open.
        QVERIFY(m_f.waitForSessions());
        // A test that leaves the voucher lock held fails here rather than in whichever test comes
        // next.
        QVERIFY(voucherLockFree());
    }

    // Monthly due dates: the same day, kept inside shorter months.
    void planDates_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<QList<int>>("dates");
        QTest::newRow("over the year") << 14031130 << QList<int>{14031130, 14031230, 14040130};
        // The 31st is kept in month 6, which has 31 days. Month 7 has only 30, so the 30th is used
        // there.
        QTest::newRow("31 into 30") << 14030531 << QList<int>{14030531, 14030631, 14030730};
        // Esfand 1404 ends on the 29th. The shortened day then carries on into Farvardin 1405,
        // which gives 14050129 rather than the 30th.
        QTest::newRow("into a short Esfand") << 14041130 << QList<int>{14041130, 14041229, 14050129};
    }
    void planDates()
    {
        QFETCH(int, first);
        QFETCH(QList<int>, dates);
        auto c = m_f.login(2);
        // Before any loan exists, the plan rows carry LoanID 1. The cost of 1000.5 is stored as
        // 1000.
        plan(*c, 3, first, 1000.5);
        QList<QVariantList> expected;
        for (int i = 0; i < dates.size(); ++i)
            expected.append({1, i + 1, 1000, dates.at(i)});
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT LoanID, AghsatID, GhestCost, DatePay FROM LoanGhestDet ORDER BY AghsatID")),
                 expected);
    }

    // A connection's new plan replaces its own earlier one; another
    // connection's plan stays, and the loan takes every row left.
    void planPreparedAgain()
    {
        auto a = m_f.login(2);
        auto b = m_f.login(3);
        plan(*a, 2, 14050101, 500);
        plan(*b, 1, 14050201, 700);
        // A's second plan replaces its own two rows with three rows of 400.
        plan(*a, 3, 14050301, 400);
        // Adds one more row to A's plan; A's next plan removes it along with the other three,
        // leaving only 700 and 300.
        call(*a, QStringLiteral("InsLoanGhestDet"), {1, 50, 100.0, 14060101});
        plan(*a, 1, 14050501, 300);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT GhestCost, DatePay FROM LoanGhestDet ORDER BY AghsatID")),
                 (QList<QVariantList>{{700, 14050201}, {300, 14050501}}));
        // The new loan takes every plan row left, B's row of 700 included, in AghsatID order, and
        // empties LoanGhestDet.
        newLoan(*a, 2000, 2, QStringLiteral("0"));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM LoanGhestDet")).toInt(), 0);
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT GhestCost FROM LoanGhest WHERE LoanID = 1 ORDER BY AghsatID")),
            (QList<QVariantList>{{700}, {300}}));
        // After the loan took the rows, a new plan of the same connection
        // removes nothing of another's.
        plan(*b, 1, 14050601, 900);
        plan(*a, 1, 14050701, 800);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM LoanGhestDet")).toInt(), 2);
    }

    // The loan, its payments in cash, by cheque, by "cheque" from a cash box,
    // a failing payment, then the loan removed.
    void loanPaymentsRemoval()
    {
        auto c = m_f.login(2);
        plan(*c, 3, 14050110, 1000);
        // Three instalments from the plan of 1000 each, on a cost of 3000.4.
        newLoan(*c, 3000.4, 3, QStringLiteral("7"));
        const QList<QVariantList> loan = m_f.rows(QStringLiteral(
            "SELECT LoanID, LoanCost, HesabNo, FinalCost, AghsatNum, SanadNum, LoanName, Descr, MoienNo, "
            "CostBenefit FROM Loan"));
        QCOMPARE(loan.size(), 1);
        // The server chooses the voucher number and the loan's ledger account, so both are read
        // back rather than predicted.
        const int sanad = loan.first().at(5).toInt();
        const int moien = loan.first().at(8).toInt();
        QCOMPARE(loan.first(), (QVariantList{1, 3000, 1001, 3300, 3, sanad, QStringLiteral("وام مسكن"),
                                             QStringLiteral("بانك"), moien, 300}));
        // The loan gets a ledger account of its own, in group 60, named after the loan.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT Coll, MoienName FROM Moien WHERE Moien = ?"), {moien}),
                 (QList<QVariantList>{{60, QStringLiteral("وام مسكن")}}));
        // The voucher row description is the loan's Descr, then its name, each followed by "*".
        // The voucher debits HesabNo 1001 and credits the loan's account by LoanCost.
        const QString text = QStringLiteral("بانك*وام مسكن*");
        QCOMPARE(voucherRows(sanad),
                 (QList<QVariantList>{{1, 1001, 0, 3000, text}, {2, moien, 0, -3000, text}}));
        // Due dates fall monthly from 14050110, and every payment field is still zero. The third
        // instalment holds 1007 although the plan gave 1000.
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT AghsatID, DatePay, PayDate, GhestCost, SanadNum, Payed, "
                     "Completed, SoodMoien FROM LoanGhest WHERE LoanID = 1 ORDER BY AghsatID")),
                 (QList<QVariantList>{{1, 14050110, 0, 1000, 0, 0, 0, 6101},
                                      {2, 14050210, 0, 1000, 0, 0, 0, 6101},
                                      {3, 14050310, 0, 1007, 0, 0, 0, 6101}}));
        // Returns 1 here. After instalment 1 is paid, this call and one with 9 in place of the
        // second 1 both return 0.
        QCOMPARE(call(*c, QStringLiteral("LoanGhestReminded"), {1, 1}).toInt(), 1);

        // Cash; halves that would unbalance the voucher if rounded apart.
        pay(*c, 1, moien, 1, 999.5, 100.5, 1001, false);
        const int paid =
            m_f.value(QStringLiteral("SELECT SanadNum FROM LoanGhest WHERE AghsatID = 1")).toInt();
        // The rows show instalment 999.5 as 1000 and profit 100.5 as 100, against a credit of
        // -1100. Rounding each half up apart would give 1000 + 101 = 1101 against -1100, and the
        // voucher would not balance.
        QCOMPARE(voucherRows(paid), (QList<QVariantList>{{1, moien, 0, 1000, QStringLiteral("قسط")},
                                                         {2, 6101, 0, 100, QStringLiteral("قسط")},
                                                         {3, 1001, 0, -1100, QStringLiteral("قسط")}}));
        // Completed holds the total paid, 999.5 + 100.5 = 1100. Delay, DelayCost and PayDate come
        // from pay.
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT PayDate, Delay, DelayCost, Payed, Descr, Completed FROM LoanGhest "
                     "WHERE AghsatID = 1")),
                 (QList<QVariantList>{{14050415, 3, 50, 1, QStringLiteral("قسط"), 1100}}));
        QCOMPARE(call(*c, QStringLiteral("LoanGhestReminded"), {1, 1}).toInt(), 0);
        QCOMPARE(call(*c, QStringLiteral("LoanGhestReminded"), {1, 9}).toInt(), 0);

        // By cheque from the bank's account: 1801 and an issued cheque.
        pay(*c, 1, moien, 2, 1000, 120, kBankMoien, true);
        const int byCheque =
            m_f.value(QStringLiteral("SELECT SanadNum FROM LoanGhest WHERE AghsatID = 2")).toInt();
        // The credit row names 1801 instead of the bank's account kBankMoien.
        QCOMPARE(voucherRows(byCheque).last(), (QVariantList{3, 1801, 0, -1120, QStringLiteral("قسط")}));
        // The cheque takes the server's working date as PDate, 14050420 as PassDate and the loan's
        // account as CMoien.
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT BankNo, CheckNum, Cost, PDate, PassDate, CMoien, Descr, State "
                                    "FROM CheckOut WHERE SanadNum = ?"),
                     {byCheque}),
            (QList<QVariantList>{{kBankNo, QStringLiteral("C9"), 1120, ServerState::ServerWorkingDate.load(),
                                  14050420, moien, QStringLiteral("بابت قسط"), 0}}));
        // A cheque asked for on a cash box: paid from the cash box, no cheque.
        pay(*c, 1, moien, 3, 1007, 0, 1001, true);
        const int cash =
            m_f.value(QStringLiteral("SELECT SanadNum FROM LoanGhest WHERE AghsatID = 3")).toInt();
        // 1001 is not a bank's account, so the credit stays on 1001 and no CheckOut row is
        // written, despite the cheque flag.
        QCOMPARE(voucherRows(cash).last(), (QVariantList{3, 1001, 0, -1007, QStringLiteral("قسط")}));
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT COUNT(*) FROM CheckOut WHERE SanadNum = ?"), {cash}).toInt(), 0);
        for (int s : {sanad, paid, byCheque, cash})
            QCOMPARE(m_f.voucherSum(s), 0);

        // No such instalment: refused, nothing written.
        const int headers = m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account")).toInt();
        // Instalment 9 does not exist, so serverDetail returns refusal text. The unchanged Account
        // count shows that no voucher header was left behind.
        QVERIFY(!serverDetail([&] { pay(*c, 1, moien, 9, 10, 0, 1001, false); }).isEmpty());
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account")).toInt(), headers);

        // Removal: the loan's voucher rows go to the trash, the payments stay
        // and keep the loan's account alive.
        call(*c, QStringLiteral("DeleteLoan"), {1, moien, sanad, loanAsRead(1)});
        // DeleteLoan was sent the loan, its account, its voucher and the loan as read now. Its two
        // voucher rows move to AccDetailTrash, while the payment vouchers keep their rows.
        QCOMPARE(voucherRows(sanad).size(), 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccDetailTrash WHERE SanadNum = ?"), {sanad})
                     .toInt(),
                 2);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Loan")).toInt(), 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM LoanGhest")).toInt(), 0);
        QCOMPARE(voucherRows(paid).size(), 3);
        // The account stays because the payment vouchers' rows still name it.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Moien WHERE Moien = ?"), {moien}).toInt(), 1);
    }

    // A loan replaced before any payment: its account goes, a new one comes.
    void loanReplaced()
    {
        auto c = m_f.login(2);
        plan(*c, 2, 14050110, 1000);
        newLoan(*c, 2000, 2, QStringLiteral("0"));
        const QVariantList old =
            m_f.rows(QStringLiteral("SELECT LoanID, MoienNo, SanadNum FROM Loan")).first();
        // The replacing loan's plan is two instalments of 1500, so its rows can be told apart from
        // the old 1000s.
        plan(*c, 2, 14050110, 1500);
        // Passes the old loan, account and voucher. No read is given, so the old loan is read as
        // it is now.
        newLoan(*c, 3000, 2, QStringLiteral("0"), old.at(0).toInt(), old.at(1).toInt(), old.at(2).toInt());
        const QList<QVariantList> now =
            m_f.rows(QStringLiteral("SELECT LoanID, MoienNo, SanadNum FROM Loan"));
        QCOMPARE(now.size(), 1);
        // The old account went; the new loan's account is the only one of group 60.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT Moien FROM Moien WHERE Coll = 60")),
                 (QList<QVariantList>{{now.first().at(1)}}));
        // The replacement writes a new voucher, and the old voucher's rows are gone, as the next
        // check shows.
        QVERIFY(now.first().at(2) != old.at(2));
        QCOMPARE(voucherRows(old.at(2).toInt()).size(), 0);
        // Both instalments belong to the new loan and come from the new plan.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT LoanID, GhestCost FROM LoanGhest ORDER BY AghsatID")),
                 (QList<QVariantList>{{now.first().at(0), 1500}, {now.first().at(0), 1500}}));
        QCOMPARE(m_f.voucherSum(now.first().at(2).toInt()), 0);
    }

    // Guarantees: added under the next number, rewritten, deleted.
    void guarantees()
    {
        auto c = m_f.login(2);
        // Each call carries the guarantee as read at that moment, so none of them is refused as
        // stale.
        auto z = [&](int no, int dui, const QString &name, double cost) {
            guarantee(*c, no, dui, name, cost);
        };
        // The number 40 is not kept: the first guarantee is stored as number 1. The cost of
        // 5,000,000,000 does not fit in 32 bits and is compared as a 64-bit value.
        z(40, 3, QStringLiteral("حسن انجام كار"), 5000000000.0);
        // A second add lands on number 2, which the later calls rewrite.
        z(40, 3, QStringLiteral("پيش پرداخت"), 200);
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT ZemanatNo, ZemanatName, Kind, CtrlIO, CheckNum, Cost, Date1, "
                     "ReturnDate1, ReturnDate2, Descr, CID, Cname FROM Zemanat WHERE ZemanatNo = 1")),
                 (QList<QVariantList>{{1, QStringLiteral("حسن انجام كار"), 2, 1, QStringLiteral("Z1"),
                                       Q_INT64_C(5000000000), 14050101, 14050601, 14050701,
                                       QStringLiteral("شرح"), 1, QStringLiteral("متفرقه")}}));
        // With dui 2, guarantee 2 is rewritten with a new name and cost.
        z(2, 2, QStringLiteral("پيش پرداخت دوم"), 300);
        // With dui 1, guarantee 1 is deleted; the empty name and zero cost do not matter.
        z(1, 1, QString(), 0);
        z(2, 9, QString(), 0);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT ZemanatNo, ZemanatName, Cost FROM Zemanat")),
                 (QList<QVariantList>{{2, QStringLiteral("پيش پرداخت دوم"), 300}}));
    }

    // Eight clients adding guarantees at once each get a number of their own.
    void guaranteesOfEightClientsAtOnce()
    {
        constexpr int kEach = 5;
        // Counted across threads, hence atomic.
        std::atomic<int> refused = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                // Each thread logs in on a connection of its own, as operators 2 to 9.
                auto c = m_f.login(t + 2);
                for (int i = 0; i < kEach; ++i) {
                    const QString m = serverDetail([&] {
                        // Number 0 and dui 3 add a guarantee with an empty read. The name is
                        // different for each thread and round.
                        call(*c, QStringLiteral("AddNewZemanat"),
                             {0, QStringLiteral("G%1-%2").arg(t).arg(i), 1, false, QString(), 100.0, 14050101,
                              0, 0, QString(), 1, 3, QString(), QString()});
                    });
                    // Any text from serverDetail means the server refused that add.
                    refused += m.isEmpty() ? 0 : 1;
                }
            });
        for (auto &t : threads)
            t.join();
        QCOMPARE(refused.load(), 0);
        // Expects 40 rows numbered from 1 up to 40, with none refused.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT COUNT(*), MIN(ZemanatNo), MAX(ZemanatNo) FROM Zemanat")),
                 (QList<QVariantList>{{8 * kEach, 1, 8 * kEach}}));
    }

    // A loan removed or replaced, an instalment paid, a guarantee rewritten
    // or deleted carries what its caller read: another operator's payment,
    // removal or rewrite in between refuses it, and the books keep that
    // operator's work.
    void changedSinceRead_data()
    {
        QTest::addColumn<QString>("between"); // what operator B does after A read
        QTest::addColumn<QString>("change");  // what A then does over what it read
        QTest::addColumn<QString>("message");
        // The message column is a prefix, checked with startsWith against the server's logged
        // text.
        QTest::newRow("loan removed over a payment") << "pay 1"
                                                     << "remove loan"
                                                     << "Loan 1 was changed";
        QTest::newRow("loan replaced over a payment") << "pay 1"
                                                      << "replace loan"
                                                      << "Loan 1 was changed";
        // When the loan is already gone, the refusal says there is no loan rather than that it
        // changed.
        QTest::newRow("loan removed over a removal") << "remove loan"
                                                     << "remove loan"
                                                     << "There is no loan 1";
        QTest::newRow("instalment paid over a payment") << "pay 1"
                                                        << "pay 1"
                                                        << "Instalment 1 of loan 1 was changed";
        QTest::newRow("guarantee rewritten over a rewrite") << "rewrite guarantee"
                                                            << "rewrite guarantee"
                                                            << "Guarantee 1 was changed";
        QTest::newRow("guarantee deleted over a rewrite") << "rewrite guarantee"
                                                          << "delete guarantee"
                                                          << "Guarantee 1 was changed";
        // A guarantee deleted in between gives the "is gone" message rather than "was changed".
        QTest::newRow("guarantee rewritten over a deletion") << "delete guarantee"
                                                             << "rewrite guarantee"
                                                             << "Guarantee 1 is gone";
    }
    void changedSinceRead()
    {
        QFETCH(QString, between);
        QFETCH(QString, change);
        QFETCH(QString, message);
        auto a = m_f.login(2);
        auto b = m_f.login(3);
        plan(*a, 2, 14050110, 1000);
        newLoan(*a, 2000, 2, QStringLiteral("0"));
        const QVariantList loan =
            m_f.rows(QStringLiteral("SELECT LoanID, MoienNo, SanadNum FROM Loan")).first();
        const int moien = loan.at(1).toInt();
        const int sanad = loan.at(2).toInt();
        // Number 0 with dui 3 adds guarantee 1, the first in this fresh database.
        guarantee(*a, 0, 3, QStringLiteral("حسن انجام كار"), 700);
        // A's reads are taken before B acts; A later sends them unchanged, so they are stale.
        const QString loanRead = loanAsRead(1);
        const QString instalmentRead = instalmentAsRead(1, 1);
        const QString guaranteeRead = guaranteeAsRead(1);

        // With asReadNow true each helper reads the current state itself, as B does. With false,
        // A's saved read goes along instead. "replace loan" asks for 0 instalments without making
        // a plan first.
        const auto act = [&](WireClient &c, const QString &what, bool asReadNow) {
            if (what == u"pay 1")
                pay(c, 1, moien, 1, 1000, 100, 1001, false, asReadNow ? nullptr : &instalmentRead);
            else if (what == u"remove loan")
                call(c, QStringLiteral("DeleteLoan"),
                     {1, moien, sanad, asReadNow ? loanAsRead(1) : loanRead});
            else if (what == u"replace loan")
                newLoan(c, 3000, 0, QStringLiteral("0"), 1, moien, sanad, asReadNow ? nullptr : &loanRead);
            else
                guarantee(c, 1, what == u"rewrite guarantee" ? 2 : 1, QStringLiteral("پيش پرداخت"), 900,
                          asReadNow ? nullptr : &guaranteeRead);
        };
        // B reads fresh, so its change goes through and becomes the state A must not disturb.
        act(*b, between, true);
        const QList<QList<QVariantList>> afterB{
            m_f.rows(QStringLiteral("SELECT * FROM AccDetail ORDER BY SanadNum, RowNum")),
            m_f.rows(QStringLiteral("SELECT * FROM Loan")),
            m_f.rows(QStringLiteral("SELECT * FROM LoanGhest")),
            m_f.rows(QStringLiteral("SELECT * FROM Zemanat")),
            m_f.rows(QStringLiteral("SELECT * FROM Moien"))};
        // serverLogged returns the text the server logged for A's refused call.
        const QString got = serverLogged([&] { act(*a, change, false); });
        QVERIFY2(got.startsWith(message), qPrintable(got));
        // All five tables are the same as after B: A's refused change wrote nothing, not even to
        // Moien.
        QCOMPARE((QList<QList<QVariantList>>{
                     m_f.rows(QStringLiteral("SELECT * FROM AccDetail ORDER BY SanadNum, RowNum")),
                     m_f.rows(QStringLiteral("SELECT * FROM Loan")),
                     m_f.rows(QStringLiteral("SELECT * FROM LoanGhest")),
                     m_f.rows(QStringLiteral("SELECT * FROM Zemanat")),
                     m_f.rows(QStringLiteral("SELECT * FROM Moien"))}),
                 afterB);
        // The refusal released the voucher lock.
        QVERIFY(voucherLockFree());
    }
};

QTEST_GUILESS_MAIN(TstLoans)
#include "tst_loans.moc"
