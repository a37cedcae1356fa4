// The production unit and formulas over the socket: formula rows, a produced
// item with its formula from the open purchase buffer, goods sent into
// production, products taken out through their formulas, goods returned,
// the mean cost of the production unit and the check for enough components.

#include "platform/core/namedsemaphore.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

using namespace korvalis;
using namespace korvalis::test;

namespace {

// Component A at cost 100, component B at cost 40, the product P, a service.
constexpr int kA = 1;
constexpr int kB = 2;
constexpr int kP = 3;
constexpr int kService = 4;

// A row of an open buffer: item, storage, quantity.
struct Line
{
    int item;
    int storage;
    double quantity;
};

// Opens the connection's sales buffer (purchase buffer when `purchase`) on
// a new invoice, adds `lines` as the windows do and runs `op`. Answers the
// error message (empty on success); *left receives the rows the buffer still
// shows afterwards, *rv the result.
QString callWithBuffer(WireClient &c, const QString &op, const QVariantList &args, const QList<Line> &lines,
                       int *left, bool purchase = false, QVariant *rv = nullptr)
{
    call(c, purchase ? QStringLiteral("ClearBuyFactor") : QStringLiteral("ClearSelFactor"), {-1});
    int row = 0;
    for (const Line &l : lines) {
        ++row;
        QVariantList a{-1, l.item, l.storage, row, l.quantity, QStringLiteral("0")};
        if (!purchase)
            a << QStringLiteral("0");
        a << QString::number(row); // rows of one item are not merged
        call(c, purchase ? QStringLiteral("NewBuyDet") : QStringLiteral("NewSelDet"), a);
    }
    QVariant result;
    const QString message = serverDetail([&] { result = call(c, op, args); });
    if (rv)
        *rv = result;
    QCborMap fetch;
    fetch.insert(QLatin1String("t"), QLatin1String("fetch"));
    fetch.insert(QLatin1String("prov"),
                 purchase ? QLatin1String("BuyDetailDSP1") : QLatin1String("SelDetailDSP1"));
    fetch.insert(QLatin1String("params"), QCborArray());
    *left = int(c.request(fetch).value(QLatin1String("rows")).toArray().size());
    return message;
}

} // namespace

