// Stock documents over the socket: the opening stock (saved once and again),
// the stock-taking with its shortage and surplus, the transfer between
// storages and the plain stock increase from the open sales buffer, and the
// item conversion, new and replaced; and the failures that leave nothing.

#include "platform/core/namedsemaphore.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

using namespace korvalis;
using namespace korvalis::test;

namespace {

// Goods at cost 100 (opening 10), a service (opening 5), goods at cost 50
// (opening 0).
constexpr int kGoods = 1;
constexpr int kService = 2;
constexpr int kOther = 3;

const QString kOpening = QStringLiteral("هنگام افتتاحيه");

// A row of the open sales buffer: item, storage, quantity.
struct Line
{
    int item;
    int storage;
    double quantity;
};

// Opens the connection's sales buffer on a new invoice, adds `lines` as the
// windows do and runs `op`. Answers the error message (empty on success);
// *left receives the rows the buffer still shows afterwards.
QString callWithBuffer(WireClient &c, const QString &op, const QVariantList &args, const QList<Line> &lines,
                       int *left)
{
    call(c, QStringLiteral("ClearSelFactor"), {-1});
    int row = 0;
    for (const Line &l : lines) {
        ++row;
        // Each row its own description, so rows of one item are not merged.
        call(c, QStringLiteral("NewSelDet"),
             {-1, l.item, l.storage, row, l.quantity, QStringLiteral("0"), QStringLiteral("0"),
              QString::number(row)});
    }
    const QString message = serverDetail([&] { call(c, op, args); });
    QCborMap fetch;
    fetch.insert(QLatin1String("t"), QLatin1String("fetch"));
    fetch.insert(QLatin1String("prov"), QLatin1String("SelDetailDSP1"));
    fetch.insert(QLatin1String("params"), QCborArray());
    *left = int(c.request(fetch).value(QLatin1String("rows")).toArray().size());
    return message;
}

} // namespace

