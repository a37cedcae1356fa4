/*
 * Shows the purchases and sales of one item between two dates, taken from the shared BuySelQuery1.
 * BitBtn1Click opens the query with the item, the range and one sort flag. applyFilter then keeps
 * the rows of the checked kinds and of the per-invoice or overall view, and setTotals sums those
 * rows into the totals panel. A double click opens a row's invoice. The print, chart and export
 * buttons work from the last run's result and parameters, and closing the window closes the
 * datasets.
 */
#include "client/trade/reports/buyselrptform1.h"

#include "client/parts/edits/dateedit.h"
#include "client/parts/report/totalsbar.h"
#include "client/print/stockreports.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/displayfields.h"
#include "client/shell/dm1.h"
#include "client/trade/reports/itemlookup.h"
#include "client/trade/reports/tradedrilldowns.h"
#include "client/trade/stock/stockitementry.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace korvalis {

namespace {

constexpr auto kCaption = u"گزارش خريد و فروش";
// Fills every totals cell until a result has been computed.
const QString kDashes = QStringLiteral("-----------------------");

// The seven shown fields in grid order; buySelPrint reads the same fields in the same order for
// each printed row.
const QList<GridColumn> kColumns{
    {"CName", u"نام طرف حساب", 200},
    {"Kind1", u"نوع عمليات", 70, ColumnFormat::Text, true, Qt::AlignCenter},
    {"FactNum", u"شماره فاكتور", 80, ColumnFormat::Text, true, Qt::AlignCenter},
    {"Num1", u"مقدار", 80, ColumnFormat::Quantity},
    {"MidPrice1", u"قيمت خريد", 100, ColumnFormat::Text, true, Qt::AlignLeft},
    {"UnitPrice1", u"قيمت فروش", 100, ColumnFormat::Text, true, Qt::AlignLeft},
    {"Sood", u"سود", 100, ColumnFormat::Text, true, Qt::AlignLeft},
};
// Pairs each shown column with a query field, for example Num1 with expr1001; the raw Expr fields
// are also the ones the filter and setTotals read.
const QList<report::SortPair> kSortPairs{
    {"Num1", "expr1001"}, {"MidPrice1", "MidPrice"}, {"UnitPrice1", "UnitPrice"}, {"Kind1", "Expr1004"}};

QRadioButton *radio(QWidget *parent, const char *name, const QString &text, bool on = false)
{
    auto *r = new QRadioButton(text, parent);
    r->setObjectName(QLatin1String(name));
    r->setChecked(on);
    return r;
}

} // namespace

