// The stock reports against the real server program: the one-pass stock
// value against the item-by-item walks, the item card, the item list and
// the stock value windows.

#include "client/parts/edits/dateedit.h"
#include "client/parts/report/totalsbar.h"
#include "client/print/reportprinting.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/displayfields.h"
#include "client/shell/dm1.h"
#include "client/shell/stockvaluation.h"
#include "client/shell/windowregistry.h"
#include "client/trade/reports/ditemmojudiform1.h"
#include "client/trade/reports/itemrptform1.h"
#include "client/trade/reports/storagerptform1.h"
#include "client/trade/stock/stockitementry.h"
#include "platform/ui/reportpage.h"
#include "tests/client/trade/tradefixture.h"
#include "tests/support/accessiblegrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <random>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// 50 goods and services (1001-1050) with purchases, goods taken back from
// customers, production receipts and their components, sales beyond the
// stock (negative stock) and transfers, over 60 vouchers of 1405.
constexpr int kFirstItem = 1001, kItems = 50;

QStringList valuationBook()
{
    std::mt19937 random(57);
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    QStringList sql;
    for (int i = 0; i < kItems; ++i) {
        const int item = kFirstItem + i;
        // Cost prices with halves, to round as the walks round; every tenth a service.
        const QString midBuy = u"%1.5"_s.arg(pick(10, 400));
        sql << u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, MidBuy, Kind, SelPrice, SVisible) "
               "VALUES (%1, 'جنس %1', 'م', 'عدد', %2, %3, %4, 1)"_s.arg(item)
                   .arg(i % 10 == 9 ? u"0"_s : midBuy)
                   .arg(i % 10 == 9 ? 0 : 1)
                   .arg(pick(100, 900));
    }
    int fact = 900, row = 0;
    for (int v = 0; v < 60; ++v) {
        const int sanad = 7001 + v;
        const int date = 14050101 + (v / 6) * 100 + pick(0, 27);
        sql << u"INSERT INTO Account (SanadNum, Date1) VALUES (%1, %2)"_s.arg(sanad).arg(date);
        const int kind = pick(0, 9);
        // Distinct items within a voucher: the walks order rows by date and voucher.
        QList<int> items;
        while (items.size() < 4) {
            const int item = kFirstItem + pick(0, kItems - 1);
            if (!items.contains(item))
                items << item;
        }
        const auto move = [&](int item, double num) {
            sql << u"INSERT INTO StoDet (SanadNum, RowNum, ItemID, StorageNo, ItemNum) VALUES (%1, %2, %3, %4, %5)"_s
                       .arg(sanad)
                       .arg(++row)
                       .arg(item)
                       .arg(pick(1, 2))
                       .arg(num, 0, 'f', 3);
        };
        const double num = pick(1, 40000) / 1000.0;
        if (kind <= 4) { // a purchase (kind 4: goods taken back from a customer)
            ++fact;
            sql << u"INSERT INTO BuyFactor (FactNum, SanadNum, Date1, Rej) VALUES (%1, %2, %3, %4)"_s
                       .arg(fact)
                       .arg(sanad)
                       .arg(date)
                       .arg(kind == 4 ? 1 : 0);
            for (int r = 0; r < items.size(); ++r) {
                const double n = num + r * 1.25;
                sql << u"INSERT INTO BuyDet (FactNum, RowNum, ItemID, ItemNum, UnitPrice) VALUES (%1, %2, %3, %4, %5)"_s
                           .arg(fact)
                           .arg(r + 1)
                           .arg(items[r])
                           .arg(n, 0, 'f', 3)
                           .arg(pick(5, 700));
                move(items[r], n);
            }
        } else if (kind <= 6) { // production: the first item made of the others
            sql << u"INSERT INTO ConvertItem (SanadNum, ItemID, ItemNum, UnitPrice) VALUES (%1, %2, %3, %4)"_s
                       .arg(sanad)
                       .arg(items[0])
                       .arg(num, 0, 'f', 3)
                       .arg(pick(50, 2000));
            move(items[0], num);
            for (int r = 1; r < items.size(); ++r) {
                sql << u"INSERT INTO ConvertItem (SanadNum, ItemID, ItemNum, UnitPrice) VALUES (%1, %2, %3, 0)"_s
                           .arg(sanad)
                           .arg(items[r])
                           .arg(-num / 2, 0, 'f', 3);
                move(items[r], -num / 2);
            }
        } else if (kind <= 8) { // sales, larger than many a stock
            for (int item : items)
                move(item, -num * 1.5);
        } else { // a transfer between the storages
            move(items[0], -num);
            move(items[0], num);
        }
    }
    return sql;
}

