/*
 * Enters a sale, or a return of goods to a supplier, on a temporary invoice whose rows live on the
 * server, and saves it as a new invoice or as a correction of a saved one. The sign of CurFactNum
 * chooses the case: negative is a new temporary number, positive is the saved invoice being
 * corrected; OpenFactNum is the number Init reopens. A saved invoice can be opened, deleted, or
 * have another invoice's rows copied in through the pop-up menu. The second radio button switches
 * to instalment mode, where confirming opens the plan dialog instead of posting. After each save,
 * afterSave prints and Init starts the next invoice.
 */
#include "client/trade/invoices/selform1.h"

#include "client/parts/edits/numberedits.h"
#include "client/parts/grid/gridbinding.h"
#include "client/parts/items/selectitem.h"
#include "client/print/generalprintform1.h"
#include "client/shell/accessibleinputs.h"
#include "client/shell/application.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/aghsatform1.h"
#include "client/trade/invoices/tempinvoicebuttons.h"
#include "client/trade/invoices/tempinvoices.h"
#include "client/trade/tradedata.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "common/ui/catalogue.h"
#include "common/ui/figureinput.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "ui_aghsatform1.h"
#include "ui_selform1.h"

#include <QComboBox>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyle>
#include <cmath>

namespace korvalis {

namespace {

// The window's modes: what ShowModal1 is given, its caption and whether
// the invoice returns goods to a supplier.
struct SaleMode
{
    int mode;
    const char16_t *caption;
    bool rej;
};
// ShowModal1 maps a mode to RejMode and Init maps RejMode back to the caption; a mode missing from
// this table leaves RejMode as it was.
const SaleMode kModes[] = {
    {0, u"فروش", false},
    {1, u"برگشت از خريد", true},
};

// Whether saved sale `factNum` of party `cid` was sold in instalments: one
// of the party's plans belongs to it. The plans are read by party only (no
// due date matches the empty range).
bool soldInInstalments(int cid, int factNum)
{
    // D1 0 to D2 -1 is an empty range, so no row is filtered by due date and every plan of the
    // party is read.
    ClientDataSet q(QStringLiteral("SavedPlan"));
    q.setRemoteServer(&DM1->DCom1);
    q.setProviderName(QStringLiteral("GetAghsatQueryDSP1"));
    ParamList &p = q.Params();
    p.CreateParam(FieldType::Integer, QStringLiteral("D1"), 0);
    p.CreateParam(FieldType::Integer, QStringLiteral("D2"), -1);
    p.CreateParam(FieldType::Integer, QStringLiteral("CID"), cid);
    q.Open();
    // Scans each of the party's plans; false when the party has none or none carries this invoice
    // number.
    for (q.First(); !q.Eof(); q.Next()) {
        if (q.FieldByName(QStringLiteral("FactNum")).AsInteger() == factNum)
            return true;
    }
    return false;
}

} // namespace

TSelForm1::TSelForm1(QWidget *parent) : TInvoiceForm(parent), ui(std::make_unique<Ui::SelForm1>())
{
    // The UI must exist before the bind calls below hand its widgets to the base window.
    ui->setupUi(this);
    bindHeader({ui->DBLookupFrame11, ui->Edit3, ui->BitBtn5, ui->Label17});
    bindConfirm({ui->BitBtn2, ui->Edit1, nullptr, true, ui->Edit2});
    // Edit2, which Init fills with the invoice number, takes whole figures.
    takeFigure(ui->Edit2, figures::whole);
    bindLine(ui->SelectItem1, "SelPriceInfo");
    bindTotalsByName(true);
    // The cheque label takes its instalment name without clipping.
    ui->Label10->setMinimumWidth(ui->Label10->fontMetrics().horizontalAdvance(QStringLiteral("مبلغ اقساط:")) +
                                 6);
    bindTempInvoice(
        {ui->DBGrid1, ui->GroupBox2, ui->BitBtn3, ui->BitBtn4, ui->SpeedButton2, "SelTrash", true});

    upperCaseInput(ui->Edit13);
    connect(ui->SpeedButton4, &QToolButton::clicked, ui->GroupBox2, &TTempInvoiceButtons::SpeedButton4Click);
    // Only RadioButton2's toggle is connected; RadioButton1Click keeps RadioButton1 the opposite
    // of it, so the two act as one switch.
    connect(ui->RadioButton2, &QRadioButton::toggled, this, &TSelForm1::RadioButton1Click);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TSelForm1::BitBtn6Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TSelForm1::BitBtn1Click);
    connect(ui->SpeedButton5, &QToolButton::clicked, this, &TSelForm1::SpeedButton5Click);
    // SpeedButton5 pops this menu up at the cursor; each action copies rows from another invoice.
    PopupMenu1 = new QMenu(this);
    QAction *n1 = PopupMenu1->addAction(QStringLiteral("قرض از خريد"), this, &TSelForm1::N1Click);
    n1->setObjectName(QStringLiteral("N1"));
    QAction *n2 = PopupMenu1->addAction(QStringLiteral("قرض از فروش"), this, &TSelForm1::N2Click);
    n2->setObjectName(QStringLiteral("N2"));
    for (QWidget *w : std::initializer_list<QWidget *>{ui->Edit1, ui->Edit2, ui->RadioButton1,
                                                       ui->RadioButton2, ui->Edit13})
        setEnterMovesFocus(w);
}

