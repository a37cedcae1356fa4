// The temporary invoice's rows of TInvoiceForm (invoiceform.h), shared by
// the sales and purchase windows: each row stored on the server at once,
// taken back or removed from the grid, the rows' sums, the pre-invoice
// print, and the window's showing, leaving and closing around them.

#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/parts/grid/gridbinding.h"
#include "client/parts/items/selectitem.h"
#include "client/print/generalprintform1.h"
#include "client/shell/application.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/invoiceform.h"
#include "client/trade/invoices/tempinvoicebuttons.h"
#include "client/trade/tradedata.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"

#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <cmath>

namespace korvalis {

namespace {

// The temporary rows' columns with their captions and widths. printPreInvoiceRows looks up
// TotalPrice's position to name the column the print sums.
const GridColumn kTempColumns[] = {
    {"RecNo", u"رديف", 40},
    {"Name1", u"نام جنس", 220},
    {"Num1", u"مقدار", 70, ColumnFormat::Quantity},
    {"Unit1", u"واحد شمارش", 95},
    {"UnitPrice1", u"قيمت واحد", 100, ColumnFormat::Money},
    {"TotalPrice", u"قيمت كل", 110, ColumnFormat::Money},
    {"Descr", u"توضيحات", 150},
    {"StName", u"نام انبار", 100},
};

} // namespace

// Relies on bindLine and bindConfirm having run, since it uses m_line, the line's controls and the
// confirm button. Statement names are built from the trash prefix: a prefix P gives PRows,
// PNextRow and DelPRow.
void TInvoiceForm::bindTempInvoice(const TempInvoiceControls &c)
{
    m_temp = c;
    const QString rows = QString::fromLatin1(c.trash) + QStringLiteral("Rows");
    m_tempRows = statementDataSet(rows, rows);
    m_tempBinding =
        new GridBinding(c.grid, m_tempRows.get(), {std::begin(kTempColumns), std::end(kTempColumns)}, this);
    c.grid->installEventFilter(this);
    c.grid->verticalHeader()->hide();
    connect(c.grid, &QAbstractItemView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    connect(m_confirm.button, &QPushButton::clicked, this, [this] { confirmInvoice(); });
    connect(c.cancel, &QPushButton::clicked, c.side, &TTempInvoiceButtons::CancelInvoice);
    connect(c.exit, &QPushButton::clicked, this, &TInvoiceForm::leaveAsked);
    connect(c.tradeMenu, &QAbstractButton::clicked, this, [] {
        if (MainForm && MainForm->BuySelPopup)
            MainForm->BuySelPopup->popup(QCursor::pos());
    });
    // The side buttons run in buy mode exactly when the window is not a sale.
    c.side->BuyMode = !c.sale;
    c.side->OpenFactNum = [this] { return OpenFactNum; };
    // Opening another invoice from the side buttons sets its number and reinitialises the whole
    // window.
    c.side->OpenInvoice = [this](int n) {
        OpenFactNum = n;
        Init();
    };
    c.side->ShowParty = [this](const QString &party) {
        m_header.party->Edit1->setText(party);
        m_header.party->Edit1->setFocus();
    };
    c.side->PrintPreInvoice = [this] { SpeedButton7Click(); };
    // A click on the line's row button stores the row through registerRow.
    m_line->OnRowClicked = [this] { registerRow(); };
    // The rows need a party: the item is entered after it.
    L.item->OnPanel1Enter = [this] {
        if (!DM1->CustomerQuery1->Active())
            m_header.party->Edit1->setFocus();
    };
    L.model->Edit1->installEventFilter(this);
    // Enter moves on in the party, the line and the totals (not in the
    // reference prices, where it takes a price).
    for (QWidget *w : std::initializer_list<QWidget *>{m_header.party->Edit1, L.item->Edit1, L.model->Edit1,
                                                       L.quantity, L.unit, L.price, L.descr})
        setEnterMovesFocus(w);
    for (MoneyEdit *edit : std::as_const(m_totalEdits))
        setEnterMovesFocus(edit);
}

void TInvoiceForm::openRows()
{
    m_tempRows->Close();
    // The next row number is read for CurFactNum before the rows are reopened for that same
    // invoice.
    NextRowNum = statementValue(QString::fromLatin1(m_temp.trash) + QStringLiteral("NextRow"),
                                {{QStringLiteral("FactNum"), CurFactNum}})
                     .toInt();
    m_tempRows->ParamByName(QStringLiteral("FactNum")).setValue(CurFactNum);
    m_tempRows->Open();
}

int TInvoiceForm::rowCount() const
{
    return m_tempRows->Active() ? m_tempRows->RecordCount() : 0;
}

// Sums the field over every row, then restores the cursor when it was on a real record. A closed
// data set gives 0.
double TInvoiceForm::columnSum(const char *field) const
{
    ClientDataSet *r = m_tempRows.get();
    double sum = 0;
    if (r->Active()) {
        const int current = r->RecNo();
        for (r->First(); !r->Eof(); r->Next())
            sum += r->FieldByName(QString::fromLatin1(field)).AsFloat();
        if (current >= 1 && current <= r->RecordCount())
            r->setRecNo(current);
    }
    return sum;
}

// Returns the window to an empty invoice: the working date with focus on it, a cleared header and
// totals, a zero rows total, a hidden reference grid, a closed price list and the default price
// colour.
void TInvoiceForm::resetTempInvoice()
{
    m_confirm.date->setDate(State.WorkingDate);
    m_confirm.date->setFocus();
    m_temp.side->ProcessPreFactor();
    m_header.balance->clear();
    m_header.party->Edit1->clear();
    m_header.details->clear();
    clearTotals();
    RowsTotal = 0;
    SetSum();
    DBGrid2->hide();
    priceList()->Close();
    resetPriceColour();
}

// RowsTotal is rebuilt from each row's ItemNum and UnitPrice through rowTotal. It is written to
// the totals even when the rows are closed, and then it is 0.
void TInvoiceForm::SetSum()
{
    ClientDataSet *r = m_tempRows.get();
    RowsTotal = 0;
    if (r && r->Active()) {
        const int current = r->RecNo();
        for (r->First(); !r->Eof(); r->Next())
            RowsTotal += rowTotal(r->FieldByName(QStringLiteral("ItemNum")).AsFloat(),
                                  r->FieldByName(QStringLiteral("UnitPrice")).AsInt64());
        if (current >= 1 && current <= r->RecordCount())
            r->setRecNo(current);
    }
    setTotals(TotalsField::RowsTotal, RowsTotal);
}

void TInvoiceForm::registerRow()
{
    bool stored = false;
    try {
        if (!lineAccepted())
            return;
        // A zero unit price goes on only if the user agrees. Otherwise focus returns to the price
        // box.
        if (L.price->value() == 0 && !ClientCreateError(ClientMessage::NoUnitPriceQuestion)) {
            L.price->setFocus();
            return;
        }
        if (!ClientCreateError(ClientMessage::SaveQuestion))
            return;
        const int itemId = itemField("ItemID").toInt();
        const double quantity = L.quantity->value();
        // With serials on, the row is not stored until the serial window accepts them.
        if (!serialsRead(m_temp.sale, itemId, quantity))
            return;
        // The quantity and price are stored in the first unit, converted with Div1 when the second
        // unit (index 1) is chosen.
        storeRow(itemId, toFirstUnit(quantity, L.price->value(), itemField("Div1").toDouble(),
                                     L.unit->currentIndex() == 1));
        m_line->NewRow();
        ++NextRowNum;
        // Reopening the rows shows the row just stored, before the sums are recomputed from them.
        m_tempRows->Close();
        m_tempRows->Open();
        rowStored();
        SetSum();
        m_temp.side->ProcessPreFactor();
        resetPriceColour();
        stored = true;
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
    // A purchase's side buttons and price colour follow whatever happened.
    if (!stored && !m_temp.sale) {
        m_temp.side->ProcessPreFactor();
        resetPriceColour();
    }
}

void TInvoiceForm::DBGrid1DeleteRow()
{
    ClientDataSet *r = m_tempRows.get();
    // Nothing happens on closed or empty rows, or when the user declines the delete question.
    if (!r->Active() || r->IsEmpty() || !ClientCreateError(ClientMessage::DeleteRowQuestion))
        return;
    try {
        // A sale passes its invoice number to Del<prefix>Row. A purchase passes only the row
        // number.
        removeCurrentRow(r, QStringLiteral("Del%1Row").arg(QLatin1String(m_temp.trash)),
                         m_temp.sale ? std::optional<int>(CurFactNum) : std::nullopt);
        SetSum();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TInvoiceForm::DBGrid1DblClick()
{
    ClientDataSet *r = m_tempRows.get();
    // A sale asks before a row is taken back. A purchase row is taken back without a question.
    if (!r->Active() || r->IsEmpty() || (m_temp.sale && !ClientCreateError(ClientMessage::DeleteRowQuestion)))
        return;
    try {
        const double quantity = r->FieldByName(QStringLiteral("ItemNum")).AsFloat();
        L.item->Edit1->setText(r->FieldByName(QStringLiteral("ItemID")).AsString());
        L.quantity->setValue(quantity);
        L.price->setValue(r->FieldByName(QStringLiteral("UnitPrice")).AsInt64());
        // The row's price as the user had it, in the first unit.
        priceTypedFor(r->FieldByName(QStringLiteral("ItemID")).AsInteger(), 0);
        rowTakenBack(quantity);
        // The row is removed on the server only after its item, quantity and price are copied into
        // the line, so a failure before that step leaves it stored.
        removeCurrentRow(r, QStringLiteral("Del%1Row").arg(QLatin1String(m_temp.trash)),
                         m_temp.sale ? std::optional<int>(CurFactNum) : std::nullopt);
        SetSum();
        L.item->Edit1->setFocus();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TInvoiceForm::printTempInvoice(const QString &title, const QString &label)
{
    // Header layout: label, party, 36 spaces, the date caption and the invoice date.
    const QString header = label + QLatin1Char(' ') + typedParty() + QString(36, u' ') +
                           QStringLiteral("تاريخ:") + QLatin1Char(' ') + m_confirm.date->text();
    printPreInvoiceRows(m_temp.grid, m_tempBinding, m_totalEdits.value(TotalsField::Total)->text(), header,
                        title);
}

void TInvoiceForm::leaveAsked()
{
    // When the exit button itself holds focus, the window closes without a question. Otherwise the
    // user must confirm leaving.
    if (m_temp.exit->hasFocus() || (MB && MB->CreateError(SharedMessage::LeaveWindowQuestion, windowTitle())))
        reject();
}

void TInvoiceForm::keyPressEvent(QKeyEvent *event)
{
    // Escape asks to leave only in windows with temporary-invoice controls bound.
    if (m_temp.exit && event->key() == Qt::Key_Escape) {
        leaveAsked();
        return;
    }
    TBaseForm::keyPressEvent(event);
}

void TInvoiceForm::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // Only a show made by the program, not by the window system, loads the invoice.
    if (m_temp.grid && !event->spontaneous())
        FormShow();
}

void TInvoiceForm::done(int result)
{
    // The rows and the shared item and party queries are closed before the invoice. A failure in
    // closeInvoice is logged, so the window still closes.
    if (m_temp.grid) {
        m_tempRows->Close();
        for (ClientDataSet *ds : {DM1->ItemQuery1, DM1->ItemQuery2, DM1->CustomerQuery1})
            ds->Close();
        try {
            closeInvoice();
        } catch (const std::exception &e) {
            logFailure(e);
        }
    }
    TBaseForm::done(result);
}

void TInvoiceForm::FormShow()
{
    QFont f = font();
    f.setBold(options().BoldFont);
    setFont(f);
    // The window opens the side buttons' first invoice number.
    OpenFactNum = m_temp.side->firstFactNum();
    Init();
}

void TInvoiceForm::logFailure(const std::exception &e)
{
    AddException(QString::fromUtf8(e.what()));
}

int TInvoiceForm::askNumber(const QString &prompt)
{
    QString typed;
    if (MB)
        MB->ReadInfo(QStringLiteral("0"), prompt, QStringLiteral("INTEGER"), typed);
    // The prompt closes only on a figure, shown in groups.
    const std::optional<Figure> number = readFigure(typed, figures::amount);
    // Returns 0 when there is no message box, the text is no figure, or the number is negative or
    // larger than an int.
    return number && !number->negative && number->whole <= std::numeric_limits<int>::max()
               ? int(number->whole)
               : 0;
}

QString TInvoiceForm::quantityText(double q)
{
    // Rounds to three decimals, then strips trailing zeros and a bare point. 2.5 becomes "2.500"
    // and then "2.5". 3 becomes "3.000" and then "3".
    return QString::number(std::round(q * 1000) / 1000, 'f', 3)
        .remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

bool TInvoiceForm::serialsRead(bool sale, int itemId, double quantity) const
{
    if (!options().Serial)
        return true;
    bool ok = false;
    // The serial count is the quantity rounded to the nearest whole, so 2.6 asks for 3 serials.
    const int count = int(std::lround(quantity));
    const bool built = Windows().use(QStringLiteral("TSerialForm1"), [&](QDialog &d) {
        QMetaObject::invokeMethod(&d, "ReadSerial", Q_RETURN_ARG(bool, ok), Q_ARG(bool, sale),
                                  Q_ARG(int, itemId), Q_ARG(int, count));
    });
    // A serial window that is not built counts as refused.
    return built && ok;
}

void TInvoiceForm::removeCurrentRow(ClientDataSet *rows, QStringView operation, std::optional<int> factNum)
{
    // The row number is read from the current record before the call. Reopening afterwards moves
    // the cursor.
    const int row = rows->FieldByName(QStringLiteral("RowNum")).AsInteger();
    if (factNum)
        DM1->call(operation, {{u"FactNum", *factNum}, {u"RowNum", row}});
    else
        DM1->call(operation, {{u"RowNum", row}});
    rows->Close();
    rows->Open();
}

void TInvoiceForm::printPreInvoiceRows(QTableView *grid, const GridBinding *rows, const QString &total,
                                       const QString &header, const QString &title)
{
    QString business;
    DM1->GetName(business);
    TGeneralPrintForm1 printer(this);
    printer.AskFontSize = false;
    // The total's column sums, named as the printer names columns: '0' +
    // its index among the rows' fields.
    const QString sumColumn(QChar(u'0' + rows->columnOf("TotalPrice")));
    printer.CreateQuickRep(grid, 10, State.Print.columnLines, State.Print.rowLines, sumColumn, total,
                           business, title, header, options().Preview);
}
} // namespace korvalis
