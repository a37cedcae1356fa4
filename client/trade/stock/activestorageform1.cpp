/*
 * Lets the operator pick the active storage or, when the CashBox flag is set, the active cash box
 * from a grid, and records the pick in the shared client state and on the main window's status
 * bar. showEvent binds the grid to the data set of the current mode, opens it and moves to the row
 * of the current choice. Enter in the grid or BitBtn1 confirms that row through chooseStorage or
 * chooseCashBox, which then accept the dialog. The flag must be set before the window is shown,
 * because both list() and the bound columns follow it. done closes the data sets the form opened.
 */
#include "client/trade/stock/activestorageform1.h"

#include "client/parts/grid/gridbinding.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/trade/stock/stockitementry.h"
#include "ui_activestorageform1.h"

#include <QKeyEvent>

namespace korvalis {

namespace {

// The two modes: what the list shows, first the name, then the number.
struct Mode
{
    // Pointer to the TDM1 member that holds the list, so list() reaches the mode's data set
    // through DM1->*list.
    ClientDataSet *TDM1::*list;
    // The field that Locate searches for the currently active number.
    const char *numberField;
    GridColumn columns[2];
};

const Mode kStorageMode{
    &TDM1::UserStorage, "StorageNo", {{"StName", u"نام انبار", 200}, {"StorageNo", u"كد", 60}}};
const Mode kCashMode{&TDM1::Hesabha1, "Moien", {{"MoienName", u"نام صندوق", 200}, {"Moien", u"كد معين", 60}}};

} // namespace

TActiveStorageForm1::TActiveStorageForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::activestorageform1>())
{
    ui->setupUi(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TActiveStorageForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    ui->DBGrid1->installEventFilter(this);
}

TActiveStorageForm1::~TActiveStorageForm1() = default;

ClientDataSet *TActiveStorageForm1::list() const
{
    // The flag is read on each call, so this matches the data set bound in showEvent only while
    // the flag stays as it was at show time.
    return DM1->*(m_cashBox ? kCashMode : kStorageMode).list;
}

void TActiveStorageForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    const Mode &mode = m_cashBox ? kCashMode : kStorageMode;
    ui->DBGrid1->setAccessibleName(windowTitle());
    ClientDataSet *ds = list();
    // Each show rebuilds the binding, and the previous one is deleted first so repeated shows do
    // not stack bindings on the grid.
    delete m_binding;
    m_binding = new GridBinding(ui->DBGrid1, ds, {std::begin(mode.columns), std::end(mode.columns)}, this);
    if (m_cashBox) {
        ds->Close();
        // In cash mode the list is reopened with parameter X before Locate needs its rows.
        ds->ParamByName(QStringLiteral("X")).setValue(QStringLiteral("%"));
        ds->Open();
    } else {
        openUserStorage();
    }
    // Places the cursor on the choice already active, so pressing Enter at once keeps it.
    ds->Locate(QString::fromLatin1(mode.numberField),
               m_cashBox ? State.ActiveCashMoien : State.ActiveStorageNo);
    ui->DBGrid1->setFocus();
}

bool TActiveStorageForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both the main Return key and the keypad Enter confirm; returning true stops the grid
        // from also handling the key.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BitBtn1Click();
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, event);
}

void TActiveStorageForm1::BitBtn1Click()
{
    ClientDataSet *ds = list();
    // A closed or empty list has no row to confirm, and the window stays open.
    if (!ds->Active() || ds->IsEmpty())
        return;
    if (m_cashBox)
        chooseCashBox();
    else
        chooseStorage();
}

void TActiveStorageForm1::chooseStorage()
{
    ClientDataSet *ds = list();
    State.ActiveStorageNo = ds->FieldByName(QStringLiteral("StorageNo")).AsInteger();
    // The status panel changes only when a main window exists, but the choice is kept and the
    // dialog accepted either way.
    if (MainForm)
        MainForm->setPanelText(3, ds->FieldByName(QStringLiteral("StName")).AsString());
    accept();
}

void TActiveStorageForm1::chooseCashBox()
{
    ClientDataSet *ds = list();
    const int moien = ds->FieldByName(QStringLiteral("Moien")).AsInteger();
    const QString moienName = ds->FieldByName(QStringLiteral("MoienName")).AsString();
    // A bank's ledger account is no cash box: the choice is ignored.
    if (DM1->MoienIsBank(moien))
        return;
    // The detail account comes from SelectTafzili for this ledger account and is sent together
    // with it.
    const int tafzili = DM1->SelectTafzili(moien);
    // The server keeps the pair for the connection and stores it in the
    // operator's own row (LastHesab, LastTafzili) for the next login.
    DM1->call(u"SetHesabNo", {{u"MoienNo", moien}, {u"TafziliNo", tafzili}});
    // If the server call throws, these lines are not reached and the client state keeps the
    // previous cash box.
    State.ActiveCashMoien = moien;
    State.ActiveCashTafzili = tafzili;
    if (MainForm) {
        QString detail;
        DM1->GetTafziliName(moien, tafzili, detail);
        MainForm->setPanelText(4, moienName + QLatin1Char('-') + detail);
    }
    accept();
}

void TActiveStorageForm1::done(int result)
{
    // UserStorage is closed in both modes, Hesabha1 only in cash mode.
    DM1->UserStorage->Close();
    if (m_cashBox)
        DM1->Hesabha1->Close();
    TBaseForm::done(result);
}

} // namespace korvalis
