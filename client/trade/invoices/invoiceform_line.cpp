// The entry line of TInvoiceForm (invoiceform.h): its controls, the unit
// price proposed on leaving the unit box and the reference prices under the
// price. A price the user typed stays: it is proposed again only when the
// item or the unit is no longer the one it was typed for, or the price is
// empty.

#include "client/parts/edits/numberedits.h"
#include "client/parts/grid/gridbinding.h"
#include "client/parts/items/selectitem.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/trade/invoices/invoiceform.h"
#include "client/trade/tradedata.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>

namespace korvalis {

namespace {

// Red base colour that Edit5Exit paints on the price box when a row named as the floor row asks
// more than the typed price.
const QColor kWarning(255, 0, 0);

// The reference-price grid's two columns: the row's name and its unit price as money. They have no
// captions and zero widths because SetDBGridPriceInfo sizes them to their contents.
const GridColumn kPriceColumns[] = {
    {"name1", u"", 0},
    {"unitprice1", u"", 0, ColumnFormat::Money},
};

// Setting an invalid colour, as QColor() is, restores the default base. The text colour is set
// back to the default on every call, so no paint leaves the text colour changed.
void paint(QWidget *w, const QColor &base)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, base.isValid() ? base : QPalette().color(QPalette::Base));
    p.setColor(QPalette::Text, QPalette().color(QPalette::Text));
    w->setPalette(p);
}

} // namespace

// Each control is found by its object name among the line's children. A name that is not there
// leaves that member null.
void TInvoiceForm::bindLineControls(TSelectItem *line)
{
    L.item = line->findChild<TDBLookupFrame1 *>(QStringLiteral("DBLookupFrame12"));
    L.model = line->findChild<TDBLookupFrame1 *>(QStringLiteral("DBLookupFrame13"));
    L.quantity = line->findChild<QuantityEdit *>(QStringLiteral("Edit4"));
    L.unit = line->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    L.price = line->findChild<MoneyEdit *>(QStringLiteral("Edit5"));
    L.descr = line->findChild<QLineEdit *>(QStringLiteral("Edit13"));
    L.add = line->findChild<QPushButton *>(QStringLiteral("BitBtn1"));
    // A price the user types (or chooses, or changes by a percentage) is the
    // line's until the item or the unit changes.
    connect(L.price, &MoneyEdit::valueEdited, this, [this] { priceTypedFor(); });
}

