/*
 * Posts outgoing or incoming transfers (havaleh) in one window, with the mode fixed by the
 * constructor's flag. Outgoing mode shows the source account's balance and the cheque fields;
 * incoming mode hides them. prepare either clears the form for a new entry or, in EditMode,
 * reopens the party and account lists so that their current rows match the names already filled
 * in. Confirming reads the figures and dates, gathers an entry, checks it with
 * payments::firstFailingCheck, asks the user, then saves and prepares again. partyId and
 * accountMoien read the lookups' current rows, so they hold only after an exit step or prepare has
 * made the right row current.
 */
#include "client/ledger/payments/havalehform.h"

#include "client/ledger/cheques/chequecalls.h"
#include "client/parts/edits/dateedit.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "ui_havalehform.h"

namespace korvalis {

namespace {

// The banks offered: the incoming and outgoing lists differ in order, and the outgoing list has
// one more.
const char16_t *const kBanksIn[] = {u"صادرات", u"كشاورزي", u"ملي", u"ملت", u"رفاه كارگران", u"تجارت", u"سپه"};
const char16_t *const kBanksOut[] = {u"ملي", u"صادرات",  u"ملت",          u"تجارت",
                                     u"سپه", u"كشاورزي", u"رفاه كارگران", u"قرضالحسنه بسيجيان"};

bool listEmpty(ClientDataSet *ds)
{
    // A closed list counts as empty, so no field is read from a list that is not open.
    return !ds->Active() || ds->IsEmpty();
}

} // namespace

THavalehForm::THavalehForm(bool outgoing, QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::HavalehForm>()), m_outgoing(outgoing)
{
    ui->setupUi(this);
    TDBLookupComboBox *party = ui->DBLookupFrame11->DBLookupComboBox1;
    party->ListSource = DM1->CustomerQuery1;
    party->KeyField = QStringLiteral("CID");
    party->ListField = QStringLiteral("CName");
    ui->DBLookupFrame11->OnPanel1Exit = [this] { DBLookupFrame11Exit(); };
    TDBLookupComboBox *account = ui->DBLookupFrame12->DBLookupComboBox1;
    account->ListSource = DM1->Hesabha1;
    account->KeyField = QStringLiteral("Moien");
    account->ListField = QStringLiteral("MoienName");
    ui->DBLookupFrame12->OnPanel1Exit = [this] { DBLookupFrame12Exit(); };
    if (outgoing) {
        setWindowTitle(QStringLiteral("ارسال حواله"));
        ui->Label1->setText(QStringLiteral("گيرنده حواله:"));
        ui->Label2->setText(QStringLiteral("برداشت از:"));
        for (const char16_t *b : kBanksOut)
            ui->ComboBox1->addItem(QString::fromUtf16(b));
    } else {
        ui->GroupBox1->setTitle(QString());
        // Incoming transfers hide the balance and the cheque number and date.
        for (QWidget *w : {static_cast<QWidget *>(ui->Label_Edit6), static_cast<QWidget *>(ui->Edit6),
                           static_cast<QWidget *>(ui->Label_Edit7), static_cast<QWidget *>(ui->Edit7),
                           static_cast<QWidget *>(ui->Label_Edit8), static_cast<QWidget *>(ui->Edit8)})
            w->hide();
        for (const char16_t *b : kBanksIn)
            ui->ComboBox1->addItem(QString::fromUtf16(b));
    }
    ui->Edit1->setLayoutDirection(Qt::LeftToRight);
    ui->Edit6->setLayoutDirection(Qt::LeftToRight);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &THavalehForm::BitBtn1Click);
    // Cancelling an incoming transfer clears the form before closing; an outgoing one keeps its
    // values for the next show.
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] {
        if (!m_outgoing)
            prepare();
        reject();
    });
    connect(ui->SpeedButton1, &QPushButton::clicked, this,
            [] { Windows().show(QStringLiteral("THavalehRptForm1")); });
    setEnterMovesFocus(true);
}

