/*
 * Runs the item entry line of trade windows. Leaving the item lookup may resolve a typed code or
 * barcode through the server. Entering the model reopens DM1->ItemQuery2 for the typed item name,
 * and leaving it fills the unit list and Div1 from that query's current record. While the quantity
 * has focus, it shows a stock hint from the server; the frame drives this by filtering focus
 * events on its fields. The add button checks the typed figures and the query state before handing
 * the row to OnRowClicked.
 */
#include "client/parts/items/selectitem.h"

#include "client/parts/edits/focuscolour.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "ui_selectitem.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

namespace korvalis {

namespace {

// Reads a field of ItemQuery2's current record as text; gives an empty string while the query is
// closed or has no rows, so callers need not check it first.
QString itemField(const char *name)
{
    ClientDataSet *q = DM1->ItemQuery2;
    if (!q->Active() || q->IsEmpty())
        return QString();
    return q->FieldByName(QString::fromLatin1(name)).AsString();
}

} // namespace

void upperCaseInput(QLineEdit *edit)
{
    // textEdited fires only on the operator's edits, not on setText, so the setText below does not
    // run this handler again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // setText puts the caret at the end, so its place is saved and restored; upper-casing
        // keeps the length of most text, so the same place still fits.
        const int caret = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(caret);
    });
}

QString stockHint(double stock)
{
    // Rounding to thousandths before the fixed three-decimal text lets the zeros be chopped: 1.5
    // gives "1.500" then "1.5", and 2 gives "2.000", "2." and then "2".
    QString number = QString::number(std::round(stock * 1000) / 1000, 'f', 3);
    while (number.endsWith(u'0'))
        number.chop(1);
    if (number.endsWith(u'.'))
        number.chop(1);
    // A tiny negative stock such as -0.0001 rounds to negative zero and reads "-0.000", which the
    // chops leave as "-0".
    if (number == QLatin1String("-0"))
        number = QStringLiteral("0");
    return QStringLiteral("موجودي ") + number + QStringLiteral("   ");
}

TSelectItem::TSelectItem(QWidget *parent) : QFrame(parent), ui(std::make_unique<Ui::SelectItem>())
{
    ui->setupUi(this);
    // The hint label is made in code, not in the form; it ignores the mouse so that clicks reach
    // the fields it lies over.
    StaticText2 = new QLabel(this);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    StaticText2->setAutoFillBackground(true);
    StaticText2->setFrameShape(QFrame::Box);
    StaticText2->hide();
    StaticText2->setAttribute(Qt::WA_TransparentForMouseEvents);

    upperCaseInput(ui->DBLookupFrame12->Edit1);
    upperCaseInput(ui->DBLookupFrame13->Edit1);
    upperCaseInput(ui->Edit13);

    ui->DBLookupFrame12->OnPanel1Exit = [this] { DBLookupFrame12Panel1Exit(); };
    // Exceptions from reopening the model query are logged rather than left to escape the lookup's
    // callback.
    ui->DBLookupFrame13->OnPanel1Enter = [this] {
        try {
            DBLookupFrame13Enter();
        } catch (const std::exception &e) {
            AddException(QString::fromUtf8(e.what()));
        }
    };
    ui->DBLookupFrame13->OnPanel1Exit = [this] { DBLookupFrame13Panel1Exit(); };
    // The frame watches focus on each of these fields to paint the one being edited and to show or
    // hide the stock hint for the quantity.
    for (QWidget *field : fields())
        field->installEventFilter(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TSelectItem::BitBtn1Click);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TSelectItem::SpeedButton1Click);
}

TSelectItem::~TSelectItem() = default;

QList<QWidget *> TSelectItem::fields() const
{
    return {ui->DBLookupFrame12->Edit1,
            ui->DBLookupFrame13->Edit1,
            ui->Edit4,
            ui->ComboBox1,
            ui->Edit5,
            ui->Edit13};
}

