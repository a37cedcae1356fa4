/*
 * Builds the four-column trial balance form and sums its columns. BitBtn1Click picks the server
 * command from the scope radio buttons, fills the date and scope parameters of DM1->Taraz4 and
 * opens it. trialBalanceTotals then walks every row to fill the five totals labels, which
 * followColumns keeps under the grid's five amount columns. A double-click on a row, or the N1
 * drill-down, opens that row's account turnover through N1Click. done closes the lookup queries
 * and the server's datasets before the dialog ends.
 */
#include "client/ledger/reports/accroundrpt4form1.h"

#include "client/ledger/reports/accountlookups.h"
#include "client/ledger/reports/drilldowns.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/report/totalsbar.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "common/core/numbers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace korvalis {

namespace {

const QList<GridColumn> kRound4Columns{
    {"AccCode", u"شماره حساب", 110},
    {"ACCName", u"عنوان حساب", 220},
    {"Cost0", u"گردش از قبل", 160, ColumnFormat::Text, true, Qt::AlignLeft},
    {"Cost1", u"بدهكار", 130, ColumnFormat::Text, true, Qt::AlignLeft},
    {"Cost2", u"بستانكار", 130, ColumnFormat::Text, true, Qt::AlignLeft},
    {"Cost3", u"مانده بدهكار", 130, ColumnFormat::Text, true, Qt::AlignLeft},
    {"Cost4", u"مانده بستانكار", 130, ColumnFormat::Text, true, Qt::AlignLeft},
};
// kSumFields and kSumLabels are parallel: entry i of one is the grid column whose total sits in
// label i of the other, so Cost0's total goes to Label2 and Cost4's to Label1. The loops below and
// the sums array in BitBtn1Click rely on this order.
const QList<const char *> kSumFields{"Cost0", "Cost1", "Cost2", "Cost3", "Cost4"};
const QList<const char *> kSumLabels{"Label2", "Label5", "Label6", "Label7", "Label1"};
const QString kRound4Dashes = QStringLiteral("-----------------");

} // namespace

// Returns all zeros when the dataset is closed. Each amount is rounded before it is added, so the
// totals are sums of rounded values. Credit is subtracted, so a credit stored as a negative number
// totals positive. A row's balance is before + debit + credit and goes to the debit side when
// above zero, else to the credit side as its magnitude. Example: before 500, debit 300, credit
// -1000 gives balance -200, adding 1000 to credit and 200 to balanceCredit; a zero balance changes
// neither.
TrialBalanceTotals trialBalanceTotals(ClientDataSet &taraz4)
{
    TrialBalanceTotals t;
    if (!taraz4.Active())
        return t;
    Field &c0 = taraz4.FieldByName(QStringLiteral("Cost00"));
    Field &c1 = taraz4.FieldByName(QStringLiteral("Cost11"));
    Field &c2 = taraz4.FieldByName(QStringLiteral("Cost22"));
    for (taraz4.First(); !taraz4.Eof(); taraz4.Next()) {
        const qint64 before = roundAmount(c0.AsFloat()), debit = roundAmount(c1.AsFloat()),
                     credit = roundAmount(c2.AsFloat());
        const qint64 balance = before + debit + credit;
        t.before += before;
        t.debit += debit;
        t.credit -= credit;
        if (balance > 0)
            t.balanceDebit += balance;
        else
            t.balanceCredit -= balance;
    }
    // The walk leaves the cursor past the last row; returning to the first row leaves the grid at
    // the top after a run.
    taraz4.First();
    return t;
}