THavalehForm::~THavalehForm() = default;

void THavalehForm::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    prepare();
}

void THavalehForm::prepare()
{
    // Cleared on every prepare; save works it out again from the party.
    CustomerTafzili = 0;
    // A size of 0 or less leaves the description's length limit as it was.
    if (DM1->DescrSize > 0)
        ui->Edit5->setMaxLength(DM1->DescrSize);
    if (EditMode) {
        // The party and the account as the list filled them in: their rows
        // become the lookups' current rows, so that confirming at once
        // posts to them.
        const QString party = ui->DBLookupFrame11->Edit1->text();
        ClientDataSet *parties = DM1->CustomerQuery1;
        parties->Close();
        // Reopened with the box's name, so the list holds that party and Locate can make its row
        // current.
        parties->ParamByName(QStringLiteral("X")).setValue(party);
        parties->Open();
        parties->Locate(QStringLiteral("CName"), party);
        ClientDataSet *accounts = DM1->Hesabha1;
        accounts->Close();
        accounts->ParamByName(QStringLiteral("X")).setValue(QStringLiteral("%"));
        accounts->Open();
        ui->DBLookupFrame12->Edit1->setText(EditAccountName);
        accounts->Locate(QStringLiteral("MoienName"), EditAccountName);
        // The detail account is the one already in AccountTafzili and is not chosen again; the
        // cheque fields keep the values the list filled in.
        if (m_outgoing) {
            const int moien = accountMoien();
            ui->Edit6->setText(IntToStr1(moien > 0 ? DM1->GetMandeh(moien, AccountTafzili) : 0));
            enableCheque(moien > 0 && DM1->MoienIsBank(moien), true);
        }
    } else {
        // A new entry starts with no detail account.
        AccountTafzili = 0;
        ui->DBLookupFrame11->Edit1->clear();
        // The amount through its own clear(): the program's write runs no rule.
        ui->Edit3->clear();
        for (QLineEdit *e : {ui->Edit1, static_cast<QLineEdit *>(ui->Edit2), ui->Edit4, ui->Edit6, ui->Edit7,
                             static_cast<QLineEdit *>(ui->Edit8)})
            e->clear();
        // The outgoing mode keeps the last account, so its balance and cheque state are worked out
        // again below.
        if (!m_outgoing)
            ui->DBLookupFrame12->Edit1->clear();
        if (!DM1->Hesabha1->Active())
            DM1->Hesabha1->Open();
        // The cheque's number and date are typed only for a bank, the one
        // the window shows from its last use or none.
        if (m_outgoing) {
            const int moien = accountMoien();
            enableCheque(moien > 0 && DM1->MoienIsBank(moien), true);
        }
    }
    ui->DBLookupFrame11->Edit1->setFocus();
}

// ---- the party and the account ---------------------------------------------------------

int THavalehForm::partyId() const
{
    ClientDataSet *ds = DM1->CustomerQuery1;
    // The list's current row, not the box text: 0 only when the list is closed or empty.
    return listEmpty(ds) ? 0 : ds->FieldByName(QStringLiteral("CID")).AsInteger();
}

int THavalehForm::accountMoien() const
{
    ClientDataSet *ds = DM1->Hesabha1;
    // An empty account box gives 0 even while the list has a current row.
    return listEmpty(ds) || ui->DBLookupFrame12->Edit1->text().isEmpty()
               ? 0
               : ds->FieldByName(QStringLiteral("Moien")).AsInteger();
}

