// Items and stock: the item master and item groups over the socket, the stock
// movements every posting makes (on a session of the test's own, inside one
// posting), their valuation at the item's cost price, and the stock lookups
// and direct movements over the socket.

#include "platform/core/namedsemaphore.h"
#include "server/posting/posting.h"
#include "server/posting/stock/stockwriter.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace korvalis;
using namespace korvalis::test;

namespace {

// Goods at a fractional cost price, a service, goods at a cost on the half.
constexpr int kGoods = 1;
constexpr int kService = 2;
constexpr int kHalf = 3;
// An item number seedItems never inserts, so it has no Storage row; valuation and movement expect
// 0 and nothing written for it.
constexpr int kUnknown = 99;

// One stock movement of StockWriter, by name.
enum class Move
{
    In,        // SetMidPriceAndAddMojudi
    Out,       // GetMidPriceAndSubMojudi
    ReturnOut, // ReSetMidPriceAndSubMojudi
    AddSub,    // AddSubMojudi
    Add,       // AddItemMojudi
};

} // namespace

// Registers Move with Qt's type system so it can be a QTest data column in movement_data and be
// read back with QFETCH in movement.
Q_DECLARE_METATYPE(Move)

class TstItems : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // Builds NewItem's arguments in the order the call takes them. The units go in 2 and 3, then
    // Div1, MinNum and MaxNum. The selling prices go in 7 and 8 as texts, so "1,500" must come
    // back as 1500. MinColl is 9, the barcode 10, the kind 11, then MoienNo 5101 and TafziliNo 0.
    // numForBarCode is last, at 14. newItemFailureLeavesNothing overwrites index 7 to send a price
    // text that is refused.
    QVariantList newItemArgs(const QString &name, const QString &model, const QString &barcode, int kind = 1,
                             double numForBarCode = 1)
    {
        return {name,
                model,
                QStringLiteral("عدد"),
                QStringLiteral("بسته"),
                12.0,
                2.0,
                50.0,
                "1,500",
                "1400",
                3.0,
                barcode,
                kind,
                5101,
                0,
                numForBarCode};
    }

    // The stock figure of a pair; invalid when it has no row.
    QVariant stock(int item, int storage)
    {
        // m_f.value gives an invalid QVariant when the query finds no row, which the movement
        // table's "before" and "after" columns use to mean no pair.
        return m_f.value(QStringLiteral("SELECT Num FROM StorageMojudi WHERE ItemID = ? AND StorageNo = ?"),
                         {item, storage});
    }

    // Journal rows of a voucher: RowNum, ItemID, StorageNo, ItemNum, Descr.
    QList<QVariantList> journal(int sanad)
    {
        // Ordered by RowNum so comparisons follow the journal's own numbering, not the order the
        // database returns rows.
        return m_f.rows(QStringLiteral("SELECT RowNum, ItemID, StorageNo, ItemNum, Descr FROM StoDet "
                                       "WHERE SanadNum = ? ORDER BY RowNum"),
                        {sanad});
    }

    // Items 1 and 3 are goods (Kind 1) with stored cost prices 1234.7 and 1234.5. Item 2 is a
    // service (Kind 0) whose stored 500 the valuation never uses.
    void seedItems()
    {
        m_f.rows(
            QStringLiteral("INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MidBuy, SVisible) "
                           "VALUES (1, 'پيچ', 'M6', 'عدد', 1, 1234.7, 1), "
                           "(2, 'نصب', '', 'ساعت', 0, 500, 1), (3, 'مهره', 'M6', 'عدد', 1, 1234.5, 1)"));
        m_f.inTheBooks({}, {}, {2, 3});
    }

    // Writes the pair's stock straight into the table, without any server call, so a movement test
    // can start from a known figure.
    void setStock(int item, int storage, double num)
    {
        m_f.rows(QStringLiteral("INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (?, ?, ?)"),
                 {item, storage, num});
    }

    // A voucher header of the given date, as the postings write them.
    void voucher(int sanad, int date)
    {
        // Date1 is a date number such as 14050110; the dated stock lookups compare these numbers
        // to pick which vouchers count.
        m_f.rows(QStringLiteral("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (?, ?, 2)"),
                 {sanad, date});
    }

