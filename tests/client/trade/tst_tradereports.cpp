// The purchase and sales report, the sales per item and the profit
// statement against the real server program.

#include "client/parts/chart/dynamicchartform.h"
#include "client/parts/edits/dateedit.h"
#include "client/print/reportprinting.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/reports/buyselrptform1.h"
#include "client/trade/reports/itemindexform1.h"
#include "client/trade/reports/selitemrptform1.h"
#include "client/trade/stock/stockitementry.h"
#include "platform/ui/reportpage.h"
#include "tests/client/trade/tradefixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// Item 20 "پيچ ريز": bought 10 at 100 from "الف" (purchase 901); sold 4 at
// 150 costing 100 (sale 1, discount 20 and reseller 10) and 2 at 120
// costing 0 (sale 2) to "ب". Item 21 "مهره ريز": sold 3 at 50 without stock
// (sale 5), one taken back from "ب" (purchase 902, a return). Item 22 "واشر
// ريز": produced 5 at 80. All in Khordad 1405.
constexpr int kScrew = 20, kNut = 21, kWasher = 22;

// Gives the SQL that seeds the ledger before the server starts: two parties, three items and one
// voucher per stock movement, each followed by its invoice or production rows. Every slot reads
// these same rows, so the totals expected below are sums over them.
QStringList book()
{
    // Item 20 carries MidBuy 100 and items 21 and 22 carry 0; all three are visible and of kind 1.
    QStringList sql{
        u"INSERT INTO Customers (CID, CName, CGID, Cvisible) VALUES (2, 'الف', 1, 1), (3, 'ب', 1, 1)"_s,
        u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, SVisible, MidBuy, TafziliNo) VALUES "
        "(20, 'پيچ', 'ريز', 'عدد', 1, 1, 100, 0), (21, 'مهره', 'ريز', 'عدد', 1, 1, 0, 0), "
        "(22, 'واشر', 'ريز', 'عدد', 1, 1, 0, 0)"_s,
    };
    // Appends a voucher header and its single stock row on storage 1. The quantity is signed,
    // positive for goods in and negative for goods out. The lambda captures `sql` by reference, so
    // each call grows the list that is returned.
    const auto voucher = [&](int sanad, int date, int item, double num) {
        sql << u"INSERT INTO Account (SanadNum, Date1) VALUES (%1, %2)"_s.arg(sanad).arg(date);
        sql << u"INSERT INTO StoDet (SanadNum, RowNum, ItemID, StorageNo, ItemNum) VALUES (%1, 1, %2, 1, %3)"_s
                   .arg(sanad)
                   .arg(item)
                   .arg(num);
    };
    // Purchase 901: ten screws at 100, so the purchase amount is 10 × 100 = 1,000.
    voucher(9001, 14050301, kScrew, 10);
    sql << u"INSERT INTO BuyFactor (FactNum, CID, CName, Date1, SanadNum) VALUES (901, 2, 'الف', 14050301, 9001)"_s;
    sql << u"INSERT INTO BuyDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice) VALUES (901, 1, 20, 1, 10, 100)"_s;
    // Sale 1: four screws at 150 costing 100 each, so the profit is 4 × 150 − 4 × 100 = 200. The
    // discount of 20 and the reseller cost of 10 sit on the invoice header.
    voucher(9002, 14050305, kScrew, -4);
    sql << u"INSERT INTO SelFactor (FactNum, CID, CName, Date1, SanadNum, Takhfif, ResellerCost) "
           "VALUES (1, 3, 'ب', 14050305, 9002, 20, 10)"_s;
    sql << u"INSERT INTO SelDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, MidPrice) "
           "VALUES (1, 1, 20, 1, 4, 150, 100)"_s;
    // Sale 2: two screws at 120 with cost 0, so the whole 2 × 120 = 240 counts as profit.
    voucher(9003, 14050306, kScrew, -2);
    sql << u"INSERT INTO SelFactor (FactNum, CID, CName, Date1, SanadNum) VALUES (2, 3, 'ب', 14050306, 9003)"_s;
    sql << u"INSERT INTO SelDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, MidPrice) "
           "VALUES (2, 1, 20, 1, 2, 120, 0)"_s;
    // Sale 5: three nuts at 50 costing 40, with no stock of nuts before it, so the stock goes to
    // −3. Its profit is 150 − 120 = 30.
    voucher(9005, 14050308, kNut, -3);
    sql << u"INSERT INTO SelFactor (FactNum, CID, CName, Date1, SanadNum) VALUES (5, 2, 'الف', 14050308, 9005)"_s;
    sql << u"INSERT INTO SelDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, MidPrice) "
           "VALUES (5, 1, 21, 1, 3, 50, 40)"_s;
    // Purchase 902 has Rej 1, a return from party "ب": one nut comes back into stock at 50.
    voucher(9006, 14050309, kNut, 1);
    sql << u"INSERT INTO BuyFactor (FactNum, CID, CName, Date1, SanadNum, Rej) VALUES (902, 3, 'ب', 14050309, 9006, 1)"_s;
    sql << u"INSERT INTO BuyDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice) VALUES (902, 1, 21, 1, 1, 50)"_s;
    // Production has a voucher and a ConvertItem row but no invoice: five washers at 80, worth
    // 400.
    voucher(9007, 14050310, kWasher, 5);
    sql << u"INSERT INTO ConvertItem (SanadNum, ItemID, StorageNo, ItemNum, UnitPrice) VALUES (9007, 22, 1, 5, 80)"_s;
    return sql;
}

