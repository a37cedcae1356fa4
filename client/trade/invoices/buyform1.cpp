/*
 * Runs the purchase and sales-return invoice window on top of TInvoiceForm. The constructor sets
 * the price rules and hands the header, confirmation, line and temporary-invoice widgets to the
 * base class. Each row entered is written at once to the server under CurFactNum through storeRow,
 * and QtyTotal follows the rows' quantities. Confirming goes through the base confirmation, which
 * this class shapes with confirmEntry, firstStop, collectCheques, post and afterSave. A saved
 * invoice is corrected or deleted after openSaved brings it into the working copy, and
 * BorrowOtherFactor copies another invoice's rows into a fresh temporary number.
 */
#include "client/trade/invoices/buyform1.h"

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
#include "client/trade/invoices/tempinvoicebuttons.h"
#include "client/trade/invoices/tempinvoices.h"
#include "client/trade/tradedata.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "common/ui/figureinput.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "ui_buyform1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cmath>

namespace korvalis {

namespace {

// The window's modes: what ShowModal1 is given (the menu items that open
// it), its caption, which is also the kind word of the printed invoice, and
// whether the invoice takes goods back from a customer.
struct PurchaseMode
{
    // mode is matched by ShowModal1 and rej by caption(), so each row ties a menu mode to its
    // caption and its return flag.
    int mode;
    const char16_t *caption;
    bool rej;
    const char *menuItem;
    const char *popupItem;
};
// Holds one row with rej false and one with rej true, so caption() finds a match for either value
// of RejMode.
const PurchaseMode kModes[] = {
    {0, u"خريد", false, "N5", "N155"},
    {1, u"برگشت از فروش", true, "N7", "N158"},
};

// Named in the message shown when a saved purchase already has returns and cannot be opened for
// correction.
const QString kReturnsDocument = QStringLiteral("سند مرجوعي");
// The prompt for askNumber when a saved purchase is opened and when rows are borrowed from a
// purchase.
const QString kPurchaseNumber = QStringLiteral("رديف خريد");

void sharedMessage(SharedMessage message, const QString &text = QString())
{
    // With no MB the message is skipped without any notice, and the caller carries on as if it had
    // been shown.
    if (MB)
        MB->CreateError(message, text);
}

} // namespace

TBuyForm1::TBuyForm1(QWidget *parent) : TInvoiceForm(parent), ui(std::make_unique<Ui::BuyForm1>())
{
    // Must come first: every bind call below takes widgets that setupUi creates.
    ui->setupUi(this);
    // A purchase proposes the last price bought from the party, else the
    // item's retail price per first unit, and warns below the last purchase.
    m_priceRules.proposedRow = QStringLiteral("آخرين خريد از اين طرف حساب");
    // False makes the proposed price apply to the item's first unit and not to the unit chosen in
    // the line.
    m_priceRules.proposalInChosenUnit = false;
    m_priceRules.floorRow = QStringLiteral("آخرين قيمت خريد");
    m_priceRules.percentCaption = QStringLiteral("اعمال درصد خريد");
    m_priceRules.percentNeedsYes = false;
    // Hands the party lookup, its edit, button and label to the base form, which reads the party
    // through them.
    bindHeader({ui->DBLookupFrame11, ui->Edit3, ui->BitBtn5, ui->Label17});
    bindConfirm({ui->BitBtn2, ui->Edit1, ui->Edit12, false, ui->Edit2});
    bindLine(ui->SelectItem1, "SelPriceInfo");
    bindTotalsByName(true);
    bindTempInvoice(
        {ui->DBGrid1, ui->GroupBox2, ui->BitBtn3, ui->BitBtn4, ui->SpeedButton1, "BuyTrash", false});
    // The panel's borrow command opens the same borrow menu as SpeedButton3.
    ui->GroupBox2->Borrow = [this] { SpeedButton3Click(); };
    // Opening another temporary number from the panel runs the same steps as any opening: Init on
    // the number, then the quantity sum again.
    ui->GroupBox2->OpenInvoice = [this](int n) {
        OpenFactNum = n;
        Init();
        GetSumOfBuy();
    };

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *n1 = PopupMenu1->addAction(QStringLiteral("قرض از خريد"));
    n1->setObjectName(QStringLiteral("N1"));
    connect(n1, &QAction::triggered, this, [this] {
        // Copies the rows of a saved purchase (BuyDet) into this window's BuyTrash rows, asking
        // for a purchase row number.
        BorrowOtherFactor(QStringLiteral("BuyTrash"), QStringLiteral("BuyDet"), kPurchaseNumber);
    });
    QAction *n2 = PopupMenu1->addAction(QStringLiteral("قرض از فروش"));
    n2->setObjectName(QStringLiteral("N2"));
    connect(n2, &QAction::triggered, this, [this] {
        // Same copy, but the source is a saved sale's rows (SelDet), asked for by invoice number.
        BorrowOtherFactor(QStringLiteral("BuyTrash"), QStringLiteral("SelDet"),
                          QStringLiteral("شماره فاکتور"));
    });

    upperCaseInput(ui->Edit14);
    // The supplier's number field takes whole figures only.
    takeFigure(ui->Edit2, figures::whole);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TBuyForm1::BitBtn6Click);
    connect(ui->BitBtn7, &QPushButton::clicked, this, &TBuyForm1::BitBtn7Click);
    connect(ui->SpeedButton6, &QToolButton::clicked, this, &TBuyForm1::SpeedButton6Click);
    // The signal is application-wide, so it also fires while this window is hidden; focusChanged
    // returns early then.
    connect(qApp, &QApplication::focusChanged, this, &TBuyForm1::focusChanged);
    for (QWidget *w : std::initializer_list<QWidget *>{ui->Edit1, ui->Edit2, ui->Edit14})
        setEnterMovesFocus(w);
}