TSelForm1::~TSelForm1() = default;

void TSelForm1::ShowModal1(int Mode)
{
    // RejMode is set before exec so that Init, run while the window shows, picks the matching
    // caption.
    for (const SaleMode &m : kModes) {
        if (m.mode == Mode)
            RejMode = m.rej;
    }
    exec();
}

void TSelForm1::FormShow()
{
    if (MB)
        MB->WaitMessage1(1);
    // The guard closes the wait message even when the base FormShow throws; MB is checked because
    // it can be null.
    const auto closeWait = qScopeGuard([] {
        if (MB)
            MB->close();
    });
    TInvoiceForm::FormShow();
}

void TSelForm1::Init()
{
    CTafzili = 0;
    for (const SaleMode &m : kModes) {
        if (m.rej == RejMode)
            setWindowTitle(QString::fromUtf16(m.caption));
    }
    ui->StaticText3->clear();
    // CurFactNum must follow OpenFactNum before the server clears that temporary invoice;
    // DeleteDetails false keeps its rows, and Edit2 shows the number the server returns.
    CurFactNum = OpenFactNum;
    ui->SelectItem1->Init();
    ui->Edit2->setText(QString::number(
        DM1->call(u"ClearSeltrashFactor", {{u"FactNum", OpenFactNum}, {u"DeleteDetails", false}}).toInt()));
    openRows();
    L.quantity->clear();
    L.price->clear();
    ui->Edit13->clear();
    QtyTotal = 0;
    // RadioButton1Click is called explicitly because checking RadioButton1 emits no toggle when
    // RadioButton2 was already off, and AghsatiMode must still be reset.
    ui->RadioButton1->setChecked(true);
    RadioButton1Click();
    resetTempInvoice();
}

void TSelForm1::SetSum()
{
    TInvoiceForm::SetSum();
    // After the base totals, the quantity column is summed separately for the quantity label.
    QtyTotal = columnSum("ItemNum");
    ui->StaticText3->setText(quantityText(QtyTotal));
}

bool TSelForm1::ItemEnaugh() const
{
    // Kind 0 items (services) are never short.
    if (itemField("Kind").toInt() == 0)
        return true;
    const double quantity = L.quantity->value();
    const bool second = L.unit->currentIndex() == 1;
    // The typed quantity is converted to the first unit when the second unit is chosen, using the
    // item's Div1, and then compared with the server's stock in the active storage.
    const double needed = toFirstUnit(quantity, 0, itemField("Div1").toDouble(), second).ItemNum;
    const double stock = DM1->call(u"GetItemMojudi", {{u"ItemID", itemField("ItemID").toInt()},
                                                      {u"StorageNo", State.ActiveStorageNo}})
                             .toDouble();
    return stockCovers(stock, needed);
}

bool TSelForm1::lineAccepted()
{
    const QString text = itemField("ItemName") + QLatin1Char(' ') + itemField("Model");
    // A short stock asks first; only when the operator declines is the refusal shown and the
    // quantity field refocused, so an accepted negative stock lets the row through.
    if (!ItemEnaugh() && !ClientCreateError(ClientMessage::NegativeStockQuestion, text)) {
        ClientCreateError(ClientMessage::NotEnoughStockOrBalance, text);
        L.quantity->setFocus();
        return false;
    }
    return true;
}