void THavalehForm::DBLookupFrame11Exit()
{
    TDBLookupFrame1 *frame = ui->DBLookupFrame11;
    QString name;
    // The typed text is replaced by the name the server returns for it; an empty answer leaves the
    // text as typed.
    DM1->GetCustomerName(frame->Edit1->text(), name);
    if (!name.isEmpty())
        frame->Edit1->setText(name);
    frame->Panel1Exit(frame->Panel1);
    const QString text = frame->Edit1->text();
    ClientDataSet *parties = DM1->CustomerQuery1;
    const bool current =
        !listEmpty(parties) && parties->FieldByName(QStringLiteral("CName")).AsString() == text;
    // Outgoing needs the list's current row to carry the box's name, and shows "0" otherwise;
    // incoming needs text and a party id, and otherwise leaves Edit1 as it was.
    if (m_outgoing ? current : !text.isEmpty() && partyId() > 0)
        ui->Edit1->setText(balanceText(DM1->CustomerCharge(partyId())));
    else if (m_outgoing)
        ui->Edit1->setText(QStringLiteral("0"));
}

void THavalehForm::DBLookupFrame12Exit()
{
    TDBLookupFrame1 *frame = ui->DBLookupFrame12;
    frame->Panel1Exit(frame->Panel1);
    DM1->SetMoienCode(frame->Panel1, 10);
    frame->Panel1Exit(frame->Panel1);
    // An incoming transfer has no source balance, detail account or cheque.
    if (!m_outgoing)
        return;
    const int moien = accountMoien();
    // When the exit comes from pressing cancel, no detail account is chosen, so leaving does not
    // go through SelectTafzili.
    if (!ui->BitBtn2->hasFocus())
        AccountTafzili = moien > 0 ? DM1->SelectTafzili(moien) : 0;
    ui->Edit6->setText(IntToStr1(moien > 0 ? DM1->GetMandeh(moien, AccountTafzili) : 0));
    // keepValues false: a newly chosen account that is not a bank clears the cheque number and
    // date.
    enableCheque(moien > 0 && DM1->MoienIsBank(moien), false);
}

void THavalehForm::enableCheque(bool bank, bool keepValues)
{
    for (QWidget *w : {static_cast<QWidget *>(ui->Label_Edit7), static_cast<QWidget *>(ui->Edit7),
                       static_cast<QWidget *>(ui->Label_Edit8), static_cast<QWidget *>(ui->Edit8)})
        w->setEnabled(bank);
    if (!bank && !keepValues) {
        ui->Edit7->clear();
        ui->Edit8->clear();
    }
}

// ---- confirming ------------------------------------------------------------------------

payments::HavalehEntry THavalehForm::entry() const
{
    payments::HavalehEntry e;
    e.outgoing = m_outgoing;
    // A snapshot of the form for the rule check; the cheque, bank-account and balance fields are
    // filled only for outgoing transfers.
    e.partyListEmpty = listEmpty(DM1->CustomerQuery1);
    e.dateValid = ui->Edit2->date() != 0;
    e.amount = ui->Edit3->value();
    e.bankName = ui->ComboBox1->currentText();
    e.branch = ui->Edit4->text();
    e.accountText = ui->DBLookupFrame12->Edit1->text();
    if (m_outgoing) {
        e.chequeEnabled = ui->Edit7->isEnabled();
        e.chequeNum = ui->Edit7->text();
        e.chequeDateValid = ui->Edit8->date() != 0;
        e.accountIsBank = accountMoien() > 0 && DM1->MoienIsBank(accountMoien());
        e.shownBalance = StrToInt1(ui->Edit6->text());
    }
    return e;
}

