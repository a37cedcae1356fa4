/*
 * Builds and runs a party's statement. The party box, the date range and the detail switch feed
 * BitBtn1Click. It reads the balance before the range, opens DM1's shared AccRoundRpt list for the
 * party's ledger account and writes a running balance into each row's internal "Mandeh" field.
 * m_shownParty records whose rows are shown, and DBLookupFrame11Exit drops those rows and totals
 * once the box names another party. settleParty runs the box's exit step before running or
 * printing, so both act on the party the box names. Closing the window closes the party list and
 * the statement list.
 */
#include "client/ledger/parties/customerroundrptform1.h"

#include "client/ledger/cheques/chequeparty.h"
#include "client/ledger/parties/partyrules.h"
#include "client/ledger/reports/drilldowns.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/report/totalsbar.h"
#include "client/print/accountreports.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>

namespace korvalis {

namespace {

// The filler every totals label shows while no rows are shown: on each show, and when another
// party's rows are dropped.
const QString kDashes = QStringLiteral("---------------------------");

} // namespace

TCustomerRoundRptForm1::TCustomerRoundRptForm1(QWidget *parent)
    : TReportForm(QStringLiteral("صورتحساب افراد"), parent)
{
    setObjectName(QStringLiteral("CustomerRoundRptForm1"));
    // AccRoundRpt is shared through DM1, so it is closed before the internal "Mandeh" column is
    // added; that column is written only by the walk in BitBtn1Click.
    ClientDataSet *ds = DM1->AccRoundRpt;
    ds->Close();
    ds->addInternalField(QStringLiteral("Mandeh"), FieldType::String, 25);

    QGridLayout *top = topLayout();
    DBLookupFrame11 = new TDBLookupFrame1(Panel1);
    DBLookupFrame11->setObjectName(QStringLiteral("DBLookupFrame11"));
    DBLookupFrame11->setMinimumWidth(260);
    DBLookupFrame11->DBLookupComboBox1->KeyField = QStringLiteral("CID");
    DBLookupFrame11->DBLookupComboBox1->ListField = QStringLiteral("CName");
    addLabelled(DBLookupFrame11, QStringLiteral("صورتحساب:"), 0, 0);
    Edit3 = new QLineEdit(Panel1);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setReadOnly(true);
    addLabelled(Edit3, QStringLiteral("مانده حساب:"), 1, 0);
    Edit1 = addDateEdit("Edit1", QStringLiteral("از تاريخ:"), 0, 2);
    Edit2 = addDateEdit("Edit2", QStringLiteral("تا تاريخ:"), 1, 2);
    CheckBox1 = new QCheckBox(QStringLiteral("جزئيات"), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    top->addWidget(CheckBox1, 0, 4);
    BitBtn1 = new QPushButton(QStringLiteral("مشاهده"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    top->addWidget(BitBtn1, 1, 4);
    top->setColumnStretch(5, 1);
    setEnterMovesFocus(DBLookupFrame11->Edit1);
    runOnLeaving(Edit2, BitBtn1);
    // The frame calls this hook when its panel is left, so the balance box and the dropping of
    // another party's rows follow every change of party.
    DBLookupFrame11->OnPanel1Exit = [this] { DBLookupFrame11Exit(); };

    // The last list pairs a grid column with the field its title click sorts by: the date column
    // by Date1, and both amount columns by Cost.
    bindGrid(ds,
             {{"Date11", u"تاريخ", 80, ColumnFormat::Text, true, Qt::AlignCenter},
              {"Descr", u"شرح", 300},
              {"Bed", u"بدهكار", 120, ColumnFormat::Text, true, Qt::AlignLeft},
              {"Bes", u"بستانكار", 120, ColumnFormat::Text, true, Qt::AlignLeft},
              {"Mandeh", u"مانده", 170, ColumnFormat::Text, true, Qt::AlignLeft}},
             {{"Date11", "Date1"}, {"Bed", "Cost"}, {"Bes", "Cost"}});
    DBGrid1->setToolTip(QStringLiteral("جهت مشاهده فاكتورهاي مرتبط بر روي رديف مورد نظر دو بار كليك نمائيد"));
    Panel2->setHeads({QStringLiteral("بدهكار "), QStringLiteral("بستانكار")});
    Panel2->addRow(QStringLiteral("گردش از قبل :"), {"Label10", "Label11"});
    Panel2->addRow(QStringLiteral("جمع :"), {"Label12", "Label13"});
    Panel2->addRow(QStringLiteral("مانده :"), {"Label14", "Label15"});

    BitBtn6 = addButton("BitBtn6", QStringLiteral("استخراج"));
    BitBtn2 = addButton("BitBtn2", QStringLiteral("چاپ"));
    BitBtn3 = addButton("BitBtn3", QStringLiteral("خروج"));
    addDrillDown({QStringLiteral("مشاهده فاكتورهاي مرتبط"), {QStringLiteral("N66"), QStringLiteral("N67")}},
                 [this] { N1Click(); })
        ->setObjectName(QStringLiteral("N1"));
    PopupMenu1->addSeparator();
    addDrillDown({QStringLiteral("مشاهده كل سند"), {QStringLiteral("N81")}}, [this] {
        N3Click();
    })->setObjectName(QStringLiteral("N3"));

    connect(BitBtn1, &QPushButton::clicked, this, &TCustomerRoundRptForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TCustomerRoundRptForm1::BitBtn2Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TReportForm::exportGrid);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on a row does the same as the related-invoices item.
    connect(DBGrid1, &QTableView::doubleClicked, this, &TCustomerRoundRptForm1::N1Click);
}

TCustomerRoundRptForm1::~TCustomerRoundRptForm1() = default;

// The six totals labels are found by the names given to Panel2's rows: Label10/11 before the
// range, Label12/13 the sums, Label14/15 the balance.
QLabel *TCustomerRoundRptForm1::label(const char *name) const
{
    return Panel2->amount(name);
}

// Each show resets the range to the working month, from its first day to the working date, and
// blanks the totals.
void TCustomerRoundRptForm1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    Edit1->setDate(report::firstOfMonth(State.WorkingDate));
    Edit2->setDate(State.WorkingDate);
    Panel2->fill(kDashes);
    DBLookupFrame11->DBLookupComboBox1->ListSource = DM1->CustomerQuery1;
    ClientDataSet *parties = DM1->CustomerQuery1;
    // The party list is opened with X as "%" only when it is closed, so a list another window left
    // open keeps its parameter and current row.
    if (!parties->Active()) {
        parties->ParamByName(QStringLiteral("X")).setValue(QStringLiteral("%"));
        parties->Open();
    }
    Animate1->hide();
    DBLookupFrame11->Edit1->setFocus();
}

// Both DM1 lists are closed before the server's CloseDataSets call and the base class's done.
void TCustomerRoundRptForm1::done(int result)
{
    DM1->CustomerQuery1->Close();
    DM1->AccRoundRpt->Close();
    DM1->call(u"CloseDataSets", {});
    TReportForm::done(result);
}

void TCustomerRoundRptForm1::DBLookupFrame11Exit()
{
    // leavePartyBox fills Edit3 with the chosen party's balance.
    leavePartyBox(DBLookupFrame11, Edit3, nullptr, true);
    // Rows of another party than the one now named go.
    if (m_shownParty != 0 && partyField("CID") != m_shownParty) {
        DM1->AccRoundRpt->Close();
        Panel2->fill(kDashes);
        m_shownParty = 0;
    }
}

void TCustomerRoundRptForm1::settleParty()
{
    // When the focus is already elsewhere, the exit step ran when the box lost it.
    if (!DBLookupFrame11->isAncestorOf(focusWidget()))
        return;
    // Leaving the box runs its exit step; a window that is not active moves
    // no focus now, so the step runs here.
    DBGrid1->setFocus();
    if (QApplication::focusWidget() != DBGrid1)
        DBLookupFrame11Exit();
}

int TCustomerRoundRptForm1::partyField(const char *field) const
{
    ClientDataSet *parties = DM1->CustomerQuery1;
    // A typed name that no list row matches gives 0 rather than a field of whichever row happens
    // to be current.
    if (!parties->Active() || parties->IsEmpty() ||
        parties->FieldByName(QStringLiteral("CName")).AsString() != DBLookupFrame11->Edit1->text())
        return 0;
    return parties->FieldByName(QLatin1String(field)).AsInteger();
}

void TCustomerRoundRptForm1::BitBtn1Click()
{
    // Runs first so a stale party's rows are dropped and the list's current row matches the box
    // before its fields are read.
    settleParty();
    Busy busy(this);
    if (!DM1->CustomerQuery1->Active())
        DM1->CustomerQuery1->Open();
    int from = 0, to = 0;
    // An invalid range stops here with nothing changed.
    if (!readRange(Edit1, Edit2, from, to))
        return;
    const int moien = partyField("MoienNo");
    // Integer dates make from - 1 cover every date before the range start, so this is the opening
    // balance the walk starts from.
    const DebitCredit before = mandehTo(from - 1, moien, -1);
    label("Label10")->setText(IntToStr1(before.debit));
    label("Label11")->setText(IntToStr1(before.credit));
    DBGrid1->setFocus();
    // Recorded before the rows open, so a later change of party in the box can tell these rows are
    // another party's.
    m_shownParty = partyField("CID");

    ClientDataSet *ds = DM1->AccRoundRpt;
    ds->Close();
    ds->ParamByName(QStringLiteral("Moien")).setValue(moien);
    ds->ParamByName(QStringLiteral("D1")).setValue(from);
    ds->ParamByName(QStringLiteral("D2")).setValue(to);
    // Checked "جزئيات" asks the query for the invoice item rows as well.
    ds->ParamByName(QStringLiteral("Detail")).setValue(CheckBox1->isChecked());
    ds->Open();
    // Clears an earlier title click's sort, so the walk runs over the rows in the order the query
    // returned them.
    clearSort();
    report::TurnoverTotals totals;
    {
        // Blocks the list's signals while the walk moves the current row and writes fields, so
        // views are not told about each step.
        const QSignalBlocker quiet(ds);
        // Starts from the opening debit and credit, reads each row's Cost, writes the running text
        // into "Mandeh" and returns the sums.
        totals = report::walkTurnover(*ds, before.debit, before.credit, QStringLiteral("Cost"),
                                      QStringLiteral("Mandeh"), stepper());
        // An invoice's item row (no amount of its own) stays out of the
        // balance.
        Field &cost = ds->FieldByName(QStringLiteral("Cost"));
        Field &balance = ds->FieldByName(QStringLiteral("Mandeh"));
        for (ds->First(); !ds->Eof(); ds->Next())
            if (cost.AsFloat() == 0)
                balance.setValue(QStringLiteral("^"));
        // Back to the first row so the grid opens at the top once signals flow again.
        ds->First();
    }
    label("Label12")->setText(IntToStr1(totals.debit));
    label("Label13")->setText(IntToStr1(totals.credit));
    // The final balance is split into the two labels' texts by balanceSides, one per side.
    const report::BalanceSides sides = report::balanceSides(totals.balance());
    label("Label14")->setText(sides.debit);
    label("Label15")->setText(sides.credit);
}

QString TCustomerRoundRptForm1::titleWord() const
{
    // When the box names no party, partyField gives 0, and genderTitle maps 0 to its first word.
    return genderTitle(partyField("Gender"));
}

TurnoverPrint TCustomerRoundRptForm1::turnoverPrint() const
{
    // The rows and totals already shown are printed as they are; nothing is run again.
    TurnoverPrint p = turnoverPrintOf(*DM1->AccRoundRpt, *Panel2);
    headerLines(p.header1, p.header2);
    const QString word = titleWord();
    // An empty title word adds no leading space to the account line.
    p.account = (word.isEmpty() ? QString() : word + QLatin1Char(' ')) + DBLookupFrame11->Edit1->text();
    return p;
}

void TCustomerRoundRptForm1::BitBtn2Click()
{
    settleParty();
    bool first = true;
    // choosePrintForm returns false when no form is chosen; first tells the "فرم 1" layout from
    // the plain grid print.
    if (!choosePrintForm(&first))
        return;
    if (first) {
        AccountListReport layout = accRptForm21(turnoverPrint());
        printDocument(layout);
        return;
    }
    QString first1, second, title;
    headerLines(first1, second);
    // The grid print takes the title from the server by CID, while the "فرم 1" layout takes it
    // from the party list's Gender field.
    DM1->GetCustGender(partyField("CID"), title);
    const QString line =
        QStringLiteral("صورتحساب:") + title + QLatin1Char(' ') + DBLookupFrame11->Edit1->text();
    // The grid print sums only the Bed and Bes columns, with the totals as the labels show them.
    printGrid({"Bed", "Bes"}, {label("Label12")->text(), label("Label13")->text()}, first1, windowTitle(),
              line);
}

int TCustomerRoundRptForm1::currentSanad() const
{
    ClientDataSet *ds = DM1->AccRoundRpt;
    // 0 stands for no row; both drill-downs then do nothing.
    if (!ds->Active() || ds->IsEmpty())
        return 0;
    return ds->FieldByName(QStringLiteral("SanadNum")).AsInteger();
}

void TCustomerRoundRptForm1::N1Click()
{
    if (const int sanad = currentSanad())
        showInvoicesOf(sanad, false);
    // The focus returns to the party box whether or not a row was shown.
    DBLookupFrame11->Edit1->setFocus();
}

void TCustomerRoundRptForm1::N3Click()
{
    if (const int sanad = currentSanad())
        showVoucher(sanad);
}

} // namespace korvalis
