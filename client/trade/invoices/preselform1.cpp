/*
 * Implements the pre-invoice entry window. Each row is sent with NewSelDet into the server's
 * buffer -1, shown through a GridBinding on DM1->SelDetail, and summed with rowTotal into
 * RowsTotal, which is passed to setTotals. FormShow resets the window and runs when the window is
 * shown, after each save and on start-over. FormClose closes the datasets and the server's buffer
 * whenever the dialog ends. The event filter routes Delete in the grid, Enter in the description,
 * and focus on the price and other-costs edits to the methods that act on or propose values.
 * Saving prints first, then calls NewPreSelFactor with the number typed in Edit2 and reports any
 * different number the server assigns.
 */
#include "client/trade/invoices/preselform1.h"

#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/parts/grid/gridbinding.h"
#include "client/parts/items/selectitem.h"
#include "client/shell/application.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "common/ui/figureinput.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "ui_preselform1.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <algorithm>

namespace korvalis {

namespace {

// The buffer fields the grid shows, with their captions and widths, in display order.
const GridColumn kColumns[] = {
    {"Name1", u"نام جنس", 240},
    {"Num1", u"مقدار", 80, ColumnFormat::Text, true, Qt::AlignLeft | Qt::AlignVCenter},
    {"Unit1", u"واحد شمارش", 95},
    {"UnitPrice1", u"قيمت واحد", 110, ColumnFormat::Text, true, Qt::AlignLeft | Qt::AlignVCenter},
    {"TotalPrice", u"قيمت كل", 120, ColumnFormat::Text, true, Qt::AlignLeft | Qt::AlignVCenter},
    {"Descr", u"توضيحات", 180},
};

// The buffer's rows belong to the invoice being prepared: -1.
constexpr int kOpenInvoice = -1;

// The name put into CustomerQuery1's X parameter when the typed party matches nothing.
const QString kMiscParty = QStringLiteral("متفرقه");

// Every method reaches the buffer rows through DM1->SelDetail, so they all share one dataset and
// its current record.
ClientDataSet *rows()
{
    return DM1->SelDetail;
}

} // namespace

TPreSelForm1::TPreSelForm1(QWidget *parent) : TInvoiceForm(parent), ui(std::make_unique<Ui::PreSelForm1>())
{
    ui->setupUi(this);
    // The header's new-party button and details line are no part of a
    // pre-invoice: they stay hidden.
    auto *newParty = new QPushButton(this);
    auto *details = new QLabel(this);
    newParty->hide();
    details->hide();
    bindHeader({ui->DBLookupFrame11, ui->Edit3, newParty, details});
    ui->DBLookupFrame11->OnPanel1Exit = [this] { partyExit(); };

    // The line without the sales window's reference prices: the price is
    // proposed on entering it.
    bindLineControls(ui->SelectItem1);
    ui->SelectItem1->OnRowClicked = [this] { RowClicked(); };
    ui->SelectItem1->setItemCaption(QStringLiteral("نام جنس:"));

    // Only Other and Total are bound, because a pre-invoice carries no final amount or settlement.
    bindTotals({{TotalsField::Other, ui->Edit12}, {TotalsField::Total, ui->Edit6}}, nullptr);
    // Once the user edits the other costs, Edit12Enter stops proposing a value until the next
    // FormShow.
    connect(ui->Edit12, &MoneyEdit::valueEdited, this, [this] { m_otherTyped = true; });
    m_binding = new GridBinding(ui->DBGrid1, rows(), {std::begin(kColumns), std::end(kColumns)}, this);
    ui->DBGrid1->verticalHeader()->hide();

    takeFigure(ui->Edit2, figures::whole);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TPreSelForm1::BitBtn2Click);
    connect(ui->BitBtn7, &QPushButton::clicked, this, &TPreSelForm1::BitBtn7Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TPreSelForm1::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TPreSelForm1::BitBtn4Click);