void TSelectItem::Init()
{
    // Item names are keyed and listed by ItemName from ItemQuery1; models come from ItemQuery2,
    // keyed by ItemID and listed by Model.
    TDBLookupComboBox *names = ui->DBLookupFrame12->DBLookupComboBox1;
    names->ListSource = DM1->ItemQuery1;
    names->KeyField = QStringLiteral("ItemName");
    names->ListField = QStringLiteral("ItemName");
    TDBLookupComboBox *models = ui->DBLookupFrame13->DBLookupComboBox1;
    models->ListSource = DM1->ItemQuery2;
    models->KeyField = QStringLiteral("ItemID");
    models->ListField = QStringLiteral("Model");
    ui->DBLookupFrame12->Edit1->clear();
    ui->DBLookupFrame13->Edit1->clear();
    NewRow();
}

void TSelectItem::NewRow()
{
    ui->DBLookupFrame12->Edit1->clear();
    ui->DBLookupFrame13->Edit1->clear();
    ui->Edit4->clear();
    ui->Edit5->clear();
    ui->Edit13->clear();
    ui->ComboBox1->clear();
    ui->DBLookupFrame12->Edit1->setFocus();
}

void TSelectItem::DBLookupFrame12Panel1Exit()
{
    TDBLookupFrame1 *frame = ui->DBLookupFrame12;
    // The lookup's own exit handling runs first; the code lookup below runs only when the list is
    // missing or its rows are closed or empty and the typed text reads as a nonzero number.
    frame->Panel1Exit(frame);
    const QString typed = frame->Edit1->text();
    ClientDataSet *list = frame->listDataSet();
    if (!list || (list->Active() && !list->IsEmpty()) || StrToInt1(typed) == 0)
        return;
    // The server's lookup: the item of that barcode, else of that number.
    const CallResult found = DM1->call(u"GetCodeOrBarCodeInfo", {{u"Code", typedCode(typed)}});
    const QString name = found.out<QString>(u"Name1");
    const QString model = found.out<QString>(u"Model1");
    // When the server finds no item, the typed text stays as it is.
    if (name.isEmpty())
        return;
    frame->Edit1->setText(name);
    ui->DBLookupFrame13->Edit1->setText(model);
    ui->DBLookupFrame13->Edit1->setFocus();
}

void TSelectItem::DBLookupFrame13Enter()
{
    ClientDataSet *models = DM1->ItemQuery2;
    // The query is closed before its parameters change, so each entry into the model refetches the
    // models of the item name typed now.
    models->Close();
    models->ParamByName(QStringLiteral("ItemName")).setValue(ui->DBLookupFrame12->Edit1->text());
    models->ParamByName(QStringLiteral("Model")).setValue(QStringLiteral("%"));
    models->Open();
    QLineEdit *edit = ui->DBLookupFrame13->Edit1;
    // A model the operator already typed is kept; otherwise the first model is proposed and
    // selected, so typing replaces it.
    if (edit->text().isEmpty() && !models->IsEmpty()) {
        models->First();
        edit->setText(models->FieldByName(QStringLiteral("Model")).AsString());
        edit->selectAll();
    }
}

void TSelectItem::DBLookupFrame13Panel1Exit()
{
    TDBLookupFrame1 *frame = ui->DBLookupFrame13;
    frame->Panel1Exit(frame);
    // The unit list is cleared even when no model matched; then it stays empty and Div1 keeps its
    // last value.
    ui->ComboBox1->clear();
    ClientDataSet *models = DM1->ItemQuery2;
    if (!models->Active() || models->IsEmpty())
        return;
    ui->ComboBox1->addItem(models->FieldByName(QStringLiteral("Unit1")).AsString());
    ui->ComboBox1->addItem(models->FieldByName(QStringLiteral("Unit2")).AsString());
    Div1 = models->FieldByName(QStringLiteral("Div1")).AsFloat();
    // Index 0 makes Unit1, added first, the default unit.
    ui->ComboBox1->setCurrentIndex(0);
}

void TSelectItem::setItemCaption(const QString &caption)
{
    ui->Label1->setText(caption);
    QString plain = caption;
    // The '&' marks the label's shortcut letter, so it is removed from the name read out for the
    // field.
    plain.remove(QLatin1Char('&'));
    ui->DBLookupFrame12->setAccessibleName(plain);
    ui->DBLookupFrame12->Edit1->setAccessibleName(plain);
}

