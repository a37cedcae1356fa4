/*
 * Lets the operator change, hide and show again the goods and services of the data module's shared
 * item list, with the edits writing straight into its current record. Each current-row change
 * calls loadEdits, which fills the edits under m_loading so nothing loaded is written back. It
 * then calls Panel1Enter, which sets the edits up for a good or a service. Changes stay pending in
 * the list. Saving and hiding both post the current record and pass every changed record through
 * firstFailingChangedItem before anything is applied. The radio buttons filter the list to visible
 * or hidden items.
 */
#include "client/trade/items/itemmodifyform1.h"

#include "client/parts/edits/numberedits.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dm1.h"
#include "client/trade/items/newitemform1.h"
#include "client/trade/tradedata.h"
#include "client/trade/tradegrid.h"
#include "common/core/numbers.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/core/wire/client.h"
#include "ui_itemmodifyform1.h"

#include <QAction>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>

namespace korvalis {

namespace {

// Field names used by the filter, the menu, the searches and the statement lookups.
const QString kVisible = QStringLiteral("SVisible");
const QString kItemId = QStringLiteral("ItemID");

} // namespace

// m_items is the data module's StorageT, shared with the rest of the client. The form opens and
// closes it but does not delete it.
TItemModifyForm1::TItemModifyForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::ItemModifyForm1>()), m_items(DM1->StorageT)
{
    ui->setupUi(this);
    // Prices are never negative.
    for (MoneyEdit *price : {ui->DBEdit8, ui->DBEdit9})
        price->limit(0, false);
    new TradeGrid(ui->DBGrid1, m_items,
                  {{"ItemID", u"كد جنس"},
                   {"ItemName", u"نام جنس", 160},
                   {"Model", u"مدل", 100},
                   {"Unit1", u"واحد شمارش 1"},
                   {"Unit2", u"واحد شمارش 2"},
                   {"Div1", u"نسبت واحد", 0, ColumnFormat::Quantity},
                   {"MinNum", u"حداقل موجودي", 0, ColumnFormat::Quantity},
                   {"MaxNum", u"حد اكثر موجودي", 0, ColumnFormat::Quantity},
                   {"SelPrice", u"قيمت فروش خرده", 0, ColumnFormat::Money},
                   {"CollSelPrice", u"قيمت فروش عمده", 0, ColumnFormat::Money},
                   {"MinColl", u"حداقل فروش عمده", 0, ColumnFormat::Quantity}},
                  "SVisible");
    // Every move to another row, including those made by Locate, Next or the filter, refills the
    // edits.
    connect(m_items, &ClientDataSet::currentRowChanged, this, [this] { loadEdits(); });
    // The data module runs this whenever the current item changes.
    DM1->ItemModifyPanel1Enter = [this] {
        // A hidden window skips the set-up; showEvent runs it through loadEdits when the window
        // appears.
        if (isVisible())
            Panel1Enter();
    };

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_change = m_menu->addAction(QStringLiteral("تغيير"), this, &TItemModifyForm1::N1Click);
    m_hide = m_menu->addAction(QStringLiteral("حذف ظاهري"), this, &TItemModifyForm1::N2Click);
    m_show = m_menu->addAction(QStringLiteral("انصراف از حذف ظاهري"), this, &TItemModifyForm1::N3Click);
    m_change->setObjectName(QStringLiteral("N1"));
    m_hide->setObjectName(QStringLiteral("N2"));
    m_show->setObjectName(QStringLiteral("N3"));
    ui->DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // PopupMenu1Popup enables the three actions for the current item before the menu is shown at
    // the click point.
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        PopupMenu1Popup();
        m_menu->exec(ui->DBGrid1->viewport()->mapToGlobal(at));
    });

    // The edits write into the current item as they are typed.
    const std::pair<QLineEdit *, const char *> texts[] = {
        {ui->DBEdit1, "ItemName"}, {ui->DBEdit2, "Model"}, {ui->DBEdit3, "Unit1"}, {ui->DBEdit4, "Unit2"}};
    // textEdited fires only for typing, not for setText in loadEdits, so loading an item never
    // marks it changed.
    for (const auto &[edit, field] : texts)
        connect(edit, &QLineEdit::textEdited, this, [this, f = field](const QString &t) { write(f, t); });
    const std::pair<QuantityEdit *, const char *> quantities[] = {
        {ui->DBEdit5, "Div1"}, {ui->DBEdit6, "MinNum"}, {ui->DBEdit7, "MaxNum"}, {ui->DBEdit10, "MinColl"}};
    for (const auto &[edit, field] : quantities)
        connect(edit, &QuantityEdit::valueEdited, this, [this, f = field](double value) { write(f, value); });
    for (const auto &[edit, field] :
         {std::pair<MoneyEdit *, const char *>{ui->DBEdit8, "SelPrice"}, {ui->DBEdit9, "CollSelPrice"}}) {
        connect(edit, &MoneyEdit::valueEdited, this, [this, f = field](qint64 value) { write(f, value); });
        // While the words label is shown for a focused price, it follows each change of the text.
        connect(edit, &QLineEdit::textChanged, this, [this, e = edit] {
            if (ui->StaticText1->isVisible() && e->hasFocus())
                showWords(e);
        });
        // The filter shows the words label on focus in and hides it on focus out.
        edit->installEventFilter(this);
    }
    // activated fires only when the operator picks a group, not for the setCurrentIndex in
    // loadEdits.
    connect(ui->DBLookupComboBox1, &QComboBox::activated, this,
            [this] { write("TafziliNo", ui->DBLookupComboBox1->currentData().toInt()); });

    connect(ui->Edit1, &QLineEdit::textEdited, this, [this] { search(); });
    connect(ui->Edit2, &QLineEdit::textEdited, this, [this] { search(); });
    // The filter records keys typed in the search boxes and turns a click on the account labels
    // into BitBtn6Click.
    for (QWidget *w : {static_cast<QWidget *>(ui->Edit1), static_cast<QWidget *>(ui->Edit2),
                       static_cast<QWidget *>(ui->Label15), static_cast<QWidget *>(ui->Label16)})
        w->installEventFilter(this);
    // toggled fires both when RadioButton1 is checked and when it is unchecked, so a switch to
    // RadioButton2 also refilters.
    connect(ui->RadioButton1, &QRadioButton::toggled, this, [this] { applyFilter(); });
    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TItemModifyForm1::setPriceMode);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TItemModifyForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TItemModifyForm1::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TItemModifyForm1::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TItemModifyForm1::BitBtn4Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TItemModifyForm1::BitBtn6Click);
    setEnterMovesFocus(true);
}