void THavalehForm::BitBtn1Click()
{
    // A figure refused as typed is stored as nothing.
    if (!figuresRead())
        return;
    // Stops when a typed date is not a real date.
    if (!datesReal(this))
        return;
    using payments::HavalehField;
    const payments::HavalehEntry e = entry();
    const HavalehField failed = payments::firstFailingCheck(e);
    // Indexed by int(failed), so its entries follow the order of the HavalehField values; a change
    // to that enum needs the same change here.
    QWidget *const focus[] = {
        nullptr,   ui->DBLookupFrame11->Edit1, ui->Edit2, ui->Edit3, ui->ComboBox1,
        ui->Edit4, ui->DBLookupFrame12->Edit1, ui->Edit7, ui->Edit8, ui->DBLookupFrame12->Edit1};
    if (failed != HavalehField::None) {
        // A balance failure names the account, date failures only move the focus, and every other
        // failure asks for all fields.
        if (failed == HavalehField::Balance)
            ClientCreateError(ClientMessage::NotEnoughStockOrBalance, e.accountText);
        else if (failed != HavalehField::Date && failed != HavalehField::ChequeDate)
            ClientCreateError(ClientMessage::FillEverything);
        focus[int(failed)]->setFocus();
        return;
    }
    // Stops when the user declines the save question.
    if (!ClientCreateError(ClientMessage::SaveQuestion))
        return;
    // prepare runs only when the save reports success, so a failed save keeps what was typed.
    if (saveGuarded([this] { save(); }))
        prepare();
}

void THavalehForm::save()
{
    const int cid = partyId();
    // Worked out at save time from the party's id and posted as CTafziliNO.
    CustomerTafzili = NaghdiOrAmaniCustomer(cid, true);
    // Cheque data is sent only for an outgoing transfer whose cheque fields are enabled (a bank
    // account); otherwise an empty number and date 0 are sent.
    const bool cheque = m_outgoing && ui->Edit7->isEnabled();
    const QString chequeNum = cheque ? ui->Edit7->text() : QString();
    const int chequeDate = cheque ? ui->Edit8->date() : 0;
    const qint64 amount = ui->Edit3->value();
    const int date = ui->Edit2->date();
    const QString descr = ui->Edit5->text();
    const QString bank = ui->ComboBox1->currentText();
    const QString branch = ui->Edit4->text();
    const int moien = accountMoien();
    // Incoming transfers post no detail account for the account side.
    const int tafzili = m_outgoing ? AccountTafzili : 0;
    if (EditMode) {
        // HInOut is true for an incoming transfer, and the amount is sent as text.
        DM1->call(u"UpdateHavaleh", {{u"HNO", EditHNo},
                                     {u"CID", cid},
                                     {u"Cost", QString::number(amount)},
                                     {u"Date1", date},
                                     {u"Descr", descr},
                                     {u"BankName", bank},
                                     {u"SHobehName", branch},
                                     {u"MoienNo", moien},
                                     {u"TafziliNo", tafzili},
                                     {u"CheckNum", chequeNum},
                                     {u"CheckDate", chequeDate},
                                     {u"CTafziliNO", CustomerTafzili},
                                     {u"HInOut", !m_outgoing},
                                     {u"SanadNum1", EditSanadNum}});
        // Cleared so the next confirm creates a new transfer; an open transfer list is reopened so
        // it shows the update.
        EditMode = false;
        if (DM1->HavalehQuery1->Active()) {
            DM1->HavalehQuery1->Close();
            DM1->HavalehQuery1->Open();
        }
    } else if (m_outgoing) {
        DM1->CreateNewHavalehOut({.CID = cid,
                                  .Cost = amount,
                                  .Date1 = date,
                                  .Descr = descr,
                                  .BankName = bank,
                                  .SHobehName = branch,
                                  .MoienNo = moien,
                                  .TafziliNo = tafzili,
                                  .CheckNum = chequeNum,
                                  .CheckDate = chequeDate,
                                  .CTafziliNO = CustomerTafzili});
    } else {
        // Incoming transfers carry no cheque, and TafziliNo is always 0.
        DM1->CreateNewHavalehin({.CID = cid,
                                 .Cost = amount,
                                 .Date1 = date,
                                 .Descr = descr,
                                 .BankName = bank,
                                 .SHobehName = branch,
                                 .MoienNo = moien,
                                 .TafziliNo = 0,
                                 .CTafziliNO = CustomerTafzili});
    }
}

} // namespace korvalis
