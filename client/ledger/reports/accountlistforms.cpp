/*
 * Implements the three turnover account lists and, a second time, the shared range and button
 * logic they inherit. Each constructor builds its top panel (lookups where needed, then the
 * range), binds the grid, adds the totals row, and calls addListButtons only after every button
 * that gets connected exists. Running a list goes through openRange, whose callback walks the
 * rows, totals them and fills the totals bar. Printing reads those totals back, together with the
 * range: either the dataset's D1 and D2 parameters or the edits' text. done closes the datasets
 * the window used and then lets the dialog finish.
 */
#include "client/ledger/reports/accountlistforms.h"

#include "client/ledger/reports/accountlookups.h"
#include "client/ledger/reports/drilldowns.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/report/totalsbar.h"
#include "client/print/accountreports.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"

#include <QCursor>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace korvalis {

namespace {

// Tooltip for the grids whose double click opens an account's turnover.
const QString kHint =
    QStringLiteral("به منظور مشاهده وضعيت گردش يك حساب، بر روي حساب مربوطه دو بار كليك نمائيد");

// The rows of a list for its printed layout: code, title, amount.
QList<QStringList> listRows(ClientDataSet *ds, const char *amount)
{
    QList<QStringList> rows;
    if (!ds->Active())
        return rows;
    for (ds->First(); !ds->Eof(); ds->Next())
        rows << QStringList{ds->FieldByName(QStringLiteral("Moien")).AsString(),
                            ds->FieldByName(QStringLiteral("MoienName")).AsString(),
                            ds->FieldByName(QLatin1String(amount)).AsString()};
    ds->First();
    return rows;
}

} // namespace

// ---- what the lists share ---------------------------------------------------------------

void TAccountListForm::addRange(int column)
{
    // Same column scheme as the other definition: label plus edit per date, so the button lands
    // four columns after `column`.
    Edit1 = addDateEdit("Edit1", QStringLiteral("از تاريخ:"), 0, column);
    Edit2 = addDateEdit("Edit2", QStringLiteral("تا تاريخ :"), 0, column + 2);
    BitBtn3 = new QPushButton(QStringLiteral("مشاهده"), Panel1);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    topLayout()->addWidget(BitBtn3, 0, column + 4);
    topLayout()->setColumnStretch(column + 5, 1);
}

void TAccountListForm::addListButtons(const std::function<void()> &more)
{
    BitBtn6 = addButton("BitBtn6", QStringLiteral("استخراج"));
    BitBtn1 = addButton("BitBtn1", QStringLiteral("چاپ"));
    if (more)
        more();
    BitBtn2 = addButton("BitBtn2", QStringLiteral("خروج"));
    // BitBtn3 must already exist here, which is why addRange has to come first.
    connect(BitBtn3, &QPushButton::clicked, this, &TAccountListForm::BitBtn3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TAccountListForm::BitBtn1Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TReportForm::exportGrid);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TAccountListForm::resetRange()
{
    Edit1->setDate(report::firstOfYear(State.WorkingDate));
    Edit2->setDate(State.WorkingDate);
}

void TAccountListForm::openRange(ClientDataSet *ds, const QList<std::pair<const char *, QVariant>> &params,
                                 const std::function<void()> &shown)
{
    int from = 0, to = 0;
    // A failed read leaves the dataset and its rows as they were.
    if (!readRange(Edit1, Edit2, from, to))
        return;
    Busy busy(this);
    // Closing first makes the parameter values below take effect on Open.
    ds->Close();
    for (const auto &[name, value] : params)
        ds->ParamByName(QLatin1String(name)).setValue(value);
    ds->ParamByName(QStringLiteral("D1")).setValue(from);
    ds->ParamByName(QStringLiteral("D2")).setValue(to);
    ds->Open();
    shown();
}

// ---- the ledger accounts of a group ---------------------------------------------------

TAccCollMoienRptForm1::TAccCollMoienRptForm1(QWidget *parent)
    : TAccountListForm(QStringLiteral("وضعيت گردش كلي يك حساب كل"), parent)
{
    // Group lookup only: withLedger is false and no ledger name is given. Its caption takes column
    // 0 and its frame column 1, which is why the range starts at column 2.
    m_lookups = new AccountLookups(Panel1, topLayout(), 0, 0, "DBLookupFrame11", nullptr, false,
                                   QStringLiteral("حساب كل: "));
    addRange(2);
    setEnterMovesFocus(m_lookups->group()->Edit1);
    // The third argument pairs the shown column S1 with Expr1002, in the same way
    // kRoundAllSortPairs pairs shown columns with their source fields.
    bindGrid(DM1->CollMoienQuery1,
             {{"Moien", u"شماره حساب", 100}, {"MoienName", u"عنوان حساب", 260}, {"S1", u"مبلغ", 200}},
             {{"S1", "Expr1002"}});
    DBGrid1->setToolTip(kHint);
    Panel2->addRow(QStringLiteral("مجموع :"), {"Label5"});
    addListButtons();
    connect(DBGrid1, &QTableView::doubleClicked, this, &TAccCollMoienRptForm1::DBGrid1DblClick);
}

TAccCollMoienRptForm1::~TAccCollMoienRptForm1() = default;

void TAccCollMoienRptForm1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    // The range goes back to the start of the working year each time the window is shown.
    resetRange();
    m_lookups->group()->Edit1->setFocus();
}

