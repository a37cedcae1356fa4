// Instalment sales over the socket as the instalment window calls them: the
// plan in the connection's buffer, the sale with its interest and cheques,
// a failure that keeps the plan pending; collecting instalments in cash, by
// cheque with a late charge, and without a voucher.

#include "platform/core/namedsemaphore.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

using namespace korvalis;
using namespace korvalis::test;
using namespace Qt::StringLiterals;

namespace {

// The party name sent with every sale and correction.
const QString kParty = QStringLiteral("متفرقه");
// Passed as the interest account. The tests expect it on voucher row 9, in
// SelFactor.SoodAghsatMoien and in Aghsat.SoodMoien.
constexpr int kInterest = 1607;

} // namespace

// init stocks item 1 with 10 units and adds account 6102. Every case logs in as operator 2 and
// builds the plan in that connection's buffer before posting.
class TstInstalments : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    void cheque(WireClient &c, const QString &num, const QString &cost)
    {
        // Adds a cheque to the connection's pending list. A following sale or cash-by-cheque
        // collection links it to its voucher as a CheckIn row with that SanadNum.
        call(c, QStringLiteral("AddDependentCheckIn"),
             {1, QStringLiteral("ملت"), num, QStringLiteral("مركزي"), QStringLiteral("77"), cost, 14050301,
              14050601, QStringLiteral("بابت قسط")});
    }

    void instalment(WireClient &c, int no, const QString &cost, bool checked, int date = 14050410)
    {
        // Adds instalment no to the pending plan. checked marks it as paid by cheque at the sale,
        // which the sale writes as Checked 1 and Completed equal to its cost.
        call(c, QStringLiteral("NewAghsatDet"),
             {no, cost, date, checked, QString(), QStringLiteral("قسط %1").arg(no), 77});
    }

    // Three goods of 2000 (6000): 1000 in cash, 5000 financed in
    // instalments, FinalPrice 5600 with interest unless told.
    QVariant sell(WireClient &c, int ghestNum, const QString &ghestPrice,
                  const QString &finalPrice = QStringLiteral("5600"))
    {
        // Puts the invoice line into the buffer first: item 1, 3 units at 2000. -1 asks for a new
        // invoice. FinalPrice 5600 on 5000 financed carries 600 interest.
        call(c, QStringLiteral("NewSelDetTrash"),
             {-1, 1, 1, 0, 3.0, QStringLiteral("2000"), QStringLiteral("0"), QString()});
        // Answers the invoice number, which every case expects to be 1 on a fresh database.
        return call(c, QStringLiteral("NewAghsatiSelFactor"),
                    {-1, 1, kParty, 14050310, QStringLiteral("6000"), QStringLiteral("0"),
                     QStringLiteral("1000"), QStringLiteral("5000"), QStringLiteral("0"), QStringLiteral("0"),
                     finalPrice, ghestNum, ghestPrice, QStringLiteral("اقساط"), kInterest, 0,
                     QStringLiteral("0"), QStringLiteral("فاكتور")});
    }

    // The correction of invoice 1: the same goods, 1000 in cash, 5000
    // financed in the connection's pending plan, FinalPrice 6000.
    QVariant correct(WireClient &c, int ghestNum, const QString &finalPrice = QStringLiteral("6000"))
    {
        // GhestPrice 3000000000 lies beyond a 32-bit int, and the tests read it back as a 64-bit
        // value. FinalPrice 6000 on 5000 financed gives interest 1000.
        return call(c, QStringLiteral("UpdateAghsatiSelFactor"),
                    {1, 1, kParty, 14050312, QStringLiteral("6000"), QStringLiteral("0"),
                     QStringLiteral("1000"), QStringLiteral("5000"), QStringLiteral("0"), QStringLiteral("0"),
                     finalPrice, ghestNum, QStringLiteral("3000000000"), QStringLiteral("اقساط نو"),
                     kInterest, 0, QStringLiteral("0"), QStringLiteral("اصلاح")});
    }

    // A sale of the default goods with instalment 1 paid by cheque C1 (1400)
    // and two plain ones of 2100; answers its voucher.
    int saleWithPlan(WireClient &c)
    {
        // Empties the buffered invoice and the pending plan, so only the plan below is sent. 1400
        // + 2100 + 2100 = 5600 matches sell's FinalPrice.
        call(c, QStringLiteral("ClearSeltrashFactor"), {-1, false});
        call(c, QStringLiteral("ClearAghsat"));
        instalment(c, 1, QStringLiteral("1400"), true);
        cheque(c, QStringLiteral("C1"), QStringLiteral("1400"));
        instalment(c, 2, QStringLiteral("2100"), false);
        instalment(c, 3, QStringLiteral("2100"), false);
        // Answers 0 when the invoice is not number 1, so callers' QVERIFY(... > 0) fails.
        if (sell(c, 3, QStringLiteral("2100")).toInt() != 1)
            return 0;
        return m_f.value(QStringLiteral("SELECT SanadNum FROM SelFactor WHERE FactNum = 1")).toInt();
    }

    // Concatenates the rows of each table a sale, correction or collection writes, with counts for
    // the trash and the voucher headers. Comparing two snapshots shows whether a refused call
    // wrote anything.
    QList<QVariantList> snapshot()
    {
        QList<QVariantList> all;
        for (const char *sql :
             {"SELECT * FROM SelFactor", "SELECT * FROM SelDet ORDER BY RowNum",
              "SELECT * FROM AccDetail ORDER BY SanadNum, RowNum", "SELECT COUNT(*) FROM AccDetailTrash",
              "SELECT * FROM StoDet ORDER BY ItemID, ItemNum", "SELECT * FROM StorageMojudi ORDER BY ItemID",
              "SELECT * FROM CheckIn ORDER BY CheckID", "SELECT * FROM Aghsat",
              "SELECT * FROM AghsatDetail ORDER BY GhestNo", "SELECT COUNT(*) FROM Account"})
            all += m_f.rows(QLatin1String(sql));
        return all;
    }

    void collect(WireClient &c, int ghestNo, int kind, double cost, int delay, const QString &delayCost)
    {
        // Arguments: plan 1, the instalment, kind, amount, 1101, 1001, 0, a description, delay,
        // late charge and the charge account 6102. Kind 0 posts a cash voucher, 1 a voucher using
        // a pending cheque, and 2 no voucher.
        call(c, QStringLiteral("GetGhest"),
             {1, ghestNo, kind, cost, 1101, 1001, 0, QStringLiteral("وصول"), delay, delayCost, 6102});
    }

    QList<QVariantList> voucherRows(int sanad)
    {
        // Also reads TafziliNo, since the sale's row 11 carries the item's TafziliNo 3.
        return m_f.rows(QStringLiteral("SELECT RowNum, MoienNo, TafziliNo, Cost FROM AccDetail "
                                       "WHERE SanadNum = ? ORDER BY RowNum"),
                        {sanad});
    }

