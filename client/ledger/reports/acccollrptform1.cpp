/*
 * The general ledger of one group. The window builds its own top row (group lookup, two date
 * edits, run button), a grid over DM1.AccCollRoundRpt1 and a totals panel with three rows:
 * turnover before the range, the range's sums and the closing balance, each split into debit and
 * credit. BitBtn3Click computes the opening turnover, reopens the query for the group and range,
 * and walks its rows to total them. groupPrint copies the rows and the panel's texts, so a print
 * reflects the last run. The double click and both popup entries act on the current row's voucher
 * number.
 */
#include "client/ledger/reports/acccollrptform1.h"

#include "client/ledger/reports/accountlookups.h"
#include "client/ledger/reports/drilldowns.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/report/totalsbar.h"
#include "client/print/accountreports.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>

namespace korvalis {

namespace {

const QString kDashes = QStringLiteral("---------------------------");
const QList<GridColumn> kColumns{
    {"SanadNum", u"شماره سند", 70},
    {"Date11", u"تاريخ", 80, ColumnFormat::Text, true, Qt::AlignCenter},
    {"MoienName", u"عنوان حساب", 180},
    {"Bed", u"بدهكار ", 120, ColumnFormat::Text, true, Qt::AlignLeft},
    {"Bes", u"بستانكار", 120, ColumnFormat::Text, true, Qt::AlignLeft},
    {"Descr", u"شرح", 240},
};
// Clicking Date11 sorts by Date1, and clicking Bed or Bes sorts by Cost, because those grid
// columns are shown as text.
const QList<report::SortPair> kSortPairs{{"Date11", "Date1"}, {"Bed", "Cost"}, {"Bes", "Cost"}};

} // namespace

TAccCollRptForm1::TAccCollRptForm1(QWidget *parent)
    : TReportForm(QStringLiteral("وضعيت گردش حساب كل"), parent)
{
    QGridLayout *top = topLayout();
    m_lookups =
        new AccountLookups(Panel1, top, 0, 0, "DBLookupFrame11", nullptr, false, QStringLiteral("حساب كل: "));
    Edit1 = addDateEdit("Edit1", QStringLiteral("از تاريخ:"), 0, 2);
    Edit2 = addDateEdit("Edit2", QStringLiteral("تا تاريخ :"), 0, 4);
    BitBtn3 = new QPushButton(QStringLiteral("مشاهده"), Panel1);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    top->addWidget(BitBtn3, 0, 6);
    // Column 7 takes the spare width, so the controls stay packed at the start of the row.
    top->setColumnStretch(7, 1);
    setEnterMovesFocus(m_lookups->group()->Edit1);
    // Leaving the second date runs the report, as the run button does.
    runOnLeaving(Edit2, BitBtn3);

    bindGrid(DM1->AccCollRoundRpt1, kColumns, kSortPairs);
    DBGrid1->setToolTip(QStringLiteral("جهت مشاهده فاكتورهاي مرتبط بر روي رديف مورد نظر دو بار كليك نمائيد"));
    Panel2->setHeads({QStringLiteral("بدهكار "), QStringLiteral("بستانكار")});
    Panel2->addRow(QStringLiteral("گردش از قبل :"), {"Label9", "Label10"});
    Panel2->addRow(QStringLiteral("جمع :"), {"Label11", "Label12"});
    Panel2->addRow(QStringLiteral("مانده :"), {"Label13", "Label14"});

    BitBtn4 = addButton("BitBtn4", QStringLiteral("استخراج"));
    BitBtn1 = addButton("BitBtn1", QStringLiteral("چاپ"));
    BitBtn6 = addButton("BitBtn6", QStringLiteral("نمودار"));
    BitBtn2 = addButton("BitBtn2", QStringLiteral("خروج"));

    addDrillDown({QStringLiteral("مشاهده فاكتورهاي مرتبط"), {QStringLiteral("N66"), QStringLiteral("N67")}},
                 [this] {
                     // currentSanad returns 0 on a closed or empty query, so the entry does
                     // nothing when there is no row.
                     if (const int sanad = currentSanad())
                         showInvoicesOf(sanad, false);
                 })
        ->setObjectName(QStringLiteral("N1"));
    PopupMenu1->addSeparator();
    addDrillDown({QStringLiteral("مشاهده كل سند"), {QStringLiteral("N81")}}, [this] {
        if (const int sanad = currentSanad())
            showVoucher(sanad);
    })->setObjectName(QStringLiteral("N3"));

    connect(BitBtn3, &QPushButton::clicked, this, &TAccCollRptForm1::BitBtn3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TAccCollRptForm1::BitBtn1Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TAccCollRptForm1::BitBtn6Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TReportForm::exportGrid);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // The double click does the same as the first popup entry.
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] {
        if (const int sanad = currentSanad())
            showInvoicesOf(sanad, false);
    });
}

TAccCollRptForm1::~TAccCollRptForm1() = default;

// The group is set before exec, so the lookup is already filled when showEvent puts focus on it.
// exec does not return until the window closes.
void TAccCollRptForm1::SHowReportFor(int coll)
{
    m_lookups->showColl(coll);
    exec();
}

