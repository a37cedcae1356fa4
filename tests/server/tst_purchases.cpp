// The purchase invoice posted, corrected and deleted over the socket as the
// purchase window calls it: the voucher rows, the header, the invoice rows,
// the stock and the issued cheques; a return; a refused correction.

#include "platform/core/namedsemaphore.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

using namespace korvalis;
using namespace korvalis::test;

namespace {

// Party name that buy and update send unless a caller overrides it. purchaseWithDiscountAndCash
// expects it back unchanged in BuyFactor.CName.
const QString kParty = QStringLiteral("متفرقه");

// Six amounts of one invoice, as strings, in the order NewBuyFactor and UpdateBuyFactor take them
// after the header fields. For example, {"900", "0", "900", "0", "0", "100"} means total 900,
// other costs 0, cash 900, cheque 0, credit 0 and discount 100.
struct Settlement
{
    QString total, other, cash, cheque, credit, discount;
};

} // namespace

// Each slot runs on the shared fixture m_f, which is started once in initTestCase. init rebuilds
// the database before every slot, so each test sees invoice, voucher and cheque numbers counting
// from 1.
class TstPurchases : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // Goods 1 and 2 in item group 3 (stock 10 each in storage 1), goods 4 in
    // item group 5, a service 3.
    void seedItems()
    {
        // Item 1 is given MidBuy 1000.4 so that buying it at 300 can show that the stored figure
        // is not recomputed. Items 1, 2 and 4 are Kind 1 and item 3 is Kind 0.
        m_f.rows(QStringLiteral(
            "INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MidBuy, MoienNo, TafziliNo, "
            "SVisible) "
            "VALUES (1, 'پيچ', 'M6', 'عدد', 1, 1000.4, 1502, 3, 1), (2, 'مهره', 'M6', 'عدد', 1, 250, 1502, "
            "3, 1), "
            "(3, 'نصب', '', 'ساعت', 0, 0, 5101, 9, 1), (4, 'پرچ', '', 'عدد', 1, 40, 1502, 5, 1)"));
        // Only items 1 and 2 get a stock row, which is why every stock() expectation lists just
        // those two IDs.
        m_f.rows(QStringLiteral(
            "INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (1, 1, 10), (2, 1, 10)"));
        // Registers the three TafziliNo values that the seeded items carry. Voucher rows on 5201
        // later use 3 and 5.
        m_f.inTheBooks({3, 5, 9});
    }

    // Adds one pending invoice row through NewBuyDetTrash. temp is -1 while building a new invoice
    // and the invoice number while correcting one (correctThenDelete passes 1). num is a double so
    // that quantities such as 1.6 go through.
    void row(WireClient &c, int temp, int item, double num, const QString &price)
    {
        call(c, QStringLiteral("NewBuyDetTrash"), {temp, item, 1, 0, num, price, QString()});
    }

    // Only the amount and number vary, so every cheque a test adds shares the same dates, text and
    // 1101. After posting, the cheque shows in CheckOut under the invoice's voucher.
    void cheque(WireClient &c, const QString &num, const QString &cost)
    {
        call(c, QStringLiteral("AddDependentCheckOut"),
             {1, cost, num, 14050301, 14050601, QStringLiteral("خريد"), 1101, 0, -1});
    }

    // Posts the pending rows as an invoice, dated 14050310, and returns the reply, which the tests
    // compare with the new invoice number. rej true posts a return. The default bfn is the F-77
    // seen in the expected descriptions.
    QVariant buy(WireClient &c, const Settlement &m, bool rej = false,
                 const QString &bfn = QStringLiteral("F-77"), const QString &name = kParty)
    {
        return call(c, QStringLiteral("NewBuyFactor"),
                    {1, name, 14050310, QStringLiteral("-1"), m.total, m.other, m.cash, m.cheque, m.credit,
                     m.discount, rej, bfn, 0, QStringLiteral("شرح")});
    }

    // Sends no return flag, so the stored one decides (see returnFromCustomer). The date 14050312
    // is why corrected vouchers read 1405/03/12. Every test reopens the invoice with
    // ClearBuytrashFactor before calling this.
    QVariant update(WireClient &c, int factNum, const Settlement &m,
                    const QString &bfn = QStringLiteral("F-77"))
    {
        return call(
            c, QStringLiteral("UpdateBuyFactor"),
            {factNum, 1, kParty, 14050312, bfn, m.total, m.other, m.cash, m.cheque, m.credit, m.discount, 0});
    }

    // Rows of one voucher by RowNum. In these tests each row number holds one kind of amount and
    // is absent when that amount is zero: 1–2 cheques, 3 the total, 4 the discount, 5 other costs,
    // 6–7 cash, 8 onward one row per item group.
    QList<QVariantList> voucherRows(int sanad)
    {
        return m_f.rows(QStringLiteral("SELECT RowNum, MoienNo, TafziliNo, Cost, Descr FROM AccDetail "
                                       "WHERE SanadNum = ? ORDER BY RowNum"),
                        {sanad});
    }

    // Ordered by item so expectations compare by position; stock().first() is always item 1 here.
    QList<QVariantList> stock()
    {
        return m_f.rows(QStringLiteral("SELECT ItemID, Num FROM StorageMojudi ORDER BY ItemID"));
    }

    // Every table a purchase, its correction or its deletion writes.
    QList<QVariantList> snapshot()
    {
        // Rows of all queries are appended into one list, so a change in any table alters the
        // comparison in movedChequeRefuses. AccDetailTrash is taken by count only.
        QList<QVariantList> all;
        for (const char *sql :
             {"SELECT * FROM BuyFactor ORDER BY FactNum", "SELECT * FROM BuyDet ORDER BY FactNum, RowNum",
              "SELECT * FROM AccDetail ORDER BY SanadNum, RowNum", "SELECT COUNT(*) FROM AccDetailTrash",
              "SELECT * FROM StoDet ORDER BY SanadNum, ItemID, ItemNum",
              "SELECT * FROM StorageMojudi ORDER BY ItemID", "SELECT * FROM CheckOut ORDER BY CheckID",
              "SELECT * FROM BuyTrash ORDER BY RowNum"})
            all += m_f.rows(QLatin1String(sql));
        return all;
    }