void TAccCollMoienRptForm1::done(int result)
{
    DM1->CollMoienQuery1->Close();
    DM1->CollQuery1->Close();
    TReportForm::done(result);
}

void TAccCollMoienRptForm1::BitBtn3Click()
{
    // Without a group name, nothing is queried and the focus goes back to the group box.
    if (m_lookups->group()->Edit1->text().isEmpty()) {
        m_lookups->group()->Edit1->setFocus();
        return;
    }
    ClientDataSet *ds = DM1->CollMoienQuery1;
    // The callback runs inside openRange before it returns, so capturing `ds` by reference is
    // enough. Coll comes from the group list's current row (0 when that list is closed or empty).
    openRange(ds, {{"Coll", m_lookups->coll()}}, [&] {
        // Only one field is summed, so constFirst is its total.
        const qint64 sum = report::sumFields(*ds, {QStringLiteral("Expr1002")}).constFirst();
        Panel2->amount("Label5")->setText(balanceText(sum));
        BitBtn1->setFocus();
    });
}

void TAccCollMoienRptForm1::DBGrid1DblClick()
{
    ClientDataSet *ds = DM1->CollMoienQuery1;
    // The turnover opens only when N83 is offered and a current row exists. SendMyState runs
    // either way.
    if (offered(QStringLiteral("N83")) && ds->Active() && !ds->IsEmpty())
        showTurnoverOf(ds->FieldByName(QStringLiteral("MoienNo")).AsInteger());
    SendMyState(windowTitle());
}

void TAccCollMoienRptForm1::BitBtn1Click()
{
    QString first, second;
    headerLines(first, second);
    ClientDataSet *ds = DM1->CollMoienQuery1;
    // The printed range comes from D1 and D2 of the last run, not from the edits, so it matches
    // the printed rows even if the dates were changed afterwards.
    const QString line = report::accountRangeLine(
        QStringLiteral("وضعيت گردش   "), m_lookups->group()->Edit1->text(),
        ds->ParamByName(QStringLiteral("D1")).AsInteger(), ds->ParamByName(QStringLiteral("D2")).AsInteger());
    printGrid({"S1"}, {QStringLiteral("مجموع  ") + Panel2->amount("Label5")->text()}, first, windowTitle(),
              line);
}

// ---- the detail accounts of a ledger account --------------------------------------------