// An invoice list as the reports reach it by name: keeps the numbers shown.
class FakeInvoices : public QDialog
{
    Q_OBJECT
public:
    // The list belongs to the test and must outlive the dialog, which only appends to it.
    explicit FakeInvoices(QList<int> *shown, QWidget *parent = nullptr) : QDialog(parent), m_shown(shown) {}
    // Invokable by name because the reports call ShowFactor through the window registry. It
    // records the number that would have been opened.
    Q_INVOKABLE void ShowFactor(int FactNum) { *m_shown << FactNum; }

private:
    QList<int> *m_shown;
};

// Walks the dataset from First to Eof and collects one field as text. It then rewinds to the first
// record, so the current record afterwards is row 1 whatever it was before.
QStringList column(ClientDataSet &ds, const char *field)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(QLatin1String(field)).AsString();
    ds.First();
    return out;
}

} // namespace

// One server and one seeded book are shared by every slot. The fake invoice windows collect the
// drill-down numbers in `m_sales` and `m_purchases`.
class TstTradeReports : public QObject
{
    Q_OBJECT

    TradeFixture m_trade;
    QList<int> m_sales, m_purchases;
    // Holds the exported workbook; the directory is removed when the test object is destroyed.
    QTemporaryDir m_tmp;

    // Types the item's name and model into the two lookups. `findItem` must resolve them to the
    // screw before the dates are typed and the report is run. The query being active afterwards
    // shows that the run reached the server.
    void runBuySel(TBuySelRptForm1 &w, const QString &from, const QString &to)
    {
        w.DBLookupFrame12->Edit1->setText(u"پيچ"_s);
        w.DBLookupFrame13->Edit1->setText(u"ريز"_s);
        QVERIFY(w.Entry->findItem());
        w.Edit4->setText(from);
        w.Edit5->setText(to);
        w.BitBtn1Click();
        QVERIFY(m_trade.dm->BuySelQuery1->Active());
    }

