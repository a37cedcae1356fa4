/*
 * A modal window enters an issued cheque: bank account, number, due date, amount, description and
 * payee. enterFreeMode or enterDependentMode sets the mode, payee and amount ceiling, then
 * NewNotDependentCheck or NewDependentCheck runs exec(). showEvent reopens the bank and customer
 * lists and decides whether the clear box appears. BitBtn1Click validates through confirm(), which
 * feeds entry() to firstFailingCheck and asks about duplicates. It then posts the cheque by mode:
 * dependent posts, closes and prints the leaf; opening posts and clears for the next; free goes
 * through saveFree. done() closes the lists, but keeps the customer list open in dependent mode.
 */
#include "client/ledger/cheques/checkoutform1.h"

#include "client/ledger/cheques/chequecalls.h"
#include "client/ledger/cheques/chequeparty.h"
#include "client/ledger/cheques/printpayform.h"
#include "client/parts/edits/dateedit.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"
#include "ui_checkoutform1.h"

#include <QKeyEvent>
#include <QScopeGuard>

namespace korvalis {

// Both lookups are keyed on record ids and show names: banks on BankNo/BankName, payees on
// CID/CName. BitBtn5 starts hidden and is handed to leavePartyBox, which decides what to do with
// it when the payee box is left.
TCheckOutForm1::TCheckOutForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::CheckOutForm1>())
{
    ui->setupUi(this);
    Edit4 = ui->Edit4;
    Edit6 = ui->Edit6;
    TDBLookupComboBox *banks = ui->DBLookupComboBox1;
    banks->KeyField = QStringLiteral("BankNo");
    banks->ListField = QStringLiteral("BankName");
    banks->OnClick = [this] { DBLookupComboBox1Click(); };
    // Clearing Edit1 on entry means an earlier account's balance is not left on screen. Leaving or
    // clicking the list calls showBankAccount, which refills it.
    banks->OnEnter = [this] {
        if (!DM1->BankQuery1->Active())
            DM1->BankQuery1->Open();
        ui->Edit1->clear();
    };
    banks->OnExit = [this] { showBankAccount(); };
    TDBLookupComboBox *payee = ui->DBLookupFrame11->DBLookupComboBox1;
    payee->KeyField = QStringLiteral("CID");
    payee->ListField = QStringLiteral("CName");
    ui->DBLookupFrame11->OnPanel1Exit = [this] { DBLookupFrame11Exit(); };
    ui->Edit3->setLayoutDirection(Qt::LeftToRight);
    ui->Edit4->setBackwardFree(true);
    ui->Edit7->setBackwardFree(true);
    ui->Edit5->setWordsLabel(ui->StaticText1);
    ui->Edit5->setPercentKeys(true);
    ui->StaticText1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Edit8 is filtered so that Up and Down move into the bank list; see eventFilter.
    ui->Edit8->installEventFilter(this);
    ui->BitBtn5->hide();
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TCheckOutForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TCheckOutForm1::BitBtn5Click);
    // Typing in the payee box clears Edit2, so a figure shown there never belongs to a previously
    // chosen payee.
    connect(ui->DBLookupFrame11->Edit1, &QLineEdit::textEdited, ui->Edit2, &QLineEdit::clear);
    setEnterMovesFocus(true);
}

TCheckOutForm1::~TCheckOutForm1() = default;

// ---- the modes ---------------------------------------------------------------------------

void TCheckOutForm1::enterFreeMode(int opening)
{
    // Any nonzero Opening selects the opening mode; zero selects the free mode.
    m_mode = opening != 0 ? ChequeMode::Opening : ChequeMode::Free;
    m_opening = opening;
    ui->DBLookupFrame11->DBLookupComboBox1->ListSource = DM1->CustomerQuery1;
    InitForm();
    ui->DBLookupFrame11->Edit1->setReadOnly(false);
    // The window is resident, so this replaces the amount ceiling a previous dependent run may
    // have left.
    ui->Edit5->setCeiling(0);
}

void TCheckOutForm1::enterDependentMode(const QString &partyName, int partyId, qint64 amount)
{
    m_mode = ChequeMode::Dependent;
    m_opening = 0;
    ui->DBLookupFrame11->DBLookupComboBox1->ListSource = DM1->CustomerQuery1;
    InitForm();
    // In dependent mode the payee is fixed by the caller and cannot be edited. m_partyId later
    // supplies the ledger account through GetCustomerMoien.
    ui->DBLookupFrame11->Edit1->setText(partyName);
    ui->DBLookupFrame11->Edit1->setReadOnly(true);
    m_partyId = partyId;
    // The amount starts at the full ceiling and can only be lowered. For example, Amount 5000000
    // allows any figure up to 5000000.
    ui->Edit5->setCeiling(amount);
    ui->Edit5->setValue(amount);
}