TBuyForm1::~TBuyForm1() = default;

QString TBuyForm1::caption() const
{
    // Picks the caption by the return flag, so the title and the printed kind word always agree
    // with RejMode.
    for (const PurchaseMode &m : kModes) {
        if (m.rej == RejMode)
            return QString::fromUtf16(m.caption);
    }
    return QString();
}

void TBuyForm1::ShowModal1(int Mode)
{
    // An unknown Mode matches no row and leaves RejMode as the last show set it.
    for (const PurchaseMode &m : kModes) {
        if (m.mode == Mode)
            RejMode = m.rej;
    }
    exec();
}

void TBuyForm1::FormShow()
{
    // QtyTotal is zeroed before the base opening runs, and GetSumOfBuy then reads the total again
    // from the rows that were loaded.
    QtyTotal = 0;
    TInvoiceForm::FormShow();
    GetSumOfBuy();
}

void TBuyForm1::Init()
{
    CTafzili = 0;
    // Init runs again after each posting, so the title is reset from RejMode every time.
    setWindowTitle(caption());
    // Keeps the rows (DeleteDetails false) and shows the number the server answers for OpenFactNum
    // in the supplier's number field.
    ui->Edit2->setText(QString::number(
        DM1->call(u"ClearBuytrashFactor", {{u"FactNum", OpenFactNum}, {u"DeleteDetails", false}}).toInt()));
    CurFactNum = OpenFactNum;
    ui->SelectItem1->Init();
    openRows();
    ui->Edit14->clear();
    resetTempInvoice();
    TotalsVisited = false;
    // PanelSign follows the panel's real state, so SpeedButton6 flips it the right way after any
    // opening.
    PanelSign = ui->GroupBox2->isHidden() ? -1 : 1;
}

void TBuyForm1::GetSumOfBuy()
{
    // Adds up the Num1 column of the rows on screen.
    QtyTotal = columnSum("Num1");
    ui->StaticTextSumAllRow->setText(quantityText(QtyTotal));
}

void TBuyForm1::storeRow(int itemId, const StoredRow &row)
{
    // The row goes to the server right away under the current number at NextRowNum, with the price
    // sent as text.
    DM1->call(u"NewBuyDetTrash", {{u"FactNum", CurFactNum},
                                  {u"ItemID", itemId},
                                  {u"StorageNo", State.ActiveStorageNo},
                                  {u"RowNum", NextRowNum},
                                  {u"ItemNum", row.ItemNum},
                                  {u"UnitPrice", QString::number(row.UnitPrice)},
                                  {u"Descr", L.descr->text()}});
    // Records the typed party name against the number (InsOrDel true). afterSave removes it with
    // InsOrDel false once a new invoice is posted.
    DM1->call(u"SaveFactCname",
              {{u"CName", partyName()}, {u"FactNum", CurFactNum}, {u"BuyOrSel", true}, {u"InsOrDel", true}});
}

