/*
 * Runs the sales-per-item report over DM1->SelItemQuery1. A date range fetches the rows, a mode
 * filter keeps the rows with a positive figure in the mode's field, and the three totals are
 * summed over the rows the dataset then walks. The mode (sales or goods taken back) comes in
 * through the four Q_PROPERTY members, which setMode fills before the window is shown. showEvent
 * reads them to pick the visible quantity and amount columns and to show or hide the profit column
 * and its total. Choosing item groups turns the mode filter off and, when groups come back,
 * filters by group instead. Printing walks the same rows into a MainPrint. done closes the query
 * and turns its filter off.
 */
#include "client/trade/reports/selitemrptform1.h"

#include "client/parts/edits/dateedit.h"
#include "client/parts/report/totalsbar.h"
#include "client/print/stockreports.h"
#include "client/shell/clientstate.h"
#include "client/shell/displayfields.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/reports/stockreportrules.h"
#include "client/trade/reports/tradedrilldowns.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace korvalis {

namespace {

// Sum11/Price11 are the sales pair and Sum21/Price21 the returns pair. showModeColumns shows only
// the pair named by the current mode's properties.
const QList<GridColumn> kSelItemColumns{
    {"Name1", u"نام جنس", 240},
    {"Sum11", u"مقدار", 110, ColumnFormat::Text, true, Qt::AlignLeft},
    {"Price11", u"مبلغ", 120, ColumnFormat::Text, true, Qt::AlignLeft},
    {"Sum21", u"مقدار", 110, ColumnFormat::Text, true, Qt::AlignLeft},
    {"Price21", u"مبلغ", 120, ColumnFormat::Text, true, Qt::AlignLeft},
    {"Sood", u"سود", 110, ColumnFormat::Text, true, Qt::AlignLeft},
    {"GroupName", u"نام گروه", 120},
};
// The quantity and amount columns sort by the numbers behind them.
const QList<report::SortPair> kSelItemSortPairs{{"Name1", "ItemName"}, {"Sum11", "ItemNum1"},
                                                {"Sum21", "RejNum"},   {"Price11", "UP"},
                                                {"Price21", "UP"},     {"Sood", "UM"}};

} // namespace