TItemModifyForm1::~TItemModifyForm1()
{
    // DM1 can already be gone at destruction. Otherwise the callback is cleared so the data module
    // never calls into a destroyed form.
    if (DM1) {
        DM1->ItemModifyPanel1Enter = nullptr;
        m_items->Close();
    }
}

void TItemModifyForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // The group list is filled before loadEdits, so findData can select the current item's group.
    Tnewitemform1::fillGroupList(ui->DBLookupComboBox1, 0);
    // setChecked on an already checked button emits no toggled, so the filter is applied
    // explicitly.
    ui->RadioButton1->setChecked(true);
    applyFilter();
    if (!m_items->Active())
        m_items->Open();
    loadEdits();
    ui->Edit1->clear();
    ui->Edit2->clear();
    if (ui->CheckBox1->isChecked())
        ui->DBEdit8->setFocus();
    else
        ui->Edit1->setFocus();
}

void TItemModifyForm1::closeEvent(QCloseEvent *event)
{
    // Closing the list and clearing the groups leaves showEvent to open and refill both on the
    // next showing.
    m_items->Close();
    ui->DBLookupComboBox1->clear();
    TBaseForm::closeEvent(event);
}

int TItemModifyForm1::currentItem() const
{
    // 0 stands for no current item, either because the list is closed or because the filter leaves
    // it empty.
    return m_items->Active() && !m_items->IsEmpty() ? m_items->FieldByName(kItemId).AsInteger() : 0;
}