TAccMoienTafziliRptForm1::TAccMoienTafziliRptForm1(QWidget *parent)
    : TAccountListForm(QStringLiteral("وضعيت گردش حسابهاي تفضيلي"), parent)
{
    // Group lookup at row 0 and ledger lookup at row 1. The frame names are passed in this order:
    // the first goes to the group frame, the second to the ledger frame.
    m_lookups = new AccountLookups(Panel1, topLayout(), 0, 0, "DBLookupFrame12", "DBLookupFrame11", true,
                                   QStringLiteral("حساب كل: "), QStringLiteral("معين:"));
    addRange(2);
    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    // Row 1, column 6 places the menu button under the run button, which addRange(2) put at row 0,
    // column 6.
    topLayout()->addWidget(SpeedButton1, 1, 6);
    setEnterMovesFocus(m_lookups->group()->Edit1);
    setEnterMovesFocus(m_lookups->ledger()->Edit1);

    // A dataset of the window's own, so that the shared scratch dataset
    // of the data module keeps its statement.
    m_rows = new ClientDataSet(QStringLiteral("MoienTafziliRows"), this);
    m_rows->setRemoteServer(&DM1->DCom1);
    m_rows->setProviderName(QStringLiteral("DSP1"));
    m_rows->setCommandText(QStringLiteral("MoienTafziliTurnover"));
    // S1 is an internal field filled per row in BitBtn3Click with the formatted amount. The bound
    // grid and listRows read this text, not the raw Expr1002.
    m_rows->addInternalField(QStringLiteral("S1"), FieldType::String, 25);
    bindGrid(m_rows,
             {{"Moien", u"شماره حساب", 100}, {"MoienName", u"عنوان حساب", 260}, {"S1", u"مبلغ", 120}});
    Panel2->addRow(QStringLiteral("مجموع :"), {"Label5"});
    addListButtons();
    // The drill-down runs N1Click; N1 is the object name it gets.
    addDrillDown({QStringLiteral("وضعيت گردش يك حساب"), {QStringLiteral("N83")}}, [this] {
        N1Click();
    })->setObjectName(QStringLiteral("N1"));
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { PopupMenu1->popup(QCursor::pos()); });
}

TAccMoienTafziliRptForm1::~TAccMoienTafziliRptForm1() = default;

void TAccMoienTafziliRptForm1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    // Of the three lists, only this one announces its caption on show.
    announceCaption();
    resetRange();
    m_lookups->group()->Edit1->setFocus();
}

void TAccMoienTafziliRptForm1::done(int result)
{
    m_rows->Close();
    DM1->CollQuery1->Close();
    TReportForm::done(result);
}

void TAccMoienTafziliRptForm1::BitBtn3Click()
{
    if (m_lookups->group()->Edit1->text().isEmpty()) {
        m_lookups->group()->Edit1->setFocus();
        return;
    }
    // Moien is the ledger list's current row, or 0 when that list is closed or empty.
    openRange(m_rows, {{"Moien", m_lookups->moien()}}, [this] {
        // The S1 column width is set back to 120 on every run.
        DBGrid1->setColumnWidth(binding()->columnOf("S1"), 120);
        qint64 sum = 0;
        Field &amount = m_rows->FieldByName(QStringLiteral("Expr1002"));
        Field &shown = m_rows->FieldByName(QStringLiteral("S1"));
        // Each row's Expr1002 is rounded, written into S1 as balance text, and added to the total.
        // For example, rows of 1500 and -200 show their own balance texts and give a total of 1300
        // in Label5.
        for (m_rows->First(); !m_rows->Eof(); m_rows->Next()) {
            const qint64 s = roundAmount(amount.AsFloat());
            shown.setValue(balanceText(s, BalanceWords::Keheh));
            sum += s;
        }
        // The walk ends at Eof, so the cursor is moved back to the first row for the grid.
        m_rows->First();
        Panel2->amount("Label5")->setText(balanceText(sum));
        BitBtn1->setFocus();
    });
}

void TAccMoienTafziliRptForm1::N1Click()
{
    // When the ledger list is not open, 0 is passed instead of an account number.
    showTurnoverOf(DM1->MoienQuery2->Active() ? m_lookups->moien() : 0);
    m_lookups->group()->Edit1->setFocus();
}

AccountListPrint TAccMoienTafziliRptForm1::listPrint() const
{
    AccountListPrint p;
    p.title = QStringLiteral("وضعيت گردش حسابهاي ") + m_lookups->ledger()->Edit1->text();
    p.total = Panel2->amount("Label5")->text();
    // The range is the edits' current text, not the parameters of the last run.
    p.from = Edit1->text();
    p.to = Edit2->text();
    // Only the formatted S1 text goes into the amount column, not Expr1002.
    p.rows = listRows(m_rows, "S1");
    return p;
}

void TAccMoienTafziliRptForm1::BitBtn1Click()
{
    // A layout of this print's own: the all-groups list keeps its own.
    AccountListReport layout = bedBesForm11(listPrint());
    printDocument(layout);
}

// ---- every group ------------------------------------------------------------------------

