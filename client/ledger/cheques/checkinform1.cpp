/*
 * Enters a received cheque in one of four modes held in m_mode: Free (AddCheckIn with an optional
 * clearing and printed receipt), Opening (AddInitCheckIn, the window staying open for the next
 * cheque), Dependent (AddDependentCheckIn for a fixed party and amount) and Correction
 * (UpdateCheckInInfo on a saved cheque). NewNotDependentCheck, NewDependentCheck and Modify_Check
 * set the mode and run the dialog; showEvent then prepares the fields, and BitBtn1Click validates
 * through confirm and saves by mode. m_due collects each saved cheque's amount and dates, and
 * m_topCheck takes its day figure whenever BitBtn1Click passes the figure check.
 * DM1->CustomerQuery1 is the payer list, closed on done except in Dependent and Correction mode.
 */
#include "client/ledger/cheques/checkinform1.h"

#include "client/ledger/cheques/chequecalls.h"
#include "client/ledger/cheques/chequeparty.h"
#include "client/ledger/cheques/printpayform.h"
#include "client/parts/edits/dateedit.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "ui_checkinform1.h"

#include <QScopeGuard>

namespace korvalis {

TCheckInForm1::TCheckInForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::CheckInForm1>())
{
    ui->setupUi(this);
    // The public pointers alias the generated fields, so outside code reaches the due date and
    // description.
    Edit5 = ui->Edit5;
    Edit7 = ui->Edit7;
    TDBLookupComboBox *payer = ui->DBLookupFrame11->DBLookupComboBox1;
    payer->KeyField = QStringLiteral("CID");
    payer->ListField = QStringLiteral("CName");
    ui->DBLookupFrame11->OnPanel1Exit = [this] { DBLookupFrame11Exit(); };
    ui->ComboBox1->addItems(chequeBankNames());
    // The bank box is editable, limited to 20 characters and starts empty rather than on the first
    // listed bank.
    ui->ComboBox1->lineEdit()->setMaxLength(20);
    ui->ComboBox1->setCurrentText(QString());
    ui->Edit4->setLayoutDirection(Qt::LeftToRight);
    ui->Edit5->setBackwardFree(true);
    ui->Edit8->setBackwardFree(true);
    ui->Edit6->setWordsLabel(ui->StaticText1);
    ui->Edit6->setPercentKeys(true);
    ui->StaticText1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The new-party button starts hidden; leavePartyBox receives it each time the payer box is
    // left.
    ui->BitBtn5->hide();
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TCheckInForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TCheckInForm1::BitBtn5Click);
    // Typing in the payer box clears Edit1 at once.
    connect(ui->DBLookupFrame11->Edit1, &QLineEdit::textEdited, ui->Edit1, &QLineEdit::clear);
    setEnterMovesFocus(true);
}

TCheckInForm1::~TCheckInForm1() = default;

// ---- the modes ---------------------------------------------------------------------------

void TCheckInForm1::enterFreeMode(int opening)
{
    // A nonzero argument selects Opening and zero Free; the value itself stays in m_opening.
    m_mode = opening != 0 ? ChequeMode::Opening : ChequeMode::Free;
    m_opening = opening;
    ui->DBLookupFrame11->DBLookupComboBox1->ListSource = DM1->CustomerQuery1;
    InitForm();
    ui->DBLookupFrame11->Edit1->setReadOnly(false);
    ui->Edit6->setCeiling(0);
}

void TCheckInForm1::enterDependentMode(const QString &partyName, int partyId, qint64 amount, bool reset)
{
    m_mode = ChequeMode::Dependent;
    m_opening = 0;
    ui->DBLookupFrame11->DBLookupComboBox1->ListSource = DM1->CustomerQuery1;
    // With reset InitForm clears the fields and makes Edit6 writable; without it the typed fields
    // stay and only Edit6 is locked. Either way the amount becomes both Edit6's ceiling and its
    // value.
    if (reset)
        InitForm();
    else
        ui->Edit6->setReadOnly(true);
    ui->DBLookupFrame11->Edit1->setText(partyName);
    ui->DBLookupFrame11->Edit1->setReadOnly(true);
    m_partyId = partyId;
    ui->Edit6->setCeiling(amount);
    ui->Edit6->setValue(amount);
}

