/*
 * Drives the invoice list window shared by the sales and purchase lists: the flavour passed in
 * picks the titles, the grid columns and the search constants, while three datasets feed the
 * header, rows and cheque grids. A search reads the current tab's edits into an
 * InvoiceSearchEntry, turns it into query parameters through invoiceSearchParams and reopens the
 * header dataset. A title click does the same with sort parameters and repaints the highlighted
 * title. The rows and cheques panes are shown or hidden by the details toggle, and done closes
 * every dataset before the dialog ends; subclasses supply printInvoice.
 */
#include "client/trade/invoices/invoicelistform.h"

#include "client/parts/grid/gridbinding.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/jalali.h"
#include "common/ui/dateinput.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "ui_invoicelistform.h"

#include <QHeaderView>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// Header columns of the sales list in grid order: the dataset field, the title and the width in
// pixels, which fullWidth adds to pixel metrics.
const QList<GridColumn> kSalesHeaders = {{"FactNum", u"شماره فاكتور", 70},
                                         {"CName", u"نام خريدار", 150},
                                         {"Date11", u"تاريخ", 80},
                                         {"TotalPrice1", u"مبلغ كل", 100},
                                         {"Other1", u"هزينه هاي متفرقه", 90},
                                         {"Naghd1", u"نقد", 90},
                                         {"Check1", u"چك", 90},
                                         {"Takhfif1", u"تخفيف", 80},
                                         {"Rej", u"برگشت از خريد", 80},
                                         {"FactKind", u"نوع فاکتور", 70},
                                         {"Descr", u"توضيحات", 160}};
// The purchase header has the extra BFactNum column at index 2, so every later title index is one
// higher than in the sales list; titleClick passes these list indices to invoiceSortParams.
const QList<GridColumn> kPurchaseHeaders = {{"FactNum", u"رديف خريد", 70},
                                            {"CName", u"نام فروشنده", 150},
                                            {"BFactNum", u"شماره فاكتور", 80},
                                            {"Date11", u"تاريخ", 80},
                                            {"TotalPrice1", u"مبلغ كل", 100},
                                            {"Other1", u"هزينه هاي متفرقه", 90},
                                            {"Naghd1", u"نقد", 90},
                                            {"Check1", u"چك", 90},
                                            {"Takhfif1", u"تخفيف", 80},
                                            {"Rej", u"برگشت از فروش", 80},
                                            {"factKind", u"نوع فاکتور", 70},
                                            {"Descr", u"توضيحات", 160}};
// Row and cheque columns of the details panes; fullWidth sums their widths to size the panes.
const QList<GridColumn> kSalesRows = {{"Name1", u"نام جنس", 200},
                                      {"Num1", u"مقدار", 80},
                                      {"UnitPrice1", u"قيمت واحد", 90},
                                      {"TotalPrice", u"قيمت كل", 90},
                                      {"Descr", u"توضيحات", 120}};
const QList<GridColumn> kPurchaseRows = {{"Name1", u"نام جنس", 200},
                                         {"Num", u"مقدار", 80},
                                         {"UnitPrice1", u"قيمت واحد", 90},
                                         {"TotalPrice", u"قيمت كل", 90},
                                         {"Descr", u"توضيحات", 120}};
const QList<GridColumn> kSalesCheques = {{"BankName", u"نام بانك", 90}, {"Cost1", u"مبلغ", 90},
                                         {"CheckNum", u"شماره چك", 80}, {"Date11", u"تاريخ", 80},
                                         {"State1", u"وضعيت", 60},      {"Descr", u"توضيحات", 100}};
const QList<GridColumn> kPurchaseCheques = {{"Cost1", u"مبلغ", 90},
                                            {"CheckNum", u"شماره چك", 80},
                                            {"Date11", u"تاريخ", 80},
                                            {"State1", u"وضعيت", 60},
                                            {"Descr", u"توضيحات", 100}};

// The width a grid needs to show all its columns without a horizontal
// scrollbar: the columns, the row numbers (up to four digits), the frame and
// the room of a vertical scrollbar.
int fullWidth(const QTableView *grid, const QList<GridColumn> &columns)
{
    // For the sales rows the columns alone give 200+80+90+90+120 = 580 pixels, before the row
    // numbers, frame and scrollbar are added.
    int width = 0;
    for (const GridColumn &c : columns)
        width += c.width;
    const QHeaderView *numbers = grid->verticalHeader();
    // The row numbers count only while the vertical header is shown: the width of four nines plus
    // 12 pixels of margin.
    if (!numbers->isHidden())
        width += numbers->fontMetrics().horizontalAdvance(u"9999"_s) + 12;
    return width + 2 * grid->frameWidth() +
           grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid) + 4;
}

