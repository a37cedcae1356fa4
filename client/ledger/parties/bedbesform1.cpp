/*
 * A report of accounts from DM1->BedBesQuery1, in one of two views. In the balances view the query
 * is opened with D1 set to 0; in the due view D1 is the working date less the days typed in Edit1.
 * The radio buttons choose debtors or creditors through a client-side filter. That filter also
 * keeps only accounts whose Coll belongs to the condition and, while the check box is on, only
 * marked rows. Every filter change recomputes the total from the filtered rows. prepare must run
 * before the window shows, because showEvent runs the first listing in the view it set, and done
 * removes the filter and closes the query.
 */
#include "client/ledger/parties/bedbesform1.h"

#include "client/ledger/parties/partyrules.h"
#include "client/ledger/reports/drilldowns.h"
#include "client/parts/report/totalsbar.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>
#include <algorithm>

namespace korvalis {

namespace {

const QString kCaptionBalances = QStringLiteral("بدهكاران و بستانكاران");
const QString kCaptionDue = QStringLiteral("سررسيد طرف حسابها");

} // namespace

TBedBesForm1::TBedBesForm1(QWidget *parent) : TReportForm(kCaptionBalances, parent)
{
    setObjectName(QStringLiteral("BedBesForm1"));
    ClientDataSet *ds = DM1->BedBesQuery1;
    ds->Close();
    // Selected is a one-character client-side field holding the mark that grid clicks toggle and
    // the marked-only filter tests. It is added while the query is closed.
    ds->addInternalField(QStringLiteral("Selected"), FieldType::String, 1);

    QGridLayout *top = topLayout();
    RadioButton1 = new QRadioButton(QStringLiteral("بدهكاران"), Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("بستانكاران"), Panel1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    top->addWidget(RadioButton1, 0, 0);
    top->addWidget(RadioButton2, 0, 1);
    Label1 = new QLabel(QStringLiteral("تسويه حساب"), Panel1);
    // Ten days is the starting period of the due view.
    Edit1 = new QLineEdit(QStringLiteral("10"), Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFixedWidth(60);
    Label1->setBuddy(Edit1);
    Label3 = new QLabel(QStringLiteral("روزه"), Panel1);
    top->addWidget(Label1, 0, 2);
    top->addWidget(Edit1, 0, 3);
    top->addWidget(Label3, 0, 4);
    top->setColumnStretch(5, 1);
    // Through the filter, Enter goes to print from the radio buttons and to the next control from
    // Edit1, and Edit1's focus changes close and reopen the query.
    Edit1->installEventFilter(this);
    RadioButton1->installEventFilter(this);
    RadioButton2->installEventFilter(this);

    bindGrid(ds,
             {{"Moien", u"شماره حساب", 100},
              {"MoienName", u"عنوان حساب", 260},
              {"S1", u"مبلغ", 160, ColumnFormat::Text, true, Qt::AlignLeft},
              {"Selected", u"انتخاب", 50, ColumnFormat::Text, true, Qt::AlignCenter}},
             {{"S1", "Expr1002"}});
    Panel2->addRow(QStringLiteral("مجموع :"), {"Label2"});
    CheckBox1 = new QCheckBox(QStringLiteral("فقط انتخاب شده ها"), Panel2);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    static_cast<QGridLayout *>(Panel2->layout())->addWidget(CheckBox1, 1, 3);

    BitBtn6 = addButton("BitBtn6", QStringLiteral("استخراج"));
    BitBtn1 = addButton("BitBtn1", QStringLiteral("چاپ"));
    BitBtn2 = addButton("BitBtn2", QStringLiteral("خروج"));
    // The list follows the side chosen, however it was chosen (mouse, keys,
    // an assistive tool): once, on the button that became checked.
    for (QRadioButton *side : {RadioButton1, RadioButton2})
        connect(side, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RadioButton1Click();
        });
    connect(Edit1, &QLineEdit::textEdited, this, [this] { TMB::CheckNum(Edit1); });
    connect(CheckBox1, &QCheckBox::toggled, this, &TBedBesForm1::CheckBox1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TBedBesForm1::BitBtn1Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TReportForm::exportGrid);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &QTableView::clicked, this, [ds] { report::toggleMark(*ds); });
    connect(DBGrid1, &QTableView::doubleClicked, this, &TBedBesForm1::DBGrid1DblClick);
}

TBedBesForm1::~TBedBesForm1() = default;

QLabel *TBedBesForm1::label2() const
{
    return Panel2->amount("Label2");
}

void TBedBesForm1::prepare(bool Balances, const QString &Prefix)
{
    m_balances = Balances;
    m_colls = collsOfCondition(Prefix);
    setWindowTitle(Balances ? kCaptionBalances : kCaptionDue);
    // Only the due view shows Edit1 and its labels, so showEvent's isVisible test also picks which
    // control gets the first focus.
    for (QWidget *w :
         {static_cast<QWidget *>(Edit1), static_cast<QWidget *>(Label1), static_cast<QWidget *>(Label3)})
        w->setVisible(!Balances);
}

void TBedBesForm1::ShowBedBes(bool Balances, QString Prefix)
{
    prepare(Balances, Prefix);
    exec();
}

void TBedBesForm1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    if (Edit1->isVisible())
        Edit1->setFocus();
    else
        RadioButton1->setFocus();
    // In the balances view this opens the query with D1 set to 0. In the due view the query is
    // still closed, so nothing is listed until Edit1 loses focus.
    announceCaption();
    RadioButton1Click();
}

void TBedBesForm1::done(int result)
{
    // The flag stops Edit1Exit from reopening the query when Edit1 loses focus as the window
    // closes.
    m_closing = true;
    DM1->BedBesQuery1->setFiltered(false);
    DM1->BedBesQuery1->Close();
    TReportForm::done(result);
}