bool TCheckInForm1::NewNotDependentCheck(int Opening)
{
    enterFreeMode(Opening);
    // Any result other than Rejected counts as success.
    return exec() != QDialog::Rejected;
}

bool TCheckInForm1::NewDependentCheck(const QString &PartyName, int PartyId, qint64 Amount, bool Reset)
{
    enterDependentMode(PartyName, PartyId, Amount, Reset);
    return exec() != QDialog::Rejected;
}

void TCheckInForm1::InitForm()
{
    ui->Edit1->clear();
    ui->Edit5->clear();
    ui->Edit6->clear();
    // A new cheque starts without the last one's description (an
    // instalment's "بابت قسط ..." belongs to that plan alone).
    ui->Edit7->clear();
    ui->DBLookupFrame11->Edit1->setFocus();
    ui->Edit6->setReadOnly(false);
    // The number is derived from the previous text rather than cleared; in Free mode FormShow then
    // clears it, so only the cheques after the first in one showing get the next number.
    ui->Edit4->setText(nextChequeNumber(ui->Edit4->text()));
}

void TCheckInForm1::SetTopCheck()
{
    // Resets the collected due figure and the value read from it.
    m_due.reset();
    m_topCheck = 0;
}

void TCheckInForm1::SetDueDateAndDescr(int DueDate, const QString &Descr)
{
    ui->Edit5->setDate(DueDate);
    ui->Edit7->setText(Descr);
}

int TCheckInForm1::GetSanadNum(const QString &CheckNum)
{
    return GetSanadNumOfCheckIn(CheckNum);
}

// ---- showing and closing -------------------------------------------------------------------

void TCheckInForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    FormShow();
}

void TCheckInForm1::FormShow()
{
    m_tafzili = 0;
    // A DescrSize of zero or less leaves Edit7's length limit unchanged.
    if (DM1->DescrSize > 0)
        ui->Edit7->setMaxLength(DM1->DescrSize);
    // A new cheque is received today; a correction shows the receipt date
    // it read (Modify_Check).
    if (m_mode != ChequeMode::Correction)
        ui->Edit8->setDate(State.WorkingDate);
    ui->DBLookupFrame11->DBLookupComboBox1->ListSource = DM1->CustomerQuery1;
    // Opened only when closed, so a list already open keeps its current row.
    if (!DM1->CustomerQuery1->Active()) {
        DM1->CustomerQuery1->ParamByName(QStringLiteral("X")).setValue(QStringLiteral("%"));
        DM1->CustomerQuery1->Open();
    }
    // Only Free mode clears branch, account and cheque number on showing; Opening keeps the next
    // number InitForm wrote.
    if (m_mode == ChequeMode::Free) {
        ui->Edit2->clear();
        ui->Edit3->clear();
        ui->Edit4->clear();
    }
    // The mode table decides whether the clearing box is offered; it always starts unchecked.
    const ChequeModeRow &row = chequeMode(ChequeDirection::Received, m_mode);
    ui->CheckBox1->setVisible(row.clearBoxShown);
    ui->CheckBox1->setChecked(false);
    // The amount-in-words label is visible only when Edit6 already has the focus as the window
    // shows.
    ui->StaticText1->setVisible(ui->Edit6->hasFocus());
}

void TCheckInForm1::done(int result)
{
    if (m_mode != ChequeMode::Dependent && m_mode != ChequeMode::Correction)
        DM1->CustomerQuery1->Close();
    TBaseForm::done(result);
}

// ---- the payer -----------------------------------------------------------------------------

void TCheckInForm1::DBLookupFrame11Exit()
{
    // The last argument is true only in Dependent mode, where the payer is fixed.
    leavePartyBox(ui->DBLookupFrame11, ui->Edit1, ui->BitBtn5, m_mode == ChequeMode::Dependent);
}

void TCheckInForm1::BitBtn5Click()
{
    openNewParty(ui->DBLookupFrame11);
}

