// The sales and purchase invoice lists against the real server program:
// searches by description and by 64-bit amounts, the invalid date, the
// title-click sort, the drill-down ShowFactor, the return mark, the party
// code, the purchase print and the voucher button.

#include "client/print/reportprinting.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/buyfactorrptform1.h"
#include "client/trade/invoices/selfactorrptform1.h"
#include "client/trade/windows.h"
#include "tests/client/trade/tradefixture.h"
#include "tests/support/accessiblegrid.h"

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

class CountingPrinter : public ReportOutput
{
public:
    bool print(ReportDocument &) override
    {
        ++jobs;
        return true;
    }
    int jobs = 0;
};

// A stand-in voucher viewer that keeps the number it was asked for.
class VoucherViewer : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
    Q_INVOKABLE void SanadView(int number) { shown = number; }
    static inline int shown = 0;
};

// The values of a column of the header grid, top to bottom.
QStringList column(TInvoiceListForm &form, const char *field)
{
    QStringList out;
    ClientDataSet *ds = form.headers();
    if (!ds->Active())
        return out;
    for (ds->First(); !ds->Eof(); ds->Next())
        out << ds->FieldByName(QLatin1String(field)).AsString();
    ds->First();
    return out;
}

// An edit of the window itself (the lookup frame has an Edit1 of its own).
QLineEdit *edit(QWidget &form, const char *name)
{
    for (QLineEdit *e : form.findChildren<QLineEdit *>(QLatin1String(name))) {
        bool inFrame = false;
        for (QWidget *w = e->parentWidget(); w; w = w->parentWidget())
            inFrame = inFrame || qobject_cast<TDBLookupFrame1 *>(w);
        if (!inFrame)
            return e;
    }
    qFatal("no %s", name);
}

} // namespace

class TstInvoiceLists : public QObject
{
    Q_OBJECT

    TradeFixture m_trade;

    void sql(const QString &statement) { QVERIFY(m_trade.client().sql(statement)); }

    TSelFactorRptForm1 &sales()
    {
        return *static_cast<TSelFactorRptForm1 *>(Windows().resident(u"TSelFactorRptForm1"_s));
    }
    TBuyFactorRptForm1 &purchases()
    {
        return *static_cast<TBuyFactorRptForm1 *>(Windows().resident(u"TBuyFactorRptForm1"_s));
    }
    // Shows a list (its opening runs), then searches on `tab`.
    static void search(TInvoiceListForm &form, int tab)
    {
        try {
            form.show();
            child<QTabWidget>(form, "PageControl1")->setCurrentIndex(tab);
            form.BitBtn1Click();
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_trade.start(&error), qPrintable(error));
        registerTradeWindows();
        Windows().add(u"TSanadViewForm1"_s, [](QWidget *parent) { return new VoucherViewer(parent); });
        State.WorkingDate = 14050220;
        sql(u"INSERT OR IGNORE INTO StName (StorageNo, StName) VALUES (1, 'انبار')"_s);
        sql(u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, StorageNo) VALUES (601, 'خودكار', 'آبي', 'عدد', 1)"_s);
        sql(u"INSERT INTO Customers (CID, CName, Code) VALUES (901, 'زهرا احمدي', 'A''1'), (902, 'رضا كريمي', 'B2')"_s);
        // Sales: 21 plain, 22 a return of a purchase (Rej), 23 the big one,
        // 24 a pre-invoice; rows of 21, 23 and 24 say "pen".
        sql(u"INSERT INTO SelFactor (FactNum, CID, CName, Date1, TotalPrice, Takhfif, Pre1, Rej, SanadNum) "
            u"VALUES "
            "(21, 901, 'زهرا احمدي', 14050105, 1000, 50, 0, 0, 71), "
            "(22, 902, 'رضا كريمي', 14050201, 2000, 0, 0, 1, 72), "
            "(23, 902, 'رضا كريمي', 14040101, 3000000000, 0, 0, 0, 73), "
            "(24, 901, 'زهرا احمدي', 14050210, 500, 0, 1, 0, 74)"_s);
        sql(u"INSERT INTO SelDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, Descr) VALUES "
            "(21, 1, 601, 1, 1, 1000, 'blue pen'), (22, 1, 601, 1, 2, 1000, 'box'), "
            "(23, 1, 601, 1, 1, 3000000000, 'pen set'), (24, 1, 601, 1, 1, 500, 'pen')"_s);
        // Purchases: seller numbers out of order against their dates.
        sql(u"INSERT INTO BuyFactor (FactNum, CID, CName, Date1, TotalPrice, BFactNum, Rej) VALUES "
            "(31, 901, 'زهرا احمدي', 14050103, 700, '20', 0), "
            "(32, 902, 'رضا كريمي', 14050102, 800, '10', 0), "
            "(33, 902, 'رضا كريمي', 14050101, 900, '30', 1)"_s);
        sql(u"INSERT INTO BuyDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, Descr) VALUES "
            "(31, 1, 601, 1, 1, 700, 'ink'), (32, 1, 601, 1, 1, 800, 'ink pad'), (33, 1, 601, 1, 1, 900, 'ink')"_s);
    }
    void cleanupTestCase()
    {
        Windows().releaseAll();
        m_trade.stop();
    }
    void cleanup()
    {
        for (TInvoiceListForm *f :
             {static_cast<TInvoiceListForm *>(&sales()), static_cast<TInvoiceListForm *>(&purchases())})
            if (f->isVisible())
                f->reject();
    }