    // These widgets feed eventFilter: Delete on the grid, Enter in the description, and focus-in
    // on the price and on Edit12.
    for (QObject *watched : std::initializer_list<QObject *>{ui->DBGrid1, L.item->Edit1, L.model->Edit1,
                                                             L.price, L.descr, ui->Edit12})
        watched->installEventFilter(this);
    const QList<QWidget *> enterMoves{ui->Edit1,     ui->Edit2,      ui->DBLookupFrame11->Edit1,
                                      L.item->Edit1, L.model->Edit1, L.quantity,
                                      L.unit,        L.price,        ui->DBGrid1,
                                      ui->Edit12,    ui->Edit6};
    for (QWidget *w : enterMoves)
        setEnterMovesFocus(w);
}

TPreSelForm1::~TPreSelForm1() = default;

void TPreSelForm1::showEvent(QShowEvent *event)
{
    TInvoiceForm::showEvent(event);
    // Show events coming from the window system, such as a restore, leave the entry as it is; only
    // a programmatic show starts over.
    if (!event->spontaneous()) {
        try {
            FormShow();
        } catch (const std::exception &e) {
            KorvalisApplication::handleException(e);
        }
    }
}

void TPreSelForm1::FormShow()
{
    ui->SelectItem1->Init();
    // The percentage is read again on every start-over, so a change on the server takes effect at
    // the next reset.
    OtherPercent = DM1->call(u"GetOtherInfo", {}).out<double>(u"F2");

    ui->Edit1->setDate(State.WorkingDate);
    // ClearSelFactor is called for buffer -1, and its integer result becomes the proposed number
    // in Edit2.
    ui->Edit2->setText(QString::number(DM1->call(u"ClearSelFactor", {{u"FactNum", kOpenInvoice}}).toInt()));
    // The buffer is reopened so the grid shows it after ClearSelFactor.
    refreshRows();

    ui->Edit3->clear();
    ui->DBLookupFrame11->Edit1->clear();
    clearTotals();
    m_otherTyped = false;
    // RowsTotal is zeroed so that Edit12Enter proposes from 0 until rows are added.
    RowsTotal = 0;
    ui->Edit1->setFocus();
}

void TPreSelForm1::refreshRows()
{
    rows()->Close();
    rows()->Open();
}

int TPreSelForm1::nextRowNumber() const
{
    // The result is the highest RowNum + 1, not the count + 1, because deleting leaves gaps: with
    // rows 1, 2 and 3, deleting row 2 still gives 4 next.
    int highest = 0;
    if (rows()->Active()) {
        const int current = rows()->RecNo();
        for (rows()->First(); !rows()->Eof(); rows()->Next())
            highest = std::max(highest, rows()->FieldByName(QStringLiteral("RowNum")).AsInteger());
        // The cursor goes back to its record only if that position still exists.
        if (current >= 1 && current <= rows()->RecordCount())
            rows()->setRecNo(current);
    }
    return highest + 1;
}

void TPreSelForm1::SetSum()
{
    // Rows are summed with rowTotal, row by row, so each row rounds as rowTotal does.
    RowsTotal = 0;
    if (rows()->Active()) {
        const int current = rows()->RecNo();
        for (rows()->First(); !rows()->Eof(); rows()->Next())
            RowsTotal += rowTotal(rows()->FieldByName(QStringLiteral("ItemNum")).AsFloat(),
                                  rows()->FieldByName(QStringLiteral("UnitPrice")).AsInt64());
        if (current >= 1 && current <= rows()->RecordCount())
            rows()->setRecNo(current);
    }
    setTotals(TotalsField::RowsTotal, RowsTotal);
}

// ---- party --------------------------------------------------------------------

void TPreSelForm1::partyExit()
{
    // The base handler runs first; the fallback below applies only when it left the party list
    // closed or empty.
    DBLookupFrame11Panel1Exit();
    // An unmatched name keeps its text; the pre-invoice goes to the
    // miscellaneous party.
    ClientDataSet *parties = DM1->CustomerQuery1;
    if (!parties->Active() || parties->IsEmpty()) {
        parties->Close();
        parties->ParamByName(QStringLiteral("X")).setValue(kMiscParty);
        parties->Open();
    }
    const bool onParty = parties->Active() && !parties->IsEmpty();
    // The balance of the matched or miscellaneous party is shown, or 0 when even the fallback
    // finds nothing.
    ui->Edit3->setText(balanceText(onParty ? DM1->CustomerCharge(partyCid()) : 0));
}