const QString kSortHint = u"جهت مرتب سازي اطلاعات روي ستون مورد نظر كليك نمائيد"_s;

} // namespace

// The header grid's binding: the return mark, and the sort key's title
// highlighted.
class InvoiceListBinding : public GridBinding
{
public:
    using GridBinding::GridBinding;
    // The view section painted in the tooltip colour; -1 matches no section, so every title keeps
    // the button colour until titleClick sets it.
    int highlightedSection = -1;

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Rej is found by field name, case-insensitively, so the mark follows the column wherever
        // the binding places it.
        if (fieldOf(index.column()).compare("Rej"_L1, Qt::CaseInsensitive) == 0) {
            if (role == Qt::DisplayRole)
                return GridBinding::data(index, Qt::EditRole).toBool() ? u"  بلي  "_s : QString();
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
        return GridBinding::data(index, role);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only horizontal titles get a background: the one at highlightedSection uses ToolTipBase
        // and the rest Button.
        if (orientation == Qt::Horizontal && role == Qt::BackgroundRole)
            return QPalette().color(section == highlightedSection ? QPalette::ToolTipBase : QPalette::Button);
        return GridBinding::headerData(section, orientation, role);
    }
};

TInvoiceListForm::TInvoiceListForm(const InvoiceListFlavour &flavour, ClientDataSet *headers,
                                   ClientDataSet *rows, ClientDataSet *cheques, QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::InvoiceListForm>()), m_flavour(flavour), m_headers(headers),
      m_rows(rows), m_cheques(cheques)
{
    ui->setupUi(this);
    // The date search's range takes the keys every date box takes.
    takeDate(ui->Edit1);
    takeDate(ui->Edit2);
    // Enter in a search edit moves to the next control, and searches when
    // that is "مشاهده"; no button takes Enter for itself.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    // Enter in any of the seven edits goes through enterIn, which walks the focus chain itself.
    for (QLineEdit *e : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7})
        connect(e, &QLineEdit::returnPressed, this, [this, e] { enterIn(e); });
    const bool sales = flavour.sales;
    // Only the purchase flavour retitles the window, the warehouse button and the cheques box; the
    // sales list keeps the form's own texts.
    if (!sales) {
        setWindowTitle(u"ليست فاكتور هاي خريد"_s);
        ui->BitBtn4->setObjectName(u"BitBtn3"_s);
        ui->BitBtn8->setText(u"رسيد انبار"_s);
        ui->GroupBox2->setTitle(u"چكهاي پرداخت شده"_s);
    }
    // The header grid gets the subclass, for the Rej mark and the sort highlight; the rows and
    // cheques grids use the plain binding.
    m_headerBinding =
        new InvoiceListBinding(ui->DBGrid1, headers, sales ? kSalesHeaders : kPurchaseHeaders, this);
    m_rowBinding = new GridBinding(ui->DBGrid2, rows, sales ? kSalesRows : kPurchaseRows, this);
    m_chequeBinding = new GridBinding(ui->DBGrid3, cheques, sales ? kSalesCheques : kPurchaseCheques, this);
    for (QTableView *grid : {ui->DBGrid1, ui->DBGrid2, ui->DBGrid3})
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid starts at the with-details height; setShowDetails switches between the flavour's
    // two heights.
    ui->DBGrid1->setFixedHeight(flavour.gridWithDetails);
    // The rows pane is as wide as its columns, so that "قيمت كل" and the
    // description never hide behind a scrollbar; the cheques pane takes the
    // rest. The window opens wide enough for both where the screen allows.
    const QList<GridColumn> &rowColumns = sales ? kSalesRows : kPurchaseRows;
    // Example for sales rows: 580 pixels of columns plus row numbers, frame, scrollbar extent and
    // 4 pixels.
    ui->DBGrid2->setMinimumWidth(fullWidth(ui->DBGrid2, rowColumns));
    ui->detailsLayout->setStretchFactor(ui->GroupBox1, 0);
    ui->detailsLayout->setStretchFactor(ui->GroupBox2, 1);
    const int chequesWidth = fullWidth(ui->DBGrid3, sales ? kSalesCheques : kPurchaseCheques);
    // The window's minimum width already counts the cheques grid at its minimum hint, so swapping
    // that for chequesWidth gives the width at which the cheques pane shows all its columns; it is
    // capped at the screen's available width and only ever widens the window.
    int wanted = minimumSizeHint().width() + chequesWidth - ui->DBGrid3->minimumSizeHint().width();
    if (const QScreen *shown = screen())
        wanted = std::min(wanted, shown->availableGeometry().width());
    if (wanted > width())
        resize(wanted, height());
    // Sort keys no title click has set yet sort by nothing.
    for (int i = 0; i < headers->Params().Count(); ++i) {
        Param &param = headers->Params()[i];
        // Only parameters whose names start with X and that are still unassigned get 0, so keys a
        // titleClick already set on these datasets keep their value.
        if (param.Name().startsWith(u'X', Qt::CaseInsensitive) && !param.Assigned())
            param.setAsInteger(0);
    }
    // Sales open on the date tab and purchases on the description tab.
    ui->PageControl1->setCurrentIndex(flavour.openingTab);
    for (QLineEdit *amount : {ui->Edit3, ui->Edit4})
        TMB::GroupAsTyped(amount);
    for (QLineEdit *number : {ui->Edit5, ui->Edit6})
        connect(number, &QLineEdit::textEdited, number, [number] { TMB::CheckNum(number); });

    TDBLookupComboBox *party = ui->DBLookupFrame11->DBLookupComboBox1;
    // The lookup keys on CID and lists CName; its list source, CustomerQuery1, is attached in
    // showEvent.
    party->KeyField = u"CID"_s;
    party->ListField = u"CName"_s;
    ui->DBLookupFrame11->OnPanel1Exit = [this] { DBLookupFrame11Exit(); };

    connect(ui->BitBtn1, &QPushButton::clicked, this, &TInvoiceListForm::BitBtn1Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TInvoiceListForm::detailsClick);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TInvoiceListForm::BitBtn6Click);
    connect(ui->BitBtn7, &QPushButton::clicked, this, &TInvoiceListForm::BitBtn7Click);
    connect(ui->BitBtn8, &QPushButton::clicked, this, &TInvoiceListForm::BitBtn8Click);
    // A click on a header title goes to titleClick with the view section number.
    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TInvoiceListForm::titleClick);
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this] { focusTab(); });
    // The buttons start in step with whether the header dataset already holds an invoice.
    updateButtons();
}