void TItemModifyForm1::loadEdits()
{
    // While this is set, write() ignores every edit signal.
    m_loading = true;
    const bool any = currentItem() != 0;
    const auto field = [this, any](const char *name) {
        return any ? m_items->FieldByName(QLatin1String(name)).Value() : QVariant();
    };
    ui->DBEdit11->setText(field("ItemID").toString());
    ui->DBEdit1->setText(field("ItemName").toString());
    ui->DBEdit2->setText(field("Model").toString());
    ui->DBEdit3->setText(field("Unit1").toString());
    ui->DBEdit4->setText(field("Unit2").toString());
    ui->DBEdit5->setValue(field("Div1").toDouble());
    ui->DBEdit6->setValue(field("MinNum").toDouble());
    ui->DBEdit7->setValue(field("MaxNum").toDouble());
    ui->DBEdit10->setValue(field("MinColl").toDouble());
    ui->DBEdit8->setValue(field("SelPrice").toLongLong());
    ui->DBEdit9->setValue(field("CollSelPrice").toLongLong());
    ui->DBLookupComboBox1->setCurrentIndex(ui->DBLookupComboBox1->findData(field("TafziliNo").toInt()));
    QString account;
    if (any)
        DM1->GetMoienName(field("MoienNo").toInt(), account);
    ui->Label16->setText(account);
    ui->Panel1->setEnabled(any);
    m_loading = false;
    // The reset makes Panel1Enter set the edits up again even when the same item stays current,
    // e.g. after CancelUpdates restored its Kind.
    m_setUpItem = -1;
    Panel1Enter();
}

void TItemModifyForm1::Panel1Enter()
{
    const int item = currentItem();
    // The set-up runs once per item. It includes a statement lookup, so repeated calls for the
    // same item return early.
    if (item == m_setUpItem)
        return;
    m_setUpItem = item;
    // A Kind below 1 marks a service: its second unit, ratio, stock limits and wholesale fields
    // are disabled, and its revenue account is shown.
    const bool service = item != 0 && m_items->FieldByName(QStringLiteral("Kind")).AsInteger() < 1;
    for (QWidget *w : std::initializer_list<QWidget *>{ui->DBEdit4, ui->DBEdit5, ui->DBEdit6, ui->DBEdit7,
                                                       ui->DBEdit9, ui->DBEdit10, ui->Label4, ui->Label5,
                                                       ui->Label6, ui->Label7, ui->Label9, ui->Label10})
        w->setEnabled(!service);
    for (QWidget *w : {static_cast<QWidget *>(ui->Label15), static_cast<QWidget *>(ui->Label16),
                       static_cast<QWidget *>(ui->BitBtn6)})
        w->setVisible(service);
    ui->Label8->setText(service ? QStringLiteral("مبلغ:") : QStringLiteral("قيمت فروش خرده:"));
    // The group of an item that a sales or purchase row uses is fixed.
    ui->DBLookupComboBox1->setEnabled(
        item != 0 && !statementValue(QStringLiteral("ItemInInvoices"), {{kItemId, item}}).isValid());
}

void TItemModifyForm1::write(const char *field, const QVariant &value)
{
    // With no current item, or while loading, nothing is written.
    if (m_loading || currentItem() == 0)
        return;
    // The first write puts the record in edit mode; it stays there until a Post.
    if (m_items->State() == DataSetState::Browse)
        m_items->Edit();
    m_items->FieldByName(QLatin1String(field)).setValue(value);
    // A service sells at one price.
    if (qstrcmp(field, "SelPrice") == 0 && m_items->FieldByName(QStringLiteral("Kind")).AsInteger() < 1)
        m_items->FieldByName(QStringLiteral("CollSelPrice")).setValue(value);
}

