#include "client/trade/invoices/preselsaveform1.h"

#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/parts/grid/gridbinding.h"
#include "client/shell/application.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/focussteps.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "common/ui/catalogue.h"
#include "common/ui/figureinput.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "ui_preselsaveform1.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <cmath>

namespace korvalis {

namespace {

// The quantities and amounts come as the texts the data module groups.
constexpr Qt::Alignment kNumberAlign = Qt::AlignLeft | Qt::AlignVCenter;
const GridColumn kRowColumns[] = {
    {"Name1", u"نام جنس", 220},
    {"Num1", u"تعداد", 70, ColumnFormat::Text, true, kNumberAlign},
    {"Rej1", u"مرجوع شده", 70, ColumnFormat::Quantity},
    {"Unit1", u"واحد شمارش", 95},
    {"UnitPrice1", u"قيمت واحد", 100, ColumnFormat::Text, true, kNumberAlign},
    {"TotalPrice", u"قيمت كل", 110, ColumnFormat::Text, true, kNumberAlign},
    {"Descr", u"توضيحات", 150},
};

const GridColumn kListColumns[] = {
    {"FactNum", u"شماره فاكتور", 90},
    {"CName", u"نام خريدار", 220},
    {"Date11", u"تاريخ", 90},
    {"TotalPrice1", u"مبلغ كل", 120, ColumnFormat::Text, true, kNumberAlign},
    {"SanadNum", u"شماره سند", 80},
};

// The values that switch a criterion of the header query off: no invoice
// has them.
const QString kNoDescr = QStringLiteral("XXXXXXXXX");
const QString kNoName = QStringLiteral("_??%$");

const QString kSaveMiscParty = QStringLiteral("متفرقه");
const QString kSearchHint = QStringLiteral("جهت جستجوي فاكتور مورد نظر كليد Spaceرا فشار دهيد");

ClientDataSet *header()
{
    return DM1->SelFactorQuery1;
}

ClientDataSet *savedRows()
{
    return DM1->SelDetail;
}

bool onRow(ClientDataSet *ds)
{
    return ds->Active() && !ds->IsEmpty();
}

QString field(ClientDataSet *ds, const char *name)
{
    return ds->FieldByName(QString::fromLatin1(name)).AsString();
}

bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

TPreSelSaveForm1::TPreSelSaveForm1(QWidget *parent)
    : TInvoiceForm(parent), ui(std::make_unique<Ui::PreSelSaveForm1>())
{
    ui->setupUi(this);
    bindConfirm({ui->BitBtn3, ui->Edit1, ui->Edit12});
    // The other amounts are shown, never typed: they are not a field the
    // rules read from the panel but set with the rows' totals.
    bindTotals({{TotalsField::Total, ui->Edit6},
                {TotalsField::Final, ui->Edit7},
                {TotalsField::Adjustment, ui->Edit8},
                {TotalsField::Cash, ui->Edit9},
                {TotalsField::Cheque, ui->Edit10},
                {TotalsField::Credit, ui->Edit11}},
               ui->Label11);

    m_rowsBinding =
        new GridBinding(ui->DBGrid2, savedRows(), {std::begin(kRowColumns), std::end(kRowColumns)}, this);
    m_listBinding =
        new GridBinding(ui->DBGrid1, header(), {std::begin(kListColumns), std::end(kListColumns)}, this);
    ui->DBGrid2->verticalHeader()->hide();
    // The list is not printed: its last column takes the room left.
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // A caption with its Alt letter is drawn wider than it measures (the
    // underlined letter breaks the joining of its word): room for the whole.
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->text().contains(QLatin1Char('&')))
            label->setMinimumWidth(
                label->fontMetrics().horizontalAdvance(label->text().remove(QLatin1Char('&'))) + 8);
    }

    StaticText2 = new QLabel(this);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    StaticText2->setText(kSearchHint);
    StaticText2->setAutoFillBackground(true);
    QPalette hint = StaticText2->palette();
    hint.setColor(QPalette::Window, QColor(255, 255, 225));
    StaticText2->setPalette(hint);
    StaticText2->hide();

