/*
 * Lets the operator pick one voucher from what the SelectSanad command returns for the filters
 * given to getSanadNum. getSanadNum stores its arguments, resets the result to -1 and runs the
 * dialog modally. showEvent then opens DM1->ClientDataSet3 with those stored values, so they must
 * be set before the window shows. BitBtn1Click keeps the chosen number only when chooserAccepts
 * the voucher's origin, and done closes the dataset on every exit.
 */
#include "client/ledger/vouchers/selectsanadform1.h"

#include "client/ledger/vouchers/voucherentry.h"
#include "client/parts/grid/gridbinding.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dm1.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/voucherorigin.h"
#include "ui_selectsanadform1.h"

namespace korvalis {

namespace {

const QList<GridColumn> kSanadColumns = {
    {"SanadNum", u"شماره سند"}, {"Date11", u"تاريخ"}, {"Cost", u"مبلغ"}, {"RowCount1", u"تعداد رديف"}};

} // namespace

TSelectSanadForm1::TSelectSanadForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::SelectSanadForm1>())
{
    ui->setupUi(this);
    new GridBinding(ui->DBGrid1, DM1->ClientDataSet3, kSanadColumns, this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TSelectSanadForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->DBGrid1, &QTableView::doubleClicked, this, &TSelectSanadForm1::BitBtn1Click);
}

TSelectSanadForm1::~TSelectSanadForm1() = default;

int TSelectSanadForm1::getSanadNum(int DebitColl, int OtherColl, int RowCount, int TopCount,
                                   bool AllowIssuedCheque)
{
    m_debitColl = DebitColl;
    m_otherColl = OtherColl;
    m_rowCount = RowCount;
    m_topCount = TopCount;
    m_allowIssuedCheque = AllowIssuedCheque;
    // Reset on each call so that cancelling, or an earlier choice, never leaks into the result.
    m_chosen = -1;
    exec();
    return m_chosen;
}

void TSelectSanadForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    ClientDataSet *ds = DM1->ClientDataSet3;
    ds->Close();
    // The command text and all four parameters are set on every showing, so each call queries with
    // its own filters.
    ds->setCommandText(QStringLiteral("SelectSanad"));
    ds->ParamByName(QStringLiteral("DebitColl")).setValue(m_debitColl);
    ds->ParamByName(QStringLiteral("OtherColl")).setValue(m_otherColl);
    ds->ParamByName(QStringLiteral("RowCount")).setValue(m_rowCount);
    ds->ParamByName(QStringLiteral("TopCount")).setValue(m_topCount);
    ds->Open();
    TMB::SetGridColumnWidths(ui->DBGrid1);
    ds->First();
    // The first row is selected only when there is one.
    if (!ds->IsEmpty())
        ui->DBGrid1->setCurrentIndex(ui->DBGrid1->model()->index(0, 0));
    ui->DBGrid1->setVisible(true);
    resize(width(), 331);
}

void TSelectSanadForm1::done(int result)
{
    DM1->ClientDataSet3->Close();
    TBaseForm::done(result);
}

void TSelectSanadForm1::BitBtn1Click()
{
    ClientDataSet *ds = DM1->ClientDataSet3;
    if (!ds->Active() || ds->IsEmpty())
        return;
    // Grid rows count from 0 and RecNo from 1, so grid row 2 becomes record 3.
    if (ui->DBGrid1->currentIndex().isValid())
        ds->setRecNo(ui->DBGrid1->currentIndex().row() + 1);
    // The dataset's first field is read as the voucher number, so the command's result must put
    // SanadNum first.
    const int sanad = ds->Fields().value(0)->AsInteger();
    const int origin = DM1->VoucherOrigin(sanad);
    if (chooserAccepts(origin, m_allowIssuedCheque)) {
        m_chosen = sanad;
        accept();
        return;
    }
    // A refused origin ends the dialog with -1, just as cancelling does.
    MB->CreateError(SharedMessage::VoucherHasOrigin, VoucherOriginText(origin));
    m_chosen = -1;
    reject();
}

} // namespace korvalis