// ---- confirming ----------------------------------------------------------------------------

ChequeEntry TCheckInForm1::entry() const
{
    ChequeEntry e;
    e.direction = ChequeDirection::Received;
    e.mode = m_mode;
    // The payer counts as chosen only when the customer list is open and has a current record.
    e.partyListHasRecord = DM1->CustomerQuery1->Active() && !DM1->CustomerQuery1->IsEmpty();
    e.bankName = ui->ComboBox1->currentText();
    e.branch = ui->Edit2->text();
    e.accNum = ui->Edit3->text();
    e.checkNum = ui->Edit4->text();
    // A due date of 0 means none entered.
    e.dueDateValid = ui->Edit5->date() != 0;
    e.amount = ui->Edit6->value();
    return e;
}

bool TCheckInForm1::confirm()
{
    // The receipt and due dates are days that exist, or nothing is sent.
    if (!datesReal(this))
        return false;
    const ChequeField failed = firstFailingCheck(entry());
    // A due-date failure gets no message: the typed text is committed and the focus returns to
    // Edit5.
    if (failed == ChequeField::DueDate) {
        ui->Edit5->commit();
        ui->Edit5->setFocus();
        return false;
    }
    if (failed != ChequeField::None) {
        ClientCreateError(ClientMessage::FillEverything);
        // Indexed by int(failed), so this order must follow ChequeField's values: 0 (None) has no
        // widget, then payer, bank, branch, account, number, due date and amount.
        QWidget *const fields[] = {
            nullptr,  ui->DBLookupFrame11->Edit1, ui->ComboBox1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5,
            ui->Edit6};
        if (QWidget *w = fields[int(failed)])
            w->setFocus();
        return false;
    }
    // An existing cheque with the same bank, branch and number stops the save only when the user
    // declines the question.
    if (DM1->CheckInExist({.BankName = ui->ComboBox1->currentText(),
                           .SHobehName = ui->Edit2->text(),
                           .CheckNum = ui->Edit4->text()}) &&
        !ClientCreateError(ClientMessage::ChequeExists)) {
        ui->DBLookupFrame11->Edit1->setFocus();
        return false;
    }
    if (!ClientCreateError(ClientMessage::SaveNamedQuestion, confirmText(ui->Edit4->text())))
        return false;
    // Printing the description line is optional and does not affect the result.
    if (MB->CreateError(SharedMessage::PrintDescrQuestion, QString()))
        TMB::PrintText(descriptionLine(ui->Label_DBLookupFrame11->text(), ui->DBLookupFrame11->Edit1->text(),
                                       ui->Label_Edit8->text(), ui->Edit8->text(), ui->Label_Edit7->text(),
                                       ui->Edit7->text()),
                       QStringLiteral("tahoma"), 8, 10, 10);
    return true;
}

void TCheckInForm1::BitBtn1Click()
{
    // A figure refused as typed is stored as nothing.
    if (!figuresRead())
        return;
    // The average due figure, also after a stop.
    const auto figure = qScopeGuard([this] { m_topCheck = m_due.days(); });
    if (!confirm())
        return;
    const qint64 amount = ui->Edit6->value();
    const int pDate = ui->Edit8->date();
    const int due = ui->Edit5->date();
    // The cheque as the fields give it, for the party the mode names.
    const auto cheque = [&](int customerId) {
        return CheckInArgs{.CustomerId = customerId,
                           .BankName = ui->ComboBox1->currentText(),
                           .CheckNum = ui->Edit4->text(),
                           .SHobehName = ui->Edit2->text(),
                           .AccNum = ui->Edit3->text(),
                           .Cost = amount,
                           .PDate = pDate,
                           .PassDate = due,
                           .Descr = ui->Edit7->text()};
    };
    switch (m_mode) {
    case ChequeMode::Dependent:
        // accept only after a successful save, with the cheque already added to m_due.
        if (saveGuarded([&] { DM1->AddDependentCheckIn(cheque(m_partyId)); })) {
            m_due.add(amount, pDate, due);
            accept();
        }
        return;
    case ChequeMode::Opening:
        // The payer is CustomerQuery1's current row; after saving InitForm clears the fields and
        // the window stays open for the next cheque.
        if (saveGuarded([&] {
                DM1->AddInitCheckIn(
                    cheque(DM1->CustomerQuery1->FieldByName(QStringLiteral("CID")).AsInteger()));
            })) {
            m_due.add(amount, pDate, due);
            InitForm();
        }
        return;
    case ChequeMode::Correction:
        // Nothing is saved here; Modify_Check saves once exec returns Accepted.
        accept();
        return;
    case ChequeMode::Free:
        saveFree();
        return;
    }
}