bool TBedBesForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter anywhere other than Edit1 moves to the print button instead of pressing a default
        // button.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched != Edit1) {
            BitBtn1->setFocus();
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched == Edit1) {
            focusNextChild();
            return true;
        }
    } else if (watched == Edit1 && event->type() == QEvent::FocusIn) {
        // Entering Edit1 clears marked-only and closes the query, so the list stays empty while
        // the days are typed and refills only on leaving the box.
        uncheckMarkedOnly();
        DM1->BedBesQuery1->Close();
    } else if (watched == Edit1 && event->type() == QEvent::FocusOut) {
        Edit1Exit();
    }
    return TReportForm::eventFilter(watched, event);
}

// The window's own unchecking of "فقط انتخاب شده ها": the run that follows
// sets the list and the total.
void TBedBesForm1::uncheckMarkedOnly()
{
    const QSignalBlocker quiet(CheckBox1);
    CheckBox1->setChecked(false);
}

void TBedBesForm1::RadioButton1Click()
{
    uncheckMarkedOnly();
    Busy busy(this);
    ClientDataSet *ds = DM1->BedBesQuery1;
    // In the due view only Edit1Exit opens the query, so a closed query here means no days have
    // been accepted yet and nothing is listed.
    if (m_balances && !ds->Active()) {
        ds->ParamByName(QStringLiteral("D1")).setValue(0);
        ds->Open();
    }
    if (!ds->Active())
        return;
    // The side is copied into the filter when it is built, so it must be set before applyFilter. A
    // side change always drops marked-only, matching the check box just cleared.
    m_debtors = RadioButton1->isChecked();
    applyFilter(false);
    showTotal();
}

void TBedBesForm1::Edit1Exit()
{
    // The balances view ignores the days, and a closing window must not reopen the query.
    if (m_balances || m_closing)
        return;
    // A count of days that is no figure is refused where it stands.
    const std::optional<Figure> days = TMB::ReadFigure(Edit1, figures::whole);
    if (!days)
        return;
    Busy busy(this);
    ClientDataSet *ds = DM1->BedBesQuery1;
    ds->Close();
    // The days are capped at 1000000 before the int cast, so a figure such as 5000000000 still
    // converts within int range. D1 becomes the working date that many days back.
    ds->ParamByName(QStringLiteral("D1"))
        .setValue(SubDate(State.WorkingDate, int(std::min<qint64>(days->whole, 1000000))));
    ds->Open();
    RadioButton1Click();
}

void TBedBesForm1::applyFilter(bool markedOnly)
{
    ClientDataSet *ds = DM1->BedBesQuery1;
    // The lambda captures copies, so the filter keeps this call's values even if the members
    // change later.
    const QList<int> colls = m_colls;
    const bool debtors = m_debtors;
    ds->setFilter([colls, debtors, markedOnly](ClientDataSet &d) {
        // An empty list keeps every Coll; otherwise a row passes only when its Coll is listed.
        if (!colls.isEmpty() && !colls.contains(d.FieldByName(QStringLiteral("Coll")).AsInteger()))
            return false;
        const double sum = d.FieldByName(QStringLiteral("Expr1002")).AsFloat();
        // Debtors keep strictly positive sums and creditors strictly negative ones, so a zero
        // balance appears in neither view. The negated comparisons also drop a NaN sum.
        if (debtors ? !(sum > 0) : !(sum < 0))
            return false;
        return !markedOnly || d.FieldByName(QStringLiteral("Selected")).AsString() == report::kMark;
    });
    ds->setFiltered(true);
}

void TBedBesForm1::showTotal()
{
    // The amounts of S1 are the balances' absolute values.
    qint64 total = 0;
    ClientDataSet *ds = DM1->BedBesQuery1;
    Field &sum = ds->FieldByName(QStringLiteral("Expr1002"));
    // The total runs over the filtered rows only, adding absolute values. For example, sums of
    // 1200 and 300 give 1500, and in the creditors view -1200 and -300 also give 1500.
    for (ds->First(); !ds->Eof(); ds->Next())
        total += std::abs(roundAmount(sum.AsFloat()));
    // The scan leaves the cursor past the last row, so First puts it back on the first one.
    ds->First();
    label2()->setText(IntToStr1(total));
}

void TBedBesForm1::CheckBox1Click()
{
    ClientDataSet *ds = DM1->BedBesQuery1;
    // In the due view, a toggle before any days are accepted finds the query closed and changes
    // nothing.
    if (!ds->Active())
        return;
    applyFilter(CheckBox1->isChecked());
    showTotal();
}

void TBedBesForm1::DBGrid1DblClick()
{
    ClientDataSet *ds = DM1->BedBesQuery1;
    // The drill-down needs entry N83 to be offered and a current row. It opens the turnover of
    // that row's MoienNo.
    if (offered(QStringLiteral("N83")) && ds->Active() && !ds->IsEmpty())
        showTurnoverOf(ds->FieldByName(QStringLiteral("MoienNo")).AsInteger());
}

void TBedBesForm1::BitBtn1Click()
{
    QString first, second;
    headerLines(first, second);
    const QString side =
        RadioButton1->isChecked() ? QStringLiteral("بدهكاران") : QStringLiteral("بستانكاران");
    // The printed total is Label2's text as shown, so it matches the filtered list at print time.
    // The title adds the chosen side, and the last line carries the working date.
    printGrid({"S1"}, {label2()->text()}, first, windowTitle() + QStringLiteral(" - ") + side,
              QStringLiteral("در تاريخ ") + DateToStr1(State.WorkingDate));
}

} // namespace korvalis
