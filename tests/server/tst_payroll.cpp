// Payroll over the socket: employees and their ledger accounts, a monthly pay
// with its deductions paid from a cash box or a bank, its deletion, advances
// and their cancellation, leave and attendance.

#include "platform/core/namedsemaphore.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

using namespace korvalis;
using namespace korvalis::test;

namespace {

// The bank's own ledger account, inserted by addBank; a pay or an advance whose paying account is
// this one goes out by cheque and writes a CheckOut row, while the voucher's credit line lands on
// account 1801, as the tests below check.
constexpr int kBankMoien = 4001;
constexpr int kBankNo = 3;
// The detail account of cash box 1001 that init puts on the books; the cash credit line of a pay
// or advance carries it.
constexpr int kCashTafzili = 7;

// A pay of base 5000, housing 300, insurance 350, tax 100 and advances 500:
// 4350 net.
struct PayArgs
{
    int pid = 0;
    // The month the pay is for; PersPayExist, payAsRead and DeletePersPay find the pay by PID and
    // this value.
    int datePay = 13850115;
    // Paying account: 1001 pays from the cash box, and kBankMoien turns the same call into a
    // cheque payment.
    int sMoien = 1001;
    // Empty by default; copied into CheckOut.CheckNum only when the pay goes through the bank.
    QString checkNum;
    // Sent as text with a thousands separator, which the server stores as the number 5000;
    // failedPayLeavesNothing swaps in bad or small values here.
    QString base = QStringLiteral("5,000");
    QString prePay = QStringLiteral("500");

    // Builds the 22 positional arguments in the order of the comment below, debiting pMoien, the
    // employee's ledger account; the net is 5000 + 300 housing - 350 insurance - 100 tax - 500
    // advances = 4350. STafzili is always kCashTafzili, yet a bank payment's credit line ends up
    // with detail 0.
    QVariantList args(int pMoien) const
    {
        // PID, DatePay, PayDate, Date1, Base, Att, Bimeh, Maliat, PrePay, Descr,
        // PMoien, SMoien, STafzili, PName, CheckNum, CheckDate, DateBase,
        // HouseAdd, ChildAdd, BoneAdd, OtherAdd, OtherSub
        return {pid,
                datePay,
                13850130,
                13850131,
                base,
                QStringLiteral("0"),
                QStringLiteral("350"),
                QStringLiteral("100"),
                prePay,
                QStringLiteral("حقوق ماه"),
                pMoien,
                sMoien,
                kCashTafzili,
                QStringLiteral("علي رضايي"),
                checkNum,
                13850210,
                QStringLiteral("13850101"),
                QStringLiteral("300"),
                QStringLiteral("0"),
                QStringLiteral("0"),
                QStringLiteral("0"),
                QStringLiteral("0")};
    }
};

} // namespace