void TCheckInForm1::saveFree()
{
    const int cid = DM1->CustomerQuery1->FieldByName(QStringLiteral("CID")).AsInteger();
    int sanad = 0;
    const bool saved = saveGuarded([&] {
        // The account lookup, the save and any clearing run in one guarded block, and saved
        // reflects that whole block.
        m_tafzili = NaghdiOrAmaniCustomer(cid, true);
        sanad = DM1->AddCheckIn({.CustomerId = cid,
                                 .BankName = ui->ComboBox1->currentText(),
                                 .CheckNum = ui->Edit4->text(),
                                 .SHobehName = ui->Edit2->text(),
                                 .AccNum = ui->Edit3->text(),
                                 .Cost = ui->Edit6->value(),
                                 .PDate = ui->Edit8->date(),
                                 .PassDate = ui->Edit5->date(),
                                 .Descr = ui->Edit7->text(),
                                 .CTafziliNO = m_tafzili});
        if (ui->CheckBox1->isChecked())
            clearAtEntry(sanad);
    });
    if (!saved)
        return;
    // Only a saved cheque adds to the due figure.
    m_due.add(ui->Edit6->value(), ui->Edit8->date(), ui->Edit5->date());
    if (ClientCreateError(ClientMessage::PrintReceiptQuestion, QStringLiteral("دريافت چک"))) {
        // The receipt's slip number is looked up by the cheque number just saved.
        const int slip = GetSanadNum(ui->Edit4->text());
        Windows().use(QStringLiteral("TPrintPayForm"), [&](QDialog &d) {
            if (auto *form = qobject_cast<TPrintPayForm *>(&d))
                form->PrintCheck(ui->Edit4->text(), ui->Edit6->text(), ui->ComboBox1->currentText(),
                                 ui->Edit2->text(), ui->Edit3->text(), ui->DBLookupFrame11->Edit1->text(),
                                 ui->Edit5->text(), ui->Edit8->text(), ui->Edit7->text(),
                                 QString::number(slip), false);
        });
    }
    // Clears the fields and writes the next cheque number, so the window stays open for another
    // cheque.
    InitForm();
}

void TCheckInForm1::clearAtEntry(int sanadNum)
{
    const int checkId = DM1->GetCheckId(sanadNum, QStringLiteral("CheckIn"));
    QString text;
    // The text the user types becomes the clearing description sent with PassCheckIn.
    MB->ReadCompleteInfo(text, kClearingPrompt, kClearingCaption, QStringLiteral("string"));
    // The picker lists the group of the proposed cash account first.
    auto &group = DM1->MoienQuery2->ParamByName(QStringLiteral("Coll"));
    // The group is set only when unassigned, so one chosen earlier stays.
    if (!group.Assigned())
        group.setValue(DM1->GetCollOfMoien(State.ActiveCashMoien));
    // The picker starts from the active cash account; its result is the account the cheque is
    // cleared into.
    const int account = DM1->SelectMoien(State.ActiveCashMoien, 0, -1);
    DM1->PassCheckIn({.CheckID = checkId, .BankMoien = account, .Desr = text});
    // The clearing voucher's number is read after PassCheckIn and logged with the working date.
    const int cleared = DM1->GetPSanadNum(sanadNum, QStringLiteral("CheckIn"));
    InsertToCheckCtrl(checkId, cleared, kClearingLog, true, State.WorkingDate);
}

// ---- corrections ---------------------------------------------------------------------------