    // The sales list opens on the dates, from the month's first day.
    void opening()
    {
        TSelFactorRptForm1 &form = sales();
        form.show();
        QCOMPARE(form.windowTitle(), u"ليست فاكتور هاي فروش"_s);
        QCOMPARE(child<QTabWidget>(form, "PageControl1")->currentIndex(), 3);
        QCOMPARE(edit(form, "Edit1")->text(), u"1405/02/01"_s);
        QCOMPARE(edit(form, "Edit2")->text(), u"1405/02/20"_s);
        QVERIFY(!child<QPushButton>(form, "BitBtn6")->isEnabled()); // nothing listed yet
        QCOMPARE(child<QTabWidget>(purchases(), "PageControl1")->currentIndex(), 4);
    }

    // "pen" finds every invoice with such a row, whatever its number,
    // date, amount or party; not the pre-invoice.
    void descriptionSearch()
    {
        TSelFactorRptForm1 &form = sales();
        form.show();
        child<QTabWidget>(form, "PageControl1")->setCurrentIndex(4);
        edit(form, "Edit7")->setText(u"pen"_s);
        QTest::keyClick(edit(form, "Edit7"), Qt::Key_Return); // on to "مشاهده": the search runs
        QStringList found = column(form, "FactNum");
        found.sort();
        QCOMPARE(found, (QStringList{u"21"_s, u"23"_s}));
    }

    // Bounds beyond 32 bits: exactly the invoice of 3,000,000,000.
    void amountSearch()
    {
        TSelFactorRptForm1 &form = sales();
        edit(form, "Edit3")->setText(u"2,999,999,999"_s);
        edit(form, "Edit4")->setText(u"3,000,000,001"_s);
        search(form, 0);
        QCOMPARE(column(form, "FactNum"), QStringList{u"23"_s});
        QCOMPARE(form.headers()->ParamByName(u"P2"_s).Value().toLongLong(), 3000000001LL);
    }