// Drives the server through logged-in wire sessions of one VoucherFixture shared by all tests,
// checking the database directly after each call; every test starts on a fresh database holding
// only the cash box.
class TstPayroll : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // A month's pay of an employee as a caller reads it ("" for none).
    QString payAsRead(int pid, int datePay)
    {
        // Returns the pay row as the server's own read shows it, ordered by SanadNum and rowid so
        // the text is stable; DeletePersPay receives it as the caller's snapshot to detect changes
        // made since.
        return asReadOf(m_f, "PersPay", kPayAsRead, QStringLiteral("PID = ? AND DatePay = ?"), {pid, datePay},
                        QStringLiteral("SanadNum, rowid"));
    }

    // Ordered by RowNum so list comparisons do not depend on insertion order.
    QList<QVariantList> voucherRows(int sanad)
    {
        return m_f.rows(QStringLiteral("SELECT RowNum, MoienNo, TafziliNo, Cost, Descr FROM AccDetail "
                                       "WHERE SanadNum = ? ORDER BY RowNum"),
                        {sanad});
    }

    // The table text goes into the SQL as is, so callers can append a WHERE clause, as in
    // "CheckOut WHERE SanadNum > 0".
    int count(const QString &table)
    {
        return m_f.value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }

    // Every voucher nets to zero.
    void verifyBalanced()
    {
        // Groups lines by voucher and lists any voucher whose costs do not sum to zero; an empty
        // result means all vouchers balance.
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT SanadNum FROM AccDetail GROUP BY SanadNum HAVING SUM(Cost) <> 0")),
                 QList<QVariantList>());
    }

    // A bank whose ledger account pays by cheque.
    void addBank()
    {
        // Written straight into the database, not through the server, so only the paying and
        // cancelling calls are under test.
        m_f.rows(QStringLiteral("INSERT INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) "
                                "VALUES (?, 40, 'بانك ملت', '4001', 1)"),
                 {kBankMoien});
        // Links bank number kBankNo to ledger account kBankMoien, which the CheckOut rows later
        // name by BankNo.
        m_f.rows(
            QStringLiteral("INSERT INTO Bank (BankNo, BankName, AccNum, Moien) VALUES (?, 'ملت', '123', ?)"),
            {kBankNo, kBankMoien});
    }

    // Adds an employee through the server; its PID and ledger account.
    std::pair<int, int> employee(WireClient &c)
    {
        // The server returns only the new PID; Base "5,000" is stored as 5000 and Gender true as
        // 1, as the next test checks.
        const int pid = call(c, QStringLiteral("NewPersonel"),
                             {QStringLiteral("رضايي"), QStringLiteral("علي"), QStringLiteral("حسن"),
                              QStringLiteral("123"), true, QStringLiteral("حسابدار"), QStringLiteral("مالي"),
                              QStringLiteral("5,000"), QStringLiteral("تهران"), 14050101})
                            .toInt();
        // The employee's new ledger account is read back from Personel because NewPersonel does
        // not return it.
        return {pid, m_f.value(QStringLiteral("SELECT MoienNo FROM Personel WHERE PID = ?"), {pid}).toInt()};
    }

