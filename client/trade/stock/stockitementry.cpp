/*
 * Wires a shared item entry (name frame, model frame, unit list, quantity edit and stock hint
 * label) to the data module's two item queries. Leaving the name can resolve a typed number to an
 * item, and entering the model reopens ItemQuery2 on the name's models. Leaving the model runs
 * findItem, which reopens ItemQuery2 on name and model and refills the unit list when the item
 * changed. itemId, midBuy and quantity all read ItemQuery2's current row, so they reflect whatever
 * lookup ran last. openUserStorage opens the storage list for the operator's access level.
 */
#include "client/trade/stock/stockitementry.h"

#include "client/parts/edits/numberedits.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/displayfields.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/stock/stockrules.h"
#include "client/trade/tradedata.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>

namespace korvalis {

namespace {

// Calls `handler` on every focus-in (or focus-out) of `widget`.
void onFocus(QWidget *widget, QEvent::Type type, QObject *context, std::function<void()> handler)
{
    // The filter returns false, so the quantity edit still handles its own focus events after the
    // handler runs.
    struct Filter : QObject
    {
        QEvent::Type type;
        std::function<void()> handler;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == type)
                handler();
            return false;
        }
    };
    // Parented to context, the filter is deleted together with the entry object.
    auto *f = new Filter;
    f->setParent(context);
    f->type = type;
    f->handler = std::move(handler);
    widget->installEventFilter(f);
}

// Every item field read in this file comes from this query's current row, not from ItemQuery1.
ClientDataSet &items()
{
    return *DM1->ItemQuery2;
}

QString field(const char *name)
{
    return items().FieldByName(QString::fromLatin1(name)).AsString();
}

} // namespace

StockItemEntry::StockItemEntry(TDBLookupFrame1 *name, TDBLookupFrame1 *model, QComboBox *units,
                               QuantityEdit *quantity, QLabel *hint, QObject *parent)
    : QObject(parent), m_name(name), m_model(model), m_units(units), m_quantity(quantity), m_hint(hint)
{
    // The name list keys and shows ItemName, while the model list keys on ItemID but shows Model.
    TDBLookupComboBox *names = m_name->DBLookupComboBox1;
    names->ListSource = DM1->ItemQuery1;
    names->KeyField = QStringLiteral("ItemName");
    names->ListField = QStringLiteral("ItemName");
    TDBLookupComboBox *models = m_model->DBLookupComboBox1;
    models->ListSource = DM1->ItemQuery2;
    models->KeyField = QStringLiteral("ItemID");
    models->ListField = QStringLiteral("Model");
    m_name->OnPanel1Exit = [this] { nameLeft(); };
    m_model->OnPanel1Exit = [this] { modelLeft(); };
    m_model->OnPanel1Enter = [this] { modelEntered(); };
    // Focus-in looks the item up and shows its stock, and focus-out hides the hint again.
    onFocus(m_quantity, QEvent::FocusIn, this, [this] { showStockHint(); });
    onFocus(m_quantity, QEvent::FocusOut, this, [this] { m_hint->hide(); });
    m_hint->hide();
}

void StockItemEntry::prepare()
{
    // Closing first lets the changed parameter take effect when the query opens again.
    DM1->ItemQuery1->Close();
    DM1->ItemQuery1->Params()[0].setValue(QStringLiteral("%"));
    DM1->ItemQuery1->Open();
    clear();
}

void StockItemEntry::clear()
{
    m_name->Edit1->clear();
    m_model->Edit1->clear();
    m_units->clear();
    // Reset together with the emptied list, so the next findItem fills the units even for the same
    // item.
    m_unitsOf = 0;
    m_quantity->clear();
    m_name->Edit1->setFocus();
}

void StockItemEntry::nameLeft()
{
    m_name->Panel1Exit(m_name);
    const QString typed = name();
    // Focus has already moved by now, so landing in the model frame or any of its children counts
    // as going towards the model; leaving empty in any other direction does nothing.
    QWidget *focus = QApplication::focusWidget();
    const bool towardsModel = focus && (focus == m_model || m_model->isAncestorOf(focus));
    if (typed.isEmpty()) {
        if (towardsModel && onNameLeftEmpty)
            onNameLeftEmpty();
        return;
    }
    // A number typed where no name matches: the item of that code or barcode.
    if (!DM1->ItemQuery1->IsEmpty() || StrToInt1(typed) == 0)
        return;
    QString itemName, itemModel;
    int id = 0;
    // Both steps must succeed, first the id and then the name and model apart; on failure the
    // typed text stays as it is.
    if (!DM1->GetCodeOrBarCodeInfo(typed, itemName, itemModel, id) ||
        !itemNameAndModel(id, itemName, itemModel))
        return;
    m_name->Edit1->setText(itemName);
    m_model->Edit1->setText(itemModel);
    m_model->Edit1->setFocus();
}