// The windows' book, apart from the valuation's items:
// 1 "قلم آبي": 5 before Ordibehesht (a voucher without invoice), bought 10
//   (purchase 801 at 200), sold 3 (sale 701), moved out 2 (a transfer);
//   10 in storage 1, sale price 300.
// 2 0.0005, 3 -0.002, 9 0.001, 10 -0.001 in storage 1; 4 without stock rows;
// 5 a produced item without a default barcode, 7 in storage 1; 6 2 below its
// minimum of 5; 7 50 above its maximum of 10; 8 1, with 3 at the production
// unit; 11 in group 5: bought 10 at 100, produced 5 at 130, sold 3, so 12
// are valued 5 x 130 + 7 x 100 = 1,350; sale price 150.
constexpr int kPen = 1, kSaleOfPen = 701, kValued = 11, kGroup = 5;

QStringList windowsBook()
{
    QStringList sql;
    sql << u"INSERT INTO StGroups (TafziliNo, GroupName) VALUES (5, 'لوازم')"_s;
    const auto item = [&](int id, const QString &name, const QString &extra = QString()) {
        sql << u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, SVisible, MidBuy, SelPrice, "
               u"MinNum, "
               "MaxNum, PNum, TafziliNo) VALUES (%1, '%2', 'آبي', 'عدد', 1, 1, 0, 0, 0, 0, 0, 0)"_s.arg(id)
                   .arg(name);
        if (!extra.isEmpty())
            sql << u"UPDATE Storage SET %1 WHERE ItemID=%2"_s.arg(extra).arg(id);
        if (id != 5)
            sql << u"INSERT INTO BarCode (BarCode, ItemID, BarDefault) VALUES ('%1', %2, 1)"_s
                       .arg(6260000 + id)
                       .arg(id);
    };
    item(1, u"قلم"_s, u"SelPrice=300"_s);
    item(2, u"مداد"_s);
    item(3, u"پاكن"_s);
    item(4, u"خط كش"_s, u"MinNum=5"_s);
    item(5, u"ميز"_s);
    item(6, u"دفتر"_s, u"MinNum=5"_s);
    item(7, u"كاغذ"_s, u"MaxNum=10"_s);
    item(8, u"چسب"_s, u"PNum=3"_s);
    item(9, u"گچ"_s);
    item(10, u"جوهر"_s);
    item(11, u"تخته"_s, u"SelPrice=150, MidBuy=90, TafziliNo=5"_s);
    const auto stock = [&](int id, const char *num) {
        sql << u"INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (%1, 1, %2)"_s.arg(id).arg(
            QLatin1String(num));
    };
    stock(1, "10");
    stock(2, "0.0005");
    stock(3, "-0.002");
    stock(5, "7");
    stock(6, "2");
    stock(7, "50");
    stock(8, "1");
    stock(9, "0.001");
    stock(10, "-0.001");
    stock(11, "12");
    const auto voucher = [&](int sanad, int date, int itemId, const char *num,
                             const QString &extra = QString()) {
        sql << u"INSERT INTO Account (SanadNum, Date1) VALUES (%1, %2)"_s.arg(sanad).arg(date);
        sql << u"INSERT INTO StoDet (SanadNum, RowNum, ItemID, StorageNo, ItemNum, Descr) VALUES (%1, 1, %2, 1, %3, 'شرح %1')"_s
                   .arg(sanad)
                   .arg(itemId)
                   .arg(QLatin1String(num));
        if (!extra.isEmpty())
            sql << extra;
    };
    voucher(8000, 14050105, kPen, "5");
    voucher(8001, 14050210, kPen, "10",
            u"INSERT INTO BuyFactor (FactNum, SanadNum, Date1) VALUES (801, 8001, 14050210)"_s);
    sql << u"INSERT INTO BuyDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice) VALUES (801, 1, 1, 1, 10, 200)"_s;
    voucher(8002, 14050215, kPen, "-3",
            u"INSERT INTO SelFactor (FactNum, SanadNum, Date1) VALUES (701, 8002, 14050215)"_s);
    voucher(8003, 14050220, kPen, "-2");
    voucher(8004, 14050301, kValued, "10",
            u"INSERT INTO BuyFactor (FactNum, SanadNum, Date1) VALUES (802, 8004, 14050301)"_s);
    sql << u"INSERT INTO BuyDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice) VALUES (802, 1, 11, 1, 10, 100)"_s;
    voucher(
        8005, 14050310, kValued, "5",
        u"INSERT INTO ConvertItem (SanadNum, ItemID, StorageNo, ItemNum, UnitPrice) VALUES (8005, 11, 1, 5, 130)"_s);
    voucher(8006, 14050320, kValued, "-3");
    return sql;
}