void TCheckInForm1::Modify_Check(int CheckID)
{
    // Correction mode is set before the read; the writable guard below returns the form to Free
    // after the dialog.
    m_mode = ChequeMode::Correction;
    m_opening = 0;
    ui->DBLookupFrame11->DBLookupComboBox1->ListSource = DM1->CustomerQuery1;
    bool ownVoucher = false;
    int state = 0;
    {
        ClientDataSet *ds = DM1->ClientDataSet3;
        ds->Close();
        ds->setCommandText(QStringLiteral("CheckInForCorrection"));
        ds->ParamByName(QStringLiteral("CheckID")).setValue(CheckID);
        ds->Open();
        // The correction query closes on every exit from this block, also when the cheque is not
        // found.
        const auto closes = qScopeGuard([ds] { ds->Close(); });
        if (ds->IsEmpty())
            return;
        const auto field = [ds](const char *name) -> Field & {
            return ds->FieldByName(QString::fromLatin1(name));
        };
        ui->DBLookupFrame11->Edit1->setText(field("CName").AsString());
        ui->ComboBox1->setCurrentText(field("BankName").AsString());
        ui->Edit2->setText(field("SHobehName").AsString());
        ui->Edit3->setText(field("AccNum").AsString());
        ui->Edit4->setText(field("CheckNum").AsString());
        ui->Edit5->setDate(field("PassDate").AsInteger());
        // The receipt date as saved: a correction does not move it to today.
        ui->Edit8->setDate(field("PDate").AsInteger());
        ui->Edit6->setCeiling(0);
        ui->Edit6->setValue(field("Cost").AsInt64());
        ui->Edit7->setText(field("Descr").AsString());
        m_sanadNum = field("SanadNum").AsInteger();
        m_partyId = field("CID").AsInteger();
        state = field("State").AsInteger();
        m_asRead = field("AsRead").AsString();
    }
    // Payer and amount change only with a voucher of the cheque's own, and
    // not once the cheque is in collection (the deposit voucher keeps the
    // amount).
    ownVoucher = state == 0 && ChequeOwnsVoucher(m_sanadNum, false);
    ui->DBLookupFrame11->Edit1->setReadOnly(!ownVoucher);
    ui->Edit6->setReadOnly(!ownVoucher);
    // Restores writable payer and amount and Free mode after the dialog, whatever its result.
    const auto writable = qScopeGuard([this] {
        ui->DBLookupFrame11->Edit1->setReadOnly(false);
        ui->Edit6->setReadOnly(false);
        m_mode = ChequeMode::Free;
    });
    // Only Accepted saves; in Correction mode BitBtn1Click accepts once confirm passes.
    if (exec() != QDialog::Accepted)
        return;
    saveCorrection(CheckID, ownVoucher);
}

void TCheckInForm1::saveCorrection(int checkId, bool ownVoucher)
{
    // A new payer is taken only when the payer may change and the list has a current row;
    // otherwise the CID read from the cheque is sent.
    if (ownVoucher && DM1->CustomerQuery1->Active() && !DM1->CustomerQuery1->IsEmpty())
        m_partyId = DM1->CustomerQuery1->FieldByName(QStringLiteral("CID")).AsInteger();
    saveGuarded(
        [&] {
            // The amount travels as text, the dates as integers, with ownVoucher, the voucher
            // number and the AsRead value read by Modify_Check.
            DM1->call(u"UpdateCheckInInfo", {{u"CheckID", checkId},
                                             {u"CustomerId", m_partyId},
                                             {u"BankName", ui->ComboBox1->currentText()},
                                             {u"CheckNum", ui->Edit4->text()},
                                             {u"SHobehName", ui->Edit2->text()},
                                             {u"AccNum", ui->Edit3->text()},
                                             {u"Cost", QString::number(ui->Edit6->value())},
                                             {u"PDate", ui->Edit8->date()},
                                             {u"PassDate", ui->Edit5->date()},
                                             {u"Descr", ui->Edit7->text()},
                                             {u"SanadShuldModify", ownVoucher},
                                             {u"SanadNum", m_sanadNum},
                                             {u"AsRead", m_asRead}});
        },
        {}, ClientMessage::CannotSave);
}

} // namespace korvalis
