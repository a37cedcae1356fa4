// Fixed assets over the socket: an asset bought from cash or by cheque,
// corrected in place, depreciated, increased, its changes and itself removed;
// removals refused once a cheque of the voucher has moved.

#include "common/core/errorlog.h"
#include "platform/core/namedsemaphore.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

#include <QFile>

using namespace korvalis;
using namespace korvalis::test;

namespace {

// kAsset is the MoienNo of every purchase and change. The tests expect it debited on purchases and
// increases, and credited on depreciation.
constexpr int kAsset = 2001;        // the asset's ledger account
constexpr int kDepreciation = 1610; // depreciation expense
// init links bank kBankNo to Moien kBankMoien in the Bank table. Paying with kBankMoien makes the
// server write a CheckOut row for bank kBankNo; paying with 1001 writes none.
constexpr int kBankMoien = 4001;
constexpr int kBankNo = 3;

// Suffixes the server adds after the asset's Descr on the purchase voucher's two rows. The
// expectations build each row's Descr as Descr plus suffix.
const QString kValue = QStringLiteral("*ارزش ريالي دارائي ثابت*");
const QString kPayment = QStringLiteral("*برداشت وجه بابت دارائي ثابت*");

// MoienNo, Moien, PropCost, Year1, PropName, CheckNum, CheckDate, PropNo,
// SanadNum1, Update_Mode, Descr, AsRead (the asset as read, for a correction)
QVariantList purchase(int payer, double cost, int propNo = 0, int sanad = 0, bool update = false,
                      const QString &asRead = QString())
{
    // The order must follow the field list above. CheckNum 4455 and CheckDate 14050401 are sent
    // even for a cash payment, where no cheque is written. propNo 0, sanad 0 and update false make
    // a new asset. A correction passes the existing PropNo and SanadNum, update true and the
    // as-read string.
    return {kAsset,   payer,  cost,  1405,   QStringLiteral("وانت نيسان"), QStringLiteral("4455"),
            14050401, propNo, sanad, update, QStringLiteral("وانت"),       asRead};
}

// MoienNo, DestCost, PropNo, Yearth, Descr, Moien, IncrDecr, CheckNum, CheckDate
QVariantList change(double cost, int propNo, int other, bool increase)
{
    // other is the counter account: kDepreciation for a depreciation, or the paying account for an
    // increase. Depreciations pass a positive cost with increase false. Increases pass a negative
    // cost with increase true, e.g. -250, which the voucher posts as +250 to kAsset.
    return {kAsset,  cost, propNo, 1405, QStringLiteral("تغيير"), other, increase, QStringLiteral("9911"),
            14050501};
}

} // namespace

// Each case runs on a fresh database seeded by init. Operator 2 makes the changes, and operator 3
// is the other operator in the concurrency case.
class TstFixedAssets : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // The rows compared depend on the server's own RowNum numbering within the voucher.
    QList<QVariantList> voucherRows(int sanad)
    {
        return m_f.rows(QStringLiteral("SELECT RowNum, MoienNo, Cost, Descr FROM AccDetail "
                                       "WHERE SanadNum = ? ORDER BY RowNum"),
                        {sanad});
    }

    // The table name is put into the text with arg rather than bound, since a bound parameter
    // cannot name a table. Callers pass only fixed literals.
    int count(const QString &table)
    {
        return m_f.value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }

    // Lists every SanadNum whose rows do not sum to zero, so a balanced book gives an empty list.
    void verifyBalanced()
    {
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT SanadNum FROM AccDetail GROUP BY SanadNum HAVING SUM(Cost) <> 0")),
                 QList<QVariantList>());
    }

    // Asset propNo as a caller reads it (kAssetAsRead).
    QString asset(int propNo)
    {
        // A correction or removal sends this string. Each call reads it just before use, so it
        // matches the row as it stands then.
        return asReadOf(m_f, "ConstProperty", kAssetAsRead, QStringLiteral("PropNO = ?"), {propNo});
    }

    QList<QVariantList> cheques()
    {
        // Only rows with CheckID above 1 are read. The tests expect an empty list whenever nothing
        // was paid by cheque.
        return m_f.rows(
            QStringLiteral("SELECT BankNo, Cost, CheckNum, PDate, PassDate, Descr, CMoien, State, "
                           "SanadNum FROM CheckOut WHERE CheckID > 1 ORDER BY CheckID"));
    }

