/*
 * Lists the detail accounts' turnover for the ledger account chosen in the two-level lookup. The
 * rows come from a dataset of the window's own, bound to provider DSP1 and command
 * MoienTafziliTurnover. Each run writes every row's rounded amount as a balance text into the
 * internal S1 field and totals those amounts into the panel. listPrint then reads the rows and
 * texts back for bedBesForm11. The popup entry and the "..." button both open the turnover of the
 * chosen ledger account.
 */
#include "client/ledger/reports/accmoientafzilirptform1.h"

#include "client/ledger/reports/accountlookups.h"
#include "client/ledger/reports/drilldowns.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/report/totalsbar.h"
#include "client/print/accountreports.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "common/core/numbers.h"

#include <QCursor>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace korvalis {

TAccMoienTafziliRptForm1::TAccMoienTafziliRptForm1(QWidget *parent)
    : TAccountListForm(QStringLiteral("وضعيت گردش حسابهاي تفضيلي"), parent)
{
    m_lookups = new AccountLookups(Panel1, topLayout(), 0, 0, "DBLookupFrame12", "DBLookupFrame11", true,
                                   QStringLiteral("حساب كل: "), QStringLiteral("معين:"));
    addRange(2);
    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    // Read out by what it opens, not as dots.
    SpeedButton1->setAccessibleName(QStringLiteral("وضعيت گردش يك حساب"));
    SpeedButton1->setToolTip(SpeedButton1->accessibleName());
    topLayout()->addWidget(SpeedButton1, 1, 6);
    setEnterMovesFocus(m_lookups->group()->Edit1);
    setEnterMovesFocus(m_lookups->ledger()->Edit1);

    // A dataset of the window's own, so that the shared scratch dataset
    // of the data module keeps its statement.
    m_rows = new ClientDataSet(QStringLiteral("MoienTafziliRows"), this);
    m_rows->setRemoteServer(&DM1->DCom1);
    m_rows->setProviderName(QStringLiteral("DSP1"));
    m_rows->setCommandText(QStringLiteral("MoienTafziliTurnover"));
    // S1 is a string field held on the client only, 25 characters wide. Each run writes its text
    // there, so the grid can show words beside the number.
    m_rows->addInternalField(QStringLiteral("S1"), FieldType::String, 25);
    bindGrid(m_rows,
             {{"Moien", u"شماره حساب", 100}, {"MoienName", u"عنوان حساب", 260}, {"S1", u"مبلغ", 120}});
    Panel2->addRow(QStringLiteral("مجموع :"), {"Label5"});
    addListButtons();
    addDrillDown({QStringLiteral("وضعيت گردش يك حساب"), {QStringLiteral("N83")}}, [this] {
        N1Click();
    })->setObjectName(QStringLiteral("N1"));
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { PopupMenu1->popup(QCursor::pos()); });
}

TAccMoienTafziliRptForm1::~TAccMoienTafziliRptForm1() = default;

void TAccMoienTafziliRptForm1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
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
    // A group is still required even though the rows are asked by ledger account.
    if (m_lookups->group()->Edit1->text().isEmpty()) {
        m_lookups->group()->Edit1->setFocus();
        return;
    }
    // Moien is bound from the lookup, so the rows are those of one ledger account.
    openRange(m_rows, {{"Moien", m_lookups->moien()}}, [this] {
        // The S1 column is set back to 120 after each open, the width it had at binding.
        DBGrid1->setColumnWidth(binding()->columnOf("S1"), 120);
        qint64 sum = 0;
        Field &amount = m_rows->FieldByName(QStringLiteral("Expr1002"));
        Field &shown = m_rows->FieldByName(QStringLiteral("S1"));
        for (m_rows->First(); !m_rows->Eof(); m_rows->Next()) {
            const qint64 s = roundAmount(amount.AsFloat());
            // Rows use the Keheh form of the balance words, while the total below uses the default
            // form. Rows 300 and -500 give a total of -200.
            shown.setValue(balanceText(s, BalanceWords::Keheh));
            sum += s;
        }
        // The walk leaves the dataset at its end, so it is moved back to the first row for the
        // grid.
        m_rows->First();
        Panel2->amount("Label5")->setText(balanceText(sum));
        BitBtn1->setFocus();
    });
}

void TAccMoienTafziliRptForm1::N1Click()
{
    // The turnover is shown for account 0 while MoienQuery2 is closed, otherwise for the lookup's
    // ledger account. Focus then returns to the group.
    showTurnoverOf(DM1->MoienQuery2->Active() ? m_lookups->moien() : 0);
    m_lookups->group()->Edit1->setFocus();
}

AccountListPrint TAccMoienTafziliRptForm1::listPrint() const
{
    AccountListPrint p;
    // The title carries the ledger account's name. The range comes from the edits' current texts,
    // so editing them after a run changes the printed range but not the rows.
    p.title = QStringLiteral("وضعيت گردش حسابهاي ") + m_lookups->ledger()->Edit1->text();
    p.total = Panel2->amount("Label5")->text();
    p.from = Edit1->text();
    p.to = Edit2->text();
    p.rows = listRows(m_rows, "S1");
    return p;
}

void TAccMoienTafziliRptForm1::BitBtn1Click()
{
    // A layout of this print's own: the all-groups list keeps its own.
    AccountListReport layout = bedBesForm11(listPrint());
    printDocument(layout);
}

} // namespace korvalis
