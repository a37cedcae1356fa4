// The chart of accounts and the balances over the socket: numbering of
// groups and ledger accounts, titles as typed, deletions, balances up to a
// date and amounts that leave the server as exact integer text.

#include "server/posting/ledger/chartaccounts.h"
#include "server/posting/posting.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

using namespace korvalis;
using namespace korvalis::test;

// Each test function starts on a fresh database, and the server is started once for the class.
// Vouchers are written straight into Account and AccDetail through the fixture, while chart and
// balance operations go through the session's calls.
class TstChart : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // Writes a voucher dated `date` with rows (MoienNo, TafziliNo, Cost).
    void voucher(int sanad, int date, const QList<QList<qint64>> &rows)
    {
        // The voucher header row goes in first and then one AccDetail row per entry, in the order
        // given. For example, {{1101, 0, 300}, {1001, 0, -300}} becomes rows 1 and 2 of that
        // voucher. The tests always pass rows that sum to zero.
        m_f.rows(QStringLiteral("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (?, ?, 1)"),
                 {sanad, date});
        // rowNum starts at 0 and is pre-incremented, so the first detail row stored is 1.
        int rowNum = 0;
        for (const QList<qint64> &r : rows)
            m_f.rows(
                QStringLiteral("INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) "
                               "VALUES (?, ?, ?, ?, ?, 'x')"),
                {sanad, ++rowNum, r.at(0), r.at(1), r.at(2)});
    }

