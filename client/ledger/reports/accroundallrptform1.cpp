/*
 * Lists the voucher rows of all accounts within either a date range or a voucher-number range,
 * with debit and credit totals and the balance on its side. The radio buttons pick the mode, and
 * modeChanged enables only that mode's edits. BitBtn3Click turns the chosen range into four query
 * bounds, leaving the unused pair at fixed wide values, and keeps them in m_d1, m_d2, m_s1 and
 * m_s2 for printing. The totals come from one walk over the rows. journalPrint reads the rows and
 * the shown totals back for the printed layout.
 */
#include "client/ledger/reports/accroundallrptform1.h"

#include "client/ledger/reports/drilldowns.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/report/totalsbar.h"
#include "client/print/accountreports.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "common/ui/figureinput.h"
#include "common/ui/tmb.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>

namespace korvalis {

namespace {

const QList<GridColumn> kRoundAllColumns{
    {"SanadNum", u"شماره سند", 70},
    {"Date11", u"تاريخ", 80, ColumnFormat::Text, true, Qt::AlignCenter},
    {"MoienName", u"عنوان حساب", 220},
    {"Bed", u"بدهكار", 120, ColumnFormat::Text, true, Qt::AlignLeft},
    {"Bes", u"بستانكار", 120, ColumnFormat::Text, true, Qt::AlignLeft},
    {"Descr", u"شرح", 240},
};
// Sorting on Date11 goes by Date1, and sorting on Bed or Bes goes by Cost.
const QList<report::SortPair> kRoundAllSortPairs{{"Date11", "Date1"}, {"Bed", "Cost"}, {"Bes", "Cost"}};

} // namespace

TAccRoundAllRptForm1::TAccRoundAllRptForm1(QWidget *parent)
    : TReportForm(QStringLiteral("وضعيت گردش حسابها"), parent)
{
    QGridLayout *top = topLayout();
    RadioButton1 = new QRadioButton(QStringLiteral("بر اساس تاريخ"), Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("براساس شماره سند"), Panel1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    top->addWidget(RadioButton1, 0, 0);
    top->addWidget(RadioButton2, 1, 0);
    Edit1 = addDateEdit("Edit1", QStringLiteral("از تاريخ :"), 0, 1);
    Edit2 = addDateEdit("Edit2", QStringLiteral("تا تاريخ :"), 0, 3);
    // The number edits accept at most 10 characters of whole figures. They are filtered by this
    // form so that an edit left empty becomes "0", and they sit in row 1 under the date edits.
    const auto numberEdit = [this](const char *name, const QString &caption, int column) {
        auto *e = new QLineEdit(Panel1);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(10);
        e->setFixedWidth(110);
        takeFigure(e, figures::whole);
        e->installEventFilter(this);
        addLabelled(e, caption, 1, column);
        setEnterMovesFocus(e);
        return e;
    };
    Edit3 = numberEdit("Edit3", QStringLiteral("از شماره :"), 1);
    Edit4 = numberEdit("Edit4", QStringLiteral("تا شماره :"), 3);
    BitBtn3 = new QPushButton(QStringLiteral("مشاهده"), Panel1);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    top->addWidget(BitBtn3, 1, 5);
    top->setColumnStretch(6, 1);
    // Leaving the "to" date, or either number edit, triggers the run button.
    for (QWidget *from :
         {static_cast<QWidget *>(Edit2), static_cast<QWidget *>(Edit3), static_cast<QWidget *>(Edit4)})
        runOnLeaving(from, BitBtn3);

    bindGrid(DM1->AccRoundAllRpt1, kRoundAllColumns, kRoundAllSortPairs);
    DBGrid1->setToolTip(QStringLiteral("جهت مشاهده فاكتورهاي مرتبط بر روي رديف مورد نظر دو بار كليك نمائيد"));
    Panel2->setHeads({QStringLiteral("بدهكار"), QStringLiteral("بستانكار")});
    Panel2->addRow(QStringLiteral("جمع :"), {"Label8", "Label10"});
    Panel2->addRow(QStringLiteral("مانده :"), {"Label11", "Label12"});

    BitBtn7 = addButton("BitBtn7", QStringLiteral("استخراج"));
    BitBtn1 = addButton("BitBtn1", QStringLiteral("چاپ"));
    BitBtn6 = addButton("BitBtn6", QStringLiteral("نمودار"));
    BitBtn2 = addButton("BitBtn2", QStringLiteral("خروج"));

    // Each drill-down does nothing when currentField returns 0, that is, with no open rows or a
    // zero number.
    addDrillDown({QStringLiteral("مشاهده فاكتورهاي مرتبط"), {QStringLiteral("N66"), QStringLiteral("N67")}},
                 [this] {
                     if (const int sanad = currentField("SanadNum"))
                         showInvoicesOf(sanad, false);
                 })
        ->setObjectName(QStringLiteral("N1"));
    addDrillDown({QStringLiteral("مشاهده كل سند"), {QStringLiteral("N81")}}, [this] {
        if (const int sanad = currentField("SanadNum"))
            showVoucher(sanad);
    })->setObjectName(QStringLiteral("N3"));
    addDrillDown({QStringLiteral("وضعيت گردش حساب"), {QStringLiteral("N83")}}, [this] {
        if (const int moien = currentField("MoienNo"))
            showTurnoverOf(moien);
    })->setObjectName(QStringLiteral("N5"));

    for (QRadioButton *mode : {RadioButton1, RadioButton2})
        connect(mode, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                modeChanged();
        });
    connect(BitBtn3, &QPushButton::clicked, this, &TAccRoundAllRptForm1::BitBtn3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TAccRoundAllRptForm1::BitBtn1Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TAccRoundAllRptForm1::BitBtn6Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TReportForm::exportGrid);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Same action as the first drill-down, on a double click.
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] {
        if (const int sanad = currentField("SanadNum"))
            showInvoicesOf(sanad, false);
    });
}

