/*
 * Builds a short profit statement for a date range in one of three ways, chosen by the current
 * tab: over a range of sales invoice numbers, over one party's sales, or over one item.
 * BitBtn3Click checks the dates and the tab's own input and clears StTemp. It then passes the
 * range to invoiceRangeStatement, partyStatement or itemStatement. Each of these gathers cost,
 * sales, discount or stock figures from DM1 and the server statements, and lets the stockreports
 * rules turn them into lines. fill() writes those lines into StTemp as read-only, trimmed cells,
 * and lines() reads them back. Edit5 shows the subject of the report and becomes the print
 * subtitle; it is set as the invoice, item or party input is left.
 */
#include "client/trade/reports/itemindexform1.h"

#include "client/parts/edits/dateedit.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/tradedata.h"
#include "common/core/numbers.h"
#include "common/ui/figureinput.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvalis {

namespace {

constexpr auto kIndexCaption = u"شاخص کالا/فاکتور فروش";
// These are the widths of the three statement cells; fill() cuts longer text to these lengths.
constexpr int kName1 = 50, kCost1 = 20, kSum1 = 20;

// Returns a line edit that accepts whole figures only, with an optional starting text.
QLineEdit *digits(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    takeFigure(e, figures::whole);
    return e;
}

// Puts a caption label, set as the widget's buddy, at `column` and the widget in the next column
// of the same row, then returns the widget.
QWidget *labelled(QWidget *page, QGridLayout *layout, QWidget *w, const QString &caption, int row, int column)
{
    auto *l = new QLabel(caption, page);
    l->setBuddy(w);
    layout->addWidget(l, row, column);
    layout->addWidget(w, row, column + 1);
    return w;
}

} // namespace