// The caption starts as the sales mode's, matching the properties' defaults; setMode retitles the
// window for the returns mode.
TSelItemRptForm1::TSelItemRptForm1(QWidget *parent)
    : TReportForm(stockreports::selItemMode(false).caption, parent)
{
    setObjectName(QStringLiteral("SelItemRptForm1"));
    GroupBox1 = new QGroupBox(windowTitle(), Panel1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *box = new QGridLayout(GroupBox1);
    topLayout()->addWidget(GroupBox1, 0, 0);
    topLayout()->setColumnStretch(1, 1);
    Edit1 = new DateEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new DateEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    // Puts the caption at the given column of row 0 and the widget right after it. The from-date
    // takes columns 0–1, the to-date 2–3 and the button column 4.
    const auto labelled = [&](QWidget *w, const QString &caption, int column) {
        auto *l = new QLabel(caption, GroupBox1);
        l->setBuddy(w);
        box->addWidget(l, 0, column);
        box->addWidget(w, 0, column + 1);
    };
    labelled(Edit1, QStringLiteral("از تاريخ:"), 0);
    labelled(Edit2, QStringLiteral("تا تاريخ:"), 2);
    BitBtn1 = new QPushButton(QStringLiteral("مشاهده"), GroupBox1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    box->addWidget(BitBtn1, 0, 4);
    setEnterMovesFocus(Edit1);
    setEnterMovesFocus(Edit2);
    runOnLeaving(Edit2, BitBtn1);

    ClientDataSet *ds = DM1->SelItemQuery1;
    bindGrid(ds, kSelItemColumns, kSelItemSortPairs);
    // QList::value gives nullptr for a missing index, so the three labels depend on addRow
    // returning all three names.
    const QList<QLabel *> sums = Panel2->addRow(QStringLiteral("مجموع:"), {"Label3", "Label4", "Label5"});
    Label3 = sums.value(0);
    Label4 = sums.value(1);
    Label5 = sums.value(2);
    // The lambda reads SecondColumnField and ThirdColumnField each time it runs, so the sum labels
    // follow whichever pair the mode made visible, not the pair present at construction.
    Panel2->followColumns(
        DBGrid1,
        [this] {
            return QList<int>{binding()->columnOf(SecondColumnField.toLatin1().constData()),
                              binding()->columnOf(ThirdColumnField.toLatin1().constData()),
                              binding()->columnOf("Sood")};
        },
        sums);

    BitBtn4 = addButton("BitBtn4", QStringLiteral("انتخاب گروه"));
    BitBtn6 = addButton("BitBtn6", QStringLiteral("استخراج"));
    BitBtn3 = addButton("BitBtn3", QStringLiteral("چاپ"));
    BitBtn5 = addButton("BitBtn5", QStringLiteral("نمودار"));
    BitBtn2 = addButton("BitBtn2", QStringLiteral("خروج"));

    connect(BitBtn1, &QPushButton::clicked, this, &TSelItemRptForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TSelItemRptForm1::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TSelItemRptForm1::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TSelItemRptForm1::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TReportForm::exportGrid);
}

TSelItemRptForm1::~TSelItemRptForm1() = default;

// Works on any QDialog through properties and findChild, so the opener needs only the window, not
// this class. For returns it sets Sum21, Price21, profit hidden and ReturnsMode true.
void TSelItemRptForm1::setMode(QDialog &w, bool returns)
{
    const stockreports::SelItemMode &mode = stockreports::selItemMode(returns);
    w.setWindowTitle(mode.caption);
    if (auto *box = w.findChild<QGroupBox *>(QStringLiteral("GroupBox1")))
        box->setTitle(mode.caption);
    w.setProperty("SecondColumnField", QLatin1String(mode.quantityField));
    w.setProperty("ThirdColumnField", QLatin1String(mode.amountField));
    w.setProperty("FourthColumnVisible", mode.profitVisible);
    w.setProperty("ReturnsMode", returns);
}

// The dates are reset on every show: from the first of the working date's month to the working
// date. Columns are chosen here, not in the constructor, because setMode writes the properties
// after construction.
void TSelItemRptForm1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    Edit1->setDate(report::firstOfMonth(State.WorkingDate));
    Edit2->setDate(State.WorkingDate);
    Animate1->hide();
    showModeColumns();
    Edit1->setFocus();
}

// Leaves DM1's query closed and unfiltered, so the next window that opens it does not inherit this
// window's filter.
void TSelItemRptForm1::done(int result)
{
    DM1->SelItemQuery1->Close();
    DM1->SelItemQuery1->setFiltered(false);
    DM1->call(u"CloseDataSets", {});
    TReportForm::done(result);
}

void TSelItemRptForm1::showModeColumns()
{
    // In sales mode Sum11 and Price11 are shown and Sum21 and Price21 hidden; in returns mode it
    // is the reverse.
    for (const char *f : {"Sum11", "Price11", "Sum21", "Price21"})
        binding()->setFieldShown(f, QLatin1String(f) == SecondColumnField ||
                                        QLatin1String(f) == ThirdColumnField);
    binding()->setFieldShown("Sood", FourthColumnVisible);
    Label5->setVisible(FourthColumnVisible);
}

// When readRange fails, nothing is fetched, but the mode filter and totals are still reapplied to
// whatever is already open. The parameter names "d1" and "D2" must match those mainPrint reads
// back.
void TSelItemRptForm1::BitBtn1Click()
{
    int from = 0, to = 0;
    if (readRange(Edit1, Edit2, from, to)) {
        Busy busy(this);
        DBGrid1->setFocus();
        ClientDataSet *ds = DM1->SelItemQuery1;
        ds->Close();
        ds->ParamByName(QStringLiteral("d1")).setValue(from);
        ds->ParamByName(QStringLiteral("D2")).setValue(to);
        ds->Open();
        clearSort();
    }
    // Running again restores the mode filter, which also drops a group filter set by BitBtn4Click.
    applyModeFilter();
    setTotals();
}

void TSelItemRptForm1::applyModeFilter()
{
    const QString field = QLatin1String(stockreports::selItemMode(ReturnsMode).filterField);
    ClientDataSet *ds = DM1->SelItemQuery1;
    // The 0.001 threshold drops zero rows and float noise. For example, a row with ItemNum1 0 and
    // RejNum 2 is hidden in sales mode and shown in returns mode.
    ds->setFilter([field](ClientDataSet &d) { return d.FieldByName(field).AsFloat() > 0.001; });
    ds->setFiltered(true);
}

// Walks the dataset from First to Eof. Each row's UP and UM is rounded by roundAmount before it is
// added, while the quantity is summed as a double. UP and UM are summed in both modes.
void TSelItemRptForm1::setTotals()
{
    ClientDataSet *ds = DM1->SelItemQuery1;
    if (!ds->Active())
        return;
    const QString quantityField = ReturnsMode ? QStringLiteral("RejNum") : QStringLiteral("ItemNum1");
    double quantity = 0;
    qint64 amount = 0, profit = 0;
    const int keep = ds->RecNo();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        quantity += ds->FieldByName(quantityField).AsFloat();
        amount += roundAmount(ds->FieldByName(QStringLiteral("UP")).AsFloat());
        profit += roundAmount(ds->FieldByName(QStringLiteral("UM")).AsFloat());
    }
    // The row position is restored only when RecNo was positive, so an empty set is left where the
    // walk ended.
    if (keep > 0)
        ds->setRecNo(keep);
    Label3->setText(display::q3Text(quantity));
    Label4->setText(IntToStr1(amount));
    // Label5 is still filled in returns mode even though showModeColumns has hidden it.
    Label5->setText(IntToStr1(profit));
}