    // An impossible to-date: the message, the focus back on it, the rows of
    // the last search stay.
    void invalidDate()
    {
        TSelFactorRptForm1 &form = sales();
        search(form, 0); // the amounts of the last case
        QCOMPARE(column(form, "FactNum"), QStringList{u"23"_s});
        child<QTabWidget>(form, "PageControl1")->setCurrentIndex(3);
        edit(form, "Edit2")->setText(u"1405/13/40"_s);
        QString shown;
        answerNext(&shown, "OK");
        form.BitBtn1Click();
        QVERIFY(!shown.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(edit(form, "Edit2")->hasFocus() || !QApplication::focusWindow(), 5000);
        QCOMPARE(column(form, "FactNum"), QStringList{u"23"_s});
        edit(form, "Edit2")->setText(u"1405/02/20"_s);
    }

    // A date search lists the month; the return is marked; "تخفيف" sorts by
    // party and highlights "نام خريدار".
    void dateSearchMarkAndSort()
    {
        TSelFactorRptForm1 &form = sales();
        form.show();
        edit(form, "Edit1")->setText(u"1405/01/01"_s);
        search(form, 3);
        QStringList found = column(form, "FactNum");
        found.sort();
        QCOMPARE(found, (QStringList{u"21"_s, u"22"_s}));
        auto *grid = child<QTableView>(form, "DBGrid1");
        int mark = -1;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == u"برگشت از خريد"_s)
                mark = c;
        QVERIFY(mark >= 0);
        QStringList marks;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            marks << grid->model()->index(r, mark).data().toString();
        QVERIFY(marks.contains(u"  بلي  "_s));
        QVERIFY(marks.contains(QString()));

        int discount = -1;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == u"تخفيف"_s)
                discount = c;
        form.titleClick(discount);
        QCOMPARE(form.highlightedTitle(), 1);
        for (const char *x : {"X1", "X2", "X3"})
            QCOMPARE(form.headers()->ParamByName(QLatin1String(x)).Value().toInt(), 0);
        // By party name: "رضا كريمي" (22) before "زهرا احمدي" (21).
        QCOMPARE(column(form, "FactNum"), (QStringList{u"22"_s, u"21"_s}));
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        form.resize(900, 640);
        QVERIFY(form.grab().save(QStringLiteral(SCREENSHOT_DIR "/selfactorrptform1.png")));
    }

    // Read by a screen reader, the header grid and the rows grid report the
    // columns they show under their titles, before the first search and after
    // it (no field of the statement the grid does not show: "CID", "Pre1",
    // "SanadNum"); at the window's default size the rows pane shows all its
    // columns, "قيمت كل" too, without a scrollbar.
    void gridsReadAsShown()
    {
        TSelFactorRptForm1 &form = sales();
        form.show();
        auto *headers = child<QTableView>(form, "DBGrid1");
        auto *rowGrid = child<QTableView>(form, "DBGrid2");
        const QStringList headerTitles{u"شماره فاكتور"_s,     u"نام خريدار"_s, u"تاريخ"_s,  u"مبلغ كل"_s,
                                       u"هزينه هاي متفرقه"_s, u"نقد"_s,        u"چك"_s,     u"تخفيف"_s,
                                       u"برگشت از خريد"_s,    u"نوع فاکتور"_s, u"توضيحات"_s};
        const QStringList rowTitles{u"نام جنس"_s, u"مقدار"_s, u"قيمت واحد"_s, u"قيمت كل"_s, u"توضيحات"_s};
        QCOMPARE(accessibleColumnTitles(headers), headerTitles);
        QCOMPARE(accessibleColumnTitles(rowGrid), rowTitles);

        edit(form, "Edit1")->setText(u"1405/01/01"_s);
        search(form, 3);
        QVERIFY(form.headers()->FindField(u"CID"_s) && form.headers()->FindField(u"SanadNum"_s));
        QCOMPARE(accessibleColumnTitles(headers), headerTitles);
        QCOMPARE(shownColumnTitles(headers), headerTitles);
        QTRY_VERIFY_WITH_TIMEOUT(rowGrid->model()->rowCount() > 0, 20000);
        QCOMPARE(accessibleColumnTitles(rowGrid), rowTitles);

        QCoreApplication::processEvents();
        QVERIFY2(rowGrid->horizontalHeader()->length() <= rowGrid->viewport()->width(),
                 qPrintable(u"columns %1 wide, pane %2"_s.arg(rowGrid->horizontalHeader()->length())
                                .arg(rowGrid->viewport()->width())));
        QVERIFY(!rowGrid->horizontalScrollBar()->isVisible());
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(form.grab().save(QStringLiteral(SCREENSHOT_DIR "/selfactorrptform1-default.png")));
    }

    // A purchase search after a sort by date sorts by the seller's number
    // first.
    void purchaseSortAfterDate()
    {
        TBuyFactorRptForm1 &form = purchases();
        form.show();
        edit(form, "Edit7")->setText(u"ink"_s);
        search(form, 4);
        int date = -1;
        auto *grid = child<QTableView>(form, "DBGrid1");
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == u"تاريخ"_s)
                date = c;
        form.titleClick(date);
        QCOMPARE(form.headers()->ParamByName(u"X3"_s).Value().toInt(), 1);
        form.BitBtn1Click();
        QCOMPARE(form.headers()->ParamByName(u"X2"_s).Value().toInt(), 1);
        QCOMPARE(column(form, "BFactNum"), (QStringList{u"10"_s, u"20"_s, u"30"_s}));
    }

    // ShowFactor of a number that does not exist opens empty, with the
    // details shown even when they were hidden.
    void showFactorMissing()
    {
        TSelFactorRptForm1 &form = sales();
        form.show();
        if (form.detailsShown())
            form.detailsClick();
        QVERIFY(!form.detailsShown());
        form.hide();
        bool checked = false;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(form.isVisible(), 20000);
            checked = form.detailsShown() && form.headers()->Active() && form.headers()->IsEmpty();
            form.reject();
        });
        QVERIFY(Windows().use(u"TSelFactorRptForm1"_s, [](QDialog &d) {
            int result = 0;
            QVERIFY(QMetaObject::invokeMethod(&d, "ShowFactor", Q_RETURN_ARG(int, result), Q_ARG(int, 999)));
        }));
        QVERIFY(checked);
        QCOMPARE(child<QPushButton>(form, "BitBtn4")->text(), u"حذف جزئيات"_s);
    }

    // A party code with a quote becomes the party's name.
    void partyCode()
    {
        TSelFactorRptForm1 &form = sales();
        form.show();
        child<TDBLookupFrame1>(form, "DBLookupFrame11")->Edit1->setText(u"A'1"_s);
        form.DBLookupFrame11Exit();
        QCOMPARE(child<TDBLookupFrame1>(form, "DBLookupFrame11")->Edit1->text(), u"زهرا احمدي"_s);
        search(form, 1);
        QStringList found = column(form, "FactNum");
        QCOMPARE(found, QStringList{u"21"_s});
    }

    // The voucher button follows the menu item N81 and hands the invoice's
    // voucher to the viewer.
    void voucherButton()
    {
        TSelFactorRptForm1 &form = sales();
        DM1->MenuItemEnabled = [](const QString &item) { return item != "N81"_L1; };
        child<TDBLookupFrame1>(form, "DBLookupFrame11")->Edit1->setText(u"زهرا احمدي"_s);
        search(form, 1);
        QVERIFY(!child<QPushButton>(form, "BitBtn7")->isEnabled());
        DM1->MenuItemEnabled = [](const QString &) { return true; };
        search(form, 1);
        QVERIFY(child<QPushButton>(form, "BitBtn7")->isEnabled());
        form.BitBtn7Click();
        QCOMPARE(VoucherViewer::shown, 71);
    }

    // A purchase print asks, makes one job and leaves the list empty.
    void purchasePrint()
    {
        TBuyFactorRptForm1 &form = purchases();
        edit(form, "Edit7")->setText(u"pad"_s);
        search(form, 4);
        QCOMPARE(column(form, "FactNum"), QStringList{u"32"_s});
        CountingPrinter printer;
        ReportOutputSwitch to(&printer);
        QString question;
        answerNext(&question, "Yes");
        form.BitBtn6Click();
        QVERIFY(question.contains(u"32"_s));
        QCOMPARE(printer.jobs, 1);
        QVERIFY(!form.headers()->Active());
        QVERIFY(!child<QPushButton>(form, "BitBtn6")->isEnabled());
    }
};

QTEST_MAIN(TstInvoiceLists)
#include "tst_invoicelists.moc"