TInvoiceListForm::~TInvoiceListForm() = default;

bool TInvoiceListForm::detailsShown() const
{
    // Reads GroupBox1 alone, since setShowDetails keeps both boxes in step; isHidden rather than
    // isVisible, so the answer holds before the window is shown.
    return !ui->GroupBox1->isHidden();
}

bool TInvoiceListForm::hasInvoice() const
{
    // A closed dataset counts as empty, so print, voucher and warehouse buttons stay off before
    // the first search.
    return m_headers->Active() && !m_headers->IsEmpty();
}

void TInvoiceListForm::updateButtons()
{
    const bool any = hasInvoice();
    ui->BitBtn6->setEnabled(any);
    ui->BitBtn8->setEnabled(any);
    // The voucher button also needs DM1's N81 menu item enabled.
    ui->BitBtn7->setEnabled(any && DM1->MenuItemEnabled(u"N81"_s));
}

void TInvoiceListForm::setParams(const QList<QPair<QString, QVariant>> &params)
{
    // Values are set in list order, so a later entry with the same name overrides an earlier one.
    for (const auto &p : params)
        m_headers->ParamByName(p.first).setValue(p.second);
}

void TInvoiceListForm::enterIn(QWidget *edit)
{
    // Walks the tab chain forward and stops after one full turn back to the edit, taking the first
    // control that is visible, enabled, takes tab focus and lies inside this window.
    for (QWidget *w = edit->nextInFocusChain(); w && w != edit; w = w->nextInFocusChain()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && isAncestorOf(w)) {
            w->setFocus(Qt::TabFocusReason);
            // Landing on BitBtn1 runs the search at once, so Enter in the control just before it
            // searches.
            if (w == ui->BitBtn1)
                BitBtn1Click();
            return;
        }
    }
}