// ---- rows ---------------------------------------------------------------------

void TPreSelForm1::Edit5Enter()
{
    ClientDataSet *item = DM1->ItemQuery2;
    // Nothing is proposed without a current item or when proposingPrice() returns false, so the
    // price already in the edit stays.
    if (!item->Active() || item->IsEmpty() || !proposingPrice())
        return;
    const auto f = [item](const char *name) {
        return item->FieldByName(QString::fromLatin1(name)).AsFloat();
    };
    // A unit index above 0 uses Div1, and a Div1 of 0 counts as 1.
    double factor = L.unit->currentIndex() > 0 ? f("Div1") : 1.0;
    if (factor == 0)
        factor = 1.0;
    L.price->setValue(
        proposedUnitPrice(L.quantity->value(), factor, f("MinColl"), f("SelPrice"), f("CollSelPrice")));
}

void TPreSelForm1::RowClicked()
{
    // A figure refused as typed is stored as nothing.
    if (!figuresRead())
        return;
    try {
        const int itemId = itemField("ItemID").toInt();
        // The buffer holds one row per item, so an item that is already present is refused.
        if (DM1->SelItemExist(itemId)) {
            ClientCreateError(ClientMessage::RowExists);
            L.item->Edit1->setFocus();
            return;
        }
        if (L.quantity->value() == 0) {
            ClientCreateError(ClientMessage::FillEverything);
            L.quantity->setFocus();
            return;
        }
        if (L.price->value() == 0) {
            ClientCreateError(ClientMessage::FillEverything);
            L.price->setFocus();
            return;
        }
        if (!ClientCreateError(ClientMessage::SaveQuestion))
            return;
        // The row is converted to first units before sending: 2 boxes of 12 at 120,000 are stored
        // as 24 at 10,000. Only unit index 1 counts as the second unit here.
        const StoredRow row = toFirstUnit(L.quantity->value(), L.price->value(), itemField("Div1").toDouble(),
                                          L.unit->currentIndex() == 1);
        const double midBuy = DM1->ItemQuery2->FieldByName(QStringLiteral("MidBuy")).AsFloat();
        DM1->call(u"NewSelDet", {{u"FactNum", kOpenInvoice},
                                 {u"ItemID", itemId},
                                 {u"StorageNo", State.ActiveStorageNo},
                                 {u"RowNum", nextRowNumber()},
                                 {u"ItemNum", row.ItemNum},
                                 {u"UnitPrice", QString::number(row.UnitPrice)},
                                 {u"MidPrice", QString::number(midBuy, 'g', 15)},
                                 {u"Descr", L.descr->text()}});
        // The line is cleared, the buffer reopened and the totals summed again so the grid and
        // Edit6 include the new row.
        ui->SelectItem1->NewRow();
        refreshRows();
        SetSum();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TPreSelForm1::DBGrid1DeleteRow()
{
    if (!rows()->Active() || rows()->IsEmpty())
        return;
    try {
        // The current row is removed with DelSelRow, then the sum is recomputed.
        removeCurrentRow(rows(), QStringLiteral("DelSelRow"), {});
        SetSum();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

// ---- totals -------------------------------------------------------------------

void TPreSelForm1::Edit12Enter()
{
    // Until the user types them, the other costs entered take the server's
    // percentage of the rows' total, and the total follows; typed, they
    // stay.
    if (!m_otherTyped)
        setTotals(TotalsField::Other, proposedOtherCosts(RowsTotal, OtherPercent));
}

// ---- commands -----------------------------------------------------------------

void TPreSelForm1::printPreInvoice()
{
    // The print heading is the party label and typed party, 36 spaces, then the date label and
    // date.
    const QString header = ui->Label3->text() + QLatin1Char(' ') + typedParty() + QString(36, u' ') +
                           ui->Label1->text() + QLatin1Char(' ') + ui->Edit1->text();
    printPreInvoiceRows(ui->DBGrid1, m_binding, ui->Edit6->text(), header);
}

void TPreSelForm1::BitBtn2Click()
{
    // A figure refused as typed is stored as nothing.
    if (!figuresRead())
        return;
    // A date that fails to commit or reads as 0 stops the save.
    if (!ui->Edit1->commit() || ui->Edit1->date() == 0) {
        ui->Edit1->setFocus();
        return;
    }
    if (typedParty().isEmpty()) {
        ui->DBLookupFrame11->Edit1->setFocus();
        ClientCreateError(ClientMessage::FillEverything);
        return;
    }
    // A number that is no figure is refused where it stands, before the
    // question: never sent as 0.
    const std::optional<int> requested = TMB::ReadNumber(ui->Edit2);
    // Edit2 is read before the question, so an unreadable number never reaches NewPreSelFactor.
    if (!requested)
        return;
    if (!ClientCreateError(ClientMessage::SaveQuestion))
        return;
    // The scope guard re-enables the button on every exit, including an exception. processEvents
    // lets the disabled button and the wait indicator paint before the server calls.
    ui->BitBtn2->setEnabled(false);
    const auto enable = qScopeGuard([this] { ui->BitBtn2->setEnabled(true); });
    const PleaseWait wait;
    QApplication::processEvents();
    // The print comes first: a save that fails afterwards leaves a printed
    // pre-invoice that was not saved, and the rows stay for another try.
    saveGuarded([this, requested = *requested] {
        printPreInvoice();
        const int number =
            DM1->call(u"NewPreSelFactor", {{u"FactNum", requested},
                                           {u"CID", partyCid()},
                                           {u"CName", typedParty()},
                                           {u"Date1", ui->Edit1->date()},
                                           {u"TotalPrice", QString::number(ui->Edit6->value())},
                                           {u"OtherPrices", QString::number(ui->Edit12->value())}})
                .toInt();
        // The server may save under a different number than the one requested, and the user is
        // shown the number actually used.
        if (number != requested)
            ClientCreateError(ClientMessage::InvoiceNumberTaken, QString::number(number));
        // Only a completed save starts over.
        FormShow();
    });
}

void TPreSelForm1::BitBtn7Click()
{
    try {
        printPreInvoice();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TPreSelForm1::BitBtn3Click()
{
    // Starting over discards the rows, so the user is asked first.
    if (!ClientCreateError(ClientMessage::DropInvoiceQuestion))
        return;
    try {
        FormShow();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TPreSelForm1::BitBtn4Click()
{
    reject();
}

void TPreSelForm1::done(int result)
{
    // FormClose runs before the base done, so the datasets and the server buffer close however the
    // dialog ends.
    FormClose();
    TInvoiceForm::done(result);
}

void TPreSelForm1::FormClose()
{
    for (ClientDataSet *ds : {rows(), DM1->ItemQuery1, DM1->ItemQuery2, DM1->CustomerQuery1})
        ds->Close();
    // A failing CloseSelFactor is logged rather than thrown, so closing still completes.
    try {
        DM1->call(u"CloseSelFactor", {});
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

bool TPreSelForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == ui->DBGrid1 && key == Qt::Key_Delete) {
            DBGrid1DeleteRow();
            // Returning true consumes the key so the grid does not act on Delete itself.
            return true;
        }
        // Enter in the description registers the row, and goes no further
        // (no default button takes it).
        if (watched == L.descr && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            L.add->click();
            return true;
        }
    }
    // When redirectLineFocus takes the event, the filter returns false at once, and neither the
    // price proposal nor the base filter runs.
    if (redirectLineFocus(watched, event))
        return false;
    if (event->type() == QEvent::FocusIn) {
        if (watched == L.price)
            Edit5Enter();
    }
    // The base filter sees the focus-in before Edit12Enter proposes, and its result is the
    // filter's answer.
    const bool used = TInvoiceForm::eventFilter(watched, event);
    if (watched == ui->Edit12 && event->type() == QEvent::FocusIn)
        Edit12Enter();
    return used;
}

} // namespace korvalis