class TstStockDocuments : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    void seed()
    {
        m_f.rows(QStringLiteral(
            "INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MidBuy, Num, SVisible) VALUES "
            "(1, 'پيچ', 'M6', 'عدد', 1, 100, 10, 1), (2, 'نصب', '', 'ساعت', 0, 500, 5, 1), "
            "(3, 'مهره', 'M6', 'عدد', 1, 50, 0, 1)"));
        m_f.rows(
            QStringLiteral("INSERT INTO StName (StorageNo, StName) VALUES (2, 'انبار دو'), (3, 'انبار سه')"));
        // The counter-account of the stock-takings.
        m_f.inTheBooks({}, {}, {}, {{8101, 12}});
    }

    void setStock(int item, int storage, double num)
    {
        m_f.rows(
            QStringLiteral("INSERT OR REPLACE INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (?, ?, ?)"),
            {item, storage, num});
    }

    QVariant stock(int item, int storage)
    {
        return m_f.value(QStringLiteral("SELECT Num FROM StorageMojudi WHERE ItemID = ? AND StorageNo = ?"),
                         {item, storage});
    }

    // Journal rows of a voucher: RowNum, ItemID, StorageNo, ItemNum, Descr.
    QList<QVariantList> journal(int sanad)
    {
        return m_f.rows(
            QStringLiteral("SELECT RowNum, ItemID, StorageNo, ItemNum, COALESCE(Descr, '') FROM StoDet "
                           "WHERE SanadNum = ? ORDER BY RowNum"),
            {sanad});
    }

    // Voucher rows: RowNum, MoienNo, TafziliNo, Cost, Descr.
    QList<QVariantList> voucherRows(int sanad)
    {
        return m_f.rows(QStringLiteral("SELECT RowNum, MoienNo, TafziliNo, Cost, Descr FROM AccDetail "
                                       "WHERE SanadNum = ? ORDER BY RowNum"),
                        {sanad});
    }

    int count(const QString &table)
    {
        return m_f.value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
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
    }
    void cleanup()
    {
        QVERIFY(m_f.waitForSessions());
        QVERIFY(voucherLockFree());
    }

    // ---- opening stock ------------------------------------------------------------

    void openingStock()
    {
        auto c = m_f.login(2);
        const int sanad = call(*c, QStringLiteral("SaveItemSanad"), {QStringLiteral("L6")}).toInt();
        QCOMPARE(m_f.value(QStringLiteral("SELECT UserID FROM Account WHERE SanadNum = ?"), {sanad}).toInt(),
                 2);
        QCOMPARE(m_f.value(QStringLiteral("SELECT L6 FROM Init")).toInt(), sanad + 1);
        // One row per stocked item of non-zero opening quantity; the voucher
        // values the goods (10 at 100).
        QCOMPARE(journal(sanad), (QList<QVariantList>{{1, kGoods, 1, 10.0, kOpening}}));
        const QString descr = QStringLiteral("موجودي انبار هنگام افتتاحيه");
        QCOMPARE(voucherRows(sanad),
                 (QList<QVariantList>{{1, 1501, 0, 1000, descr}, {2, 1701, 0, -1000, descr}}));
        QCOMPARE(stock(kGoods, 1), QVariant(10.0));
        QVERIFY(!stock(kService, 1).isValid());
    }

    // Saved again after a sale and changed opening quantities: the same
    // voucher, its rows anew, the figures moved by the difference only.
    void openingStockSavedTwice()
    {
        auto c = m_f.login(2);
        const int sanad = call(*c, QStringLiteral("SaveItemSanad"), {QStringLiteral("l6")}).toInt();
        // A sale's voucher takes 3 out of storage 1.
        m_f.rows(QStringLiteral("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (?, 14050110, 2)"),
                 {sanad + 50});
        call(*c, QStringLiteral("AddSubMojudi"), {kGoods, 1, -3.0, sanad + 50, QStringLiteral("ف فروش 1")});
        QCOMPARE(stock(kGoods, 1), QVariant(7.0));
        m_f.rows(QStringLiteral("UPDATE Storage SET Num = 12 WHERE ItemID = 1"));
        m_f.rows(QStringLiteral("UPDATE Storage SET Num = 4.5 WHERE ItemID = 3"));

        QCOMPARE(call(*c, QStringLiteral("SaveItemSanad"), {QStringLiteral("L6")}).toInt(), sanad);
        QCOMPARE(count(QStringLiteral("Account")), 2); // the opening voucher and the sale's
        QCOMPARE(m_f.value(QStringLiteral("SELECT L6 FROM Init")).toInt(), sanad + 1);
        QCOMPARE(journal(sanad),
                 (QList<QVariantList>{{1, kGoods, 1, 12.0, kOpening}, {2, kOther, 1, 4.5, kOpening}}));
        QCOMPARE(stock(kGoods, 1), QVariant(9.0));
        QCOMPARE(stock(kOther, 1), QVariant(4.5));

        // An opening quantity set back to 0 takes its earlier quantity back.
        m_f.rows(QStringLiteral("UPDATE Storage SET Num = 0 WHERE ItemID = 3"));
        QCOMPARE(call(*c, QStringLiteral("SaveItemSanad"), {QStringLiteral("L6")}).toInt(), sanad);
        QCOMPARE(journal(sanad), (QList<QVariantList>{{1, kGoods, 1, 12.0, kOpening}}));
        QCOMPARE(stock(kOther, 1), QVariant(0.0));
    }

    // The voucher values the items as stored, whatever rows the window
    // collected: goods only, each product rounded on its own (halves to the
    // even neighbour); a value of 0 leaves the voucher without rows. Saved
    // again, the same voucher holds the new value.
    void openingStockValuedFromItems_data()
    {
        QTest::addColumn<QList<QVariantList>>("items"); // ItemID, Kind, Num, MidBuy
        QTest::addColumn<qint64>("value");
        QTest::newRow("2.5 at 1001") << QList<QVariantList>{{1, 1, 2.5, 1001}, {3, 1, 0.0, 700}}
                                     << qint64(2502);
        QTest::newRow("3 at 1001") << QList<QVariantList>{{1, 1, 3.0, 1001}, {3, 1, 0.0, 50}} << qint64(3003);
        QTest::newRow("halves rounded each")
            << QList<QVariantList>{{1, 1, 0.5, 1}, {3, 1, 1.5, 1}, {4, 1, 2.5, 1}} << qint64(4);
        QTest::newRow("thousandths") << QList<QVariantList>{{1, 1, 1.125, 4}, {3, 1, 0.0, 50}} << qint64(4);
        QTest::newRow("a service is not valued")
            << QList<QVariantList>{{1, 1, 0.0, 100}, {3, 1, 0.0, 50}, {2, 0, 5.0, 500}} << qint64(0);
    }
    void openingStockValuedFromItems()
    {
        QFETCH(QList<QVariantList>, items);
        QFETCH(qint64, value);
        auto c = m_f.login(2);
        // Rows a window collected before the save are not the voucher's.
        call(*c, QStringLiteral("InitNewSanad"), {});
        call(*c, QStringLiteral("AccDetailCatchAddRecord"),
             {1, -1, QStringLiteral("777"), 1501, 0, QStringLiteral("موجودي انبار هنگام افتتاحيه")});
        const int sanad = call(*c, QStringLiteral("SaveItemSanad"), {QStringLiteral("L6")}).toInt();
        QCOMPARE(voucherRows(sanad).size(), 2); // the seeded 10 at 100

        for (const QVariantList &i : items)
            m_f.rows(QStringLiteral("INSERT OR REPLACE INTO Storage (ItemID, ItemName, Model, Unit1, Kind, "
                                    "Num, MidBuy, SVisible) VALUES (?, ?, '', 'عدد', ?, ?, ?, 1)"),
                     {i.at(0), QStringLiteral("كالا %1").arg(i.at(0).toInt()), i.at(1), i.at(2), i.at(3)});
        QCOMPARE(call(*c, QStringLiteral("SaveItemSanad"), {QStringLiteral("L6")}).toInt(), sanad);
        const QString descr = QStringLiteral("موجودي انبار هنگام افتتاحيه");
        const QList<QVariantList> expected =
            value == 0 ? QList<QVariantList>{}
                       : QList<QVariantList>{{1, 1501, 0, value, descr}, {2, 1701, 0, -value, descr}};
        QCOMPARE(voucherRows(sanad), expected);
        QCOMPARE(count(QStringLiteral("Account")), 1);
    }

    void openingStockRefusesOtherColumns()
    {
        auto c = m_f.login(2);
        const QString message =
            serverDetail([&] { call(*c, QStringLiteral("SaveItemSanad"), {QStringLiteral("L6\"=1,\"L2")}); });
        QVERIFY2(message.contains(QStringLiteral("not the column of the opening stock")),
                 qPrintable(message));
        QVERIFY(!serverDetail([&] {
                     call(*c, QStringLiteral("SaveItemSanad"), {QStringLiteral("L2")});
                 }).isEmpty());
        QCOMPARE(count(QStringLiteral("Account")), 0);
        QCOMPARE(count(QStringLiteral("StoDet")), 0);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT L2, L6 FROM Init")), (QList<QVariantList>{{0, 0}}));
    }

    // ---- stock-taking -------------------------------------------------------------

    void stockTaking_data()
    {
        QTest::addColumn<QList<double>>("counts"); // rows of one item, merged
        QTest::addColumn<QVariant>("moved");       // the journal row; invalid: none
        QTest::addColumn<QString>("descr");
        QTest::addColumn<int>("firstMoien");
        QTest::addColumn<qint64>("cost");      // row 1; 0: no voucher rows
        QTest::addColumn<QString>("rowDescr"); // the counted rows' description

        const QString shelf = QStringLiteral("قفسه 1");
        QTest::newRow("equal count moves nothing")
            << QList<double>{6, 4} << QVariant() << QString() << 0 << qint64(0) << shelf;
        QTest::newRow("shortage") << QList<double>{4, 3} << QVariant(-3.0) << QString() << 5101
                                  << qint64(-300) << shelf;
        // An empty description is a value like any other: the rows merge.
        QTest::newRow("shortage, rows without description")
            << QList<double>{4, 3} << QVariant(-3.0) << QString() << 5101 << qint64(-300) << QString();
        QTest::newRow("surplus") << QList<double>{12} << QVariant(2.0) << QStringLiteral("انبارگرداني")
                                 << 5401 << qint64(200) << shelf;
    }
    void stockTaking()
    {
        QFETCH(QList<double>, counts);
        QFETCH(QVariant, moved);
        QFETCH(QString, descr);
        QFETCH(int, firstMoien);
        QFETCH(qint64, cost);
        QFETCH(QString, rowDescr);
        setStock(kGoods, 2, 10);
        auto c = m_f.login(2);
        int rowNum = 0;
        for (double n : counts)
            call(*c, QStringLiteral("NewSTG"), {7, kGoods, 2, ++rowNum, n, rowDescr});
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM STGardani WHERE STGID = 7")).toInt(), 1);

        call(*c, QStringLiteral("NewMasterSTG"), {2, 7, 14050320, QStringLiteral("x"), 8101});
        const int sanad = m_f.value(QStringLiteral("SELECT MAX(SanadNum) FROM Account")).toInt();
        QCOMPARE(m_f.rows(QStringLiteral("SELECT STGID, Date1, SanadNum, Open1 FROM STGMaster")),
                 (QList<QVariantList>{{7, 14050320, sanad, 1}}));
        QCOMPARE(stock(kGoods, 2),
                 QVariant(counts.size() == 1 ? counts.first() : counts.at(0) + counts.at(1)));
        const QList<QVariantList> rows = journal(sanad);
        if (moved.isValid())
            QCOMPARE(rows, (QList<QVariantList>{{1, kGoods, 2, moved, descr}}));
        else
            QCOMPARE(rows.size(), 0);
        const QString text = QStringLiteral("طي سند شماره%1 انبارگرداني").arg(sanad);
        if (cost)
            QCOMPARE(voucherRows(sanad),
                     (QList<QVariantList>{{1, firstMoien, 0, cost, text}, {2, 8101, 0, -cost, text}}));
        else
            QCOMPARE(voucherRows(sanad).size(), 0);
    }

    // Two storekeepers start counts at once in two storages: each gets its
    // own number, a window opened again resumes its storage's open count,
    // and each confirmation sets only its own storage from its own rows,
    // even a row of another storage filed under its number.
    void countsOfTwoStoragesApart()
    {
        setStock(kGoods, 1, 10);
        setStock(kGoods, 2, 4);
        setStock(3, 1, 6);
        auto a = m_f.login(1);
        auto b = m_f.login(2);
        const int countA = call(*a, QStringLiteral("StartSTG"), {1}).toInt();
        const int countB = call(*b, QStringLiteral("StartSTG"), {2}).toInt();
        QVERIFY(countA > 0 && countB > 0 && countA != countB);
        call(*a, QStringLiteral("NewSTG"), {countA, kGoods, 1, 1, 7.0, QString()});
        call(*b, QStringLiteral("NewSTG"), {countB, kGoods, 2, 1, 15.0, QString()});
        call(*b, QStringLiteral("NewSTG"), {countB, 3, 2, 2, 3.0, QString()});
        QCOMPARE(call(*a, QStringLiteral("StartSTG"), {1}).toInt(), countA);
        QCOMPARE(call(*b, QStringLiteral("StartSTG"), {2}).toInt(), countB);
        // A row of storage 2 under A's number, as a window of an older
        // version could file it.
        m_f.rows(QStringLiteral("INSERT INTO STGardani (STGID, RowNum, ItemID, StorageNo, ItemNum, Descr) "
                                "VALUES (?, 9, 3, 2, 1, '')"),
                 {countA});

        call(*a, QStringLiteral("NewMasterSTG"), {1, countA, 14050320, QString(), 8101});
        QCOMPARE(stock(kGoods, 1), QVariant(7.0));
        QCOMPARE(stock(3, 1), QVariant(6.0));
        QCOMPARE(stock(kGoods, 2), QVariant(4.0));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM StorageMojudi WHERE StorageNo = 2")).toInt(),
                 1);
        call(*b, QStringLiteral("NewMasterSTG"), {2, countB, 14050320, QString(), 8101});
        QCOMPARE(stock(kGoods, 2), QVariant(15.0));
        QCOMPARE(stock(3, 2), QVariant(3.0));
        QCOMPARE(stock(kGoods, 1), QVariant(7.0));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT STGID, Date1, Open1 FROM STGMaster WHERE STGID IN (?, ?) "
                                         "ORDER BY STGID"),
                          {countA, countB}),
                 (QList<QVariantList>{{countA, 14050320, 1}, {countB, 14050320, 1}}));
        QVERIFY(m_f.value(QStringLiteral("SELECT MIN(SanadNum) FROM STGMaster WHERE STGID IN (?, ?)"),
                          {countA, countB})
                    .toInt() > 0);
        // A window still open on a confirmed count adds no rows to it.
        QCOMPARE(
            serverMessage([&] {
                call(*b, QStringLiteral("NewSTG"), {countB, kGoods, 2, 3, 1.0, QString()});
            }),
            QStringLiteral("اين انبارگرداني پيش از اين ثبت شده است؛ پنجره را دوباره باز كنيد، امکان ثبت وجود "
                           "ندارد."));
        // Both applied: the next counts are new numbers.
        const int next = call(*a, QStringLiteral("StartSTG"), {1}).toInt();
        QVERIFY(next > qMax(countA, countB));
    }

    // Rows of one item told apart by their descriptions (one serial number a
    // row) count together: one difference for the item, not one a row set
    // against what the previous row left.
    void stockTakingSumsRowsOfOneItem()
    {
        setStock(kGoods, 1, 10);
        auto c = m_f.login(2);
        call(*c, QStringLiteral("NewSTG"), {4, kGoods, 1, 1, 3.0, QStringLiteral("S1")});
        call(*c, QStringLiteral("NewSTG"), {4, kGoods, 1, 2, 4.0, QStringLiteral("S2")});
        call(*c, QStringLiteral("NewMasterSTG"), {1, 4, 14050320, QString(), 8101});
        QCOMPARE(stock(kGoods, 1), QVariant(7.0));
        QCOMPARE(journal(1), (QList<QVariantList>{{1, kGoods, 1, -3.0, QString()}}));
        const QString text = QStringLiteral("طي سند شماره1 انبارگرداني");
        QCOMPARE(voucherRows(1), (QList<QVariantList>{{1, 5101, 0, -300, text}, {2, 8101, 0, 300, text}}));
    }

    // A stock-taking is applied once: confirmed again (a second window of the
    // storage), it is refused and the stock moved since stays.
    void stockTakingAppliedAgain()
    {
        setStock(kGoods, 1, 10);
        auto c = m_f.login(2);
        call(*c, QStringLiteral("NewSTG"), {3, kGoods, 1, 1, 7.0, QString()});
        call(*c, QStringLiteral("NewMasterSTG"), {1, 3, 14050320, QString(), 8101});
        // A sale's voucher 2 takes 1 out of storage 1.
        m_f.rows(QStringLiteral("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (2, 14050321, 2)"));
        call(*c, QStringLiteral("AddSubMojudi"), {kGoods, 1, -1.0, 2, QStringLiteral("ف فروش 1")});
        // Applied once: a second window's confirmation is refused.
        QCOMPARE(
            serverMessage([&] {
                call(*c, QStringLiteral("NewMasterSTG"), {1, 3, 14050322, QString(), 8101});
            }),
            QStringLiteral(
                "اين انبارگرداني پيش از اين ثبت شده است؛ پنجره را دوباره باز كنيد، امکان ثبت وجود ندارد."));
        QCOMPARE(count(QStringLiteral("Account")), 2);
        QCOMPARE(stock(kGoods, 1), QVariant(6.0));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT Date1, SanadNum, Open1 FROM STGMaster")),
                 (QList<QVariantList>{{14050320, 1, 1}}));
    }

    // ---- transfers and stock increases -------------------------------------------

    void transfer()
    {
        setStock(kGoods, 2, 8);
        int left = -1;
        QCOMPARE(callWithBuffer(*m_f.login(2), QStringLiteral("SendItemTo"), {3},
                                {{kGoods, 2, 5}, {kService, 2, 1}}, &left),
                 QString());
        QCOMPARE(left, 0);
        QCOMPARE(count(QStringLiteral("Account")), 1);
        QCOMPARE(journal(1),
                 (QList<QVariantList>{{1, kGoods, 2, -5.0, QStringLiteral("ارسال به انبار سه")},
                                      {2, kGoods, 3, 5.0, QStringLiteral("دريافت از انبار دو")}}));
        QCOMPARE(stock(kGoods, 2), QVariant(3.0));
        QCOMPARE(stock(kGoods, 3), QVariant(5.0));
        QCOMPARE(count(QStringLiteral("AccDetail")), 0);
        QVERIFY(!stock(kService, 3).isValid());
    }

    // A storage that is not in the books takes nothing: refused naming it,
    // nothing written, the rows kept in the buffer for another try.
    void transferToAStorageNotInTheBooks()
    {
        int left = -1;
        const QString message =
            callWithBuffer(*m_f.login(2), QStringLiteral("SendItemTo"), {9}, {{kGoods, 2, 1}}, &left);
        QVERIFY2(message.contains(QStringLiteral("(شماره 9) در دفتر انبارها نيست")), qPrintable(message));
        QCOMPARE(left, 1);
        QCOMPARE(count(QStringLiteral("Account")), 0);
    }

    void freeIncrease()
    {
        setStock(kGoods, 2, 1);
        int left = -1;
        QCOMPARE(callWithBuffer(*m_f.login(2), QStringLiteral("AddFreeItem"), {},
                                {{kGoods, 2, 4}, {kOther, 3, 0.5}}, &left),
                 QString());
        QCOMPARE(left, 0);
        QCOMPARE(journal(1), (QList<QVariantList>{{1, kGoods, 2, 4.0, QStringLiteral("افزايش موجودي")},
                                                  {2, kOther, 3, 0.5, QStringLiteral("افزايش موجودي")}}));
        QCOMPARE(stock(kGoods, 2), QVariant(5.0));
        QCOMPARE(count(QStringLiteral("AccDetail")), 0);
    }

    // A row the database refuses fails the whole document: nothing written,
    // the buffer's rows kept for another try.
    void failedTransferLeavesNothing_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("transfer") << QStringLiteral("SendItemTo");
        QTest::newRow("increase") << QStringLiteral("AddFreeItem");
    }
    void failedTransferLeavesNothing()
    {
        QFETCH(QString, op);
        setStock(kGoods, 2, 8);
        m_f.rows(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON StoDet WHEN NEW.ItemID = 3 "
                                "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
        int left = -1;
        const QVariantList args = op == QLatin1String("SendItemTo") ? QVariantList{3} : QVariantList{};
        const QString message =
            callWithBuffer(*m_f.login(2), op, args, {{kGoods, 2, 5}, {kOther, 2, 1}}, &left);
        QVERIFY2(message.contains(QStringLiteral("refused by the test")), qPrintable(message));
        QCOMPARE(left, 2);
        QCOMPARE(count(QStringLiteral("Account")), 0);
        QCOMPARE(count(QStringLiteral("StoDet")), 0);
        QCOMPARE(stock(kGoods, 2), QVariant(8.0));
    }

    // ---- conversions ---------------------------------------------------------------

    void conversion_data()
    {
        QTest::addColumn<qint64>("producedPrice");
        QTest::addColumn<int>("firstMoien");
        QTest::addColumn<qint64>("total");
        QTest::newRow("gain") << qint64(2500) << 5401 << qint64(500);
        QTest::newRow("loss") << qint64(1500) << 5301 << qint64(-500);
    }
    void conversion()
    {
        QFETCH(qint64, producedPrice);
        QFETCH(int, firstMoien);
        QFETCH(qint64, total);
        setStock(kGoods, 1, 10);
        // Operator 2's pending rows, and a row of operator 3 that stays.
        m_f.rows(
            QStringLiteral("INSERT INTO ConvertItem (SanadNum, ItemID, StorageNo, ItemNum, UnitPrice, Descr) "
                           "VALUES (-2, 1, 1, -2, 1000, 'a'), (-2, 3, 1, 1, ?, 'b'), (-3, 1, 1, -9, 1, 'c')"),
            {producedPrice});
        auto c = m_f.login(2);
        const int sanad = call(*c, QStringLiteral("OkConvert"), {-1}).toInt();
        QCOMPARE(sanad, 1);
        QCOMPARE(journal(sanad), (QList<QVariantList>{{1, kGoods, 1, -2.0, QStringLiteral("تبديلات--a")},
                                                      {2, kOther, 1, 1.0, QStringLiteral("تبديلات--b")}}));
        const QString text = QStringLiteral("سود /زيان تبديلات");
        QCOMPARE(voucherRows(sanad),
                 (QList<QVariantList>{{1, firstMoien, 0, total, text}, {2, 1601, 0, -total, text}}));
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT COUNT(*) FROM ConvertItem WHERE SanadNum = ?"), {sanad}).toInt(),
            2);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM ConvertItem WHERE SanadNum = -3")).toInt(),
                 1);
        QCOMPARE(stock(kGoods, 1), QVariant(8.0));
        QCOMPARE(stock(kOther, 1), QVariant(1.0));
    }

    // A conversion posted again under its voucher replaces its rows, its
    // movements and its voucher rows.
    void conversionReplaced()
    {
        setStock(kGoods, 1, 10);
        m_f.rows(
            QStringLiteral("INSERT INTO ConvertItem (SanadNum, ItemID, StorageNo, ItemNum, UnitPrice, Descr) "
                           "VALUES (-2, 1, 1, -2, 1000, 'a'), (-2, 3, 1, 1, 2500, 'b')"));
        auto c = m_f.login(2);
        const int sanad = call(*c, QStringLiteral("OkConvert"), {-1}).toInt();
        m_f.rows(
            QStringLiteral("INSERT INTO ConvertItem (SanadNum, ItemID, StorageNo, ItemNum, UnitPrice, Descr) "
                           "VALUES (-2, 1, 1, -1, 1000, 'c'), (-2, 3, 2, 1, 1000, 'd')"));
        QCOMPARE(call(*c, QStringLiteral("OkConvert"), {sanad}).toInt(), sanad);
        QCOMPARE(count(QStringLiteral("Account")), 1);
        QCOMPARE(journal(sanad), (QList<QVariantList>{{1, kGoods, 1, -1.0, QStringLiteral("تبديلات--c")},
                                                      {2, kOther, 2, 1.0, QStringLiteral("تبديلات--d")}}));
        QCOMPARE(stock(kGoods, 1), QVariant(9.0));
        QCOMPARE(stock(kOther, 1), QVariant(0.0));
        QCOMPARE(stock(kOther, 2), QVariant(1.0));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT Descr FROM ConvertItem ORDER BY Descr")),
                 (QList<QVariantList>{{QStringLiteral("c")}, {QStringLiteral("d")}}));
        QCOMPARE(voucherRows(sanad).size(), 0); // -1000 + 1000
    }

    // Replacing a voucher that does not exist fails and leaves the pending
    // rows pending.
    void conversionOfUnknownVoucher()
    {
        m_f.rows(
            QStringLiteral("INSERT INTO ConvertItem (SanadNum, ItemID, StorageNo, ItemNum, UnitPrice, Descr) "
                           "VALUES (-2, 1, 1, -2, 1000, 'a')"));
        auto c = m_f.login(2);
        const QString message = serverDetail([&] { call(*c, QStringLiteral("OkConvert"), {77}); });
        QVERIFY2(message.contains(QStringLiteral("Voucher 77 does not exist")), qPrintable(message));
        QCOMPARE(m_f.value(QStringLiteral("SELECT SanadNum FROM ConvertItem")).toInt(), -2);
        QCOMPARE(count(QStringLiteral("StoDet")), 0);
        QCOMPARE(count(QStringLiteral("AccDetail")), 0);
    }
};

QTEST_GUILESS_MAIN(TstStockDocuments)
#include "tst_stockdocuments.moc"