void TInvoiceListForm::focusTab()
{
    // Focuses the first edit of the shown tab; an index outside the enum leaves focus where it is.
    switch (ui->PageControl1->currentIndex()) {
    case AmountTab:
        ui->Edit3->setFocus();
        break;
    case PartyTab:
        ui->DBLookupFrame11->Edit1->setFocus();
        break;
    case NumberTab:
        ui->Edit5->setFocus();
        break;
    case DateTab:
        ui->Edit1->setFocus();
        break;
    default:
        break;
    }
}

void TInvoiceListForm::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // The lookup's list is attached on every show; the customer query is opened with X = % only
    // when closed, so an open query keeps its current filter.
    ui->DBLookupFrame11->DBLookupComboBox1->ListSource = DM1->CustomerQuery1;
    if (!DM1->CustomerQuery1->Active()) {
        DM1->CustomerQuery1->ParamByName(u"X"_s).setValue(u"%"_s);
        DM1->CustomerQuery1->Open();
    }
    const int today = State.WorkingDate;
    ui->Edit2->setText(DateToStr1(today));
    // For a yyyymmdd value such as 14030517 this gives 14030501: the range runs from the first of
    // the working month to the working day.
    ui->Edit1->setText(DateToStr1(today / 100 * 100 + 1));
    updateButtons();
    focusTab();
}

void TInvoiceListForm::BitBtn1Click()
{
    InvoiceSearchEntry entry;
    // The tab index is used as an InvoiceSearchTab value, so the tab order must match the enum.
    entry.tab = ui->PageControl1->currentIndex();
    if (entry.tab == DateTab) {
        // A search with an impossible date does not run: the date parser
        // says so and the focus goes back to that date.
        for (QLineEdit *edit : {ui->Edit1, ui->Edit2}) {
            // Edit1 is checked before Edit2, so the earlier bad date takes the focus; a result of
            // 0 stops the search with that text selected.
            const int date = MB->StrToDate(edit);
            if (date == 0) {
                edit->setFocus();
                edit->selectAll();
                return;
            }
            (edit == ui->Edit1 ? entry.fromDate : entry.toDate) = date;
        }
    }
    // A bound that is no figure is refused where it stands: nothing is searched.
    for (QLineEdit *amount : {ui->Edit3, ui->Edit4})
        if (!TMB::ReadFigure(amount, figures::amount))
            return;
    // All four bounds are checked on every tab, even on tabs whose criteria the search switches
    // off.
    for (QLineEdit *number : {ui->Edit5, ui->Edit6})
        if (!TMB::ReadFigure(number, figures::whole))
            return;
    // Texts go in raw; invoiceSearchParams converts only those of the searched tab.
    entry.fromAmount = ui->Edit3->text();
    entry.toAmount = ui->Edit4->text();
    entry.fromNumber = ui->Edit5->text();
    entry.toNumber = ui->Edit6->text();
    entry.party = ui->DBLookupFrame11->Edit1->text();
    entry.description = ui->Edit7->text();
    // The dataset is closed before its parameters change and reopened after, which reruns the
    // query.
    m_headers->Close();
    setParams(invoiceSearchParams(m_flavour, entry));
    ui->DBGrid1->setFocus();
    // The sort hint stays as the grid's tooltip until a title click clears it.
    ui->DBGrid1->setToolTip(kSortHint);
    m_headers->Open();
    // With details hidden the rows stay closed, as setShowDetails left them.
    if (detailsShown()) {
        m_rows->Close();
        m_rows->Open();
    }
    updateButtons();
}

void TInvoiceListForm::setShowDetails(bool shown)
{
    ui->GroupBox1->setVisible(shown);
    ui->GroupBox2->setVisible(shown);
    // The header grid grows to the without-details height when the panes hide.
    ui->DBGrid1->setFixedHeight(shown ? m_flavour.gridWithDetails : m_flavour.gridWithoutDetails);
    ui->BitBtn4->setText(shown ? u"حذف جزئيات"_s : u"مشاهده جزئيات"_s);
    // Rows open only once the headers are active; before the first search they wait for
    // BitBtn1Click or ShowFactor.
    if (shown && m_headers->Active())
        m_rows->Open();
    else if (!shown)
        m_rows->Close();
}