TBuySelRptForm1::TBuySelRptForm1(QWidget *parent) : TReportForm(QString::fromUtf16(kCaption), parent)
{
    setObjectName(QStringLiteral("BuySelRptForm1"));
    QGridLayout *top = topLayout();
    // The lookup supplies the item's name frame, its model frame and the entry that resolves them
    // to an item id.
    const ItemLookup item = addItemLookup(Panel1, top, 0, 0, this);
    DBLookupFrame12 = item.name;
    DBLookupFrame13 = item.model;
    Entry = item.entry;
    Edit4 = addDateEdit("Edit4", QStringLiteral("از تاريخ:"), 0, 2);
    Edit5 = addDateEdit("Edit5", QStringLiteral("تا تاريخ:"), 1, 2);
    BitBtn1 = new QPushButton(QStringLiteral("مشاهده"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    top->addWidget(BitBtn1, 1, 4);

    auto *kinds = new QGroupBox(Panel1);
    auto *kindLayout = new QGridLayout(kinds);
    CheckBox1 = new QCheckBox(QStringLiteral("خريد"), kinds);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("فروش"), kinds);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    // Both kinds start checked and the overall view selected; applyFilter reads these states each
    // time it runs.
    CheckBox1->setChecked(true);
    CheckBox2->setChecked(true);
    RadioButton1 = radio(kinds, "RadioButton1", QStringLiteral("فاكتور به فاكتور"));
    RadioButton2 = radio(kinds, "RadioButton2", QStringLiteral("كلي"), true);
    kindLayout->addWidget(CheckBox1, 0, 0);
    kindLayout->addWidget(CheckBox2, 1, 0);
    kindLayout->addWidget(RadioButton1, 0, 1);
    kindLayout->addWidget(RadioButton2, 1, 1);
    top->addWidget(kinds, 0, 5, 2, 1);
    auto *sort = new QGroupBox(QStringLiteral("مرتب سازي بر اساس"), Panel1);
    auto *sortLayout = new QGridLayout(sort);
    // The four sort choices share one group box, so exactly one is checked; BitBtn1Click passes 1
    // for it and 0 for the other three.
    RadioButton3 = radio(sort, "RadioButton3", QStringLiteral("مقدار"), true);
    RadioButton4 = radio(sort, "RadioButton4", QStringLiteral("سود"));
    RadioButton5 = radio(sort, "RadioButton5", QStringLiteral("قيمت خريد"));
    RadioButton6 = radio(sort, "RadioButton6", QStringLiteral("قيمت فروش"));
    sortLayout->addWidget(RadioButton3, 0, 0);
    sortLayout->addWidget(RadioButton4, 0, 1);
    sortLayout->addWidget(RadioButton5, 1, 0);
    sortLayout->addWidget(RadioButton6, 1, 1);
    top->addWidget(sort, 0, 6, 2, 1);
    top->setColumnStretch(7, 1);

    setEnterMovesFocus(true);

    bindGrid(DM1->BuySelQuery1, kColumns, kSortPairs);
    Panel2->setHeads({QStringLiteral("مقدار"), QStringLiteral("مبلغ"), QStringLiteral("سود")});
    // Each row gets three labels under the heads quantity, amount and profit.
    const QList<QLabel *> buy = Panel2->addRow(QStringLiteral("خريد"), {"Label10", "Label11", "Label15"});
    const QList<QLabel *> sale = Panel2->addRow(QStringLiteral("فروش"), {"Label12", "Label13", "Label16"});
    Label10 = buy.value(0);
    Label11 = buy.value(1);
    Label15 = buy.value(2);
    Label12 = sale.value(0);
    Label13 = sale.value(1);
    Label16 = sale.value(2);

    BitBtn6 = addButton("BitBtn6", QStringLiteral("استخراج"));
    BitBtn2 = addButton("BitBtn2", QStringLiteral("چاپ"));
    BitBtn5 = addButton("BitBtn5", QStringLiteral("نمودار"));
    BitBtn3 = addButton("BitBtn3", QStringLiteral("خروج"));

    connect(BitBtn1, &QPushButton::clicked, this, &TBuySelRptForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TBuySelRptForm1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn5, &QPushButton::clicked, this, &TBuySelRptForm1::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TReportForm::exportGrid);
    for (QCheckBox *b : {CheckBox1, CheckBox2})
        connect(b, &QCheckBox::toggled, this, &TBuySelRptForm1::applyFilter);
    for (QRadioButton *b : {RadioButton1, RadioButton2})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                applyFilter();
        });
    connect(DBGrid1, &QTableView::doubleClicked, this, &TBuySelRptForm1::DBGrid1DblClick);
    // A change of item or dates closes the result.
    const auto closeResult = [] { DM1->BuySelQuery1->Close(); };
    // textEdited fires only on the user's edits, so the setDate calls in showEvent do not close
    // the query; the grid never shows rows for criteria other than those of its last run.
    for (QLineEdit *e : {DBLookupFrame12->Edit1, DBLookupFrame13->Edit1, static_cast<QLineEdit *>(Edit4),
                         static_cast<QLineEdit *>(Edit5)})
        connect(e, &QLineEdit::textEdited, this, closeResult);
}

TBuySelRptForm1::~TBuySelRptForm1() = default;

void TBuySelRptForm1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    Entry->prepare();
    // Each show resets the range to the working date's month so far, from the first of that month
    // to the working date.
    Edit4->setDate(report::firstOfMonth(State.WorkingDate));
    Edit5->setDate(State.WorkingDate);
    Animate1->hide();
    Panel2->fill(kDashes);
    DBLookupFrame12->Edit1->setFocus();
}

void TBuySelRptForm1::done(int result)
{
    // The filter is removed together with the close, so the shared query next opens unfiltered;
    // the server is then asked to close its datasets.
    DM1->BuySelQuery1->Close();
    DM1->BuySelQuery1->setFiltered(false);
    DM1->ItemQuery1->Close();
    DM1->ItemQuery2->Close();
    DM1->call(u"CloseDataSets", {});
    TReportForm::done(result);
}

void TBuySelRptForm1::BitBtn1Click()
{
    // Runs only when the item list is open and the entered item is found; an invalid range also
    // stops here, before the busy state starts.
    if (!DM1->ItemQuery2->Active() || !Entry->findItem())
        return;
    int from = 0, to = 0;
    if (!readRange(Edit4, Edit5, from, to))
        return;
    Busy busy(this);
    // Kept for the chart, which queries by the item of the last run.
    m_item = Entry->itemId();
    ClientDataSet *ds = DM1->BuySelQuery1;
    // Closed before the parameters are set, so the new values take effect at Open.
    ds->Close();
    ds->ParamByName(QStringLiteral("ItemID")).setValue(m_item);
    ds->ParamByName(QStringLiteral("d1")).setValue(from);
    ds->ParamByName(QStringLiteral("d2")).setValue(to);
    ds->ParamByName(QStringLiteral("ItemNum")).setValue(RadioButton3->isChecked() ? 1 : 0);
    ds->ParamByName(QStringLiteral("Sood")).setValue(RadioButton4->isChecked() ? 1 : 0);
    ds->ParamByName(QStringLiteral("MidPrice")).setValue(RadioButton5->isChecked() ? 1 : 0);
    ds->ParamByName(QStringLiteral("UnitPrice")).setValue(RadioButton6->isChecked() ? 1 : 0);
    ds->Open();
    // Resets the grid's column sort for the new result.
    clearSort();
    BitBtn2->setFocus();
    // Reapplies the kind filter and recomputes the totals for the new rows.
    applyFilter();
}