TAccRoundAllRptForm1::~TAccRoundAllRptForm1() = default;

void TAccRoundAllRptForm1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    // If RadioButton1 is already checked on a later show, no toggled signal fires, so modeChanged
    // is called directly.
    RadioButton1->setChecked(true);
    modeChanged();
    // This report defaults to the start of the month, not of the year.
    Edit1->setDate(report::firstOfMonth(State.WorkingDate));
    Edit2->setDate(State.WorkingDate);
    // On the dates: Tab from the "to" date runs the report.
    Edit1->setFocus();
}

void TAccRoundAllRptForm1::done(int result)
{
    DM1->AccRoundAllRpt1->Close();
    TReportForm::done(result);
}

void TAccRoundAllRptForm1::modeChanged()
{
    const bool byDate = RadioButton1->isChecked();
    for (QWidget *w :
         {static_cast<QWidget *>(Edit1), static_cast<QWidget *>(Edit2), static_cast<QWidget *>(BitBtn6)})
        w->setEnabled(byDate);
    for (QLineEdit *e : {Edit3, Edit4})
        e->setEnabled(!byDate);
    (byDate ? static_cast<QWidget *>(Edit1) : Edit3)->setFocus();
}

bool TAccRoundAllRptForm1::eventFilter(QObject *watched, QEvent *event)
{
    // A number edit left empty reads "0".
    if (event->type() == QEvent::FocusOut && (watched == Edit3 || watched == Edit4)) {
        auto *edit = static_cast<QLineEdit *>(watched);
        if (edit->text().isEmpty())
            edit->setText(QStringLiteral("0"));
    }
    return TReportForm::eventFilter(watched, event);
}

int TAccRoundAllRptForm1::currentField(const char *field) const
{
    ClientDataSet *ds = DM1->AccRoundAllRpt1;
    return ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QLatin1String(field)).AsInteger() : 0;
}

