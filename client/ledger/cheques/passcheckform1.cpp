/*
 * Lists received or issued cheques for a due-date range from the shared DM1->PassCheck dataset,
 * and runs every cheque operation from a context menu on the grid. FormShow sets the starting
 * dates and, when an opener cleared one of the Skip flags, calls BitBtn1Click at once.
 * BitBtn1Click sets the query parameters, rebinds the grid and opens the list. Before the menu
 * opens, PopupMenu1Popup enables its items for the current record. Each operation calls the
 * server, writes a history line through InsertToCheckCtrl and calls reopen, which re-runs the
 * query, keeps any in-memory filter and recomputes the total shown in Edit5.
 */
#include "client/ledger/cheques/passcheckform1.h"

#include "client/ledger/cheques/chequecalls.h"
#include "client/ledger/cheques/chequeentry.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/grid/gridbinding.h"
#include "client/parts/menubuttoncolumn.h"
#include "client/print/generalprintform1.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "ui_passcheckform1.h"

#include <QMenu>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTableView>

namespace korvalis {

namespace {

// Shown in Label8 while the filter box is closed; BitBtn6Click clears it when the box opens and
// BitBtn7Click puts it back.
const QString kHint =
    QStringLiteral("      توجه: به منظور انجام عمليات , بر روي چک مربوطه دکمه سمت راست ماوس را بفشاريد");

// Grid columns for the list. Only the first caption depends on the direction, and N15Click prints
// that caption. BitBtn5Click prints this order without PDate1, which leaves Price2 at position 2.
QList<GridColumn> registerColumns(bool received)
{
    return {
        {"CName", received ? u"پرداخت كننده" : u"دريافت كننده", 150},
        {"Date2", u"تاريخ وصول", 80},
        {"Price2", u"مبلغ", 100},
        {"Descr", u"شرح", 150},
        {"NameBank", u"نام بانك", 120},
        {"AccNum", u"شماره جاري", 90},
        {"CheckNum", u"شماره چك", 80},
        {"PDate1", u"تاريخ دريافت/پرداخت", 100},
        {"State2", u"وضعيت", 90},
    };
}

// The context menu: item name and caption.
constexpr struct
{
    // The QAction's objectName: menuItem looks actions up by it, and the set from
    // enabledRegisterItems is matched against it.
    const char *name;
    const char16_t *caption;
} kItems[] = {
    {"N5", u"وصول چك"},
    {"N1", u"انصراف از وصول چك"},
    {"N16", u"به حساب گذاشتن چك"},
    {"N17", u"انصراف از به حساب گذاشتن چك"},
    {"N8", u"فروش چک"},
    {"N9", u"برگشت چک"},
    {"N11", u"تصحيح مشخصات چك"},
    {"N21", u"حذف"},
    {"N19", u"مشاهده روند جريان چك"},
    {"N14", u"چاپ چک"},
    {"N15", u"چاپ اطلاعات پشت چك"},
    {"N3", u"مشاهده فاكتورهاي مرتبط"},
    {"N6", u"مشاهده سند حسابداري"},
    {"N12", u"گردش حساب"},
};

// A cheque's fields as the server holds them now.
struct ChequeNow
{
    // Read in BitBtn2Click: when nonzero, the clearing uses it in place of the account box's key
    // and needs no account typed; 0 when the query returns no row.
    int BHesabNo = 0;
    // Read again after the clearing call, so the history line gets the entry number that the
    // clearing produced.
    int PSanadNum = 0;
};
// Runs the "ChequeNow" command on DM1->ClientDataSet3, which is shared. The dataset is closed
// first so the new parameters take effect, and the guard closes it again on both returns. An empty
// result gives both fields as 0.
ChequeNow chequeNow(int checkId, bool received)
{
    ClientDataSet *ds = DM1->ClientDataSet3;
    ds->Close();
    ds->setCommandText(QStringLiteral("ChequeNow"));
    ds->ParamByName(QStringLiteral("CheckID")).setValue(checkId);
    ds->ParamByName(QStringLiteral("Received")).setValue(received ? 1 : 0);
    ds->Open();
    const auto closes = qScopeGuard([ds] { ds->Close(); });
    if (ds->IsEmpty())
        return {};
    return {ds->FieldByName(QStringLiteral("BHesabNo")).AsInteger(),
            ds->FieldByName(QStringLiteral("PSanadNum")).AsInteger()};
}

} // namespace

TPassCheckForm1::TPassCheckForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::PassCheckForm1>())
{
    ui->setupUi(this);
    // The filter box stays hidden until BitBtn6Click opens it.
    ui->GroupBox2->hide();
    ui->Label8->setText(kHint);
    ui->Label13->setText(SetWeek(State.WorkingDate) + QLatin1Char(' ') + DateToStr1(State.WorkingDate));
    ui->Edit1->setBackwardFree(true);
    ui->Edit2->setBackwardFree(true);
    ui->Edit4->setLayoutDirection(Qt::LeftToRight);
    TDBLookupComboBox *account = ui->DBLookupFrame11->DBLookupComboBox1;
    account->KeyField = QStringLiteral("Moien");
    account->ListField = QStringLiteral("MoienName");
    // Leaving the account frame looks up the account's detail account and its balance
    // (DBLookupFrame11Exit).
    ui->DBLookupFrame11->OnPanel1Exit = [this] { DBLookupFrame11Exit(); };
    buildPopup();
    // PopupMenu1Popup enables the items for the dataset's current record before the menu runs, not
    // for the cell under the click.
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        PopupMenu1Popup();
        m_popup->exec(ui->DBGrid1->viewport()->mapToGlobal(at));
    });
    connect(ui->DBGrid1, &QAbstractItemView::doubleClicked, this, &TPassCheckForm1::N3Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TPassCheckForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TPassCheckForm1::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TPassCheckForm1::BitBtn4Click);
    connect(ui->Edit4, &QLineEdit::returnPressed, this, &TPassCheckForm1::BitBtn4Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TPassCheckForm1::BitBtn5Click);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TPassCheckForm1::BitBtn6Click);
    connect(ui->BitBtn7, &QPushButton::clicked, this, &TPassCheckForm1::BitBtn7Click);
    connect(ui->BitBtn8, &QPushButton::clicked, this, &TPassCheckForm1::BitBtn8Click);
    QPushButton *const reports[] = {ui->BitBtn9,  ui->BitBtn10, ui->BitBtn11,
                                    ui->BitBtn12, ui->BitBtn13, ui->BitBtn14};
    // BitBtn9 to BitBtn14 run stored reports 1 to 6 in that order.
    for (int i = 0; i < 6; ++i)
        connect(reports[i], &QPushButton::clicked, this, [this, i] { runStoredReport(i + 1); });
    // The account box matters only for received cheques (RadioButton1), so it is enabled only
    // while that direction is chosen. It starts disabled.
    connect(ui->RadioButton1, &QRadioButton::toggled, this,
            [this](bool on) { ui->DBLookupFrame11->setEnabled(on); });
    ui->DBLookupFrame11->setEnabled(false);
    setEnterMovesFocus(ui->RadioButton1);
    setEnterMovesFocus(ui->RadioButton2);
    setEnterMovesFocus(ui->RadioButton3);
    setEnterMovesFocus(ui->RadioButton4);
    setEnterMovesFocus(ui->Edit1);
    // Enter in the end-date box shows the list, as the Show button does.
    connect(ui->Edit2, &QLineEdit::returnPressed, this, &TPassCheckForm1::BitBtn1Click);
    buildButtonColumn();
}

