/*
 * Form for entering a new goods item. The constructor sets default units, ratios and prices and
 * wires the buttons. Every show and every successful save (through reset) fetch a fresh barcode
 * suggestion and refill the group list. The event filter handles Space in the barcode field and
 * the focus-out defaults. Saving reads the figures, builds a GoodsEntry, runs the checks with
 * server callbacks, asks for confirmation and then calls DM1->NewItem.
 */
#include "client/trade/items/newitemform1.h"

#include "client/parts/edits/numberedits.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/items/barcoderules.h"
#include "client/trade/tradedata.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/ui/code128.h"
#include "ui_newitemform1.h"

#include <QKeyEvent>

namespace korvalis {

namespace {

// Account number passed as MoienNo with each goods item saved here.
constexpr int kSalesRevenue = 1601;

QStringList unitSuggestions()
{
    return {QStringLiteral("بسته"), QStringLiteral("عدد"), QStringLiteral("دستگاه"), QStringLiteral("كارتن"),
            QStringLiteral("تخته")};
}

} // namespace

Tnewitemform1::Tnewitemform1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::newitemform1>())
{
    ui->setupUi(this);
    // Prices are never negative.
    for (MoneyEdit *price : {ui->Edit3, ui->Edit7})
        price->limit(0, false);
    // ComboBox2 is read as Unit1 and ComboBox1 as Unit2 by entry(), so both start on the same
    // unit.
    for (QComboBox *c : {ui->ComboBox1, ui->ComboBox2}) {
        c->addItems(unitSuggestions());
        c->setCurrentText(QStringLiteral("عدد"));
    }
    // Edit5 is the unit ratio (Div1), Edit2 the minimum, Edit6 the maximum and Edit4 the wholesale
    // minimum.
    for (QLineEdit *e : {ui->Edit5, ui->Edit2, ui->Edit6, ui->Edit4})
        e->setText(QStringLiteral("1"));
    ui->Edit3->setText(QStringLiteral("0"));
    ui->Edit7->setText(QStringLiteral("0"));
    ui->Edit9->setLayoutDirection(Qt::LeftToRight);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tnewitemform1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &Tnewitemform1::BitBtn3Click);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &Tnewitemform1::SpeedButton1Click);
    // The retail price is copied into the wholesale price as it changes.
    connect(ui->Edit3, &MoneyEdit::valueEdited, ui->Edit7, &MoneyEdit::setValue);
    // Also fires on the programmatic setText in showEvent, reset and the Space handler, so the
    // image follows every suggestion.
    connect(ui->Edit9, &QLineEdit::textChanged, this, &Tnewitemform1::drawBarcode);
    ui->Edit4->installEventFilter(this);
    ui->Edit9->installEventFilter(this);
    ui->ComboBox2->installEventFilter(this);
    setEnterMovesFocus(true);
    // Draws the initially empty field; showEvent replaces the text with a suggestion and the
    // signal redraws.
    drawBarcode();
}

Tnewitemform1::~Tnewitemform1() = default;

QString Tnewitemform1::nextSuggestedBarcode()
{
    // The server's next item ID is formatted by suggestedBarcode; a second call may return the
    // same text.
    return suggestedBarcode(DM1->call(u"GetNextItemID", {}).toLongLong());
}

// Div1 is taken as raw text here, while NewItem gets Edit5's value; the minimum (Edit2) is not
// part of the entry and is read only at save.
GoodsEntry Tnewitemform1::entry() const
{
    GoodsEntry e;
    e.ItemName = ui->Edit1->text();
    e.Model = ui->Edit8->text();
    e.Unit1 = ui->ComboBox2->currentText();
    e.Unit2 = ui->ComboBox1->currentText();
    e.Div1 = ui->Edit5->text();
    e.MaxNum = ui->Edit6->value();
    e.SelPrice = ui->Edit3->value();
    e.CollSelPrice = ui->Edit7->value();
    e.MinColl = ui->Edit4->value();
    e.BarCode = typedCode(ui->Edit9->text());
    return e;
}

void Tnewitemform1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // Re-read on each show, so the services button follows the current menu state.
    offerServices();
    // Name and model put into Edit1 and Edit8 by an opener are left untouched; only the barcode is
    // replaced.
    ui->Edit9->setText(nextSuggestedBarcode());
    // Selecting 0 leaves no group chosen unless some group carries TafziliNo 0, since findData
    // then returns -1.
    fillGroupList(ui->DBLookupComboBox1, 0);
    ui->Edit1->setFocus();
}

void Tnewitemform1::closeEvent(QCloseEvent *event)
{
    TBaseForm::closeEvent(event);
    // Resets after closing, so the next show starts from the default figures; the name in Edit1 is
    // kept.
    reset();
}

// The services button follows the main menu's "معرفي خدمات" (N152), that
// is the operator's access level.
void Tnewitemform1::offerServices()
{
    ui->BitBtn3->setEnabled(DM1->MenuItemEnabled(QStringLiteral("N152")));
}

void Tnewitemform1::reset()
{
    offerServices();
    for (QLineEdit *e : {ui->Edit5, ui->Edit2, ui->Edit6, ui->Edit4})
        e->setText(QStringLiteral("1"));
    // Prices become empty here, not "0" as in the constructor.
    ui->Edit3->clear();
    ui->Edit7->clear();
    ui->Edit8->setText(QStringLiteral("-"));
    ui->Edit9->setText(nextSuggestedBarcode());
    fillGroupList(ui->DBLookupComboBox1, 0);
    ui->Edit1->setFocus();
}