void TAccCollRptForm1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    // Every showing resets the range to the start of the working date's month through the working
    // date, and dashes out the totals.
    Edit1->setDate(report::firstOfMonth(State.WorkingDate));
    Edit2->setDate(State.WorkingDate);
    Panel2->fill(kDashes);
    m_lookups->group()->Edit1->setFocus();
}

void TAccCollRptForm1::done(int result)
{
    DM1->CollQuery1->Close();
    DM1->AccCollRoundRpt1->Close();
    // Only a std::exception from the call is caught. The base done still runs after it, so the
    // window closes either way.
    try {
        DM1->call(u"CloseDataSets", {});
    } catch (const std::exception &) {
        // Nothing stays open on the server that matters here.
    }
    TReportForm::done(result);
}

int TAccCollRptForm1::currentSanad() const
{
    ClientDataSet *ds = DM1->AccCollRoundRpt1;
    // 0 stands for no current row, and every caller skips it.
    return ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("SanadNum")).AsInteger() : 0;
}

void TAccCollRptForm1::BitBtn3Click()
{
    Busy busy(this);
    // CollQuery1 is opened here because groupPrint reads CollName from its current row.
    if (!DM1->CollQuery1->Active())
        DM1->CollQuery1->Open();
    int from = 0, to = 0;
    // When readRange fails, the run ends with the panel and grid as they were.
    if (!readRange(Edit1, Edit2, from, to))
        return;
    const int coll = m_lookups->coll();
    // The opening turnover is taken up to from - 1, so the range's first day counts in the range's
    // totals and not in the opening.
    const DebitCredit before = collMandehTo(from - 1, coll);
    Panel2->amount("Label9")->setText(IntToStr1(before.debit));
    Panel2->amount("Label10")->setText(IntToStr1(before.credit));
    ClientDataSet *ds = DM1->AccCollRoundRpt1;
    ds->Close();
    ds->ParamByName(QStringLiteral("Coll")).setValue(coll);
    ds->ParamByName(QStringLiteral("D1")).setValue(from);
    ds->ParamByName(QStringLiteral("D2")).setValue(to);
    ds->Open();
    report::TurnoverTotals totals;
    {
        // The blocker lasts only for the walk, so nothing connected to the dataset's signals
        // reacts to each row step. Signals resume before the panel is filled.
        const QSignalBlocker quiet(ds);
        // walkTurnover is given the opening debit and credit as its starting values and the Cost
        // field as the amount.
        totals = report::walkTurnover(*ds, before.debit, before.credit, QStringLiteral("Cost"), QString(),
                                      stepper());
    }
    Panel2->amount("Label11")->setText(IntToStr1(totals.debit));
    Panel2->amount("Label12")->setText(IntToStr1(totals.credit));
    // balanceSides turns the net of the totals into the two balance texts, one per side.
    const report::BalanceSides sides = report::balanceSides(totals.balance());
    Panel2->amount("Label13")->setText(sides.debit);
    Panel2->amount("Label14")->setText(sides.credit);
}

GroupTurnoverPrint TAccCollRptForm1::groupPrint() const
{
    GroupTurnoverPrint p;
    QString second;
    headerLines(p.header1, second);
    ClientDataSet *ds = DM1->AccCollRoundRpt1;
    // The group name is empty when CollQuery1 is closed or has no row.
    p.group = DM1->CollQuery1->Active() && !DM1->CollQuery1->IsEmpty()
                  ? DM1->CollQuery1->FieldByName(QStringLiteral("CollName")).AsString()
                  : QString();
    p.from = DateToStr1(ds->ParamByName(QStringLiteral("D1")).AsInteger());
    p.to = DateToStr1(ds->ParamByName(QStringLiteral("D2")).AsInteger());
    // With the query closed the print has no rows but still carries the panel's texts.
    if (ds->Active())
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList row;
            // This field order is the print's column order, not the grid's.
            for (const char *f : {"Date11", "MoienName", "Descr", "Bed", "Bes", "SanadNum"})
                row << ds->FieldByName(QLatin1String(f)).AsString();
            p.rows << row;
        }
    // The panel texts are copied as shown, so a print before any run carries the dashes.
    p.beforeDebit = Panel2->amount("Label9")->text();
    p.beforeCredit = Panel2->amount("Label10")->text();
    p.debit = Panel2->amount("Label11")->text();
    p.credit = Panel2->amount("Label12")->text();
    p.balanceDebit = Panel2->amount("Label13")->text();
    p.balanceCredit = Panel2->amount("Label14")->text();
    return p;
}

void TAccCollRptForm1::BitBtn1Click()
{
    AccountListReport layout = accRptForm51(groupPrint());
    printDocument(layout);
}

void TAccCollRptForm1::BitBtn6Click()
{
    // The chart gets the group as its Coll parameter and the two edits' dates divided by 100.
    showChart(QStringLiteral("CollChartDebit"), QStringLiteral("CollChartCredit"),
              {{QStringLiteral("Coll"), m_lookups->coll()}}, QStringLiteral("بدهكار"),
              QStringLiteral("بستانكار"), Edit1->date() / 100, Edit2->date() / 100);
}

} // namespace korvalis