void TAccRoundAllRptForm1::BitBtn3Click()
{
    Busy busy(this);
    int from = 0, to = 0;
    // The dates are read in both modes, so invalid dates stop a run by number too.
    if (!readRange(Edit1, Edit2, from, to))
        return;
    if (RadioButton1->isChecked()) {
        m_d1 = from;
        m_d2 = to;
        m_s1 = 0;
        // In date mode, the voucher bounds are fixed so that they do not narrow the rows.
        m_s2 = 2100000000;
    } else {
        // An edit may still be empty when run without leaving it, because the focus-out filter
        // never ran.
        for (QLineEdit *e : {Edit3, Edit4})
            if (e->text().isEmpty())
                e->setText(QStringLiteral("0"));
        // A voucher number that is no figure is refused where it stands.
        const std::optional<Figure> first = TMB::ReadFigure(Edit3, figures::whole);
        // Edit4 is read only when Edit3 was read; either failure stops the run.
        const std::optional<Figure> last = first ? TMB::ReadFigure(Edit4, figures::whole) : std::nullopt;
        if (!last)
            return;
        // A 10-digit figure can exceed int, so it is capped. For example, 9999999999 becomes
        // 2147483647.
        m_s1 = int(std::min<qint64>(first->whole, std::numeric_limits<int>::max()));
        m_s2 = int(std::min<qint64>(last->whole, std::numeric_limits<int>::max()));
        m_d1 = 0;
        // In number mode, the date bounds are fixed so that they do not narrow the rows.
        m_d2 = 15000101;
    }
    ClientDataSet *ds = DM1->AccRoundAllRpt1;
    ds->Close();
    ds->ParamByName(QStringLiteral("d1")).setValue(m_d1);
    ds->ParamByName(QStringLiteral("d2")).setValue(m_d2);
    ds->ParamByName(QStringLiteral("s1")).setValue(m_s1);
    ds->ParamByName(QStringLiteral("s2")).setValue(m_s2);
    ds->Open();
    report::TurnoverTotals totals;
    {
        // The dataset's signals are held while walkTurnover moves through every row. The blocker
        // ends at the closing brace.
        const QSignalBlocker quiet(ds);
        totals = report::walkTurnover(*ds, 0, 0, QStringLiteral("Cost"), QString(), stepper());
    }
    Panel2->amount("Label8")->setText(IntToStr1(totals.debit));
    Panel2->amount("Label10")->setText(IntToStr1(totals.credit));
    // The balance stands on its own side.
    const report::BalanceSides sides = report::balanceSides(totals.balance());
    Panel2->amount("Label11")->setText(sides.debit);
    Panel2->amount("Label12")->setText(sides.credit);
    // On the rows, as every report: Tab goes on to the buttons under them
    // ("استخراج" first), which the focus on "چاپ" passed over.
    DBGrid1->setFocus();
}

JournalPrint TAccRoundAllRptForm1::journalPrint() const
{
    JournalPrint p;
    QString second;
    headerLines(p.header1, second);
    if (RadioButton1->isChecked()) {
        p.fromCaption = QStringLiteral("از تاريخ");
        p.toCaption = QStringLiteral("تا تاريخ");
        // The printed range is the stored range of the last run, not the edits' text.
        p.from = DateToStr1(m_d1);
        p.to = DateToStr1(m_d2);
    } else {
        p.fromCaption = QStringLiteral("از شماره");
        p.toCaption = QStringLiteral("تا شماره");
        p.from = QString::number(m_s1);
        p.to = QString::number(m_s2);
    }
    ClientDataSet *ds = DM1->AccRoundAllRpt1;
    if (ds->Active())
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList row;
            // The printed order puts Descr before the amounts, unlike the grid.
            for (const char *f : {"SanadNum", "Date11", "MoienName", "Descr", "Bed", "Bes"})
                row << ds->FieldByName(QLatin1String(f)).AsString();
            p.rows << row;
        }
    p.debit = Panel2->amount("Label8")->text();
    p.credit = Panel2->amount("Label10")->text();
    p.balanceDebit = Panel2->amount("Label11")->text();
    p.balanceCredit = Panel2->amount("Label12")->text();
    return p;
}

void TAccRoundAllRptForm1::BitBtn1Click()
{
    AccountListReport layout = accRptForm31(journalPrint());
    printDocument(layout);
}

void TAccRoundAllRptForm1::BitBtn6Click()
{
    // The chart range comes from the edits' current dates, cut by integer division by 100.
    showChart(QStringLiteral("ChartDebitTurnover"), QString(), {}, QStringLiteral("جمع گردش"),
              QStringLiteral("--"), Edit1->date() / 100, Edit2->date() / 100);
}

} // namespace korvalis
