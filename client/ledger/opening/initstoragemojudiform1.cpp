/*
 * The opening-stock window over DM1->StorageT. It hands the items list, grid, name box, two entry
 * boxes and five buttons to the shared opening-balance walk, and limits the list to goods each
 * time it is shown. It moves Num and MidBuy between the current row and the boxes, and applies
 * every stored row through applyItems. Both storing and posting go through saveGuarded, whose
 * result decides whether the walk moves on or the window closes. The goods filter is set in
 * showEvent and removed in done, after the base class has already closed the list.
 */
#include "client/ledger/opening/initstoragemojudiform1.h"

#include "client/parts/grid/gridbinding.h"
#include "client/shell/dm1.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"
#include "platform/core/wire/client.h"
#include "ui_initstoragemojudiform1.h"

#include <cmath>
#include <stdexcept>

namespace korvalis {

namespace {

const QString kNum = QStringLiteral("Num");
const QString kMidBuy = QStringLiteral("MidBuy");

const QList<GridColumn> kColumns{
    {"ItemID", u"كد جنس", 60},
    {"Name", u"نام جنس", 220},
    {"Mojudi", u"موجودي", 110},
    {"MidBuy", u"قيمت خريد", 110, ColumnFormat::Money},
};

// Sends the list's changes; throws with the first refusal.
void applyItems(ClientDataSet *items)
{
    // An unchanged list sends nothing. Otherwise any positive count returned by ApplyUpdates
    // counts as a refusal, and the first entry of UpdateErrors becomes the thrown message.
    if (items->ChangeCount() > 0 && items->ApplyUpdates(-1) > 0)
        throw ServerError(QStringLiteral("server"), items->UpdateErrors().first().failure);
}

} // namespace

TInitStorageMojudiForm1::TInitStorageMojudiForm1(QWidget *parent)
    : TOpeningBalanceForm(parent), ui(std::make_unique<Ui::InitStorageMojudiForm1>())
{
    ui->setupUi(this);
    ui->Edit1->setMaxLength(18);
    ui->Edit2->setMaxLength(19);
    // The buttons go in the order previous, store, next, confirm, cancel. wire takes the fourth as
    // the confirm button that focus falls back to at the end of the list.
    wire(DM1->StorageT, ui->DBGrid1, ui->DBEdit1, {ui->Edit1, ui->Edit2},
         {ui->BitBtn1, ui->BitBtn2, ui->BitBtn3, ui->BitBtn4, ui->BitBtn5});
    wireSearch(ui->Edit3, QStringLiteral("ItemName"));
    m_binding = new GridBinding(ui->DBGrid1, DM1->StorageT, kColumns, this);
    m_binding->sortOnTitleClick();
}

TInitStorageMojudiForm1::~TInitStorageMojudiForm1() = default;

void TInitStorageMojudiForm1::showEvent(QShowEvent *event)
{
    // Reopening fetches the items afresh before the filter is set. First then puts the cursor on
    // the first goods row, and reload fills the boxes from it.
    m_list->Close();
    m_list->Open();
    // Goods only: services hold no stock.
    m_list->setFilter(
        [](ClientDataSet &d) { return d.FieldByName(QStringLiteral("Kind")).AsInteger() == 1; });
    m_list->setFiltered(true);
    m_list->First();
    reload();
    TOpeningBalanceForm::showEvent(event);
}

void TInitStorageMojudiForm1::done(int result)
{
    TOpeningBalanceForm::done(result);
    m_list->setFiltered(false);
}

void TInitStorageMojudiForm1::loadBoxes()
{
    const bool any = !m_list->IsEmpty();
    ui->DBEdit1->setText(any ? m_list->FieldByName(QStringLiteral("Name")).AsString() : QString());
    ui->Label4->setText(any ? m_list->FieldByName(QStringLiteral("Unit1")).AsString() : QString());
    // The quantity is shown rounded to three decimals. For example, 2.34567 becomes
    // round(2345.67)/1000 = 2.346.
    ui->Edit1->setValue(any ? std::round(m_list->FieldByName(kNum).AsFloat() * 1000) / 1000 : 0);
    ui->Edit2->setValue(any ? m_list->FieldByName(kMidBuy).AsInt64() : 0);
}

bool TInitStorageMojudiForm1::storeBoxes()
{
    // Edit and Post change only the client's copy; saveGuarded then sends it. On a refusal,
    // CancelUpdates drops the pending change, and the false result keeps the window on this row.
    m_list->Edit();
    m_list->FieldByName(kNum).setValue(ui->Edit1->value());
    m_list->FieldByName(kMidBuy).setValue(ui->Edit2->value());
    m_list->Post();
    return saveGuarded([this] { applyItems(m_list); }, [this] { m_list->CancelUpdates(); });
}

bool TInitStorageMojudiForm1::post()
{
    // A refused item posts nothing.
    if (!saveGuarded([this] { applyItems(m_list); }))
        return false;
    // The wait message is closed inside the save once the call returns, and by the failure handler
    // when the call throws, so it is not left up on either path.
    if (MB)
        MB->WaitMessage(QStringLiteral("لطفا چند لحظه صبر كنيد"));
    const bool saved = saveGuarded(
        [&] {
            // The server values the stock from the items as stored, and
            // writes the stock, the voucher and the flag in one transaction.
            DM1->call(u"SaveItemSanad", {{u"S", QStringLiteral("L6")}});
            if (MB)
                MB->close();
        },
        [] {
            if (MB)
                MB->close();
        });
    // True makes BitBtn4Click accept the window.
    return saved;
}

} // namespace korvalis
