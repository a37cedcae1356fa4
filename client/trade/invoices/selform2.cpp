/*
 * A quick sale window: a code typed in Edit3 is looked up, proposes a quantity and price, and
 * BitBtn1 stores the line as a row of the temporary invoice kQuickSaleFactNum on the server, which
 * the grid then reads back through the QuickSaleRows statement. SetSum totals those rows into the
 * base class's totals and the big label. Confirmation runs TInvoiceForm::confirmInvoice, which
 * calls back firstStop, askSave, post, afterSave, undoPost and saveFailed. The menu settings live
 * in the registry and are mirrored on the check boxes. FormShow resets everything on each shown
 * window; done runs FormClose, which writes two settings and closes the server side.
 */
#include "client/trade/invoices/selform2.h"

#include "client/parts/edits/amountwords.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/focuscolour.h"
#include "client/parts/edits/numberedits.h"
#include "client/parts/grid/gridbinding.h"
#include "client/shell/application.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/quicksale.h"
#include "client/trade/items/searchitemform1.h"
#include "client/trade/tradedata.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "common/ui/catalogue.h"
#include "common/ui/figureinput.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/core/registry.h"
#include "ui_selform2.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace korvalis {

namespace {

// The grid's columns: field, caption, width and, for quantities and money, their display format;
// the constructor hands them to GridBinding.
const GridColumn kColumns[] = {
    {"Name1", u"نام جنس", 120},
    {"Num1", u"مقدار", 55, ColumnFormat::Quantity},
    {"Unit1", u"واحد شمارش", 60},
    {"UnitPrice1", u"قيمت واحد", 80, ColumnFormat::Money},
    {"TotalPrice", u"قيمت كل", 80, ColumnFormat::Money},
    {"Descr", u"توضيحات", 120},
    {"StName", u"نام انبار", 80},
};

// Written into the party lookup each time FormShow starts a new invoice.
const QString kDefaultParty = QStringLiteral("متفرقه");
// Shown as the unit while no item is on the entry line; FormShow and NewRow put it back.
const QString kNoUnit = QStringLiteral("-------");
constexpr int kItemBoxLength = 100; // what the item box shows of the name

// False when there is no main window, so every option read this way is off without one.
bool mainOption(const char *entry)
{
    return MainForm && MainForm->itemChecked(QString::fromLatin1(entry));
}

} // namespace