void TBuySelRptForm1::applyFilter()
{
    const bool buy = CheckBox1->isChecked(), sale = CheckBox2->isChecked();
    const bool perInvoice = RadioButton1->isChecked();
    ClientDataSet *ds = DM1->BuySelQuery1;
    // The check states are captured by value, so the filter keeps them until the next call; each
    // row is judged by its kind in Expr1004.
    ds->setFilter([=](ClientDataSet &d) {
        return stockreports::buySelAccepts(buy, sale, perInvoice,
                                           d.FieldByName(QStringLiteral("Expr1004")).AsInteger());
    });
    ds->setFiltered(true);
    setTotals();
}

void TBuySelRptForm1::setTotals()
{
    ClientDataSet *ds = DM1->BuySelQuery1;
    // While the query is closed the labels keep their dashes or their previous figures.
    if (!ds->Active())
        return;
    stockreports::BuySelTotals t;
    {
        // Signals are blocked so that walking the rows does not move the grid; the cursor is
        // restored afterwards unless RecNo was not positive.
        const QSignalBlocker quiet(ds);
        const int keep = ds->RecNo();
        for (ds->First(); !ds->Eof(); ds->Next())
            t.add(ds->FieldByName(QStringLiteral("Expr1004")).AsInteger(),
                  ds->FieldByName(QStringLiteral("Expr1001")).AsFloat(),
                  roundAmount(ds->FieldByName(QStringLiteral("UnitPrice")).AsFloat()),
                  roundAmount(ds->FieldByName(QStringLiteral("MidPrice")).AsFloat()));
        if (keep > 0)
            ds->setRecNo(keep);
    }
    Label10->setText(display::q3Text(t.buyNum));
    Label11->setText(IntToStr1(t.buyAmount));
    // The buy row has no profit figure, so its cell shows "/".
    Label15->setText(QStringLiteral("/"));
    Label12->setText(display::q3Text(t.saleNum));
    Label13->setText(IntToStr1(t.saleAmount));
    Label16->setText(IntToStr1(t.profit));
}

void TBuySelRptForm1::DBGrid1DblClick()
{
    ClientDataSet *ds = DM1->BuySelQuery1;
    if (!ds->Active() || ds->IsEmpty())
        return;
    const int kind = ds->FieldByName(QStringLiteral("Expr1004")).AsInteger();
    const int fact = ds->FieldByName(QStringLiteral("FactNum")).AsInteger();
    // Only sale and purchase rows open an invoice, as a sale when the kind is SaleRow; rows of any
    // other kind are ignored.
    if (kind == stockreports::SaleRow || kind == stockreports::PurchaseRow)
        showInvoice(kind == stockreports::SaleRow, fact);
}

void TBuySelRptForm1::BitBtn5Click()
{
    // Each date is integer-divided by 100, which drops its last two digits, and both series query
    // by m_item, the item of the last run, not the lookup's current text.
    showChart(QStringLiteral("BuySelChartBuy"), QStringLiteral("BuySelChartSel"),
              {{QStringLiteral("ItemID"), m_item}}, QStringLiteral("خريد"), QStringLiteral("فروش"),
              Edit4->date() / 100, Edit5->date() / 100);
}

BuySelPrint TBuySelRptForm1::buySelPrint() const
{
    BuySelPrint p;
    p.title = windowTitle();
    ClientDataSet *ds = DM1->BuySelQuery1;
    // The dates come from the query parameters, which hold the range of the last run, not from the
    // edits.
    p.from = DateToStr1(ds->ParamByName(QStringLiteral("d1")).AsInteger());
    p.to = DateToStr1(ds->ParamByName(QStringLiteral("d2")).AsInteger());
    p.item = DBLookupFrame12->Edit1->text() + QLatin1Char(' ') + DBLookupFrame13->Edit1->text();
    if (ds->Active()) {
        const int keep = ds->RecNo();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList row;
            // The displayed text of the seven grid fields, in grid order.
            for (const char *f : {"CName", "Kind1", "FactNum", "Num1", "MidPrice1", "UnitPrice1", "Sood"})
                row << ds->FieldByName(QLatin1String(f)).AsString();
            p.rows << row;
        }
        if (keep > 0)
            ds->setRecNo(keep);
    }
    // The totals are copied from the labels, so the print shows the same figures as the screen,
    // including dashes when no result has been computed.
    p.buyNum = Label10->text();
    p.buyAmount = Label11->text();
    p.buyProfit = Label15->text();
    p.selNum = Label12->text();
    p.selAmount = Label13->text();
    p.selProfit = Label16->text();
    return p;
}

void TBuySelRptForm1::BitBtn2Click()
{
    AccountListReport layout = buySelPrintForm1(buySelPrint());
    printDocument(layout);
}

} // namespace korvalis
