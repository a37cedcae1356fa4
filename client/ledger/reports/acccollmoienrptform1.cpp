/*
 * Lists the ledger accounts of the group chosen in the lookup, with their turnover over a date
 * range, from DM1.CollMoienQuery1. The Expr1002 column is summed into a balance text in the totals
 * panel, and the print carries that text. Running needs a group. A double click opens the current
 * account's turnover when the N83 entry is offered. done closes both queries the window uses.
 */
#include "client/ledger/reports/acccollmoienrptform1.h"

#include "client/ledger/reports/accountlookups.h"
#include "client/ledger/reports/drilldowns.h"
#include "client/parts/report/totalsbar.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace korvalis {

TAccCollMoienRptForm1::TAccCollMoienRptForm1(QWidget *parent)
    : TAccountListForm(QStringLiteral("وضعيت گردش كلي يك حساب كل"), parent)
{
    m_lookups = new AccountLookups(Panel1, topLayout(), 0, 0, "DBLookupFrame11", nullptr, false,
                                   QStringLiteral("حساب كل: "));
    addRange(2);
    setEnterMovesFocus(m_lookups->group()->Edit1);
    bindGrid(DM1->CollMoienQuery1,
             {{"Moien", u"شماره حساب", 100}, {"MoienName", u"عنوان حساب", 260}, {"S1", u"مبلغ", 200}},
             {{"S1", "Expr1002"}});
    DBGrid1->setToolTip(turnoverHint());
    Panel2->addRow(QStringLiteral("مجموع :"), {"Label5"});
    addListButtons();
    connect(DBGrid1, &QTableView::doubleClicked, this, &TAccCollMoienRptForm1::DBGrid1DblClick);
}

TAccCollMoienRptForm1::~TAccCollMoienRptForm1() = default;

void TAccCollMoienRptForm1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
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
    // Without a group the run stops and focus returns to the lookup, so the query is never opened
    // with an empty group.
    if (m_lookups->group()->Edit1->text().isEmpty()) {
        m_lookups->group()->Edit1->setFocus();
        return;
    }
    ClientDataSet *ds = DM1->CollMoienQuery1;
    // The total is computed in the callback given to openRange, which binds Coll to the chosen
    // group, from the rows the query then holds.
    openRange(ds, {{"Coll", m_lookups->coll()}}, [&] {
        // sumFields returns one sum per listed field; only Expr1002 is listed, so the first entry
        // is the whole total.
        const qint64 sum = report::sumFields(*ds, {QStringLiteral("Expr1002")}).constFirst();
        Panel2->amount("Label5")->setText(balanceText(sum));
        BitBtn1->setFocus();
    });
}

void TAccCollMoienRptForm1::DBGrid1DblClick()
{
    ClientDataSet *ds = DM1->CollMoienQuery1;
    // The drill-down needs both the N83 entry and a current row. SendMyState runs whether or not
    // it opened.
    if (offered(QStringLiteral("N83")) && ds->Active() && !ds->IsEmpty())
        showTurnoverOf(ds->FieldByName(QStringLiteral("MoienNo")).AsInteger());
    SendMyState(windowTitle());
}

void TAccCollMoienRptForm1::BitBtn1Click()
{
    QString first, second;
    headerLines(first, second);
    ClientDataSet *ds = DM1->CollMoienQuery1;
    // The range line reads D1 and D2 back from the query, so it describes the last run, not the
    // edits as they now stand.
    const QString line = report::accountRangeLine(
        QStringLiteral("وضعيت گردش   "), m_lookups->group()->Edit1->text(),
        ds->ParamByName(QStringLiteral("D1")).AsInteger(), ds->ParamByName(QStringLiteral("D2")).AsInteger());
    printGrid({"S1"}, {QStringLiteral("مجموع  ") + Panel2->amount("Label5")->text()}, first, windowTitle(),
              line);
}

} // namespace korvalis