// buildWidgets must run first: every binding below takes the control pointers it sets.
TSelForm2::TSelForm2(QWidget *parent) : TInvoiceForm(parent), ui(std::make_unique<Ui::SelForm2>())
{
    // A quick sale is paid in cash unless cheques are typed.
    readOptions = [] { return Options{}; };
    buildWidgets();
    // The header binding takes a balance field, a new-party button and a details label that this
    // form lacks, so invisible ones are made for it.
    auto *balance = new QLineEdit(this);
    auto *newParty = new QPushButton(this);
    auto *details = new QLabel(this);
    // In a dialog a push button is auto-default, so Enter could press this hidden button.
    newParty->setAutoDefault(false);
    for (QWidget *hidden : std::initializer_list<QWidget *>{balance, newParty, details})
        hidden->hide();
    bindHeader({DBLookupFrame11, balance, newParty, details});
    bindConfirm({BitBtn2, Edit1, nullptr, true, Edit2});
    bindTotals({{TotalsField::Total, Edit6},
                {TotalsField::Final, Edit7},
                {TotalsField::Adjustment, Edit8},
                {TotalsField::Cash, Edit9},
                {TotalsField::Cheque, Edit10},
                {TotalsField::Credit, Edit11}},
               Label11);

    // The rows are only read here; they change through server calls (NewSelDetTrash,
    // DelSelTrashRow), after which the dataset is reopened.
    m_rows = statementDataSet(QStringLiteral("QuickSaleRows"), QStringLiteral("QuickSaleRows"));
    m_binding = new GridBinding(DBGrid1, m_rows.get(), {std::begin(kColumns), std::end(kColumns)}, this);

    connect(BitBtn1, &QPushButton::clicked, this, &TSelForm2::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TSelForm2::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TSelForm2::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TSelForm2::BitBtn4Click);
    // A double-click takes a row back to the entry line (DBGrid1DblClick).
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TSelForm2::DBGrid1DblClick);
    // A check box enables its field and follows on its menu item, without
    // writing the setting.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        Edit4->setEnabled(on);
        // QAction::setChecked does not emit triggered, so this marks the menu item without
        // reaching settingClicked.
        setting("PN6")->setChecked(on);
    });
    connect(CheckBox2, &QCheckBox::toggled, this, [this](bool on) {
        Edit5->setEnabled(on);
        setting("PN7")->setChecked(on);
    });
    connect(CheckBox5, &QCheckBox::toggled, this, [this](bool on) { setting("PN5")->setChecked(on); });
    // The filter handles Delete in the grid, Enter, F2 and Space in Edit3, the focus of Edit4,
    // plus and minus in Edit5, and F3 in all of them.
    DBGrid1->installEventFilter(this);
    Edit3->installEventFilter(this);
    Edit4->installEventFilter(this);
    Edit5->installEventFilter(this);
    // The price and the money fields share one hint with the amount in
    // words under the field being typed; the field being typed is painted.
    for (MoneyEdit *money : {Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11}) {
        AmountWords::of(money)->setLabel(StaticText2);
        paintWhileFocused(money);
    }
    paintWhileFocused(Edit4);
    // Enter moves on to the next field in each of these controls.
    for (QWidget *w : std::initializer_list<QWidget *>{Edit1, Edit2, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9,
                                                       Edit10, Edit11, DBGrid1})
        setEnterMovesFocus(w);

    // "PintFactor" and "AskOk" as stored, checked when they cannot be read.
    Registry r;
    // Read once here; FormClose writes them back.
    for (const char *item : {"checkBox3", "CheckBox4"})
        setting(item)->setChecked(readQuickSaleSetting(r, *quickSaleSetting(item), true, true));
}

TSelForm2::~TSelForm2() = default;