// The order matters. m_line and the line's controls are set first, then the reference-price data
// set, whose statement name is used as both its names. The hidden grid and its binding come next,
// and last the event filters that route the unit box, the price box and the grid to lineEvent.
void TInvoiceForm::bindLine(TSelectItem *line, const char *priceStatement)
{
    m_line = line;
    bindLineControls(line);
    const QString statement = QString::fromLatin1(priceStatement);
    m_prices = statementDataSet(statement, statement);
    // The grid is a child of the form, not of the line, so SetDBGridPriceInfo positions it in form
    // coordinates.
    DBGrid2 = new QTableView(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setAccessibleName(QStringLiteral("قيمتهاي مرجع"));
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->horizontalHeader()->hide();
    DBGrid2->verticalHeader()->hide();
    DBGrid2->verticalHeader()->setMinimumSectionSize(18);
    DBGrid2->verticalHeader()->setDefaultSectionSize(20);
    DBGrid2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGrid2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette p = DBGrid2->palette();
    p.setColor(QPalette::Base, QColor(255, 255, 225));
    DBGrid2->setPalette(p);
    DBGrid2->hide();
    m_priceBinding =
        new GridBinding(DBGrid2, m_prices.get(), {std::begin(kPriceColumns), std::end(kPriceColumns)}, this);
    DBGrid2->installEventFilter(this);
    L.unit->installEventFilter(this);
    L.price->installEventFilter(this);
}

// With no argument, the price is recorded for the current item and unit index. With an item id,
// the price is recorded for the given unit instead. DBGrid1DblClick passes 0 there, the first
// unit.
void TInvoiceForm::priceTypedFor(std::optional<int> itemId, int unit)
{
    m_typedPrice =
        TypedPrice{itemId.value_or(itemField("ItemID").toInt()), itemId ? unit : L.unit->currentIndex()};
}

// A price is proposed when the price box is empty, no typed price is recorded, or the item or unit
// differs from the recorded one. Proposing clears the record. For example, a price typed for item
// 12 in unit 1, followed by a change to unit 0, gives true and forgets the record.
bool TInvoiceForm::proposingPrice()
{
    const bool propose = L.price->text().isEmpty() || !m_typedPrice ||
                         m_typedPrice->itemId != itemField("ItemID").toInt() ||
                         m_typedPrice->unit != L.unit->currentIndex();
    if (propose)
        m_typedPrice.reset();
    return propose;
}

// The data set is reopened for the item and the party even when PriceDetail is off, because
// LastCustomerSel and Edit5Exit read it while the grid stays hidden.
void TInvoiceForm::SetDBGridPriceInfo(int ItemID, int CID)
{
    m_prices->Close();
    m_prices->ParamByName(QStringLiteral("ItemID")).setValue(ItemID);
    m_prices->ParamByName(QStringLiteral("CID")).setValue(CID);
    m_prices->Open();
    if (!options().PriceDetail) {
        DBGrid2->hide();
        return;
    }
    DBGrid2->resizeColumnsToContents();
    // Each row is 20 px, matching the default section size, plus a 5 px margin. Three rows give 65
    // px.
    const int height = 20 * m_prices->RecordCount() + 5;
    const int width = DBGrid2->columnWidth(0) + DBGrid2->columnWidth(1) + 30;
    QWidget *price = L.price;
    // The bottom-right corner of the price box in form coordinates. The grid's right edge is
    // aligned to that corner, and x is clamped at 0. With the corner at x=500 and a width of 230,
    // the grid starts at x=270.
    const QPoint below = price->mapTo(this, QPoint(price->width(), price->height()));
    DBGrid2->setGeometry(std::max(0, below.x() - width), below.y(), width, height);
    DBGrid2->raise();
    DBGrid2->show();
}

void TInvoiceForm::LastCustomerSel()
{
    if (options().LastSellPrice && m_prices->Active()) {
        // The search runs from the current record to the last, not from the first. A matching row
        // named proposedRow supplies the price as it is.
        for (int r = m_prices->RecNo(); r <= m_prices->RecordCount(); ++r) {
            m_prices->setRecNo(r);
            if (m_prices->FieldByName(QStringLiteral("name1")).AsString() == m_priceRules.proposedRow) {
                L.price->setValue(m_prices->FieldByName(QStringLiteral("unitprice1")).AsInt64());
                return;
            }
        }
        // When no row matches, the cursor is rewound and the item's unit price from GetItemInfo1
        // for the active storage is used instead.
        m_prices->First();
    }
    const double price = DM1->call(u"GetItemInfo1", {{u"ItemID", itemField("ItemID").toInt()},
                                                     {u"StorageNo", State.ActiveStorageNo}})
                             .out<double>(u"UnitPrice");
    const double div = itemField("Div1").toDouble();
    // In the second unit, with proposalInChosenUnit set and a nonzero Div1, the price is scaled
    // before rounding. For example, 1500 × 12 gives 18000.
    const bool second = m_priceRules.proposalInChosenUnit && L.unit->currentIndex() == 1 && div != 0;
    L.price->setValue(roundAmount(second ? price * div : price));
}

void TInvoiceForm::ComboBox1Exit()
{
    // Reference-price failures are only logged, so the colour reset and the proposal still run.
    try {
        SetDBGridPriceInfo(itemField("ItemID").toInt(), partyCid());
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    paint(L.unit, QColor());
    // A price still valid for this item and unit is kept as typed.
    if (!proposingPrice())
        return;
    try {
        LastCustomerSel();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

void TInvoiceForm::Edit5Exit(bool forward)
{
    paint(L.price, QColor());
    // The grid stays visible only when the price box handed focus to it.
    if (!DBGrid2->hasFocus())
        DBGrid2->hide();
    // Only a forward Tab leaves the price box through the floor check. Any other exit just resets
    // the colour.
    if (!forward || !m_prices->Active())
        return;
    const qint64 typed = L.price->value();
    for (int r = 1; r <= m_prices->RecordCount(); ++r) {
        m_prices->setRecNo(r);
        // Every row named as the floor row is compared with the typed price, and one higher than
        // it turns the box red. The cursor ends on the first record.
        if (m_prices->FieldByName(QStringLiteral("name1")).AsString() == m_priceRules.floorRow &&
            m_prices->FieldByName(QStringLiteral("unitprice1")).AsInt64() > typed)
            paint(L.price, kWarning);
    }
    m_prices->First();
}

void TInvoiceForm::resetPriceColour()
{
    if (m_line)
        paint(L.price, QColor());
}

void TInvoiceForm::askPricePercent(bool raise)
{
    if (!MB)
        return;
    QString typed;
    const bool yes =
        MB->ReadCompleteInfo(typed, raise ? QStringLiteral("افزايش درصد") : QStringLiteral("كاهش درصد"),
                             m_priceRules.percentCaption, QStringLiteral("FLOAT"));
    // When percentNeedsYes is set, only a yes answer continues. Otherwise any non-blank input
    // continues. A text that reads as no percentage changes nothing.
    if (m_priceRules.percentNeedsYes ? !yes : typed.trimmed().isEmpty())
        return;
    const std::optional<Percent> percent = readPercent(typed);
    if (!percent)
        return;
    MoneyEdit *price = L.price;
    price->setValue(percentChanged(price->value(), *percent, raise));
    // The changed price counts as typed, so leaving the unit box does not replace it.
    priceTypedFor();
}

// Returns true only for the keys it consumes: + or − in the price box, Up or Down there while the
// grid is visible, and Enter in a grid with prices. Every other event passes on.
bool TInvoiceForm::lineEvent(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only a Tab out of the unit box proposes a price. Leaving it by mouse does not.
    if (watched == L.unit && type == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(event)->reason() == Qt::TabFocusReason) {
        ComboBox1Exit();
    } else if (watched == L.price) {
        if (type == QEvent::FocusOut)
            Edit5Exit(static_cast<QFocusEvent *>(event)->reason() == Qt::TabFocusReason);
        if (type == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The + and − characters never reach the price box. + raises the price by a percentage
            // and − lowers it.
            if (key->text() == QLatin1String("+") || key->text() == QLatin1String("-")) {
                askPricePercent(key->text() == QLatin1String("+"));
                return true;
            }
            if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && DBGrid2->isVisible()) {
                DBGrid2->setFocus();
                return true;
            }
        }
    } else if (watched == DBGrid2) {
        if (type == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Enter copies the current reference row's price, records it as typed and returns
            // focus to the price box.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_prices->Active() &&
                !m_prices->IsEmpty()) {
                L.price->setValue(m_prices->FieldByName(QStringLiteral("unitprice1")).AsInt64());
                priceTypedFor();
                L.price->setFocus();
                return true;
            }
        } else if (type == QEvent::FocusOut && !L.price->hasFocus()) {
            DBGrid2->hide();
        }
    }
    return false;
}

} // namespace korvalis
