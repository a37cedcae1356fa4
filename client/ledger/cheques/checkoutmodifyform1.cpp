/*
 * Corrects an issued cheque. Modify_Check loads the cheque through ClientDataSet3 with
 * CheckOutForCorrection and fills in the bank, number, due date, amount, description and ledger
 * account (group first, then account). It then shows the window modally. BitBtn1Click only
 * validates and accepts; save() then sends ModifyCheckOut with the fields, the issue date, voucher
 * and AsRead kept from loading, and the chosen account. The account group box and the amount are
 * editable only for a cheque in state 0 that owns its voucher, and that same flag is sent as
 * SanadShuldModify.
 */
#include "client/ledger/cheques/checkoutmodifyform1.h"

#include "client/ledger/cheques/chequecalls.h"
#include "client/parts/edits/dateedit.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "ui_checkoutmodifyform1.h"

#include <QScopeGuard>

namespace korvalis {

TCheckOutModifyForm1::TCheckOutModifyForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::CheckOutModifyForm1>())
{
    ui->setupUi(this);
    TDBLookupComboBox *banks = ui->DBLookupComboBox1;
    banks->KeyField = QStringLiteral("BankNo");
    banks->ListField = QStringLiteral("BankName");
    // Entering the bank list clears the balance; a click or leaving the list refills it through
    // showBankAccount.
    banks->OnEnter = [this] { ui->Edit1->clear(); };
    banks->OnClick = [this] { showBankAccount(); };
    banks->OnExit = [this] { showBankAccount(); };
    TDBLookupComboBox *group = ui->DBLookupFrame12->DBLookupComboBox1;
    group->KeyField = QStringLiteral("Coll");
    group->ListField = QStringLiteral("CollName");
    // Leaving the group box resolves the typed code and points the account list's Coll parameter
    // at the chosen group. The list is left closed, so its next opening lists that group's
    // accounts.
    ui->DBLookupFrame12->OnPanel1Exit = [this] {
        ui->DBLookupFrame12->Panel1Exit(ui->DBLookupFrame12->Panel1);
        DM1->SetCollCode(ui->DBLookupFrame12->Panel1);
        DM1->MoienQuery2->Close();
        DM1->MoienQuery2->ParamByName(QStringLiteral("Coll"))
            .setValue(ui->DBLookupFrame12->DBLookupComboBox1->KeyValue().toLongLong());
    };
    TDBLookupComboBox *ledger = ui->DBLookupFrame11->DBLookupComboBox1;
    ledger->KeyField = QStringLiteral("Moien");
    ledger->ListField = QStringLiteral("MoienName");
    ui->DBLookupFrame11->OnPanel1Exit = [this] { DBLookupFrame11Exit(); };
    ui->Edit3->setLayoutDirection(Qt::LeftToRight);
    ui->Edit4->setBackwardFree(true);
    ui->Edit5->setWordsLabel(ui->StaticText1);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TCheckOutModifyForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setEnterMovesFocus(true);
}

TCheckOutModifyForm1::~TCheckOutModifyForm1() = default;

int TCheckOutModifyForm1::bankNo() const
{
    const QVariant key = ui->DBLookupComboBox1->KeyValue();
    return key.isValid() ? int(key.toLongLong()) : 0;
}