void TInvoiceListForm::detailsClick()
{
    setShowDetails(!detailsShown());
}

void TInvoiceListForm::titleClick(int column)
{
    const QList<GridColumn> &columns = m_headerBinding->columns();
    // The clicked section is mapped to its field and then to its index in the column list, which
    // is what sortKeys count; a field not in the list leaves title at -1.
    const QString field = m_headerBinding->fieldOf(column);
    int title = -1;
    for (int i = 0; i < columns.size(); ++i)
        if (field.compare(QLatin1String(columns.at(i).field), Qt::CaseInsensitive) == 0)
            title = i;
    bool byParty = false;
    // Sales example: title 2 sets X1=0, X2=1, X3=0 and highlights title 2; title 1 or 4 sets all
    // three keys to 0 and highlights partyColumn 1.
    setParams(invoiceSortParams(m_flavour, title, &byParty));
    m_highlight = byParty ? m_flavour.partyColumn : title;
    // The list index is mapped back to a view section, so the highlight lands on the right column
    // even where sections and list order differ.
    m_headerBinding->highlightedSection = m_headerBinding->columnOf(columns.at(m_highlight).field);
    if (m_flavour.sales)
        m_headers->setIndexFieldNames(title == 0 ? u"FactNum"_s : QString());
    // The title colours come from headerData, so the header viewport is repainted by hand.
    ui->DBGrid1->horizontalHeader()->viewport()->update();
    // Before the first search a click only stores the keys; the next search uses them.
    if (m_headers->Active()) {
        m_headers->Close();
        m_headers->Open();
    }
    ui->DBGrid1->setToolTip(QString());
    updateButtons();
}

int TInvoiceListForm::ShowFactor(int FactNum)
{
    // The header query is rerun on the one invoice; with details hidden, setShowDetails(true)
    // opens the rows itself because the headers are now active.
    ui->DBGrid1->setFocus();
    m_headers->Close();
    setParams(oneInvoiceParams(m_flavour, FactNum));
    m_headers->Open();
    if (detailsShown())
        m_rows->Open();
    else
        setShowDetails(true);
    updateButtons();
    // Runs modally and returns exec's result code.
    return exec();
}

void TInvoiceListForm::BitBtn6Click()
{
    // Printing is left to the flavour's printInvoice, and only with an invoice present.
    if (hasInvoice())
        printInvoice();
    updateButtons();
}

void TInvoiceListForm::BitBtn7Click()
{
    if (!hasInvoice())
        return;
    // The voucher number comes from the current header row; SanadView is called by name through
    // the meta-object system on the window the registry gives for TSanadViewForm1.
    const int sanad = m_headers->FieldByName(u"SanadNum"_s).AsInteger();
    Windows().use(u"TSanadViewForm1"_s,
                  [sanad](QDialog &w) { QMetaObject::invokeMethod(&w, "SanadView", Q_ARG(int, sanad)); });
}

void TInvoiceListForm::BitBtn8Click()
{
    if (!hasInvoice())
        return;
    const int factNum = m_headers->FieldByName(u"FactNum"_s).AsInteger();
    // Sales print the SelHavaleh note and purchases the BuyResid note, both for the current
    // FactNum.
    if (m_flavour.sales)
        DM1->PrintSelHavaleh(factNum);
    else
        DM1->PrintBuyResid(factNum);
}

void TInvoiceListForm::DBLookupFrame11Exit()
{
    TDBLookupFrame1 *frame = ui->DBLookupFrame11;
    QString name;
    // When DM1 finds a name for the typed text, the edit shows it and the frame's enter handler
    // runs on it; the panel's exit handler runs either way.
    DM1->GetCustomerName(frame->Edit1->text(), name);
    if (!name.isEmpty()) {
        frame->Edit1->setText(name);
        frame->Edit1Enter(frame->Edit1);
    }
    frame->Panel1Exit(frame->Panel1);
}

void TInvoiceListForm::done(int result)
{
    // Every dataset the window used is closed before the dialog finishes.
    m_headers->Close();
    m_rows->Close();
    m_cheques->Close();
    DM1->CustomerQuery1->Close();
    // A failing CloseDataSets call is logged with AddException and does not stop the dialog from
    // closing.
    try {
        DM1->call(u"CloseDataSets", {});
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    TBaseForm::done(result);
}

} // namespace korvalis