// The sales invoice list as the reports reach it by name: keeps the numbers
// it was asked to show.
class FakeInvoices : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
    static inline QList<int> Shown;
    Q_INVOKABLE void ShowFactor(int FactNum) { Shown << FactNum; }
};

// The item-group chooser: answers the group of item 11.
class FakeGroups : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
    Q_INVOKABLE QString SelectTafziliStr() { return u"TafziliNo=5"_s; }
};

// The values of one field over the rows a dataset's view shows.
QStringList column(ClientDataSet &ds, const char *field)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(QLatin1String(field)).AsString();
    ds.First();
    return out;
}

} // namespace

class TstStockReports : public QObject
{
    Q_OBJECT

    TradeFixture m_trade;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_trade.client().preparePeriod(u"سال مالي 1405"_s, 14050101, 14051229, &error),
                 qPrintable(error));
        for (const QString &statement : valuationBook() + windowsBook())
            QVERIFY2(m_trade.client().sql(statement), qPrintable(statement));
        QVERIFY2(m_trade.client().startServer(&error), qPrintable(error));
        m_trade.dm = &m_trade.client().dm();
        QCOMPARE(m_trade.client().login(u"ADMIN"_s, QString()), 1);
        State.WorkingDate = 14050520;
        State.ActiveStorageNo = 1;
        State.UserAccessLevel = 1;
        Windows().add(u"TSelFactorRptForm1"_s, [](QWidget *parent) { return new FakeInvoices(parent); });
        Windows().add(u"TStGroupForm1"_s, [](QWidget *parent) { return new FakeGroups(parent); });
    }
    void cleanupTestCase() { m_trade.stop(); }

    // The item card: the stock before the range, the running balance whose
    // last row is that stock plus every movement of the range; a range after
    // every movement shows the stock before alone.
    void itemCard_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<double>("before");
        QTest::addColumn<QStringList>("balances");
        QTest::newRow("Ordibehesht") << u"1405/02/01"_s << u"1405/02/31"_s << 5.0
                                     << QStringList{u"15"_s, u"12"_s, u"10"_s};
        QTest::newRow("after every movement") << u"1405/03/01"_s << u"1405/03/31"_s << 10.0 << QStringList{};
    }
    void itemCard()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(double, before);
        QFETCH(QStringList, balances);
        TStorageRptForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        runCard(w, from, to);
        QCOMPARE(w.Label2->text(), display::q3Text(before));
        QCOMPARE(column(*m_trade.dm->StorageQuery1, "Mandeh"), balances);
        if (!balances.isEmpty())
            ClientFixture::screenshot(&w, "storagerptform1");
        w.close();
    }

    // A double click on a sale's movement sends ShowFactor with the sale's
    // number to the registry; on a transfer nothing opens.
    void itemCardDrillDown()
    {
        TStorageRptForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        runCard(w, u"1405/02/01"_s, u"1405/02/31"_s);
        FakeInvoices::Shown.clear();
        ClientDataSet &ds = *m_trade.dm->StorageQuery1;
        const QStringList sanads = column(ds, "SanadNum");
        QCOMPARE(sanads, (QStringList{u"8001"_s, u"8002"_s, u"8003"_s}));
        ds.setRecNo(2);
        emit w.DBGrid1->doubleClicked(w.DBGrid1->model()->index(1, 0));
        QCOMPARE(FakeInvoices::Shown, QList<int>{kSaleOfPen});
        ds.setRecNo(3);
        emit w.DBGrid1->doubleClicked(w.DBGrid1->model()->index(2, 0));
        QCOMPARE(FakeInvoices::Shown, QList<int>{kSaleOfPen});

        // The print: the caption with the storage, the range, the item-card
        // bands, the last balance under "مانده".
        RecordingOutput out;
        {
            ReportOutputSwitch printTo(&out);
            w.BitBtn2Click();
        }
        QCOMPARE(out.pages.size(), 1);
        QCOMPARE(out.texts(0, u"گزارش انبار ( انبار مرکزي )"_s).size(), 1);
        QCOMPARE(out.texts(0, u"از تاريخ: 1405/02/01    تا تاريخ: 1405/02/31"_s).size(), 1);
        const QList<RecordingOutput::Item> balance = out.texts(0, u"10"_s);
        QVERIFY(!balance.isEmpty());
        QCOMPARE(balance.last().box.left(), out.texts(0, u"مانده"_s).first().box.left());
        w.close();
    }

    // The four views of the item list: 0.0005 out of the stock view and
    // -0.002 in; an item without stock rows in no view; a produced item
    // without a default barcode listed with an empty barcode.
    void itemListViews_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QList<int>>("items");
        QTest::newRow("stock") << u"RadioButton1"_s << QList<int>{1, 3, 5, 6, 7, 8, 11};
        QTest::newRow("needed") << u"RadioButton2"_s << QList<int>{3, 6, 10};
        QTest::newRow("surplus") << u"RadioButton3"_s << QList<int>{1, 2, 5, 6, 7, 8, 9, 11};
        QTest::newRow("production unit") << u"RadioButton4"_s << QList<int>{8};
    }
    void itemListViews()
    {
        QFETCH(QString, view);
        QFETCH(QList<int>, items);
        TItemRptForm1 w;
        w.findChild<QRadioButton *>(view)->setChecked(true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (bool perStorage : {true, false}) {
            w.CheckBox1->setChecked(perStorage);
            w.BitBtn3Click();
            QList<int> listed;
            for (const QString &id : column(*w.dataSet(), "ItemID"))
                listed << id.toInt();
            std::sort(listed.begin(), listed.end());
            QCOMPARE(listed, items);
        }
        QCOMPARE(w.BitBtn1->isEnabled(), view != u"RadioButton4"_s);
        if (view == u"RadioButton1"_s) {
            QVERIFY(w.dataSet()->Locate(u"ItemID"_s, 5));
            QCOMPARE(w.dataSet()->FieldByName(u"Barcode"_s).AsString(), QString());
            QCOMPARE(w.dataSet()->FieldByName(u"StName"_s).AsString(), u"\u06A9ليه انبارها "_s);
            ClientFixture::screenshot(&w, "itemrptform1");
        }
        w.close();
    }

    // Read by a screen reader, the stock report reports the columns it shows
    // under their titles, before it runs and after (not the cost price
    // "MidBuy" its statement also gives).
    void itemListReadAsShown()
    {
        TItemRptForm1 w;
        const QStringList titles{u"كد جنس"_s,        u"نام جنس"_s,        u"نام انبار"_s,         u"موجودي"_s,
                                 u"حد اقل موجودي"_s, u"حد اكثر موجودي"_s, u"موجودي واحد توليد"_s, u"باركد"_s};
        QCOMPARE(accessibleColumnTitles(w.DBGrid1), titles);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.CheckBox1->setChecked(true);
        w.BitBtn3Click();
        QVERIFY(w.dataSet()->Active() && !w.dataSet()->IsEmpty());
        QVERIFY(w.dataSet()->FindField(u"MidBuy"_s));
        QCOMPARE(accessibleColumnTitles(w.DBGrid1), titles);
        QCOMPARE(shownColumnTitles(w.DBGrid1), titles);
        w.close();
    }

    // The stock value: 0.001 left out, -0.001 kept; values along purchases
    // and production newest first; a group filter recomputes the totals; the
    // printed totals stand under the third and the fifth column.
    void stockValue()
    {
        TDItemMojudiForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ClientDataSet &ds = *w.dataSet();
        QVERIFY(!ds.Locate(u"ItemID"_s, 9));
        QVERIFY(ds.Locate(u"ItemID"_s, 10));
        QVERIFY(ds.Locate(u"ItemID"_s, 5));
        QCOMPARE(ds.FieldByName(u"Barcode"_s).AsString(), QString());
        QVERIFY(ds.Locate(u"ItemID"_s, kValued));
        QCOMPARE(ds.FieldByName(u"SumMid"_s).AsString(), u"1,350"_s);
        QVERIFY(ds.Locate(u"ItemID"_s, kPen));
        QCOMPARE(ds.FieldByName(u"SumMid"_s).AsString(), u"2,000"_s);
        QCOMPARE(w.Label2->text(), u"3,350"_s);
        QCOMPARE(w.Label4->text(), u"4,800"_s);
        QCOMPARE(w.Button1->text(), u"كليه انبارها"_s);
        ClientFixture::screenshot(&w, "ditemmojudiform1");

        RecordingOutput out;
        {
            ReportOutputSwitch printTo(&out);
            w.BitBtn3Click();
        }
        QCOMPARE(out.pages.size(), 1);
        const auto under = [&](const QString &total, const QString &title) {
            const QList<RecordingOutput::Item> sums = out.texts(0, total);
            const QList<RecordingOutput::Item> titles = out.texts(0, title);
            return !sums.isEmpty() && !titles.isEmpty() &&
                   qAbs(sums.last().box.center().x() - titles.first().box.center().x()) <
                       titles.first().box.width();
        };
        QVERIFY(under(u"3,350"_s, u"مجموع قيمت خريد"_s));
        QVERIFY(under(u"4,800"_s, u"مجموع"_s));

        w.BitBtn4Click();
        QCOMPARE(column(ds, "ItemID"), QStringList{QString::number(kValued)});
        QCOMPARE(w.Label2->text(), u"1,350"_s);
        QCOMPARE(w.Label4->text(), u"1,800"_s);
        w.close();
    }

private:
    void runCard(TStorageRptForm1 &w, const QString &from, const QString &to)
    {
        w.DBLookupFrame12->Edit1->setText(u"قلم"_s);
        w.DBLookupFrame13->Edit1->setText(u"آبي"_s);
        QVERIFY(w.Entry->findItem());
        w.Edit4->setText(from);
        w.Edit5->setText(to);
        w.BitBtn1Click();
        QVERIFY(m_trade.dm->StorageQuery1->Active());
    }
};

QTEST_MAIN(TstStockReports)
#include "tst_stockreports.moc"