    connect(ui->BitBtn1, &QPushButton::clicked, this, &TPreSelSaveForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TPreSelSaveForm1::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TPreSelSaveForm1::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TPreSelSaveForm1::BitBtn4Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TPreSelSaveForm1::BitBtn5Click);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TPreSelSaveForm1::BitBtn6Click);
    connect(ui->BitBtn7, &QPushButton::clicked, this, &TPreSelSaveForm1::BitBtn7Click);
    connect(ui->BitBtn8, &QPushButton::clicked, this, &TPreSelSaveForm1::BitBtn8Click);
    connect(ui->CheckBox1, &QCheckBox::toggled, ui->Edit3, &QWidget::setEnabled);
    connect(ui->CheckBox2, &QCheckBox::toggled, ui->Edit4, &QWidget::setEnabled);
    connect(qApp, &QApplication::focusChanged, this, &TPreSelSaveForm1::focusChanged);
    onFocusLeaving(ui->Edit5, this, [this](QWidget *) { StaticText2->hide(); });
    // The number changed, by the keys or from the search, leaves the
    // pre-invoice loaded; entering the field keeps it.
    connect(ui->Edit5, &QLineEdit::textChanged, this, &TPreSelSaveForm1::numberChanged);
    takeFigure(ui->Edit5, figures::whole);
    for (QWidget *w : {static_cast<QWidget *>(ui->Edit5), static_cast<QWidget *>(ui->Edit2),
                       static_cast<QWidget *>(ui->Edit4)})
        w->installEventFilter(this);

    // Enter moves on in the totals and from the first date and the name.
    for (QWidget *w : {static_cast<QWidget *>(ui->Edit1), static_cast<QWidget *>(ui->Edit3),
                       static_cast<QWidget *>(ui->Edit7), static_cast<QWidget *>(ui->Edit9),
                       static_cast<QWidget *>(ui->Edit10), static_cast<QWidget *>(ui->Edit12),
                       static_cast<QWidget *>(ui->Edit6), static_cast<QWidget *>(ui->Edit8),
                       static_cast<QWidget *>(ui->Edit11)})
        setEnterMovesFocus(w);
    ui->Panel3->hide();
}

TPreSelSaveForm1::~TPreSelSaveForm1() = default;

void TPreSelSaveForm1::showEvent(QShowEvent *event)
{
    TInvoiceForm::showEvent(event);
    if (!event->spontaneous()) {
        ui->Panel3->hide();
        ui->Panel1->show();
        Reset();
    }
}

void TPreSelSaveForm1::Reset()
{
    ResellerMoien = 0;
    ResellerCost = 0;
    LoadedFactNum = 0;
    PreTotal = 0;
    TotalsVisited = false;
    ui->Edit1->setDate(State.WorkingDate);
    ui->Edit2->setDate(State.WorkingDate);
    if (ui->Panel1->isVisible())
        ui->Edit5->setFocus();
    ui->Edit3->clear();
    ui->Edit4->clear();
    ui->Edit12->clear();
    clearTotals();
    for (QLineEdit *e : {ui->DBEdit1, ui->DBEdit2, ui->DBEdit3})
        e->clear();
}

void TPreSelSaveForm1::closeRows()
{
    savedRows()->Close();
    DM1->CheckIn->Close();
}

void TPreSelSaveForm1::BitBtn4Click()
{
    closeRows();
    ui->Edit5->setFocus();
    Reset();
}

void TPreSelSaveForm1::BitBtn5Click()
{
    reject();
}

void TPreSelSaveForm1::Edit5Enter()
{
    // The hint right under the number, right-aligned with it, never beyond
    // the window's left edge.
    StaticText2->setText(kSearchHint);
    StaticText2->adjustSize();
    const QPoint below = ui->Edit5->mapTo(this, QPoint(ui->Edit5->width(), ui->Edit5->height()));
    StaticText2->move(std::max(0, below.x() - StaticText2->width()), below.y());
    StaticText2->raise();
    StaticText2->show();
}

void TPreSelSaveForm1::toRest()
{
    BitBtn4Click();
    header()->Close();
}

void TPreSelSaveForm1::numberChanged()
{
    if (LoadedFactNum > 0 && readNumber(ui->Edit5->text()) != LoadedFactNum)
        toRest();
}

void TPreSelSaveForm1::openPreInvoices(int from, int to, int d1, int d2)
{
    ClientDataSet *q = header();
    q->Close();
    q->ParamByName(QStringLiteral("FactNum1")).setValue(from);
    q->ParamByName(QStringLiteral("FactNum2")).setValue(to);
    q->ParamByName(QStringLiteral("P1")).setValue(-1);
    q->ParamByName(QStringLiteral("P2")).setValue(-1);
    q->ParamByName(QStringLiteral("CName")).setValue(kNoName);
    q->ParamByName(QStringLiteral("Descr")).setValue(kNoDescr);
    q->ParamByName(QStringLiteral("D1")).setValue(d1);
    q->ParamByName(QStringLiteral("D2")).setValue(d2);
    q->ParamByName(QStringLiteral("Pre")).setValue(true);
    // No order of the window's own: the list comes by name.
    for (const char *order : {"X1", "X2", "X3"})
        q->ParamByName(QString::fromLatin1(order)).setValue(0);
    q->Open();
}

