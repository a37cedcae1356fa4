/*
 * Lists the items in stock with two values each and sums those values into two totals: one value
 * at purchase and production cost, the other at sale price. list() fetches DItemMojudiList from
 * the server for the active storage or for all storages. It then fills each row's client-side
 * SumMidValue number and SumMid text from a single valuation pass. setTotals() walks only the rows
 * the data set currently lets through, so the group filter set by BitBtn4Click changes the totals.
 * A later list() drops that filter again. The two edits move to a matching row as the user types,
 * and printing puts the totals under their columns.
 */
#include "client/trade/reports/ditemmojudiform1.h"

#include "client/parts/report/totalsbar.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/stockvaluation.h"
#include "client/shell/windowregistry.h"
#include "client/trade/reports/tradedrilldowns.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>

namespace korvalis {

namespace {

constexpr auto kMojudiCaption = u"موجودي ريالي انبار";
// Beyond every voucher: the whole stock from all movements.
constexpr int kBeyondEveryVoucher = 40000101;

// SumMid is not sent by the server: list() fills it as the formatted copy of the computed
// SumMidValue.
const QList<GridColumn> kMojudiColumns{
    {"Name", u"نام جنس", 240},
    {"Mojudi", u"موجودي", 80, ColumnFormat::Quantity},
    {"SumMid", u"مجموع قيمت خريد", 94, ColumnFormat::Text, true, Qt::AlignLeft},
    {"SelP", u"قيمت فروش", 90, ColumnFormat::Text, true, Qt::AlignLeft},
    {"SumSel", u"مجموع", 110, ColumnFormat::Text, true, Qt::AlignLeft},
    {"GroupName", u"گروه", 110},
    {"Barcode", u"باركد", 110},
};
// Each pair ties a grid column to the field it sorts by, so sorting on SumMid orders by the
// numeric SumMidValue rather than by its text.
const QList<report::SortPair> kMojudiSortPairs{
    {"Name", "ItemName"}, {"SelP", "SelPrice"}, {"SumMid", "SumMidValue"}, {"Midb", "MidBuy"}};

} // namespace

TDItemMojudiForm1::TDItemMojudiForm1(QWidget *parent)
    : TReportForm(QString::fromUtf16(kMojudiCaption), parent)
{
    setObjectName(QStringLiteral("DItemMojudiForm1"));
    // The two internal fields exist only on the client and stay empty until list() writes them
    // after an open.
    m_items = new ClientDataSet(QStringLiteral("DItemMojudi"), this);
    m_items->setRemoteServer(&DM1->DCom1);
    m_items->setProviderName(QStringLiteral("DSP1"));
    m_items->setCommandText(QStringLiteral("DItemMojudiList"));
    m_items->addInternalField(QStringLiteral("SumMid"), FieldType::String, 20);
    m_items->addInternalField(QStringLiteral("SumMidValue"), FieldType::Float);

    QGridLayout *top = topLayout();
    Button1 = new QPushButton(Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    top->addWidget(Button1, 0, 0, 2, 1);
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    addLabelled(Edit1, QStringLiteral("نام جنس:"), 0, 1);
    Edit2 = new QLineEdit(Panel1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    addLabelled(Edit2, QStringLiteral("مدل:"), 1, 1);
    BitBtn2 = new QPushButton(QStringLiteral("جستجو"), Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    top->addWidget(BitBtn2, 1, 3);
    top->setColumnStretch(4, 1);
    setEnterMovesFocus(true);

    bindGrid(m_items, kMojudiColumns, kMojudiSortPairs);
    Label2 = Panel2->addRow(QStringLiteral("مجموع بر اساس ميانگين قيمت خريد:"), {"Label2"}).value(0);
    Label4 = Panel2->addRow(QStringLiteral("مجموع بر اساس قيمت فروش:"), {"Label4"}).value(0);

    BitBtn4 = addButton("BitBtn4", QStringLiteral("انتخاب گروه"));
    BitBtn6 = addButton("BitBtn6", QStringLiteral("استخراج"));
    BitBtn3 = addButton("BitBtn3", QStringLiteral("چاپ"));
    BitBtn1 = addButton("BitBtn1", QStringLiteral("خروج"));

    connect(Button1, &QPushButton::clicked, this, &TDItemMojudiForm1::Button1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn2, &QPushButton::clicked, this, &TDItemMojudiForm1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TDItemMojudiForm1::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TDItemMojudiForm1::BitBtn4Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TReportForm::exportGrid);
    // A search runs on every change to either edit, so the current row follows the text while it
    // is typed.
    connect(Edit1, &QLineEdit::textChanged, this, &TDItemMojudiForm1::BitBtn2Click);
    connect(Edit2, &QLineEdit::textChanged, this, &TDItemMojudiForm1::BitBtn2Click);
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
}

bool TDItemMojudiForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Type-ahead over the names and the models.
    if ((watched == Edit1 || watched == Edit2) && event->type() == QEvent::KeyRelease && m_items->Active()) {
        int key = static_cast<QKeyEvent *>(event)->key();
        auto *edit = static_cast<QLineEdit *>(watched);
        // Completion runs only while the list is open, and it completes the name field or the
        // model field depending on which edit was typed in.
        TMB::EditComplete(edit, key, edit == Edit1 ? QStringLiteral("ItemName") : QStringLiteral("Model"),
                          m_items, m_items->RecNo() - 1);
    }
    // The event is always passed on to the base class, so the key still reaches the edit.
    return TReportForm::eventFilter(watched, event);
}

TDItemMojudiForm1::~TDItemMojudiForm1() = default;

void TDItemMojudiForm1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    Animate1->hide();
    // The main window's item pop-up menu on the grid.
    if (MainForm && MainForm->StoragePopup && PopupMenu1->actions().isEmpty())
        PopupMenu1->addActions(MainForm->StoragePopup->actions());
    // The main window's actions are copied only while the menu is empty, so showing the form again
    // does not add them twice. Each show then fetches the list anew.
    list();
}

void TDItemMojudiForm1::done(int result)
{
    // Closing and unfiltering here means the next opening starts without a stale group filter.
    m_items->Close();
    m_items->setFiltered(false);
    TReportForm::done(result);
}

void TDItemMojudiForm1::Button1Click()
{
    m_all = !m_all;
    list();
}

void TDItemMojudiForm1::list()
{
    // The button names the scope a click switches to, not the one currently listed.
    Button1->setText(m_all ? QStringLiteral("انبار فعال") : QStringLiteral("كليه انبارها"));
    Busy busy(this);
    m_items->Close();
    m_items->setFiltered(false);
    // StorageNo 0 asks for all storages; any other value is the active storage's number.
    m_items->ParamByName(QStringLiteral("StorageNo")).setValue(m_all ? 0 : State.ActiveStorageNo);
    m_items->Open();
    clearSort();
    // The grid is disabled and the data set's signals are blocked while every row is rewritten.
    // This avoids a redraw per row; the viewport is refreshed once afterwards.
    DBGrid1->setEnabled(false);
    {
        // Every item's value from one pass over the stock, the purchases and
        // the production receipts (the same figures as GetItemMojudiIn and
        // GetItemPriceMojudiIn item by item).
        const QHash<int, ItemStockValue> values = DM1->StockValues(kBeyondEveryVoucher);
        const QSignalBlocker quiet(m_items);
        Field &id = m_items->FieldByName(QStringLiteral("ItemID"));
        Field &text = m_items->FieldByName(QStringLiteral("SumMid"));
        Field &value = m_items->FieldByName(QStringLiteral("SumMidValue"));
        for (m_items->First(); !m_items->Eof(); m_items->Next()) {
            // The same whole figure is stored twice: as a number for sorting and for the purchase
            // total, and as IntToStr1 text for display.
            const qint64 v = values.value(id.AsInteger()).value;
            value.setValue(double(v));
            text.setValue(IntToStr1(v));
        }
        // The data set returns to the first row before the grid is enabled again.
        m_items->First();
    }
    DBGrid1->setEnabled(true);
    DBGrid1->viewport()->update();
    setTotals();
    DBGrid1->setFocus();
}

void TDItemMojudiForm1::setTotals()
{
    qint64 purchase = 0, sale = 0;
    // The current row is remembered and restored after the walk, so the totals do not move the
    // user's position. With no current row (keep 0), nothing is restored.
    const int keep = m_items->RecNo();
    for (m_items->First(); !m_items->Eof(); m_items->Next()) {
        // The purchase total adds each stored SumMidValue cut to a whole number. The sale total
        // rounds each row's quantity times sale price before adding: 2.5 units at 1000 add
        // roundAmount(2500.0).
        purchase += qint64(m_items->FieldByName(QStringLiteral("SumMidValue")).AsFloat());
        sale += roundAmount(m_items->FieldByName(QStringLiteral("Mojudi")).AsFloat() *
                            double(m_items->FieldByName(QStringLiteral("SelPrice")).AsFloat()));
    }
    if (keep > 0)
        m_items->setRecNo(keep);
    Label2->setText(IntToStr1(purchase));
    Label4->setText(IntToStr1(sale));
}

void TDItemMojudiForm1::BitBtn2Click()
{
    // Nothing can be searched before the first list.
    if (!m_items->Active())
        return;
    const QString name = Edit1->text(), model = Edit2->text();
    const LocateOptions partial = LocateOption::PartialKey | LocateOption::CaseInsensitive;
    // With both texts given, a row must match both; otherwise the non-empty text alone decides.
    // With both empty, the position stays where it is.
    if (!name.isEmpty() && !model.isEmpty())
        m_items->Locate(QStringLiteral("ItemName;Model"), QVariantList{name, model}, partial);
    else if (!name.isEmpty())
        m_items->Locate(QStringLiteral("ItemName"), name, partial);
    else if (!model.isEmpty())
        m_items->Locate(QStringLiteral("Model"), model, partial);
}

void TDItemMojudiForm1::BitBtn4Click()
{
    // An empty choice leaves any current filter and the totals as they are.
    const QList<int> groups = chooseItemGroups();
    if (groups.isEmpty())
        return;
    // The new filter replaces any earlier group filter: a row passes when its TafziliNo is among
    // the chosen groups.
    m_items->setFilter([groups](ClientDataSet &d) {
        return groups.contains(d.FieldByName(QStringLiteral("TafziliNo")).AsInteger());
    });
    m_items->setFiltered(true);
    // The totals are recomputed over the filtered rows only.
    setTotals();
}

void TDItemMojudiForm1::BitBtn3Click()
{
    QString name;
    DM1->GetName(name);
    // The two total labels go to the print under the SumMid and SumSel columns, with the scope
    // button's caption as the last heading argument.
    printGrid({"SumMid", "SumSel"}, {Label2->text(), Label4->text()}, name, windowTitle(), Button1->text());
}

} // namespace korvalis