void TBuyForm1::rowStored()
{
    GetSumOfBuy();
}

void TBuyForm1::rowTakenBack(double quantity)
{
    // Subtracts the removed quantity locally and does not read the rows again. For example, a
    // total of 10 with a row of 3 taken back shows 7.
    QtyTotal -= quantity;
    ui->StaticTextSumAllRow->setText(quantityText(QtyTotal));
}

// ---- commands -----------------------------------------------------------------

void TBuyForm1::SpeedButton6Click()
{
    // Toggles the panel first, then flips PanelSign so that it still matches the panel's
    // visibility.
    ui->GroupBox2->SpeedButton4Click();
    PanelSign = -PanelSign;
}

void TBuyForm1::SpeedButton3Click()
{
    PopupMenu1->popup(QCursor::pos());
}

void TBuyForm1::SpeedButton7Click()
{
    printTempInvoice(QStringLiteral("پيش فاکتور خريد"), ui->Label3->text());
}

void TBuyForm1::closeInvoice()
{
    DM1->call(u"CloseBuyFactor", {});
}

void TBuyForm1::focusChanged(QWidget *old, QWidget *now)
{
    if (!isVisible())
        return;
    // Sets TotalsVisited when focus passes through the totals panel between Edit12 and the confirm
    // button; Init clears it.
    followTotalsPass(old, now, ui->Panel5, ui->Edit12, ui->BitBtn2, [this](bool) { TotalsVisited = true; });
}

// ---- confirmation ----------------------------------------------------------------

InvoiceConfirmEntry TBuyForm1::confirmEntry() const
{
    InvoiceConfirmEntry e = TInvoiceForm::confirmEntry();
    e.Rows = 1; // an empty invoice is refused by its total of 0
    // A blank supplier's number stops confirmation, and stopFocus then puts the cursor in Edit2.
    e.NumberMissing = ui->Edit2->text().trimmed().isEmpty();
    return e;
}

ConfirmStop TBuyForm1::firstStop()
{
    // Goods of the invoice were returned: it is not rewritten.
    if (CurFactNum > 0 && DM1->BuyRejExist(CurFactNum))
        return ConfirmStop::Returned;
    return TInvoiceForm::firstStop();
}

QWidget *TBuyForm1::stopFocus(ConfirmStop stop) const
{
    return stop == ConfirmStop::NoNumber ? ui->Edit2 : TInvoiceForm::stopFocus(stop);
}

bool TBuyForm1::collectCheques()
{
    const qint64 amount = ui->Edit10->value();
    // Each round asks the server again how much is pending, so the operator can cover the amount
    // with several cheques until nothing is still due.
    for (;;) {
        const double pending = DM1->call(u"CheckOutSum", {}).toDouble();
        const qint64 due = chequeStillDue(amount, pending);
        if (due <= 0)
            return true;
        bool ok = false;
        const QString name = typedParty();
        const int cid = partyCid();
        // The party and the remaining amount are passed on to the cheque window's
        // NewDependentCheck for the next cheque.
        const bool built = Windows().use(QStringLiteral("TCheckOutForm1"), [&](QDialog &d) {
            QMetaObject::invokeMethod(&d, "NewDependentCheck", Q_RETURN_ARG(bool, ok), Q_ARG(QString, name),
                                      Q_ARG(int, cid), Q_ARG(qint64, due));
        });
        // Whether the cheque window cannot be built or the operator declines, all pending cheque
        // changes are cancelled and confirmation stops.
        if (!built || !ok) {
            DM1->call(u"CancelCheckOutUpdates", {});
            return false;
        }
    }
}

// A failed posting keeps the rows, the fields and the pending cheques
// (unattached) for another attempt, which asks no cheque again.
void TBuyForm1::BitBtn2Click()
{
    confirmInvoice();
}