private slots:
    void initTestCase()
    {
        QString error;
        // The fixture's server must be up before any case runs. On failure, its error text becomes
        // the failure message.
        QVERIFY2(m_f.start(2, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }

    void init()
    {
        // A fresh database before each case makes PropNO, SanadNum and DestNo start at 1, which
        // every expectation relies on.
        QVERIFY(m_f.freshDb());
        // Coll 20 is inserted before the Moien rows that refer to it.
        m_f.rows(QStringLiteral("INSERT INTO Coll (Coll, CollName, Kind, Code, CollCode, cvisible) "
                                "VALUES (20, 'دارائي ثابت', 0, 20, '20', 1)"));
        for (const QVariantList &m : QList<QVariantList>{{kAsset, 20, QStringLiteral("وسائط نقليه")},
                                                         {kDepreciation, 16, QStringLiteral("هزينه استهلاک")},
                                                         {kBankMoien, 40, QStringLiteral("بانك ملت")}})
            m_f.rows(QStringLiteral("INSERT INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) "
                                    "VALUES (?, ?, ?, '', 1)"),
                     m);
        // This row is what turns a payment from kBankMoien into a cheque of bank kBankNo.
        m_f.rows(
            QStringLiteral("INSERT INTO Bank (BankNo, BankName, AccNum, Moien) VALUES (?, 'ملت', '1', ?)"),
            {kBankNo, kBankMoien});
    }
    void cleanup()
    {
        // A case that leaves a session running or the voucher lock held fails itself here instead
        // of the next case.
        QVERIFY(m_f.waitForSessions());
        QVERIFY(voucherLockFree());
    }

    void assetBoughtDepreciatedAndScrapped()
    {
        auto c = m_f.login(2);
        call(*c, QStringLiteral("AddProperty"), purchase(1001, 1000));
        // Date1 is expected to be kWorkingDate, not the CheckDate sent. SanadNum 1 is the purchase
        // voucher.
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT PropNO, PropName, MoienNO, SanadNum, Date1, year1, PropCost, Descr "
                     "FROM ConstProperty")),
                 (QList<QVariantList>{{1, QStringLiteral("وانت نيسان"), kAsset, 1, kWorkingDate, 1405, 1000,
                                       QStringLiteral("وانت")}}));
        // Paid from 1001: the asset is debited, the payer credited, and no cheque is written.
        QCOMPARE(voucherRows(1), (QList<QVariantList>{{1, kAsset, 1000, QStringLiteral("وانت") + kValue},
                                                      {2, 1001, -1000, QStringLiteral("وانت") + kPayment}}));
        QCOMPARE(cheques(), QList<QVariantList>());

        // Depreciation of 100, then an increase of 250 paid in cash.
        call(*c, QStringLiteral("AddDestroy"), change(100, 1, kDepreciation, false));
        // Depreciation of 100 is voucher 2: the expense is debited and the asset credited.
        QCOMPARE(voucherRows(2),
                 (QList<QVariantList>{{1, kDepreciation, 100, QStringLiteral("تغيير*وجه استهلاک*")},
                                      {2, kAsset, -100, QStringLiteral("تغيير*استهلاک دارائي*")}}));
        call(*c, QStringLiteral("AddDestroy"), change(-250, 1, 1001, true));
        // The cost was sent as -250, yet the voucher debits the asset 250 and credits the payer
        // 250.
        QCOMPARE(voucherRows(3),
                 (QList<QVariantList>{{1, kAsset, 250, QStringLiteral("تغيير*افزايش دارائي*")},
                                      {2, 1001, -250, QStringLiteral("تغيير*افزايش دارائي*")}}));
        // Changes are numbered per asset.
        call(*c, QStringLiteral("AddProperty"), purchase(1001, 500));
        // Asset 2's purchase takes voucher 4, and its first change takes voucher 5 with DestNo 1
        // again.
        call(*c, QStringLiteral("AddDestroy"), change(50, 2, kDepreciation, false));
        // Destroy keeps DestCost with the sign as sent: 100 for the depreciation, -250 for the
        // increase.
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT PropNo, DestNo, SanadNum, Yearth, Descr, DestCost FROM Destroy "
                                    "ORDER BY PropNo, DestNo")),
            (QList<QVariantList>{{1, 1, 2, 1405, QStringLiteral("تغيير"), 100},
                                 {1, 2, 3, 1405, QStringLiteral("تغيير"), -250},
                                 {2, 1, 5, 1405, QStringLiteral("تغيير"), 50}}));
        verifyBalanced();

        // The depreciation taken back, then the asset scrapped: rows to the
        // trash as replaced, headers kept, the other change kept.
        call(*c, QStringLiteral("Deletedest"), {1, 1, 2});
        // The third argument is the change's voucher. Voucher 2's rows leave AccDetail.
        QCOMPARE(voucherRows(2), QList<QVariantList>());
        // The arguments are the asset's voucher, its PropNo and its as-read string.
        call(*c, QStringLiteral("DelProperty"), {1, 1, asset(1)});
        QCOMPARE(voucherRows(1), QList<QVariantList>());
        // Both vouchers 1 and 2 are moved with trashKind 1. The increase's voucher 3 stays in
        // AccDetail.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT SanadNum, RowNum, Cost, trashKind FROM AccDetailTrash "
                                         "ORDER BY SanadNum, RowNum")),
                 (QList<QVariantList>{{1, 1, 1000, 1}, {1, 2, -1000, 1}, {2, 1, 100, 1}, {2, 2, -100, 1}}));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT PropNO FROM ConstProperty")), (QList<QVariantList>{{2}}));
        // The increase (PropNo 1, DestNo 2) stays after its asset is removed, as does asset 2's
        // change.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT PropNo, DestNo FROM Destroy ORDER BY PropNo, DestNo")),
                 (QList<QVariantList>{{1, 2}, {2, 1}}));
        // All five voucher headers stay in Account, even for vouchers whose rows went to the
        // trash.
        QCOMPARE(count(QStringLiteral("Account")), 5);
        verifyBalanced();
    }

    void bankPaysByCheque()
    {
        auto c = m_f.login(2);
        call(*c, QStringLiteral("AddProperty"), purchase(kBankMoien, 1000));
        // Paying from kBankMoien credits 1801, not kBankMoien. The cheque carries CMoien kAsset,
        // State 0 and voucher 1, with PDate the working date and PassDate the CheckDate sent.
        QCOMPARE(voucherRows(1), (QList<QVariantList>{{1, kAsset, 1000, QStringLiteral("وانت") + kValue},
                                                      {2, 1801, -1000, QStringLiteral("وانت") + kPayment}}));
        QCOMPARE(cheques(),
                 (QList<QVariantList>{{kBankNo, 1000, QStringLiteral("4455"), kWorkingDate, 14050401,
                                       QStringLiteral("چک بابت دارائي ثابت"), kAsset, 0, 1}}));

        // Corrected in place to 1200.5 (rounded half to even) paid in cash:
        // the outstanding cheque goes, the old rows go to the trash.
        call(*c, QStringLiteral("AddProperty"), purchase(1001, 1200.5, 1, 1, true, asset(1)));
        // 1200.5 rounds half to even to 1200; 1201.5 would give 1202. The corrected rows keep
        // voucher number 1.
        QCOMPARE(voucherRows(1), (QList<QVariantList>{{1, kAsset, 1200, QStringLiteral("وانت") + kValue},
                                                      {2, 1001, -1200, QStringLiteral("وانت") + kPayment}}));
        QCOMPARE(cheques(), QList<QVariantList>());
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT MoienNo, Cost, trashKind FROM AccDetailTrash ORDER BY RowNum")),
            (QList<QVariantList>{{kAsset, 1000, 1}, {1801, -1000, 1}}));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT PropNO, SanadNum, PropCost FROM ConstProperty")),
                 (QList<QVariantList>{{1, 1, 1200}}));
        // The correction reuses voucher 1's header, so Account still holds one row.
        QCOMPARE(count(QStringLiteral("Account")), 1);

        // An increase of 250 paid by cheque.
        call(*c, QStringLiteral("AddDestroy"), change(-250, 1, kBankMoien, true));
        // The increase by cheque is voucher 2. Its cheque takes CheckNum 9911 and CheckDate
        // 14050501 from change().
        QCOMPARE(voucherRows(2),
                 (QList<QVariantList>{{1, kAsset, 250, QStringLiteral("تغيير*افزايش دارائي*")},
                                      {2, 1801, -250, QStringLiteral("تغيير*افزايش دارائي*")}}));
        QCOMPARE(cheques(),
                 (QList<QVariantList>{{kBankNo, 250, QStringLiteral("9911"), kWorkingDate, 14050501,
                                       QStringLiteral("چک بابت افزايش دارائي"), kAsset, 0, 2}}));
        verifyBalanced();
    }

    void removalRefused_data()
    {
        // The args listed here lack the as-read string. removalRefused appends it for DelProperty
        // and replaces purchase's empty last entry for AddProperty.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("message");
        // Expected for the three cases whose voucher has a cheque with State set to 1.
        const QString passed = QStringLiteral("this Record contain a Checque That has passed");
        // The asset as read is added to the arguments of a removal or a
        // correction when the case runs.
        QTest::newRow("asset removed") << "DelProperty" << QVariantList{1, 1} << passed;
        QTest::newRow("asset corrected") << "AddProperty" << purchase(1001, 900, 1, 1, true) << passed;
        QTest::newRow("increase removed") << "Deletedest" << QVariantList{1, 1, 2} << passed;
        // Asset 1 was bought on voucher 1, so asking for it with voucher 2 names no asset.
        QTest::newRow("asset with another voucher")
            << "DelProperty" << QVariantList{2, 1} << "There is no fixed asset 1 with voucher 2";
        // Change 1 of asset 1 is on voucher 2, not voucher 1.
        QTest::newRow("change with another voucher")
            << "Deletedest" << QVariantList{1, 1, 1}
            << "There is no change 1 of fixed asset 1 with voucher 1";
        // No asset 7 is ever bought, so a change to it is refused.
        QTest::newRow("change of an asset removed")
            << "AddDestroy" << change(100, 7, kDepreciation, false) << "Fixed asset 7 does not exist";
    }
    void removalRefused()
    {
        QFETCH(QString, op);
        QFETCH(QVariantList, args);
        QFETCH(QString, message);
        auto c = m_f.login(2);
        // Asset 1 is bought by cheque on voucher 1, and an increase by cheque goes on voucher 2.
        // Then both cheques get State 1 directly in the database.
        call(*c, QStringLiteral("AddProperty"), purchase(kBankMoien, 1000));
        call(*c, QStringLiteral("AddDestroy"), change(-250, 1, kBankMoien, true));
        m_f.rows(QStringLiteral("UPDATE CheckOut SET State = 1 WHERE CheckID > 1"));
        // Covers every table a removal or correction writes, so one comparison shows the refused
        // call left them all unchanged.
        const auto before = [&] {
            return QList<QList<QVariantList>>{
                m_f.rows(QStringLiteral("SELECT * FROM AccDetail ORDER BY SanadNum, RowNum")),
                m_f.rows(QStringLiteral("SELECT * FROM ConstProperty")),
                m_f.rows(QStringLiteral("SELECT * FROM Destroy")), cheques(),
                m_f.rows(QStringLiteral("SELECT * FROM AccDetailTrash"))};
        };
        const auto snapshot = before();
        if (op == u"DelProperty")
            args.append(asset(1));
        else if (op == u"AddProperty")
            args.last() = asset(1);

        // Only the start of the logged text is compared. The op name labels a failure.
        QVERIFY2(serverLogged([&] { call(*c, op, args); }).startsWith(message), qPrintable(op));
        // A cleared cheque is told in Persian, named, as an invoice's is.
        if (message.startsWith(u"this Record"))
            QVERIFY2(serverMessage([&] { call(*c, op, args); }).contains(u"ديگر نزد صندوق نيست"),
                     qPrintable(op));
        QCOMPARE(before(), snapshot);
        QVERIFY(voucherLockFree());
        if (message.startsWith(u"this Record")) {
            QFile log(errorLogPath());
            QVERIFY(log.open(QIODevice::ReadOnly));
            // The passed-cheque refusal must also reach the error log file.
            QVERIFY(QString::fromUtf8(log.readAll()).contains(message));
        }
    }

    // A correction or removal carries the asset as its caller read it:
    // another operator's correction or removal in between refuses it, and
    // the books keep that operator's asset; read again, it goes through.
    void assetChangedSinceRead_data()
    {
        QTest::addColumn<bool>("removal");    // this caller's change: a removal, else a correction
        QTest::addColumn<QString>("between"); // the other operator's: "corrected" or "removed"
        QTest::addColumn<QString>("message");
        const QString changed = QStringLiteral("Fixed asset 1 was changed by another operator");
        const QString gone = QStringLiteral("Fixed asset 1 is gone");
        QTest::newRow("corrected over a correction") << false << "corrected" << changed;
        QTest::newRow("removed over a correction") << true << "corrected" << changed;
        QTest::newRow("corrected over a removal") << false << "removed" << gone;
        QTest::newRow("removed over a removal") << true << "removed" << gone;
    }
    void assetChangedSinceRead()
    {
        QFETCH(bool, removal);
        QFETCH(QString, between);
        QFETCH(QString, message);
        // Operator 2 reads asset 1. Operator 3 then corrects or removes it using a fresh read,
        // which makes a's read stale.
        auto a = m_f.login(2);
        auto b = m_f.login(3);
        call(*a, QStringLiteral("AddProperty"), purchase(1001, 1000));
        const QString read = asset(1);
        if (between == u"corrected")
            call(*b, QStringLiteral("AddProperty"), purchase(1001, 1500, 1, 1, true, asset(1)));
        else
            call(*b, QStringLiteral("DelProperty"), {1, 1, asset(1)});
        // The books and the asset as operator 3 left them. a's refused call must leave both as
        // they are.
        const QList<QVariantList> afterB =
            m_f.rows(QStringLiteral("SELECT * FROM AccDetail ORDER BY RowNum"));
        const QString afterAsset = asset(1);

        const QString got = serverLogged([&] {
            if (removal)
                call(*a, QStringLiteral("DelProperty"), {1, 1, read});
            else
                call(*a, QStringLiteral("AddProperty"), purchase(1001, 900, 1, 1, true, read));
        });
        // On a mismatch, the whole logged text is shown.
        QVERIFY2(got.startsWith(message), qPrintable(got));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT * FROM AccDetail ORDER BY RowNum")), afterB);
        QCOMPARE(asset(1), afterAsset);
        QVERIFY(voucherLockFree());
        // Only after a correction is there an asset left to read again.
        if (between == u"corrected") {
            // Read again, the change goes through.
            call(*a, QStringLiteral("AddProperty"), purchase(1001, 900, 1, 1, true, asset(1)));
            // With a fresh read, operator 2's correction to 900 is written.
            QCOMPARE(m_f.value(QStringLiteral("SELECT PropCost FROM ConstProperty WHERE PropNO = 1")).toInt(),
                     900);
        }
    }
};

QTEST_GUILESS_MAIN(TstFixedAssets)
#include "tst_fixedassets.moc"
