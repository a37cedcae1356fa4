/*
 * Builds the single-account turnover form over DM1->AccRoundRpt. BitBtn1Click reads the balance
 * before the range, opens the rows of the chosen ledger account and walks them to write each row's
 * running balance into Mandeh and fill the totals bar. A chosen detail account, row marks toggled
 * by clicking the grid, and an amount range narrow the rows through m_filter, which SetFilter
 * resets to the detail alone and BitBtn4Click extends. Printing goes either to a dedicated layout
 * built by turnoverPrint or through the grid printer, and the chart and export use the same
 * account and dates.
 */
#include "client/ledger/reports/accroundrptform1.h"

#include "client/ledger/reports/accountlookups.h"
#include "client/ledger/reports/drilldowns.h"
#include "client/parts/chart/dynamicchartform.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/parts/report/totalsbar.h"
#include "client/print/accountreports.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolButton>

namespace korvalis {

namespace {

constexpr auto kCaption = u"وضعيت گردش يك حساب";
const QString kRoundDashes = QStringLiteral("---------------------------");

const QList<GridColumn> kRoundColumns{
    {"Date11", u"تاريخ", 80, ColumnFormat::Text, true, Qt::AlignCenter},
    {"Descr", u"شرح", 260},
    {"Bed", u"بدهكار", 120, ColumnFormat::Text, true, Qt::AlignLeft},
    {"Bes", u"بستانكار", 120, ColumnFormat::Text, true, Qt::AlignLeft},
    {"Mandeh", u"مانده", 170, ColumnFormat::Text, true, Qt::AlignLeft},
    {"TafziliName", u"تفضيلي", 140},
    {"SanadNum", u"سند", 60},
    {"Selected", u"انتخاب", 50, ColumnFormat::Text, true, Qt::AlignCenter},
};
// Bed and Bes both pair with Cost, the signed amount field that walkTurnover reads in
// BitBtn1Click.
const QList<report::SortPair> kRoundSortPairs{{"Date11", "Date1"}, {"Bed", "Cost"}, {"Bes", "Cost"}};

} // namespace

TAccRoundRptForm1::TAccRoundRptForm1(QWidget *parent) : TReportForm(QString::fromUtf16(kCaption), parent)
{
    setObjectName(QStringLiteral("AccRoundRptForm1"));
    ClientDataSet *ds = DM1->AccRoundRpt;
    // Both callbacks take a voucher number: the first shows that voucher's invoices, the second
    // the voucher itself.
    setUpRunningBalance(
        ds, 25, [](int sanad) { showInvoicesOf(sanad, true); }, [](int sanad) { showVoucher(sanad); });
    // Selected is a client-side field that holds each row's mark. It is added before bindGrid so
    // the Selected column has a field to show, and report::toggleMark and the mark filter both
    // work on it.
    ds->addInternalField(QStringLiteral("Selected"), FieldType::String, 2);

    QGridLayout *top = topLayout();
    m_lookups = new AccountLookups(Panel1, top, 0, 0, "DBLookupFrame12", "DBLookupFrame11", true);
    CheckBox1 = new QCheckBox(QStringLiteral("تفضيلي"), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    top->addWidget(CheckBox1, 1, 2);
    Edit1 = addDateEdit("Edit1", QStringLiteral("از تاريخ:"), 0, 3);
    Edit2 = addDateEdit("Edit2", QStringLiteral("تا تاريخ:"), 1, 3);
    BitBtn1 = new QPushButton(QStringLiteral("مشاهده"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    top->addWidget(BitBtn1, 1, 5);
    top->setColumnStretch(6, 1);
    // Enter in either lookup's edit moves the focus on, and leaving the to-date runs the report as
    // BitBtn1 does.
    setEnterMovesFocus(m_lookups->group()->Edit1);
    setEnterMovesFocus(m_lookups->ledger()->Edit1);
    runOnLeaving(Edit2, BitBtn1);

    bindGrid(ds, kRoundColumns, kRoundSortPairs);
    DBGrid1->setToolTip(QStringLiteral("جهت مشاهده فاكتورهاي مرتبط بر روي رديف مورد نظر دو بار كليك نمائيد"));

    Panel2->setToolTip(QStringLiteral("جهت اعمال فيلتر روي كلمات كليك نمائيد."));
    Panel2->setHeads({QStringLiteral("بدهكار "), QStringLiteral("بستانكار")});
    // Label10 and Label11 hold the balance before the range, Label12 and Label13 the column
    // totals, and Label14 and Label15 the closing balance by side. BitBtn1Click and BitBtn2Click
    // find them by name through label.
    Panel2->addRow(QStringLiteral("گردش از قبل :"), {"Label10", "Label11"});
    Panel2->addRow(QStringLiteral("جمع :"), {"Label12", "Label13"});
    Panel2->addRow(QStringLiteral("مانده :"), {"Label14", "Label15"});
    SpeedButton1 = new QToolButton(Panel2);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("فيلتر"));
    static_cast<QGridLayout *>(Panel2->layout())->addWidget(SpeedButton1, 3, 4);

    // The filter box is a hidden child of the form, not a separate dialog. adjustSize gives it its
    // size now so that showFilterBox can centre it on its first show.
    GroupBox1 = new QGroupBox(QStringLiteral("فيلتر"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *filter = new QGridLayout(GroupBox1);
    auto *show = new QGroupBox(QStringLiteral("نمايش"), GroupBox1);
    auto *showLayout = new QVBoxLayout(show);
    RadioButton1 = new QRadioButton(QStringLiteral("كليه فيلدها"), show);
    RadioButton2 = new QRadioButton(QStringLiteral("فقط فيلدهاي انتخاب شده"), show);
    RadioButton3 = new QRadioButton(QStringLiteral("فقط فيلدهاي انتخاب نشده"), show);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton1->setChecked(true);
    for (QRadioButton *r : {RadioButton1, RadioButton2, RadioButton3})
        showLayout->addWidget(r);
    filter->addWidget(show, 0, 0, 2, 1);
    auto *amounts = new QGroupBox(QStringLiteral("مبلغ"), GroupBox1);
    auto *amountLayout = new QGridLayout(amounts);
    Edit3 = new MoneyEdit(amounts);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit4 = new MoneyEdit(amounts);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    auto *more = new QLabel(QStringLiteral("بيشتر از:"), amounts);
    more->setBuddy(Edit3);
    auto *less = new QLabel(QStringLiteral("كمتر از:"), amounts);
    less->setBuddy(Edit4);
    amountLayout->addWidget(more, 0, 0);
    amountLayout->addWidget(Edit3, 0, 1);
    amountLayout->addWidget(less, 1, 0);
    amountLayout->addWidget(Edit4, 1, 1);
    filter->addWidget(amounts, 0, 1);
    auto *filterButtons = new QHBoxLayout;
    BitBtn4 = new QPushButton(QStringLiteral("اعمال فيلتر"), GroupBox1);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn5 = new QPushButton(QStringLiteral("خروج از فيلتر"), GroupBox1);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    filterButtons->addWidget(BitBtn4);
    filterButtons->addWidget(BitBtn5);
    filter->addLayout(filterButtons, 1, 1);
    GroupBox1->adjustSize();
    GroupBox1->hide();

    BitBtn7 = addButton("BitBtn7", QStringLiteral("استخراج"));
    BitBtn2 = addButton("BitBtn2", QStringLiteral("چاپ"));
    BitBtn6 = addButton("BitBtn6", QStringLiteral("نمودار"));
    BitBtn3 = addButton("BitBtn3", QStringLiteral("خروج"));

    // The filter box opens from this menu item, from SpeedButton1 and from a click on the totals
    // bar.
    PopupMenu1->addSeparator();
    QAction *n4 = PopupMenu1->addAction(QStringLiteral("فيلتر"));
    n4->setObjectName(QStringLiteral("N4"));
    connect(n4, &QAction::triggered, this, &TAccRoundRptForm1::showFilterBox);

    connect(BitBtn1, &QPushButton::clicked, this, &TAccRoundRptForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TAccRoundRptForm1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, &TAccRoundRptForm1::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TAccRoundRptForm1::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TAccRoundRptForm1::BitBtn6Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TAccRoundRptForm1::BitBtn7Click);
    connect(CheckBox1, &QCheckBox::toggled, this, &TAccRoundRptForm1::CheckBox1Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TAccRoundRptForm1::showFilterBox);
    connect(Panel2, &TotalsBar::clicked, this, &TAccRoundRptForm1::showFilterBox);
    // A click on a row toggles that row's mark in Selected.
    connect(DBGrid1, &QTableView::clicked, this, [ds] { report::toggleMark(*ds); });
}

TAccRoundRptForm1::~TAccRoundRptForm1() = default;

QLabel *TAccRoundRptForm1::label(const char *name) const
{
    return Panel2->amount(name);
}

// Sets the account, then blocks in exec until the dialog closes; the report is not run here.
void TAccRoundRptForm1::SHowReportFor(int moien)
{
    chooseAccount(moien);
    exec();
}

void TAccRoundRptForm1::chooseAccount(int moien)
{
    m_lookups->showMoien(moien);
}

void TAccRoundRptForm1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    Edit1->setDate(report::firstOfMonth(State.WorkingDate));
    Edit2->setDate(State.WorkingDate);
    Panel2->fill(kRoundDashes);
    m_lookups->group()->Edit1->setFocus();
    Animate1->hide();
}

// The lookup queries and the report rows are closed on every close, so the next run reopens them.
void TAccRoundRptForm1::done(int result)
{
    DM1->MoienQuery2->Close();
    DM1->CollQuery1->Close();
    DM1->AccRoundRpt->Close();
    TReportForm::done(result);
}

void TAccRoundRptForm1::BitBtn1Click()
{
    Busy busy(this);
    if (!DM1->MoienQuery2->Active())
        DM1->MoienQuery2->Open();
    // Groups of a kind above 0 only for a level that sees all groups' turnover.
    if (!offered(QStringLiteral("N87")) && m_lookups->collKind() > 0) {
        MB->CreateError(SharedMessage::NoAccess, QString());
        return;
    }
    int from = 0, to = 0;
    if (!readRange(Edit1, Edit2, from, to))
        return;
    const int moien = m_lookups->moien();
    // The before balance covers everything up to the day before the range and honours m_detail.
    // The query below fetches every row of the ledger account, and a chosen detail account narrows
    // those rows only through the filter.
    const DebitCredit before = mandehTo(from - 1, moien, m_detail);
    label("Label10")->setText(IntToStr1(before.debit));
    label("Label11")->setText(IntToStr1(before.credit));

    ClientDataSet *ds = DM1->AccRoundRpt;
    ds->Close();
    ds->ParamByName(QStringLiteral("Moien")).setValue(moien);
    ds->ParamByName(QStringLiteral("D1")).setValue(from);
    ds->ParamByName(QStringLiteral("D2")).setValue(to);
    ds->Open();
    // The grid sort is cleared so the walk runs in the query's own row order and the running
    // balances build up in that order.
    clearSort();
    report::TurnoverTotals totals;
    {
        // The grid hears of the balances once, when the walk is over.
        const QSignalBlocker quiet(ds);
        // The walk starts from the before amounts, carries Cost row by row into Mandeh and reports
        // its progress through stepper().
        totals = report::walkTurnover(*ds, before.debit, before.credit, QStringLiteral("Cost"),
                                      QStringLiteral("Mandeh"), stepper());
    }
    label("Label12")->setText(IntToStr1(totals.debit));
    label("Label13")->setText(IntToStr1(totals.credit));
    // The closing balance goes to one side only; balanceSides gives the text for each of the two
    // labels.
    const report::BalanceSides sides = report::balanceSides(totals.balance());
    label("Label14")->setText(sides.debit);
    label("Label15")->setText(sides.credit);
    DBGrid1->setFocus();
}

void TAccRoundRptForm1::CheckBox1Click()
{
    // Toggling the detail box closes the rows, so the report must be run again. Unchecking returns
    // m_detail to -1, the whole ledger account, and checking asks SelectTafzili for a detail
    // account of the chosen ledger account.
    DM1->AccRoundRpt->Close();
    m_detail = -1;
    DM1->AccRoundRpt->setFiltered(false);
    if (CheckBox1->isChecked())
        m_detail = DM1->SelectTafzili(m_lookups->moien());
    SetFilter();
}

void TAccRoundRptForm1::SetFilter()
{
    // Starting from a default RowFilter drops any mark and amount conditions; only the detail
    // account survives, and only while CheckBox1 is checked.
    m_filter = report::RowFilter{};
    if (CheckBox1->isChecked())
        m_filter.detail = m_detail;
    report::applyFilter(*DM1->AccRoundRpt, m_filter);
}

void TAccRoundRptForm1::showFilterBox()
{
    // Centres the box within the form, and raise keeps it above the grid.
    GroupBox1->move((width() - GroupBox1->width()) / 2, (height() - GroupBox1->height()) / 2);
    GroupBox1->show();
    GroupBox1->raise();
}

void TAccRoundRptForm1::BitBtn4Click()
{
    // SetFilter first applies the detail-only filter. The mark choice and amount bounds are then
    // added and the filter is applied again; RadioButton1 leaves the marks unrestricted.
    SetFilter();
    if (RadioButton2->isChecked())
        m_filter.marks = report::MarkShow::MarkedOnly;
    else if (RadioButton3->isChecked())
        m_filter.marks = report::MarkShow::UnmarkedOnly;
    m_filter.atLeast = Edit3->value();
    m_filter.atMost = Edit4->value();
    report::applyFilter(*DM1->AccRoundRpt, m_filter);
}

void TAccRoundRptForm1::BitBtn5Click()
{
    // Leaving the filter hides the box and keeps only the detail account condition.
    GroupBox1->hide();
    SetFilter();
}

TurnoverPrint TAccRoundRptForm1::turnoverPrint() const
{
    TurnoverPrint p = turnoverPrintOf(*DM1->AccRoundRpt, *Panel2);
    headerLines(p.header1, p.header2);
    p.account = m_lookups->ledger()->Edit1->text();
    return p;
}

void TAccRoundRptForm1::BitBtn2Click()
{
    bool first = true;
    // A false return from choosePrintForm cancels. first picks the dedicated layout; otherwise the
    // grid printer is used.
    if (!choosePrintForm(&first))
        return;
    if (first) {
        AccountListReport layout = accRptForm21(turnoverPrint());
        printDocument(layout);
        return;
    }
    // The selection column leaves the grid print and stays hidden.
    hideColumn("Selected");
    QString first1, second;
    headerLines(first1, second);
    ClientDataSet *ds = DM1->AccRoundRpt;
    // The printed range comes from the dataset's D1 and D2 parameters, the dates of the last run,
    // not from the date edits as they stand now.
    const QString line = report::accountRangeLine(
        windowTitle() + QStringLiteral("  "), m_lookups->ledger()->Edit1->text(),
        ds->ParamByName(QStringLiteral("D1")).AsInteger(), ds->ParamByName(QStringLiteral("D2")).AsInteger());
    // Only the Bed and Bes columns get totals, taken from Label12 and Label13.
    printGrid({"Bed", "Bes"}, {label("Label12")->text(), label("Label13")->text()}, first1, second, line);
}

void TAccRoundRptForm1::BitBtn6Click()
{
    // The chart covers the whole ledger account, whatever detail is chosen.
    showChart(QStringLiteral("MoienChartDebit"), QStringLiteral("MoienChartCredit"),
              {{QStringLiteral("Moien"), m_lookups->moien()}}, QStringLiteral("بدهكار"),
              QStringLiteral("بستانكار"), Edit1->date() / 100, Edit2->date() / 100);
}

void TAccRoundRptForm1::BitBtn7Click()
{
    exportGrid();
}

} // namespace korvalis