int TBuyForm1::post()
{
    // The arguments both postings share; the index puts them in its order.
    QList<NamedArg> args = totalsArgs(ui->Edit12->value());
    args += QList<NamedArg>{{u"CID", partyCid()},
                            {u"CName", typedParty()},
                            {u"Date1", ui->Edit1->date()},
                            {u"CTafziliNO", CTafzili}};
    // A negative CurFactNum is a temporary number. It is sent as text with the return flag, the
    // supplier's number and the description, and the number the server answers is the posted
    // invoice's number.
    if (CurFactNum < 0) {
        args += QList<NamedArg>{{u"FactNum", QString::number(CurFactNum)},
                                {u"Rej", RejMode},
                                {u"BFN", ui->Edit2->text()},
                                {u"Descr1", ui->Edit14->text()}};
        return DM1->call(u"NewBuyFactor", args).toInt();
    }
    // A correction keeps the kind the invoice was saved with; this
    // operation names the invoice FactNum1 and the supplier's number FactNum.
    args += QList<NamedArg>{{u"FactNum1", CurFactNum}, {u"FactNum", ui->Edit2->text()}};
    DM1->call(u"UpdateBuyFactor", args);
    // The invoice keeps its own number on correction, so that number is answered.
    return CurFactNum;
}

void TBuyForm1::afterSave(int number)
{
    // Each later step runs inside this wrapper, so one failed step is logged and the ones after it
    // still run.
    const auto logged = [](const std::function<void()> &step) {
        try {
            step();
        } catch (const std::exception &e) {
            logFailure(e);
        }
    };
    if (CurFactNum < 0) {
        logged([this] {
            DM1->call(
                u"SaveFactCname",
                {{u"CName", QString()}, {u"FactNum", CurFactNum}, {u"BuyOrSel", true}, {u"InsOrDel", false}});
        });
        // After a new invoice is posted its quantity total starts again at 0.
        QtyTotal = 0;
    } else {
        // Set to -1 first, so if nextmfactor fails the window opens on -1 and not on the invoice
        // just corrected.
        OpenFactNum = -1;
        logged([this] { OpenFactNum = nextmfactor(true); });
    }
    ClientCreateError(ClientMessage::SavedAsNumber, QString::number(number));
    // Read before any step runs, because Init at the end rewrites Edit2.
    const QString amount = ui->Edit6->text();
    const QString operatorName = MainForm ? MainForm->panelText(2) : QString();
    const QString numberText = ui->Edit2->text();
    logged([&] {
        if (!Windows().use(QStringLiteral("TPrintPayForm"), [&](QDialog &d) {
                QMetaObject::invokeMethod(&d, "PrintBuy", Q_ARG(QString, amount),
                                          Q_ARG(QString, operatorName), Q_ARG(QString, numberText));
            }))
            AddException(QStringLiteral("Purchase %1: no registration slip, the slip window is not built")
                             .arg(number));
    });
    if (ClientCreateError(ClientMessage::PrintInvoiceQuestion, QString::number(number))) {
        const QString layout = QStringLiteral("TDynamicfactorForm1");
        const QString kind = caption();
        logged([&] {
            bool printed = false;
            const bool built = Windows().use(layout, [&](QDialog &d) {
                // The layout is scaled to 2.587 and prints one copy with the arguments 5 and -1,
                // using the purchase header and detail queries and the caption as the kind word.
                QMetaObject::invokeMethod(&d, "SetScale", Q_ARG(double, 2.587));
                printed = QMetaObject::invokeMethod(
                    &d, "PrintFactor", Q_ARG(int, number), Q_ARG(int, 1), Q_ARG(int, 5), Q_ARG(int, -1),
                    Q_ARG(korvalis::ClientDataSet *, DM1->BuyFactorQuery1),
                    Q_ARG(korvalis::ClientDataSet *, DM1->BuyDetailQuery1), Q_ARG(QString, kind));
            });
            if (!built || !printed)
                AddException(
                    QStringLiteral("Purchase %1 not printed: the invoice layout is not built").arg(number));
        });
        // A resident layout is released after use, so the next print builds it again with a fresh
        // scale.
        if (WindowRegistry::isResident(layout))
            Windows().release(layout);
    }
    // The storage receipt is printed only when the RHStorage option is on.
    if (options().RHStorage)
        logged([number] { DM1->PrintBuyResid(number); });
    // Reopens OpenFactNum: the same temporary number for a new invoice, or the next free one after
    // a correction.
    logged([this] { Init(); });
}

// ---- saved invoices ---------------------------------------------------------------

