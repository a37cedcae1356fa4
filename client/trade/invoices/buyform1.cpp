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
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <cmath>

namespace korvalis {

namespace {

// The window's modes: what ShowModal1 is given (the menu items that open
// it), its caption, which is also the kind word of the printed invoice, and
// whether the invoice takes goods back from a customer.
struct PurchaseMode
{
    int mode;
    const char16_t *caption;
    bool rej;
    const char *menuItem;
    const char *popupItem;
};
const PurchaseMode kModes[] = {
    {0, u"خريد", false, "N5", "N155"},
    {1, u"برگشت از فروش", true, "N7", "N158"},
};

const GridColumn kColumns[] = {
    {"RecNo", u"رديف", 40},
    {"Name1", u"نام جنس", 220},
    {"Num1", u"مقدار", 70, ColumnFormat::Quantity},
    {"Unit1", u"واحد شمارش", 95},
    {"UnitPrice1", u"قيمت واحد", 100, ColumnFormat::Money},
    {"TotalPrice", u"قيمت كل", 110, ColumnFormat::Money},
    {"Descr", u"توضيحات", 150},
    {"StName", u"نام انبار", 100},
};

const QString kReturnsDocument = QStringLiteral("سند مرجوعي");
const QString kPurchaseNumber = QStringLiteral("رديف خريد");

void logFailure(const std::exception &e)
{
    AddException(QString::fromUtf8(e.what()));
}

QString quantityText(double q)
{
    return QString::number(std::round(q * 1000) / 1000, 'f', 3)
        .remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// A saved invoice's number asked with `prompt`; 0 when none is typed.
int askNumber(const QString &prompt)
{
    QString typed;
    if (MB)
        MB->ReadInfo(QStringLiteral("0"), prompt, QStringLiteral("INTEGER"), typed);
    return int(StrToInt1(typed));
}

void sharedMessage(int code, const QString &text = QString())
{
    if (MB)
        MB->CreateError(code, text);
}

} // namespace

TBuyForm1::TBuyForm1(QWidget *parent) : TInvoiceForm(parent), ui(std::make_unique<Ui::BuyForm1>())
{
    ui->setupUi(this);
    // A purchase proposes the last price bought from the party, else the
    // item's retail price per first unit, and warns below the last purchase.
    m_priceRules.proposedRow = QStringLiteral("آخرين خريد از اين طرف حساب");
    m_priceRules.proposalInChosenUnit = false;
    m_priceRules.floorRow = QStringLiteral("آخرين قيمت خريد");
    m_priceRules.percentCaption = QStringLiteral("اعمال درصد خريد");
    m_priceRules.percentNeedsYes = false;
    bindHeader({ui->DBLookupFrame11, ui->Edit3, ui->BitBtn5, ui->Label17});
    bindLine(ui->SelectItem1, "SelPriceInfo");
    bindTotals({{TotalsField::Other, ui->Edit12},
                {TotalsField::Total, ui->Edit6},
                {TotalsField::Final, ui->Edit7},
                {TotalsField::Adjustment, ui->Edit8},
                {TotalsField::Cash, ui->Edit9},
                {TotalsField::Cheque, ui->Edit10},
                {TotalsField::Credit, ui->Edit11}},
               ui->Label11);
    ui->Label11->setMinimumWidth(ui->Label11->fontMetrics().horizontalAdvance(QStringLiteral("اضافه وجه:")) +
                                 6);

    m_rows = statementDataSet(QStringLiteral("BuyTrashRows"), QStringLiteral("BuyTrashRows"));
    m_binding = new GridBinding(ui->DBGrid1, m_rows.get(), {std::begin(kColumns), std::end(kColumns)}, this);

    TTempInvoiceButtons *side = ui->GroupBox2;
    side->BuyMode = true;
    side->OpenFactNum = [this] { return OpenFactNum; };
    side->OpenInvoice = [this](int n) {
        OpenFactNum = n;
        Init();
        GetSumOfBuy();
    };
    side->ShowParty = [this](const QString &party) {
        ui->DBLookupFrame11->Edit1->setText(party);
        ui->DBLookupFrame11->Edit1->setFocus();
    };
    side->PrintPreInvoice = [this] { SpeedButton7Click(); };
    side->Borrow = [this] { SpeedButton3Click(); };

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *n1 = PopupMenu1->addAction(QStringLiteral("قرض از خريد"));
    n1->setObjectName(QStringLiteral("N1"));
    connect(n1, &QAction::triggered, this, [this] {
        BorrowOtherFactor(QStringLiteral("BuyTrash"), QStringLiteral("BuyDet"), kPurchaseNumber);
    });
    QAction *n2 = PopupMenu1->addAction(QStringLiteral("قرض از فروش"));
    n2->setObjectName(QStringLiteral("N2"));
    connect(n2, &QAction::triggered, this, [this] {
        BorrowOtherFactor(QStringLiteral("BuyTrash"), QStringLiteral("SelDet"),
                          QStringLiteral("شماره فاکتور"));
    });

    upperCaseInput(ui->Edit14);
    ui->Edit2->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui->Edit2));
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TBuyForm1::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TBuyForm1::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TBuyForm1::BitBtn4Click);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TBuyForm1::BitBtn6Click);
    connect(ui->BitBtn7, &QPushButton::clicked, this, &TBuyForm1::BitBtn7Click);
    connect(ui->SpeedButton6, &QToolButton::clicked, this, &TBuyForm1::SpeedButton6Click);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, [] {
        if (MainForm && MainForm->BuySelPopup)
            MainForm->BuySelPopup->popup(QCursor::pos());
    });
    connect(ui->DBGrid1, &QAbstractItemView::doubleClicked, this, &TBuyForm1::DBGrid1DblClick);
    connect(qApp, &QApplication::focusChanged, this, &TBuyForm1::focusChanged);
    ui->DBGrid1->installEventFilter(this);
    ui->DBGrid1->verticalHeader()->hide();
    L.item->Edit1->installEventFilter(this);
    L.model->Edit1->installEventFilter(this);

    // Enter moves on in the header, the line and the totals (not in the
    // reference prices, where it takes a price).
    const QList<QWidget *> enterMoves{ui->Edit1,     ui->Edit2,      ui->DBLookupFrame11->Edit1,
                                      L.item->Edit1, L.model->Edit1, L.quantity,
                                      L.unit,        L.price,        L.descr,
                                      ui->Edit12,    ui->Edit6,      ui->Edit7,
                                      ui->Edit8,     ui->Edit9,      ui->Edit10,
                                      ui->Edit11,    ui->Edit14};
    for (QWidget *w : enterMoves)
        setEnterMovesFocus(w);
}