void TPreSelSaveForm1::showHeader()
{
    ClientDataSet *q = header();
    const bool shown = onRow(q);
    ui->DBEdit2->setText(shown ? field(q, "CName") : QString());
    ui->DBEdit1->setText(shown ? field(q, "Date11") : QString());
    ui->DBEdit3->setText(shown ? field(q, "TotalPrice1") : QString());
}

void TPreSelSaveForm1::LoadPreInvoice()
{
    // A number that is no figure is refused where it stands: nothing is
    // looked for.
    const std::optional<int> typed = TMB::ReadNumber(ui->Edit5);
    if (!typed)
        return;
    try {
        const int number = *typed;
        openPreInvoices(number, number, 0, -1);
        ClientDataSet *q = header();
        ui->Edit12->setValue(onRow(q) ? q->FieldByName(QStringLiteral("OtherPrices")).AsInt64() : 0);
        showHeader();
        if (!onRow(q)) {
            ClientCreateError(ClientMessage::FileNotFound);
            return;
        }
        const int factNum = q->FieldByName(QStringLiteral("FactNum")).AsInteger();
        DM1->call(u"SetSelSaveTables", {{u"FactNum", factNum}});
        savedRows()->Close();
        savedRows()->Open();
        savedRows()->Refresh();
        LoadedFactNum = factNum;
        ui->Edit7->setFocus();
        EnterTotals();
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TPreSelSaveForm1::EnterTotals()
{
    ClientDataSet *q = header();
    const qint64 other = onRow(q) ? q->FieldByName(QStringLiteral("OtherPrices")).AsInt64() : 0;
    ui->Edit12->setValue(other);
    // The rows are walked with the grid held still, and left where they were.
    qint64 sum = 0;
    ClientDataSet *r = savedRows();
    if (r->Active()) {
        ui->DBGrid2->setUpdatesEnabled(false);
        const int current = r->RecNo();
        for (r->First(); !r->Eof(); r->Next())
            sum += rowTotal(r->FieldByName(QStringLiteral("ItemNum")).AsFloat(),
                            r->FieldByName(QStringLiteral("UnitPrice")).AsInt64());
        if (current >= 1 && current <= r->RecordCount())
            r->setRecNo(current);
        ui->DBGrid2->setUpdatesEnabled(true);
    }
    PreTotal = other + sum;
    Totals.Other = other;
    setTotals(TotalsField::RowsTotal, sum);
    TotalsVisited = true;
}

void TPreSelSaveForm1::focusChanged(QWidget *old, QWidget *now)
{
    if (!isVisible())
        return;
    if (now == ui->Edit5) {
        Edit5Enter();
        return;
    }
    followTotalsPass(old, now, ui->Panel4, ui->Edit12, ui->BitBtn3, [this](bool fromOutside) {
        if (fromOutside)
            EnterTotals();
    });
}

bool TPreSelSaveForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == ui->Edit5 && key->key() == Qt::Key_Space) {
            ShowSearch();
            return true; // the Space is not typed
        }
        if (watched == ui->Edit5 && isEnter(key)) {
            LoadPreInvoice();
            return true;
        }
        if (watched == ui->Edit2 && isEnter(key)) {
            if (ui->Edit2->date() != 0)
                BitBtn1Click();
            return true;
        }
        if (watched == ui->Edit4 && isEnter(key)) {
            if (ui->Edit4->date() != 0)
                BitBtn2Click();
            return true;
        }
    }
    return TInvoiceForm::eventFilter(watched, event);
}

// ---- search ------------------------------------------------------------------

void TPreSelSaveForm1::ShowSearch()
{
    // Another pre-invoice is looked for: the one loaded goes.
    toRest();
    StaticText2->hide();
    ui->Panel1->hide();
    ui->Panel3->show();
    ui->Edit1->setFocus();
}

void TPreSelSaveForm1::BitBtn1Click()
{
    if (!datesReal({ui->Edit1, ui->Edit2}))
        return;
    ui->CheckBox1->setFocus();
    try {
        openPreInvoices(-1, -1, ui->Edit1->date(), ui->Edit2->date());
    } catch (const std::exception &e) {
        KorvalisApplication::handleException(e);
    }
}

void TPreSelSaveForm1::BitBtn2Click()
{
    ClientDataSet *q = header();
    const bool byName = ui->CheckBox1->isChecked();
    const bool byDate = ui->CheckBox2->isChecked();
    if (!q->Active() || (!byName && !byDate) || (byDate && !datesReal({ui->Edit4})))
        return;
    const QString name = ui->Edit3->text();
    const int date = ui->Edit4->date();
    bool found = false;
    if (byName && byDate)
        found = q->Locate(QStringLiteral("CName;Date1"), QVariantList{name, date});
    else if (byDate)
        found = q->Locate(QStringLiteral("Date1"), date);
    else
        found = q->Locate(QStringLiteral("CName"), name);
    if (found)
        ui->BitBtn6->setFocus();
    else
        ui->Edit3->setFocus();
}