private slots:
    void initTestCase()
    {
        QString error;
        // Started once for the whole class; on failure the fixture's error text is reported.
        QVERIFY2(m_f.start(2, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }

    void init()
    {
        // A fresh database per test lets tests expect voucher number 1 and PID 1000.
        QVERIFY(m_f.freshDb());
        // The cash box the pay is paid from.
        m_f.inTheBooks({}, {{1001, 7}});
    }
    void cleanup()
    {
        // Waiting for sessions to finish and then checking the voucher lock makes a test that
        // leaves the lock held fail here rather than break the next test.
        QVERIFY(m_f.waitForSessions());
        QVERIFY(voucherLockFree());
    }

    void newEmployeeNumberAndLedgerAccount_data()
    {
        // Rows already in Personel before the call, and the PID the server must hand out.
        QTest::addColumn<QList<int>>("existing");
        QTest::addColumn<int>("expected");
        QTest::newRow("first employee") << QList<int>{} << 1000;
        // The next PID is one above the highest, here 1005 + 1 = 1006.
        QTest::newRow("after 1005") << QList<int>{1000, 1005} << 1006;
        // Numbers below 1000 are ignored: the first PID handed out is still 1000.
        QTest::newRow("only numbers below 1000") << QList<int>{7, 12} << 1000;
    }
    void newEmployeeNumberAndLedgerAccount()
    {
        QFETCH(QList<int>, existing);
        QFETCH(int, expected);
        for (int pid : existing)
            m_f.rows(QStringLiteral("INSERT INTO Personel (PID, MoienNo) VALUES (?, 0)"), {pid});
        auto c = m_f.login(2);
        const auto [pid, moien] = employee(*c);
        QCOMPARE(pid, expected);
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT First_Name, LastName, FName, SHNO, Gender, Semat, Subject, Base, "
                                    "Adress, Date1, PVisible FROM Personel WHERE PID = ?"),
                     {pid}),
            (QList<QVariantList>{{QStringLiteral("علي"), QStringLiteral("رضايي"), QStringLiteral("حسن"),
                                  QStringLiteral("123"), 1, QStringLiteral("حسابدار"), QStringLiteral("مالي"),
                                  5000, QStringLiteral("تهران"), 14050101, 1}}));
        // Its own ledger account in the employees' group.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT Coll, MoienName FROM Moien WHERE Moien = ?"), {moien}),
                 (QList<QVariantList>{{13, QStringLiteral("علي رضايي")}}));

        // Leave is stored as given: employee, first and last date, description.
        call(*c, QStringLiteral("NewPersFree"), {pid, 14050110, 14050112, QStringLiteral("مرخصي")});
        QCOMPARE(m_f.rows(QStringLiteral("SELECT PID, Date1, Date2, Descr FROM PersFree")),
                 (QList<QVariantList>{{pid, 14050110, 14050112, QStringLiteral("مرخصي")}}));
    }

    void payWithDeductionsFromCash()
    {
        auto c = m_f.login(2);
        const auto [pid, moien] = employee(*c);
        PayArgs pay;
        pay.pid = pid;
        // PersPay returns the number of the voucher it wrote.
        const int sanad = call(*c, QStringLiteral("PersPay"), pay.args(moien)).toInt();
        QCOMPARE(sanad, 1);
        // The voucher header takes the working date, not DatePay or PayDate, and the logged-in
        // user's ID.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT Date1, UserID FROM Account WHERE SanadNum = 1")),
                 (QList<QVariantList>{{kWorkingDate, 2}}));
        // The line description is built by the server from the pay month and the employee's name.
        const QString d = QStringLiteral("بابت حقوق فروردين ماه1385 علي رضايي");
        // Debits the employee the net 4350 and credits the cash box with its detail account.
        QCOMPARE(voucherRows(sanad),
                 (QList<QVariantList>{{1, moien, 0, 4350, d}, {2, 1001, kCashTafzili, -4350, d}}));
        // Every amount sent as text is stored as a number, and the pay row keeps its voucher
        // number.
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT PID, DatePay, PayDate, Date1, DateBase, Base, Att, Bimeh, Maliat, "
                     "PrePay, HouseAdd, ChildAdd, BoneAdd, OtherAdd, OtherSub, Descr, SanadNum "
                     "FROM PersPay")),
                 (QList<QVariantList>{{pid, 13850115, 13850130, 13850131, 13850101, 5000, 0, 350, 100, 500,
                                       300, 0, 0, 0, 0, QStringLiteral("حقوق ماه"), 1}}));
        // A cash payment writes no cheque.
        QCOMPARE(count(QStringLiteral("CheckOut WHERE SanadNum > 0")), 0);
        QCOMPARE(call(*c, QStringLiteral("PersPayExist"), {pid, 13850115}).toInt(), 1);
        // Another month of the same employee has no pay.
        QCOMPARE(call(*c, QStringLiteral("PersPayExist"), {pid, 13850215}).toInt(), 0);
        verifyBalanced();
    }

    void payFromBankAndItsDeletion()
    {
        addBank();
        auto c = m_f.login(2);
        const auto [pid, moien] = employee(*c);
        PayArgs pay;
        pay.pid = pid;
        pay.sMoien = kBankMoien;
        pay.checkNum = QStringLiteral("556677");
        const int sanad = call(*c, QStringLiteral("PersPay"), pay.args(moien)).toInt();
        const QString d = QStringLiteral("بابت حقوق فروردين ماه1385 علي رضايي");
        // Paid by bank: the credit line is on 1801 with detail 0, not on kBankMoien.
        QCOMPARE(voucherRows(sanad), (QList<QVariantList>{{1, moien, 0, 4350, d}, {2, 1801, 0, -4350, d}}));
        // The cheque takes the working date as PDate, CheckDate as PassDate, the pay's own
        // description, and the employee's account as CMoien, and starts in State 0.
        QCOMPARE(m_f.rows(QStringLiteral(
                              "SELECT BankNo, Cost, CheckNum, PDate, PassDate, Descr, CMoien, CTafzili, "
                              "State FROM CheckOut WHERE SanadNum = ?"),
                          {sanad}),
                 (QList<QVariantList>{{kBankNo, 4350, QStringLiteral("556677"), kWorkingDate, 13850210,
                                       QStringLiteral("حقوق ماه"), moien, 0, 0}}));
        verifyBalanced();

        // A month without pay: nothing changes.
        call(*c, QStringLiteral("DeletePersPay"), {pid, 13850215, payAsRead(pid, 13850215)});
        QCOMPARE(voucherRows(sanad).size(), 2);

        // Deletion moves the voucher lines into AccDetailTrash with trashKind 0, keeps the Account
        // header, removes the pay row and sets the cheque to State 4.
        call(*c, QStringLiteral("DeletePersPay"), {pid, 13850115, payAsRead(pid, 13850115)});
        QCOMPARE(voucherRows(sanad), QList<QVariantList>());
        QCOMPARE(m_f.rows(QStringLiteral("SELECT RowNum, MoienNo, Cost, trashKind FROM AccDetailTrash "
                                         "WHERE SanadNum = ? ORDER BY RowNum"),
                          {sanad}),
                 (QList<QVariantList>{{1, moien, 4350, 0}, {2, 1801, -4350, 0}}));
        QCOMPARE(count(QStringLiteral("Account")), 1);
        QCOMPARE(count(QStringLiteral("PersPay")), 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT State FROM CheckOut WHERE SanadNum = ?"), {sanad}).toInt(),
                 4);
    }

    void payDeletionRefusedOnceItsChequeMoved()
    {
        addBank();
        auto c = m_f.login(2);
        const auto [pid, moien] = employee(*c);
        PayArgs pay;
        pay.pid = pid;
        pay.sMoien = kBankMoien;
        const int sanad = call(*c, QStringLiteral("PersPay"), pay.args(moien)).toInt();
        // Setting the cheque's State to 1 directly stands for a cheque that has left the cash box.
        m_f.rows(QStringLiteral("UPDATE CheckOut SET State = 1 WHERE SanadNum = ?"), {sanad});

        // Told as an invoice's deletion tells it, the cheque named.
        const QString cheque =
            m_f.value(QStringLiteral("SELECT CheckNum FROM CheckOut WHERE SanadNum = ?"), {sanad}).toString();
        // serverMessage returns the text the server shows the caller for the refused call.
        const QString message = serverMessage([&] {
            call(*c, QStringLiteral("DeletePersPay"), {pid, 13850115, payAsRead(pid, 13850115)});
        });
        QCOMPARE(message,
                 QStringLiteral("چك %1 سند %2 ديگر نزد صندوق نيست؛ امكان اصلاح يا حذف اين سند وجود ندارد.")
                     .arg(cheque)
                     .arg(sanad));
        // The refusal leaves the voucher, the trash, the pay and the cheque state as they were.
        QCOMPARE(voucherRows(sanad).size(), 2);
        QCOMPARE(count(QStringLiteral("AccDetailTrash")), 0);
        QCOMPARE(count(QStringLiteral("PersPay")), 1);
        QCOMPARE(m_f.value(QStringLiteral("SELECT State FROM CheckOut WHERE SanadNum = ?"), {sanad}).toInt(),
                 1);
    }

    void failedPayLeavesNothing_data()
    {
        // The pay's base, its paying account, and a fragment the server's error detail must
        // contain.
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("sMoien");
        QTest::addColumn<QString>("message");
        QTest::newRow("amount not a number") << "5000x" << 1001 << "5000x is not a valid amount";
        // Base 650 + 300 housing - 350 - 100 - 500 = 0, so the cheque would be for 0 and is
        // refused.
        QTest::newRow("cheque of 0") << "650" << kBankMoien << "must be above 0";
    }
    void failedPayLeavesNothing()
    {
        QFETCH(QString, base);
        QFETCH(int, sMoien);
        QFETCH(QString, message);
        addBank();
        auto c = m_f.login(2);
        const auto [pid, moien] = employee(*c);
        PayArgs pay;
        pay.pid = pid;
        pay.base = base;
        pay.sMoien = sMoien;
        // serverDetail returns the error detail of the failed call.
        const QString got = serverDetail([&] { call(*c, QStringLiteral("PersPay"), pay.args(moien)); });
        QVERIFY2(got.contains(message), qPrintable(got));
        // Neither error leaves a partial voucher, line, pay row or cheque behind.
        QCOMPARE(count(QStringLiteral("Account")), 0);
        QCOMPARE(count(QStringLiteral("AccDetail")), 0);
        QCOMPARE(count(QStringLiteral("PersPay")), 0);
        QCOMPARE(count(QStringLiteral("CheckOut WHERE SanadNum > 0")), 0);
    }

    void advanceAndItsCancellation()
    {
        auto c = m_f.login(2);
        const auto [pid, moien] = employee(*c);
        // PID, Date1, Date2, Cost, SMoien, SenderTafzili, PMoien, PName, Descr, CheckNum, CheckDate
        const QVariantList advance{pid,
                                   13850201,
                                   13850205,
                                   QStringLiteral("12,000,000,000"),
                                   1001,
                                   kCashTafzili,
                                   moien,
                                   QStringLiteral("علي رضايي"),
                                   QStringLiteral("مساعده"),
                                   QString(),
                                   0};
        // 12,000,000,000 exceeds the 32-bit maximum of 2,147,483,647, so the lines below are
        // compared as 64-bit values.
        const int sanad = call(*c, QStringLiteral("NewPrePay"), advance).toInt();
        const QString d = QStringLiteral("بابت برداشت حقوق ارديبهشت ماه1385 علي رضايي");
        QCOMPARE(voucherRows(sanad),
                 (QList<QVariantList>{{1, moien, 0, Q_INT64_C(12000000000), d},
                                      {2, 1001, kCashTafzili, Q_INT64_C(-12000000000), d}}));
        // Same employee and dates with only the amount changed, so the two advances add up.
        QVariantList second = advance;
        second[3] = QStringLiteral("700");
        call(*c, QStringLiteral("NewPrePay"), second);
        // GetPrePersPay sums the advances for the employee and date as text: 12000000000 + 700 =
        // 12000000700.
        QCOMPARE(call(*c, QStringLiteral("GetPrePersPay"), {pid, 13850201}).toString(),
                 QStringLiteral("12000000700"));
        // No advance at that date gives "0".
        QCOMPARE(call(*c, QStringLiteral("GetPrePersPay"), {pid, 13850301}).toString(), QStringLiteral("0"));

        // Picks the first advance by its voucher, leaving the 700 one in place.
        const int id =
            m_f.value(QStringLiteral("SELECT ID FROM PrePersPay WHERE SanadNum = ?"), {sanad}).toInt();
        QCOMPARE(call(*c, QStringLiteral("DelPrePay"), {id}).toBool(), true);
        const QString undo = QStringLiteral("انصراف از برداشت حقوق");
        QCOMPARE(voucherRows(sanad),
                 (QList<QVariantList>{{1, moien, 0, Q_INT64_C(12000000000), d},
                                      {2, 1001, kCashTafzili, Q_INT64_C(-12000000000), d},
                                      {202, moien, 0, Q_INT64_C(-12000000000), undo},
                                      {203, 1001, kCashTafzili, Q_INT64_C(12000000000), undo}}));
        // Only the 700 advance still counts after the cancellation.
        QCOMPARE(call(*c, QStringLiteral("GetPrePersPay"), {pid, 13850201}).toString(),
                 QStringLiteral("700"));
        verifyBalanced();

        // Cancelled already, or no such advance: False and nothing changes.
        QCOMPARE(call(*c, QStringLiteral("DelPrePay"), {id}).toBool(), false);
        // 999 matches no advance.
        QCOMPARE(call(*c, QStringLiteral("DelPrePay"), {999}).toBool(), false);
        QCOMPARE(voucherRows(sanad).size(), 4);

        // An advance must be above 0.
        QVariantList zero = advance;
        zero[3] = QStringLiteral("0");
        // The rejected zero advance writes no voucher: the two earlier ones are still the only
        // headers.
        QVERIFY(serverDetail([&] { call(*c, QStringLiteral("NewPrePay"), zero); }).contains(u"above 0"));
        QCOMPARE(count(QStringLiteral("Account")), 2);
    }

    void advanceByChequeCancelled_data()
    {
        QTest::addColumn<int>("chequeState");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<int>("stateAfter");
        // An outstanding cheque lets the advance be cancelled, and the cheque moves to State 3.
        QTest::newRow("cheque outstanding") << 0 << true << 3;
        // A cleared cheque refuses the cancellation and keeps its state.
        QTest::newRow("cheque cleared") << 1 << false << 1;
    }
    void advanceByChequeCancelled()
    {
        QFETCH(int, chequeState);
        QFETCH(bool, cancelled);
        QFETCH(int, stateAfter);
        addBank();
        auto c = m_f.login(2);
        const auto [pid, moien] = employee(*c);
        // A bank advance with detail 0, cheque number "88" and cheque date 13850301.
        const int sanad =
            call(*c, QStringLiteral("NewPrePay"),
                 {pid, 13850201, 13850205, QStringLiteral("900"), kBankMoien, 0, moien,
                  QStringLiteral("علي رضايي"), QStringLiteral("مساعده"), QStringLiteral("88"), 13850301})
                .toInt();
        // Only the first four fields are compared; the credit line goes to 1801, as with a bank
        // pay.
        QCOMPARE(voucherRows(sanad).at(1).mid(0, 4), (QVariantList{2, 1801, 0, -900}));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT BankNo, Cost, CheckNum, PassDate, CMoien FROM CheckOut "
                                         "WHERE SanadNum = ?"),
                          {sanad}),
                 (QList<QVariantList>{{kBankNo, 900, QStringLiteral("88"), 13850301, moien}}));
        // Sets the cheque state under test directly in the database.
        m_f.rows(QStringLiteral("UPDATE CheckOut SET State = ? WHERE SanadNum = ?"), {chequeState, sanad});

        // The test creates a single advance, so no WHERE clause is needed.
        const int id = m_f.value(QStringLiteral("SELECT ID FROM PrePersPay")).toInt();
        QCOMPARE(call(*c, QStringLiteral("DelPrePay"), {id}).toBool(), cancelled);
        QCOMPARE(voucherRows(sanad).size(), cancelled ? 4 : 2);
        // A cancelled advance keeps its row with Cost set to 0.
        QCOMPARE(m_f.value(QStringLiteral("SELECT Cost FROM PrePersPay")).toInt(), cancelled ? 0 : 900);
        QCOMPARE(m_f.value(QStringLiteral("SELECT State FROM CheckOut WHERE SanadNum = ?"), {sanad}).toInt(),
                 stateAfter);
        // Balanced either way: four lines when reversed, two when refused.
        verifyBalanced();
    }

    void attendanceInAndOut_data()
    {
        QTest::addColumn<bool>("byStoredValue");
        QTest::newRow("completed with the time entered") << false;
        QTest::newRow("completed with the stored value") << true;
    }
    void attendanceInAndOut()
    {
        QFETCH(bool, byStoredValue);
        auto c = m_f.login(2);
        // The in-time carries a real date; stored has the same time of day on 2000-01-01, the form
        // the server keeps.
        const QDateTime in(QDate(2026, 12, 12), QTime(8, 30, 15, 250));
        const QDateTime stored(QDate(2000, 1, 1), QTime(8, 30, 15, 250));
        call(*c, QStringLiteral("NewIO"), {1000, 14050315, in});
        // Only the time of day is kept, moved to 2000-01-01 with its milliseconds; both times
        // start equal and Completed is 0.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT PID, Date1, ITime, OTime, Completed FROM IODate")),
                 (QList<QVariantList>{{1000, 14050315, QStringLiteral("2000-01-01T08:30:15.250"),
                                       QStringLiteral("2000-01-01T08:30:15.250"), 0}}));
        // Matching is by PID, day and time of day, so the sent date part does not matter.
        QCOMPARE(call(*c, QStringLiteral("IOExist"), {1000, 14050315, in}).toBool(), true);
        QCOMPARE(call(*c, QStringLiteral("IOExist"), {1000, 14050315, stored}).toBool(), true);
        QCOMPARE(call(*c, QStringLiteral("IOExist"), {1000, 14050316, in}).toBool(), false);
        // One minute later matches nothing.
        QCOMPARE(call(*c, QStringLiteral("IOExist"), {1000, 14050315, in.addSecs(60)}).toBool(), false);

        const QDateTime out(QDate(2026, 12, 12), QTime(17, 5));
        // The row is found by the in-time in either form; OTime takes the out time on 2000-01-01
        // and Completed becomes 1.
        call(*c, QStringLiteral("CompleteIO"), {1000, 14050315, byStoredValue ? stored : in, out});
        QCOMPARE(m_f.rows(QStringLiteral("SELECT ITime, OTime, Completed FROM IODate")),
                 (QList<QVariantList>{{QStringLiteral("2000-01-01T08:30:15.250"),
                                       QStringLiteral("2000-01-01T17:05:00.000"), 1}}));
    }

    // A month's pay deleted over what its caller read: another operator's
    // deletion and new pay of the month in between refuses it, and that
    // operator's new pay stays; a pay deleted by another since is refused
    // too, changing nothing.
    void payDeletedSinceRead_data()
    {
        QTest::addColumn<bool>("paidAgain");
        QTest::addColumn<QString>("message");
        QTest::newRow("paid anew") << true << "was changed by another operator";
        QTest::newRow("deleted") << false << "is gone";
    }
    void payDeletedSinceRead()
    {
        QFETCH(bool, paidAgain);
        QFETCH(QString, message);
        // Two sessions as different users stand for two operators.
        auto a = m_f.login(2);
        auto b = m_f.login(3);
        const auto [employeeId, employeeMoien] = employee(*a);
        // Copied out of the structured binding because a C++17 lambda, like the one given to
        // serverLogged, cannot capture structured bindings.
        const int pid = employeeId;
        const int moien = employeeMoien;
        PayArgs pay;
        pay.pid = pid;
        call(*a, QStringLiteral("PersPay"), pay.args(moien));
        // Operator a's snapshot is taken before b touches the pay.
        const QString read = payAsRead(pid, 13850115);
        // b deletes with a fresh snapshot, so its deletion goes through.
        call(*b, QStringLiteral("DeletePersPay"), {pid, 13850115, payAsRead(pid, 13850115)});
        if (paidAgain)
            call(*b, QStringLiteral("PersPay"), pay.args(moien));
        // Snapshots of the pays and lines as b left them, to show a's refused deletion changes
        // nothing.
        const QList<QVariantList> afterB = m_f.rows(QStringLiteral("SELECT * FROM PersPay"));
        const QList<QVariantList> rowsAfterB =
            m_f.rows(QStringLiteral("SELECT * FROM AccDetail ORDER BY SanadNum"));
        // serverLogged returns what the server logs during a's stale deletion.
        const QString got = serverLogged([&] {
            call(*a, QStringLiteral("DeletePersPay"), {pid, 13850115, read});
        });
        QVERIFY2(got.contains(message), qPrintable(got));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT * FROM PersPay")), afterB);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT * FROM AccDetail ORDER BY SanadNum")), rowsAfterB);
        // The refusal must also release the voucher lock.
        QVERIFY(voucherLockFree());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstPayroll)
#include "tst_payroll.moc"
