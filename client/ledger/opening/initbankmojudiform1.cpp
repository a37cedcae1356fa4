/*
 * Collects the opening balances of cash and bank accounts and posts them as opening voucher L2.
 * The base TOpeningBalanceForm moves from row to row and calls loadBoxes and storeBoxes, which
 * carry each balance between Edit1 and the client-only Mojudi field of DM1->Hesabha1. post
 * collects every row and passes the balances to openingVoucherRows with the bank descriptions. It
 * then sends the rows and marks the step in one guarded block.
 */
#include "client/ledger/opening/initbankmojudiform1.h"

#include "client/parts/grid/gridbinding.h"
#include "client/shell/dm1.h"
#include "ui_initbankmojudiform1.h"

namespace korvalis {

namespace {

const QString kMojudi = QStringLiteral("Mojudi");

const QList<GridColumn> kColumns{
    {"Moien", u"كد حساب", 70},
    {"MoienName", u"نام حساب", 220},
    {"Mojudi", u"موجودي", 130, ColumnFormat::Money},
};

} // namespace

TInitBankMojudiForm1::TInitBankMojudiForm1(QWidget *parent)
    : TOpeningBalanceForm(parent), ui(std::make_unique<Ui::InitBankMojudiForm1>())
{
    ui->setupUi(this);
    ui->Edit1->setMaxLength(18);
    wire(DM1->Hesabha1, ui->DBGrid1, ui->DBEdit1, {ui->Edit1},
         {ui->BitBtn1, ui->BitBtn2, ui->BitBtn3, ui->BitBtn4, ui->BitBtn5});
    // The typed balance lives with each row in the client only. The list
    // may be open from another window (the transfers'): a field is added to
    // a closed dataset, and showing opens it again.
    DM1->Hesabha1->Close();
    DM1->Hesabha1->addInternalField(kMojudi, FieldType::LargeInt);
    m_binding = new GridBinding(ui->DBGrid1, DM1->Hesabha1, kColumns, this);
}

TInitBankMojudiForm1::~TInitBankMojudiForm1() = default;

void TInitBankMojudiForm1::showEvent(QShowEvent *event)
{
    ClientDataSet *list = DM1->Hesabha1;
    readStep(QStringLiteral("L2"));
    list->Close();
    // The "%" pattern loads every account the query selects.
    list->ParamByName(QStringLiteral("X")).setValue(QStringLiteral("%"));
    list->Open();
    reload();
    TOpeningBalanceForm::showEvent(event);
}

void TInitBankMojudiForm1::loadBoxes()
{
    const bool any = !m_list->IsEmpty();
    ui->DBEdit1->setText(any ? m_list->FieldByName(QStringLiteral("MoienName")).AsString() : QString());
    // An empty list shows a blank name and a zero balance.
    ui->Edit1->setValue(any ? m_list->FieldByName(kMojudi).AsInt64() : 0);
    // The balance is selected, so typing replaces it.
    ui->Edit1->selectAll();
}

bool TInitBankMojudiForm1::storeBoxes()
{
    // Storing never refuses a value, so the base always moves on.
    m_list->FieldByName(kMojudi).setValue(ui->Edit1->value());
    return true;
}

bool TInitBankMojudiForm1::post()
{
    QList<OpeningBalance> balances;
    // Every row is included, zero balances too, with detail account 0.
    for (m_list->First(); !m_list->Eof(); m_list->Next())
        balances.append({m_list->FieldByName(QStringLiteral("Moien")).AsInteger(), 0,
                         m_list->FieldByName(kMojudi).AsInt64()});
    // The voucher rows and the step mark share one guarded block, so post returns false if either
    // throws.
    return saveGuarded([&] {
        sendPendingRows(openingVoucherRows(balances, bankRowDescr(), bankTotalDescr()));
        saveStep();
    });
}

} // namespace korvalis