TBuyForm1::~TBuyForm1() = default;

QString TBuyForm1::caption() const
{
    for (const PurchaseMode &m : kModes) {
        if (m.rej == RejMode)
            return QString::fromUtf16(m.caption);
    }
    return QString();
}

void TBuyForm1::ShowModal1(int Mode)
{
    for (const PurchaseMode &m : kModes) {
        if (m.mode == Mode)
            RejMode = m.rej;
    }
    exec();
}

void TBuyForm1::showEvent(QShowEvent *event)
{
    TInvoiceForm::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TBuyForm1::FormShow()
{
    QFont f = font();
    f.setBold(options().BoldFont);
    setFont(f);
    QtyTotal = 0;
    OpenFactNum = ui->GroupBox2->firstFactNum();
    Init();
    GetSumOfBuy();
}

void TBuyForm1::Init()
{
    CTafzili = 0;
    setWindowTitle(caption());
    ui->SelectItem1->OnRowClicked = [this] { RowClicked(); };
    ui->Edit2->setText(QString::number(
        DM1->call(u"ClearBuytrashFactor", {{u"FactNum", OpenFactNum}, {u"DeleteDetails", false}}).toInt()));
    CurFactNum = OpenFactNum;
    ui->SelectItem1->Init();
    openRows();

    ui->Edit1->setDate(State.WorkingDate);
    ui->Edit1->setFocus();
    ui->GroupBox2->ProcessPreFactor();

    ui->Edit3->clear();
    ui->Edit14->clear();
    ui->DBLookupFrame11->Edit1->clear();
    ui->Label17->clear();
    clearTotals();
    RowsTotal = 0;
    SetSum();

    TotalsVisited = false;
    DBGrid2->hide();
    priceList()->Close();
    PanelSign = ui->GroupBox2->isHidden() ? -1 : 1;
    resetPriceColour();
}

void TBuyForm1::openRows()
{
    m_rows->Close();
    NextRowNum =
        statementValue(QStringLiteral("BuyTrashNextRow"), {{QStringLiteral("FactNum"), CurFactNum}}).toInt();
    m_rows->ParamByName(QStringLiteral("FactNum")).setValue(CurFactNum);
    m_rows->Open();
}

void TBuyForm1::SetSum()
{
    RowsTotal = 0;
    if (m_rows->Active()) {
        const int current = m_rows->RecNo();
        for (m_rows->First(); !m_rows->Eof(); m_rows->Next())
            RowsTotal += rowTotal(m_rows->FieldByName(QStringLiteral("ItemNum")).AsFloat(),
                                  m_rows->FieldByName(QStringLiteral("UnitPrice")).AsInt64());
        if (current >= 1 && current <= m_rows->RecordCount())
            m_rows->setRecNo(current);
    }
    setTotals(TotalsField::RowsTotal, RowsTotal);
}

void TBuyForm1::GetSumOfBuy()
{
    QtyTotal = 0;
    if (m_rows->Active()) {
        const int current = m_rows->RecNo();
        for (m_rows->First(); !m_rows->Eof(); m_rows->Next())
            QtyTotal += m_rows->FieldByName(QStringLiteral("Num1")).AsFloat();
        if (current >= 1 && current <= m_rows->RecordCount())
            m_rows->setRecNo(current);
    }
    ui->StaticTextSumAllRow->setText(quantityText(QtyTotal));
}

void TBuyForm1::RowClicked()
{
    const auto after = qScopeGuard([this] {
        ui->GroupBox2->ProcessPreFactor();
        resetPriceColour();
    });
    try {
        if (L.price->value() == 0 && !ClientCreateError(ClientMessage::NoUnitPriceQuestion)) {
            L.price->setFocus();
            return;
        }
        if (!ClientCreateError(ClientMessage::SaveQuestion))
            return;
        const int itemId = itemField("ItemID").toInt();
        const double quantity = L.quantity->value();
        if (!serialsRead(false, itemId, quantity))
            return;
        const StoredRow row = toFirstUnit(quantity, L.price->value(), itemField("Div1").toDouble(),
                                          L.unit->currentIndex() == 1);
        DM1->call(u"NewBuyDetTrash", {{u"FactNum", CurFactNum},
                                      {u"ItemID", itemId},
                                      {u"StorageNo", State.ActiveStorageNo},
                                      {u"RowNum", NextRowNum},
                                      {u"ItemNum", row.ItemNum},
                                      {u"UnitPrice", QString::number(row.UnitPrice)},
                                      {u"Descr", L.descr->text()}});
        DM1->call(
            u"SaveFactCname",
            {{u"CName", partyName()}, {u"FactNum", CurFactNum}, {u"BuyOrSel", true}, {u"InsOrDel", true}});
        ui->SelectItem1->NewRow();
        ++NextRowNum;
        m_rows->Close();
        m_rows->Open();
        GetSumOfBuy();
        SetSum();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TBuyForm1::DBGrid1DeleteRow()
{
    if (!m_rows->Active() || m_rows->IsEmpty() || !ClientCreateError(ClientMessage::DeleteRowQuestion))
        return;
    try {
        removeCurrentRow(m_rows.get(), QStringLiteral("DelBuyTrashRow"), {});
        SetSum();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TBuyForm1::DBGrid1DblClick()
{
    if (!m_rows->Active() || m_rows->IsEmpty())
        return;
    try {
        // The row back on the line in the first unit, its item by number.
        const double quantity = m_rows->FieldByName(QStringLiteral("ItemNum")).AsFloat();
        L.item->Edit1->setText(m_rows->FieldByName(QStringLiteral("ItemID")).AsString());
        L.quantity->setValue(quantity);
        L.price->setValue(m_rows->FieldByName(QStringLiteral("UnitPrice")).AsInt64());
        QtyTotal -= quantity;
        ui->StaticTextSumAllRow->setText(quantityText(QtyTotal));
        removeCurrentRow(m_rows.get(), QStringLiteral("DelBuyTrashRow"), {});
        SetSum();
        L.item->Edit1->setFocus();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

// ---- commands -----------------------------------------------------------------

void TBuyForm1::BitBtn3Click()
{
    ui->GroupBox2->CancelInvoice();
}

void TBuyForm1::BitBtn4Click()
{
    if (ui->BitBtn4->hasFocus() || (MB && MB->CreateError(SharedMessage::LeaveWindowQuestion, windowTitle())))
        reject();
}

void TBuyForm1::SpeedButton6Click()
{
    ui->GroupBox2->SpeedButton4Click();
    PanelSign = -PanelSign;
}

void TBuyForm1::SpeedButton3Click()
{
    PopupMenu1->popup(QCursor::pos());
}

void TBuyForm1::SpeedButton7Click()
{
    QString business;
    DM1->GetName(business);
    const QString header = ui->Label3->text() + QLatin1Char(' ') + typedParty() + QString(36, u' ') +
                           QStringLiteral("تاريخ:") + QLatin1Char(' ') + ui->Edit1->text();
    TGeneralPrintForm1 printer(this);
    printer.AskFontSize = false;
    printer.CreateQuickRep(ui->DBGrid1, 10, State.Print.columnLines, State.Print.rowLines,
                           QStringLiteral("5"), ui->Edit6->text(), business,
                           QStringLiteral("پيش فاکتور خريد"), header, options().Preview);
}

void TBuyForm1::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        BitBtn4Click();
        return;
    }
    TInvoiceForm::keyPressEvent(event);
}

void TBuyForm1::done(int result)
{
    FormClose();
    TInvoiceForm::done(result);
}

void TBuyForm1::FormClose()
{
    m_rows->Close();
    for (ClientDataSet *ds : {DM1->ItemQuery1, DM1->ItemQuery2, DM1->CustomerQuery1})
        ds->Close();
    try {
        DM1->call(u"CloseBuyFactor", {});
    } catch (const std::exception &e) {
        logFailure(e);
    }
}

void TBuyForm1::focusChanged(QWidget *old, QWidget *now)
{
    if (!isVisible())
        return;
    followTotalsPass(old, now, ui->Panel5, ui->Edit12, ui->BitBtn2, [this](bool) { TotalsVisited = true; });
}

bool TBuyForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DBGrid1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        DBGrid1DeleteRow();
        return true;
    }
    if (redirectLineFocus(watched, event))
        return false;
    return TInvoiceForm::eventFilter(watched, event);
}

// ---- confirmation ----------------------------------------------------------------

bool TBuyForm1::passChecks()
{
    SaleConfirmEntry e;
    e.CurFactNum = CurFactNum;
    e.Rows = 1; // an empty invoice is refused by its total of 0
    e.TypedName = typedParty();
    e.PartyKnown = partyKnown();
    e.PartyCid = partyCid();
    e.Credit = ui->Edit11->value();
    e.DateValid = ui->Edit1->date() != 0;
    e.TotalText = ui->Edit6->text();
    ConfirmStop stop = firstFailingCheck(e);
    // The supplier's number comes after the date and before the party.
    if ((stop == ConfirmStop::None || stop == ConfirmStop::NoParty || stop == ConfirmStop::OtherParty ||
         stop == ConfirmStop::ZeroTotal) &&
        ui->Edit2->text().trimmed().isEmpty()) {
        ui->Edit2->setFocus();
        ClientCreateError(ClientMessage::FillEverything);
        return false;
    }
    switch (stop) {
    case ConfirmStop::None:
        return true;
    case ConfirmStop::NewParty: {
        BitBtn5Click();
        TDBLookupFrame1 *frame = ui->DBLookupFrame11;
        frame->Edit1Enter(frame->Edit1);
        DBLookupFrame11Panel1Exit();
        DBLookupFrame11Exit();
        ui->BitBtn2->setEnabled(true);
        ui->BitBtn2->setFocus();
        if (partyKnown())
            QMetaObject::invokeMethod(this, &TBuyForm1::BitBtn2Click, Qt::QueuedConnection);
        return false;
    }
    case ConfirmStop::BadDate:
        ui->Edit1->setFocus();
        return false;
    case ConfirmStop::NoParty:
        ui->DBLookupFrame11->Edit1->setFocus();
        ClientCreateError(ClientMessage::FillEverything);
        return false;
    case ConfirmStop::OtherParty:
        sharedMessage(SharedMessage::OtherPartyName);
        ui->DBLookupFrame11->Edit1->setFocus();
        return false;
    case ConfirmStop::ZeroTotal:
        ClientCreateError(ClientMessage::CannotSaveBecause, QStringLiteral("مبلغ کل فاکتور صفر مي باشد،"));
        return false;
    case ConfirmStop::NoRows:
    case ConfirmStop::Instalment:
        break;
    }
    return false;
}

bool TBuyForm1::collectCheques()
{
    const qint64 amount = ui->Edit10->value();
    for (;;) {
        const double pending = DM1->call(u"CheckOutSum", {}).toDouble();
        const qint64 due = chequeStillDue(amount, pending);
        if (due <= 0)
            return true;
        bool ok = false;
        const QString name = typedParty();
        const int cid = partyCid();
        const bool built = Windows().use(QStringLiteral("TCheckOutForm1"), [&](QDialog &d) {
            QMetaObject::invokeMethod(&d, "NewDependentCheck", Q_RETURN_ARG(bool, ok), Q_ARG(QString, name),
                                      Q_ARG(int, cid), Q_ARG(qint64, due));
        });
        if (!built || !ok) {
            DM1->call(u"CancelCheckOutUpdates", {});
            return false;
        }
    }
}

void TBuyForm1::BitBtn2Click()
{
    if (!TotalsVisited) {
        ui->Edit12->setFocus();
        return;
    }
    ui->BitBtn2->setEnabled(false);
    const auto enable = qScopeGuard([this] { ui->BitBtn2->setEnabled(true); });
    try {
        // Goods of the invoice were returned: it is not rewritten.
        if (CurFactNum > 0 && DM1->BuyRejExist(CurFactNum)) {
            sharedMessage(SharedMessage::HasRow, kReturnsDocument);
            return;
        }
        if (!DM1->CustomerQuery1->Active()) {
            DM1->CustomerQuery1->ParamByName(QStringLiteral("X")).setValue(typedParty());
            DM1->CustomerQuery1->Open();
        }
        if (!passChecks() || !ClientCreateError(ClientMessage::SaveQuestion) || !collectCheques())
            return;
        CTafzili = DM1->call(u"NaghdiOrAmaniCustomer",
                             {{u"CID", partyCid()}, {u"Naghdi", true}, {u"CTafziliNO", CTafzili}})
                       .out<int>(u"CTafziliNO");
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
        return;
    }
    const PleaseWait wait;
    // A failed posting keeps the rows, the fields and the pending cheques
    // (unattached) for another attempt, which asks no cheque again.
    int number = 0;
    if (saveGuarded([&] { number = post(); }))
        afterPost(number);
}

int TBuyForm1::post()
{
    const QString final = QString::number(ui->Edit7->value());
    const QString other = QString::number(ui->Edit12->value());
    const QString cash = QString::number(ui->Edit9->value());
    const QString cheque = QString::number(ui->Edit10->value());
    const QString credit = QString::number(ui->Edit11->value());
    const QString discount = QString::number(ui->Edit6->value() - ui->Edit7->value());
    if (CurFactNum < 0) {
        return DM1
            ->call(u"NewBuyFactor", {{u"CID", partyCid()},
                                     {u"CName", typedParty()},
                                     {u"Date1", ui->Edit1->date()},
                                     {u"FactNum", QString::number(CurFactNum)},
                                     {u"TotalPrice", final},
                                     {u"OtherPrices", other},
                                     {u"NaghdPrice", cash},
                                     {u"CheckPrice", cheque},
                                     {u"Nesie", credit},
                                     {u"Takhfif", discount},
                                     {u"Rej", RejMode},
                                     {u"BFN", ui->Edit2->text()},
                                     {u"CTafziliNO", CTafzili},
                                     {u"Descr1", ui->Edit14->text()}})
            .toInt();
    }
    // A correction keeps the kind the invoice was saved with.
    DM1->call(u"UpdateBuyFactor", {{u"FactNum1", CurFactNum},
                                   {u"CID", partyCid()},
                                   {u"CName", typedParty()},
                                   {u"Date1", ui->Edit1->date()},
                                   {u"FactNum", ui->Edit2->text()},
                                   {u"TotalPrice", final},
                                   {u"OtherPrices", other},
                                   {u"NaghdPrice", cash},
                                   {u"CheckPrice", cheque},
                                   {u"Nesie", credit},
                                   {u"Takhfif", discount},
                                   {u"CTafziliNO", CTafzili}});
    return CurFactNum;
}

void TBuyForm1::afterPost(int number)
{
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
        QtyTotal = 0;
    } else {
        OpenFactNum = -1;
        logged([this] { OpenFactNum = nextmfactor(true); });
    }
    ClientCreateError(ClientMessage::SavedAsNumber, QString::number(number));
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
        if (WindowRegistry::isResident(layout))
            Windows().release(layout);
    }
    if (options().RHStorage)
        logged([number] { DM1->PrintBuyResid(number); });
    logged([this] { Init(); });
}

// ---- saved invoices ---------------------------------------------------------------

bool TBuyForm1::showSavedHeader(int number)
{
    QString name, supplierNumber;
    int date = 0, next = 1;
    if (!DM1->GetBuyFactCNameAndDate(number, name, supplierNumber, date, next))
        return false;
    ui->Edit1->setDate(date);
    ui->Edit2->setText(supplierNumber);
    TDBLookupFrame1 *frame = ui->DBLookupFrame11;
    frame->Edit1->setText(name);
    frame->Edit1Enter(frame->Edit1);
    DBLookupFrame11Panel1Exit();
    DBLookupFrame11Exit();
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
    Init();
    if (DM1->BuyRejExist(number)) {
        sharedMessage(SharedMessage::HasRow, kReturnsDocument);
        return SavedInvoice::HasReturns;
    }
    try {
        DM1->call(u"ClearBuytrashFactor", {{u"FactNum", number}, {u"DeleteDetails", true}});
        m_rows->Close();
        m_rows->Open();
    } catch (const std::exception &e) {
        logFailure(e);
    }
    try {
        if (showSavedHeader(number))
            return SavedInvoice::Open;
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
        if (openSaved(number) == SavedInvoice::Open &&
            ClientCreateError(ClientMessage::DeleteInvoiceQuestion, QString::number(number))) {
            const PleaseWait wait;
            saveGuarded([&] { DM1->call(u"DeleteBuyFactor", {{u"FactNum", number}, {u"Rej", RejMode}}); });
            ui->Edit2->setFocus();
        }
        FormShow();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TBuyForm1::BorrowOtherFactor(const QString &S1, const QString &S2, const QString &prompt)
{
    try {
        const int source = askNumber(prompt);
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
        const int next = NextRowNum;
        if (!showSavedHeader(source)) {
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