private slots:
    void initTestCase()
    {
        QString error;
        // The fixture's server must be up before any case runs. On failure, its error text becomes
        // the failure message.
        QVERIFY2(m_f.start(1, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    void init()
    {
        // Each case starts on a fresh database, so the invoice, plan and vouchers are numbered
        // from 1.
        QVERIFY(m_f.freshDb());
        m_f.rows(QStringLiteral("INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MidBuy, MoienNo, "
                                "TafziliNo, SVisible) "
                                "VALUES (1, 'پيچ', 'M6', 'عدد', 1, 1000, 1502, 3, 1)"));
        // 10 units in storage 1. A sale of 3 leaves 7, which both sale and correction check.
        m_f.rows(QStringLiteral("INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (1, 1, 10)"));
        // The late charges' account.
        m_f.inTheBooks({3}, {}, {}, {{6102, 16}});
    }
    void cleanup()
    {
        QVERIFY(m_f.waitForSessions());
        // A session still running or a voucher lock still held fails this case rather than the
        // next.
        QVERIFY(voucherLockFree());
    }

    // The sale's voucher by the plan: cheques (marked instalments) and plain
    // instalments against the financed 5000; rows 8 and 9 carry the interest.
    void sale_data()
    {
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QStringList>("plain");
        QTest::addColumn<qint64>("interest");
        // 1400 + 2100 + 2100 = 5600 = 5000 + 600. In the exact row, 1400 + 1800 + 1800 = 5000 with
        // no interest. By cheque, 2800 + 2800 = 5600.
        QTest::newRow("interest") << QStringList{u"1400"_s} << QStringList{u"2100"_s, u"2100"_s}
                                  << qint64(600);
        QTest::newRow("exact") << QStringList{u"1400"_s} << QStringList{u"1800"_s, u"1800"_s} << qint64(0);
        QTest::newRow("all by cheque") << QStringList{u"2800"_s, u"2800"_s} << QStringList{} << qint64(600);
    }
    void sale()
    {
        QFETCH(QStringList, checked);
        QFETCH(QStringList, plain);
        QFETCH(qint64, interest);
        // Each plan sums to its FinalPrice, the financed 5000 plus the interest.
        const qint64 finalPrice = 5000 + interest;
        auto c = m_f.login(2);
        call(*c, QStringLiteral("ClearSeltrashFactor"), {-1, false});
        call(*c, QStringLiteral("ClearAghsat"));
        int no = 0;
        qint64 cheques = 0;
        for (const QString &cost : checked) {
            instalment(*c, ++no, cost, true);
            cheque(*c, QStringLiteral("C%1").arg(no), cost);
            cheques += cost.toLongLong();
        }
        for (const QString &cost : plain)
            instalment(*c, ++no, cost, false);
        // Instalment 9 is added and removed, and 42 was never added. The plan must still hold
        // exactly no instalments.
        instalment(*c, 9, QStringLiteral("999"), false);
        call(*c, QStringLiteral("DelGhest"), {9});
        call(*c, QStringLiteral("DelGhest"), {42});
        QCOMPARE(sell(*c, no, QStringLiteral("3000000000"), QString::number(finalPrice)).toInt(), 1);

        // The voucher number is read from the invoice rather than assumed.
        const int sanad =
            m_f.value(QStringLiteral("SELECT SanadNum FROM SelFactor WHERE FactNum = 1")).toInt();
        // Rows 1-2 move the cheques' total from 1101 to 1401. Row 3 debits 1101 6000, rows 4-5
        // post the 1000 cash, and row 11 credits the sale with TafziliNo 3. Interest case: -1400 +
        // 1400 + 6000 + 1000 - 1000 + 600 - 600 - 6000 = 0.
        QList<QVariantList> expected{{1, 1101, 0, -cheques},
                                     {2, 1401, 0, cheques},
                                     {3, 1101, 0, 6000},
                                     {4, 1001, 0, 1000},
                                     {5, 1101, 0, -1000}};
        // Rows 8 and 9 appear only with interest, so the exact row skips from 5 to 11.
        if (interest != 0)
            expected << QVariantList{8, 1101, 0, interest} << QVariantList{9, kInterest, 0, -interest};
        expected << QVariantList{11, 5101, 3, -6000};
        QCOMPARE(voucherRows(sanad), expected);
        QCOMPARE(m_f.voucherSum(sanad), 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT SoodAghsatMoien FROM SelFactor WHERE FactNum = 1")).toInt(),
                 kInterest);
        // Cost is the financed 5000, FinCost the final price, AghsatNum the count sent and
        // GhestCost the 64-bit GhestPrice.
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT AghsatID, CID, SanadNum, Cost, FinCost, AghsatNum, GhestCost, "
                                    "Descr, SoodMoien FROM Aghsat")),
            (QList<QVariantList>{{1, 1, sanad, 5000, finalPrice, no, Q_INT64_C(3000000000),
                                  QStringLiteral("اقساط"), kInterest}}));
        // The invoice keeps the operator's description, the plan its own.
        QCOMPARE(m_f.value(QStringLiteral("SELECT Descr FROM SelFactor WHERE FactNum = 1")).toString(),
                 QStringLiteral("فاكتور"));
        // Read in GhestNo order, so the cheque instalments come first, as they were entered.
        const QList<QVariantList> plan =
            m_f.rows(QStringLiteral("SELECT AghsatID, GhestNo, Cost, Checked, SanadNum, Completed FROM "
                                    "AghsatDetail ORDER BY GhestNo"));
        QCOMPARE(plan.size(), no);
        for (int i = 0; i < no; ++i) {
            const bool isCheque = i < checked.size();
            const qint64 cost =
                isCheque ? checked.at(i).toLongLong() : plain.at(i - checked.size()).toLongLong();
            // Interest case, GhestNo 1: {1, 1, 1400, 1, 0, 1400}. Plain ones have Checked 0 and
            // Completed 0, and no instalment has a voucher yet.
            QCOMPARE(plan.at(i), (QVariantList{1, i + 1, cost, isCheque ? 1 : 0, 0, isCheque ? cost : 0}));
        }
        // Each pending cheque becomes one CheckIn row linked to the sale's voucher.
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT COUNT(*) FROM CheckIn WHERE SanadNum = ?"), {sanad}).toInt(),
            checked.size());
        // 10 in stock minus the 3 sold.
        QCOMPARE(m_f.value(QStringLiteral("SELECT Num FROM StorageMojudi WHERE ItemID = 1")).toDouble(), 7.0);
    }

    // A failing sale keeps the plan pending; the next try writes it once.
    void failureKeepsPlan()
    {
        auto c = m_f.login(2);
        call(*c, QStringLiteral("ClearAghsat"));
        instalment(*c, 1, QStringLiteral("2800"), false);
        instalment(*c, 2, QStringLiteral("2800"), false);
        // Aborts every AccDetail insert, so the sale fails while posting its voucher.
        m_f.rows(QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON AccDetail BEGIN "
                                "SELECT RAISE(ABORT, 'injected failure'); END"));
        // The trigger's text must reach the server's error detail.
        QVERIFY(serverDetail([&] { sell(*c, 2, QStringLiteral("2800")); }).contains(u"injected failure"_s));
        // Nothing of the sale is left: no plan, instalments, invoice or voucher header.
        for (const char *table : {"Aghsat", "AghsatDetail", "SelFactor", "Account"})
            QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(),
                     0);
        // Dropped before the retry, or the retry would fail the same way.
        m_f.rows(QStringLiteral("DROP TRIGGER fail"));
        // The rows left for another try go: the retry enters them again.
        call(*c, QStringLiteral("ClearSeltrashFactor"), {-1, true});
        // No ClearAghsat or instalments precede this, so the two instalments come from the plan
        // kept after the failure. Each is written once.
        QCOMPARE(sell(*c, 2, QStringLiteral("2800")).toInt(), 1);
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT AghsatID, GhestNo, Cost FROM AghsatDetail ORDER BY GhestNo")),
            (QList<QVariantList>{{1, 1, 2800}, {1, 2, 2800}}));
    }

    // Collections: in cash on time, late by cheque with a charge, then once
    // more without a voucher; an instalment that does not exist is refused.
    void collections()
    {
        auto c = m_f.login(2);
        call(*c, QStringLiteral("ClearSeltrashFactor"), {-1, false});
        call(*c, QStringLiteral("ClearAghsat"));
        instalment(*c, 1, QStringLiteral("2800"), false);
        instalment(*c, 2, QStringLiteral("2800"), false);
        // Two plain instalments of 2800 and no cheques, so voucher 1 is the sale.
        sell(*c, 2, QStringLiteral("2800"));

        // Kind 0, on time: instalment 1's cash voucher credits 1101 and debits 1001 2800.
        collect(*c, 1, 0, 2800.0, 0, QStringLiteral("0"));
        const int cash =
            m_f.value(QStringLiteral("SELECT SanadNum FROM AghsatDetail WHERE GhestNo = 1")).toInt();
        // Voucher 1 is the sale, so a collection's voucher is above it.
        QVERIFY(cash > 1);
        QCOMPARE(voucherRows(cash), (QList<QVariantList>{{1, 1101, 0, -2800}, {2, 1001, 0, 2800}}));

        cheque(*c, QStringLiteral("L1"), QStringLiteral("2000"));
        // Kind 1 takes L1 for 2000, with a late charge of 150 debited to 1101 and credited to
        // 6102. L1 is linked to this voucher.
        collect(*c, 2, 1, 2000.0, 12, QStringLiteral("150"));
        const int late =
            m_f.value(QStringLiteral("SELECT SanadNum FROM AghsatDetail WHERE GhestNo = 2")).toInt();
        QCOMPARE(voucherRows(late),
                 (QList<QVariantList>{
                     {1, 1101, 0, -2000}, {2, 1401, 0, 2000}, {3, 1101, 0, 150}, {4, 6102, 0, -150}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT SanadNum FROM CheckIn WHERE CheckNum = 'L1'")).toInt(),
                 late);
        for (int s : {cash, late})
            QCOMPARE(m_f.voucherSum(s), 0);

        // Headers before a kind 2 collection, which must not add one.
        const int headers = m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account")).toInt();
        collect(*c, 2, 2, 800.0, 20, QStringLiteral("0"));
        // Completed adds up 2000 + 800 = 2800. Delay 20 and charge 0 replace 12 and 150, and
        // SanadNum ends as 0.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT Completed, SanadNum, Delay, DelayCost FROM AghsatDetail "
                                         "WHERE GhestNo = 2")),
                 (QList<QVariantList>{{2800, 0, 20, 0}}));
        // Instalment 7 is not in the plan. The refusal must carry an error detail and add no
        // voucher header.
        QVERIFY(!serverDetail([&] { collect(*c, 7, 0, 100.0, 0, QStringLiteral("0")); }).isEmpty());
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account")).toInt(), headers);
    }

    // A correction keeps the invoice and voucher numbers, sends the old rows
    // to the trash, takes the old plan and its cheque away and re-posts with
    // the new plan (two plain instalments of 3000: interest 1000). A plan
    // whose instalment was paid by cheque at the sale is not "collected".
    void correction()
    {
        auto c = m_f.login(2);
        // Voucher of a sale whose instalment 1 was paid by cheque C1 at the sale.
        const int sanad = saleWithPlan(*c);
        QVERIFY(sanad > 0);
        // Every one of these rows must reach the trash after the correction.
        const int oldRows =
            m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccDetail WHERE SanadNum = ?"), {sanad}).toInt();

        // Loads invoice 1 into the buffer for correction and answers its number.
        QCOMPARE(call(*c, QStringLiteral("ClearSeltrashFactor"), {1, true}).toInt(), 1);
        call(*c, QStringLiteral("ClearAghsat"));
        // Two plain instalments of 3000 make 6000, the correction's FinalPrice.
        instalment(*c, 1, QStringLiteral("3000"), false, 14050412);
        instalment(*c, 2, QStringLiteral("3000"), false, 14050512);
        QCOMPARE(correct(*c, 2).toInt(), 1);

        // Same FactNum and SanadNum, with the new date and description. CheckPrice holds the
        // financed 5000.
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT FactNum, SanadNum, Date1, CheckPrice, SoodAghsatMoien, Descr "
                                    "FROM SelFactor")),
            (QList<QVariantList>{{1, sanad, 14050312, 5000, kInterest, QStringLiteral("اصلاح")}}));
        // The correction reuses the sale's voucher header.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account")).toInt(), 1);
        // The cheque rows 1-2 are gone. Rows 8-9 carry the new interest 6000 - 5000 = 1000.
        QCOMPARE(voucherRows(sanad), (QList<QVariantList>{{3, 1101, 0, 6000},
                                                          {4, 1001, 0, 1000},
                                                          {5, 1101, 0, -1000},
                                                          {8, 1101, 0, 1000},
                                                          {9, kInterest, 0, -1000},
                                                          {11, 5101, 3, -6000}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccDetailTrash WHERE trashKind = 1 AND "
                                          "SanadNum = ?"),
                           {sanad})
                     .toInt(),
                 oldRows);
        // AghsatID is left out of the comparison. The instalments must refer to whatever ID the
        // new plan got.
        const QList<QVariantList> plans =
            m_f.rows(QStringLiteral("SELECT AghsatID, CID, SanadNum, Cost, FinCost, AghsatNum, GhestCost, "
                                    "Descr, SoodMoien FROM Aghsat"));
        QCOMPARE(plans.size(), 1);
        QCOMPARE(plans.first().mid(1), (QVariantList{1, sanad, 5000, 6000, 2, Q_INT64_C(3000000000),
                                                     QStringLiteral("اقساط نو"), kInterest}));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT AghsatID, GhestNo, Cost, Date1, Completed FROM AghsatDetail "
                                         "ORDER BY GhestNo")),
                 (QList<QVariantList>{{plans.first().first(), 1, 3000, 14050412, 0},
                                      {plans.first().first(), 2, 3000, 14050512, 0}}));
        // C1 no longer belongs to the voucher.
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT COUNT(*) FROM CheckIn WHERE SanadNum = ?"), {sanad}).toInt(), 0);
        // Stock stays at 7: the correction does not take the 3 units again.
        QCOMPARE(m_f.value(QStringLiteral("SELECT Num FROM StorageMojudi WHERE ItemID = 1")).toDouble(), 7.0);
        // Exactly one stock row carries the correction's description for invoice 1.
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT COUNT(*) FROM StoDet WHERE Descr = 'اصلاح ف ف ش1'")).toInt(), 1);
    }

    // A collected instalment or a cheque no longer in hand refuses the
    // correction: every table as it was, the lock free, and the new plan
    // still pending for the next try.
    void correctionRefused_data()
    {
        QTest::addColumn<bool>("collectFirst");
        QTest::addColumn<QString>("message");
        QTest::newRow("instalment collected") << true << QStringLiteral("has been collected");
        QTest::newRow("cheque moved") << false << QStringLiteral("no longer in hand");
    }
    void correctionRefused()
    {
        QFETCH(bool, collectFirst);
        QFETCH(QString, message);
        auto c = m_f.login(2);
        QVERIFY(saleWithPlan(*c) > 0);
        // Either instalment 2 is collected in full with no voucher, or C1 gets State 1 directly in
        // the database.
        if (collectFirst)
            collect(*c, 2, 2, 2100.0, 0, QStringLiteral("0"));
        else
            m_f.rows(QStringLiteral("UPDATE CheckIn SET State = 1 WHERE CheckNum = 'C1'"));
        call(*c, QStringLiteral("ClearSeltrashFactor"), {1, true});
        call(*c, QStringLiteral("ClearAghsat"));
        instalment(*c, 1, QStringLiteral("3000"), false);
        instalment(*c, 2, QStringLiteral("3000"), false);
        // The new plan lives only in the connection's buffer, so it is not in this snapshot.
        const QList<QVariantList> before = snapshot();
        const QString got = serverDetail([&] { correct(*c, 2); });
        // On a mismatch, the server's whole detail is shown.
        QVERIFY2(got.contains(message), qPrintable(got));
        QCOMPARE(snapshot(), before);
        QVERIFY(voucherLockFree());
    }

    // A plan that does not stand for the debt is refused, on a new sale and
    // on a correction, in the window's words, with nothing written.
    void planRefused_data()
    {
        QTest::addColumn<bool>("correction");
        QTest::addColumn<QStringList>("plan");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("finalPrice");
        QTest::addColumn<QString>("reason");
        // Each plan is tried once as a new sale and once as a correction of a sale with a plan.
        for (const bool corr : {false, true}) {
            const char *k = corr ? "correction: " : "sale: ";
            const QString fin = corr ? u"6000"_s : u"5600"_s;
            // No instalments, with FinalPrice 0 or with the usual FinalPrice kept.
            QTest::addRow("%sno instalments", k) << corr << QStringList{} << 0 << u"0"_s << u"وارد نشده"_s;
            QTest::addRow("%sempty, final kept", k) << corr << QStringList{} << 0 << fin << u"وارد نشده"_s;
            // Two instalments while the count sent says 3.
            QTest::addRow("%scount differs", k)
                << corr << QStringList{u"2800"_s, u"2800"_s} << 3 << fin << u"تعداد اقساط"_s;
            // 2800 + 2000 = 4800, which is below 5600 on a sale and 6000 on a correction.
            QTest::addRow("%ssum differs", k)
                << corr << QStringList{u"2800"_s, u"2000"_s} << 2 << fin << u"جمع اقساط"_s;
            // FinalPrice 4000 below the financed 5000, with a plan that sums to it.
            QTest::addRow("%sfinal below financed", k)
                << corr << QStringList{u"2000"_s, u"2000"_s} << 2 << u"4000"_s << u"كمتر"_s;
        }
    }
    void planRefused()
    {
        QFETCH(bool, correction);
        QFETCH(QStringList, plan);
        QFETCH(int, count);
        QFETCH(QString, finalPrice);
        QFETCH(QString, reason);
        auto c = m_f.login(2);
        // A correction starts from a real sale loaded for correction. A new sale has only the
        // goods in the buffer.
        if (correction) {
            QVERIFY(saleWithPlan(*c) > 0);
            call(*c, QStringLiteral("ClearSeltrashFactor"), {1, true});
        } else {
            call(*c, QStringLiteral("ClearSeltrashFactor"), {-1, false});
            call(*c, QStringLiteral("NewSelDetTrash"),
                 {-1, 1, 1, 0, 3.0, QStringLiteral("2000"), QStringLiteral("0"), QString()});
        }
        call(*c, QStringLiteral("ClearAghsat"));
        int no = 0;
        for (const QString &cost : plan)
            instalment(*c, ++no, cost, false);
        const QList<QVariantList> before = snapshot();
        // The sale path sends NewAghsatiSelFactor itself, passing the case's count and FinalPrice
        // with GhestPrice 2800.
        const QString got =
            correction ? serverMessage([&] { correct(*c, count, finalPrice); }) : serverMessage([&] {
                call(*c, QStringLiteral("NewAghsatiSelFactor"),
                     {-1, 1, kParty, 14050310, QStringLiteral("6000"), QStringLiteral("0"),
                      QStringLiteral("1000"), QStringLiteral("5000"), QStringLiteral("0"),
                      QStringLiteral("0"), finalPrice, count, QStringLiteral("2800"), QStringLiteral("اقساط"),
                      kInterest, 0, QStringLiteral("0"), QStringLiteral("فاكتور")});
            });
        // Both the case's reason and the common refusal phrase must appear.
        QVERIFY2(got.contains(reason) && got.contains(u"امکان ثبت وجود ندارد"_s), qPrintable(got));
        // Nothing written on any table, and no voucher lock left behind.
        QCOMPARE(snapshot(), before);
        QVERIFY(voucherLockFree());
    }

    void nameModel()
    {
        auto c = m_f.login(2);
        QVariantList args{1, QString(), QString()};
        // The answer comes back in the argument list itself: entries 1 and 2 then hold item 1's
        // ItemName and Model as set by init.
        c->call(QStringLiteral("GetNameModel"), args);
        QCOMPARE(args.mid(1), (QVariantList{QStringLiteral("پيچ"), QStringLiteral("M6")}));
    }
};

QTEST_GUILESS_MAIN(TstInstalments)
#include "tst_instalments.moc"