TPassCheckForm1::~TPassCheckForm1() = default;

// Creates one action per kItems entry, with its name as objectName, then connects each action by
// that name. N5 shares BitBtn2Click with the button, so both paths clear a cheque the same way.
void TPassCheckForm1::buildPopup()
{
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    for (const auto &i : kItems) {
        QAction *a = m_popup->addAction(QString::fromUtf16(i.caption));
        a->setObjectName(QString::fromLatin1(i.name));
    }
    const auto on = [this](const char *name, void (TPassCheckForm1::*slot)()) {
        connect(menuItem(name), &QAction::triggered, this, slot);
    };
    on("N5", &TPassCheckForm1::BitBtn2Click);
    on("N1", &TPassCheckForm1::N1Click);
    on("N16", &TPassCheckForm1::N16Click);
    on("N17", &TPassCheckForm1::N17Click);
    on("N8", &TPassCheckForm1::N8Click);
    on("N9", &TPassCheckForm1::N9Click);
    on("N11", &TPassCheckForm1::N11Click);
    on("N21", &TPassCheckForm1::N21Click);
    on("N19", &TPassCheckForm1::N19Click);
    on("N14", &TPassCheckForm1::N14Click);
    on("N15", &TPassCheckForm1::N15Click);
    on("N3", &TPassCheckForm1::N3Click);
    on("N6", &TPassCheckForm1::N6Click);
    on("N12", &TPassCheckForm1::N12Click);
}