TAccRoundRpt4Form1::TAccRoundRpt4Form1(QWidget *parent)
    : TReportForm(QStringLiteral("وضعيت گردش يك حساب(تراز 4 ستوني)"), parent)
{
    resize(1100, 600);
    QGridLayout *top = topLayout();
    Edit1 = addDateEdit("Edit1", QStringLiteral("از تاريخ:"), 0, 0);
    Edit2 = addDateEdit("Edit2", QStringLiteral("تا تاريخ:"), 1, 0);
    RadioButton1 = new QRadioButton(QStringLiteral("حسابهاي كل"), Panel1);
    RadioButton2 = new QRadioButton(QStringLiteral("حسابهاي معين"), Panel1);
    RadioButton3 = new QRadioButton(QStringLiteral("حساب كل:"), Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton1->setChecked(true);
    top->addWidget(RadioButton1, 0, 2);
    top->addWidget(RadioButton2, 1, 2);
    top->addWidget(RadioButton3, 0, 3);
    // The third scope's caption names the group lookup beside it.
    m_lookups = new AccountLookups(Panel1, top, 0, 4, "DBLookupFrame11", nullptr, false, QString());
    m_lookups->group()->setAccessibleName(RadioButton3->text());
    CheckBox1 = new QCheckBox(QStringLiteral("تفضيلي"), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    top->addWidget(CheckBox1, 1, 4);
    BitBtn1 = new QPushButton(QStringLiteral("مشاهده"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    top->addWidget(BitBtn1, 1, 5);
    top->setColumnStretch(7, 1);
    runOnLeaving(Edit2, BitBtn1);
    // Choosing the one-group scope moves the focus straight to the group lookup's edit.
    connect(RadioButton3, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_lookups->group()->Edit1->setFocus();
    });

    bindGrid(DM1->Taraz4, kRound4Columns);
    DBGrid1->setAccessibleName(QStringLiteral("گردش حسابها (تراز 4 ستوني)"));
    DBGrid1->setToolTip(
        QStringLiteral("به منظور مشاهده وضعيت گردش يك حساب، بر روي حساب مربوطه دو بار كليك نمائيد"));
    const QList<QLabel *> totals = Panel2->addRow(QString(), kSumLabels);
    Panel2->setMinimumHeight(30);
    // The lambda maps each summed field to its current grid column, so the totals labels follow
    // the columns they total.
    Panel2->followColumns(
        DBGrid1,
        [this] {
            QList<int> under;
            for (const char *f : kSumFields)
                under << binding()->columnOf(f);
            return under;
        },
        totals);

    BitBtn6 = addButton("BitBtn6", QStringLiteral("استخراج"));
    BitBtn2 = addButton("BitBtn2", QStringLiteral("چاپ"));
    BitBtn3 = addButton("BitBtn3", QStringLiteral("خروج"));
    // The drill-down menu item and a double-click on the grid both run N1Click.
    addDrillDown({QStringLiteral("وضعيت گردش حساب"), {QStringLiteral("N83")}}, [this] {
        N1Click();
    })->setObjectName(QStringLiteral("N1"));
    connect(BitBtn1, &QPushButton::clicked, this, &TAccRoundRpt4Form1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TAccRoundRpt4Form1::BitBtn2Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TReportForm::exportGrid);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TAccRoundRpt4Form1::N1Click);
}

TAccRoundRpt4Form1::~TAccRoundRpt4Form1() = default;

void TAccRoundRpt4Form1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    Edit1->setDate(report::firstOfMonth(State.WorkingDate));
    Edit2->setDate(State.WorkingDate);
    Panel2->fill(kRound4Dashes);
    // On the dates: Tab from the "to" date runs the report.
    Edit1->setFocus();
}

void TAccRoundRpt4Form1::done(int result)
{
    DM1->MoienQuery2->Close();
    DM1->CollQuery1->Close();
    try {
        DM1->call(u"CloseDataSets", {});
    } catch (const std::exception &) {
        // Nothing stays open on the server that matters here.
    }
    TReportForm::done(result);
}

void TAccRoundRpt4Form1::BitBtn1Click()
{
    int from = 0, to = 0;
    if (!readRange(Edit1, Edit2, from, to))
        return;
    Busy busy(this);
    ClientDataSet *ds = DM1->Taraz4;
    // The dataset is closed and unfiltered before its command text and parameters change.
    ds->Close();
    ds->setFiltered(false);
    // RadioButton1 runs the group command with only the dates. The other two scopes share the
    // ledger command: Coll is 0 for RadioButton2 and the chosen group for RadioButton3, and Detail
    // is 1 when the detail box is checked.
    if (RadioButton1->isChecked()) {
        ds->setCommandText(QStringLiteral("Taraz4Coll"));
    } else {
        ds->setCommandText(QStringLiteral("Taraz4Moien"));
        ds->ParamByName(QStringLiteral("Coll")).setValue(RadioButton3->isChecked() ? m_lookups->coll() : 0);
        ds->ParamByName(QStringLiteral("Detail")).setValue(CheckBox1->isChecked() ? 1 : 0);
    }
    ds->ParamByName(QStringLiteral("D1")).setValue(from);
    ds->ParamByName(QStringLiteral("D2")).setValue(to);
    ds->Open();
    DBGrid1->setFocus();
    // Totals are taken after Open, from the rows just fetched; the sums array follows the order of
    // kSumLabels.
    const TrialBalanceTotals t = trialBalanceTotals(*ds);
    const qint64 sums[] = {t.before, t.debit, t.credit, t.balanceDebit, t.balanceCredit};
    for (int i = 0; i < kSumLabels.size(); ++i)
        Panel2->amount(kSumLabels.at(i))->setText(IntToStr1(sums[i]));
}

void TAccRoundRpt4Form1::N1Click()
{
    ClientDataSet *ds = DM1->Taraz4;
    if (!ds->Active() || ds->IsEmpty())
        return;
    // The row's AccNo is read as a group when RadioButton1 is checked and as a ledger account
    // otherwise, and the matching turnover view is opened.
    const int account = ds->FieldByName(QStringLiteral("AccNo")).AsInteger();
    if (RadioButton1->isChecked())
        showGroupTurnoverOf(account);
    else
        showTurnoverOf(account);
    SendMyState(windowTitle());
}

QString TAccRoundRpt4Form1::scopeTitle() const
{
    if (RadioButton1->isChecked())
        return QStringLiteral("وضعيت گردش حسابهاي كل");
    if (RadioButton2->isChecked())
        return QStringLiteral("وضعيت گردش حسابهاي معين");
    // The one-group title appends the text of the group lookup's edit.
    return QStringLiteral("وضعيت گردش حسابهاي معين ") + m_lookups->group()->Edit1->text();
}

void TAccRoundRpt4Form1::BitBtn2Click()
{
    QString name;
    DM1->GetName(name);
    QStringList texts;
    // The label texts are read in kSumLabels order, so each one lines up with the same entry of
    // kSumFields in printGrid.
    for (const char *l : kSumLabels)
        texts << Panel2->amount(l)->text();
    printGrid(kSumFields, texts, name, scopeTitle(), report::dateRangeLine(Edit1->text(), Edit2->text()));
}

} // namespace korvalis