bool TCheckOutForm1::NewNotDependentCheck(int Opening)
{
    enterFreeMode(Opening);
    // Blocks until the window closes and reports true for any result other than Rejected.
    return exec() != QDialog::Rejected;
}

bool TCheckOutForm1::NewDependentCheck(const QString &PartyName, int PartyId, qint64 Amount)
{
    enterDependentMode(PartyName, PartyId, Amount);
    return exec() != QDialog::Rejected;
}

void TCheckOutForm1::InitForm()
{
    ui->Edit1->clear();
    ui->Edit2->clear();
    ui->Edit4->clear();
    ui->Edit5->clear();
    ui->DBLookupComboBox1->setFocus();
    // Bank and payee are kept, and the number is advanced from the one last shown, so a series of
    // cheques gets consecutive numbers.
    ui->Edit3->setText(nextChequeNumber(ui->Edit3->text()));
}

void TCheckOutForm1::SetDueDateAndDescr(int DueDate, const QString &Descr)
{
    ui->Edit4->setDate(DueDate);
    ui->Edit6->setText(Descr);
}

// ---- showing and closing -------------------------------------------------------------------

void TCheckOutForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // The payee's detail account is forgotten on each showing; saveFree sets it again when it
    // posts.
    m_tafzili = 0;
    // A description limit is applied only when DM1 reports a positive size.
    if (DM1->DescrSize > 0)
        ui->Edit6->setMaxLength(DM1->DescrSize);
    // The payment date defaults to the working date every time the window appears.
    ui->Edit7->setDate(State.WorkingDate);
    ui->DBLookupComboBox1->ListSource = DM1->BankQuery1;
    if (!DM1->BankQuery1->Active())
        DM1->BankQuery1->Open();
    ui->DBLookupFrame11->DBLookupComboBox1->ListSource = DM1->CustomerQuery1;
    // The customer list is opened with its X pattern only when closed. Because done() leaves it
    // open in dependent mode, the current record can carry over between showings.
    if (!DM1->CustomerQuery1->Active()) {
        DM1->CustomerQuery1->ParamByName(QStringLiteral("X")).setValue(QStringLiteral("%"));
        DM1->CustomerQuery1->Open();
    }
    ui->DBLookupComboBox1->setFocus();
    // The issued-direction row for the current mode decides whether the clear box is shown. The
    // box is unchecked on every showing, so immediate clearing is never carried over.
    const ChequeModeRow &row = chequeMode(ChequeDirection::Issued, m_mode);
    ui->CheckBox1->setVisible(row.clearBoxShown);
    ui->CheckBox1->setChecked(false);
    ui->StaticText1->setVisible(ui->Edit5->hasFocus());
    showBankAccount();
}

void TCheckOutForm1::done(int result)
{
    // Only the dependent mode leaves the customer list open; the bank list is always closed.
    if (m_mode != ChequeMode::Dependent)
        DM1->CustomerQuery1->Close();
    DM1->BankQuery1->Close();
    TBaseForm::done(result);
}

// ---- the bank account and the payee ------------------------------------------------------

int TCheckOutForm1::bankNo() const
{
    // An invalid key yields 0, which showBankAccount, entry() and the other callers treat as no
    // bank chosen.
    return ui->DBLookupComboBox1->KeyValue().isValid() ? int(ui->DBLookupComboBox1->KeyValue().toLongLong())
                                                       : 0;
}

void TCheckOutForm1::DBLookupComboBox1Click()
{
    ui->Edit8->setText(ui->DBLookupComboBox1->Text());
    showBankAccount();
}