// RadioButton1 lists visible items and RadioButton2 hidden ones, by the SVisible flag.
void TItemModifyForm1::applyFilter()
{
    const bool visible = ui->RadioButton1->isChecked();
    m_items->setFilter(
        [visible](ClientDataSet &d) { return d.FieldByName(kVisible).AsBoolean() == visible; });
    m_items->setFiltered(true);
    // Filtering can move or remove the current row, so the edits are refilled.
    if (m_items->Active())
        loadEdits();
}

void TItemModifyForm1::setPriceMode(bool on)
{
    // In price mode Enter walks through the prices only; the other edits
    // still take a click.
    for (QWidget *w : std::initializer_list<QWidget *>{ui->DBEdit1, ui->DBEdit2, ui->DBEdit3, ui->DBEdit4,
                                                       ui->DBEdit5, ui->DBEdit6, ui->DBEdit7, ui->DBEdit10})
        w->setFocusPolicy(on ? Qt::ClickFocus : Qt::StrongFocus);
    // Turning price mode on moves focus to the retail price at once.
    if (on)
        ui->DBEdit8->setFocus();
}

void TItemModifyForm1::search()
{
    if (!m_items->Active())
        return;
    const QString name = ui->Edit1->text(), model = ui->Edit2->text();
    const LocateOptions partial(LocateOption::PartialKey);
    // Name and model together are matched when both are typed, otherwise whichever one is typed.
    // With both empty nothing is located and no completion runs.
    if (!name.isEmpty() && !model.isEmpty())
        m_items->Locate(QStringLiteral("ItemName;Model"), QVariantList{name, model}, partial);
    else if (!name.isEmpty())
        m_items->Locate(QStringLiteral("ItemName"), name, partial);
    else if (!model.isEmpty())
        m_items->Locate(QStringLiteral("Model"), model, partial);
    else
        return;
    // The box completed is the one with focus. The key comes from eventFilter, which records it
    // before textEdited fires, and the row is the one just located.
    QLineEdit *typed = ui->Edit1->hasFocus() ? ui->Edit1 : ui->Edit2;
    TMB::EditComplete(typed, m_lastKey,
                      typed == ui->Edit1 ? QStringLiteral("ItemName") : QStringLiteral("Model"), m_items,
                      m_items->RecNo() - 1);
}

void TItemModifyForm1::BitBtn1Click()
{
    // A match by name and model moves focus to the item's edits; otherwise focus goes back to the
    // name box.
    const bool found =
        m_items->Active() &&
        m_items->Locate(QStringLiteral("ItemName;Model"), QVariantList{ui->Edit1->text(), ui->Edit2->text()},
                        LocateOptions(LocateOption::PartialKey));
    if (found)
        ui->DBEdit1->setFocus();
    else
        ui->Edit1->setFocus();
}

bool TItemModifyForm1::locateBarcode(const QString &code)
{
    QString name, model;
    int item = 0;
    // The checks short-circuit: an empty code skips the lookup, and item 0 means no item has the
    // code. Locate searches only the filtered rows, so an item outside the chosen list is not
    // found.
    return !code.isEmpty() && DM1->GetCodeOrBarCodeInfo(code, name, model, item) && item != 0 &&
           m_items->Locate(kItemId, item);
}

void TItemModifyForm1::BitBtn2Click()
{
    bool ok = false;
    const QString code = QInputDialog::getText(this, QStringLiteral("جستجو توسط بارکد"),
                                               QStringLiteral("بارکد"), QLineEdit::Normal, QString(), &ok);
    if (ok)
        locateBarcode(code);
}

void TItemModifyForm1::focus(ItemField field)
{
    // The entries follow ItemField's order: None, Name, Model, Unit1, Unit2, Div1, MaxNum,
    // SelPrice, CollSelPrice, MinColl, BarCode. A new ItemField needs an entry here. None and
    // BarCode have no edit and move no focus.
    QWidget *const fields[] = {nullptr,     ui->DBEdit1, ui->DBEdit2, ui->DBEdit3,  ui->DBEdit4, ui->DBEdit5,
                               ui->DBEdit7, ui->DBEdit8, ui->DBEdit9, ui->DBEdit10, nullptr};
    if (QWidget *w = fields[int(field)])
        w->setFocus();
}