void TSelForm1::storeRow(int itemId, const StoredRow &row)
{
    // MidBuy is read from the current record of ItemQuery2, so that query must sit on the item
    // being stored; prices go as decimal text and MidPrice with 15 significant digits.
    const double midBuy = DM1->ItemQuery2->FieldByName(QStringLiteral("MidBuy")).AsFloat();
    DM1->call(u"NewSelDetTrash", {{u"FactNum", CurFactNum},
                                  {u"ItemID", itemId},
                                  {u"StorageNo", State.ActiveStorageNo},
                                  {u"RowNum", NextRowNum},
                                  {u"ItemNum", row.ItemNum},
                                  {u"UnitPrice", QString::number(row.UnitPrice)},
                                  {u"MidPrice", QString::number(midBuy, 'g', 15)},
                                  {u"Descr", L.descr->text()}});
    // Records the typed party name against the temporary invoice after each row.
    DM1->call(u"SaveFactCname",
              {{u"CName", partyName()}, {u"FactNum", CurFactNum}, {u"BuyOrSel", false}, {u"InsOrDel", true}});
}

void TSelForm1::BitBtn3Click()
{
    ui->GroupBox2->CancelInvoice();
}

void TSelForm1::closeInvoice()
{
    // The local datasets close before the server closes the invoice.
    for (ClientDataSet *ds : {DM1->ClientDataSet3, DM1->ClientDataSet1})
        ds->Close();
    DM1->call(u"CloseSelFactor", {});
}

void TSelForm1::SpeedButton7Click()
{
    printTempInvoice(QStringLiteral("پيش فاکتور فروش"), QStringLiteral("نام خريدار:"));
}

// ---- saved invoices --------------------------------------------------------------

int TSelForm1::GetSanad(int FactNum)
{
    // The voucher number of a saved sale, needed to delete it with its voucher.
    return statementValue(QStringLiteral("SelFactorVoucher"), {{QStringLiteral("FactNum"), FactNum}}).toInt();
}

bool TSelForm1::showSavedHeader(int n, int *nextRow)
{
    QString name, descr;
    int date = 0, next = 1;
    // On a missing invoice the fields are left untouched and false returned; nextRow is optional.
    if (!DM1->GetSelFactCNameAndDate(n, name, descr, date, next))
        return false;
    ui->Edit1->setDate(date);
    ui->DBLookupFrame11->Edit1->setText(name);
    ui->Edit13->setText(descr);
    if (nextRow)
        *nextRow = next;
    ui->DBLookupFrame11->Edit1->setFocus();
    return true;
}

bool TSelForm1::openSaved(int n)
{
    // The current temporary rows are closed before any other invoice is loaded into the grid.
    m_tempRows->Close();
    // Only a saved invoice's positive number opens: anything else leaves
    // every temporary invoice as it is.
    QString name, descr;
    int date = 0, next = 1;
    if (n <= 0 || !DM1->GetSelFactCNameAndDate(n, name, descr, date, next)) {
        if (MB)
            MB->CreateError(SharedMessage::NoSuchRow, QString());
        FormShow();
        return false;
    }
    // The saved invoice's rows are copied into its working copy, and the returned number is used
    // from here on.
    n = DM1->call(u"ClearSeltrashFactor", {{u"FactNum", n}, {u"DeleteDetails", true}}).toInt();
    OpenFactNum = n;
    CurFactNum = n;
    Init();
    ui->Edit2->setText(QString::number(n));
    // An invoice that has a return recorded against it is refused after loading, with the window
    // shown again.
    if (DM1->SelRejExist(n)) {
        if (MB)
            MB->CreateError(SharedMessage::HasRow, QStringLiteral("سند مرجوعي"));
        FormShow();
        return false;
    }
    // A failure to open the rows is logged and loading goes on, so the header and totals still
    // show.
    try {
        openRows();
    } catch (const std::exception &e) {
        logFailure(e);
    }
    if (!showSavedHeader(n, &NextRowNum)) {
        if (MB)
            MB->CreateError(SharedMessage::NoSuchRow, QString());
        FormShow();
        return false;
    }
    // The saved party chosen and the money as saved: confirming a
    // correction that changed no row saves the same settlement.
    choosePartyAsTyped();
    SetSum();
    showSavedTotals(false, n);
    // An instalment sale opens as one: confirmed, it asks for its plan again
    // rather than saving the instalments as cheques that were never given.
    if (!RejMode && soldInInstalments(partyCid(), n))
        ui->RadioButton2->setChecked(true);
    return true;
}