void TPreSelSaveForm1::BitBtn6Click()
{
    ClientDataSet *q = header();
    if (onRow(q))
        ui->Edit5->setText(field(q, "FactNum"));
    BitBtn7Click();
}

void TPreSelSaveForm1::BitBtn7Click()
{
    ui->Panel3->hide();
    ui->Panel1->show();
    ui->Edit5->setFocus();
    // A window that is not active receives no focus: the hint shows all
    // the same.
    if (!ui->Edit5->hasFocus())
        Edit5Enter();
}

// ---- registration ----------------------------------------------------------------

// The confirmation (TInvoiceForm::confirmInvoice) as the registration has
// it: a loaded pre-invoice, the party by the name of the pre-invoice (the
// miscellaneous party when no party has it), the pre-invoice's posting.
void TPreSelSaveForm1::BitBtn3Click()
{
    confirmInvoice();
}

bool TPreSelSaveForm1::readyToConfirm()
{
    // Only a loaded pre-invoice is registered: without one nothing is sent.
    if (LoadedFactNum <= 0) {
        ClientCreateError(ClientMessage::FileNotFound);
        return false;
    }
    return TInvoiceForm::readyToConfirm();
}

ConfirmStop TPreSelSaveForm1::firstStop()
{
    m_name = ui->DBEdit2->text();
    m_known = DM1->CustomerNameExist(m_name);
    // Credit needs a party of that name.
    return !m_known && ui->Edit11->value() != 0 ? ConfirmStop::NewParty : ConfirmStop::None;
}

TInvoiceForm::NewPartyOutcome TPreSelSaveForm1::askNewParty()
{
    const QString name = m_name;
    Windows().show(QStringLiteral("Tnewcustomerform1"), [&name](QDialog &w) {
        if (auto *edit = w.findChild<QLineEdit *>(QStringLiteral("Edit2")))
            edit->setText(name);
    });
    // The pre-invoice's figures are not proposed again: they stand.
    return DM1->CustomerNameExist(name) ? NewPartyOutcome::Confirm : NewPartyOutcome::Stop;
}

bool TPreSelSaveForm1::collectCheques()
{
    const QString name = m_name;
    const bool known = m_known;
    const int cid = DM1->call(u"GetCID", {{u"CName", known ? name : kSaveMiscParty}}).toInt();
    m_cid = cid;
    return collectReceivedCheques(name, cid, ui->Edit10->value());
}

// A failed registration keeps the pre-invoice loaded and its received
// cheques pending, unattached: another attempt finds them in CheckInSum and
// asks no cheque again.
void TPreSelSaveForm1::settleParty()
{
    CTafzili =
        DM1->call(u"NaghdiOrAmaniCustomer", {{u"CID", m_cid}, {u"Naghdi", true}, {u"CTafziliNO", CTafzili}})
            .out<int>(u"CTafziliNO");
}

int TPreSelSaveForm1::post()
{
    const QString name = m_name;
    const int cid = m_cid;
    QList<NamedArg> args = totalsArgs(ui->Edit12->value());
    args += QList<NamedArg>{{u"FactNum", LoadedFactNum},
                            {u"CID", cid},
                            {u"CName", name},
                            {u"Date1", ui->Edit1->date()},
                            {u"ResellerMoien", ResellerMoien},
                            {u"ResellerCost", QString::number(ResellerCost)},
                            {u"CTafziliNO", CTafzili}};
    DM1->call(u"SavePreSelFactor", args);
    return LoadedFactNum;
}

void TPreSelSaveForm1::afterSave(int saved)
{
    // The sale is registered: a print that fails is logged, and the window
    // goes on to the next number.
    offerInvoicePrint(saved);
    closeRows();
    Reset();
}

// ---- print and close ---------------------------------------------------------------

void TPreSelSaveForm1::BitBtn8Click()
{
    ClientDataSet *q = header();
    const bool shown = onRow(q);
    const QString text = ui->Label5->text() + QLatin1Char(' ') + (shown ? field(q, "CName") : QString()) +
                         QString(36, u' ') + ui->Label4->text() + QLatin1Char(' ') +
                         (shown ? field(q, "Date11") : QString());
    printPreInvoiceRows(ui->DBGrid2, m_rowsBinding, ui->Edit6->text(), text);
}

void TPreSelSaveForm1::done(int result)
{
    StaticText2->hide();
    try {
        DM1->call(u"CloseDataSets", {});
    } catch (const std::exception &e) {
        logFailure(e);
    }
    TInvoiceForm::done(result);
}

} // namespace korvalis