bool TItemModifyForm1::changedItemsPass()
{
    // Only the records with pending changes are checked.
    const QList<QVariantMap> changed = m_items->ChangedRecords();
    const ChangedItemCheck failed = firstFailingChangedItem(changed);
    if (failed.index < 0)
        return true;
    // The failing item is shown, from the other list when it is there.
    const QVariant item = changed.at(failed.index).value(kItemId);
    // A failing item may be in the other filtered list. Switching the radio button refilters
    // through applyFilter, and the item is located again.
    if (!m_items->Locate(kItemId, item)) {
        (ui->RadioButton1->isChecked() ? ui->RadioButton2 : ui->RadioButton1)->setChecked(true);
        m_items->Locate(kItemId, item);
    }
    // A negative index means every item passed, so here the check is known to hold a message.
    AnyCreateError(*failed.check.message, failed.check.text);
    focus(failed.check.field);
    return false;
}

void TItemModifyForm1::BitBtn3Click()
{
    // A figure refused as typed is stored as nothing.
    if (!figuresRead())
        return;
    // Nothing happens unless the list is open and the operator confirms saving.
    if (!m_items->Active() || !ClientCreateError(ClientMessage::SaveChangesQuestion))
        return;
    // This must be read before Post, which returns the list to browse mode.
    const bool currentChanged = m_items->State() != DataSetState::Browse && m_items->Modified();
    if (m_items->State() != DataSetState::Browse)
        m_items->Post();
    // Every changed item is checked before anything is applied.
    if (!changedItemsPass())
        return;
    if (currentChanged) {
        ClientCreateError(ClientMessage::ChangesSaved);
        // After a saved change the next item comes up, ready for the next price or name.
        m_items->Next();
        (ui->CheckBox1->isChecked() ? static_cast<QWidget *>(ui->DBEdit8) : ui->DBEdit1)->setFocus();
    }
    saveGuarded(
        [this] {
            // A positive result from ApplyUpdates counts the items the server left unchanged;
            // those stay pending.
            if (m_items->ChangeCount() > 0 && m_items->ApplyUpdates(-1) > 0)
                refusedItems();
        },
        {}, ClientMessage::FillEverything);
}

// The items the server did not change stay pending; the operator is told
// why the first was refused where the server said (another operator changed
// the item since the list was read), else that some were refused.
void TItemModifyForm1::refusedItems()
{
    // refusedItems is called only after a positive error count, so first() has an entry.
    const wire::Failure &failure = m_items->UpdateErrors().first().failure;
    if (failure.server > 0)
        throw ServerError(QStringLiteral("server"), failure);
    ClientCreateError(ClientMessage::SomeChangesRefused);
}

void TItemModifyForm1::BitBtn4Click()
{
    if (!m_items->Active() || !ClientCreateError(ClientMessage::DropChangesQuestion))
        return;
    // Every pending change is dropped and the edits show the stored values again.
    m_items->CancelUpdates();
    loadEdits();
}

void TItemModifyForm1::BitBtn6Click()
{
    if (currentItem() == 0)
        return;
    // The chooser is limited to accounts of the revenue group kind, passed as both bounds,
    // starting from the item's current account.
    const int moien = DM1->SelectMoien(m_items->FieldByName(QStringLiteral("MoienNo")).AsInteger(),
                                       kRevenueGroupKind, kRevenueGroupKind);
    write("MoienNo", moien);
    QString name;
    DM1->GetMoienName(moien, name);
    ui->Label16->setText(name);
    ui->BitBtn3->setFocus();
}