    // The page chosen decides whether the statement covers an invoice range or one item. `lines()`
    // is read after BitBtn3Click has filled it.
    QList<stockreports::StatementLine> profit(TItemIndexForm1 &w, int page)
    {
        w.PageControl1->setCurrentIndex(page);
        w.BitBtn3Click();
        return w.lines();
    }

private slots:
    // The order matters: the period is prepared and the book seeded before the server starts, then
    // the client logs in. The state and the fake windows are set before any slot opens a report.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_trade.client().preparePeriod(u"سال مالي 1405"_s, 14050101, 14051229, &error),
                 qPrintable(error));
        for (const QString &statement : book())
            QVERIFY2(m_trade.client().sql(statement), qPrintable(statement));
        QVERIFY2(m_trade.client().startServer(&error), qPrintable(error));
        m_trade.dm = &m_trade.client().dm();
        QCOMPARE(m_trade.client().login(u"ADMIN"_s, QString()), 1);
        // A working date inside Khordad 1405, the month all the seeded movements fall in.
        State.WorkingDate = 14050320;
        State.ActiveStorageNo = 1;
        // Registered under the names the reports open, so a double click lands in `m_sales` or
        // `m_purchases` instead of a real window.
        Windows().add(u"TSelFactorRptForm1"_s,
                      [this](QWidget *parent) { return new FakeInvoices(&m_sales, parent); });
        Windows().add(u"TBuyFactorRptForm1"_s,
                      [this](QWidget *parent) { return new FakeInvoices(&m_purchases, parent); });
    }
    void cleanupTestCase() { m_trade.stop(); }

    // Both boxes or neither list purchases and sales, one box one kind; the
    // summed rows are kinds 2 and 3.
    void buySelKinds_data()
    {
        QTest::addColumn<bool>("buy");
        QTest::addColumn<bool>("sale");
        QTest::addColumn<bool>("perInvoice");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("both") << true << true << true << QStringList{u"0"_s, u"1"_s, u"1"_s};
        QTest::newRow("neither") << false << false << true << QStringList{u"0"_s, u"1"_s, u"1"_s};
        QTest::newRow("purchases") << true << false << true << QStringList{u"0"_s};
        QTest::newRow("sales") << false << true << true << QStringList{u"1"_s, u"1"_s};
        QTest::newRow("per party") << true << true << false << QStringList{u"2"_s, u"3"_s, u"3"_s};
        QTest::newRow("sales per party") << false << true << false << QStringList{u"3"_s, u"3"_s};
    }
    void buySelKinds()
    {
        QFETCH(bool, buy);
        QFETCH(bool, sale);
        QFETCH(bool, perInvoice);
        QFETCH(QStringList, kinds);
        TBuySelRptForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.CheckBox1->setChecked(buy);
        w.CheckBox2->setChecked(sale);
        (perInvoice ? w.RadioButton1 : w.RadioButton2)->setChecked(true);
        runBuySel(w, u"1405/03/01"_s, u"1405/03/31"_s);
        // Expr1004 is the row-kind column, read once per row in the query's order.
        QCOMPARE(column(*m_trade.dm->BuySelQuery1, "Expr1004"), kinds);
        w.close();
    }

    // Totals, profits (0 on purchases, the whole amount on a sale at cost 0),
    // the double click by kind and the chart over four months.
    void buySelTotalsAndDrillDown()
    {
        TBuySelRptForm1 w;
        w.ShowCharts = false;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.RadioButton1->setChecked(true);
        runBuySel(w, u"1405/03/01"_s, u"1405/03/31"_s);
        ClientDataSet &ds = *m_trade.dm->BuySelQuery1;
        // Rows come purchase 901 first, then sale 2, then sale 1.
        QCOMPARE(column(ds, "FactNum"), (QStringList{u"901"_s, u"2"_s, u"1"_s}));
        // Profit is 0 on the purchase row, 240 on sale 2 (cost 0) and 200 on sale 1.
        QCOMPARE(column(ds, "Sood"), (QStringList{u"0"_s, u"240"_s, u"200"_s}));
        // Bought 10 for 1,000; sold 4 + 2 = 6 for 600 + 240 = 840; total profit 200 + 240 = 440.
        QCOMPARE(w.Label10->text(), u"10"_s);
        QCOMPARE(w.Label11->text(), u"1,000"_s);
        QCOMPARE(w.Label15->text(), u"/"_s);
        QCOMPARE(w.Label12->text(), u"6"_s);
        QCOMPARE(w.Label13->text(), u"840"_s);
        QCOMPARE(w.Label16->text(), u"440"_s);
        ClientFixture::screenshot(&w, "buyselrptform1");

        // The print: the item's name and model, the rows, the six totals.
        RecordingOutput out;
        {
            // The switch redirects printing only while it is in scope. The braces end it before
            // the recorded pages are checked.
            ReportOutputSwitch printTo(&out);
            w.BitBtn2Click();
        }
        QCOMPARE(out.pages.size(), 1);
        QCOMPARE(out.texts(0, u"پيچ ريز"_s).size(), 1);
        QCOMPARE(out.texts(0, u"901"_s).size(), 1);
        QCOMPARE(out.texts(0, u"440"_s).size(), 1);
        QCOMPARE(out.texts(0, u"/"_s).size(), 1);

        m_sales.clear();
        m_purchases.clear();
        // Record numbers start at 1: record 1 is purchase 901 and record 2 is sale 2, matching the
        // order checked above.
        ds.setRecNo(1);
        w.DBGrid1DblClick();
        ds.setRecNo(2);
        w.DBGrid1DblClick();
        QCOMPARE(m_purchases, QList<int>{901});
        QCOMPARE(m_sales, QList<int>{2});
        // In per-party mode the rows are summed. The count staying at 2 shows that a double click
        // on such a row opened no invoice.
        w.RadioButton2->setChecked(true);
        w.applyFilter();
        w.DBGrid1DblClick();
        QCOMPARE(m_sales.size() + m_purchases.size(), 2);

        // Eleventh month of one year to the second month of the next spans four months, so each of
        // the two series holds four points.
        w.Edit4->setText(u"1403/11/01"_s);
        w.Edit5->setText(u"1404/02/31"_s);
        w.BitBtn5Click();
        QCOMPARE(w.LastChart.size(), 2);
        QCOMPARE(w.LastChart[0].size(), 4);
        QCOMPARE(w.LastChart[1].size(), 4);
        w.close();

        // The chart window itself, for a person to look at.
        TDynamicChartForm chart;
        chart.Params = {{u"ItemID"_s, kScrew}};
        chart.ShowModal = false;
        chart.ShowChart(u"BuySelChartBuy"_s, u"BuySelChartSel"_s, w.windowTitle(), u"خريد"_s, u"فروش"_s,
                        140501, 140506, 100);
        chart.resize(800, 500);
        ClientFixture::screenshot(&chart, "buyselchart");
    }

    // Sales mode lists the items sold, returns mode only the items taken
    // back from customers.
    void salesPerItem_data()
    {
        QTest::addColumn<bool>("returns");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("amount");
        QTest::newRow("sales") << false << QStringList{u"20"_s, u"21"_s} << u"9"_s << u"990"_s;
        QTest::newRow("returns") << true << QStringList{u"21"_s} << u"1"_s << u"50"_s;
    }
    // The mode is set before the window shows. In sales mode the quantity is 4 + 2 + 3 = 9, the
    // amount 600 + 240 + 150 = 990 and the profit 200 + 240 + 30 = 470. In returns mode only
    // purchase 902 counts: one nut for 50, with no profit column.
    void salesPerItem()
    {
        QFETCH(bool, returns);
        QFETCH(QStringList, items);
        QFETCH(QString, quantity);
        QFETCH(QString, amount);
        TSelItemRptForm1 w;
        TSelItemRptForm1::setMode(w, returns);
        QCOMPARE(w.ReturnsMode, returns);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Edit1->setText(u"1405/03/01"_s);
        w.Edit2->setText(u"1405/03/31"_s);
        w.BitBtn1Click();
        QStringList listed = column(*m_trade.dm->SelItemQuery1, "ItemID");
        listed.sort();
        QCOMPARE(listed, items);
        QCOMPARE(w.Label3->text(), quantity);
        QCOMPARE(w.Label4->text(), amount);
        QCOMPARE(w.binding()->columnOf("Sood") < 0, returns);
        if (!returns) {
            QCOMPARE(w.Label5->text(), u"470"_s);
            ClientFixture::screenshot(&w, "selitemrptform1");
        }
        w.close();
    }

    // The invoice range: 0 and 0 take the dates' first and last invoice;
    // 1 to 1,000,000 walks only the three that exist; a last number below
    // the first gives zeros.
    void profitOfInvoices_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("amounts");
        const QStringList all{u"750"_s, u"30"_s, u"990"_s, u"210"_s};
        QTest::newRow("0 and 0") << u"0"_s << u"0"_s << all;
        QTest::newRow("1 to 1,000,000") << u"1"_s << u"1000000"_s << all;
        QTest::newRow("one invoice") << u"2"_s << u"2"_s << QStringList{u"200"_s, u"0"_s, u"240"_s, u"40"_s};
        QTest::newRow("last below first") << u"5"_s << u"1"_s << QStringList{u"0"_s, u"0"_s, u"0"_s, u"0"_s};
    }
    // With 0 and 0, the form writes back the first and last sale numbers in the dates, 1 and 5. A
    // range up to 1,000,000 still meets only sales 1, 2 and 5.
    void profitOfInvoices()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QStringList, amounts);
        TItemIndexForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Edit1->setText(u"1405/03/01"_s);
        w.Edit2->setText(u"1405/03/31"_s);
        w.Edit4->setText(first);
        w.Edit6->setText(last);
        // Cost1 and Sum1 are joined as text, so each expected entry is the line's two columns
        // written one after the other.
        const QList<stockreports::StatementLine> lines = profit(w, TItemIndexForm1::InvoicePage);
        QCOMPARE(lines.size(), 4);
        QStringList got;
        for (const stockreports::StatementLine &l : lines)
            got << l.Cost1 + l.Sum1;
        QCOMPARE(got, amounts);
        if (first == u"0"_s) {
            QCOMPARE(w.Edit4->text(), u"1"_s);
            QCOMPARE(w.Edit6->text(), u"5"_s);
        }
        QVERIFY(w.BitBtn3->isEnabled());
        w.close();
    }

    // One item over a period: nine lines; the cost of goods sold is clipped
    // at 0 when the closing value exceeds the opening value and purchases.
    void profitOfItem_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("amounts");
        QTest::newRow("bought and sold")
            << kScrew << QStringList{u"0"_s,   u"1,000"_s, u"0"_s,   u"-400"_s, u"600"_s,
                                     u"840"_s, u"0"_s,     u"840"_s, u"240"_s};
        QTest::newRow("produced, cost clipped")
            << kWasher
            << QStringList{u"0"_s, u"0"_s, u"0"_s, u"-400"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s};
    }
    void profitOfItem()
    {
        QFETCH(int, item);
        QFETCH(QStringList, amounts);
        TItemIndexForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Edit1->setText(u"1405/03/01"_s);
        w.Edit2->setText(u"1405/03/31"_s);
        w.Edit3->setText(QString::number(item));
        const QList<stockreports::StatementLine> lines = profit(w, TItemIndexForm1::ItemPage);
        QStringList got;
        for (const stockreports::StatementLine &l : lines)
            got << l.Cost1 + l.Sum1;
        QCOMPARE(got, amounts);
        QCOMPARE(lines.at(4).Cost1, QString()); // the cost of goods sold in the second column
        if (item == kScrew)
            ClientFixture::screenshot(&w, "itemindexform1");
        w.close();
    }

    // The export writes an xlsx whose sheet holds the lines, then shared
    // message 62.
    void profitExport()
    {
        TItemIndexForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Edit1->setText(u"1405/03/01"_s);
        w.Edit2->setText(u"1405/03/31"_s);
        w.Edit3->setText(QString::number(kScrew));
        profit(w, TItemIndexForm1::ItemPage);
        // The path must be set before the export button is clicked. `onDialog` is armed before the
        // click so the message box is answered when it appears.
        w.ExportFile = m_tmp.filePath(u"profit.xlsx"_s);
        QString shown;
        onDialog([&](TMB *d) {
            shown = label(d);
            button(d, "OK")->click();
        });
        w.BitBtn6->click();
        QTRY_COMPARE(shown, u"عمليات با موفقيت انجام شد."_s);
        // Relies on an `unzip` program on the PATH. `-p` prints the shared strings and the first
        // sheet together, so both checks search one text. The 1,000 may be stored as formatted
        // text or as the number cell 1000.
        QProcess unzip;
        unzip.start(u"unzip"_s,
                    {u"-p"_s, w.ExportFile, u"xl/sharedStrings.xml"_s, u"xl/worksheets/sheet1.xml"_s});
        QVERIFY(unzip.waitForFinished());
        const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
        QVERIFY2(xml.contains(u"فروش خالص"_s), qPrintable(xml.left(400)));
        QVERIFY(xml.contains(u"1,000"_s) || xml.contains(u"<v>1000</v>"_s));
        w.close();
    }
};

QTEST_MAIN(TstTradeReports)
#include "tst_tradereports.moc"
