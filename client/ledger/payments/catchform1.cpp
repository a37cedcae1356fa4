/*
 * Shows the active cash box's movements on the working date. FormShow reads the balance before
 * that day for the box's ledger and detail account. It then opens DM1's shared AccRoundRpt list
 * for that one day, filtered to the detail account. It writes a running balance text into each
 * row's "Mandeh" field and the closing figure into Label3. The refresh button reruns FormShow
 * after posting from the menu buttons. done closes the list and clears the filter, so the next
 * user of AccRoundRpt gets unfiltered rows.
 */
#include "client/ledger/payments/catchform1.h"

#include "client/ledger/reports/drilldowns.h"
#include "client/parts/grid/gridbinding.h"
#include "client/parts/menubuttoncolumn.h"
#include "client/parts/report/reportcore.h"
#include "client/print/generalprintform1.h"
#include "client/print/reportprinting.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "ui_catchform1.h"

#include <QApplication>
#include <QHeaderView>
#include <QSignalBlocker>

namespace korvalis {

namespace {

const QList<GridColumn> kCatchColumns = {
    {"Descr", u"شرح", 200},
    {"Bed", u"بدهكار", 110, ColumnFormat::Text, true, Qt::AlignLeft | Qt::AlignVCenter},
    {"Bes", u"بستانكار", 110, ColumnFormat::Text, true, Qt::AlignLeft | Qt::AlignVCenter},
    {"Mandeh", u"مانده", 170, ColumnFormat::Text, true, Qt::AlignLeft | Qt::AlignVCenter},
};

const QString kMandeh = QStringLiteral("Mandeh");

} // namespace

TCatchForm1::TCatchForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::CatchForm1>())
{
    ui->setupUi(this);
    ui->Label1->setText(SetWeek(State.WorkingDate) + DateToStr1(State.WorkingDate));
    buildMenuButtonColumn(ui->Panel1, {QStringLiteral("N176")});
    ClientDataSet *ds = DM1->AccRoundRpt;
    // AccRoundRpt is shared through DM1, so the field may already exist; it is added only when
    // missing.
    if (!ds->FindField(kMandeh))
        ds->addInternalField(kMandeh, FieldType::String, 25);
    m_binding = new GridBinding(ui->DBGrid1, ds, kCatchColumns, this);
    // Both amount columns sort by the signed Cost field.
    m_binding->sortOnTitleClick(
        {{QStringLiteral("Bed"), QStringLiteral("Cost")}, {QStringLiteral("Bes"), QStringLiteral("Cost")}});
    ui->DBGrid1->setAlternatingRowColors(true);
    ui->Label3->setLayoutDirection(Qt::LeftToRight);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TCatchForm1::BitBtn2Click);
    // The refresh button reruns the whole read, so amounts posted through the menu buttons show
    // up.
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TCatchForm1::FormShow);
}

TCatchForm1::~TCatchForm1() = default;

void TCatchForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    FormShow();
}

// The opening balance and the rows cover the one pair of the active cash
// box, its ledger account with its detail account.
void TCatchForm1::FormShow()
{
    const int moien = State.ActiveCashMoien;
    const int detail = State.ActiveCashTafzili;
    ClientDataSet *ds = DM1->AccRoundRpt;
    try {
        const DebitCredit before = mandehTo(State.WorkingDate - 1, moien, detail);
        ds->Close();
        ds->ParamByName(QStringLiteral("Moien")).setValue(moien);
        ds->ParamByName(QStringLiteral("D1")).setValue(State.WorkingDate);
        ds->ParamByName(QStringLiteral("D2")).setValue(State.WorkingDate);
        ds->ParamByName(QStringLiteral("Detail")).setValue(false);
        // Set before Open, so only rows of the box's detail account arrive.
        report::RowFilter filter;
        filter.detail = detail;
        report::applyFilter(*ds, filter);
        ds->Open();
        // The index is cleared so the running balance follows the rows in the order they arrived.
        ds->setIndexFieldNames(QString());
        m_binding->applyColumns();
        // A positive Cost adds to the debit side. Example: debit 500 and credit 200 before the day
        // give 300; a row with Cost -120 leaves 180, which that row shows and Label3 keeps if it
        // is last.
        qint64 balance = before.debit - before.credit;
        {
            const QSignalBlocker quiet(ds);
            Field &cost = ds->FieldByName(QStringLiteral("Cost"));
            Field &mandeh = ds->FieldByName(kMandeh);
            for (ds->First(); !ds->Eof(); ds->Next()) {
                balance += roundAmount(cost.AsFloat());
                mandeh.setValue(balanceText(balance, BalanceWords::Keheh));
                // Paint and timer events run during a long walk, while the user's clicks and keys
                // wait until it ends.
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
            ds->First();
        }
        m_binding->applyColumns();
        ui->Label3->setText(IntToStr1(balance));
    } catch (const std::exception &e) {
        // The error is logged and the window stays open with whatever had been read.
        AddException(QString::fromUtf8(e.what()));
    }
}

void TCatchForm1::BitBtn2Click()
{
    QString business;
    DM1->GetName(business);
    TGeneralPrintForm1 print(this);
    // The font size is asked only when the report output is not switched.
    print.AskFontSize = !reportOutputSwitched();
    try {
        print.CreateQuickRep(ui->DBGrid1, 10, State.Print.columnLines, State.Print.rowLines, QString(),
                             QString(), windowTitle(), QStringLiteral("وضعيت گردش حساب روزانه "), business,
                             State.Print.preview);
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

void TCatchForm1::done(int result)
{
    ClientDataSet *ds = DM1->AccRoundRpt;
    ds->Close();
    // An empty filter is set back before the list is left to other windows.
    report::applyFilter(*ds, {});
    TBaseForm::done(result);
}

} // namespace korvalis