private slots:
    // The fixture's server is started once for the class, and any start error text is shown
    // through QVERIFY2. When initTestCase fails, Qt Test runs none of the other functions.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(1, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    // Each function gets a new database from freshDb, so vouchers and chart rows written by one
    // test never reach the next.
    void init() { QVERIFY(m_f.freshDb()); }
    // The fixture must report that all sessions have ended before the next function rebuilds the
    // database.
    void cleanup() { QVERIFY(m_f.waitForSessions()); }

    // The expected numbers are the group followed by the serial, with the serial written with at
    // least two digits. Group 10 with serial 1 gives 1001, serial 100 gives 10100, and group 13
    // with serial 1000 gives 131000. When the result would not fit in an int, the answer is 0.
    // Group 30000000 with serial 01 would be 3000000001, which is above 2147483647.
    void composeMoienNo_data()
    {
        QTest::addColumn<int>("serial");
        QTest::addColumn<int>("coll");
        QTest::addColumn<int>("expected");
        QTest::newRow("first of group 10") << 1 << 10 << 1001;
        QTest::newRow("last two-digit serial") << 99 << 10 << 1099;
        QTest::newRow("serial 100") << 100 << 10 << 10100;
        QTest::newRow("first of group 40") << 1 << 40 << 4001;
        QTest::newRow("serial 1000") << 1000 << 13 << 131000;
        QTest::newRow("beyond an int") << 1 << 30000000 << 0;
    }
    void composeMoienNo()
    {
        QFETCH(int, serial);
        QFETCH(int, coll);
        QFETCH(int, expected);
        QCOMPARE(ComposeMoienNo(serial, coll), expected);
    }

    // NewMoien answers the new ledger number, and for the first call in group 13 that is 1301. The
    // row then holds the group, the title exactly as sent, the number as text in MoienCode, and
    // mvisible 1.
    void newMoien()
    {
        auto c = m_f.login(1);
        // The title contains single quotes, so reading it back unchanged shows that quotes are
        // neither cut nor doubled on the way in.
        const QString title = QStringLiteral("حقوق 'كاركنان'");
        QCOMPARE(call(*c, QStringLiteral("NewMoien"), {13, title}).toInt(), 1301);
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT Coll, MoienName, MoienCode, mvisible FROM Moien WHERE Moien = 1301")),
                 (QList<QVariantList>{{13, title, QStringLiteral("1301"), 1}}));
        // With 1301 to 1399 taken the next is 13100.
        for (int m = 1302; m <= 1399; ++m)
            m_f.rows(QStringLiteral("INSERT INTO Moien (Moien, Coll, MoienName) VALUES (?, 13, 'm')"), {m});
        // With serials 1 to 99 taken, the next serial is 100. Under the composing rule tested
        // above, that gives 13100.
        QCOMPARE(call(*c, QStringLiteral("NewMoien"), {13, QStringLiteral("x")}).toInt(), 13100);
        // A freed serial is used again.
        m_f.rows(QStringLiteral("DELETE FROM Moien WHERE Moien = 1350"));
        // Once 1350 is deleted, the answer is 1350 and not 13101. The lowest free serial is
        // chosen, not the one after the highest.
        QCOMPARE(call(*c, QStringLiteral("NewMoien"), {13, QStringLiteral("y")}).toInt(), 1350);
    }

    // NewColl is expected to answer the lowest free group number. Groups {1, 2, 4} give 3, groups
    // {1, 2, 3} give 4, and an empty chart gives 1. With {10, 11, 13} the answer is 12 and not 1,
    // so the search begins at the lowest existing group.
    void newColl_data()
    {
        QTest::addColumn<QList<int>>("groups");
        QTest::addColumn<int>("expected");
        QTest::newRow("gap") << QList<int>{1, 2, 4} << 3;
        QTest::newRow("no gap") << QList<int>{1, 2, 3} << 4;
        QTest::newRow("empty chart") << QList<int>{} << 1;
        QTest::newRow("first group missing") << QList<int>{10, 11, 13} << 12;
    }
    void newColl()
    {
        QFETCH(QList<int>, groups);
        QFETCH(int, expected);
        // All groups are cleared first, so the chart holds exactly the listed groups before
        // NewColl runs.
        m_f.rows(QStringLiteral("DELETE FROM Coll"));
        for (int g : groups)
            m_f.rows(QStringLiteral("INSERT INTO Coll (Coll, CollName) VALUES (?, ?)"),
                     {g, QStringLiteral("گروه %1").arg(g)});
        auto c = m_f.login(1);
        const QString title = QStringLiteral("O'Neil گروه");
        // CollExist answers 0 before the insert, so the 1 seen later comes from the row NewColl
        // wrote.
        QCOMPARE(call(*c, QStringLiteral("CollExist"), {title}).toInt(), 0);
        // The arguments 2 and 7 are stored in Kind and Code, and CollCode holds the new number as
        // text, as the SELECT below checks.
        QCOMPARE(call(*c, QStringLiteral("NewColl"), {title, 2, 7}).toInt(), expected);
        QCOMPARE(m_f.rows(QStringLiteral(
                              "SELECT CollName, Kind, Code, CollCode, cvisible FROM Coll WHERE Coll = ?"),
                          {expected}),
                 (QList<QVariantList>{{title, 2, 7, QString::number(expected), 1}}));
        // Titles compare without regard to letter case.
        QCOMPARE(call(*c, QStringLiteral("CollExist"), {QStringLiteral("o'neil گروه")}).toInt(), 1);
    }

    // Voucher 1 uses detail account 5 of ledger 1101. That detail account therefore cannot be
    // deleted, and the refusal text names voucher 1.
    void deletions()
    {
        voucher(1, 14050101, {{1101, 5, 300}, {1001, 0, -300}});
        m_f.rows(
            QStringLiteral("INSERT INTO Tafzili (MoienNo, TafziliNo, TafziliName) VALUES (1101, 5, 't')"));
        auto c = m_f.login(1);

        // A detail account still used in vouchers stays, and its rows: the
        // call is refused naming the voucher.
        QCOMPARE(
            serverMessage([&] {
                call(*c, QStringLiteral("TafziliDel"), {5, 1101});
            }),
            QStringLiteral("اين حساب تفصيلي در سند شماره 1 آمده است و حذف نمي شود، امکان ثبت وجود ندارد."));
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT COUNT(*) FROM Tafzili WHERE MoienNo = 1101 AND TafziliNo = 5"))
                .toInt(),
            1);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccDetail WHERE SanadNum = 1")).toInt(), 2);

        // A ledger account a scratch row still uses: the call fails and the
        // account stays.
        m_f.scratchRow(1, 1, 1605, 0, 10, QStringLiteral("s"));
        // serverDetail is used here because the test only needs the error to be non-empty; the
        // wording is not checked. The Moien row for 1605 must still be there afterwards.
        const QString message = serverDetail([&] { call(*c, QStringLiteral("MoienDel"), {1605}); });
        QVERIFY(!message.isEmpty());
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Moien WHERE Moien = 1605")).toInt(), 1);

        // The shop's own accounts go once nothing names them; the fixed ones
        // the server posts to stay.
        m_f.rows(QStringLiteral(
            "INSERT INTO Coll (Coll, CollName, CollCode, cvisible) VALUES (62, 'ساير', '62', 1)"));
        // Ledger 1609 in group 16 and ledger 6201 in the new group 62 are added as deletable
        // accounts. They are set against 1604, whose deletion must fail.
        m_f.rows(QStringLiteral("INSERT INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) VALUES "
                                "(1609, 16, 'حمل', '1609', 1), (6201, 62, 'اجاره', '6201', 1)"));
        QVERIFY(!serverDetail([&] { call(*c, QStringLiteral("MoienDel"), {1604}); }).isEmpty());
        call(*c, QStringLiteral("MoienDel"), {1609});
        // The count of 1 is 1604, which survives, while 1609 is gone.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Moien WHERE Moien IN (1604, 1609)")).toInt(),
                 1);
        // A group goes once no ledger account stands under it.
        call(*c, QStringLiteral("MoienDel"), {6201});
        // Ledger 6201 is deleted first, so group 62 has no ledger under it when CollDel runs.
        call(*c, QStringLiteral("CollDel"), {62});
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Coll WHERE Coll = 62")).toInt(), 0);
    }

    // The writers are driven directly on a Posting over a local session, not over the socket. The
    // commit is made inside the block, so the Posting and the writer go out of scope before
    // Tafzili is read. After two inserts, an update of 5201/3 and a delete of 5101/3, one row is
    // expected: the new title, code "3" and Tvisible 1.
    void detailAccountWriters()
    {
        TKorvalis s;
        {
            Posting p(s);
            ChartWriter w(p);
            w.NewTafzili(5201, 3, QStringLiteral("لوازم 'برقي'"), QStringLiteral("3"));
            w.NewTafzili(5101, 3, QStringLiteral("لوازم"), QStringLiteral("3"));
            w.UpdateTafzili(5201, 3, QStringLiteral("ابزار"));
            w.DeleteTafzili(5101, 3);
            p.commit();
        }
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT MoienNo, TafziliNo, TafziliName, TafziliCode, Tvisible FROM Tafzili")),
                 (QList<QVariantList>{{5201, 3, QStringLiteral("ابزار"), QStringLiteral("3"), 1}}));
        PeriodDb &db = s.db();
        // GetMoienName should give a non-empty name for ledger 1001 and an empty QString for a
        // number that has no Moien row.
        QCOMPARE(GetMoienName(db, 1001).isEmpty(), false);
        QCOMPARE(GetMoienName(db, 999999), QString());
    }

    // The same balances in a file made from an older template without the
    // covering index: the session's connection adds it.
    void balances_data()
    {
        QTest::addColumn<bool>("olderFile");
        QTest::newRow("current file") << false;
        QTest::newRow("older file") << true;
    }
    void balances()
    {
        QFETCH(bool, olderFile);
        // 2^53 + 1 cannot be held by a double: the texts must be exact.
        const qint64 big = 9007199254740993LL;
        // On the 10th, ledger 1101 gets +1000 on detail 0 and -400 on detail 5. On the 20th it
        // gets -250 on detail 0 and +big on detail 5. On the 30th it gets +70 on detail 0. Ledger
        // 1001 takes the opposite amount in each voucher, so every voucher sums to zero.
        voucher(1, 14050110, {{1101, 0, 1000}, {1101, 5, -400}, {1001, 0, -600}});
        voucher(2, 14050120, {{1101, 0, -250}, {1101, 5, big}, {1001, 0, 250 - big}});
        voucher(3, 14050130, {{1101, 0, 70}, {1001, 0, -70}});
        const QString hasIndex =
            QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'AccDetail_Balance'");
        // Dropping the index makes the file look like the older template. The count before login
        // shows the index is gone, and the count after login shows that the session's connection
        // created it again.
        if (olderFile)
            m_f.rows(QStringLiteral("DROP INDEX AccDetail_Balance"));
        QCOMPARE(m_f.value(hasIndex).toInt(), olderFile ? 0 : 1);
        auto c = m_f.login(1);
        QCOMPARE(m_f.value(hasIndex).toInt(), 1);

        // GetMandeh for 1101 on detail 0 is 1000 - 250 + 70 = 820; the rows on detail 5 do not
        // count. No voucher here touches 1401, and its balance is expected to be 0.
        QCOMPARE(call(*c, QStringLiteral("GetMandeh"), {1101, 0}).toDouble(), 820.0);
        QCOMPARE(call(*c, QStringLiteral("GetMandeh"), {1401, 0}).toDouble(), 0.0);

        // Each case gives the operation, its leading arguments, and the expected debit and credit
        // texts. The operation returns those two texts in trailing out-arguments.
        struct Case
        {
            const char *op;
            QVariantList args;
            QString bed;
            QString bes;
        };
        // Detail -1 sums every detail account, and the date bound includes its own day. Up to the
        // 20th, 1101 has debits 1000 + big and credits 400 + 250 = 650. Up to the 15th, only the
        // 1000 counts. For 1001 up to the 31st, the credits are (big - 250) + 600 + 70. An empty
        // debit total is the empty string, but an empty credit total reads "0".
        const QList<Case> cases = {
            // Every detail account of 1101 up to the 20th.
            {"GetMandehTO", {14050120, 1101, -1}, QString::number(1000 + big), QStringLiteral("650")},
            {"GetMandehTO", {14050120, 1101, 5}, QString::number(big), QStringLiteral("400")},
            {"GetMandehTO", {14050115, 1101, 0}, QStringLiteral("1000"), QStringLiteral("0")},
            // No debit rows: an empty debit and the credits.
            {"GetMandehTO", {14050131, 1001, -1}, QString(""), QString::number(big - 250 + 600 + 70)},
            {"GetMandehTO", {14050101, 1101, -1}, QString(""), QStringLiteral("0")},
            // Group 11 holds 1101; group 10 holds 1001.
            {"GetCollMandehTo", {14050131, 11}, QString::number(1070 + big), QStringLiteral("650")},
            {"GetCollMandehTo", {14050110, 10}, QString(""), QStringLiteral("600")},
        };
        for (const Case &k : cases) {
            QVariantList args = k.args;
            // Two null slots are appended for the results. A copy is used because the values are
            // read back from those two positions after the call.
            args << QVariant() << QVariant();
            c->call(QString::fromLatin1(k.op), args);
            const qsizetype bed = args.size() - 2;
            // The values are compared as text so they stay exact. For example, 1000 + big is
            // 9007199254741993, an odd number above 2^53 that a double cannot hold.
            QCOMPARE(args.at(bed).toString(), k.bed);
            QCOMPARE(args.at(bed + 1).toString(), k.bes);
        }
    }
};

QTEST_GUILESS_MAIN(TstChart)
#include "tst_chart.moc"