bool TBuyForm1::showSavedHeader(int number)
{
    QString name, supplierNumber;
    int date = 0, next = 1;
    // When the server has no such invoice this returns before any field changes.
    if (!DM1->GetBuyFactCNameAndDate(number, name, supplierNumber, date, next))
        return false;
    ui->Edit1->setDate(date);
    ui->Edit2->setText(supplierNumber);
    TDBLookupFrame1 *frame = ui->DBLookupFrame11;
    frame->Edit1->setText(name);
    // The party is chosen from the name just typed into the lookup's edit, as if the operator had
    // entered it.
    choosePartyAsTyped();
    // Row numbering carries on from the saved invoice's next row, so rows added later do not reuse
    // numbers.
    NextRowNum = next;
    frame->Edit1->setFocus();
    SetSum();
    GetSumOfBuy();
    return true;
}

TBuyForm1::SavedInvoice TBuyForm1::openSaved(int &number)
{
    number = askNumber(kPurchaseNumber);
    OpenFactNum = number;
    // Init runs on the saved number before any check, so a refused invoice still leaves the window
    // on that number.
    Init();
    // An invoice with returns is refused before its working rows are touched.
    if (DM1->BuyRejExist(number)) {
        sharedMessage(SharedMessage::HasRow, kReturnsDocument);
        return SavedInvoice::HasReturns;
    }
    try {
        // Replaces the working rows with the saved invoice's details (DeleteDetails true) and
        // reopens the local rows. A failure here is logged, and the header is still tried.
        DM1->call(u"ClearBuytrashFactor", {{u"FactNum", number}, {u"DeleteDetails", true}});
        m_tempRows->Close();
        m_tempRows->Open();
    } catch (const std::exception &e) {
        logFailure(e);
    }
    try {
        // A correction opens with the money as saved.
        if (showSavedHeader(number)) {
            // The totals are filled from the saved invoice, so confirming without changes posts
            // the money as it was saved.
            showSavedTotals(true, number);
            return SavedInvoice::Open;
        }
    } catch (const std::exception &e) {
        logFailure(e);
        return SavedInvoice::Missing;
    }
    sharedMessage(SharedMessage::NoSuchRow);
    return SavedInvoice::Missing;
}

void TBuyForm1::BitBtn6Click()
{
    try {
        int number = 0;
        // Only a missing invoice resets the window to a fresh opening; an open one or one with
        // returns stays on screen.
        if (openSaved(number) == SavedInvoice::Missing)
            FormShow();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TBuyForm1::BitBtn7Click()
{
    try {
        int number = 0;
        // The deletion runs only when the invoice opened and the operator answered yes to the
        // question.
        if (openSaved(number) == SavedInvoice::Open &&
            ClientCreateError(ClientMessage::DeleteInvoiceQuestion, QString::number(number))) {
            const PleaseWait wait;
            // The return flag goes with the number, so the server deletes it as the window's kind.
            saveGuarded([&] { DM1->call(u"DeleteBuyFactor", {{u"FactNum", number}, {u"Rej", RejMode}}); });
            ui->Edit2->setFocus();
        }
        // Runs in every case, including after a refusal or a "no", so the window always ends on a
        // fresh opening.
        FormShow();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TBuyForm1::BorrowOtherFactor(const QString &S1, const QString &S2, const QString &prompt)
{
    try {
        const int source = askNumber(prompt);
        // The copy goes into a fresh temporary number, not into the invoice on screen.
        OpenFactNum = nextmfactor(true);
        Init();
        DM1->call(u"borrowFactor", {{u"FactNum", source},
                                    {u"NewFactNum", OpenFactNum},
                                    {u"S1", S1},
                                    {u"S2", S2},
                                    {u"MP1", QString()},
                                    {u"MP2", QString()}});
        try {
            openRows();
            SetSum();
            GetSumOfBuy();
        } catch (const std::exception &e) {
            logFailure(e);
        }
        // Keeps the larger of the row number already reached and the source's next row. For
        // example, 6 reached and 4 from the source leaves 6.
        const int next = NextRowNum;
        if (!showSavedHeader(source)) {
            // With no source header the window reopens on the new number and its quantity sum is
            // read again.
            sharedMessage(SharedMessage::NoSuchRow);
            Init();
            GetSumOfBuy();
        } else if (next > NextRowNum) {
            NextRowNum = next;
        }
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

} // namespace korvalis