// The chosen account's branch, number and balance.
void TCheckOutForm1::showBankAccount()
{
    ClientDataSet *banks = DM1->BankQuery1;
    const int bank = bankNo();
    // With no bank, a closed list or no matching row, the branch and account fields are emptied,
    // but Edit1 keeps whatever it holds.
    if (bank <= 0 || !banks->Active() || !banks->Locate(QStringLiteral("BankNo"), bank)) {
        ui->DBEdit1->clear();
        ui->DBEdit2->clear();
        return;
    }
    // Locate has moved the list's current record to the chosen bank, so these fields read that
    // bank.
    ui->Edit8->setText(banks->FieldByName(QStringLiteral("BankName")).AsString());
    ui->DBEdit1->setText(banks->FieldByName(QStringLiteral("ShobehName")).AsString());
    ui->DBEdit2->setText(banks->FieldByName(QStringLiteral("AccNum")).AsString());
    // A failed balance lookup is only logged; the branch and account number stay filled.
    try {
        ui->Edit1->setText(IntToStr1(DM1->GetBankMojudi(bank)));
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

void TCheckOutForm1::DBLookupFrame11Exit()
{
    // The last argument tells leavePartyBox whether the payee is the fixed party of a dependent
    // cheque.
    leavePartyBox(ui->DBLookupFrame11, ui->Edit2, ui->BitBtn5, m_mode == ChequeMode::Dependent);
}

void TCheckOutForm1::BitBtn5Click()
{
    openNewParty(ui->DBLookupFrame11);
}

bool TCheckOutForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Up or Down in the bank name moves into the bank list.
    if (watched == ui->Edit8 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            ui->DBLookupComboBox1->setFocus();
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, event);
}

// ---- confirming ----------------------------------------------------------------------------

ChequeEntry TCheckOutForm1::entry() const
{
    // Builds the summary that firstFailingCheck judges. bankName is empty when no bank is chosen,
    // dueDateValid is false for date 0, and partyListHasRecord needs an open, non-empty customer
    // list.
    ChequeEntry e;
    e.direction = ChequeDirection::Issued;
    e.mode = m_mode;
    e.partyListHasRecord = DM1->CustomerQuery1->Active() && !DM1->CustomerQuery1->IsEmpty();
    e.bankName = bankNo() > 0 ? ui->DBLookupComboBox1->Text() : QString();
    e.checkNum = ui->Edit3->text();
    e.dueDateValid = ui->Edit4->date() != 0;
    e.amount = ui->Edit5->value();
    return e;
}

bool TCheckOutForm1::confirm()
{
    // The payment and due dates are days that exist, or nothing is sent.
    if (!datesReal(this))
        return false;
    const ChequeField failed = firstFailingCheck(entry());
    // A missing due date is handled without a message: the edit commits what was typed and takes
    // the focus.
    if (failed == ChequeField::DueDate) {
        ui->Edit4->commit();
        ui->Edit4->setFocus();
        return false;
    }
    if (failed != ChequeField::None) {
        ClientCreateError(ClientMessage::FillEverything);
        // The array is indexed by the ChequeField value. For example, int(failed) 2 puts the focus
        // in the bank list, while a null slot leaves only the message.
        QWidget *const fields[] = {nullptr,
                                   ui->DBLookupFrame11->Edit1,
                                   ui->DBLookupComboBox1,
                                   nullptr,
                                   nullptr,
                                   ui->Edit3,
                                   ui->Edit4,
                                   ui->Edit5};
        if (QWidget *w = fields[int(failed)])
            w->setFocus();
        return false;
    }
    // If the bank already has a cheque with this number, the save continues only when the
    // ChequeExists question is answered true; otherwise the focus goes to the payee.
    if (DM1->CheckOutExist(bankNo(), ui->Edit3->text()) && !ClientCreateError(ClientMessage::ChequeExists)) {
        ui->DBLookupFrame11->Edit1->setFocus();
        return false;
    }
    // The answer to the named save question is confirm's result.
    return ClientCreateError(ClientMessage::SaveNamedQuestion, confirmText(ui->Edit3->text()));
}

void TCheckOutForm1::BitBtn1Click()
{
    // A figure refused as typed is stored as nothing.
    if (!figuresRead())
        return;
    // The guard zeroes m_topCheck on every way out of this method past figuresRead, including a
    // cancel or a failed save.
    const auto figure = qScopeGuard([this] { m_topCheck = 0; });
    if (!confirm())
        return;
    // The values are read once here, so the leaf printed after accept() uses exactly what was
    // posted.
    const int bank = bankNo();
    const QString number = ui->Edit3->text();
    const qint64 amount = ui->Edit5->value();
    const int pDate = ui->Edit7->date();
    const int due = ui->Edit4->date();
    const QString descr = ui->Edit6->text();
    const QString payee = ui->DBLookupFrame11->Edit1->text();
    switch (m_mode) {
    case ChequeMode::Dependent:
        // On a failed save the window stays open with its fields, so the entry can be retried.
        if (!saveGuarded([&] {
                DM1->AddDependentCheckOut({.BankNo = bank,
                                           .Cost = amount,
                                           .CheckNum = number,
                                           .PDate = pDate,
                                           .PassDate = due,
                                           .Descr = descr,
                                           .MoienNo = GetCustomerMoien(m_partyId),
                                           .TafziliNo = 0,
                                           .SanadNum = -1});
            }))
            return;
        // Closed with OK before the leaf prints: a failing printer leaves
        // the cheque pending all the same.
        accept();
        try {
            DM1->PrintCheckByDetail(bank, due, amount, payee, number);
        } catch (const std::exception &e) {
            AddException(QString::fromUtf8(e.what()));
        }
        return;
    case ChequeMode::Opening:
        // Posted against the payee's CID from the customer list's current record. The fields are
        // cleared for the next cheque only when the save succeeds.
        if (saveGuarded([&] {
                DM1->AddInitCheckOut(
                    {.BankNo = bank,
                     .Cost = amount,
                     .CheckNum = number,
                     .PDate = pDate,
                     .PassDate = due,
                     .Descr = descr,
                     .CID = DM1->CustomerQuery1->FieldByName(QStringLiteral("CID")).AsInteger()});
            }))
            InitForm();
        return;
    case ChequeMode::Free:
        saveFree();
        return;
    // The correction mode posts nothing from this window.
    case ChequeMode::Correction:
        return;
    }
}

void TCheckOutForm1::saveFree()
{
    // The CID comes from the customer list's current record, so it depends on the payee lookup
    // having positioned that list.
    const int cid = DM1->CustomerQuery1->FieldByName(QStringLiteral("CID")).AsInteger();
    const int bank = bankNo();
    const QString number = ui->Edit3->text();
    const qint64 amount = ui->Edit5->value();
    const int due = ui->Edit4->date();
    int sanad = 0;
    const bool saved = saveGuarded([&] {
        // The payee's detail account is looked up inside the guarded block, so a failure there
        // also prevents the cheque from being posted.
        m_tafzili = NaghdiOrAmaniCustomer(cid, true);
        // The returned voucher number identifies the cheque for clearing, and it is also printed
        // on the slip.
        sanad = DM1->AddCheckOut({.BankNo = bank,
                                  .Cost = amount,
                                  .CheckNum = number,
                                  .PDate = ui->Edit7->date(),
                                  .PassDate = due,
                                  .Descr = ui->Edit6->text(),
                                  .CID = cid,
                                  .CTafziliNO = m_tafzili});
    });
    if (!saved)
        return;
    // A failing leaf or clearing leaves the cheque recorded and skips the
    // rest, the fields as they are.
    const bool rest = saveGuarded([&] {
        // The leaf is printed first. When the clear box is unchecked, the block ends here and
        // counts as successful.
        DM1->PrintCheckByDetail(bank, due, amount, ui->DBLookupFrame11->Edit1->text(), number);
        if (!ui->CheckBox1->isChecked())
            return;
        const int checkId = DM1->GetCheckId(sanad, QStringLiteral("CheckOut"));
        QString text;
        // The clearing text is asked of the user, passed to PassCheckOut, and then logged through
        // InsertToCheckCtrl with the clearing voucher.
        MB->ReadCompleteInfo(text, kClearingPrompt, kClearingCaption, QStringLiteral("string"));
        DM1->PassCheckOut(checkId, text);
        InsertToCheckCtrl(checkId, DM1->GetPSanadNum(sanad, QStringLiteral("CheckOut")), kClearingLog, false,
                          State.WorkingDate);
    });
    if (!rest)
        return;
    // Only a yes opens the slip. The slip form is taken from the window registry, and the cast
    // check skips printing if that window is not a TPrintPayForm.
    if (ClientCreateError(ClientMessage::PrintReceiptQuestion, QStringLiteral("پرداخت چک"))) {
        Windows().use(QStringLiteral("TPrintPayForm"), [&](QDialog &d) {
            if (auto *form = qobject_cast<TPrintPayForm *>(&d))
                form->PrintCheck(number, ui->Edit5->text(), ui->Edit8->text(), ui->DBEdit1->text(),
                                 ui->DBEdit2->text(), ui->DBLookupFrame11->Edit1->text(), ui->Edit4->text(),
                                 ui->Edit7->text(), ui->Edit6->text(), QString::number(sanad), true);
        });
    }
    // The window stays open for the next cheque: the fields are cleared and the number is raised
    // by one.
    InitForm();
}

} // namespace korvalis