TItemIndexForm1::TItemIndexForm1(QWidget *parent) : TReportForm(QString::fromUtf16(kIndexCaption), parent)
{
    setObjectName(QStringLiteral("ItemIndexForm1"));
    Edit1 = addDateEdit("Edit1", QStringLiteral("از تاريخ:"), 0, 0);
    Edit2 = addDateEdit("Edit2", QStringLiteral("تا تاريخ :"), 1, 0);

    PageControl1 = new QTabWidget(Panel1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The tabs are added in the order of the Page enum (party 0, invoice range 1, item 2), so
    // currentIndex() can be compared with the enum directly.
    auto *party = new QWidget(PageControl1);
    auto *partyLayout = new QGridLayout(party);
    DBLookupFrame11 = new TDBLookupFrame1(party);
    DBLookupFrame11->setObjectName(QStringLiteral("DBLookupFrame11"));
    DBLookupFrame11->setMinimumSize(220, 26);
    // The party list comes from CustomerQuery1, keyed by CID and showing CName; showEvent reopens
    // that query.
    DBLookupFrame11->DBLookupComboBox1->ListSource = DM1->CustomerQuery1;
    DBLookupFrame11->DBLookupComboBox1->KeyField = QStringLiteral("CID");
    DBLookupFrame11->DBLookupComboBox1->ListField = QStringLiteral("CName");
    labelled(party, partyLayout, DBLookupFrame11, QStringLiteral("نام طرف حساب:"), 0, 0);
    PageControl1->addTab(party, QStringLiteral("نام طرف حساب"));

    auto *invoices = new QWidget(PageControl1);
    auto *invoiceLayout = new QGridLayout(invoices);
    // Both invoice numbers start at 0. With 0 and 0, invoiceRangeStatement takes the range from
    // the dates instead.
    Edit4 = digits(invoices, "Edit4", QStringLiteral("0"));
    Edit6 = digits(invoices, "Edit6", QStringLiteral("0"));
    labelled(invoices, invoiceLayout, Edit4, QStringLiteral("شماره فاکتور فروش:"), 0, 0);
    labelled(invoices, invoiceLayout, Edit6, QStringLiteral("الي:"), 0, 2);
    PageControl1->addTab(invoices, QStringLiteral("شماره فاکتور"));

    auto *item = new QWidget(PageControl1);
    auto *itemLayout = new QGridLayout(item);
    Edit3 = digits(item, "Edit3");
    labelled(item, itemLayout, Edit3, QStringLiteral("كد كالا:"), 0, 0);
    SpeedButton1 = new QToolButton(item);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("جستجو"));
    itemLayout->addWidget(SpeedButton1, 0, 2);
    PageControl1->addTab(item, QStringLiteral("بر اساس نام کالا"));
    // The item tab is the one shown first.
    PageControl1->setCurrentIndex(ItemPage);
    topLayout()->addWidget(PageControl1, 0, 2, 2, 1);

    BitBtn3 = new QPushButton(QStringLiteral("مشاهده"), Panel1);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    topLayout()->addWidget(BitBtn3, 1, 3);
    Edit5 = new QLineEdit(Panel1);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    // Edit5 is read-only: it is filled only by the handlers below and by the statement it
    // describes.
    Edit5->setReadOnly(true);
    Edit5->setAccessibleName(QStringLiteral("موضوع گزارش"));
    topLayout()->addWidget(Edit5, 0, 3);
    topLayout()->setColumnStretch(4, 1);
    setEnterMovesFocus(Edit1);
    setEnterMovesFocus(Edit2);
    runOnLeaving(Edit2, BitBtn3);

    // The three columns hold StatementLine's Name1, Cost1 and Sum1. The model is emptied before
    // each statement and when the form closes.
    StTemp = new QStandardItemModel(0, 3, this);
    StTemp->setObjectName(QStringLiteral("StTemp"));
    StTemp->setHorizontalHeaderLabels(
        {QStringLiteral("عنوان حساب"), QStringLiteral("مانده بستانكار"), QStringLiteral("مبلغ")});
    DBGrid1->setModel(StTemp);
    DBGrid1->setColumnWidth(0, 300);
    DBGrid1->setColumnWidth(1, 150);
    DBGrid1->setColumnWidth(2, 150);

    BitBtn6 = addButton("BitBtn6", QStringLiteral("استخراج"));
    BitBtn1 = addButton("BitBtn1", QStringLiteral("چاپ"));
    BitBtn2 = addButton("BitBtn2", QStringLiteral("خروج"));

    connect(BitBtn3, &QPushButton::clicked, this, &TItemIndexForm1::BitBtn3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TItemIndexForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn6, &QPushButton::clicked, this, &TReportForm::exportGrid);
    connect(SpeedButton1, &QToolButton::clicked, this, &TItemIndexForm1::SpeedButton1Click);
    // Leaving a page's input sets Edit5. It shows the invoice number, or the item's name looked up
    // by code (code 0 when the text is not a figure), or the party name from the lookup frame.
    connect(Edit4, &QLineEdit::editingFinished, this,
            [this] { Edit5->setText(QStringLiteral("فاکتور شماره  : ") + Edit4->text()); });
    connect(Edit3, &QLineEdit::editingFinished, this, [this] {
        QString name;
        DM1->GetItemName(readNumber(Edit3->text()).value_or(0), name);
        Edit5->setText(name);
    });
    DBLookupFrame11->OnPanel1Exit = [this] { Edit5->setText(DBLookupFrame11->Edit1->text()); };
}

TItemIndexForm1::~TItemIndexForm1() = default;

void TItemIndexForm1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    // Each show resets the range to run from the first of the working date's year up to the
    // working date.
    Edit1->setDate(report::firstOfYear(State.WorkingDate));
    Edit2->setDate(State.WorkingDate);
    Animate1->hide();
    ClientDataSet *parties = DM1->CustomerQuery1;
    // The party list is reopened on every show with X set to "%", so the lookup has rows before
    // the party tab is used.
    parties->Close();
    parties->ParamByName(QStringLiteral("X")).setValue(QStringLiteral("%"));
    parties->Open();
    Edit1->setFocus();
}

