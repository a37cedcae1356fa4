/*
 * Shows the item card: the stock movements of one item in one storage over a date range, with a
 * running balance. The storage comes from DM1->UserStorage and the item from a StockItemEntry.
 * DM1->StorageQuery1 is fetched for the range, and then each row's Mandeh field is written with a
 * running balance. That balance starts from the server's figure for the day before the range.
 * setUpRunningBalance gets two drill-downs: the invoice behind a voucher number and the whole
 * voucher in TSanadViewForm1. The storage list is refilled on every show, and done closes the four
 * DM1 datasets used here.
 */
#include "client/trade/reports/storagerptform1.h"

#include "client/parts/edits/dateedit.h"
#include "client/parts/report/totalsbar.h"
#include "client/print/stockreports.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/displayfields.h"
#include "client/shell/dm1.h"
#include "client/trade/reports/itemlookup.h"
#include "client/trade/reports/tradedrilldowns.h"
#include "client/trade/stock/stockitementry.h"
#include "common/core/jalali.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>

namespace korvalis {

namespace {

constexpr auto kStorageCaption = u"گزارش انبار";

const QList<GridColumn> kStorageColumns{
    {"SanadNum", u"شماره سند", 70, ColumnFormat::Text, true, Qt::AlignCenter},
    {"Date11", u"تاريخ", 80, ColumnFormat::Text, true, Qt::AlignCenter},
    {"Num1", u"مقدار", 110, ColumnFormat::Text, true, Qt::AlignLeft},
    {"Descr", u"شرح", 280},
    {"Mandeh", u"مانده", 100, ColumnFormat::Text, true, Qt::AlignLeft},
};
// The grid shows Date11 and Num1 as text, so sorting on them goes by the underlying Date1 and
// ItemNum.
const QList<report::SortPair> kStorageSortPairs{{"Date11", "Date1"}, {"Num1", "ItemNum"}};

} // namespace

TStorageRptForm1::TStorageRptForm1(QWidget *parent) : TReportForm(QString::fromUtf16(kStorageCaption), parent)
{
    setObjectName(QStringLiteral("StorageRptForm1"));
    ClientDataSet *ds = DM1->StorageQuery1;
    setUpRunningBalance(
        ds, 20, [](int sanad) { showInvoiceOfVoucher(sanad); },
        [](int sanad) { openWindowWith("TSanadViewForm1", "SanadView", sanad); });

    QGridLayout *top = topLayout();
    DBLookupComboBox1 = new QComboBox(Panel1);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setMinimumWidth(150);
    addLabelled(DBLookupComboBox1, QStringLiteral("انبار:"), 0, 0);
    // One lookup supplies both frames and the entry object that later resolves the typed item into
    // itemId.
    const ItemLookup item = addItemLookup(Panel1, top, 0, 2, this);
    DBLookupFrame12 = item.name;
    DBLookupFrame13 = item.model;
    Entry = item.entry;
    Edit4 = addDateEdit("Edit4", QStringLiteral("از تاريخ:"), 0, 4);
    Edit5 = addDateEdit("Edit5", QStringLiteral("تا تاريخ:"), 1, 4);
    BitBtn1 = new QPushButton(QStringLiteral("مشاهده"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    top->addWidget(BitBtn1, 1, 6);
    top->setColumnStretch(7, 1);

    setEnterMovesFocus(true);

    bindGrid(ds, kStorageColumns, kStorageSortPairs);
    const QList<QLabel *> before = Panel2->addRow(QStringLiteral("موجودي از قبل:"), {"Label2"});
    Label2 = before.value(0);

    BitBtn6 = addButton("BitBtn6", QStringLiteral("استخراج"));
    BitBtn2 = addButton("BitBtn2", QStringLiteral("چاپ"));
    BitBtn3 = addButton("BitBtn3", QStringLiteral("خروج"));

    connect(BitBtn1, &QPushButton::clicked, this, &TStorageRptForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TStorageRptForm1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn6, &QPushButton::clicked, this, &TReportForm::exportGrid);
}

TStorageRptForm1::~TStorageRptForm1() = default;

// Entry->prepare and openUserStorage run before the storage list is read, so the list reflects the
// current user. The signal blocker keeps clearing and filling the combo from emitting index
// changes.
void TStorageRptForm1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    Entry->prepare();
    Edit4->setDate(report::firstOfMonth(State.WorkingDate));
    Edit5->setDate(State.WorkingDate);
    openUserStorage();
    const QSignalBlocker quiet(DBLookupComboBox1);
    DBLookupComboBox1->clear();
    ClientDataSet *storages = DM1->UserStorage;
    for (storages->First(); !storages->Eof(); storages->Next())
        DBLookupComboBox1->addItem(storages->FieldByName(QStringLiteral("StName")).AsString(),
                                   storages->FieldByName(QStringLiteral("StorageNo")).AsInteger());
    const int active = DBLookupComboBox1->findData(State.ActiveStorageNo);
    // When the active storage is not in the list, the first one is picked. With no storages the
    // index stays -1 and currentData().toInt() later yields 0.
    DBLookupComboBox1->setCurrentIndex(active >= 0 ? active : 0);
    Label2->clear();
    Animate1->hide();
    DBLookupComboBox1->setFocus();
}

void TStorageRptForm1::done(int result)
{
    DM1->ItemQuery1->Close();
    DM1->ItemQuery2->Close();
    DM1->StorageQuery1->Close();
    DM1->UserStorage->Close();
    TReportForm::done(result);
}

// Returns without a message when the item list is not open, the typed item is not found or the
// range cannot be read.
void TStorageRptForm1::BitBtn1Click()
{
    if (!DM1->ItemQuery2->Active() || !Entry->findItem())
        return;
    int from = 0, to = 0;
    if (!readRange(Edit4, Edit5, from, to))
        return;
    Busy busy(this);
    const int itemId = Entry->itemId();
    const int storage = DBLookupComboBox1->currentData().toInt();
    ClientDataSet *ds = DM1->StorageQuery1;
    ds->Close();
    ds->ParamByName(QStringLiteral("ItemId")).setValue(itemId);
    ds->ParamByName(QStringLiteral("StorageNo")).setValue(storage);
    ds->ParamByName(QStringLiteral("D1")).setValue(from);
    ds->ParamByName(QStringLiteral("D2")).setValue(to);
    ds->Open();
    clearSort();
    BitBtn2->setFocus();
    // The balance runs over the rows in the order the walk meets them, so it is written right
    // after the fetch and clearSort.
    setBalances(itemId, storage, from);
}

// The opening figure is asked for up to from - 1, the day before the range. Example: an opening of
// 10 and rows of +5 and -3 give Mandeh 15 then 12, while Label2 shows 10.
void TStorageRptForm1::setBalances(int itemId, int storage, int from)
{
    double balance =
        DM1->call(u"GetSMandehTo", {{u"ItemID", itemId}, {u"StorageNo", storage}, {u"Date1", from - 1}})
            .toDouble();
    Label2->setText(display::q3Text(balance));
    ClientDataSet *ds = DM1->StorageQuery1;
    {
        // The grid hears of the balances once, when the walk is over.
        const QSignalBlocker quiet(ds);
        // Field references are taken once outside the loop; each step writes the row under the
        // cursor.
        Field &itemNum = ds->FieldByName(QStringLiteral("ItemNum"));
        Field &mandeh = ds->FieldByName(QStringLiteral("Mandeh"));
        const auto step = stepper();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            balance += itemNum.AsFloat();
            mandeh.setValue(display::q3Text(balance));
            step();
        }
        // The cursor is left on the first row. Because the dataset's signals were blocked, the
        // viewport is repainted by hand below.
        ds->First();
    }
    DBGrid1->viewport()->update();
}

// The title uses the storage now selected in the combo, but the dates come from the last run's
// parameters. After changing the combo without running, the two can disagree.
MainPrint TStorageRptForm1::mainPrint() const
{
    MainPrint p;
    p.title = windowTitle() + QStringLiteral(" ( ") + DBLookupComboBox1->currentText() + QStringLiteral(" )");
    ClientDataSet *ds = DM1->StorageQuery1;
    p.from = DateToStr1(ds->ParamByName(QStringLiteral("D1")).AsInteger());
    p.to = DateToStr1(ds->ParamByName(QStringLiteral("D2")).AsInteger());
    p.bands = MainPrint::Bands::ItemCard;
    if (ds->Active()) {
        const int keep = ds->RecNo();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList row;
            for (const char *f : {"SanadNum", "Date11", "Num1", "Descr", "Mandeh"})
                row << ds->FieldByName(QLatin1String(f)).AsString();
            p.rows << row;
        }
        if (keep > 0)
            ds->setRecNo(keep);
    }
    return p;
}

void TStorageRptForm1::BitBtn2Click()
{
    AccountListReport layout = mainPrintForm1(mainPrint());
    printDocument(layout);
}

} // namespace korvalis
