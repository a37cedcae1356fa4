/*
 * Builds a list of items and quantities to move out of the active storage and sends it to another
 * storage chosen by the operator. prepare runs on each show and after the list is emptied: it
 * fills the destination combo from the user's storages, has the server clear the transfer buffer
 * (invoice -1) and reloads the grid bound to DM1->SelDetail. BitBtn1 checks the entered item with
 * firstFailingTransferCheck and adds a row through NewSelDet, and Delete in the grid removes the
 * current row. BitBtn2 sends every row with SendItemTo and closes the window on success. done
 * closes the shared data sets and the server's buffer whatever the result.
 */
#include "client/trade/stock/moveitemform1.h"

#include "client/parts/grid/gridbinding.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/trade/stock/stockitementry.h"
#include "client/trade/stock/stockrules.h"
#include "common/core/errorlog.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "ui_moveitemform1.h"

#include <QKeyEvent>

namespace korvalis {

namespace {

// Each column gives the field, its header, its width and, for quantities, a display format.
const GridColumn kMoveColumns[] = {
    {"RowNum", u"رديف", 40},
    {"Name1", u"نام جنس", 240},
    {"Num1", u"مقدار", 80, ColumnFormat::Quantity},
    {"Unit1", u"واحد", 80},
};

// The open buffer's invoice number for a transfer list.
constexpr int kTransferList = -1;

} // namespace

TMoveItemForm1::TMoveItemForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::moveitemform1>())
{
    ui->setupUi(this);
    Entry = new StockItemEntry(ui->DBLookupFrame12, ui->DBLookupFrame13, ui->ComboBox1, ui->Edit4,
                               ui->StaticText1, this);
    // When the item name lookup is left empty, focus goes straight to the destination combo.
    Entry->onNameLeftEmpty = [this] { ui->DBLookupComboBox1->setFocus(); };
    m_binding = new GridBinding(ui->DBGrid1, DM1->SelDetail,
                                {std::begin(kMoveColumns), std::end(kMoveColumns)}, this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TMoveItemForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TMoveItemForm1::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TMoveItemForm1::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    ui->DBGrid1->installEventFilter(this);
    ui->DBLookupComboBox1->installEventFilter(this);
    setEnterMovesFocus(true);
}

TMoveItemForm1::~TMoveItemForm1() = default;

void TMoveItemForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    prepare();
}

void TMoveItemForm1::prepare()
{
    Entry->prepare();
    openUserStorage();
    ui->DBLookupComboBox1->clear();
    ClientDataSet *storages = DM1->UserStorage;
    // Each combo entry carries the storage number as its data, which destination() reads back.
    for (storages->First(); !storages->Eof(); storages->Next())
        ui->DBLookupComboBox1->addItem(storages->FieldByName(QStringLiteral("StName")).AsString(),
                                       storages->FieldByName(QStringLiteral("StorageNo")).AsInteger());
    // Every prepare empties the server's buffer, so reopening the window or BitBtn3 starts a new
    // list.
    DM1->call(u"ClearSelFactor", {{u"FactNum", kTransferList}});
    refreshList();
}

void TMoveItemForm1::refreshList()
{
    // Close then Open fetches the rows again after the server has changed them.
    DM1->SelDetail->Close();
    DM1->SelDetail->Open();
}

int TMoveItemForm1::destination() const
{
    // With no entry selected, currentData() is an invalid QVariant and toInt() gives 0.
    return ui->DBLookupComboBox1->currentData().toInt();
}