// The main menu's "چک و بانک" items but this window's own.
void TPassCheckForm1::buildButtonColumn()
{
    // Builds Panel6's button column from the main menu's N89 submenu. Hidden items, separators,
    // items captioned "-" or "وصول چک", and unnamed items are left out. Without MainForm or that
    // submenu, no column is built.
    if (!MainForm)
        return;
    QAction *group = MainForm->item(QStringLiteral("N89"));
    if (!group || !group->menu())
        return;
    QStringList names;
    for (QAction *a : group->menu()->actions()) {
        if (a->isVisible() && !a->isSeparator() && a->text() != QLatin1String("-") &&
            a->text() != QStringLiteral("وصول چک") && !a->objectName().isEmpty())
            names << a->objectName();
    }
    buildMenuButtonColumn(ui->Panel6, names);
}

QAction *TPassCheckForm1::menuItem(const char *name) const
{
    // Searches the popup's children by objectName and returns nullptr when no action has that
    // name.
    return m_popup->findChild<QAction *>(QString::fromLatin1(name));
}

bool TPassCheckForm1::received() const
{
    // Checked RadioButton1 means received cheques; any other choice lists issued ones.
    return ui->RadioButton1->isChecked();
}

// ---- showing -------------------------------------------------------------------------------

void TPassCheckForm1::showEvent(QShowEvent *event)
{
    // FormShow runs on each show event, not only the first.
    TBaseForm::showEvent(event);
    FormShow();
}