void TCheckOutModifyForm1::showBankAccount()
{
    ClientDataSet *banks = DM1->BankQuery1;
    // Unlike entry, a missing bank or row leaves the branch and account fields as they were.
    if (bankNo() <= 0 || !banks->Active() || !banks->Locate(QStringLiteral("BankNo"), bankNo()))
        return;
    ui->DBEdit1->setText(banks->FieldByName(QStringLiteral("ShobehName")).AsString());
    ui->DBEdit2->setText(banks->FieldByName(QStringLiteral("AccNum")).AsString());
    try {
        ui->Edit1->setText(IntToStr1(DM1->GetBankMojudi(bankNo())));
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

bool TCheckOutModifyForm1::load(int checkId)
{
    m_checkId = checkId;
    m_tafzili = 0;
    ui->DBLookupComboBox1->ListSource = DM1->BankQuery1;
    ui->DBLookupFrame12->DBLookupComboBox1->ListSource = DM1->CollQuery1;
    ui->DBLookupFrame11->DBLookupComboBox1->ListSource = DM1->MoienQuery2;
    if (!DM1->BankQuery1->Active())
        DM1->BankQuery1->Open();
    // The X pattern is set only when none is assigned, so an existing filter is kept.
    auto &pattern = DM1->CollQuery1->ParamByName(QStringLiteral("X"));
    if (!pattern.Assigned())
        pattern.setValue(QStringLiteral("%"));
    if (!DM1->CollQuery1->Active())
        DM1->CollQuery1->Open();
    int state = 0;
    {
        ClientDataSet *ds = DM1->ClientDataSet3;
        // The dataset is closed before its command and parameter change, because it is shared.
        ds->Close();
        ds->setCommandText(QStringLiteral("CheckOutForCorrection"));
        ds->ParamByName(QStringLiteral("CheckID")).setValue(checkId);
        ds->Open();
        // The guard closes the dataset on every exit, including the empty-result return.
        const auto closes = qScopeGuard([ds] { ds->Close(); });
        // No such cheque returns false, and Modify_Check then never shows the window.
        if (ds->IsEmpty())
            return false;
        const auto field = [ds](const char *name) -> Field & {
            return ds->FieldByName(QString::fromLatin1(name));
        };
        m_moien = field("CMoien").AsInteger();
        ui->DBLookupComboBox1->setKeyValue(field("BankNo").AsInteger());
        ui->Edit3->setText(field("CheckNum").AsString());
        ui->Edit4->setDate(field("PassDate").AsInteger());
        // The issue date is not shown for editing; it is sent back unchanged.
        m_issueDate = field("PDate").AsInteger();
        ui->Edit5->setValue(field("Cost").AsInt64());
        ui->Edit6->setText(field("Descr").AsString());
        m_sanadNum = field("SanadNum").AsInteger();
        state = field("State").AsInteger();
        m_asRead = field("AsRead").AsString();
    }
    showBankAccount();
    QString name;
    // The group is set first and the account list is reopened for that group, so setting m_moien
    // as the account key finds its row.
    DM1->GetMoienCollName(m_moien, name);
    ui->DBLookupFrame12->Edit1->setText(name);
    const int coll = DM1->GetCollOfMoien(m_moien);
    ui->DBLookupFrame12->DBLookupComboBox1->setKeyValue(coll);
    DM1->MoienQuery2->Close();
    DM1->MoienQuery2->ParamByName(QStringLiteral("Coll")).setValue(coll);
    DM1->MoienQuery2->Open();
    DM1->GetMoienName(m_moien, name);
    ui->DBLookupFrame11->Edit1->setText(name);
    ui->DBLookupFrame11->DBLookupComboBox1->setKeyValue(m_moien);
    // Account and amount become editable only when state is 0 and ChequeOwnsVoucher accepts the
    // voucher.
    const bool own = state == 0 && ChequeOwnsVoucher(m_sanadNum, true);
    ui->GroupBox1->setEnabled(own);
    ui->Edit5->setReadOnly(!own);
    return true;
}

void TCheckOutModifyForm1::Modify_Check(int CheckID)
{
    // The customer and bank lists are closed on every way out, whether loading fails, the user
    // cancels, or the save runs.
    const auto closes = qScopeGuard([] {
        DM1->CustomerQuery1->Close();
        DM1->BankQuery1->Close();
    });
    // The save runs only after an Accepted close, which only BitBtn1Click produces after
    // validation.
    if (!load(CheckID) || exec() != QDialog::Accepted)
        return;
    save();
}

void TCheckOutModifyForm1::save()
{
    // The enabled state of the box means the voucher may be rebuilt; it is sent as
    // SanadShuldModify.
    const bool rebuild = ui->GroupBox1->isEnabled();
    if (rebuild) {
        // The chosen account replaces the loaded one only when its key is positive; otherwise
        // m_moien keeps the value read at load.
        const qint64 chosen = ui->DBLookupFrame11->DBLookupComboBox1->KeyValue().toLongLong();
        if (chosen > 0)
            m_moien = int(chosen);
    }
    // Failures are handled inside saveGuarded, and its result is not checked here.
    saveGuarded([&] {
        DM1->call(u"ModifyCheckOut", {{u"CheckID", m_checkId},
                                      {u"BankNo", bankNo()},
                                      {u"Cost", QString::number(ui->Edit5->value())},
                                      {u"CheckNum", typedCode(ui->Edit3->text())},
                                      {u"PDate", m_issueDate},
                                      {u"PassDate", ui->Edit4->date()},
                                      {u"Descr", ui->Edit6->text()},
                                      {u"MoienNo", m_moien},
                                      {u"TafziliNo", m_tafzili},
                                      {u"SanadNum", m_sanadNum},
                                      {u"SanadShuldModify", rebuild},
                                      {u"AsRead", m_asRead}});
    });
}

void TCheckOutModifyForm1::DBLookupFrame11Exit()
{
    TDBLookupFrame1 *frame = ui->DBLookupFrame11;
    frame->Panel1Exit(frame->Panel1);
    try {
        DM1->SetMoienCode(frame->Panel1,
                          int(ui->DBLookupFrame12->DBLookupComboBox1->KeyValue().toLongLong()));
        // Leaving the box toward the cancel button skips SelectTafzili, so m_tafzili keeps its
        // previous value.
        if (QApplication::focusWidget() != ui->BitBtn2)
            m_tafzili = DM1->SelectTafzili(int(frame->DBLookupComboBox1->KeyValue().toLongLong()));
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

void TCheckOutModifyForm1::BitBtn1Click()
{
    // A figure refused as typed is stored as nothing.
    if (!figuresRead())
        return;
    if (!datesReal(this))
        return;
    // The checks run in order: bank; then group and account only while editable; then number. Only
    // the first missing field gets the focus.
    QWidget *missing = nullptr;
    if (bankNo() <= 0)
        missing = ui->DBLookupComboBox1;
    else if (ui->GroupBox1->isEnabled() &&
             ui->DBLookupFrame12->DBLookupComboBox1->KeyValue().toLongLong() <= 0)
        missing = ui->DBLookupFrame12->Edit1;
    else if (ui->GroupBox1->isEnabled() &&
             ui->DBLookupFrame11->DBLookupComboBox1->KeyValue().toLongLong() <= 0)
        missing = ui->DBLookupFrame11->Edit1;
    else if (ui->Edit3->text().trimmed().isEmpty())
        missing = ui->Edit3;
    if (missing) {
        ClientCreateError(ClientMessage::FillEverything);
        missing->setFocus();
        return;
    }
    // A zero due date gets no message; the edit commits what was typed and takes the focus.
    if (ui->Edit4->date() == 0) {
        ui->Edit4->commit();
        ui->Edit4->setFocus();
        return;
    }
    if (ui->Edit5->value() == 0) {
        ClientCreateError(ClientMessage::FillEverything);
        ui->Edit5->setFocus();
        return;
    }
    // When the number already exists for this bank, a false answer to ChequeExists stops here
    // without closing.
    if (DM1->CheckOutExist(bankNo(), ui->Edit3->text()) && !ClientCreateError(ClientMessage::ChequeExists))
        return;
    // A yes closes with Accepted, and Modify_Check then calls save().
    if (ClientCreateError(ClientMessage::SaveNamedQuestion, confirmText(ui->Edit3->text())))
        accept();
}

} // namespace korvalis