void TMoveItemForm1::BitBtn1Click()
{
    // Adding needs the item lookup open and the typed figures accepted; otherwise it returns
    // silently.
    if (!DM1->ItemQuery2->Active() || !figuresRead())
        return;
    if (!Entry->findItem()) {
        // No item matched: nothing is added, whatever the answer.
        Entry->askNewItem();
        return;
    }
    const int itemId = Entry->itemId();
    TransferRow row;
    // Stock is fetched only for an item not yet listed and a nonzero quantity; in every other case
    // row.stock is not set here before the checks.
    row.listed = DM1->SelItemExist(itemId);
    row.quantity = Entry->quantity();
    if (!row.listed && row.quantity != 0) {
        row.stock = DM1->call(u"GetItemMojudi", {{u"ItemID", itemId}, {u"StorageNo", State.ActiveStorageNo}})
                        .toDouble();
    }
    // The first failing check picks both the message and the field that gets focus. An existing
    // row sends focus to the item code; a stock shortfall names the item and its model and sends
    // focus to the quantity.
    if (const std::optional<ClientMessage> failed = firstFailingTransferCheck(row)) {
        switch (*failed) {
        case ClientMessage::RowExists:
            ClientCreateError(*failed);
            ui->DBLookupFrame12->Edit1->setFocus();
            return;
        case ClientMessage::NotEnoughStockOrBalance:
            ClientCreateError(*failed, Entry->name() + QLatin1Char(' ') + Entry->model());
            ui->Edit4->setFocus();
            return;
        default:
            ClientCreateError(*failed);
            ui->Edit4->setFocus();
            return;
        }
    }
    // Answering no saves nothing and keeps the entry as typed.
    if (!ClientCreateError(ClientMessage::SaveQuestion))
        return;
    if (!saveGuarded([&] {
            // RowNum is the shown row count plus one (three rows listed give 4), so the grid must
            // be reloaded after every add and delete, as refreshList does.
            DM1->call(u"NewSelDet", {{u"FactNum", kTransferList},
                                     {u"ItemID", itemId},
                                     {u"StorageNo", State.ActiveStorageNo},
                                     {u"RowNum", DM1->SelDetail->RecordCount() + 1},
                                     {u"ItemNum", row.quantity},
                                     {u"UnitPrice", QStringLiteral("0")},
                                     {u"MidPrice", Entry->midBuy()},
                                     {u"Descr", QString()}});
        }))
        return;
    // The entry is cleared and the list reloaded only after a successful save.
    Entry->clear();
    refreshList();
}

void TMoveItemForm1::deleteCurrentRow()
{
    ClientDataSet *list = DM1->SelDetail;
    if (!list->Active() || list->IsEmpty())
        return;
    // The current row is deleted by its RowNum, without a question.
    DM1->call(u"DelSelRow", {{u"RowNum", list->FieldByName(QStringLiteral("RowNum")).AsInteger()}});
    refreshList();
}

bool TMoveItemForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Delete acts on key release, and the event is consumed.
    if (watched == ui->DBGrid1 && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        deleteCurrentRow();
        return true;
    }
    // Focus arriving for any reason other than the popup itself opens the list; leaving out
    // PopupFocusReason keeps the popup from reopening when it closes and hands focus back.
    if (watched == ui->DBLookupComboBox1 && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        ui->DBLookupComboBox1->showPopup();
    return TBaseForm::eventFilter(watched, event);
}

void TMoveItemForm1::BitBtn2Click()
{
    const int to = destination();
    // Sending to the active storage itself is refused, and focus goes back to the destination.
    if (to == State.ActiveStorageNo) {
        ClientCreateError(ClientMessage::FillEverything);
        ui->DBLookupComboBox1->setFocus();
        return;
    }
    if (!ClientCreateError(ClientMessage::SaveQuestion))
        return;
    // The wait box closes before a failure's message 1 shows; the list stays.
    MB->WaitMessage(QStringLiteral("لطفا چند لحظه صبر كنيد"));
    // On failure the second callback closes the wait box; MB->close runs again below in both
    // cases, and only a successful send closes the window, so after a failure the list stays.
    const bool sent = saveGuarded(
        [&] {
            DM1->call(u"SendItemTo", {{u"StorageNo", to}});
        },
        [] { MB->close(); });
    MB->close();
    if (sent)
        accept();
}

void TMoveItemForm1::BitBtn3Click()
{
    if (ClientCreateError(ClientMessage::DropInvoiceQuestion))
        prepare();
}

void TMoveItemForm1::done(int result)
{
    // The data sets are closed first; a failing CloseSelFactor is only logged, so the remaining
    // closes and TBaseForm::done still run.
    for (ClientDataSet *ds : {DM1->SelDetail, DM1->ItemQuery1, DM1->ItemQuery2, DM1->CustomerQuery1})
        ds->Close();
    try {
        DM1->call(u"CloseSelFactor", {});
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    DM1->Formule->Close();
    DM1->UserStorage->Close();
    TBaseForm::done(result);
}

} // namespace korvalis