private slots:
    void initTestCase()
    {
        QString error;
        // start reports its failure text through error, which becomes the test failure message.
        QVERIFY2(m_f.start(1, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    void init()
    {
        // Seeding must follow freshDb, since the empty database has no items or stock.
        QVERIFY(m_f.freshDb());
        seedItems();
        // The bank account the purchases' cheques are drawn on.
        m_f.rows(QStringLiteral("INSERT INTO Bank (BankNo, BankName, Moien) VALUES (1, 'ملت', 1001)"));
    }
    void cleanup()
    {
        // Runs after every slot. All sessions must have ended and the voucher lock must be free,
        // so a call that leaves the lock held fails the test that made it, even if its own checks
        // passed.
        QVERIFY(m_f.waitForSessions());
        QVERIFY(voucherLockFree());
    }

    // One group of goods for 1000, a discount of 100, 900 in cash.
    void purchaseWithDiscountAndCash()
    {
        auto c = m_f.login(2);
        // Called with -1 before any row is added, as the window does for a new invoice; the server
        // replies 1.
        QCOMPARE(call(*c, QStringLiteral("ClearBuytrashFactor"), {-1, false}).toInt(), 1);
        // Goods: 2 × 300 = 600 and 1.6 × 250 = 400, giving 1000. Less the discount of 100, that is
        // 900, all paid in cash.
        row(*c, -1, 1, 2, QStringLiteral("300"));
        row(*c, -1, 2, 1.6, QStringLiteral("250"));
        QCOMPARE(buy(*c, {"900", "0", "900", "0", "0", "100"}).toInt(), 1);

        const QString ref = QStringLiteral("ف خريد ش F-77 ت 1405/03/10");
        // Traced: row 8 puts the goods' 1000 on 5201 under group 3, row 3 takes the 900 paid, row
        // 4 the 100 discount, and rows 6–7 move the 900 cash as an equal pair.
        QCOMPARE(voucherRows(1),
                 (QList<QVariantList>{{3, 1101, 0, -900, QStringLiteral(" ") + ref},
                                      {4, 5302, 0, -100, QStringLiteral(" ") + ref},
                                      {6, 1001, 0, -900, QStringLiteral(" پرداخت نقدي ") + ref},
                                      {7, 1101, 0, 900, QStringLiteral(" پرداخت نقدي ") + ref},
                                      {8, 5201, 3, 1000, QStringLiteral(" ف خريد ش F-77")}}));
        // 1000 − 900 − 100 − 900 + 900 = 0: the voucher balances.
        QCOMPARE(m_f.voucherSum(1), 0);
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT CID, CName, Date1, BFactNum, TotalPrice, OtherPrices, NaghdPrice, "
                     "CheckPrice, Nesieh, Takhfif, SanadNum, Rej, Descr FROM BuyFactor")),
                 (QList<QVariantList>{{1, kParty, 14050310, QStringLiteral("F-77"), 900, 0, 900, 0, 0, 100, 1,
                                       0, QStringLiteral("شرح")}}));
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT FactNum, ItemID, ItemNum, UnitPrice FROM BuyDet ORDER BY ItemID")),
                 (QList<QVariantList>{{1, 1, 2.0, 300}, {1, 2, 1.6, 250}}));
        // Stock in; the cost price stays.
        QCOMPARE(stock(), (QList<QVariantList>{{1, 12.0}, {2, 11.6}}));
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT ItemID, ItemNum, Descr FROM StoDet WHERE SanadNum = 1 ORDER BY ItemID")),
                 (QList<QVariantList>{{1, 2.0, QStringLiteral("ف خريد F-77")},
                                      {2, 1.6, QStringLiteral("ف خريد F-77")}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT MidBuy FROM Storage WHERE ItemID = 1")).toDouble(), 1000.4);
        // Posting consumes the pending rows.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM BuyTrash")).toInt(), 0);

        // The next purchase takes the next number.
        row(*c, -1, 2, 1, QStringLiteral("10"));
        // Invoice numbers run on per database: this second invoice gets 2.
        QCOMPARE(buy(*c, {"10", "0", "10", "0", "0", "0"}).toInt(), 2);
    }

    // Cheques, other costs, two item groups; a quote in the names.
    void chequesCostsAndGroups()
    {
        auto c = m_f.login(2);
        row(*c, -1, 1, 1, QStringLiteral("500"));
        row(*c, -1, 4, 3, QStringLiteral("100"));
        // The service at price 0 adds no 5201 row; only groups 3 (500) and 5 (3 × 100 = 300)
        // appear.
        row(*c, -1, 3, 1, QStringLiteral("0"));
        cheque(*c, QStringLiteral("K1"), QStringLiteral("300"));
        const QString bfn = QStringLiteral("O'K");
        // 800 of goods + 50 other costs = 850 total, settled by a 300 cheque and 550 credit. The
        // voucher sum is 300 − 300 − 850 + 50 + 500 + 300 = 0.
        QCOMPARE(buy(*c, {"850", "50", "0", "300", "550", "0"}, false, bfn, QStringLiteral("d'Or")).toInt(),
                 1);
        const QString ref = QStringLiteral("ف خريد ش O'K ت 1405/03/10");
        QCOMPARE(voucherRows(1), (QList<QVariantList>{{1, 1101, 0, 300, QStringLiteral("چكهاي ") + ref},
                                                      {2, 1801, 0, -300, QStringLiteral("چكهاي ") + ref},
                                                      {3, 1101, 0, -850, QStringLiteral(" ") + ref},
                                                      {5, 1604, 0, 50, QStringLiteral(" ") + ref},
                                                      {8, 5201, 3, 500, QStringLiteral(" ف خريد ش O'K")},
                                                      {9, 5201, 5, 300, QStringLiteral(" ف خريد ش O'K")}}));
        QCOMPARE(m_f.voucherSum(1), 0);
        // The quotes in the party name and invoice number are stored intact, not doubled or cut.
        QCOMPARE(m_f.value(QStringLiteral("SELECT CName || BFactNum FROM BuyFactor")).toString(),
                 QStringLiteral("d'OrO'K"));
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT CheckNum, SanadNum, State FROM CheckOut WHERE CheckNum = 'K1'")),
            (QList<QVariantList>{{QStringLiteral("K1"), 1, 0}}));
        // With K1 already tied to voucher 1, the server's CheckOutSum replies 0.
        QCOMPARE(call(*c, QStringLiteral("CheckOutSum")).toDouble(), 0.0);
    }

    // Goods taken back from a customer: stock in, rows on 5401.
    void returnFromCustomer()
    {
        auto c = m_f.login(2);
        row(*c, -1, 1, 1, QStringLiteral("1200"));
        // A return books its goods on 5401 instead of 5201 and still puts them into stock: 10 + 1
        // = 11.
        buy(*c, {"1200", "0", "1200", "0", "0", "0"}, true);
        const QString ref = QStringLiteral("مرجوعي ف ش F-77 ت 1405/03/10");
        QCOMPARE(voucherRows(1),
                 (QList<QVariantList>{{3, 1101, 0, -1200, QStringLiteral(" ") + ref},
                                      {6, 1001, 0, -1200, QStringLiteral(" پرداخت نقدي ") + ref},
                                      {7, 1101, 0, 1200, QStringLiteral(" پرداخت نقدي ") + ref},
                                      {8, 5401, 3, 1200, QStringLiteral(" مرجوعي ف ش F-77")}}));
        QCOMPARE(stock().first(), (QVariantList{1, 11.0}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT Descr FROM StoDet")).toString(),
                 QStringLiteral("مرجوعي ف F-77"));

        // Corrected, it stays a return: the flag is the stored one.
        QCOMPARE(call(*c, QStringLiteral("ClearBuytrashFactor"), {1, true}).toInt(), 1);
        // The old rows are undone and posted again, so stock stays 11, not 12.
        update(*c, 1, {"1200", "0", "1200", "0", "0", "0"});
        QCOMPARE(voucherRows(1).last().mid(0, 4), (QVariantList{8, 5401, 3, 1200}));
        QCOMPARE(stock().first(), (QVariantList{1, 11.0}));
        // Deleted through DeleteBuyFactor with the window's flag off: still
        // undone as a return, stock back to 10.
        call(*c, QStringLiteral("ClearBuytrashFactor"), {1, true});
        // Undoing the return takes the item out again: 11 − 1 = 10.
        QCOMPARE(call(*c, QStringLiteral("DeleteBuyFactor"), {1, false}).toInt(), 1);
        QCOMPARE(stock().first(), (QVariantList{1, 10.0}));
    }

    // A correction keeps the numbers, trashes the old rows and re-posts; a
    // deletion leaves the zeroed header; a stock figure may go below zero.
    void correctThenDelete()
    {
        auto c = m_f.login(2);
        row(*c, -1, 1, 2, QStringLiteral("300"));
        cheque(*c, QStringLiteral("K1"), QStringLiteral("600"));
        // Invoice 1: 2 × 300 = 600, paid entirely by cheque K1.
        QCOMPARE(buy(*c, {"600", "0", "0", "600", "0", "0"}).toInt(), 1);
        QCOMPARE(call(*c, QStringLiteral("ClearBuytrashFactor"), {1, true}).toInt(), 1);
        // After this, item 1's old row is gone from the correction: its stock ends back at 10.
        call(*c, QStringLiteral("DelBuyTrashRow"), {0});
        row(*c, 1, 2, 4, QStringLiteral("250"));
        cheque(*c, QStringLiteral("K2"), QStringLiteral("400"));
        // New content: 4 × 250 = 1000 of item 2, paid 600 in cash and 400 by cheque K2, under a
        // new invoice number F-78. The reply is 1, the same invoice number.
        QCOMPARE(update(*c, 1, {"1000", "0", "600", "400", "0", "0"}, QStringLiteral("F-78")).toInt(), 1);

        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account")).toInt(), 1);
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT SanadNum, BFactNum, Date1, TotalPrice, NaghdPrice, CheckPrice "
                                    "FROM BuyFactor")),
            (QList<QVariantList>{{1, QStringLiteral("F-78"), 14050312, 1000, 600, 400}}));
        const QString ref = QStringLiteral("ف خريد ش F-78 ت 1405/03/12");
        QCOMPARE(voucherRows(1),
                 (QList<QVariantList>{{1, 1101, 0, 400, QStringLiteral("چكهاي ") + ref},
                                      {2, 1801, 0, -400, QStringLiteral("چكهاي ") + ref},
                                      {3, 1101, 0, -1000, QStringLiteral(" ") + ref},
                                      {6, 1001, 0, -600, QStringLiteral(" پرداخت نقدي ") + ref},
                                      {7, 1101, 0, 600, QStringLiteral(" پرداخت نقدي ") + ref},
                                      {8, 5201, 3, 1000, QStringLiteral(" ف خريد ش F-78")}}));
        // The four trashed rows are the original voucher's rows 1, 2, 3 and 8: 600 − 600 − 600 +
        // 600 = 0.
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT trashKind, COUNT(*), SUM(Cost) FROM AccDetailTrash GROUP BY trashKind")),
                 (QList<QVariantList>{{1, 4, 0}}));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT CheckNum FROM CheckOut WHERE SanadNum = 1")),
                 (QList<QVariantList>{{QStringLiteral("K2")}}));
        // Item 1: 12 after the purchase, 12 − 2 = 10 after the correction. Item 2: 10 + 4 = 14.
        QCOMPARE(stock(), (QList<QVariantList>{{1, 10.0}, {2, 14.0}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT Descr FROM StoDet WHERE ItemNum = -2")).toString(),
                 QStringLiteral("اصلاح ف خ/م ش1"));

        // Lowered so that taking out the invoice's 4 leaves 1 − 4 = −3.
        m_f.rows(QStringLiteral("UPDATE StorageMojudi SET Num = 1 WHERE ItemID = 2"));
        // Opened again (the correction's save forgot the opening), deleted.
        call(*c, QStringLiteral("ClearBuytrashFactor"), {1, true});
        call(*c, QStringLiteral("DelBuyFactor"), {1, false});
        // The header row stays with every amount zero and its voucher number 1, while its rows,
        // voucher lines and cheques go.
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT TotalPrice, OtherPrices, NaghdPrice, CheckPrice, Takhfif, Nesieh, "
                     "SanadNum FROM BuyFactor")),
                 (QList<QVariantList>{{0, 0, 0, 0, 0, 0, 1}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM BuyDet")).toInt(), 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccDetail")).toInt(), 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM CheckOut WHERE SanadNum = 1")).toInt(), 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account")).toInt(), 1);
        QCOMPARE(stock(), (QList<QVariantList>{{1, 10.0}, {2, -3.0}}));
    }

    // A cheque that has moved on refuses the correction and the deletions:
    // nothing changes, the lock is free.
    void movedChequeRefuses()
    {
        auto c = m_f.login(2);
        row(*c, -1, 1, 2, QStringLiteral("300"));
        cheque(*c, QStringLiteral("K1"), QStringLiteral("600"));
        buy(*c, {"600", "0", "0", "600", "0", "0"});
        // State 1 is what the server treats as a cheque no longer in hand.
        m_f.rows(QStringLiteral("UPDATE CheckOut SET State = 1 WHERE CheckNum = 'K1'"));
        call(*c, QStringLiteral("ClearBuytrashFactor"), {1, true});
        const QList<QVariantList> before = snapshot();
        // A refusal must name the cheque and give the reason.
        const auto refused = [](const QString &m) {
            return m.contains(QLatin1String("K1")) && m.contains(QLatin1String("no longer in hand"));
        };
        QVERIFY(refused(serverDetail([&] { update(*c, 1, {"600", "0", "0", "600", "0", "0"}); })));
        // Checked right after the refused correction, so a lock left held by that path is caught
        // there rather than only in cleanup.
        QVERIFY(voucherLockFree());
        QVERIFY(refused(serverDetail([&] { call(*c, QStringLiteral("DelBuyFactor"), {1, false}); })));
        QVERIFY(refused(serverDetail([&] { call(*c, QStringLiteral("DeleteBuyFactor"), {1, false}); })));
        // All three refusals left every written table exactly as before.
        QCOMPARE(snapshot(), before);
        // An unknown invoice number is reported, not ignored.
        QVERIFY(serverDetail([&] {
                    call(*c, QStringLiteral("DeleteBuyFactor"), {9, false});
                }).contains(QLatin1String("Purchase invoice 9 does not exist")));
    }

    void itemInfo()
    {
        auto c = m_f.login(2);
        m_f.rows(QStringLiteral("UPDATE StorageMojudi SET Num = 3.14159 WHERE ItemID = 1"));
        const auto info = [&](int item, int storage) {
            QVariantList args{item, storage, QString(), QString(), 0.0};
            // GetItemInfo fills the last three arguments in place, so args is read back after the
            // call.
            c->call(QStringLiteral("GetItemInfo"), args);
            return args.mid(2);
        };
        // The stock of 3.14159 comes back as 3.142, and name and model come joined by a space.
        QCOMPARE(info(1, 1), (QVariantList{QStringLiteral("پيچ M6"), QStringLiteral("عدد"), 3.142}));
        // No stock row for storage 2 gives 0.0, while name and unit are still found.
        QCOMPARE(info(1, 2), (QVariantList{QStringLiteral("پيچ M6"), QStringLiteral("عدد"), 0.0}));
        // An unknown item leaves both strings empty and the stock 0.0.
        QCOMPARE(info(40, 1), (QVariantList{QString(), QString(), 0.0}));
    }
};

// Runs the tests without a GUI application; the moc include below is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TstPurchases)
#include "tst_purchases.moc"
