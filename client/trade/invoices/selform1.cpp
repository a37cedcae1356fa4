#include "client/trade/invoices/selform1.h"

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
#include "client/trade/invoices/aghsatform1.h"
#include "client/trade/invoices/tempinvoicebuttons.h"
#include "client/trade/invoices/tempinvoices.h"
#include "client/trade/tradedata.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "common/ui/catalogue.h"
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

// The invoice's amounts as the postings take them, each the decimal text of
// a 64-bit amount.
struct Amounts
{
    QString total, other, cash, cheque, credit, discount;
};

Amounts amountsOf(const Ui::SelForm1 &ui)
{
    return {QString::number(ui.Edit7->value()),  QString::number(ui.Edit12->value()),
            QString::number(ui.Edit9->value()),  QString::number(ui.Edit10->value()),
            QString::number(ui.Edit11->value()), QString::number(ui.Edit6->value() - ui.Edit7->value())};
}

// The window's modes: what ShowModal1 is given, its caption and whether
// the invoice returns goods to a supplier.
struct SaleMode
{
    int mode;
    const char16_t *caption;
    bool rej;
};
const SaleMode kModes[] = {
    {0, u"فروش", false},
    {1, u"برگشت از خريد", true},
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

void logFailure(const std::exception &e)
{
    AddException(QString::fromUtf8(e.what()));
}

} // namespace

TSelForm1::TSelForm1(QWidget *parent) : TInvoiceForm(parent), ui(std::make_unique<Ui::SelForm1>())
{
    ui->setupUi(this);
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
    // The label takes "اضافه وجه:" as well as "تخفيف:" without clipping.
    ui->Label11->setMinimumWidth(ui->Label11->fontMetrics().horizontalAdvance(QStringLiteral("اضافه وجه:")) +
                                 6);
    // And the cheque label its instalment name.
    ui->Label10->setMinimumWidth(ui->Label10->fontMetrics().horizontalAdvance(QStringLiteral("مبلغ اقساط:")) +
                                 6);

    m_rows = statementDataSet(QStringLiteral("SelTrashRows"), QStringLiteral("SelTrashRows"));
    m_binding = new GridBinding(ui->DBGrid1, m_rows.get(), {std::begin(kColumns), std::end(kColumns)}, this);

    TTempInvoiceButtons *side = ui->GroupBox2;
    side->BuyMode = false;
    side->OpenFactNum = [this] { return OpenFactNum; };
    side->OpenInvoice = [this](int n) {
        OpenFactNum = n;
        Init();
    };
    side->ShowParty = [this](const QString &party) {
        ui->DBLookupFrame11->Edit1->setText(party);
        ui->DBLookupFrame11->Edit1->setFocus();
    };
    side->PrintPreInvoice = [this] { SpeedButton7Click(); };

    upperCaseInput(ui->Edit13);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TSelForm1::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TSelForm1::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TSelForm1::BitBtn4Click);
    connect(ui->SpeedButton4, &QToolButton::clicked, side, &TTempInvoiceButtons::SpeedButton4Click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, [] {
        if (MainForm && MainForm->BuySelPopup)
            MainForm->BuySelPopup->popup(QCursor::pos());
    });
    connect(ui->RadioButton2, &QRadioButton::toggled, this, &TSelForm1::RadioButton1Click);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TSelForm1::BitBtn6Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TSelForm1::BitBtn1Click);
    connect(ui->SpeedButton5, &QToolButton::clicked, this, &TSelForm1::SpeedButton5Click);
    PopupMenu1 = new QMenu(this);
    QAction *n1 = PopupMenu1->addAction(QStringLiteral("قرض از خريد"), this, &TSelForm1::N1Click);
    n1->setObjectName(QStringLiteral("N1"));
    QAction *n2 = PopupMenu1->addAction(QStringLiteral("قرض از فروش"), this, &TSelForm1::N2Click);
    n2->setObjectName(QStringLiteral("N2"));
    connect(ui->DBGrid1, &QAbstractItemView::doubleClicked, this, &TSelForm1::DBGrid1DblClick);
    ui->DBGrid1->installEventFilter(this);
    ui->DBGrid1->verticalHeader()->hide();
    L.item->Edit1->installEventFilter(this);
    L.model->Edit1->installEventFilter(this);

    // Enter moves on in the header, the line, the deal type and the money
    // fields (not in the reference prices, where it takes a price).
    const QList<QWidget *> enterMoves{ui->Edit1,        ui->Edit2,        ui->DBLookupFrame11->Edit1,
                                      ui->RadioButton1, ui->RadioButton2, L.item->Edit1,
                                      L.model->Edit1,   L.quantity,       L.unit,
                                      L.price,          L.descr,          ui->Edit12,
                                      ui->Edit6,        ui->Edit7,        ui->Edit8,
                                      ui->Edit9,        ui->Edit10,       ui->Edit11,
                                      ui->Edit13};
    for (QWidget *w : enterMoves)
        setEnterMovesFocus(w);
}