void TPassCheckForm1::FormShow()
{
    // Hesabha1 is closed in done, so the list source is bound again at every showing.
    ui->DBLookupFrame11->DBLookupComboBox1->ListSource = DM1->Hesabha1;
    ui->RadioButton2->setFocus();
    ui->Edit3->setText(QStringLiteral("0"));
    // The days ahead of issued (N2) and received (N3) cheques due; 0 when
    // the settings cannot be read.
    int daysAhead[2] = {0, 0};
    // When GetOtherInfo fails, the error is logged and both offsets stay 0, so an automatic list
    // covers only today.
    try {
        const CallResult info = DM1->call(u"GetOtherInfo", {});
        daysAhead[0] = info.out<int>(u"N2");
        daysAhead[1] = info.out<int>(u"N3");
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    const int today = State.WorkingDate;
    // At least one flag false: the direction is chosen and shown at once. With SkipReceivedDue
    // false and N3 = 7, RadioButton1 is checked, the range runs from today to today plus 7 days,
    // and the list opens. When both flags are false, issued cheques win.
    if (!SkipIssuedDue || !SkipReceivedDue) {
        const bool issuedDue = !SkipIssuedDue;
        (issuedDue ? ui->RadioButton2 : ui->RadioButton1)->setChecked(true);
        ui->Edit1->setDate(today);
        ui->Edit2->setDate(AddDate(today, daysAhead[issuedDue ? 0 : 1]));
        BitBtn1Click();
    } else {
        // The working date is handled as a yyyymmdd integer. Dropping the last four digits and
        // adding 101 gives month 01, day 01 of the same year.
        ui->Edit1->setDate(today / 10000 * 10000 + 101);
        ui->Edit2->setDate(today);
    }
    // Both flags are reset, so a later showing starts with the year-to-date range and no list
    // until the user asks.
    SkipIssuedDue = true;
    SkipReceivedDue = true;
}

void TPassCheckForm1::done(int result)
{
    // PassCheck and Hesabha1 belong to DM1 and outlive this form. The filter is turned off before
    // closing so the next user of PassCheck does not find it still filtered.
    DM1->PassCheck->setFiltered(false);
    DM1->PassCheck->Close();
    DM1->Hesabha1->Close();
    TBaseForm::done(result);
}

// ---- the list ------------------------------------------------------------------------------

void TPassCheckForm1::BitBtn1Click()
{
    // Invalid dates stop here, before the shown list is touched.
    if (!datesReal(this))
        return;
    // Closes the filter box and drops any filter, so a new query always starts unfiltered.
    BitBtn7Click();
    ClientDataSet *list = DM1->PassCheck;
    list->Close();
    list->ParamByName(QStringLiteral("d1")).setValue(ui->Edit1->date());
    list->ParamByName(QStringLiteral("d2")).setValue(ui->Edit2->date());
    const StateRanges s = stateRanges(received(), ui->RadioButton4->isChecked());
    list->ParamByName(QStringLiteral("S1")).setValue(s.S1);
    list->ParamByName(QStringLiteral("S2")).setValue(s.S2);
    list->ParamByName(QStringLiteral("S3")).setValue(s.S3);
    list->ParamByName(QStringLiteral("S4")).setValue(s.S4);
    list->ParamByName(QStringLiteral("PassDate")).setValue(ui->RadioButton5->isChecked() ? 1 : 0);
    list->ParamByName(QStringLiteral("Cost")).setValue(ui->RadioButton7->isChecked() ? 1 : 0);
    // The columns depend on the direction, so the binding is rebuilt for each query. It is bound
    // before Open.
    delete m_binding;
    m_binding = new GridBinding(ui->DBGrid1, list, registerColumns(received()), this);
    // A failing Open is logged. The grid is left empty, and SetSum shows 0 because the dataset is
    // inactive.
    try {
        list->Open();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    TMB::artgrid(ui->DBGrid1, QColor(0xFF, 0xFB, 0xF0));
    ui->DBGrid1->setFocus();
    SetSum();
}

// Close and Open re-run the query with the parameters from the last BitBtn1Click. The filtered
// flag is read first and set again afterwards.
void TPassCheckForm1::reopen()
{
    ClientDataSet *list = DM1->PassCheck;
    const bool filtered = list->Filtered();
    list->Close();
    list->Open();
    list->setFiltered(filtered);
    SetSum();
}

// Adds Cost over the records First/Next visit, which are only the filtered ones while a filter is
// on, then goes back to the saved position. If the filter left 3 rows and the cursor was at 5, it
// lands on the first row instead.
void TPassCheckForm1::SetSum()
{
    ClientDataSet *list = DM1->PassCheck;
    qint64 sum = 0;
    if (list->Active()) {
        const int at = list->RecNo();
        for (list->First(); !list->Eof(); list->Next())
            sum += list->FieldByName(QStringLiteral("Cost")).AsInt64();
        if (at > 0 && at <= list->RecordCount())
            list->setRecNo(at);
        else
            list->First();
    }
    ui->Edit5->setText(IntToStr1(sum));
}

// Every operation checks this first, because the row* helpers return 0 or empty without a row.
bool TPassCheckForm1::hasRow() const
{
    return DM1->PassCheck->Active() && !DM1->PassCheck->IsEmpty();
}

// With no row this gives 0, which callers compare against State as well.
int TPassCheckForm1::rowInt(const char *field) const
{
    return hasRow() ? DM1->PassCheck->FieldByName(QString::fromLatin1(field)).AsInteger() : 0;
}

QString TPassCheckForm1::rowText(const char *field) const
{
    return hasRow() ? DM1->PassCheck->FieldByName(QString::fromLatin1(field)).AsString() : QString();
}

// Voucher ownership is asked of the server only for rows in state 0. A failure is logged and
// leaves the row's default. An item counts as offered only when MainForm exists and offers it;
// each action is enabled exactly when its name is in the returned set.
void TPassCheckForm1::PopupMenu1Popup()
{
    RegisterRow row;
    row.open = hasRow();
    row.received = received();
    row.state = rowInt("State");
    if (row.open && row.state == 0) {
        try {
            row.ownVoucher = ChequeOwnsVoucher(rowInt("SanadNum"), !row.received);
        } catch (const std::exception &e) {
            AddException(QString::fromUtf8(e.what()));
        }
    }
    const QSet<QString> on = enabledRegisterItems(
        row, [](const QString &item) { return MainForm && MainForm->itemOffered(item); });
    for (QAction *a : m_popup->actions())
        a->setEnabled(on.contains(a->objectName()));
}

// ---- clearing, depositing and their cancelling ---------------------------------------------

void TPassCheckForm1::BitBtn2Click()
{
    // Clearing. For received cheques, an account is needed either in the box or already on the
    // cheque (BHesabNo). Rows in state 1 or above are left alone. The description is read between
    // the two confirmations.
    if (!hasRow())
        return;
    const bool in = received();
    const int id = rowInt("CheckID");
    const ChequeNow now = chequeNow(id, in);
    if (in && ui->DBLookupFrame11->Edit1->text().trimmed().isEmpty() && now.BHesabNo == 0) {
        ui->GroupBox2->hide();
        ClientCreateError(ClientMessage::FillEverything);
        ui->DBLookupFrame11->Edit1->setFocus();
        return;
    }
    if (rowInt("State") >= 1 || !ClientCreateError(ClientMessage::ClearQuestion))
        return;
    QString text;
    MB->ReadCompleteInfo(text, kClearingPrompt, kClearingCaption, QStringLiteral("string"));
    if (!ClientCreateError(ClientMessage::ClearQuestion))
        return;
    // Server errors inside the lambda are reported with CannotClear. The history line and reopen
    // run only after the clearing call returns.
    saveGuarded(
        [&] {
            if (in) {
                const int account =
                    now.BHesabNo != 0 ? now.BHesabNo
                                      : int(ui->DBLookupFrame11->DBLookupComboBox1->KeyValue().toLongLong());
                DM1->PassCheckIn({.CheckID = id, .BankMoien = account, .Desr = text});
            } else {
                DM1->PassCheckOut(id, text);
            }
            // chequeNow is queried again here, after the clearing, to read the PSanadNum that the
            // clearing wrote.
            InsertToCheckCtrl(id, chequeNow(id, in).PSanadNum, kClearingLog, in, State.WorkingDate);
            reopen();
        },
        {}, ClientMessage::CannotClear);
    ui->DBGrid1->setFocus();
}

// Cancels a clearing, only for rows in state 1. Only the user recorded on the clearing voucher
// (PSanadNum) may do it. The entry number is taken from the listed row before the call.
void TPassCheckForm1::N1Click()
{
    if (!hasRow() || rowInt("State") != 1)
        return;
    const bool in = received();
    const int id = rowInt("CheckID");
    if (DM1->call(u"GetSanadUserID", {{u"SanadNum", rowInt("PSanadNum")}}).toInt() != State.CurrentUserID) {
        ClientCreateError(ClientMessage::OnlyClearingOperator);
        return;
    }
    if (!ClientCreateError(ClientMessage::UnclearQuestion, rowText("CheckNum")))
        return;
    const int entry = rowInt("SanadNum");
    saveGuarded([&] {
        // The stored call is chosen by direction: UnpassCheckIn or UnpassCheckOut.
        DM1->call(in ? QStringView(u"UnpassCheckIn") : QStringView(u"UnpassCheckOut"), {{u"CheckID", id}});
        InsertToCheckCtrl(id, entry, QStringLiteral("انصراف از وصول چك"), in, State.WorkingDate);
        reopen();
    });
}

// The empty-account check comes before the row check, so with received cheques and an empty box
// the message shows even with no row. The deposit itself needs state 0.
void TPassCheckForm1::N16Click()
{
    if (received() && ui->DBLookupFrame11->Edit1->text().trimmed().isEmpty()) {
        ui->GroupBox2->hide();
        ClientCreateError(ClientMessage::FillEverything);
        ui->DBLookupFrame11->Edit1->setFocus();
        return;
    }
    if (!hasRow() || rowInt("State") != 0)
        return;
    const QString account = ui->DBLookupFrame11->Edit1->text();
    if (!ClientCreateError(ClientMessage::DepositQuestion, account))
        return;
    const int id = rowInt("CheckID");
    const int entry = rowInt("SanadNum");
    // This runs under a plain try, not saveGuarded. A failing call is only logged, and the history
    // line and reopen are skipped.
    try {
        DM1->call(u"bhesabcheck",
                  {{u"CheckID", id},
                   {u"BHesabNo", int(ui->DBLookupFrame11->DBLookupComboBox1->KeyValue().toLongLong())}});
        InsertToCheckCtrl(id, entry, QStringLiteral("گذاشتن چك به حساب  ") + account, true,
                          State.WorkingDate);
        reopen();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

// Cancels a deposit, only for rows in state -1, and only for the user recorded on the PSanadNum
// voucher.
void TPassCheckForm1::N17Click()
{
    if (!hasRow() || rowInt("State") != -1)
        return;
    const int id = rowInt("CheckID");
    if (DM1->call(u"GetSanadUserID", {{u"SanadNum", rowInt("PSanadNum")}}).toInt() != State.CurrentUserID) {
        ClientCreateError(ClientMessage::OnlyDepositingOperator);
        return;
    }
    if (!ClientCreateError(ClientMessage::UndepositQuestion, rowText("CheckNum")))
        return;
    const int entry = rowInt("SanadNum");
    saveGuarded([&] {
        DM1->call(u"unbhesabcheck", {{u"CheckID", id}});
        InsertToCheckCtrl(id, entry, QStringLiteral("انصراف از به حساب گذاشتن چك"), true, State.WorkingDate);
        reopen();
    });
}

// ---- return, endorsement, correction, deletion, history ------------------------------------

void TPassCheckForm1::N9Click()
{
    // A return is offered for any state once the user confirms. Received cheques log the entry
    // that SelectCC reports after RejectCheck; issued ones log the listed SanadNum.
    if (!hasRow() || !ClientCreateError(ClientMessage::ReturnQuestion, rowText("CheckNum")))
        return;
    const bool in = received();
    const int id = rowInt("CheckID");
    const int entry = rowInt("SanadNum");
    saveGuarded(
        [&] {
            if (in) {
                DM1->RejectCheck(id);
                InsertToCheckCtrl(id, DM1->call(u"SelectCC", {{u"CheckID", id}}).toInt(),
                                  QStringLiteral("برگشت چك"), true, State.WorkingDate);
            } else {
                DM1->call(u"DirectRejectCheckOut", {{u"CheckID", id}});
                InsertToCheckCtrl(id, entry, QStringLiteral("برگشت چك"), false, State.WorkingDate);
            }
        },
        {}, ClientMessage::CannotReturn);
    // reopen runs even when the save failed, so the list always shows the server's state.
    reopen();
}

// Copies the row's number, amount and bank into TSelCheckForm1's Edit2 to Edit4 by objectName; an
// edit that is not found is skipped.
void TPassCheckForm1::N8Click()
{
    if (!hasRow())
        return;
    const QString number = rowText("CheckNum");
    const QString amount = rowText("Price2");
    const QString bank = rowText("BankName");
    Windows().show(QStringLiteral("TSelCheckForm1"), [&](QDialog &w) {
        const auto put = [&w](const char *name, const QString &value) {
            if (auto *e = w.findChild<QLineEdit *>(QString::fromLatin1(name)))
                e->setText(value);
        };
        put("Edit2", number);
        put("Edit3", amount);
        put("Edit4", bank);
    });
    SendMyState(windowTitle());
    reopen();
}

void TPassCheckForm1::N11Click()
{
    if (!hasRow())
        return;
    const int id = rowInt("CheckID");
    // Received cheques open TCheckInForm1 and issued ones open TCheckOutModifyForm1. Modify_Check
    // is invoked by name with the cheque id. Errors from reopen afterwards are logged.
    Windows().use(received() ? QStringLiteral("TCheckInForm1") : QStringLiteral("TCheckOutModifyForm1"),
                  [id](QDialog &w) { QMetaObject::invokeMethod(&w, "Modify_Check", Q_ARG(int, id)); });
    try {
        reopen();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

void TPassCheckForm1::N21Click()
{
    if (!hasRow())
        return;
    if (ClientCreateError(ClientMessage::DeleteRowQuestion)) {
        const int id = rowInt("CheckID");
        const int entry = rowInt("SanadNum");
        // The cheque as listed: the server refuses the deletion when another
        // operator changed it since.
        const QString asRead = rowText("AsRead");
        // The server is told which table holds the cheque, chosen by direction.
        const QString table = received() ? QStringLiteral("CheckIn") : QStringLiteral("CheckOut");
        saveGuarded([&] {
            DM1->call(u"Deletecheck",
                      {{u"CheckID", id}, {u"TableName", table}, {u"SanadNum", entry}, {u"AsRead", asRead}});
        });
    }
    // The list is reloaded whether or not the deletion was confirmed or succeeded.
    reopen();
}

void TPassCheckForm1::N19Click()
{
    if (!hasRow())
        return;
    const int id = rowInt("CheckID");
    const QString number = rowText("CheckNum");
    const bool in = received();
    // The history window receives the cheque and its direction as dynamic properties.
    Windows().show(QStringLiteral("TShowCheckCtrl"), [&](QDialog &w) {
        w.setProperty("CheckID", id);
        w.setProperty("CheckNum", number);
        w.setProperty("CheckIO", in);
    });
    SendMyState(windowTitle());
}

// ---- printing and drill-downs ---------------------------------------------------------------

void TPassCheckForm1::N14Click()
{
    // PrintCheck returns false when it cannot print the leaf; the message then names the window
    // where the layout is set.
    if (hasRow() && !DM1->PrintCheck(rowInt("CheckID")))
        MB->CreateError(SharedMessage::ChequeLayoutMissing,
                        QStringLiteral("\"تغيير اطلاعات حسابهاي بانکي\""));
}

void TPassCheckForm1::N15Click()
{
    if (!hasRow())
        return;
    // Header 0 is the direction-dependent CName caption from registerColumns. It is empty when no
    // binding exists.
    const QString firstTitle =
        m_binding ? m_binding->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
    TMB::PrintText(chequeBackLine(firstTitle, rowText("CName"), rowText("PDate1"), QStringLiteral("شرح"),
                                  rowText("Descr")),
                   QStringLiteral("tahoma"), 8, 10, 10);
}

void TPassCheckForm1::N3Click()
{
    if (!hasRow())
        return;
    const int sanad = rowInt("SanadNum");
    // A sale invoice of 1 or more is shown and ends the lookup. Otherwise a purchase invoice above
    // 0 is shown. With neither, nothing opens.
    if (const int sale = DM1->call(u"GetSelFactNum", {{u"SanadNum", sanad}}).toInt(); sale >= 1) {
        Windows().use(QStringLiteral("TSelFactorRptForm1"),
                      [sale](QDialog &w) { QMetaObject::invokeMethod(&w, "ShowFactor", Q_ARG(int, sale)); });
        return;
    }
    const int purchase = DM1->call(u"GetBuyFactNum", {{u"SanadNum", sanad}}).toInt();
    if (purchase > 0)
        Windows().use(QStringLiteral("TBuyFactorRptForm1"), [purchase](QDialog &w) {
            QMetaObject::invokeMethod(&w, "ShowFactor", Q_ARG(int, purchase));
        });
}

void TPassCheckForm1::N6Click()
{
    if (!hasRow())
        return;
    const int sanad = rowInt("SanadNum");
    Windows().use(QStringLiteral("TSanadViewForm1"),
                  [sanad](QDialog &w) { QMetaObject::invokeMethod(&w, "SanadView", Q_ARG(int, sanad)); });
}

void TPassCheckForm1::N12Click()
{
    if (!hasRow())
        return;
    // Opens the account turnover for the row's MoienNo through the method named "SHowReportFor".
    const int moien = rowInt("MoienNo");
    Windows().use(QStringLiteral("TAccRoundRptForm1"),
                  [moien](QDialog &w) { QMetaObject::invokeMethod(&w, "SHowReportFor", Q_ARG(int, moien)); });
}

void TPassCheckForm1::BitBtn5Click()
{
    // Nothing prints without a row or a binding.
    if (!hasRow() || !m_binding)
        return;
    // The grid printer sums by column position: it prints a copy of the
    // list's columns in their order, without the receipt date, so that the
    // amount is column 2 as the printed list has it.
    QStandardItemModel copy;
    QTableView shown;
    shown.setLayoutDirection(layoutDirection());
    const QList<GridColumn> &columns = m_binding->columns();
    QList<int> sources;
    // columnOf maps each field to its column in the binding, so the copy keeps the list's column
    // order and leaves out only PDate1.
    for (const GridColumn &c : columns) {
        if (qstrcmp(c.field, "PDate1") != 0)
            sources << m_binding->columnOf(c.field);
    }
    copy.setColumnCount(int(sources.size()));
    // Each cell copies the display text and alignment; row count and values come from the binding
    // as currently filtered.
    for (int r = 0; r < m_binding->rowCount(); ++r) {
        QList<QStandardItem *> row;
        for (int source : std::as_const(sources)) {
            const QModelIndex at = m_binding->index(r, source);
            auto *cell = new QStandardItem(at.data(Qt::DisplayRole).toString());
            cell->setData(at.data(Qt::TextAlignmentRole), Qt::TextAlignmentRole);
            row << cell;
        }
        copy.appendRow(row);
    }
    for (int c = 0; c < sources.size(); ++c)
        copy.setHeaderData(c, Qt::Horizontal,
                           m_binding->headerData(sources.at(c), Qt::Horizontal, Qt::DisplayRole));
    shown.setModel(&copy);
    // Widths follow the grid's current widths of the same source columns.
    for (int c = 0; c < sources.size(); ++c)
        shown.setColumnWidth(c, ui->DBGrid1->columnWidth(sources.at(c)));
    QString business;
    DM1->GetName(business);
    // The model and view are stack objects, so the report is built entirely within this call.
    TGeneralPrintForm1 printer(this);
    printer.AskFontSize = false;
    printer.CreateQuickRep(&shown, 10, State.Print.columnLines, State.Print.rowLines, QStringLiteral("2"),
                           ui->Edit5->text(), business, registerTitle(received()),
                           registerHeaderLine(ui->Edit1->text(), ui->Edit2->text()), State.Print.preview);
}

// number is 1 to 6 from the report buttons. The business name is passed with an empty third
// argument.
void TPassCheckForm1::runStoredReport(int number)
{
    QString business;
    DM1->GetName(business);
    Windows().use(QStringLiteral("TDynamicReportForm"), [&](QDialog &w) {
        QMetaObject::invokeMethod(&w, "RunStoredReport", Q_ARG(int, number), Q_ARG(QString, business),
                                  Q_ARG(QString, QString()));
    });
}

// ---- filter, search and the account box ----------------------------------------------------

void TPassCheckForm1::BitBtn6Click()
{
    ui->GroupBox2->show();
    ui->Label8->clear();
    ui->Edit6->setFocus();
}

void TPassCheckForm1::BitBtn7Click()
{
    ui->GroupBox2->hide();
    ui->Label8->setText(kHint);
    DM1->PassCheck->setFiltered(false);
    SetSum();
}

// Builds a RegisterFilter from the check boxes and edits and applies it as an in-memory filter on
// PassCheck.
void TPassCheckForm1::BitBtn8Click()
{
    // A figure refused as typed is stored as nothing.
    if (!figuresRead())
        return;
    RegisterFilter f;
    f.returned = ui->CheckBox1->isChecked();
    f.cleared = ui->CheckBox2->isChecked();
    f.endorsed = ui->CheckBox3->isChecked();
    f.inCollection = ui->CheckBox4->isChecked();
    f.name = ui->Edit6->text();
    f.bank = ui->Edit7->text();
    // An account number that StrToFloat1 reads as 0, such as "0", sets no account filter.
    f.accNum = StrToFloat1(ui->Edit8->text()) != 0 ? ui->Edit8->text() : QString();
    f.amount = ui->Edit9->value();
    ClientDataSet *list = DM1->PassCheck;
    // With no list open, nothing is filtered and the sum is not refreshed.
    if (!list->Active())
        return;
    // An empty filter changes nothing: a filter already on stays on, and only the sum is
    // recomputed.
    if (!f.isEmpty()) {
        // f is captured by value, so the predicate stays valid after this slot returns.
        list->setFilter([f](ClientDataSet &d) {
            const auto field = [&d](const char *name) -> Field & {
                return d.FieldByName(QString::fromLatin1(name));
            };
            return filterAccepts(f, field("State").AsInteger(), field("CName").AsString(),
                                 field("NameBank").AsString(), field("AccNum").AsString(),
                                 field("Cost").AsInt64());
        });
        list->setFiltered(true);
    }
    SetSum();
}

// Scans the list from the top for an exact match with Edit4. On a match, that record stays current
// and focus goes to the grid. Otherwise the cursor goes back to the first record and focus returns
// to the edit.
void TPassCheckForm1::BitBtn4Click()
{
    ClientDataSet *list = DM1->PassCheck;
    if (list->Active()) {
        for (list->First(); !list->Eof(); list->Next()) {
            if (list->FieldByName(QStringLiteral("CheckNum")).AsString() == ui->Edit4->text()) {
                ui->DBGrid1->setFocus();
                return;
            }
        }
        list->First();
    }
    ui->Edit4->setFocus();
}

// After the frame's own exit handling and SetMoienCode, the balance lookup is skipped when focus
// went to BitBtn3 or BitBtn5. With no account (key 0 or below) or Hesabha1 closed, the balance
// shows "0". The detail account's name is looked up only when SelectTafzili returns above 0;
// otherwise Label7 is cleared.
void TPassCheckForm1::DBLookupFrame11Exit()
{
    TDBLookupFrame1 *frame = ui->DBLookupFrame11;
    frame->Panel1Exit(frame->Panel1);
    try {
        DM1->SetMoienCode(frame->Panel1, 10);
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    QWidget *next = QApplication::focusWidget();
    if (next == ui->BitBtn3 || next == ui->BitBtn5)
        return;
    const int moien = int(frame->DBLookupComboBox1->KeyValue().toLongLong());
    if (!DM1->Hesabha1->Active() || moien <= 0) {
        ui->Edit3->setText(QStringLiteral("0"));
        return;
    }
    try {
        m_tafzili = DM1->SelectTafzili(moien);
        QString name;
        if (m_tafzili > 0)
            DM1->GetTafziliName(moien, m_tafzili, name);
        ui->Label7->setText(name);
        ui->Edit3->setText(balanceText(DM1->GetMandeh(moien, m_tafzili)));
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

} // namespace korvalis