void TItemIndexForm1::done(int result)
{
    // Closes the DM1 data sets this form used and empties StTemp, so the next use starts from
    // nothing.
    DM1->CollRoundQuery1->Close();
    DM1->ClientDataSet1->Close();
    DM1->ClientDataSet2->Close();
    DM1->CustomerQuery1->Close();
    StTemp->removeRows(0, StTemp->rowCount());
    TReportForm::done(result);
}

void TItemIndexForm1::BitBtn3Click()
{
    int from = 0, to = 0;
    // An unreadable date range stops the run here.
    if (!readRange(Edit1, Edit2, from, to))
        return;
    // The page's invoice numbers or item code, when one is no figure, is
    // refused where it stands: nothing is computed.
    const int page = PageControl1->currentIndex();
    if (page == InvoicePage && (!TMB::ReadNumber(Edit4) || !TMB::ReadNumber(Edit6)))
        return;
    // Any page other than the invoice and party pages is the item page and needs a figure in
    // Edit3. The party page is checked for nothing beyond the dates.
    if (page != InvoicePage && page != PartyPage && !TMB::ReadNumber(Edit3))
        return;
    // The run button stays disabled while a statement is built, so a second run cannot start. If
    // an exception occurs, the button is re-enabled before the exception is rethrown.
    BitBtn3->setEnabled(false);
    Busy busy(this);
    // The previous statement is cleared before any figures are fetched, so a failure leaves none
    // of the old lines.
    StTemp->removeRows(0, StTemp->rowCount());
    try {
        switch (page) {
        case InvoicePage:
            fill(invoiceRangeStatement(from, to));
            break;
        case PartyPage:
            fill(partyStatement(from, to));
            break;
        default:
            fill(itemStatement(from, to));
            break;
        }
    } catch (...) {
        BitBtn3->setEnabled(true);
        throw;
    }
    BitBtn3->setEnabled(true);
}

namespace {

// An empty answer reads as 0.
double statementSum(const QString &statement, const StatementParams &params)
{
    return statementValue(statement, params).toDouble();
}

} // namespace

QList<stockreports::StatementLine> TItemIndexForm1::invoiceRangeStatement(int from, int to)
{
    // Unreadable numbers count as 0.
    int first = readNumber(Edit4->text()).value_or(0), last = readNumber(Edit6->text()).value_or(0);
    // With both numbers 0, the range comes from the invoices dated from..to (First1 and Last1, or
    // 0 and 0 when none are found). The chosen range is written back into the edits so the user
    // sees which invoices were used.
    if (first == 0 && last == 0) {
        const auto range =
            statementDataSet(QStringLiteral("ItemIndexFactRange"), QStringLiteral("ItemIndexFactRange"));
        range->ParamByName(QStringLiteral("FromDate")).setValue(from);
        range->ParamByName(QStringLiteral("ToDate")).setValue(to);
        range->Open();
        const stockreports::InvoiceRange r = stockreports::invoiceRange(
            first, last, range->IsEmpty() ? 0 : range->FieldByName(QStringLiteral("First1")).AsInteger(),
            range->IsEmpty() ? 0 : range->FieldByName(QStringLiteral("Last1")).AsInteger());
        first = r.first;
        last = r.last;
        Edit4->setText(QString::number(first));
        Edit6->setText(QString::number(last));
    }
    qint64 cost = 0, sales = 0;
    // A single invoice and a range use different DM1 calls. With last below first, neither call
    // runs and cost and sales stay 0: a range of 125 to 120 gives lines from zero cost and sales
    // plus the discount alone.
    if (first == last)
        DM1->GetFactorsood(first, cost, sales);
    else if (last > first)
        DM1->GetFactorsoodRange(first, last, cost, sales);
    // The discount is queried over the same first..last numbers, whichever branch ran above.
    const double discount =
        statementSum(QStringLiteral("ItemIndexFactDiscount"),
                     {{QStringLiteral("First1"), first}, {QStringLiteral("Last1"), last}});
    return stockreports::invoiceLines(cost, sales, discount, false);
}