void TSelForm1::BitBtn6Click()
{
    try {
        openSaved(askNumber(QStringLiteral("شماره فاكتور")));
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TSelForm1::BitBtn1Click()
{
    try {
        // The invoice is opened first so the operator sees what is to be deleted; a refused open
        // ends here.
        const int n = askNumber(QStringLiteral("شماره فاكتور"));
        if (!openSaved(n))
            return;
        if (ClientCreateError(ClientMessage::DeleteInvoiceQuestion, QString::number(n))) {
            const PleaseWait wait;
            // The voucher number is looked up inside the guarded save, so a failure there is
            // handled like a failed delete.
            saveGuarded([n] { DM1->call(u"DeleteFactor", {{u"FactNum", n}, {u"SanadNum", GetSanad(n)}}); });
            ui->Edit2->setFocus();
        }
        // The window is shown again whether or not the deletion was confirmed.
        FormShow();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TSelForm1::SpeedButton5Click()
{
    PopupMenu1->popup(QCursor::pos());
}

void TSelForm1::N1Click()
{
    // Copies rows of a purchase; for the MidPrice column the source list is the literal 0 instead
    // of a column name.
    BorrowOtherFactor(QStringLiteral("SelTrash"), QStringLiteral("BuyDet"), QStringLiteral("0,"),
                      QStringLiteral("MidPrice,"), QStringLiteral("رديف خريد"));
}

void TSelForm1::N2Click()
{
    // Copies rows of a sale, MidPrice taken from the source rows.
    BorrowOtherFactor(QStringLiteral("SelTrash"), QStringLiteral("SelDet"), QStringLiteral("MidPrice,"),
                      QStringLiteral("MidPrice,"), QStringLiteral("شماره فاکتور"));
}

void TSelForm1::BorrowOtherFactor(const QString &target, const QString &source, const QString &sourceColumns,
                                  const QString &targetColumns, const QString &prompt)
{
    try {
        const int m = askNumber(prompt);
        // A fresh temporary number and Init give an empty working copy before the server copies
        // invoice m's rows into it.
        OpenFactNum = nextmfactor(false);
        Init();
        DM1->call(u"borrowFactor", {{u"FactNum", m},
                                    {u"NewFactNum", OpenFactNum},
                                    {u"S1", target},
                                    {u"S2", source},
                                    {u"MP1", targetColumns},
                                    {u"MP2", sourceColumns}});
        try {
            // Opening the rows after the copy also sets the next row number.
            openRows(); // the next row number after the highest row copied
        } catch (const std::exception &e) {
            logFailure(e);
        }
        // The header (party, date, description) is taken from source invoice m; if m has none the
        // copied rows stay and an error is shown.
        if (!showSavedHeader(m) && MB)
            MB->CreateError(SharedMessage::NoSuchRow, QString());
        SetSum();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

// ---- instalment sale ---------------------------------------------------------------

void TSelForm1::SaveAnAghsatiFactor()
{
    // The plan dialog is seeded with the party, the typed number and the saved number, which is 0
    // for a temporary (negative) one; a cancelled dialog saves nothing.
    TAghsatForm1 plan(this);
    plan.CName = typedParty();
    plan.CID = partyCid();
    plan.FactNum = typedNumber();
    plan.SavedFactNum = std::max(CurFactNum, 0);
    plan.ui->Edit1->setText(ui->Edit10->text());
    if (plan.exec() != QDialog::Accepted)
        return;

    const PleaseWait wait;
    // The plan's amounts as the plan window holds them; each instalment's
    // amount goes as the decimal text of a 64-bit amount.
    saveGuarded(
        [this, &plan] {
            // A negative CurFactNum creates a new instalment sale, otherwise the saved one is
            // updated; the description goes under Desc or FDescr to match.
            const bool isNew = CurFactNum < 0;
            QList<NamedArg> args = saleHeader();
            args +=
                QList<NamedArg>{{u"FinalPrice", QString::number(plan.ui->Edit2->value())},
                                {u"GhestNum", plan.count()},
                                {u"GhetPrice", QString::number(plan.ui->Edit4->value())},
                                {u"Descr", plan.ui->Edit5->text()},
                                {u"SoodMoien", plan.SoodMoien},
                                {u"ResellerMoien", 0},
                                {u"ResellerCost", QStringLiteral("0")},
                                {isNew ? QStringView(u"Desc") : QStringView(u"FDescr"), ui->Edit13->text()}};
            afterSave(DM1->call(isNew ? QStringView(u"NewAghsatiSelFactor")
                                      : QStringView(u"UpdateAghsatiSelFactor"),
                                args)
                          .toInt());
        },
        [this] { undoPost(); });
}

void TSelForm1::RadioButton1Click()
{
    // The mode follows RadioButton2; the quantity total is hidden in instalment mode.
    AghsatiMode = ui->RadioButton2->isChecked();
    SetAghsatiOptions();
    ui->RadioButton1->setChecked(!ui->RadioButton2->isChecked());
    ui->StaticText3->setVisible(!AghsatiMode);
}

void TSelForm1::SetAghsatiOptions()
{
    // Outside instalment mode the panel stops filling its background and both panel and grid go
    // back to the window's palette.
    ui->Panel4->setAutoFillBackground(AghsatiMode);
    QPalette panel = palette();
    QPalette grid = ui->DBGrid1->style()->standardPalette();
    if (AghsatiMode) {
        panel.setColor(QPalette::Window, QColor(0xAB, 0xAB, 0xAB)); // application workspace
        grid.setColor(QPalette::Base, QColor(0x99, 0xB4, 0xD1));    // active caption
        grid.setColor(QPalette::AlternateBase, QColor(0x99, 0xB4, 0xD1));
        grid.setColor(QPalette::Text, Qt::black); // caption text
    }
    ui->Panel4->setPalette(panel);
    ui->DBGrid1->setPalette(AghsatiMode ? grid : palette());
    // The cheque label is reused for the instalment amount, which the constructor sized for.
    setCaption(ui->Label10, AghsatiMode ? QStringLiteral("مبلغ اقساط:") : QStringLiteral("چك:"));
}

// ---- confirmation ----------------------------------------------------------------

InvoiceConfirmEntry TSelForm1::confirmEntry() const
{
    InvoiceConfirmEntry e = TInvoiceForm::confirmEntry();
    // The row count and the instalment flag are added to the base entry.
    e.Rows = rowCount();
    e.Instalment = ui->RadioButton2->isChecked();
    return e;
}

void TSelForm1::confirmInstalment()
{
    // In instalment mode confirmation goes through the plan dialog rather than post.
    SaveAnAghsatiFactor();
}

void TSelForm1::BitBtn2Click()
{
    confirmInvoice();
}

void TSelForm1::undoPost()
{
    try {
        // The temporary rows are reopened so the grid shows the server's state; a failure there is
        // logged and the check-in cancellation is still sent.
        m_tempRows->Close();
        m_tempRows->Open();
    } catch (const std::exception &e) {
        logFailure(e);
    }
    DM1->call(u"CancelCheckInUpdates", {});
}

QList<NamedArg> TSelForm1::saleHeader() const
{
    // Shared by post and the instalment save, so both send the same totals (with Edit12's value),
    // party and date.
    QList<NamedArg> args = totalsArgs(ui->Edit12->value());
    args += QList<NamedArg>{{u"FactNum", CurFactNum},
                            {u"CID", partyCid()},
                            {u"CName", typedParty()},
                            {u"Date1", ui->Edit1->date()}};
    return args;
}

int TSelForm1::post()
{
    QList<NamedArg> args = saleHeader();
    args += QList<NamedArg>{{u"ResellerMoien", 0}, {u"ResellerCost", QStringLiteral("0")}};
    // Negative CurFactNum: a new invoice under the typed number, with the return flag; otherwise
    // the saved invoice is updated and the typed number is not sent.
    if (CurFactNum < 0) {
        args += QList<NamedArg>{{u"Rej", RejMode},
                                {u"CTafziliNO", CTafzili},
                                {u"Descr", ui->Edit13->text()},
                                {u"NewFactNum", typedNumber()}};
        return DM1->call(u"NewSelFactor", args).toInt();
    }
    args += QList<NamedArg>{{u"CTafziliNO", CTafzili}, {u"FDescr", ui->Edit13->text()}};
    return DM1->call(u"UpdateSelFactor1", args).toInt();
}

void TSelForm1::afterSave(int saved)
{
    // The server may save under another number than the one typed; if 120 is typed and 121 saved,
    // the operator is told 121.
    if (saved != typedNumber())
        ClientCreateError(ClientMessage::InvoiceNumberTaken, QString::number(saved));

    // The invoice is saved: a print or a warehouse note that fails is
    // logged, and the window goes on to the next invoice.
    offerInvoicePrint(saved);
    // The warehouse note is printed only when the RHStorage option is on.
    if (options().RHStorage) {
        try {
            DM1->PrintSelHavaleh(saved);
        } catch (const std::exception &e) {
            logFailure(e);
        }
    }
    // A corrected invoice leaves its working copy for a temporary number.
    if (CurFactNum >= 0)
        OpenFactNum = nextmfactor(false);
    Init();
}

} // namespace korvalis
