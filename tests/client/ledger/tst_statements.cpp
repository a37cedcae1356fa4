// The closing statements and the party windows against the real server
// program: the profit-and-loss lines and the balance sheet over a small
// book, the months of the profit chart, and the stock valuation of a whole
// date against the item-by-item walk over a random book.

#include "client/ledger/parties/bedbesform1.h"
#include "client/ledger/parties/customerroundrptform1.h"
#include "client/ledger/parties/customerviewform1.h"
#include "client/ledger/reports/amaniornaghdiform1.h"
#include "client/ledger/reports/chartform1.h"
#include "client/ledger/reports/closingstatements.h"
#include "client/ledger/reports/taraznamehform1.h"
#include "client/ledger/windows.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/report/totalsbar.h"
#include "client/print/accountreports.h"
#include "client/print/closingreports.h"
#include "client/print/reportprinting.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/stockvaluation.h"
#include "client/shell/windowregistry.h"
#include "common/core/numbers.h"
#include "platform/ui/reportpage.h"
#include "tests/support/accessiblegrid.h"
#include "tests/support/clientfixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// The statement's book, months 2 and 3 of 1402: 100 units of item 1 bought
// at 100 before the range (stock 10,000), 60 of them sold in the range
// (stock 4,000 at its end); in the range purchases 8,000, their returns
// -1,000, sales -20,000, their returns 2,000, an income group (kind -1)
// -500 and an expense group (kind 1) 3,000; at its end the permanent groups
// 901 (9,000) and 902 (-6,500).
const char *const kBook[] = {
    "INSERT INTO Storage (ItemID, ItemName, MidBuy, Kind, SVisible) VALUES (1, 'کالاي يک', 100, 1, 1)",
    "INSERT OR REPLACE INTO Coll (Coll, CollName, Kind, CollCode, cvisible) VALUES "
    "(81, 'درآمد آزمون', -1, '81', 1), (82, 'هزينه آزمون', 1, '82', 1), "
    "(901, 'دارايي آزمون', 0, '901', 1), (902, 'بدهي آزمون', 0, '902', 1)",
    "INSERT INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) VALUES (8101, 81, 'درآمد', '8101', 1), "
    "(8201, 82, 'هزينه', '8201', 1), (90101, 901, 'دارايي', '90101', 1), (90201, 902, 'بدهي', '90201', 1)",
    "INSERT INTO Account (SanadNum, Date1, UserID) VALUES (1, 14020115, 1), (2, 14020210, 1), "
    "(3, 14020305, 1)",
    "INSERT INTO BuyFactor (FactNum, SanadNum, Date1, Rej) VALUES (1, 1, 14020115, 0)",
    "INSERT INTO BuyDet (FactNum, RowNum, ItemID, ItemNum, UnitPrice) VALUES (1, 1, 1, 100, 100)",
    "INSERT INTO StoDet (SanadNum, RowNum, ItemID, ItemNum) VALUES (1, 1, 1, 100), (2, 1, 1, -60)",
    "INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost) VALUES "
    "(2, 1, 5201, 0, 8000), (2, 2, 5301, 0, -1000), (2, 3, 5101, 0, -20000), (2, 4, 5401, 0, 2000), "
    "(3, 1, 8101, 0, -500), (3, 2, 8201, 0, 3000), (3, 3, 90101, 0, 9000), (3, 4, 90201, 0, -6500)",
};

// The parties, months 4 and 5 (working date 1402/05/20): A owes 5,000
// since 1402/04/10 (a sales invoice of 2 items at 2,500) and paid 2,000 on
// 1402/05/10 (a purchase from A of 1 item at 2,000); B owes 4,000 since
// 1402/05/15; C is owed 1,500. B's gender code is 5; "O'Neil" and
// "الف دو" are in the wholesale group (general account 19).
const char *const kParties[] = {
    "UPDATE Storage SET Unit1='عدد', Model='مدل يک' WHERE ItemID=1",
    "INSERT OR REPLACE INTO Coll (Coll, CollName, Kind, CollCode, cvisible) VALUES (19, 'عمده', 0, '19', 1)",
    "INSERT INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) VALUES (1110, 11, 'طرف الف', '1110', "
    "1), "
    "(1111, 11, 'طرف ب', '1111', 1), (1112, 11, 'طرف ج', '1112', 1), (1901, 19, 'طرف د', '1901', 1), "
    "(1902, 19, 'طرف ه', '1902', 1)",
    "INSERT INTO CustGroup (CGID, CGName, Coll) VALUES (2, 'عمده فروشان', 19)",
    "INSERT INTO Customers (CID, CName, Code, Gender, MName, Address, TelNo, Cvisible, MoienNo, CGID) VALUES "
    "(10, 'الف', 'C10', 0, 'معرف يک', 'تهران', '021', 1, 1110, 1), "
    "(11, 'ب', 'C11', 5, 'معرف دو', '', '', 1, 1111, 1), (12, 'O''Neil', 'C12', 1, '', '', '', 1, 1901, 2), "
    "(13, 'الف دو', 'C13', 2, '', '', '', 1, 1902, 2)",
    "INSERT INTO Account (SanadNum, Date1, UserID) VALUES (40, 14020410, 1), (41, 14020510, 1), "
    "(42, 14020515, 1), (43, 14020420, 1)",
    "INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) VALUES "
    "(40, 1, 1110, 0, 5000, 'فروش'), (41, 1, 1110, 0, -2000, 'خريد'), (42, 1, 1111, 0, 4000, 'فروش'), "
    "(43, 1, 1112, 0, -1500, 'دريافت')",
    "INSERT INTO SelFactor (FactNum, CID, CName, Date1, SanadNum) VALUES (50, 10, 'الف', 14020410, 40)",
    "INSERT INTO SelDet (FactNum, RowNum, ItemID, ItemNum, UnitPrice) VALUES (50, 1, 1, 2, 2500)",
    "INSERT INTO BuyFactor (FactNum, SanadNum, Date1, Rej, CID) VALUES (60, 41, 14020510, 0, 10)",
    "INSERT INTO BuyDet (FactNum, RowNum, ItemID, ItemNum, UnitPrice) VALUES (60, 1, 1, 1, 2000)",
};