void TSelItemRptForm1::BitBtn4Click()
{
    ClientDataSet *ds = DM1->SelItemQuery1;
    // The mode filter is dropped first, so an empty choice leaves every fetched row shown,
    // including zero rows.
    ds->setFiltered(false);
    const QList<int> groups = chooseItemGroups();
    if (!groups.isEmpty()) {
        ds->setFilter([groups](ClientDataSet &d) {
            // TafziliNo holds the row's group number, compared with the numbers parsed by
            // chooseItemGroups.
            return groups.contains(d.FieldByName(QStringLiteral("TafziliNo")).AsInteger());
        });
        ds->setFiltered(true);
    }
    setTotals();
}

// The dates come from the query's parameters, so the print shows the range of the last run, even
// if the date edits have been changed since. Each row carries the name and the current mode's
// quantity and amount texts.
MainPrint TSelItemRptForm1::mainPrint() const
{
    MainPrint p;
    p.title = windowTitle();
    ClientDataSet *ds = DM1->SelItemQuery1;
    p.from = DateToStr1(ds->ParamByName(QStringLiteral("d1")).AsInteger());
    p.to = DateToStr1(ds->ParamByName(QStringLiteral("D2")).AsInteger());
    p.bands = MainPrint::Bands::ItemSales;
    if (ds->Active()) {
        const int keep = ds->RecNo();
        for (ds->First(); !ds->Eof(); ds->Next())
            p.rows << QStringList{ds->FieldByName(QStringLiteral("Name1")).AsString(),
                                  ds->FieldByName(SecondColumnField).AsString(),
                                  ds->FieldByName(ThirdColumnField).AsString()};
        if (keep > 0)
            ds->setRecNo(keep);
    }
    return p;
}

void TSelItemRptForm1::BitBtn3Click()
{
    AccountListReport layout = mainPrintForm1(mainPrint());
    printDocument(layout);
}

void TSelItemRptForm1::BitBtn5Click()
{
    showChart(QStringLiteral("SelItemChartSale"), QStringLiteral("SelItemChartProfit"), {},
              QStringLiteral("ميزان فروش"), QStringLiteral("سود ناخالص فاكتور"), Edit1->date() / 100,
              Edit2->date() / 100);
}

} // namespace korvalis