TSelForm1::~TSelForm1() = default;

void TSelForm1::ShowModal1(int Mode)
{
    for (const SaleMode &m : kModes) {
        if (m.mode == Mode)
            RejMode = m.rej;
    }
    exec();
}

void TSelForm1::showEvent(QShowEvent *event)
{
    TInvoiceForm::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TSelForm1::FormShow()
{
    if (MB)
        MB->WaitMessage1(1);
    const auto closeWait = qScopeGuard([] {
        if (MB)
            MB->close();
    });
    QFont f = font();
    f.setBold(options().BoldFont);
    setFont(f);
    OpenFactNum = ui->GroupBox2->firstFactNum();
    Init();
}

void TSelForm1::Init()
{
    CTafzili = 0;
    for (const SaleMode &m : kModes) {
        if (m.rej == RejMode)
            setWindowTitle(QString::fromUtf16(m.caption));
    }
    ui->SelectItem1->OnRowClicked = [this] { RowClicked(); };
    ui->StaticText3->clear();
    ui->Label17->clear();

    CurFactNum = OpenFactNum;
    ui->SelectItem1->Init();
    ui->Edit2->setText(QString::number(
        DM1->call(u"ClearSeltrashFactor", {{u"FactNum", OpenFactNum}, {u"DeleteDetails", false}}).toInt()));
    openRows();

    ui->Edit1->setDate(State.WorkingDate);
    ui->Edit1->setFocus();
    ui->GroupBox2->ProcessPreFactor();

    ui->Edit3->clear();
    L.quantity->clear();
    L.price->clear();
    ui->Edit13->clear();
    ui->DBLookupFrame11->Edit1->clear();
    clearTotals();
    RowsTotal = 0;
    QtyTotal = 0;

    ui->RadioButton1->setChecked(true);
    RadioButton1Click();

    SetSum();
    DBGrid2->hide();
    priceList()->Close();
    resetPriceColour();
}

void TSelForm1::openRows()
{
    m_rows->Close();
    NextRowNum =
        statementValue(QStringLiteral("SelTrashNextRow"), {{QStringLiteral("FactNum"), CurFactNum}}).toInt();
    m_rows->ParamByName(QStringLiteral("FactNum")).setValue(CurFactNum);
    m_rows->Open();
}

int TSelForm1::rowCount() const
{
    return m_rows->Active() ? m_rows->RecordCount() : 0;
}

void TSelForm1::SetSum()
{
    RowsTotal = 0;
    QtyTotal = 0;
    if (m_rows->Active()) {
        const int current = m_rows->RecNo();
        for (m_rows->First(); !m_rows->Eof(); m_rows->Next()) {
            const double num = m_rows->FieldByName(QStringLiteral("ItemNum")).AsFloat();
            RowsTotal += rowTotal(num, m_rows->FieldByName(QStringLiteral("UnitPrice")).AsInt64());
            QtyTotal += num;
        }
        if (current >= 1 && current <= m_rows->RecordCount())
            m_rows->setRecNo(current);
    }
    setTotals(TotalsField::RowsTotal, RowsTotal);
    ui->StaticText3->setText(QString::number(std::round(QtyTotal * 1000) / 1000, 'f', 3)
                                 .remove(QRegularExpression(QStringLiteral("\\.?0+$"))));
}

bool TSelForm1::ItemEnaugh() const
{
    if (itemField("Kind").toInt() == 0)
        return true;
    const double quantity = L.quantity->value();
    const bool second = L.unit->currentIndex() == 1;
    const double needed = toFirstUnit(quantity, 0, itemField("Div1").toDouble(), second).ItemNum;
    const double stock = DM1->call(u"GetItemMojudi", {{u"ItemID", itemField("ItemID").toInt()},
                                                      {u"StorageNo", State.ActiveStorageNo}})
                             .toDouble();
    return stockCovers(stock, needed);
}

void TSelForm1::RowClicked()
{
    try {
        const QString text = itemField("ItemName") + QLatin1Char(' ') + itemField("Model");
        if (!ItemEnaugh() && !ClientCreateError(ClientMessage::NegativeStockQuestion, text)) {
            ClientCreateError(ClientMessage::NotEnoughStockOrBalance, text);
            L.quantity->setFocus();
            return;
        }
        if (StrToInt1(L.price->text()) == 0 && !ClientCreateError(ClientMessage::NoUnitPriceQuestion)) {
            L.price->setFocus();
            return;
        }
        if (!ClientCreateError(ClientMessage::SaveQuestion))
            return;
        const int itemId = itemField("ItemID").toInt();
        const double quantity = L.quantity->value();
        if (!serialsRead(true, itemId, quantity))
            return;
        const StoredRow row = toFirstUnit(quantity, L.price->value(), itemField("Div1").toDouble(),
                                          L.unit->currentIndex() == 1);
        const double midBuy = DM1->ItemQuery2->FieldByName(QStringLiteral("MidBuy")).AsFloat();
        DM1->call(u"NewSelDetTrash", {{u"FactNum", CurFactNum},
                                      {u"ItemID", itemId},
                                      {u"StorageNo", State.ActiveStorageNo},
                                      {u"RowNum", NextRowNum},
                                      {u"ItemNum", row.ItemNum},
                                      {u"UnitPrice", QString::number(row.UnitPrice)},
                                      {u"MidPrice", QString::number(midBuy, 'g', 15)},
                                      {u"Descr", L.descr->text()}});
        ui->SelectItem1->NewRow();
        ++NextRowNum;
        DM1->call(
            u"SaveFactCname",
            {{u"CName", partyName()}, {u"FactNum", CurFactNum}, {u"BuyOrSel", false}, {u"InsOrDel", true}});
        m_rows->Close();
        m_rows->Open();
        SetSum();
        ui->GroupBox2->ProcessPreFactor();
        resetPriceColour();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TSelForm1::DBGrid1DeleteRow()
{
    if (!m_rows->Active() || m_rows->IsEmpty() || !ClientCreateError(ClientMessage::DeleteRowQuestion))
        return;
    try {
        removeCurrentRow(m_rows.get(), QStringLiteral("DelSelTrashRow"), {CurFactNum});
        SetSum();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TSelForm1::DBGrid1DblClick()
{
    if (!m_rows->Active() || m_rows->IsEmpty() || !ClientCreateError(ClientMessage::DeleteRowQuestion))
        return;
    try {
        // The row back on the line in the first unit, its item by number.
        L.item->Edit1->setText(m_rows->FieldByName(QStringLiteral("ItemID")).AsString());
        L.quantity->setValue(m_rows->FieldByName(QStringLiteral("ItemNum")).AsFloat());
        L.price->setValue(m_rows->FieldByName(QStringLiteral("UnitPrice")).AsInt64());
        removeCurrentRow(m_rows.get(), QStringLiteral("DelSelTrashRow"), {CurFactNum});
        SetSum();
        L.item->Edit1->setFocus();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TSelForm1::BitBtn3Click()
{
    ui->GroupBox2->CancelInvoice();
}

void TSelForm1::BitBtn4Click()
{
    if (ui->BitBtn4->hasFocus() || (MB && MB->CreateError(SharedMessage::LeaveWindowQuestion, windowTitle())))
        reject();
}

void TSelForm1::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        BitBtn4Click();
        return;
    }
    TInvoiceForm::keyPressEvent(event);
}

void TSelForm1::done(int result)
{
    FormClose();
    TInvoiceForm::done(result);
}

void TSelForm1::FormClose()
{
    m_rows->Close();
    for (ClientDataSet *ds :
         {DM1->ItemQuery1, DM1->ItemQuery2, DM1->CustomerQuery1, DM1->ClientDataSet3, DM1->ClientDataSet1})
        ds->Close();
    try {
        DM1->call(u"CloseSelFactor", {});
    } catch (const std::exception &e) {
        logFailure(e);
    }
}

void TSelForm1::SpeedButton7Click()
{
    QString business;
    DM1->GetName(business);
    const QString header = QStringLiteral("نام خريدار:") + QLatin1Char(' ') + typedParty() +
                           QString(36, u' ') + QStringLiteral("تاريخ:") + QLatin1Char(' ') +
                           ui->Edit1->text();
    TGeneralPrintForm1 printer(this);
    printer.AskFontSize = false;
    printer.CreateQuickRep(ui->DBGrid1, 10, State.Print.columnLines, State.Print.rowLines,
                           QStringLiteral("5"), ui->Edit6->text(), business,
                           QStringLiteral("پيش فاکتور فروش"), header, options().Preview);
}

// ---- saved invoices --------------------------------------------------------------

int TSelForm1::askFactNum(const QString &prompt)
{
    QString typed;
    if (MB)
        MB->ReadInfo(QStringLiteral("0"), prompt, QStringLiteral("INTEGER"), typed);
    return int(StrToInt1(typed));
}

int TSelForm1::GetSanad(int FactNum)
{
    return statementValue(QStringLiteral("SelFactorVoucher"), {{QStringLiteral("FactNum"), FactNum}}).toInt();
}

bool TSelForm1::showSavedHeader(int n, int *nextRow)
{
    QString name, descr;
    int date = 0, next = 1;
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
    m_rows->Close();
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
    n = DM1->call(u"ClearSeltrashFactor", {{u"FactNum", n}, {u"DeleteDetails", true}}).toInt();
    OpenFactNum = n;
    CurFactNum = n;
    Init();
    ui->Edit2->setText(QString::number(n));
    if (DM1->SelRejExist(n)) {
        if (MB)
            MB->CreateError(SharedMessage::HasRow, QStringLiteral("سند مرجوعي"));
        FormShow();
        return false;
    }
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
    SetSum();
    return true;
}

void TSelForm1::BitBtn6Click()
{
    try {
        openSaved(askFactNum(QStringLiteral("شماره فاكتور")));
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TSelForm1::BitBtn1Click()
{
    try {
        const int n = askFactNum(QStringLiteral("شماره فاكتور"));
        if (!openSaved(n))
            return;
        if (ClientCreateError(ClientMessage::DeleteInvoiceQuestion, QString::number(n))) {
            const PleaseWait wait;
            saveGuarded([n] { DM1->call(u"DeleteFactor", {{u"FactNum", n}, {u"SanadNum", GetSanad(n)}}); });
            ui->Edit2->setFocus();
        }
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
    BorrowOtherFactor(QStringLiteral("SelTrash"), QStringLiteral("BuyDet"), QStringLiteral("0,"),
                      QStringLiteral("MidPrice,"), QStringLiteral("رديف خريد"));
}

void TSelForm1::N2Click()
{
    BorrowOtherFactor(QStringLiteral("SelTrash"), QStringLiteral("SelDet"), QStringLiteral("MidPrice,"),
                      QStringLiteral("MidPrice,"), QStringLiteral("شماره فاکتور"));
}

void TSelForm1::BorrowOtherFactor(const QString &target, const QString &source, const QString &sourceColumns,
                                  const QString &targetColumns, const QString &prompt)
{
    try {
        const int m = askFactNum(prompt);
        OpenFactNum = nextmfactor(false);
        Init();
        DM1->call(u"borrowFactor", {{u"FactNum", m},
                                    {u"NewFactNum", OpenFactNum},
                                    {u"S1", target},
                                    {u"S2", source},
                                    {u"MP1", targetColumns},
                                    {u"MP2", sourceColumns}});
        try {
            openRows(); // the next row number after the highest row copied
        } catch (const std::exception &e) {
            logFailure(e);
        }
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
    TAghsatForm1 plan(this);
    plan.CName = typedParty();
    plan.CID = partyCid();
    plan.FactNum = int(StrToInt1(ui->Edit2->text()));
    plan.ui->Edit1->setText(ui->Edit10->text());
    if (plan.exec() != QDialog::Accepted)
        return;

    const PleaseWait wait;
    // The plan's amounts as the plan window holds them; each instalment's
    // amount goes as the decimal text of a 64-bit amount.
    saveGuarded(
        [this, &plan] {
            const bool isNew = CurFactNum < 0;
            const Amounts a = amountsOf(*ui);
            afterSave(DM1->call(isNew ? QStringView(u"NewAghsatiSelFactor")
                                      : QStringView(u"UpdateAghsatiSelFactor"),
                                {{u"FactNum", CurFactNum},
                                 {u"CID", partyCid()},
                                 {u"CName", typedParty()},
                                 {u"Date1", ui->Edit1->date()},
                                 {u"TotalPrice", a.total},
                                 {u"OtherPrices", a.other},
                                 {u"NaghdPrice", a.cash},
                                 {u"CheckPrice", a.cheque},
                                 {u"Nesie", a.credit},
                                 {u"Takhfif", a.discount},
                                 {u"FinalPrice", QString::number(plan.ui->Edit2->value())},
                                 {u"GhestNum", plan.ui->Edit3->text().toInt()},
                                 {u"GhetPrice", QString::number(plan.ui->Edit4->value())},
                                 {u"Descr", plan.ui->Edit5->text()},
                                 {u"SoodMoien", plan.SoodMoien},
                                 {u"ResellerMoien", 0},
                                 {u"ResellerCost", QStringLiteral("0")},
                                 {isNew ? QStringView(u"Desc") : QStringView(u"FDescr"), ui->Edit13->text()}})
                          .toInt());
        },
        [this] { undoPendingSave(); });
}

void TSelForm1::RadioButton1Click()
{
    AghsatiMode = ui->RadioButton2->isChecked();
    SetAghsatiOptions();
    ui->RadioButton1->setChecked(!ui->RadioButton2->isChecked());
    ui->StaticText3->setVisible(!AghsatiMode);
}

void TSelForm1::SetAghsatiOptions()
{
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
    ui->Label10->setText(AghsatiMode ? QStringLiteral("مبلغ اقساط:") : QStringLiteral("چك:"));
}

bool TSelForm1::eventFilter(QObject *watched, QEvent *event)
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

bool TSelForm1::passChecks()
{
    SaleConfirmEntry e;
    e.CurFactNum = CurFactNum;
    e.Rows = rowCount();
    e.TypedName = typedParty();
    e.PartyKnown = partyKnown();
    e.PartyCid = partyCid();
    e.Credit = ui->Edit11->value();
    e.Instalment = ui->RadioButton2->isChecked();
    e.DateValid = ui->Edit1->date() != 0;
    e.TotalText = ui->Edit6->text();
    switch (firstFailingCheck(e)) {
    case ConfirmStop::None:
        return true;
    case ConfirmStop::NoRows:
        L.item->Edit1->setFocus();
        ClientCreateError(ClientMessage::FillEverything);
        return false;
    case ConfirmStop::NewParty: {
        BitBtn5Click();
        TDBLookupFrame1 *frame = ui->DBLookupFrame11;
        frame->Edit1Enter(frame->Edit1);
        DBLookupFrame11Panel1Exit();
        DBLookupFrame11Exit();
        ui->BitBtn2->setEnabled(true);
        ui->BitBtn2->setFocus();
        if (partyKnown())
            QMetaObject::invokeMethod(this, &TSelForm1::BitBtn2Click, Qt::QueuedConnection);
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
        if (MB)
            MB->CreateError(SharedMessage::OtherPartyName, QString());
        ui->DBLookupFrame11->Edit1->setFocus();
        return false;
    case ConfirmStop::Instalment:
        SaveAnAghsatiFactor();
        return false;
    case ConfirmStop::ZeroTotal:
        ClientCreateError(ClientMessage::CannotSaveBecause, QStringLiteral("مبلغ کل فاکتور صفر مي باشد،"));
        return false;
    }
    return false;
}

bool TSelForm1::collectCheques()
{
    return collectReceivedCheques(typedParty(), partyCid(), ui->Edit10->value());
}

void TSelForm1::BitBtn2Click()
{
    restartChequesDue();
    ui->BitBtn2->setEnabled(false);
    const auto enable = qScopeGuard([this] { ui->BitBtn2->setEnabled(true); });
    try {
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
    saveGuarded([this] { save(); }, [this] { undoPendingSave(); });
}

void TSelForm1::undoPendingSave()
{
    try {
        m_rows->Close();
        m_rows->Open();
    } catch (const std::exception &e) {
        logFailure(e);
    }
    DM1->call(u"CancelCheckInUpdates", {});
}

void TSelForm1::save()
{
    tellChequesDue();

    const Amounts a = amountsOf(*ui);
    int saved = 0;
    if (CurFactNum < 0) {
        saved = DM1->call(u"NewSelFactor", {{u"FactNum", CurFactNum},
                                            {u"CID", partyCid()},
                                            {u"CName", typedParty()},
                                            {u"Date1", ui->Edit1->date()},
                                            {u"TotalPrice", a.total},
                                            {u"OtherPrices", a.other},
                                            {u"NaghdPrice", a.cash},
                                            {u"CheckPrice", a.cheque},
                                            {u"Nesie", a.credit},
                                            {u"Takhfif", a.discount},
                                            {u"ResellerMoien", 0},
                                            {u"ResellerCost", QStringLiteral("0")},
                                            {u"Rej", RejMode},
                                            {u"CTafziliNO", CTafzili},
                                            {u"Descr", ui->Edit13->text()},
                                            {u"NewFactNum", int(StrToInt1(ui->Edit2->text()))}})
                    .toInt();
    } else {
        saved = DM1->call(u"UpdateSelFactor1", {{u"FactNum", CurFactNum},
                                                {u"CID", partyCid()},
                                                {u"CName", typedParty()},
                                                {u"Date1", ui->Edit1->date()},
                                                {u"TotalPrice", a.total},
                                                {u"OtherPrices", a.other},
                                                {u"NaghdPrice", a.cash},
                                                {u"CheckPrice", a.cheque},
                                                {u"Nesie", a.credit},
                                                {u"Takhfif", a.discount},
                                                {u"ResellerMoien", 0},
                                                {u"ResellerCost", QStringLiteral("0")},
                                                {u"CTafziliNO", CTafzili},
                                                {u"FDescr", ui->Edit13->text()}})
                    .toInt();
    }
    afterSave(saved);
}

void TSelForm1::afterSave(int saved)
{
    if (saved != StrToInt1(ui->Edit2->text()))
        ClientCreateError(ClientMessage::InvoiceNumberTaken, QString::number(saved));

    // The invoice is saved: a print or a warehouse note that fails is
    // logged, and the window goes on to the next invoice.
    if (ClientCreateError(ClientMessage::PrintInvoiceQuestion, QString::number(saved))) {
        if (!Windows().isBuilt(QStringLiteral("TPrintFactorForm1"))) {
            AddException(QStringLiteral("Invoice %1 not printed: %2")
                             .arg(saved)
                             .arg(catalogueEntry(SharedMessage::NotBuilt)->text(QString())));
        } else {
            try {
                Windows().use(QStringLiteral("TPrintFactorForm1"), [saved](QDialog &d) {
                    if (!QMetaObject::invokeMethod(&d, "PrintFactor", Q_ARG(int, saved), Q_ARG(bool, false)))
                        AddException(QStringLiteral("Invoice %1 not printed: the print window has no "
                                                    "PrintFactor(int, bool)")
                                         .arg(saved));
                });
            } catch (const std::exception &e) {
                logFailure(e);
            }
        }
    }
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