// The form of selform2.ui, its controls under their names; what the file
// cannot say is set here.
void TSelForm2::buildWidgets()
{
    // setupUi builds the controls, which are then copied into the members the rest of the class
    // uses.
    ui->setupUi(this);
    Edit1 = ui->Edit1;
    Edit2 = ui->Edit2;
    takeFigure(Edit2, figures::whole);
    DBLookupFrame11 = ui->DBLookupFrame11;
    Edit3 = ui->Edit3;
    Edit13 = ui->Edit13;
    Label8 = ui->Label8;
    CheckBox1 = ui->CheckBox1;
    Edit4 = ui->Edit4;
    CheckBox2 = ui->CheckBox2;
    Edit5 = ui->Edit5;
    CheckBox5 = ui->CheckBox5;
    BitBtn1 = ui->BitBtn1;
    DBGrid1 = ui->DBGrid1;
    Edit6 = ui->Edit6;
    Edit7 = ui->Edit7;
    Edit8 = ui->Edit8;
    Edit9 = ui->Edit9;
    Edit10 = ui->Edit10;
    Edit11 = ui->Edit11;
    Label11 = ui->Label11;
    Edit12 = ui->Edit12;
    BitBtn2 = ui->BitBtn2;
    BitBtn3 = ui->BitBtn3;
    BitBtn4 = ui->BitBtn4;
    StaticText1 = ui->StaticText1;
    StaticText2 = ui->StaticText2;

    // A check box lays its caption out in the program's direction, not the
    // caption's: a right-to-left mark after the colon keeps the colon on the
    // left of the caption, where the labels have it, in either direction.
    for (QCheckBox *c : {CheckBox1, CheckBox2})
        c->setText(c->text() + QChar(0x200F));
    // The item box and the big total are displays on the fields' colour.
    for (QLabel *display : {Edit13, Edit12})
        display->setBackgroundRole(QPalette::Base);
    // The total is doubled plus four points, bold: a 9-point font becomes 22.
    QFont big = Edit12->font();
    big.setPointSize(big.pointSize() * 2 + 4);
    big.setBold(true);
    Edit12->setFont(big);
    QFont small = StaticText2->font();
    // The amount in words is shrunk to 85%: 10 points become 8.5.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    StaticText2->setFont(small);

    // The chosen id goes into Edit3 only when the search window could be used and returned one;
    // focus returns to Edit3 in either case.
    connect(ui->SpeedButton1, &QPushButton::clicked, this, [this] {
        QString id;
        if (Windows().use(QStringLiteral("TSearchItemForm1"),
                          [&id](QDialog &d) {
                              if (auto *form = qobject_cast<TSearchItemForm1 *>(&d))
                                  form->SearchItemID(id);
                          }) &&
            !id.isEmpty())
            Edit3->setText(id);
        Edit3->setFocus();
    });

    // One checkable action per catalogue entry, kept under its item name in m_settings, which
    // setting() reads.
    SettingPopup = new QMenu(this);
    SettingPopup->setObjectName(QStringLiteral("SettingPopup"));
    for (const QuickSaleSetting &s : quickSaleSettings()) {
        QAction *a = SettingPopup->addAction(QString::fromUtf16(s.caption));
        a->setObjectName(QString::fromLatin1(s.item));
        a->setCheckable(true);
        m_settings.insert(QString::fromLatin1(s.item), a);
        const char *item = s.item;
        // A click on an action is passed on by item name to settingClicked.
        connect(a, &QAction::triggered, this, [this, item](bool on) { settingClicked(item, on); });
    }
    connect(ui->SpeedButton3, &QToolButton::clicked, this, [this] { SettingPopup->popup(QCursor::pos()); });
    connect(ui->SpeedButton2, &QToolButton::clicked, this, [] {
        if (MainForm && MainForm->BuySelPopup)
            MainForm->BuySelPopup->popup(QCursor::pos());
    });
}

// Gives nullptr for a name that buildWidgets did not add; the callers use the result without a
// check, so each name they pass must be a catalogue item.
QAction *TSelForm2::setting(const char *item) const
{
    return m_settings.value(QString::fromLatin1(item));
}

// A menu item's click is written at once and applied.
void TSelForm2::settingClicked(const char *item, bool on)
{
    const QuickSaleSetting *s = quickSaleSetting(item);
    // An unknown name, or one that is not a menu item, is neither written nor applied.
    if (!s || !s->menuItem)
        return;
    Registry r;
    writeQuickSaleSetting(r, *s, on);
    const QString name = QString::fromLatin1(item);
    // PN1 to PN3 enable the party, the date and the number; PN5 to PN7 tick the check boxes, whose
    // handlers enable the quantity and price fields.
    if (name == u"PN1")
        DBLookupFrame11->setEnabled(on);
    else if (name == u"PN2")
        Edit1->setEnabled(on);
    else if (name == u"PN3")
        Edit2->setEnabled(on);
    else if (name == u"PN5")
        CheckBox5->setChecked(on);
    else if (name == u"PN6")
        CheckBox1->setChecked(on);
    else if (name == u"PN7")
        CheckBox2->setChecked(on);
}

// Reloads each menu item's stored value, its current state being the default when none can be
// read, then mirrors the check boxes.
void TSelForm2::SetAlarm()
{
    Registry r;
    // The key is made first, so the reads below find it.
    r.createKey(quickSaleSettingsKey());
    for (const QuickSaleSetting &s : quickSaleSettings()) {
        if (s.menuItem) {
            QAction *a = setting(s.item);
            a->setChecked(readQuickSaleSetting(r, s, a->isChecked()));
        }
    }
    CheckBox1->setChecked(setting("PN6")->isChecked());
    CheckBox2->setChecked(setting("PN7")->isChecked());
    CheckBox5->setChecked(setting("PN5")->isChecked());
    // Set explicitly: setChecked with an unchanged value emits no toggled, so the handlers would
    // not run.
    Edit4->setEnabled(CheckBox1->isChecked());
    Edit5->setEnabled(CheckBox2->isChecked());
}