TAccCollRoundRpt1::TAccCollRoundRpt1(QWidget *parent)
    : TAccountListForm(QStringLiteral("وضعيت گردش حسابهاي كل"), parent)
{
    // There are no lookups here, so the range starts at column 0.
    addRange(0);
    // Leaving the "to" date triggers the run button.
    runOnLeaving(Edit2, BitBtn3);
    bindGrid(DM1->CollRoundQuery1,
             {{"Moien", u"شماره حساب", 100},
              {"MoienName", u"عنوان حساب", 260},
              {"S1", u"بدهکار", 150, ColumnFormat::Text, true, Qt::AlignLeft},
              {"S2", u"بستانکار", 150, ColumnFormat::Text, true, Qt::AlignLeft}},
             {{"S1", "Expr1002"}, {"S2", "Expr1002"}});
    DBGrid1->setToolTip(kHint);
    const QList<QLabel *> totals = Panel2->addRow(QString(), {"Label1", "Label4"});
    // Keeps Label1 and Label4 under the S1 and S2 columns. The lambda looks up their current
    // indices from the binding.
    Panel2->followColumns(
        DBGrid1,
        [this] {
            return QList<int>{binding()->columnOf("S1"), binding()->columnOf("S2")};
        },
        totals);
    // BitBtn4 is created inside `more`, so it sits between print and exit. It is connected only
    // after this call, because before it the pointer is unset.
    addListButtons([this] { BitBtn4 = addButton("BitBtn4", QStringLiteral("نمودار")); });
    connect(BitBtn4, &QPushButton::clicked, this, &TAccCollRoundRpt1::BitBtn4Click);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TAccCollRoundRpt1::DBGrid1DblClick);
}

TAccCollRoundRpt1::~TAccCollRoundRpt1() = default;

void TAccCollRoundRpt1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    resetRange();
    // Placeholder text in the totals until the first run.
    Panel2->fill(QStringLiteral("-----------------"));
    Edit1->setFocus();
}

void TAccCollRoundRpt1::done(int result)
{
    DM1->CollRoundQuery1->Close();
    TReportForm::done(result);
}

void TAccCollRoundRpt1::BitBtn3Click()
{
    ClientDataSet *ds = DM1->CollRoundQuery1;
    // No parameters beyond D1 and D2: every group is listed.
    openRange(ds, {}, [&] {
        // Each group's net turnover stands on one side.
        qint64 debit = 0, credit = 0;
        Field &sum = ds->FieldByName(QStringLiteral("Expr1002"));
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const qint64 s = roundAmount(sum.AsFloat());
            // Positive net turnover goes to debit. A negative one is negated into credit, and zero
            // adds nothing. For example, 500, -300 and 0 give a debit of 500 and a credit of 300.
            if (s > 0)
                debit += s;
            else
                credit -= s;
        }
        ds->First();
        Panel2->amount("Label1")->setText(IntToStr1(debit));
        Panel2->amount("Label4")->setText(IntToStr1(credit));
    });
}

void TAccCollRoundRpt1::DBGrid1DblClick()
{
    ClientDataSet *ds = DM1->CollRoundQuery1;
    if (!ds->Active() || ds->IsEmpty())
        return;
    // Opens the turnover of the group in the current row's Coll field.
    showGroupTurnoverOf(ds->FieldByName(QStringLiteral("Coll")).AsInteger());
    SendMyState(windowTitle());
}

AccountListPrint TAccCollRoundRpt1::listPrint() const
{
    ClientDataSet *ds = DM1->CollRoundQuery1;
    AccountListPrint p;
    p.title = QStringLiteral("وضعيت گردش حسابهاي كل");
    // The printed range is that of the last run, taken from D1 and D2.
    p.from = DateToStr1(ds->ParamByName(QStringLiteral("D1")).AsInteger());
    p.to = DateToStr1(ds->ParamByName(QStringLiteral("D2")).AsInteger());
    // Only the S1 text is printed as the amount. S2 is not part of these rows.
    p.rows = listRows(ds, "S1");
    return p;
}

void TAccCollRoundRpt1::BitBtn1Click()
{
    AccountListReport layout = bedBesForm11(listPrint());
    printDocument(layout);
}

void TAccCollRoundRpt1::BitBtn4Click()
{
    // The registry shows shared message 49 itself when the chart is not built.
    Windows().use(QStringLiteral("TChartForm1"), [this](QDialog &w) {
        // ShowChartFrom is looked up by name on the chart dialog at run time. Integer division by
        // 100 drops the last two decimal digits of each date value.
        QMetaObject::invokeMethod(&w, "ShowChartFrom", Q_ARG(int, Edit1->date() / 100),
                                  Q_ARG(int, Edit2->date() / 100));
    });
}

} // namespace korvalis
