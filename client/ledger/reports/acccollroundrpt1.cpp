/*
 * Lists every group's turnover from DM1.CollRoundQuery1 over a date range. Each row's net amount
 * is split into a debit total and a credit total, shown under the grid's S1 and S2 columns.
 * Leaving Edit2 runs the report. A double click opens the current group's ledger, and BitBtn4
 * opens a chart for the two edits' dates. listPrint builds the bedBesForm11 print from the query's
 * parameters and rows, so it reflects the last run rather than the edits.
 */
#include "client/ledger/reports/acccollroundrpt1.h"

#include "client/ledger/reports/drilldowns.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/report/totalsbar.h"
#include "client/print/accountreports.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace korvalis {

TAccCollRoundRpt1::TAccCollRoundRpt1(QWidget *parent)
    : TAccountListForm(QStringLiteral("وضعيت گردش حسابهاي كل"), parent)
{
    addRange(0);
    runOnLeaving(Edit2, BitBtn3);
    bindGrid(DM1->CollRoundQuery1,
             {{"Moien", u"شماره حساب", 100},
              {"MoienName", u"عنوان حساب", 260},
              {"S1", u"بدهکار", 150, ColumnFormat::Text, true, Qt::AlignLeft},
              {"S2", u"بستانکار", 150, ColumnFormat::Text, true, Qt::AlignLeft}},
             {{"S1", "Expr1002"}, {"S2", "Expr1002"}});
    DBGrid1->setToolTip(turnoverHint());
    // The totals row keeps to the S1 and S2 columns through followColumns, which asks the binding
    // for their current positions, so both sums stay under their columns.
    const QList<QLabel *> totals = Panel2->addRow(QString(), {"Label1", "Label4"});
    Panel2->followColumns(
        DBGrid1,
        [this] {
            return QList<int>{binding()->columnOf("S1"), binding()->columnOf("S2")};
        },
        totals);
    // BitBtn4 is created inside the callback so it takes its place among the list buttons. It is
    // connected only after addListButtons returns, because before that the member is unset.
    addListButtons([this] { BitBtn4 = addButton("BitBtn4", QStringLiteral("نمودار")); });
    connect(BitBtn4, &QPushButton::clicked, this, &TAccCollRoundRpt1::BitBtn4Click);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TAccCollRoundRpt1::DBGrid1DblClick);
}

TAccCollRoundRpt1::~TAccCollRoundRpt1() = default;

void TAccCollRoundRpt1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    resetRange();
    // The totals show dashes until a run fills them.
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
    openRange(ds, {}, [&] {
        // Each group's net turnover stands on one side.
        qint64 debit = 0, credit = 0;
        Field &sum = ds->FieldByName(QStringLiteral("Expr1002"));
        for (ds->First(); !ds->Eof(); ds->Next()) {
            // Each row is rounded before it is added, so the totals are sums of rounded amounts.
            // Rows 500, -300 and -200 give debit 500 and credit 500. A zero row adds nothing to
            // either total.
            const qint64 s = roundAmount(sum.AsFloat());
            if (s > 0)
                debit += s;
            else
                credit -= s;
        }
        // The walk leaves the query at its end, so it is moved back to the first row.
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
    // The group comes from the current row's Coll field, which is not among the grid's columns.
    showGroupTurnoverOf(ds->FieldByName(QStringLiteral("Coll")).AsInteger());
    SendMyState(windowTitle());
}

AccountListPrint TAccCollRoundRpt1::listPrint() const
{
    ClientDataSet *ds = DM1->CollRoundQuery1;
    AccountListPrint p;
    p.title = QStringLiteral("وضعيت گردش حسابهاي كل");
    p.from = DateToStr1(ds->ParamByName(QStringLiteral("D1")).AsInteger());
    p.to = DateToStr1(ds->ParamByName(QStringLiteral("D2")).AsInteger());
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
        // The slot is invoked by name, so the chart window must have ShowChartFrom taking two
        // ints. If it does not, invokeMethod returns false and nothing is shown.
        QMetaObject::invokeMethod(&w, "ShowChartFrom", Q_ARG(int, Edit1->date() / 100),
                                  Q_ARG(int, Edit2->date() / 100));
    });
}

} // namespace korvalis