void TSelForm2::showEvent(QShowEvent *event)
{
    TInvoiceForm::showEvent(event);
    // A spontaneous show comes from the window system, for example a restore after minimising;
    // only a show the program asks for starts a new invoice, so a restore keeps the entry.
    if (!event->spontaneous()) {
        FormShow();
        announceCaption();
    }
}

void TSelForm2::FormShow()
{
    DBLookupFrame11->Edit1->setText(kDefaultParty);
    SetAlarm();
    DBLookupFrame11->setEnabled(setting("PN1")->isChecked());
    Edit1->setDate(State.WorkingDate);
    Edit1->setEnabled(setting("PN2")->isChecked());
    try {
        // The number the server returns for FactNum -1 is shown in Edit2; on failure the message
        // is shown and Edit2 keeps its text.
        Edit2->setText(QString::number(
            DM1->call(u"ClearSeltrashFactor", {{u"FactNum", -1}, {u"DeleteDetails", false}}).toInt()));
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
    Edit2->setEnabled(setting("PN3")->isChecked());
    Edit3->clear();
    Edit4->clear();
    Edit5->clear();
    Edit13->clear();
    Label8->setText(kNoUnit);
    StaticText1->hide();
    EntryItemID = 0;
    clearTotals();
    RowsTotal = 0;
    // If openRows fails before it reads the server's next row number, NextRowNum stays 1 and the
    // rows stay closed.
    NextRowNum = 1;
    try {
        openRows();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
    SetSum();
    Edit3->setFocus();
}

// The next row number is read between Close and Open; a failure of the read leaves the rows
// closed.
void TSelForm2::openRows()
{
    m_rows->Close();
    NextRowNum = statementValue(QStringLiteral("QuickSaleNextRow")).toInt();
    m_rows->Open();
}

int TSelForm2::rowCount() const
{
    // A closed dataset counts as no rows, which firstStop turns into NoRows.
    return m_rows->Active() ? m_rows->RecordCount() : 0;
}

// Sums TotalPrice in 64 bits with the grid frozen, so it does not repaint per record, then returns
// the cursor to the first row; rows of 3600 and 500 give 4100 in Edit12.
void TSelForm2::SetSum()
{
    RowsTotal = 0;
    if (m_rows->Active()) {
        DBGrid1->setUpdatesEnabled(false);
        for (m_rows->First(); !m_rows->Eof(); m_rows->Next())
            RowsTotal += m_rows->FieldByName(QStringLiteral("TotalPrice")).AsInt64();
        m_rows->First();
        DBGrid1->setUpdatesEnabled(true);
    }
    setTotals(TotalsField::RowsTotal, RowsTotal);
    Edit12->setText(QStringLiteral("مبلغ كل: ") + IntToStr1(RowsTotal));
}

// ---- the entry line -------------------------------------------------------------

void TSelForm2::Edit3Enter()
{
    const QString code = Edit3->text().trimmed();
    // codeEnterAction decides from the code and the two check boxes: save, register at once, or
    // move on.
    switch (codeEnterAction(code, CheckBox1->isChecked(), CheckBox2->isChecked())) {
    case CodeEnter::Save:
        Edit3->clear();
        BitBtn2Click();
        return;
    case CodeEnter::RegisterRow:
        // The code is checked and, if valid, the row is added with the proposed quantity and
        // price.
        if (Edit3Exit())
            BitBtn1Click();
        return;
    case CodeEnter::MoveOn:
        if (code.isEmpty()) {
            // Enter on an empty line goes to the final amount.
            Edit7->setFocus();
            return;
        }
        if (!Edit3Exit())
            return;
        // Focus moves to the first of quantity and price that is enabled, else to the add button.
        if (CheckBox1->isChecked())
            Edit4->setFocus();
        else if (CheckBox2->isChecked())
            Edit5->setFocus();
        else
            BitBtn1->setFocus();
        return;
    }
}

bool TSelForm2::Edit3Exit()
{
    // The code as every window reads one: Persian digits as Latin ones.
    const QString code = typedCode(Edit3->text());
    try {
        QString name, model;
        int id = 0;
        DM1->GetCodeOrBarCodeInfo(code, name, model, id);
        // A figure the line holds for its item is kept: the price and the
        // quantity are proposed only for another item (or, the quantity,
        // another count of the code: a box of twelve) or an empty field.
        const bool sameItem = id > 0 && id == EntryItemID;
        // Set before the test, so an unknown code leaves 0 and BitBtn1Click stops at NoItem.
        EntryItemID = id;
        if (EntryItemID <= 0) {
            // With CheckBox5 the code is offered as a new item; false is still returned, so the
            // code must be entered again to use it.
            if (CheckBox5->isChecked())
                AddItem(code);
            else
                ClientCreateError(ClientMessage::InvalidCode);
            Edit3->setFocus();
            return false;
        }
        const CallResult info =
            DM1->call(u"GetItemInfo1", {{u"ItemID", EntryItemID}, {u"StorageNo", State.ActiveStorageNo}});
        // Kept for the MidPrice the row is stored with.
        EntryMidPrice = roundAmount(info.out<double>(u"MidP"));
        Label8->setText(info.out<QString>(u"Unit1"));
        if (!sameItem || Edit5->text().isEmpty())
            Edit5->setValue(roundAmount(info.out<double>(u"UnitPrice")));
        StaticText1->setText(QStringLiteral("موجودي:") + QLatin1Char(' ') +
                             QString::number(info.out<double>(u"Num1")));
        StaticText1->show();
        double perScan = DM1->call(u"NumForBarCode", {{u"BarCode", code}}).toDouble();
        // A count of 0 is read as one per scan.
        if (perScan == 0)
            perScan = 1.0;
        // A box code counting 12 proposes 12; the single code of the same item then counts 1,
        // which differs, so 1 replaces 12.
        if (!sameItem || perScan != m_codeCount || Edit4->text().isEmpty())
            Edit4->setValue(perScan);
        m_codeCount = perScan;
        // The item by its name and model, as the stock message names it.
        Edit13->setText(
            statementValue(QStringLiteral("QuickSaleItemName"), {{QStringLiteral("ItemID"), EntryItemID}})
                .toString()
                .left(kItemBoxLength));
        return true;
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
        Edit3->setFocus();
        return false;
    }
}

void TSelForm2::AddItem(const QString &code)
{
    // Without a message box no item can be asked for.
    if (!MB)
        return;
    QString name, model, price;
    const QString invalid = QStringLiteral("كد وارد شده معتبر نيست");
    // Name, model and price are asked in turn; giving up at any of them creates nothing.
    if (!MB->ReadCompleteInfo(name, QStringLiteral("نام جنس"), invalid, QStringLiteral("STRING")) ||
        !MB->ReadCompleteInfo(model, QStringLiteral("مدل"), invalid, QStringLiteral("STRING")) ||
        !MB->ReadCompleteInfo(price, QStringLiteral("قيمت"), QStringLiteral("اطلاعات"),
                              QStringLiteral("INTEGER")))
        return;
    const qint64 p = StrToInt1(price);
    const QString unit = QStringLiteral("عدد");
    // Both units are the same with ratio 1, both prices are the typed one, and the typed code is
    // the item's barcode, counting one per scan.
    DM1->NewItem({.ItemName = name,
                  .Model = model,
                  .Unit1 = unit,
                  .Unit2 = unit,
                  .Div1 = 1,
                  .Min = 1,
                  .Max = 1,
                  .SelPrice = p,
                  .CollSelPrice = p,
                  .MinColl = 1,
                  .BarCode = code,
                  .Kind = 0,
                  .MoienNo = 1601,
                  .TafziliNo = 0,
                  .NumForBarCode = 1});
}

void TSelForm2::BitBtn1Click()
{
    // A quantity or price that is no figure ("3,5") is refused where it
    // stands: no row is added.
    if (!Edit4->figureRead() || !Edit5->figureRead())
        return;
    try {
        QuickSaleLine line;
        line.ItemID = EntryItemID;
        line.Quantity = Edit4->value();
        line.UnitPrice = Edit5->value();
        // A stockCheck hook, when set, overrides the main window's option.
        line.CheckStock = stockCheck ? stockCheck() : mainOption("SelFrom2ItemNumCheck");
        // Stock is only fetched for an item that is checked and whose kind is not 0.
        if (line.ItemID > 0 && line.CheckStock) {
            line.KeepsStock = DM1->ItemKind(line.ItemID) != 0;
            if (line.KeepsStock) {
                line.Stock = DM1->call(u"GetItemMojudi",
                                       {{u"ItemID", line.ItemID}, {u"StorageNo", State.ActiveStorageNo}})
                                 .toDouble();
            }
        }
        // A field its check box has disabled cannot take focus, so Edit3 gets it.
        const auto focusOr = [this](QWidget *w) {
            (w->isEnabled() ? w : static_cast<QWidget *>(Edit3))->setFocus();
        };
        // The line's first failing check is reported and the field to correct is focused; only
        // None goes on.
        switch (firstFailingRowCheck(line)) {
        case RowStop::NoItem:
            ClientCreateError(ClientMessage::InvalidCode);
            Edit3->setFocus();
            return;
        case RowStop::NoQuantity:
            ClientCreateError(ClientMessage::FillEverything);
            focusOr(Edit4);
            return;
        case RowStop::ShortStock:
            ClientCreateError(ClientMessage::NotEnoughStockOrBalance, Edit13->text());
            focusOr(Edit4);
            return;
        case RowStop::NoPrice:
            ClientCreateError(ClientMessage::FillEverything);
            focusOr(Edit5);
            return;
        case RowStop::None:
            break;
        }
        // Stored at row NextRowNum of the temporary invoice, the prices as text.
        DM1->call(u"NewSelDetTrash", {{u"FactNum", kQuickSaleFactNum},
                                      {u"ItemID", EntryItemID},
                                      {u"StorageNo", State.ActiveStorageNo},
                                      {u"RowNum", NextRowNum},
                                      {u"ItemNum", line.Quantity},
                                      {u"UnitPrice", QString::number(line.UnitPrice)},
                                      {u"MidPrice", QString::number(EntryMidPrice)},
                                      {u"Descr", QString()}});
        // NewRow advances NextRowNum only after the server took the row; when the call throws, the
        // number is used again.
        NewRow();
        m_rows->Close();
        m_rows->Open();
        SetSum();
        Edit3->setFocus();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

// Empties the entry line for the next item and moves to the next row number.
void TSelForm2::NewRow()
{
    Edit3->clear();
    Edit4->clear();
    Edit5->clear();
    Edit13->clear();
    Label8->setText(kNoUnit);
    StaticText1->hide();
    EntryItemID = 0;
    Edit3->setFocus();
    ++NextRowNum;
}

// ---- the rows ----------------------------------------------------------------------

void TSelForm2::DBGrid1DeleteRow()
{
    // Nothing to delete in closed or empty rows.
    if (!m_rows->Active() || m_rows->IsEmpty())
        return;
    try {
        const QModelIndex current = DBGrid1->currentIndex();
        if (current.isValid())
            m_rows->setRecNo(current.row() + 1);
        removeCurrentRow(m_rows.get(), QStringLiteral("DelSelTrashRow"), {kQuickSaleFactNum});
        Edit3->setFocus();
        SetSum();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TSelForm2::DBGrid1DblClick()
{
    if (!m_rows->Active() || m_rows->IsEmpty())
        return;
    const QModelIndex current = DBGrid1->currentIndex();
    if (current.isValid())
        m_rows->setRecNo(current.row() + 1);
    // The row's ItemID, not the code once typed, goes to Edit3; quantity and price are proposed
    // again when the code is checked.
    Edit3->setText(m_rows->FieldByName(QStringLiteral("ItemID")).AsString());
    DBGrid1DeleteRow();
}

// ---- confirmation ------------------------------------------------------------------

// The confirmation (TInvoiceForm::confirmInvoice) as the quick sale has
// it: without rows nothing is saved (it would book an empty invoice and
// voucher under new numbers), question 11 by the setting CheckBox4, no
// party's cash account, the sale printed by the setting checkBox3.
void TSelForm2::BitBtn2Click()
{
    confirmInvoice();
}

ConfirmStop TSelForm2::firstStop()
{
    // A missing row is the only stop this window adds.
    return rowCount() == 0 ? ConfirmStop::NoRows : ConfirmStop::None;
}

QWidget *TSelForm2::stopFocus(ConfirmStop) const
{
    // Each stop focuses the entry line.
    return Edit3;
}

bool TSelForm2::askSave()
{
    // With CheckBox4 off no question is asked.
    return !setting("CheckBox4")->isChecked() || TInvoiceForm::askSave();
}

void TSelForm2::undoPost()
{
    // Outside the try: a failure here reaches the caller, while a failed reopen is only logged.
    DM1->call(u"CancelCheckInUpdates", {});
    try {
        m_rows->Close();
        m_rows->Open();
    } catch (const std::exception &e) {
        logFailure(e);
    }
}

void TSelForm2::saveFailed()
{
    // The totals are recomputed from the reopened rows.
    SetSum();
    Edit3->setFocus();
}

int TSelForm2::post()
{
    // The six amounts from totalsArgs come first; the temporary invoice is saved under the number
    // typed in Edit2, with no reseller, as a sale rather than a return.
    const int saved =
        DM1->call(u"NewSelFactor", totalsArgs(0) + QList<NamedArg>{{u"FactNum", kQuickSaleFactNum},
                                                                   {u"CID", partyCid()},
                                                                   {u"CName", typedParty()},
                                                                   {u"Date1", Edit1->date()},
                                                                   {u"ResellerMoien", 0},
                                                                   {u"ResellerCost", QStringLiteral("0")},
                                                                   {u"Rej", false},
                                                                   {u"CTafziliNO", 0},
                                                                   {u"Descr", QString()},
                                                                   {u"NewFactNum", typedNumber()}})
            .toInt();
    return saved;
}

void TSelForm2::afterSave(int saved)
{
    // Printing comes first, then FormShow opens the next invoice.
    if (setting("checkBox3")->isChecked())
        printSaved(saved);
    FormShow();
}

// The invoice is saved: a print that fails is logged.
void TSelForm2::printSaved(int saved)
{
    try {
        // N1 prints through the main window; otherwise the print window is used, if it is built.
        if (setting("N1")->isChecked()) {
            TMainForm::PrintFactor(saved);
        } else if (!Windows().isBuilt(QStringLiteral("TPrintFactorForm1"))) {
            if (MB)
                MB->CreateError(SharedMessage::NotBuilt, QString());
        } else {
            Windows().use(QStringLiteral("TPrintFactorForm1"), [saved](QDialog &d) {
                QMetaObject::invokeMethod(&d, "PrintFactor", Q_ARG(int, saved), Q_ARG(bool, true));
            });
        }
    } catch (const std::exception &e) {
        // Logged and not raised, so afterSave still reaches FormShow.
        AddException(
            QStringLiteral("Invoice %1 not printed: %2").arg(saved).arg(QString::fromUtf8(e.what())));
    }
}

void TSelForm2::BitBtn3Click()
{
    // Only a yes to the question drops the invoice.
    if (!ClientCreateError(ClientMessage::DropInvoiceQuestion))
        return;
    try {
        // The temporary invoice with its rows; FormShow follows even if this failed.
        DM1->call(u"ClearSeltrashFactor", {{u"FactNum", kQuickSaleFactNum}, {u"DeleteDetails", true}});
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
    FormShow();
}

void TSelForm2::BitBtn4Click()
{
    // A click that focused the button closes at once; Escape and other paths ask first.
    if (BitBtn4->hasFocus() || (MB && MB->CreateError(SharedMessage::LeaveWindowQuestion, windowTitle())))
        reject();
}

void TSelForm2::keyPressEvent(QKeyEvent *event)
{
    // Escape is routed through BitBtn4Click so the question is asked rather than QDialog closing
    // at once.
    if (event->key() == Qt::Key_Escape) {
        BitBtn4Click();
        return;
    }
    if (event->key() == Qt::Key_F3) {
        BitBtn2Click();
        return;
    }
    TInvoiceForm::keyPressEvent(event);
}

bool TSelForm2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit4 && event->type() == QEvent::FocusIn) {
        // Selected once the click that brought the focus has landed.
        QTimer::singleShot(0, Edit4, [this] {
            if (Edit4->hasFocus())
                Edit4->selectAll();
        });
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // F3 confirms from any watched control, as keyPressEvent does for the window.
        if (key->key() == Qt::Key_F3) {
            BitBtn2Click();
            return true;
        }
        if (watched == DBGrid1 && key->key() == Qt::Key_Delete) {
            DBGrid1DeleteRow();
            return true;
        }
        if (watched == Edit3) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                Edit3Enter();
                return true;
            }
            if (key->key() == Qt::Key_F2 || key->key() == Qt::Key_Space) {
                // Found by object name; the .ui file must keep a push button named SpeedButton1.
                findChild<QPushButton *>(QStringLiteral("SpeedButton1"))->click();
                return true;
            }
        }
        // Plus and minus in the price ask for a percentage to raise or lower it by; the key is
        // consumed either way, so neither sign is typed.
        if (watched == Edit5 && (key->text() == QLatin1String("+") || key->text() == QLatin1String("-"))) {
            const bool raise = key->text() == QLatin1String("+");
            QString typed;
            if (MB)
                MB->ReadCompleteInfo(typed,
                                     raise ? QStringLiteral("افزايش درصد") : QStringLiteral("كاهش درصد"),
                                     QStringLiteral("اعمال درصد فروش"), QStringLiteral("FLOAT"));
            // An entry readPercent cannot read leaves the price and brings the fill-everything
            // message.
            if (const std::optional<Percent> p = readPercent(typed))
                Edit5->setValue(percentPrice(Edit5->value(), *p, raise));
            else
                ClientCreateError(ClientMessage::FillEverything);
            return true;
        }
    }
    return TInvoiceForm::eventFilter(watched, event);
}

void TSelForm2::done(int result)
{
    // accept and reject both end in done, so settings are written and the server's invoice closed
    // whichever way the window ends.
    FormClose();
    TInvoiceForm::done(result);
}

void TSelForm2::FormClose()
{
    Registry r;
    for (const char *item : {"checkBox3", "CheckBox4"}) {
        QAction *a = setting(item);
        // A setting that cannot be written is shown checked again, the default the constructor
        // uses.
        if (!writeQuickSaleSetting(r, *quickSaleSetting(item), a->isChecked()))
            a->setChecked(true);
    }
    // The rows close before the server call, so a failed call leaves them closed; the failure is
    // only logged.
    m_rows->Close();
    try {
        DM1->call(u"CloseSelFactor", {});
    } catch (const std::exception &e) {
        logFailure(e);
    }
}

} // namespace korvalis