// Runs `action` on the next modal window of class T once it shows.
template <typename T> void onModal(std::function<void(T *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(w);
    });
    timer->start();
}

QStringList column(QTableView *grid, int column)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, column).data().toString();
    return out;
}

// Changes a radio button or check box as an assistive tool does: the
// toggle action of its accessible interface, no click.
void toggleByAssistiveTool(QAbstractButton *button)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
    QVERIFY(face && face->actionInterface());
    QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

QStringList texts(const QList<StatementLine> &lines)
{
    QStringList out;
    for (const StatementLine &l : lines)
        out << l.Name1 + u'|' + l.Cost1 + u'|' + l.Sum1;
    return out;
}

QStringList texts(const QList<BalanceRow> &rows)
{
    QStringList out;
    for (const BalanceRow &r : rows)
        out << QString::number(r.Coll) + u'|' + r.CollName + u'|' + r.C1;
    return out;
}

} // namespace

class TstStatements : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    QTemporaryDir m_tmp;

    QString pdfPath(const QString &name) { return testing::screenshotPath(name); }

    void sql(const QString &statement) { QVERIFY2(m_client.sql(statement), qPrintable(statement)); }

    ClosingStatements statements(int from, int to)
    {
        DataSetStatementRunner runner(*DM1->ClientDataSet1);
        return runClosingStatements(
            runner, [](int date) { return DM1->GetStoragePriceMojudiIn(date); }, from, to);
    }

    // A random book in months 10 to 12 (after the statement's book): goods
    // and services, purchases (several on one day), goods taken back,
    // production receipts and uses, sales beyond the stock, items with more
    // stock than their receipts (valued at their cost price).
    void randomBook()
    {
        QRandomGenerator rnd(46);
        QStringList items, vouchers, stock, factors, rows, converts;
        for (int id = 100; id < 140; ++id)
            items << u"(%1, 'کالا %1', %2, %3, 1)"_s.arg(id)
                         .arg(rnd.bounded(4) == 0 ? u"90.5"_s : QString::number(rnd.bounded(50, 200)))
                         .arg(id % 9 == 0 ? 0 : 1);
        int factor = 100, sale = 1000;
        QStringList sales, saleRows;
        for (int sanad = 100; sanad < 400; ++sanad) {
            // Few days, so that several vouchers share a day.
            const int date = 14021001 + (sanad - 100) / 100 * 100 + sanad % 20;
            vouchers << u"(%1, %2, 1)"_s.arg(sanad).arg(date);
            const int kind = rnd.bounded(10);
            QList<int> used;
            for (int row = 1; row <= 1 + rnd.bounded(3); ++row) {
                int item = 100 + rnd.bounded(40);
                if (used.contains(item))
                    continue;
                used << item;
                const int n = 1 + rnd.bounded(30);
                const int price = 50 + rnd.bounded(300);
                if (kind < 5 || kind == 9) { // a purchase, or goods taken back
                    if (row == 1 || used.size() == 1)
                        factors << u"(%1, %2, %3, %4)"_s.arg(factor).arg(sanad).arg(date).arg(kind == 9 ? 1
                                                                                                        : 0);
                    rows << u"(%1, %2, %3, %4, %5)"_s.arg(factor).arg(row).arg(item).arg(n).arg(price);
                    stock << u"(%1, %2, %3, %4)"_s.arg(sanad).arg(row).arg(item).arg(n);
                } else if (kind == 5) { // production: one receipt, one use
                    const int sign = row == 1 ? 1 : -1;
                    converts << u"(%1, %2, %3, %4)"_s.arg(sanad).arg(item).arg(sign * n).arg(price);
                    stock << u"(%1, %2, %3, %4)"_s.arg(sanad).arg(row).arg(item).arg(sign * n);
                } else if (kind == 6) { // stock found without a receipt
                    stock << u"(%1, %2, %3, %4)"_s.arg(sanad).arg(row).arg(item).arg(n);
                } else { // a sale, sometimes beyond the stock, every other one invoiced
                    stock << u"(%1, %2, %3, %4)"_s.arg(sanad).arg(row).arg(item).arg(-n);
                    if (sanad % 2 == 0) {
                        if (saleRows.isEmpty() || !saleRows.last().startsWith(u"(%1,"_s.arg(sale)))
                            sales << u"(%1, %2, %3)"_s.arg(sale).arg(sanad).arg(date);
                        saleRows << u"(%1, %2, %3, %4, %5)"_s.arg(sale).arg(row).arg(item).arg(n).arg(price *
                                                                                                      2);
                    }
                }
            }
            if (kind < 5 || kind == 9)
                ++factor;
            if (!saleRows.isEmpty() && saleRows.last().startsWith(u"(%1,"_s.arg(sale)))
                ++sale;
        }
        // One purchase with an item on two rows at two prices, then its sale.
        vouchers << u"(400, 14021225, 1)"_s << u"(401, 14021226, 1)"_s;
        factors << u"(%1, 400, 14021225, 0)"_s.arg(factor);
        rows << u"(%1, 1, 101, 5, 70)"_s.arg(factor) << u"(%1, 2, 101, 5, 90)"_s.arg(factor);
        stock << u"(400, 1, 101, 5)"_s << u"(400, 2, 101, 5)"_s << u"(401, 1, 101, -7)"_s;
        sales << u"(%1, 401, 14021226)"_s.arg(sale);
        saleRows << u"(%1, 1, 101, 7, 300)"_s.arg(sale);
        sql(u"INSERT INTO Storage (ItemID, ItemName, MidBuy, Kind, SVisible) VALUES "_s +
            items.join(u", "_s));
        sql(u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES "_s + vouchers.join(u", "_s));
        sql(u"INSERT INTO StoDet (SanadNum, RowNum, ItemID, ItemNum) VALUES "_s + stock.join(u", "_s));
        sql(u"INSERT INTO BuyFactor (FactNum, SanadNum, Date1, Rej) VALUES "_s + factors.join(u", "_s));
        sql(u"INSERT INTO BuyDet (FactNum, RowNum, ItemID, ItemNum, UnitPrice) VALUES "_s +
            rows.join(u", "_s));
        sql(u"INSERT INTO ConvertItem (SanadNum, ItemID, ItemNum, UnitPrice) VALUES "_s +
            converts.join(u", "_s));
        sql(u"INSERT INTO SelFactor (FactNum, SanadNum, Date1) VALUES "_s + sales.join(u", "_s));
        sql(u"INSERT INTO SelDet (FactNum, RowNum, ItemID, ItemNum, UnitPrice) VALUES "_s +
            saleRows.join(u", "_s));
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1402"_s, 14020101, 14021229, &error), qPrintable(error));
        for (const char *statement : kBook)
            sql(QString::fromUtf8(statement));
        for (const char *statement : kParties)
            sql(QString::fromUtf8(statement));
        randomBook();
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        State.WorkingDate = 14020320;
        registerLedgerWindows();
    }
    void cleanupTestCase()
    {
        Windows().releaseAll();
        m_client.stop();
    }
    void init() { QCOMPARE(m_client.login(u"ADMIN"_s, {}), 1); }

    // The statement's lines and the balance sheet over the book.
    void statementOfTheBook()
    {
        const ClosingStatements c = statements(14020201, 14020331);
        QCOMPARE(c.openingStock, 10000);
        QCOMPARE(c.closingStock, 4000);
        QCOMPARE(texts(c.profit.goodsSold), (QStringList{u"موجودي کالا در ابتداي دوره|10,000|"_s,
                                                         u"کالاي خريداري شده در طول دوره|8,000|"_s,
                                                         u"کسر مي شود: برگشت از خريد و تخفيفات|1,000(-)|"_s,
                                                         u"کسر ميشود:موجودي کالا در پايان دوره|4,000(-)|"_s,
                                                         u"بهاي تمام شده کالاي فروش رفته||13,000"_s}));
        QCOMPARE(
            texts(c.profit.operating),
            (QStringList{u"فروش ناخالص|20,000|"_s, u"کسر مي شود: برگشت از فروش و تخفيفات|2,000(-)|"_s,
                         u"فروش خالص|18,000|"_s, u"کسر مي شود:بهاي تمام شده کالاي فروش رفته|13,000(-)|"_s,
                         u"سود(زيان)ناويژه|5,000|"_s, u"اضافه مي شود ساير درآمدها:||"_s,
                         u"درآمد آزمون|500|"_s, u"جمع درآمد ها و سود(زيان)ناويژه||5,500"_s,
                         u"کسر مي شود: هزينه ها||"_s, u"هزينه آزمون|3,000(-)|"_s, u"جمع هزينه ها||3,000(-)"_s,
                         u"سود(زيان)ويژه دوره عملکرد||2,500"_s}));
        QCOMPARE(texts(c.balance.assets), (QStringList{u"901|دارايي آزمون|9,000"_s,
                                                       u"10000|موجودي کالا|4,000"_s, u"10001|جمع|13,000"_s}));
        QCOMPARE(texts(c.balance.liabilities),
                 (QStringList{u"902|بدهي آزمون|6,500"_s, u"10000|سود(زيان) دوره عملکرد|2,500"_s,
                              u"10001|جمع|9,000"_s}));
        // The profit of the data module's walk is the statement's.
        double gross = 0;
        QCOMPARE(DM1->GetSood(14020201, 14020331, gross), 2500.0);
        QCOMPARE(gross, 5500.0);
    }

    // A loss is written with "(-)" and taken off the liabilities' total; a
    // range without vouchers and with unchanged stock gives zeros.
    void lossAndEmptyRange()
    {
        const BalanceSheet loss = composeBalanceSheet({{902, u"بدهي"_s, 0, -6500}}, 4000, -1500.4);
        QCOMPARE(texts(loss.liabilities),
                 (QStringList{u"902|بدهي|6,500"_s, u"10000|سود(زيان) دوره عملکرد|1,500(-)"_s,
                              u"10001|جمع|5,000"_s}));
        const BalanceSheet deep = composeBalanceSheet({}, 0, -2000);
        QCOMPARE(deep.liabilities.last().C1, u"2,000(-)"_s);

        const ClosingStatements c = statements(14020401, 14020431);
        QCOMPARE(c.openingStock, 4000);
        QCOMPARE(c.closingStock, 4000);
        QCOMPARE(c.profit.goodsSold.last().Sum1, u"0"_s);
        for (int line : {2, 4}) // net sales, gross profit
            QCOMPARE(c.profit.operating.at(line).Cost1, u"0"_s);
        QCOMPARE(c.profit.operating.last().Sum1, u"0"_s);
    }

    void chartMonths_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("firstShown");
        QTest::newRow("two years back: a year before the last") << 138401 << 138606 << 13 << 138506;
        QTest::newRow("one year back: all") << 138501 << 138606 << 18 << 138501;
        QTest::newRow("across the year end") << 140211 << 140302 << 4 << 140211;
    }
    void chartMonths()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, count);
        QFETCH(int, firstShown);
        const QList<int> months = profitChartMonths(first, last);
        QCOMPARE(months.size(), count);
        QCOMPARE(months.first(), firstShown);
        QCOMPARE(months.last(), last);
        if (first == 140211)
            QCOMPARE(months, (QList<int>{140211, 140212, 140301, 140302}));
    }

    // The valuation of a whole date, its total and every item's stock and
    // value, equals the walk item by item (GetItemMojudiIn and
    // GetItemPriceMojudiIn of every item, three statements an item), at
    // dates before, through and beyond the random book.
    void valuationEqualsWalk_data()
    {
        QTest::addColumn<int>("date");
        for (int date : {14020114, 14020331, 14021005, 14021010, 14021107, 14021115, 14021220, 14021229})
            QTest::addRow("%d", date) << date;
        QTest::newRow("beyond every voucher") << 40000101;
    }
    void valuationEqualsWalk()
    {
        QFETCH(int, date);
        DataSetStatementRunner runner(*DM1->ClientDataSet1);
        StockValuation v(runner);
        const QHash<int, ItemStockValue> values = v.StockValues(date);
        QCOMPARE(runner.statements(), 2);
        const QList<QVariantList> items = runner.run(u"GetStoragePriceMojudiIn"_s, {});
        QCOMPARE(values.size(), items.size());
        qint64 walked = 0;
        int negative = 0;
        for (const QVariantList &row : items) {
            const int item = row.value(0).toInt();
            const double quantity = v.GetItemMojudiIn(item, date);
            const qint64 value = v.GetItemPriceMojudiIn(item, date, quantity);
            QVERIFY2(values.contains(item), qPrintable(QString::number(item)));
            QCOMPARE(values.value(item).quantity, quantity);
            QCOMPARE(values.value(item).value, value);
            walked += value;
            negative += quantity < 0;
        }
        QVERIFY(date < 14020115 || walked != 0);
        if (date == 40000101)
            QVERIFY(negative > 0); // the book reaches the stock the walk values at 0
        QCOMPARE(v.GetStoragePriceMojudiIn(date), walked);
    }

    // One valuation reuses the values of the dates that count the same
    // vouchers; while a StockValueReuse lives, so do the valuations made
    // beside it.
    void valuationKeepsItsDates()
    {
        DataSetStatementRunner runner(*DM1->ClientDataSet1);
        StockValuation fast(runner);
        fast.GetStoragePriceMojudiIn(14021229);
        const int before = runner.statements();
        QCOMPARE(fast.GetStoragePriceMojudiIn(14021300), fast.GetStoragePriceMojudiIn(14021229));
        {
            StockValueReuse reuse;
            StockValuation month1(runner), month2(runner);
            const qint64 closing = month1.GetStoragePriceMojudiIn(14021100);
            QCOMPARE(month2.GetStoragePriceMojudiIn(14021100 - 1), closing);
        }
        QCOMPARE(runner.statements(), before + 2);
    }

    // The profit of sales invoices from two statements and one walk equals
    // the cost walk row by row (GetItemPriceIn per invoice row), over the
    // random book's sales: every invoice, a middle range, one invoice with
    // an item bought on two rows of one purchase at two prices, none.
    void invoicesProfitEqualsWalk_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("every invoice") << 1 << 100000;
        QTest::newRow("a middle range") << 1010 << 1030;
        QTest::newRow("the two-price purchase (the last invoice)") << -1 << -1;
        QTest::newRow("none") << 5000 << 6000;
    }
    void invoicesProfitEqualsWalk()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        if (first < 0)
            first = last = m_client.rows(u"SELECT MAX(FactNum) FROM SelFactor"_s).value(0).toInt();
        DataSetStatementRunner runner(*DM1->ClientDataSet1);
        StockValuation v(runner);
        const QList<QVariantList> rows =
            runner.run(u"GetFactorsoodRange"_s, {{u"First1"_s, first}, {u"Last1"_s, last}});
        QVERIFY(first == 5000 || !rows.isEmpty());
        qint64 cost = 0, sale = 0;
        for (const QVariantList &row : rows) {
            const double n = row[1].toDouble(), price = row[2].toDouble();
            cost += roundAmount(n * double(v.GetItemPriceIn(row[0].toInt(), row[3].toInt(), price)));
            sale += roundAmount(n * price);
        }
        qint64 setCost = -1, setSale = -1;
        const int before = runner.statements();
        v.GetFactorsoodRange(first, last, setCost, setSale);
        QCOMPARE(runner.statements(), before + 2);
        QCOMPARE(setCost, cost);
        QCOMPARE(setSale, sale);
        QVERIFY(rows.isEmpty() || cost > 0);
    }

    // The profit of many months from four statements equals GetSood month
    // by month, each month's ends valued on their own: months with group sums
    // (2 and 3), with stock only (10 to 12), across the year's end.
    void monthsProfitEqualsGetSood_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("the year") << 140201 << 140212;
        QTest::newRow("across the year end") << 140211 << 140302;
    }
    void monthsProfitEqualsGetSood()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        DataSetStatementRunner runner(*DM1->ClientDataSet1);
        StockValuation walk(runner), fast(runner);
        const QList<int> months = profitChartMonths(first, last);
        const QHash<int, StockValuation::MonthSood> profit = fast.GetSoodMonths(months);
        QCOMPARE(runner.statements(), 4);
        QCOMPARE(profit.size(), months.size());
        int nonZero = 0;
        for (int m : months) {
            double gross = 0;
            const double net = walk.GetSood(m * 100, (m + 1) * 100, gross);
            QCOMPARE(profit.value(m).net, net);
            QCOMPARE(profit.value(m).gross, gross);
            nonZero += int(net != 0);
        }
        QVERIFY(nonZero >= (first == 140201 ? 4 : 1));
    }

    void lastDateUpTo_data()
    {
        QTest::addColumn<int>("date");
        QTest::addColumn<int>("expected");
        QTest::newRow("a real date") << 14020215 << 14020215;
        QTest::newRow("day 0") << 14020600 << 14020531;
        QTest::newRow("day 99") << 14020599 << 14020531;
        QTest::newRow("month 13") << 14021300 << 14021229;
        QTest::newRow("day 0 of month 1") << 14030100 << 14021229;
        QTest::newRow("day 31 of month 7") << 14020731 << 14020730;
    }
    void lastDateUpTo()
    {
        QFETCH(int, date);
        QFETCH(int, expected);
        QCOMPARE(StockValuation::lastDateUpTo(date), expected);
    }

    // ---- windows -----------------------------------------------------------------------------

    // The statement's window: both pages filled, empty cells grey, totals
    // green, the balance sheet and the statement printed (always previewed)
    // and the cost-of-goods-sold lines exported.
    void taraznamehWindow()
    {
        State.WorkingDate = 14020320;
        TTaraznamehForm1 w;
        RecordingOutput out;
        ReportOutputSwitch printTo(&out);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.Edit1->text(), u"1402/01/01"_s);
        QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet2);
        w.Edit1->setText(u"1402/02/01"_s);
        w.Edit2->setText(u"1402/03/31"_s);
        w.BitBtn3Click();
        QVERIFY(w.BitBtn3->isEnabled());
        QCOMPARE(w.StTemp->rowCount(), 5);
        QCOMPARE(w.SoodTemp->index(11, 2).data().toString(), u"2,500"_s);
        QCOMPARE(w.SoodTemp->index(0, 2).data(Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(0xAE, 0xAE, 0xAE));
        QCOMPARE(column(w.DBGrid3, 1), (QStringList{u"9,000"_s, u"4,000"_s, u"13,000"_s}));
        QCOMPARE(column(w.DBGrid4, 1), (QStringList{u"6,500"_s, u"2,500"_s, u"9,000"_s}));
        QCOMPARE(w.Assets->index(2, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(0xC0, 0xDC, 0xC0));
        QVERIFY(!w.Assets->index(1, 0).data(Qt::BackgroundRole).isValid());
        ClientFixture::screenshot(&w, "taraznamehform1");

        w.BitBtn1Click();
        QCOMPARE(out.pages.size(), 1);
        QCOMPARE(out.texts(0, u"ترازنامه"_s).size(), 1);
        QCOMPARE(out.texts(0, u"به تاريخ 1402/03/31"_s).size(), 1);
        QCOMPARE(out.texts(0, u"13,000"_s).size(), 1);
        // The asset and the liability of a row stand side by side.
        QCOMPARE(out.texts(0, u"دارايي آزمون"_s).first().box.top(),
                 out.texts(0, u"بدهي آزمون"_s).first().box.top());
        {
            PdfOutput pdf(pdfPath(u"taraznameh-balance.pdf"_s));
            TarazNamehReport report(w.printData());
            QVERIFY(pdf.print(report));
        }
        w.PageControl1->setCurrentWidget(w.TabSheet1);
        ClientFixture::screenshot(&w, "taraznamehform1-statement");
        out.pages.clear();
        w.BitBtn1Click();
        QCOMPARE(out.pages.size(), 1);
        QCOMPARE(out.texts(0, u"حساب عملکرد سود و زيان از تاريخ 1402/02/01 تا 1402/03/31"_s).size(), 1);
        QCOMPARE(out.texts(0, u"بهاي تمام شده کالاي فروش رفته"_s).size(), 2); // band title and line
        TarazNamehReport statement(w.printData());
        {
            PdfOutput pdf(pdfPath(u"taraznameh-statement.pdf"_s));
            QVERIFY(pdf.print(statement));
        }
        // Empty amount cells of both bands: 5 + 2 + 1 + 11 + 1 + 3 ... counted.
        int empty = 0;
        for (const QStringList &row : w.printData().goodsSold + w.printData().operating)
            empty += int(row.value(1).isEmpty()) + int(row.value(2).isEmpty());
        QCOMPARE(statement.shadedCells(), empty);

        w.ExportFile = m_tmp.filePath(u"taraznameh.xlsx"_s);
        onModal<QDialog>([](QDialog *d) { d->accept(); });
        w.BitBtn6->click();
        QVERIFY(QFile::exists(w.ExportFile));
        w.close();
    }

    // The chart: a month of profit and a month of loss; the walk from two
    // years back starts a year before the last month.
    void profitChart()
    {
        TChartForm1 w;
        w.ShowModal = false;
        w.ShowChartFrom(140202, 140203);
        QVERIFY(w.Done);
        const auto values = [&w](int series) {
            QList<qint64> out;
            for (const TDynamicChartForm::Bar &b : w.series(series))
                out << b.value;
            return out;
        };
        QCOMPARE(values(1), (QList<qint64>{5000, 500}));
        QCOMPARE(values(2), (QList<qint64>{5000, -2500}));
        QCOMPARE(w.series(1).first().label, u"140202"_s);
        QCOMPARE(w.seriesTitle(1), u"سود ناخالص"_s);
        QCOMPARE(w.seriesTitle(2), u"سود خالص"_s);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ClientFixture::screenshot(&w, "chartform1");
        w.close();

        TChartForm1 far;
        far.ShowModal = false;
        far.ShowChartFrom(138401, 138606);
        QCOMPARE(far.series(1).size(), 13);
        QCOMPARE(far.series(2).first().label, u"138506"_s);
        QCOMPARE(far.FirstMonth, 138506);
    }

    // Read by a screen reader, the debtors list reports the columns it shows
    // under their titles, before it runs and after (not the statement's
    // "Expr1002", "Coll", "MoienNo").
    void debtorsReadAsShown()
    {
        State.WorkingDate = 14020520;
        TBedBesForm1 w;
        const QStringList titles{u"شماره حساب"_s, u"عنوان حساب"_s, u"مبلغ"_s, u"انتخاب"_s};
        QCOMPARE(accessibleColumnTitles(w.DBGrid1), titles);
        w.prepare(true, QString());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY_WITH_TIMEOUT(w.DBGrid1->model()->rowCount() > 0, 20000);
        for (const char *hidden : {"Expr1002", "Coll", "MoienNo"})
            QVERIFY2(w.binding()->dataSet()->FindField(QLatin1String(hidden)), hidden);
        QCOMPARE(accessibleColumnTitles(w.DBGrid1), titles);
        QCOMPARE(shownColumnTitles(w.DBGrid1), titles);
        w.close();
    }

    // Debtors by balance and by due date; the group prefix; marked only.
    void debtors()
    {
        State.WorkingDate = 14020520;
        TBedBesForm1 w;
        RecordingOutput out;
        ReportOutputSwitch printTo(&out);
        w.prepare(true, QString());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), u"بدهكاران و بستانكاران"_s);
        QVERIFY(!w.Edit1->isVisible());
        const int s1 = w.binding()->columnOf("S1");
        QCOMPARE(column(w.DBGrid1, s1),
                 (QStringList{u"9,000 بدهکار"_s, u"3,000 بدهکار"_s, u"4,000 بدهکار"_s}));
        QCOMPARE(w.label2()->text(), u"16,000"_s);
        w.RadioButton2->setChecked(true);
        w.RadioButton1Click();
        QCOMPARE(column(w.DBGrid1, s1), (QStringList{u"6,500 بستانکار"_s, u"1,500 بستانکار"_s}));
        QCOMPARE(w.label2()->text(), u"8,000"_s);
        ClientFixture::screenshot(&w, "bedbesform1");
        {
            PdfOutput pdf(pdfPath(u"bedbesform1.pdf"_s));
            ReportOutputSwitch toPdf(&pdf);
            w.BitBtn1Click();
        }
        w.BitBtn1Click();
        QCOMPARE(out.texts(0, u"8,000"_s).size(), 1);
        QCOMPARE(out.texts(0, u"بدهكاران و بستانكاران - بستانكاران"_s).size(), 1);

        // Marked only without a mark: nothing, "0".
        w.CheckBox1->click();
        QCOMPARE(w.DBGrid1->model()->rowCount(), 0);
        QCOMPARE(w.label2()->text(), u"0"_s);
        // A marked row only.
        w.CheckBox1->click();
        QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {},
                          w.DBGrid1->visualRect(w.DBGrid1->model()->index(1, s1)).center());
        w.CheckBox1->click();
        QCOMPARE(column(w.DBGrid1, s1), QStringList{u"1,500 بستانکار"_s});
        QCOMPARE(w.label2()->text(), u"1,500"_s);
        w.close();

        // The parties' group only.
        TBedBesForm1 group;
        group.prepare(true, u"(Coll=11) And "_s);
        group.show();
        QVERIFY(QTest::qWaitForWindowExposed(&group));
        QCOMPARE(column(group.DBGrid1, s1), (QStringList{u"3,000 بدهکار"_s, u"4,000 بدهکار"_s}));
        group.close();
    }

    // The side and "فقط انتخاب شده ها" chosen without a click (an assistive
    // tool's toggle, as the accessibility bus sends it) change the list and
    // the total as a click does.
    void debtorsChosenByAssistiveTool()
    {
        State.WorkingDate = 14020520;
        TBedBesForm1 w;
        w.prepare(true, QString());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int s1 = w.binding()->columnOf("S1");
        QCOMPARE(w.label2()->text(), u"16,000"_s);
        toggleByAssistiveTool(w.RadioButton2);
        QVERIFY(w.RadioButton2->isChecked());
        QCOMPARE(column(w.DBGrid1, s1), (QStringList{u"6,500 بستانکار"_s, u"1,500 بستانکار"_s}));
        QCOMPARE(w.label2()->text(), u"8,000"_s);
        toggleByAssistiveTool(w.CheckBox1);
        QCOMPARE(w.DBGrid1->model()->rowCount(), 0);
        QCOMPARE(w.label2()->text(), u"0"_s);
        toggleByAssistiveTool(w.RadioButton1);
        QVERIFY(!w.CheckBox1->isChecked());
        QCOMPARE(column(w.DBGrid1, s1),
                 (QStringList{u"9,000 بدهکار"_s, u"3,000 بدهکار"_s, u"4,000 بدهکار"_s}));
        QCOMPARE(w.label2()->text(), u"16,000"_s);
        w.close();
    }

    void debtorsByDueDate_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QStringList>("debtors");
        QTest::newRow("0 days: every debit up to today")
            << u"0"_s << QStringList{u"3,000 بدهکار"_s, u"4,000 بدهکار"_s};
        QTest::newRow("30 days: B's debt is younger") << u"30"_s << QStringList{u"3,000 بدهکار"_s};
    }
    void debtorsByDueDate()
    {
        QFETCH(QString, days);
        QFETCH(QStringList, debtors);
        State.WorkingDate = 14020520;
        TBedBesForm1 w;
        w.prepare(false, QString());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), u"سررسيد طرف حسابها"_s);
        QVERIFY(w.Edit1->isVisible());
        w.Edit1->setText(days);
        w.Edit1Exit();
        QCOMPARE(column(w.DBGrid1, w.binding()->columnOf("S1")), debtors);
        w.close();
    }

    // The party statement with and without the invoices' item rows; the
    // balance of a party named or coded, "0" for a text naming none; both
    // printed forms.
    void partyStatement()
    {
        State.WorkingDate = 14020520;
        TCustomerRoundRptForm1 w;
        RecordingOutput out;
        ReportOutputSwitch printTo(&out);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.Edit1->text(), u"1402/05/01"_s);
        w.DBLookupFrame11->Edit1->setText(u"C10"_s);
        w.DBLookupFrame11Exit();
        QCOMPARE(w.DBLookupFrame11->Edit1->text(), u"الف"_s);
        QCOMPARE(w.Edit3->text(), u"3,000 بدهكار"_s);
        QCOMPARE(w.titleWord(), u"آقاي"_s);
        w.Edit1->setText(u"1402/04/01"_s);
        w.Edit2->setText(u"1402/05/31"_s);
        w.BitBtn1Click();
        const auto col = [&w](const char *f) { return column(w.DBGrid1, w.binding()->columnOf(f)); };
        QCOMPARE(col("Mandeh"), (QStringList{u"5,000 بدهكار"_s, u"3,000 بدهكار"_s}));
        const QStringList totals{w.label("Label12")->text(), w.label("Label13")->text(),
                                 w.label("Label14")->text(), w.label("Label15")->text()};
        QCOMPARE(totals, (QStringList{u"5,000"_s, u"2,000"_s, u"3,000"_s, u"0"_s}));

        w.CheckBox1->setChecked(true);
        w.BitBtn1Click();
        QCOMPARE(col("Bed"), (QStringList{u"5,000"_s, u"2,500"_s, QString(), u"--------->"_s}));
        QCOMPARE(col("Bes"), (QStringList{QString(), u"--------->"_s, u"2,000"_s, u"2,000"_s}));
        QCOMPARE(col("Mandeh"), (QStringList{u"5,000 بدهكار"_s, u"^"_s, u"3,000 بدهكار"_s, u"^"_s}));
        QCOMPARE((QStringList{w.label("Label12")->text(), w.label("Label13")->text(),
                              w.label("Label14")->text(), w.label("Label15")->text()}),
                 totals);
        ClientFixture::screenshot(&w, "customerroundrptform1");

        onModal<TAmaniOrNaghdiForm1>([](TAmaniOrNaghdiForm1 *d) { d->BitBtn1->click(); });
        w.BitBtn2Click();
        QCOMPARE(out.texts(0, u"وضعيت گردش حساب آقاي الف"_s).size(), 1);
        {
            PdfOutput pdf(pdfPath(u"customerround-form1.pdf"_s));
            AccountListReport layout = accRptForm21(w.turnoverPrint());
            QVERIFY(pdf.print(layout));
        }
        {
            PdfOutput pdf(pdfPath(u"customerround-form2.pdf"_s));
            ReportOutputSwitch toPdf(&pdf);
            onModal<TAmaniOrNaghdiForm1>([](TAmaniOrNaghdiForm1 *d) {
                d->RadioButton2->setChecked(true);
                d->BitBtn1->click();
            });
            w.BitBtn2Click();
        }

        // Gender 5: no title word.
        w.DBLookupFrame11->Edit1->setText(u"ب"_s);
        w.DBLookupFrame11Exit();
        QCOMPARE(w.Edit3->text(), u"4,000 بدهكار"_s);
        QCOMPARE(w.titleWord(), QString());
        QCOMPARE(w.turnoverPrint().account, u"ب"_s);
        // A text naming no party.
        w.DBLookupFrame11->Edit1->setText(u"هيچ کس"_s);
        w.DBLookupFrame11Exit();
        QCOMPARE(w.Edit3->text(), u"0"_s);
        w.close();
    }

    // "مشاهده" pressed without leaving the party box (its shortcut, an
    // assistive tool): the box's exit step runs first, so the box, the
    // balance, the rows and the print all name the party it settles on; an
    // empty box settles on "متفرقه" (code ''). Another party named later
    // takes the other party's rows away.
    void partyStatementOfTheBoxsParty()
    {
        sql(u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (44, 14020512, 1)"_s);
        sql(u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) VALUES "
            "(44, 1, 1101, 0, 7000, 'نقدي متفرقه')"_s);
        const auto drop = qScopeGuard([this] {
            sql(u"DELETE FROM AccDetail WHERE SanadNum = 44"_s);
            sql(u"DELETE FROM Account WHERE SanadNum = 44"_s);
        });
        State.WorkingDate = 14020520;
        TCustomerRoundRptForm1 w;
        RecordingOutput out;
        ReportOutputSwitch printTo(&out);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(QApplication::focusWidget(), w.DBLookupFrame11->Edit1);
        QVERIFY(w.DBLookupFrame11->Edit1->text().isEmpty());
        const auto col = [&w](const char *f) { return column(w.DBGrid1, w.binding()->columnOf(f)); };
        QAccessible::queryAccessibleInterface(w.BitBtn1)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(col("Descr"), QStringList{u"نقدي متفرقه"_s});
        QCOMPARE(w.DBLookupFrame11->Edit1->text(), u"متفرقه"_s);
        QCOMPARE(w.Edit3->text(), u"7,000 بدهكار"_s);
        QCOMPARE(col("Mandeh"), QStringList{u"7,000 بدهكار"_s});
        QVERIFY(w.turnoverPrint().account.endsWith(u"متفرقه"_s));
        onModal<TAmaniOrNaghdiForm1>([](TAmaniOrNaghdiForm1 *d) {
            d->RadioButton2->setChecked(true);
            d->BitBtn1->click();
        });
        w.BitBtn2Click();
        QCOMPARE(out.texts(0, u"نقدي متفرقه"_s).size(), 1);

        // Another party typed and left: its balance, and no rows of the
        // first one under its name.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.DBLookupFrame11->Edit1->setFocus();
        w.DBLookupFrame11->Edit1->selectAll();
        QTest::keyClicks(w.DBLookupFrame11->Edit1, u"C11"_s);
        QTest::keyClick(w.DBLookupFrame11->Edit1, Qt::Key_Tab);
        QTRY_COMPARE(w.DBLookupFrame11->Edit1->text(), u"ب"_s);
        QCOMPARE(w.Edit3->text(), u"4,000 بدهكار"_s);
        QVERIFY(!col("Descr").contains(u"نقدي متفرقه"_s));
        w.close();
    }

    // The party list: a group with a name's beginning, and a name with a
    // quote.
    void partyList()
    {
        TCustomerViewForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int name = w.binding()->columnOf("CName");
        QVERIFY(column(w.DBGrid1, name).contains(u"الف"_s));
        w.setGroupCondition(u"Coll=19"_s);
        QCOMPARE(column(w.DBGrid1, name).size(), 2);
        w.Edit1->setText(u"الف"_s);
        QCOMPARE(column(w.DBGrid1, name), QStringList{u"الف دو"_s});
        QCOMPARE(column(w.DBGrid1, w.binding()->columnOf("CGName")), QStringList{u"عمده فروشان"_s});
        w.setGroupCondition(QString());
        w.Edit1->setText(u"O'N"_s);
        QCOMPARE(column(w.DBGrid1, name), QStringList{u"O'Neil"_s});
        w.Edit1->clear();
        w.Edit2->setText(u"معرف د"_s);
        QCOMPARE(column(w.DBGrid1, name), QStringList{u"ب"_s});
        ClientFixture::screenshot(&w, "customerviewform1");
        w.close();
    }
};

QTEST_MAIN(TstStatements)
#include "tst_statements.moc"