QList<stockreports::StatementLine> TItemIndexForm1::partyStatement(int from, int to)
{
    // The party is the lookup's key value; with nothing chosen, toInt() gives 0 and the figures
    // are requested for CID 0.
    const int cid = DBLookupFrame11->DBLookupComboBox1->KeyValue().toInt();
    qint64 cost = 0, sales = 0;
    DM1->Getcustomersood(cid, from, to, cost, sales);
    const double discount = statementSum(
        QStringLiteral("ItemIndexCustomerDiscount"),
        {{QStringLiteral("FromDate"), from}, {QStringLiteral("ToDate"), to}, {QStringLiteral("CID"), cid}});
    return stockreports::invoiceLines(cost, sales, discount, true);
}

QList<stockreports::StatementLine> TItemIndexForm1::itemStatement(int from, int to)
{
    // The item code comes from Edit3 (0 if unreadable); BitBtn3Click has already checked that it
    // is a figure.
    const int item = readNumber(Edit3->text()).value_or(0);
    stockreports::ItemFigures f;
    // The opening value is the stock value as of from - 1 and the closing value as of to, each
    // priced on the quantity GetItemMojudiIn gives for that point. Movements dated on from itself
    // therefore fall inside the period.
    f.opening = DM1->GetItemPriceMojudiIn(item, from - 1, DM1->GetItemMojudiIn(item, from - 1));
    f.closing = DM1->GetItemPriceMojudiIn(item, to, DM1->GetItemMojudiIn(item, to));
    const auto amount = [&](const char *statement, bool rej) {
        return statementSum(QLatin1String(statement), {{QStringLiteral("FromDate"), from},
                                                       {QStringLiteral("ToDate"), to},
                                                       {QStringLiteral("Rej"), rej},
                                                       {QStringLiteral("ItemID"), item}});
    };
    // Purchases and sales come from the buy and sale amount statements with Rej false. The returns
    // come from the opposite statement with Rej true, and purchase returns are taken negative.
    f.purchases = amount("ItemIndexBuyAmount", false);
    f.purchaseReturns = -amount("ItemIndexSelAmount", true);
    f.sales = amount("ItemIndexSelAmount", false);
    f.salesReturns = amount("ItemIndexBuyAmount", true);
    return stockreports::itemLines(f);
}

void TItemIndexForm1::fill(const QList<stockreports::StatementLine> &lines)
{
    for (const stockreports::StatementLine &l : lines) {
        // Each cell is cut to its width: a 60-character account title keeps its first 50
        // characters.
        auto *name = new QStandardItem(l.Name1.left(kName1));
        auto *cost = new QStandardItem(l.Cost1.left(kCost1));
        auto *sum = new QStandardItem(l.Sum1.left(kSum1));
        for (QStandardItem *i : {name, cost, sum})
            i->setEditable(false);
        // Empty cells grey.
        for (QStandardItem *i : {cost, sum})
            if (i->text().isEmpty())
                i->setBackground(QColor(174, 174, 174));
        StTemp->appendRow({name, cost, sum});
    }
}

QList<stockreports::StatementLine> TItemIndexForm1::lines() const
{
    QList<stockreports::StatementLine> out;
    // Reads StTemp row by row; every row has all three items because fill() appends them together.
    for (int r = 0; r < StTemp->rowCount(); ++r)
        out.append({StTemp->item(r, 0)->text(), StTemp->item(r, 1)->text(), StTemp->item(r, 2)->text()});
    return out;
}

void TItemIndexForm1::BitBtn1Click()
{
    QString name;
    DM1->GetName(name);
    // Prints the grid with no totals, headed by the name GetName gives, the window title and
    // Edit5's subject.
    printGrid({}, {}, name, windowTitle(), Edit5->text());
}

void TItemIndexForm1::SpeedButton1Click()
{
    QString id;
    // The search window is opened through the registry and asked for an item id through
    // SearchItemID, which writes into `id`. An empty id leaves Edit3 unchanged.
    Windows().use(QStringLiteral("TSearchItemForm1"),
                  [&](QDialog &w) { QMetaObject::invokeMethod(&w, "SearchItemID", Q_ARG(QString &, id)); });
    if (!id.isEmpty())
        Edit3->setText(id);
}

} // namespace korvalis