void Tnewitemform1::fillGroupList(QComboBox *groups, int select)
{
    groups->clear();
    auto list = statementDataSet(QStringLiteral("StGroupList"), QStringLiteral("StGroupList"));
    list->Open();
    for (list->First(); !list->Eof(); list->Next())
        groups->addItem(list->FieldByName(QStringLiteral("GroupName")).AsString(),
                        list->FieldByName(QStringLiteral("TafziliNo")).AsInteger());
    // findData gives -1 when no row carries `select`, so the list ends with no current item and
    // currentData() reads as 0.
    groups->setCurrentIndex(groups->findData(select));
}

void Tnewitemform1::drawBarcode()
{
    // Drawn from the text as typed; the saved barcode goes through typedCode instead.
    ui->Image1->setPixmap(QPixmap::fromImage(code128Image(ui->Edit9->text(), 56, 1)));
}

bool Tnewitemform1::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps the space out of the field; selectAll makes the next keystroke replace
    // the suggestion.
    if (watched == ui->Edit9 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        // Space fills in the suggested barcode and keeps it.
        ui->Edit9->setText(nextSuggestedBarcode());
        ui->Edit9->selectAll();
        return true;
    }
    // Focus-out events are not consumed and still reach the base filter.
    if (event->type() == QEvent::FocusOut) {
        if (watched == ui->Edit4) {
            ui->Edit4->setText(leftWholesaleMinimum(ui->Edit4->text()));
        } else if (watched == ui->ComboBox2 && ui->ComboBox1->currentText().isEmpty() &&
                   QApplication::focusWidget() == ui->ComboBox1) {
            ui->ComboBox1->setCurrentText(ui->ComboBox2->currentText());
            ui->Edit5->setText(QStringLiteral("1"));
        }
    }
    return TBaseForm::eventFilter(watched, event);
}

void Tnewitemform1::focus(ItemField field)
{
    // Indexed by ItemField, so the order must follow that enum's values; slot 0 holds no widget,
    // and a field of that value leaves the focus where it is.
    QWidget *const fields[] = {nullptr,   ui->Edit1, ui->Edit8, ui->ComboBox2, ui->ComboBox1, ui->Edit5,
                               ui->Edit6, ui->Edit3, ui->Edit7, ui->Edit4,     ui->Edit9};
    if (QWidget *w = fields[int(field)])
        w->setFocus();
}

void Tnewitemform1::BitBtn1Click()
{
    // Leaving the wholesale minimum for the button replaces a value too small.
    ui->Edit4->setText(leftWholesaleMinimum(ui->Edit4->text()));
    // A ratio, minimum, maximum, wholesale minimum or price that is no
    // figure is refused where it stands: nothing is saved.
    if (!figuresRead())
        return;
    const GoodsEntry e = entry();
    // The two callables ask the server whether the name and model pair or the barcode already
    // exist; firstFailingNewGoodsCheck decides whether they are called.
    const ItemCheck failed = firstFailingNewGoodsCheck(
        e, [&] { return DM1->ItemNameExist({.Name1 = e.ItemName, .Model = e.Model}); },
        [&] {
            return DM1->call(u"BarCodeExist", {{u"BarCode", e.BarCode}}).toBool();
        });
    // The first failing check shows its message and text, and the cursor goes to the offending
    // field.
    if (failed) {
        AnyCreateError(*failed.message, failed.text);
        focus(failed.field);
        return;
    }
    // Declining the named confirmation saves nothing and keeps the form as typed.
    if (!ClientCreateError(ClientMessage::SaveNamedQuestion, e.ItemName))
        return;
    // reset runs only when saveGuarded reports success, so after a failed save the typed values
    // stay for another try.
    if (saveGuarded([&] {
            DM1->NewItem({.ItemName = e.ItemName,
                          .Model = e.Model,
                          .Unit1 = e.Unit1,
                          .Unit2 = e.Unit2,
                          .Div1 = ui->Edit5->value(),
                          .Min = ui->Edit2->value(),
                          .Max = e.MaxNum,
                          .SelPrice = e.SelPrice,
                          .CollSelPrice = e.CollSelPrice,
                          .MinColl = e.MinColl,
                          .BarCode = e.BarCode,
                          .Kind = 1,
                          .MoienNo = kSalesRevenue,
                          .TafziliNo = ui->DBLookupComboBox1->currentData().toInt(),
                          .NumForBarCode = 1});
        }))
        reset();
}

void Tnewitemform1::BitBtn3Click()
{
    Windows().show(QStringLiteral("TNewKhadamatForm1"));
}

void Tnewitemform1::SpeedButton1Click()
{
    // The current group is remembered, the group form's AddRemove runs by name, and the list is
    // refilled and reselected; a group removed there leaves no selection.
    const int chosen = ui->DBLookupComboBox1->currentData().toInt();
    ui->DBLookupComboBox1->clear();
    Windows().use(QStringLiteral("TStGroupForm1"),
                  [](QDialog &w) { QMetaObject::invokeMethod(&w, "AddRemove"); });
    fillGroupList(ui->DBLookupComboBox1, chosen);
}

} // namespace korvalis