void TSelectItem::showHint(QWidget *field, const QString &text)
{
    StaticText2->setText(text);
    StaticText2->adjustSize();
    // The field's bottom-right corner in the frame's coordinates: with its right edge at 300 and a
    // hint 120 wide, x is 180.
    const QPoint below = field->mapTo(this, QPoint(field->width(), field->height()));
    const int x = std::max(0, below.x() - StaticText2->width());
    StaticText2->move(x, below.y());
    // The hint lies over the frame's lower edge and what is below it.
    if (StaticText2->geometry().bottom() >= height())
        StaticText2->move(x, std::max(0, height() - StaticText2->height()));
    StaticText2->raise();
    StaticText2->show();
}

void TSelectItem::Edit4Enter()
{
    // With no current item this reads 0, and the stock is asked for item 0.
    const int itemId = itemField("ItemID").toInt();
    try {
        const double stock =
            DM1->call(u"GetItemMojudi", {{u"ItemID", itemId}, {u"StorageNo", State.ActiveStorageNo}})
                .toDouble();
        StaticText2->setText(stockHint(stock));
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    // When the stock call fails, the hint shows the text it already held.
    showHint(ui->Edit4, StaticText2->text());
}

void TSelectItem::Edit4Exit()
{
    StaticText2->hide();
}

void TSelectItem::BitBtn1Click()
{
    // A quantity or price that is no figure ("3,5") is refused where it
    // stands: no row is added.
    if (!ui->Edit4->figureRead() || !ui->Edit5->figureRead())
        return;
    // With ItemQuery2 closed, the button does nothing and gives no message.
    ClientDataSet *models = DM1->ItemQuery2;
    if (!models->Active())
        return;
    if (models->IsEmpty()) {
        // No model row matched: when the operator agrees, the new-item form opens with the typed
        // name and model filled in, and no row is added.
        if (!ClientCreateError(ClientMessage::UnknownItemQuestion))
            return;
        ui->DBLookupFrame12->Edit1->setFocus();
        const QString name = ui->DBLookupFrame12->Edit1->text();
        const QString model = ui->DBLookupFrame13->Edit1->text();
        Windows().show(QStringLiteral("Tnewitemform1"), [&](QDialog &d) {
            if (auto *e = d.findChild<QLineEdit *>(QStringLiteral("Edit1")))
                e->setText(name);
            if (auto *e = d.findChild<QLineEdit *>(QStringLiteral("Edit8")))
                e->setText(model);
        });
        return;
    }
    // A quantity of zero is refused with the fill-everything message, and the focus goes back to
    // it.
    if (ui->Edit4->value() == 0) {
        ClientCreateError(ClientMessage::FillEverything);
        ui->Edit4->setFocus();
        return;
    }
    if (OnRowClicked)
        OnRowClicked();
}

void TSelectItem::SpeedButton1Click()
{
    QString name = ui->DBLookupFrame12->Edit1->text();
    QString model = ui->DBLookupFrame13->Edit1->text();
    const bool found = Windows().use(QStringLiteral("TSearchItemForm1"), [&](QDialog &d) {
        // Name and model go by reference, so SearchItem can write the chosen item back into them;
        // the fields change only when use reports true.
        QMetaObject::invokeMethod(&d, "SearchItem", Q_ARG(QString &, name), Q_ARG(QString &, model));
    });
    if (!found)
        return;
    ui->DBLookupFrame12->Edit1->setText(name);
    ui->DBLookupFrame13->Edit1->setText(model);
    ui->DBLookupFrame13->Edit1->setFocus();
}

bool TSelectItem::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<QWidget *>(watched);
    if (field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool in = event->type() == QEvent::FocusIn;
        paintEditing(field, in);
        try {
            // Every watched field is repainted on focus changes, but only the quantity shows or
            // hides the stock hint.
            if (watched == ui->Edit4 && !in)
                Edit4Exit();
            else if (watched == ui->Edit4)
                // The lookup just left has settled on its item already: its
                // exit ran on its focus-out.
                Edit4Enter();
        } catch (const std::exception &e) {
            AddException(QString::fromUtf8(e.what()));
        }
    }
    // The event is always passed on, so the field still takes or loses focus as usual.
    return QFrame::eventFilter(watched, event);
}

} // namespace korvalis