void StockItemEntry::modelEntered()
{
    ClientDataSet &q = items();
    // Model is set to "%" so that the query is opened for the typed name alone.
    q.Close();
    q.ParamByName(QStringLiteral("ItemName")).setValue(name());
    q.ParamByName(QStringLiteral("Model")).setValue(QStringLiteral("%"));
    q.Open();
    // The first row's model is put in only when nothing was typed, and it is selected so typing
    // replaces it.
    if (model().isEmpty() && !q.IsEmpty()) {
        m_model->Edit1->setText(field("Model"));
        m_model->Edit1->selectAll();
    }
}

void StockItemEntry::modelLeft()
{
    m_model->Panel1Exit(m_model);
    findItem();
}

bool StockItemEntry::findItem()
{
    ClientDataSet &q = items();
    q.Close();
    // Any filter is dropped before the lookup.
    q.setFiltered(false);
    q.ParamByName(QStringLiteral("ItemName")).setValue(name());
    q.ParamByName(QStringLiteral("Model")).setValue(model());
    q.Open();
    // On no match the unit list keeps what it showed.
    if (q.IsEmpty())
        return false;
    // findItem also runs on every quantity focus-in; refilling only for an empty list or another
    // item keeps the unit the operator chose for the same item.
    if (m_units->count() == 0 || m_unitsOf != itemId())
        fillUnits();
    return true;
}

void StockItemEntry::fillUnits()
{
    m_units->clear();
    // Unit1 at index 0 and Unit2 at index 1; unitFactor depends on this order.
    m_units->addItems({field("Unit1"), field("Unit2")});
    m_units->setCurrentIndex(0);
    m_unitsOf = itemId();
}

int StockItemEntry::itemId() const
{
    // 0 when ItemQuery2 has no rows, for example after a lookup that failed.
    return items().IsEmpty() ? 0 : items().FieldByName(QStringLiteral("ItemID")).AsInteger();
}

QString StockItemEntry::midBuy() const
{
    // Money travels as the text of a whole number.
    return QString::number(qRound64(items().FieldByName(QStringLiteral("MidBuy")).AsFloat()));
}

double StockItemEntry::quantity() const
{
    // With no item, Div1 is taken as 1 and the typed value is returned unchanged. Example: 3 in
    // the second unit with Div1 12 gives 36.
    const double div1 = items().IsEmpty() ? 1.0 : items().FieldByName(QStringLiteral("Div1")).AsFloat();
    return m_quantity->value() * unitFactor(m_units->currentIndex(), div1);
}

QString StockItemEntry::name() const
{
    return m_name->Edit1->text();
}

QString StockItemEntry::model() const
{
    return m_model->Edit1->text();
}

void StockItemEntry::askNewItem()
{
    // The function returns unless the question is answered so that ClientCreateError returns true.
    if (!ClientCreateError(ClientMessage::UnknownItemQuestion))
        return;
    m_name->Edit1->setFocus();
    // Taken as copies before the window is shown, so the callback fills in the text as it stood.
    const QString typedName = name(), typedModel = model();
    Windows().show(QStringLiteral("Tnewitemform1"), [&](QDialog &w) {
        // Fields are found by object name, and a missing field is simply skipped.
        if (auto *e = w.findChild<QLineEdit *>(QStringLiteral("Edit1")))
            e->setText(typedName);
        if (auto *e = w.findChild<QLineEdit *>(QStringLiteral("Edit8")))
            e->setText(typedModel);
    });
}

void StockItemEntry::showStockHint()
{
    // Errors from the lookup or the server call are logged and not rethrown, so focus handling
    // goes on.
    try {
        if (!findItem())
            return;
        // The server's GetItemMojudi gives the item's stock in the active storage.
        const double stock =
            DM1->call(u"GetItemMojudi", {{u"ItemID", itemId()}, {u"StorageNo", State.ActiveStorageNo}})
                .toDouble();
        m_hint->setText(QStringLiteral("موجودي ") + display::q3Text(stock));
        m_hint->show();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

void openUserStorage()
{
    // Only level 1 sets X to 1, while A always receives the operator's level.
    constexpr int kAdministratorLevel = 1;
    ClientDataSet *ds = DM1->UserStorage;
    ds->Close();
    ds->ParamByName(QStringLiteral("X")).setValue(State.UserAccessLevel == kAdministratorLevel ? 1 : 0);
    ds->ParamByName(QStringLiteral("A")).setValue(State.UserAccessLevel);
    ds->Open();
}

} // namespace korvalis