void TItemModifyForm1::PopupMenu1Popup()
{
    const int item = currentItem();
    const bool visible = item != 0 && m_items->FieldByName(kVisible).AsBoolean();
    m_change->setEnabled(item != 0);
    // Hiding is offered only for a visible item whose stock, asked of the server at each popup, is
    // at most 0.00001.
    m_hide->setEnabled(
        visible && itemHideable(statementValue(QStringLiteral("ItemStock"), {{kItemId, item}}).toDouble()));
    m_show->setEnabled(item != 0 && !visible);
}

void TItemModifyForm1::N1Click()
{
    ui->DBEdit1->setFocus();
}

void TItemModifyForm1::N2Click()
{
    const int item = currentItem();
    if (item == 0)
        return;
    // The stock is checked again on the click itself. If stock remains, the refusal names the
    // stock field.
    if (!itemHideable(statementValue(QStringLiteral("ItemStock"), {{kItemId, item}}).toDouble())) {
        MB->CreateError(SharedMessage::HasRow, QStringLiteral("موجودي"));
        return;
    }
    if (MB->CreateError(SharedMessage::DeleteQuestion, QString()))
        setVisibleMark(false);
}

void TItemModifyForm1::N3Click()
{
    if (currentItem() != 0 && MB->CreateError(SharedMessage::ShowAgainQuestion, QString()))
        setVisibleMark(true);
}

// Hiding and showing again are applied at once, and with them every change
// the list holds: those are checked first.
void TItemModifyForm1::setVisibleMark(bool visible)
{
    // The current record is posted so its pending edits are among those checked.
    if (m_items->State() != DataSetState::Browse)
        m_items->Post();
    if (!changedItemsPass())
        return;
    // The mark is written as one more change, and the apply sends it with every other pending
    // change.
    m_items->Edit();
    m_items->FieldByName(kVisible).setAsBoolean(visible);
    m_items->Post();
    saveGuarded([this] {
        if (m_items->ApplyUpdates(-1) > 0)
            refusedItems();
    });
    // The filter drops the item that was just hidden or shown, so the edits are refilled for the
    // new current row.
    loadEdits();
}

void TItemModifyForm1::showWords(QLineEdit *edit)
{
    QLabel *words = ui->StaticText1;
    // The label shows the text GetNum makes of the typed amount.
    words->setText(GetNum(StrToInt1(edit->text())));
    words->adjustSize();
    const QRect box(edit->mapTo(this, QPoint(0, 0)), edit->size());
    // The label sits under the edit's right edge, overlapping its bottom by 6 pixels, and is kept
    // from starting left of the window.
    words->move(std::max(0, box.right() - words->width()), box.bottom() - 6);
    words->raise();
    words->show();
}

bool TItemModifyForm1::eventFilter(QObject *watched, QEvent *event)
{
    const bool price = watched == ui->DBEdit8 || watched == ui->DBEdit9;
    if (price && event->type() == QEvent::FocusIn) {
        showWords(static_cast<QLineEdit *>(watched));
    } else if (price && event->type() == QEvent::FocusOut) {
        ui->StaticText1->hide();
    } else if ((watched == ui->Label15 || watched == ui->Label16) &&
               event->type() == QEvent::MouseButtonRelease) {
        BitBtn6Click();
        // The click on an account label is consumed, so the labels only open the chooser.
        return true;
    } else if ((watched == ui->Edit1 || watched == ui->Edit2) && event->type() == QEvent::KeyPress) {
        // The key is kept for search(), which runs on textEdited after this key press.
        m_lastKey = static_cast<QKeyEvent *>(event)->key();
        const bool enter = m_lastKey == Qt::Key_Return || m_lastKey == Qt::Key_Enter;
        // An empty name search goes on to the item's edits.
        if (enter && watched == ui->Edit1 && ui->Edit1->text().isEmpty()) {
            ui->DBEdit1->setFocus();
            return true;
        }
    }
    // Every other event, and every case above that did not return, goes on to the base form.
    return TBaseForm::eventFilter(watched, event);
}

} // namespace korvalis