private slots:
    void initTestCase()
    {
        QString error;
        // Stops the whole run with the fixture's own error text if the server cannot be started.
        QVERIFY2(m_f.start(2, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }

    // Each test starts from a fresh database, so item numbers restart at 1 and journal(1) in
    // movement finds only that test's rows.
    void init() { QVERIFY(m_f.freshDb()); }
    void cleanup()
    {
        // Waiting for the sessions to end comes first, so the voucher lock is checked only once no
        // session can still hold it.
        QVERIFY(m_f.waitForSessions());
        QVERIFY(voucherLockFree());
    }

    // ---- the item master -------------------------------------------------------------

    void newItem()
    {
        auto c = m_f.login(2);
        // On an empty Storage table the next number is 1, and NewItem answers the number it gave
        // the item.
        QCOMPARE(call(*c, QStringLiteral("GetNextItemID")).toInt(), 1);
        QCOMPARE(call(*c, QStringLiteral("NewItem"),
                      newItemArgs(QStringLiteral("O'Neil"), QStringLiteral("A1"), QString()))
                     .toInt(),
                 1);
        // Visible, no stock, cost price 0, the prices read from their texts;
        // no barcode was given, so none is written.
        QCOMPARE(
            m_f.rows(QStringLiteral(
                "SELECT ItemID, ItemName, Model, Unit1, Unit2, Div1, Num, MinNum, MaxNum, StorageNo, MidBuy, "
                "SelPrice, CollSelPrice, MinColl, Kind, MoienNo, TafziliNo, SVisible FROM Storage")),
            (QList<QVariantList>{{1, QStringLiteral("O'Neil"), QStringLiteral("A1"), QStringLiteral("عدد"),
                                  QStringLiteral("بسته"), 12.0, 0.0, 2.0, 50.0, 0, 0.0, 1500, 1400, 3.0, 1,
                                  5101, 0, 1}}));
        // An empty barcode text writes no BarCode row at all.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM BarCode")).toInt(), 0);

        // With a barcode: the item's only barcode is its default.
        QCOMPARE(call(*c, QStringLiteral("NewItem"),
                      newItemArgs(QStringLiteral("پيچ"), QStringLiteral("M8"),
                                  QStringLiteral("6260000000011"), 1, 12))
                     .toInt(),
                 2);
        // NumForBarCode carries the 12 passed as numForBarCode, and BarDefault is 1 because this
        // is the item's only barcode.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT BarCode, ItemID, BarDefault, NumForBarCode FROM BarCode")),
                 (QList<QVariantList>{{QStringLiteral("6260000000011"), 2, 1, 12.0}}));
        // After items 1 and 2 the next number is 3.
        QCOMPARE(call(*c, QStringLiteral("GetNextItemID")).toInt(), 3);

        // Name and model are compared whole, without regard to letter case;
        // quotes are part of the name.
        const auto exists = [&](const char *name, const char *model) {
            return call(*c, QStringLiteral("ItemNameExist"),
                        {QString::fromUtf8(name), QString::fromUtf8(model)})
                .toInt();
        };
        QCOMPARE(exists("O'Neil", "A1"), 1);
        QCOMPARE(exists("o'neil", "a1"), 1);
        QCOMPARE(exists("O'Neil", "A"), 0);
        // A name shaped like an SQL condition is matched as plain text and finds nothing.
        QCOMPARE(exists("O'Neil' OR '1'='1", "A1"), 0);
        // A second item of that name and model is refused as the window
        // refuses it, whatever the letter case.
        QCOMPARE(serverMessage([&] {
                     call(*c, QStringLiteral("NewItem"),
                          newItemArgs(QStringLiteral("o'neil"), QStringLiteral("a1"), QString()));
                 }),
                 QStringLiteral("كالاي مورد نظر موجود است"));
        // The refused call added no row, so the first item is still the one match.
        QCOMPARE(exists("O'Neil", "A1"), 1);
    }

    // Items created by several sessions at once each get a number of their
    // own; none fails.
    void itemsOfManySessionsAtOnce()
    {
        // 3 sessions of 15 items each give 45 items, numbered 1 to 45 if none collides.
        constexpr int kSessions = 3;
        constexpr int kEach = 15;
        std::mutex mutex;
        QStringList errors;
        std::vector<std::thread> threads;
        for (int t = 0; t < kSessions; ++t) {
            threads.emplace_back([&, t] {
                try {
                    // Thread 0 logs in as user 1 and the others as users 2 and 3, so each session
                    // belongs to a different user.
                    auto c = m_f.login(t == 0 ? 1 : t + 1);
                    // Names n0 to n2 with model k and barcode "t-k" keep every name, model and
                    // barcode distinct, so no call is refused as a duplicate.
                    for (int k = 0; k < kEach; ++k)
                        call(*c, QStringLiteral("NewItem"),
                             newItemArgs(QStringLiteral("n%1").arg(t), QString::number(k),
                                         QStringLiteral("%1-%2").arg(t).arg(k)));
                } catch (const std::exception &e) {
                    // All threads share the error list, so appends are serialized; the list is
                    // read only after every thread is joined.
                    std::lock_guard lock(mutex);
                    errors.append(QString::fromUtf8(e.what()));
                }
            });
        }
        for (auto &t : threads)
            t.join();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        // 45 rows with smallest number 1 and largest 45 show that no number was skipped while the
        // sessions raced.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT COUNT(*), MIN(ItemID), MAX(ItemID) FROM Storage")),
                 (QList<QVariantList>{{kSessions * kEach, 1, kSessions * kEach}}));
        // substr(ItemName, 2) drops the leading "n", so item "n1" with model "7" must have "1-7"
        // as its default barcode; all 45 must match.
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT COUNT(*) FROM BarCode B JOIN Storage S ON S.ItemID = B.ItemID "
                                     "WHERE B.BarDefault AND B.BarCode = "
                                     "substr(S.ItemName, 2) || '-' || S.Model"))
                .toInt(),
            kSessions * kEach);
    }

    // A refused barcode or price fails the call and leaves no item behind.
    void newItemFailureLeavesNothing()
    {
        auto c = m_f.login(2);
        // This first item takes the barcode and becomes item 1.
        call(*c, QStringLiteral("NewItem"),
             newItemArgs(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("6260000000011")));
        // The same barcode on a second item is refused, and the detail names the item that already
        // holds it.
        const QString message = serverDetail([&] {
            call(*c, QStringLiteral("NewItem"),
                 newItemArgs(QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("6260000000011")));
        });
        QCOMPARE(message, QStringLiteral("Barcode 6260000000011 is already a barcode of item 1"));
        QVariantList badPrice = newItemArgs(QStringLiteral("c"), QStringLiteral("d"), QString());
        // Index 7 is the selling price text; an amount with a fraction is refused.
        badPrice[7] = QStringLiteral("12.5");
        QCOMPARE(serverDetail([&] { call(*c, QStringLiteral("NewItem"), badPrice); }),
                 QStringLiteral("12.5 is not a valid amount"));
        // Neither refused call left a row behind, and neither used up an item number: the next is
        // still 2.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Storage")).toInt(), 1);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM BarCode")).toInt(), 1);
        QCOMPARE(call(*c, QStringLiteral("GetNextItemID")).toInt(), 2);
    }

    // Each group owns a detail account of its number under 5201, 5101 and
    // 1601, named after it; the three follow the group.
    void itemGroups()
    {
        auto c = m_f.login(2);
        // Group 0, the general group, stands in every period.
        const QString group =
            QStringLiteral("SELECT TafziliNo, GroupName FROM StGroups WHERE TafziliNo <> 0");
        const QString details =
            QStringLiteral("SELECT MoienNo, TafziliNo, TafziliName, TafziliCode, Tvisible "
                           "FROM Tafzili WHERE TafziliNo = 7 ORDER BY MoienNo");
        // The arguments are the group number, its name, a flag that removes the group when true,
        // and a text left empty here.
        call(*c, QStringLiteral("InsertUpdateStGroup"), {7, QStringLiteral("ابزار"), false, QString()});
        QCOMPARE(m_f.rows(group), (QList<QVariantList>{{7, QStringLiteral("ابزار")}}));
        // TafziliCode holds the number as text and each account is visible; ordering by MoienNo
        // puts 1601 first.
        QCOMPARE(m_f.rows(details),
                 (QList<QVariantList>{{1601, 7, QStringLiteral("ابزار"), QStringLiteral("7"), 1},
                                      {5101, 7, QStringLiteral("ابزار"), QStringLiteral("7"), 1},
                                      {5201, 7, QStringLiteral("ابزار"), QStringLiteral("7"), 1}}));

        // Same number, a new name with quotes, and the group's earlier name as the fourth
        // argument: the group and all three accounts take the new name.
        call(*c, QStringLiteral("InsertUpdateStGroup"),
             {7, QStringLiteral("ابزار 'برقي'"), false, QStringLiteral("ابزار")});
        QCOMPARE(m_f.rows(group), (QList<QVariantList>{{7, QStringLiteral("ابزار 'برقي'")}}));
        // The quotes are doubled only in this SQL literal; the stored name keeps single quotes,
        // and all three accounts carry it.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Tafzili WHERE TafziliNo = 7 AND "
                                          "TafziliName = 'ابزار ''برقي'''"))
                     .toInt(),
                 3);

        // With the flag true the group and its three accounts are removed.
        call(*c, QStringLiteral("InsertUpdateStGroup"), {7, QString(), true, QString()});
        QCOMPARE(m_f.rows(group), QList<QVariantList>());
        QCOMPARE(m_f.rows(details), QList<QVariantList>());

        // A detail account of that number already under 1601: the new group
        // fails whole, nothing of it is written.
        m_f.rows(
            QStringLiteral("INSERT INTO Tafzili (MoienNo, TafziliNo, TafziliName) VALUES (1601, 8, 'x')"));
        // Account 8 already exists under 1601, so creating group 8 is refused with a message
        // naming that number and account.
        QVERIFY(
            serverMessage([&] {
                call(*c, QStringLiteral("InsertUpdateStGroup"), {8, QStringLiteral("رنگ"), false, QString()});
            }).startsWith(QStringLiteral("حساب تفصيلي شماره 8 زير حساب معين 1601 هم اكنون ثبت شده است")));
        QCOMPARE(m_f.rows(group), QList<QVariantList>());
        // Only the pre-seeded account 8 remains; the refused group wrote none under 5101 or 5201
        // either.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Tafzili WHERE TafziliNo = 8")).toInt(), 1);
    }

    // ---- valuation and the movements of the postings --------------------------------------

    void valuation_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<qint64>("midBuy");   // unit cost of a movement: fraction dropped
        QTest::addColumn<qint64>("midPrice"); // current cost price: rounded, halves to even
        // Item 1 at 1234.7: the movement cost drops the fraction to 1234, while the cost price
        // rounds to 1235.
        QTest::newRow("fraction above the half") << kGoods << qint64(1234) << qint64(1235);
        // Item 3 at 1234.5: 1234 either way, since the half goes to the even 1234.
        QTest::newRow("exactly half, even below") << kHalf << qint64(1234) << qint64(1234);
        // The service answers 0 for both, even though its row stores 500.
        QTest::newRow("service") << kService << qint64(0) << qint64(0);
        QTest::newRow("unknown item") << kUnknown << qint64(0) << qint64(0);
    }
    void valuation()
    {
        QFETCH(int, item);
        QFETCH(qint64, midBuy);
        QFETCH(qint64, midPrice);
        seedItems();
        // A session of the test's own reads the database directly through s.db(), without going
        // through the socket.
        TKorvalis s;
        QCOMPARE(GetMidBuy(s.db(), item), midBuy);
        QCOMPARE(GetMidPrice(s.db(), item), midPrice);
    }

    void movement_data()
    {
        QTest::addColumn<Move>("move");
        QTest::addColumn<int>("item");
        QTest::addColumn<QVariant>("before"); // stock of the pair; invalid: no row
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QVariant>("after"); // invalid: no row
        QTest::addColumn<QVariant>("moved"); // ItemNum of the one journal row; invalid: none
        QTest::addColumn<qint64>("unit");    // what a stock out answers

        // Stock 1 plus 2.5 gives 3.5 and the journal records +2.5. Only Out answers a unit cost,
        // so the expected answer here is 0.
        QTest::newRow("in") << Move::In << kGoods << QVariant(1.0) << 2.5 << QVariant(3.5) << QVariant(2.5)
                            << qint64(0);
        QTest::newRow("in creates the pair")
            << Move::In << kGoods << QVariant() << 4.0 << QVariant(4.0) << QVariant(4.0) << qint64(0);
        // 10 minus 2 gives 8 and the journal records -2. The answer is item 1's movement cost,
        // 1234.7 with its fraction dropped.
        QTest::newRow("out at the cost with its fraction dropped")
            << Move::Out << kGoods << QVariant(10.0) << 2.0 << QVariant(8.0) << QVariant(-2.0)
            << qint64(1234);
        // Stock may go below zero: 1 minus 3 gives -2.
        QTest::newRow("out below zero") << Move::Out << kGoods << QVariant(1.0) << 3.0 << QVariant(-2.0)
                                        << QVariant(-3.0) << qint64(1234);
        // Item 3 has no row, so one is created at -2.5. Its 1234.5 answers 1234.
        QTest::newRow("out of a pair never moved")
            << Move::Out << kHalf << QVariant() << 2.5 << QVariant(-2.5) << QVariant(-2.5) << qint64(1234);
        // 1 minus 0.0004 is 0.9996, stored to thousandths as 1.0, while the journal keeps -0.0004
        // exactly.
        QTest::newRow("tiny out rounds the stock, journal exact")
            << Move::Out << kGoods << QVariant(1.0) << 0.0004 << QVariant(1.0) << QVariant(-0.0004)
            << qint64(1234);
        // 2.0005 is stored as 2.0, the half going to the even thousandth; the journal keeps
        // 2.0005.
        QTest::newRow("thousandths, half to even") << Move::In << kGoods << QVariant(0.0) << 2.0005
                                                   << QVariant(2.0) << QVariant(2.0005) << qint64(0);
        QTest::newRow("thousandths below zero") << Move::Out << kGoods << QVariant(0.0) << 1.23456
                                                << QVariant(-1.235) << QVariant(-1.23456) << qint64(1234);
        // A zero quantity writes no journal row and leaves the stock unchanged, but still answers
        // the cost 1234.
        QTest::newRow("quantity 0 changes nothing")
            << Move::Out << kGoods << QVariant(4.0) << 0.0 << QVariant(4.0) << QVariant() << qint64(1234);
        // A service keeps no stock and no journal and answers cost 0, whatever its quantity.
        QTest::newRow("service out: cost 0, no stock, no journal")
            << Move::Out << kService << QVariant() << 5.0 << QVariant() << QVariant() << qint64(0);
        QTest::newRow("service in") << Move::In << kService << QVariant() << 5.0 << QVariant() << QVariant()
                                    << qint64(0);
        QTest::newRow("unknown item")
            << Move::Out << kUnknown << QVariant() << 5.0 << QVariant() << QVariant() << qint64(0);
        // 5 minus 1.5 gives 3.5. The 9999 price passed to the return does not reach the stored
        // cost price, as the check after the switch shows.
        QTest::newRow("return to the supplier") << Move::ReturnOut << kGoods << QVariant(5.0) << 1.5
                                                << QVariant(3.5) << QVariant(-1.5) << qint64(0);
        // AddSub takes a signed quantity: 5 plus -4 gives 1, and the journal records -4.
        QTest::newRow("conversion out") << Move::AddSub << kGoods << QVariant(5.0) << -4.0 << QVariant(1.0)
                                        << QVariant(-4.0) << qint64(0);
        QTest::newRow("conversion of a service")
            << Move::AddSub << kService << QVariant() << 3.0 << QVariant() << QVariant() << qint64(0);
        // 5 minus 0.0004 is 4.9996, stored as 5.0. AddItemMojudi never writes a journal row.
        QTest::newRow("add without journal")
            << Move::Add << kGoods << QVariant(5.0) << -0.0004 << QVariant(5.0) << QVariant() << qint64(0);
        QTest::newRow("add to a service")
            << Move::Add << kService << QVariant() << 2.0 << QVariant() << QVariant() << qint64(0);
    }
    void movement()
    {
        QFETCH(Move, move);
        QFETCH(int, item);
        QFETCH(QVariant, before);
        QFETCH(double, quantity);
        QFETCH(QVariant, after);
        QFETCH(QVariant, moved);
        QFETCH(qint64, unit);
        seedItems();
        // An invalid "before" seeds no row, so the movement itself must create the pair or leave
        // it absent.
        if (before.isValid())
            setStock(item, 1, before.toDouble());

        // The quote in the description must reach StoDet unchanged, as the journal comparison
        // checks.
        const QString descr = QStringLiteral("ف فروش 'x'");
        TKorvalis s;
        s.UserID = 2;
        {
            // journal(1) below relies on this being the first voucher number of the fresh
            // database.
            Posting p(s, Posting::Lock::Voucher);
            const int sanad = VoucherWriter(p).NewSanadRecord();
            StockWriter w(p);
            qint64 answered = 0;
            switch (move) {
            case Move::In:
                w.SetMidPriceAndAddMojudi(item, 1, descr, sanad, 9999, quantity);
                break;
            case Move::Out:
                answered = w.GetMidPriceAndSubMojudi(item, 1, descr, sanad, quantity);
                break;
            case Move::ReturnOut:
                w.ReSetMidPriceAndSubMojudi(item, 1, descr, sanad, 9999, quantity);
                break;
            case Move::AddSub:
                w.AddSubMojudi(item, 1, quantity, sanad, descr);
                break;
            case Move::Add:
                w.AddItemMojudi(item, 1, quantity);
                break;
            }
            // The answer is checked while the posting is still open; the table checks run only
            // after the commit and the end of its scope.
            QCOMPARE(answered, unit);
            p.commit();
        }
        QCOMPARE(stock(item, 1), after);
        const QList<QVariantList> rows = journal(1);
        if (moved.isValid())
            QCOMPARE(rows, (QList<QVariantList>{{1, item, 1, moved.toDouble(), descr}}));
        else
            QCOMPARE(rows, QList<QVariantList>());
        // No movement changes a stored price; no other storage is touched.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT MidBuy FROM Storage ORDER BY ItemID")),
                 (QList<QVariantList>{{1234.7}, {500.0}, {1234.5}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM StorageMojudi WHERE StorageNo <> 1")).toInt(),
                 0);
    }

    // Several movements under one voucher: journal rows numbered in turn, the
    // stock set, a purchase at another price leaving the sale at the cost
    // price; then the voucher undone, and a posting that fails leaving nothing.
    void movementsOfOneVoucher()
    {
        seedItems();
        TKorvalis s;
        s.UserID = 2;
        int sanad = 0;
        {
            Posting p(s, Posting::Lock::Voucher);
            sanad = VoucherWriter(p).NewSanadRecord();
            StockWriter w(p);
            // 10.00049 is stored to thousandths as 10.0.
            w.SetMojudi(kGoods, 1, 10.00049);
            // The service's stock is not written; the result below has goods rows only.
            w.SetMojudi(kService, 1, 10);
            w.StoDetailAddRecord(sanad, kGoods, QStringLiteral("هنگام افتتاحيه"), 10, 1);
            // The service's journal row is not written either, so the goods rows are numbered 1 to
            // 3 with no gap.
            w.StoDetailAddRecord(sanad, kService, QStringLiteral("هنگام افتتاحيه"), 10, 1);
            // A purchase of 5 at 2000 into storage 2.
            w.SetMidPriceAndAddMojudi(kGoods, 2, QStringLiteral("ف خريد 1"), sanad, 2000, 5);
            // The sale still answers 1234, item 1's cost with the fraction dropped, not the 2000
            // of the purchase just made.
            QCOMPARE(w.GetMidPriceAndSubMojudi(kGoods, 2, QStringLiteral("ف فروش 1"), sanad, 2),
                     qint64(1234));
            p.commit();
        }
        // Storage 2 holds 5 minus 2, which is 3.
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT ItemID, StorageNo, Num FROM StorageMojudi ORDER BY StorageNo")),
            (QList<QVariantList>{{kGoods, 1, 10.0}, {kGoods, 2, 3.0}}));
        QCOMPARE(journal(sanad), (QList<QVariantList>{{1, kGoods, 1, 10.0, QStringLiteral("هنگام افتتاحيه")},
                                                      {2, kGoods, 2, 5.0, QStringLiteral("ف خريد 1")},
                                                      {3, kGoods, 2, -2.0, QStringLiteral("ف فروش 1")}}));

        // A posting that fails half-way leaves the stock and the journal as
        // they were.
        try {
            Posting p(s);
            StockWriter w(p);
            // Taking 4 would leave 6, but the posting is never committed: the NaN quantity below
            // throws, and the posting ends during unwinding.
            w.GetMidPriceAndSubMojudi(kGoods, 1, QString(), sanad, 4);
            w.GetMidPriceAndSubMojudi(kGoods, 1, QString(), sanad, std::numeric_limits<double>::quiet_NaN());
            QFAIL("a quantity that is no number was accepted");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("nan is not a valid quantity"));
        }
        // The 4 taken before the throw is gone: stock is back at 10 and the journal still has its
        // 3 rows.
        QCOMPARE(stock(kGoods, 1), QVariant(10.0));
        QCOMPARE(journal(sanad).size(), 3);

        {
            Posting p(s);
            // Undoing the voucher reverses each of its journal rows and then removes them. Storage
            // 1 gets 10 minus 10, and storage 2 gets 3 minus 5 plus 2. Both rows remain at 0.
            StockWriter(p).DeleteStoDetailAndUndo(sanad);
            p.commit();
        }
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT ItemID, StorageNo, Num FROM StorageMojudi ORDER BY StorageNo")),
            (QList<QVariantList>{{kGoods, 1, 0.0}, {kGoods, 2, 0.0}}));
        QCOMPARE(journal(sanad), QList<QVariantList>());
    }

    // ---- stock over the socket ----------------------------------------------------------

    void stockLookupsAndDirectMovements()
    {
        seedItems();
        // Three vouchers in date order, so the dated lookups below can include one, two or all
        // three.
        voucher(10, 14050110);
        voucher(11, 14050120);
        voucher(12, 14050125);
        auto c = m_f.login(2);
        const auto addSub = [&](int item, int storage, double num, int sanad) {
            call(*c, QStringLiteral("AddSubMojudi"),
                 {item, storage, num, sanad, QStringLiteral("تبديلات--'a'")});
        };
        const auto mojudi = [&](int item, int storage) {
            return call(*c, QStringLiteral("GetItemMojudi"), {item, storage}).toDouble();
        };
        const auto mandehTo = [&](int item, int storage, int date) {
            return call(*c, QStringLiteral("GetSMandehTo"), {item, storage, date}).toDouble();
        };

        QCOMPARE(mojudi(kGoods, 1), 0.0);
        QCOMPARE(mandehTo(kGoods, 1, 14051229), 0.0);

        // Storage 1 of item 1 gets 12 on voucher 10, 0.75 on 11 and -0.0004 on 12: 12.7496, read
        // back to thousandths as 12.75.
        addSub(kGoods, 1, 12, 10);
        addSub(kGoods, 1, 0.75, 11);
        addSub(kGoods, 2, 4, 11);
        addSub(kGoods, 1, -0.0004, 12);
        // A service movement keeps no stock, so item 2 has no row and reads 0.
        addSub(kService, 1, 6, 11);
        QCOMPARE(mojudi(kGoods, 1), 12.75);
        QCOMPARE(mojudi(kGoods, 2), 4.0);
        QCOMPARE(mojudi(kService, 1), 0.0);
        QVERIFY(!stock(kService, 1).isValid());

        // Stock at a date sums the movements of vouchers dated up to it, to
        // thousandths.
        QCOMPARE(mandehTo(kGoods, 1, 14050109), 0.0);
        // Only voucher 10 is dated up to 14050110, giving 12; a day earlier gives 0.
        QCOMPARE(mandehTo(kGoods, 1, 14050110), 12.0);
        QCOMPARE(mandehTo(kGoods, 1, 14050120), 12.75);
        QCOMPARE(mandehTo(kGoods, 1, 14050125), 12.75); // 12.7496
        QCOMPARE(mandehTo(kGoods, 2, 14050125), 4.0);
        QCOMPARE(mandehTo(kService, 1, 14050125), 0.0);

        // 12.7496 minus 20.0004 leaves -7.2504, read as -7.25. This direct movement writes no
        // journal row, so the three vouchers still hold the 4 goods rows.
        call(*c, QStringLiteral("AddItemMojudi"), {kGoods, 1, -20.0004});
        QCOMPARE(mojudi(kGoods, 1), -7.25); // -7.2504
        QCOMPARE(journal(10).size() + journal(11).size() + journal(12).size(), 4);

        // Undoing voucher 11 takes back its movements only.
        call(*c, QStringLiteral("DeleteStoDetailAndUndo"), {11});
        // Voucher 11 takes back 0.75 from storage 1 (-7.25 to -8) and 4 from storage 2 (4 to 0).
        QCOMPARE(mojudi(kGoods, 1), -8.0);
        QCOMPARE(mojudi(kGoods, 2), 0.0);
        QCOMPARE(journal(11), QList<QVariantList>());
        QCOMPARE(journal(10).size(), 1);
        // The dated stock counts only journal rows, 12 and -0.0004 from vouchers 10 and 12, giving
        // 12. The direct -20.0004 left no row, so it does not count here.
        QCOMPARE(mandehTo(kGoods, 1, 14051229), 12.0); // 11.9996
    }
};

// Runs the tests without a GUI application; the generated moc file is included because TstItems is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TstItems)
#include "tst_items.moc"