class TstProduction : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // A formula line as a caller reads it.
    QString line(int product, int component)
    {
        return asReadOf(m_f, "Formule", kFormulaAsRead, QStringLiteral("ItemID = ? AND SItemID = ?"),
                        {product, component});
    }

    void seed()
    {
        m_f.rows(QStringLiteral(
            "INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MidBuy, SVisible) VALUES "
            "(1, 'آرد', '', 'كيلو', 1, 100, 1), (2, 'شكر', '', 'كيلو', 1, 40, 1), "
            "(3, 'كيك', 'A', 'عدد', 1, 0, 1), (4, 'پخت', '', 'ساعت', 0, 70, 1)"));
        m_f.rows(QStringLiteral(
            "INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (1, 1, 50), (2, 1, 50)"));
    }

    QVariant stock(int item, int storage)
    {
        return m_f.value(QStringLiteral("SELECT Num FROM StorageMojudi WHERE ItemID = ? AND StorageNo = ?"),
                         {item, storage});
    }

    // PNum and MidP of an item.
    QVariantList unit(int item)
    {
        return m_f.rows(QStringLiteral("SELECT PNum, MidP FROM Storage WHERE ItemID = ?"), {item}).value(0);
    }

    void setUnit(int item, double pnum, double midp)
    {
        m_f.rows(QStringLiteral("UPDATE Storage SET PNum = ?, MidP = ? WHERE ItemID = ?"),
                 {pnum, midp, item});
    }

    // Journal rows of a voucher: RowNum, ItemID, StorageNo, ItemNum, Descr.
    QList<QVariantList> journal(int sanad)
    {
        return m_f.rows(QStringLiteral("SELECT RowNum, ItemID, StorageNo, ItemNum, Descr FROM StoDet "
                                       "WHERE SanadNum = ? ORDER BY RowNum"),
                        {sanad});
    }

    int count(const QString &table)
    {
        return m_f.value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }

    // The product's formula: 2 of A and 0.5 of B a unit.
    void cakeFormula()
    {
        m_f.rows(QStringLiteral("INSERT INTO Formule (ItemID, SItemID, Num) VALUES (3, 1, 2), (3, 2, 0.5)"));
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(2, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    void init()
    {
        QVERIFY(m_f.freshDb());
        seed();
        m_f.inTheBooks({}, {}, {2, 3});
    }
    void cleanup()
    {
        QVERIFY(m_f.waitForSessions());
        QVERIFY(voucherLockFree());
    }

    void formulas()
    {
        auto c = m_f.login(2);
        call(*c, QStringLiteral("InsertFormule"), {kP, kA, 2.0});
        call(*c, QStringLiteral("InsertFormule"), {kP, kB, 1.0});
        call(*c, QStringLiteral("InsertFormule"), {kService, kA, 9.0});
        call(*c, QStringLiteral("UpdateFormule"), {kP, kB, 0.5, line(kP, kB)});
        call(*c, QStringLiteral("DeleteFormule"), {kService, kA, line(kService, kA)});
        QCOMPARE(m_f.rows(QStringLiteral("SELECT ItemID, SItemID, Num FROM Formule ORDER BY SItemID")),
                 (QList<QVariantList>{{kP, kA, 2.0}, {kP, kB, 0.5}}));
    }

    // A formula line is added once, and changed or deleted only as its
    // caller read it: another operator's change or deletion in between
    // refuses it and stays.
    void formulaChangedSinceRead_data()
    {
        QTest::addColumn<QString>("between"); // what operator B does after A read line (P, A)
        QTest::addColumn<QString>("change");  // what A then does
        QTest::addColumn<QString>("message");
        QTest::newRow("changed over a change") << "change"
                                               << "change"
                                               << "was changed by another operator";
        QTest::newRow("deleted over a change") << "change"
                                               << "delete"
                                               << "was changed by another operator";
        QTest::newRow("changed over a deletion") << "delete"
                                                 << "change"
                                                 << "is gone";
        QTest::newRow("added twice") << "delete+add"
                                     << "add"
                                     << "holds component";
    }
    void formulaChangedSinceRead()
    {
        QFETCH(QString, between);
        QFETCH(QString, change);
        QFETCH(QString, message);
        auto a = m_f.login(2);
        auto b = m_f.login(3);
        call(*a, QStringLiteral("InsertFormule"), {kP, kA, 2.0});
        const QString read = line(kP, kA);
        if (between == u"change")
            call(*b, QStringLiteral("UpdateFormule"), {kP, kA, 3.0, line(kP, kA)});
        else
            call(*b, QStringLiteral("DeleteFormule"), {kP, kA, line(kP, kA)});
        if (between == u"delete+add")
            call(*b, QStringLiteral("InsertFormule"), {kP, kA, 4.0});
        const QList<QVariantList> afterB =
            m_f.rows(QStringLiteral("SELECT ItemID, SItemID, Num FROM Formule"));
        const QString got = serverLogged([&] {
            if (change == u"change")
                call(*a, QStringLiteral("UpdateFormule"), {kP, kA, 5.0, read});
            else if (change == u"delete")
                call(*a, QStringLiteral("DeleteFormule"), {kP, kA, read});
            else
                call(*a, QStringLiteral("InsertFormule"), {kP, kA, 5.0});
        });
        QVERIFY2(got.contains(message), qPrintable(got));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT ItemID, SItemID, Num FROM Formule")), afterB);
    }

    void enoughForProduce_data()
    {
        QTest::addColumn<int>("product");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<bool>("enough");
        QTest::newRow("no formula") << kA << 1000.0 << true;
        QTest::newRow("exactly enough") << kP << 3.0 << true;
        QTest::newRow("short of B") << kP << 3.5 << false;
    }
    void enoughForProduce()
    {
        QFETCH(int, product);
        QFETCH(double, quantity);
        QFETCH(bool, enough);
        cakeFormula();
        setUnit(kA, 10, 100);
        setUnit(kB, 1.5, 40);
        auto c = m_f.login(2);
        QCOMPARE(call(*c, QStringLiteral("ItemEnaughForProduce"), {product, quantity}).toBool(), enough);
        QCOMPARE(call(*c, QStringLiteral("GetPItemMojudi"), {kB}).toDouble(), 1.5);
        QCOMPARE(call(*c, QStringLiteral("GetPItemMojudi"), {99}).toDouble(), 0.0);
    }

    // The new item gets the number it drew, even when an older item has the
    // same name and model, and the purchase buffer's rows as its formula.
    void newProduceItem()
    {
        m_f.rows(QStringLiteral("UPDATE Storage SET ItemName = 'كيك نو', Model = 'B' WHERE ItemID = 3"));
        int left = -1;
        QVariant rv;
        QCOMPARE(callWithBuffer(*m_f.login(2), QStringLiteral("NewProduceItem"),
                                {QStringLiteral("كيك نو"), QStringLiteral("B"), QStringLiteral("عدد"),
                                 QStringLiteral("جعبه"), 12.0, 1.0, 9.0, QStringLiteral("2,500"),
                                 QStringLiteral("2400"), 3.0},
                                {{kA, 1, 2}, {kB, 1, 0.5}}, &left, true, &rv),
                 QString());
        QCOMPARE(rv.toInt(), 0);
        QCOMPARE(left, 0);
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT ItemName, Model, Unit1, Unit2, Div1, Num, MinNum, MaxNum, StorageNo, "
                     "MidBuy, SelPrice, CollSelPrice, MinColl, Kind, SVisible FROM Storage "
                     "WHERE ItemID = 5")),
                 (QList<QVariantList>{{QStringLiteral("كيك نو"), QStringLiteral("B"), QStringLiteral("عدد"),
                                       QStringLiteral("جعبه"), 12.0, 0.0, 1.0, 9.0, 1, 0.0, 2500, 2400, 3.0,
                                       1, 1}}));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT ItemID, SItemID, Num FROM Formule ORDER BY SItemID")),
                 (QList<QVariantList>{{5, kA, 2.0}, {5, kB, 0.5}}));
    }

    // Sent into production at cost: the mean cost of what the unit holds.
    void sendToProduce()
    {
        int left = -1;
        QCOMPARE(callWithBuffer(*m_f.login(2), QStringLiteral("SendToProduce"), {},
                                {{kA, 1, 10}, {kService, 1, 2}}, &left),
                 QString());
        QCOMPARE(left, 0);
        QCOMPARE(unit(kA), (QVariantList{10.0, 100.0}));
        QCOMPARE(unit(kService), (QVariantList{2.0, 0.0}));
        QCOMPARE(stock(kA, 1), QVariant(40.0));
        QCOMPARE(journal(1), (QList<QVariantList>{{1, kA, 1, -10.0, QStringLiteral("ارسال به واحد توليد")}}));
        QCOMPARE(count(QStringLiteral("AccDetail")), 0);

        m_f.rows(QStringLiteral("UPDATE Storage SET MidBuy = 130 WHERE ItemID = 1"));
        QCOMPARE(callWithBuffer(*m_f.login(2), QStringLiteral("SendToProduce"), {}, {{kA, 1, 10}}, &left),
                 QString());
        QCOMPARE(unit(kA), (QVariantList{20.0, 115.0}));
        QCOMPARE(count(QStringLiteral("Account")), 2);
    }

    // Nothing moves for a quantity of 0; arriving goods that bring the unit
    // back to 0 leave its mean cost as it was.
    void meanCostWithoutDivisor()
    {
        setUnit(kA, -5, 90);
        setUnit(kB, 3, 40);
        int left = -1;
        QCOMPARE(callWithBuffer(*m_f.login(2), QStringLiteral("SendToProduce"), {}, {{kA, 1, 5}, {kB, 1, 0}},
                                &left),
                 QString());
        QCOMPARE(unit(kA), (QVariantList{0.0, 90.0}));
        QCOMPARE(unit(kB), (QVariantList{3.0, 40.0}));
        QCOMPARE(journal(1).size(), 1);
    }

    void getFromProduce()
    {
        cakeFormula();
        setUnit(kA, 10, 100);
        setUnit(kB, 1, 41);
        int left = -1;
        QCOMPARE(callWithBuffer(*m_f.login(2), QStringLiteral("GetFromProduce"), {}, {{kP, 2, 3}, {kA, 1, 0}},
                                &left),
                 QString());
        QCOMPARE(left, 0);
        QCOMPARE(unit(kA), (QVariantList{4.0, 100.0}));
        QCOMPARE(unit(kB), (QVariantList{-0.5, 41.0}));
        QCOMPARE(stock(kP, 2), QVariant(3.0));
        QCOMPARE(journal(1), (QList<QVariantList>{{1, kP, 2, 3.0, QStringLiteral("دريافت از واحد توليد")}}));
        QCOMPARE(count(QStringLiteral("AccDetail")), 0);
    }

    void rejectFromProduce()
    {
        setUnit(kA, 10, 115);
        int left = -1;
        QCOMPARE(callWithBuffer(*m_f.login(2), QStringLiteral("RejectFromProduce"), {}, {{kA, 3, 4}}, &left),
                 QString());
        QCOMPARE(left, 0);
        QCOMPARE(unit(kA), (QVariantList{6.0, 115.0}));
        QCOMPARE(stock(kA, 3), QVariant(4.0));
        QCOMPARE(journal(1), (QList<QVariantList>{{1, kA, 3, 4.0, QStringLiteral("برگشت از واحد توليد")}}));
    }

    // A row the database refuses fails the whole document: nothing written,
    // the buffer's rows kept.
    void failedDocumentLeavesNothing_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("send") << QStringLiteral("SendToProduce");
        QTest::newRow("get") << QStringLiteral("GetFromProduce");
        QTest::newRow("reject") << QStringLiteral("RejectFromProduce");
    }
    void failedDocumentLeavesNothing()
    {
        QFETCH(QString, op);
        setUnit(kA, 10, 100);
        m_f.rows(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON StoDet WHEN NEW.ItemID = 2 "
                                "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
        int left = -1;
        const QString message = callWithBuffer(*m_f.login(2), op, {}, {{kA, 1, 1}, {kB, 1, 1}}, &left);
        QVERIFY2(message.contains(QStringLiteral("refused by the test")), qPrintable(message));
        QCOMPARE(left, 2);
        QCOMPARE(count(QStringLiteral("Account")), 0);
        QCOMPARE(count(QStringLiteral("StoDet")), 0);
        QCOMPARE(unit(kA), (QVariantList{10.0, 100.0}));
        QCOMPARE(stock(kA, 1), QVariant(50.0));
    }
};

QTEST_GUILESS_MAIN(TstProduction)
#include "tst_production.moc"
