/*
 * One class serves both a receipt and a payment, chosen by the constructor flag. The flag sets the
 * title, labels, cheque fields, Tab order and which amount takes percent keys. The counter-party
 * comes from an AccountLookups group and ledger pair, and the cash box or bank from
 * DBLookupFrame13 over DM1->Hesabha1; leaving either sets its detail account. Edit1 holds the
 * amount, Edit6 the paid part capped by Edit1, and Edit7 the discount. BitBtn1Click collects the
 * window into a PayEntry, lets payments::firstFailingCheck pick the first problem, posts through
 * PayPool, offers a slip and calls prepare again.
 */
#include "client/ledger/payments/payreceiptform.h"

#include "client/ledger/reports/accountlookups.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/focussteps.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"
#include "ui_payreceiptform.h"

#include <QApplication>
#include <QGroupBox>

namespace korvalis {

namespace {

// Returns an empty string for a closed or empty dataset. Callers pair it with receiptListEmpty so
// that an empty list fails even when the typed text is empty too.
QString currentText(ClientDataSet *ds, const char *field)
{
    if (!ds->Active() || ds->IsEmpty())
        return QString();
    return ds->FieldByName(QLatin1String(field)).AsString();
}

// A closed dataset counts as empty.
bool receiptListEmpty(ClientDataSet *ds)
{
    return !ds->Active() || ds->IsEmpty();
}

} // namespace

TPayReceiptForm::TPayReceiptForm(bool receipt, QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::PayReceiptForm>()), m_receipt(receipt)
{
    ui->setupUi(this);
    m_lookups =
        new AccountLookups(ui->GroupBox1, ui->party, 0, 0, "DBLookupFrame12", "DBLookupFrame11", true);
    TDBLookupFrame1 *ledger = m_lookups->ledger();
    // The wrapper runs the lookup's own exit handler first, so the ledger is resolved before
    // partyLedgerExit reads its moien.
    ledger->OnPanel1Exit = [this, resolve = ledger->OnPanel1Exit] {
        resolve();
        partyLedgerExit();
    };
    TDBLookupComboBox *cash = ui->DBLookupFrame13->DBLookupComboBox1;
    // cashMoien later reads Moien from Hesabha1's current row, the row this combo box selects.
    cash->ListSource = DM1->Hesabha1;
    cash->KeyField = QStringLiteral("Moien");
    cash->ListField = QStringLiteral("MoienName");
    ui->DBLookupFrame13->OnPanel1Exit = [this] { DBLookupFrame13Exit(); };
    // The counter-party's accounts and the cash box or bank, in order: a
    // frame moves in the Tab order as a whole.
    QList<QWidget *> order{m_lookups->group(), ledger, ui->DBLookupFrame13};
    // For a receipt, the cheque fields are hidden and Tab goes accounts, amount, paid,
    // description. For a payment, the amounts and description come first and the cheque number and
    // date last.
    if (receipt) {
        setWindowTitle(QStringLiteral("دريافت هاي متفرقه"));
        ui->GroupBox1->setTitle(QStringLiteral("شماره حساب پرداخت كننده"));
        ui->Label3->setText(QStringLiteral("واريز به:"));
        ui->Label_Edit6->setText(QStringLiteral("دريافت شده:"));
        for (QWidget *w : {static_cast<QWidget *>(ui->Label_Edit4), static_cast<QWidget *>(ui->Edit4),
                           static_cast<QWidget *>(ui->Label_Edit5), static_cast<QWidget *>(ui->Edit5)})
            w->hide();
        order << ui->Edit1 << ui->Edit6 << ui->Edit2;
    } else {
        order = QList<QWidget *>{ui->Edit1, ui->Edit6, ui->Edit2} + order +
                QList<QWidget *>{ui->Edit4, ui->Edit5};
    }
    // Each pair in the order Tab walks, so that a widget moved keeps its
    // successor (Qt moves the second widget alone), then the buttons.
    order << ui->BitBtn1 << ui->BitBtn2;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    (receipt ? ui->Edit1 : ui->Edit6)->setPercentKeys(true);
    ui->Edit1->setWordsLabel(ui->StaticText1);
    ui->Edit6->setWordsLabel(ui->StaticText1);
    ui->StaticText1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // StaticText2 holds the party balance: showPartyBalance shows it and amountsLeft hides it.
    ui->StaticText2->hide();
    ui->Edit3->setLayoutDirection(Qt::LeftToRight);
    ui->Edit7->setLayoutDirection(Qt::LeftToRight);
    // Any change of Edit1's text, including one made by the program, moves Edit6's ceiling.
    connect(ui->Edit1, &QLineEdit::textChanged, this, [this] { ui->Edit6->setCeiling(ui->Edit1->value()); });
    // The amounts follow what the user changes: the amount typed is paid in
    // full until the paid amount is typed, the discount is what that leaves.
    // Entering or leaving a field changes neither.
    connect(ui->Edit1, &MoneyEdit::valueEdited, this, [this](qint64 amount) { setPaid(amount); });
    connect(ui->Edit6, &MoneyEdit::valueEdited, this, &TPayReceiptForm::paidChanged);
    // focusChanged fires for the whole application, so focusMoved first checks that this window is
    // visible.
    connect(qApp, &QApplication::focusChanged, this, &TPayReceiptForm::focusMoved);
    // Leaving the two amounts runs before the next field is entered.
    for (QWidget *amount : {static_cast<QWidget *>(ui->Edit1), static_cast<QWidget *>(ui->Edit6)})
        onFocusLeaving(amount, this, [this](QWidget *now) {
            // Only a move to another field inside this window counts. Moving between the two
            // amounts, or into another window, leaves the amounts as they are.
            if (isVisible() && now != ui->Edit1 && now != ui->Edit6 && isAncestorOf(now))
                amountsLeft();
        });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TPayReceiptForm::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setEnterMovesFocus(true);
}

// The focus leaving the window as it closes reaches focusMoved no more: its
// fields go before the dialog hides.
TPayReceiptForm::~TPayReceiptForm()
{
    disconnect(qApp, &QApplication::focusChanged, this, &TPayReceiptForm::focusMoved);
}

// ---- showing and closing -------------------------------------------------------------

void TPayReceiptForm::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    prepare();
}

void TPayReceiptForm::prepare()
{
    if (DM1->DescrSize > 0)
        ui->Edit2->setMaxLength(DM1->DescrSize);
    // The amounts through their own clear(): the program's write runs no rule.
    ui->Edit1->clear();
    ui->Edit6->clear();
    for (QLineEdit *e : {ui->Edit7, ui->Edit3, ui->Edit4, static_cast<QLineEdit *>(ui->Edit5)})
        e->clear();
    // The paid field is capped at zero until an amount is typed.
    ui->Edit6->setCeiling(0);
    m_lookups->ledger()->Edit1->clear();
    // Only the party's detail account is reset. The cash box lookup keeps its text and CashTafzili
    // from the last entry.
    PartyTafzili = 0;
    ClientDataSet *groups = DM1->CollQuery1;
    groups->Close();
    // The group list is reopened with % as X on each prepare.
    groups->ParamByName(QStringLiteral("X")).setValue(QStringLiteral("%"));
    groups->Open();
    // Hesabha1 is opened only when closed, which keeps the current row that cashMoien reads.
    if (!DM1->Hesabha1->Active())
        DM1->Hesabha1->Open();
    // The cheque's number and date are typed only for a bank, the one the
    // window shows from its last use or none.
    if (!m_receipt) {
        // Empty lookup text counts as no account, even if Hesabha1 has a current row.
        const int moien = ui->DBLookupFrame13->Edit1->text().isEmpty() ? 0 : cashMoien();
        enableCheque(moien > 0 && DM1->MoienIsBank(moien));
    }
    if (m_receipt)
        m_lookups->group()->Edit1->setFocus();
    else
        ui->Edit1->setFocus();
}

void TPayReceiptForm::done(int result)
{
    DM1->CollQuery1->Close();
    DM1->MoienQuery2->Close();
    DM1->Hesabha1->Close();
    // A receipt closes MoienQuery1, while a payment only clears its filter.
    if (m_receipt)
        DM1->MoienQuery1->Close();
    else
        DM1->MoienQuery1->setFiltered(false);
    TBaseForm::done(result);
}

// ---- the accounts --------------------------------------------------------------------

int TPayReceiptForm::cashMoien() const
{
    ClientDataSet *ds = DM1->Hesabha1;
    return receiptListEmpty(ds) ? 0 : ds->FieldByName(QStringLiteral("Moien")).AsInteger();
}

int TPayReceiptForm::partyMoien() const
{
    return m_lookups->moien();
}

void TPayReceiptForm::partyLedgerExit()
{
    // Leaving toward Cancel skips choosing a detail account.
    if (ui->BitBtn2->hasFocus())
        return;
    PartyTafzili = partyMoien() > 0 ? DM1->SelectTafzili(partyMoien()) : 0;
}

void TPayReceiptForm::DBLookupFrame13Exit()
{
    TDBLookupFrame1 *frame = ui->DBLookupFrame13;
    // Panel1Exit runs before and after DM1->SetMoienCode, so the lookup is resolved again once its
    // panel has been changed.
    frame->Panel1Exit(frame->Panel1);
    DM1->SetMoienCode(frame->Panel1, 10);
    frame->Panel1Exit(frame->Panel1);
    const int moien = frame->Edit1->text().isEmpty() ? 0 : cashMoien();
    // With focus on Cancel, CashTafzili keeps its earlier value, and the balance below uses it.
    if (!ui->BitBtn2->hasFocus())
        CashTafzili = moien > 0 ? DM1->SelectTafzili(moien) : 0;
    qint64 balance = moien > 0 ? DM1->GetMandeh(moien, CashTafzili) : 0;
    // A payment shows a negative balance as 0. For a balance of -300 the window shows 0, and
    // firstFailingCheck then refuses any nonzero payment from a cash box that isn't a bank.
    if (!m_receipt && balance < 0)
        balance = 0;
    ui->Edit3->setText(IntToStr1(balance));
    if (!m_receipt)
        enableCheque(moien > 0 && DM1->MoienIsBank(moien));
}

void TPayReceiptForm::enableCheque(bool bank)
{
    for (QWidget *w : {static_cast<QWidget *>(ui->Label_Edit4), static_cast<QWidget *>(ui->Edit4),
                       static_cast<QWidget *>(ui->Label_Edit5), static_cast<QWidget *>(ui->Edit5)})
        w->setEnabled(bank);
    // Disabled cheque fields are also emptied.
    if (!bank) {
        ui->Edit4->clear();
        ui->Edit5->clear();
    }
}

// ---- the amounts ---------------------------------------------------------------------

void TPayReceiptForm::paidChanged()
{
    // Discount is amount minus paid, and 0 while paid is empty. Amount 1000 and paid 800 give 200.
    const qint64 discount = ui->Edit6->text().isEmpty() ? 0 : ui->Edit1->value() - ui->Edit6->value();
    ui->Edit7->setText(IntToStr1(discount));
}

void TPayReceiptForm::setPaid(qint64 paid)
{
    // The ceiling is set to the amount before paid is written.
    ui->Edit6->setCeiling(ui->Edit1->value());
    ui->Edit6->setValue(paid);
    paidChanged();
}

void TPayReceiptForm::amountsLeft()
{
    // Paid plus the shown discount must equal the amount. Paid 800 and discount 150 against amount
    // 1000 sum to 950, so paid becomes 1000 and the discount 0.
    if (ui->Edit6->value() + StrToInt1(ui->Edit7->text()) != ui->Edit1->value())
        setPaid(ui->Edit1->value());
    ui->StaticText2->hide();
}

void TPayReceiptForm::focusMoved(QWidget *old, QWidget *now)
{
    if (!isVisible())
        return;
    const auto inAmounts = [this](QWidget *w) { return w == ui->Edit1 || w == ui->Edit6; };
    // Entering the paid field selects its text, so typing replaces it.
    if (now == ui->Edit6)
        ui->Edit6->selectAll();
    // For a receipt, the party balance is shown on entering the amounts from outside, not on moves
    // between Edit1 and Edit6.
    if (inAmounts(now) && !inAmounts(old) && m_receipt)
        showPartyBalance();
}

void TPayReceiptForm::showPartyBalance()
{
    if (partyMoien() <= 0)
        return;
    try {
        // The balance is asked with detail account 0, not with PartyTafzili.
        ui->StaticText2->setText(balanceText(DM1->GetMandeh(partyMoien(), 0)));
        ui->StaticText2->show();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

// ---- confirming ----------------------------------------------------------------------

payments::PayEntry TPayReceiptForm::entry() const
{
    payments::PayEntry e;
    e.receipt = m_receipt;
    e.amount = ui->Edit1->value();
    e.collText = m_lookups->group()->Edit1->text();
    e.collCurrent = currentText(DM1->CollQuery1, "CollName");
    e.collListEmpty = receiptListEmpty(DM1->CollQuery1);
    e.moienText = m_lookups->ledger()->Edit1->text();
    e.moienCurrent = currentText(DM1->MoienQuery2, "MoienName");
    e.moienListEmpty = receiptListEmpty(DM1->MoienQuery2);
    e.counterColl = m_lookups->coll();
    e.cashText = ui->DBLookupFrame13->Edit1->text();
    e.cashCurrent = currentText(DM1->Hesabha1, "MoienName");
    e.cashListEmpty = receiptListEmpty(DM1->Hesabha1);
    // Payment-only fields keep their PayEntry defaults for a receipt, because firstFailingCheck
    // returns before reading them.
    if (!m_receipt) {
        e.cashIsBank = cashMoien() > 0 && DM1->MoienIsBank(cashMoien());
        // The balance checked is the one displayed in Edit3, negative values already shown as 0,
        // not a fresh query.
        e.shownBalance = StrToInt1(ui->Edit3->text());
        e.chequeEnabled = ui->Edit4->isEnabled();
        e.chequeNum = ui->Edit4->text();
        e.chequeDateValid = ui->Edit5->date() != 0;
    }
    return e;
}

void TPayReceiptForm::BitBtn1Click()
{
    // A figure refused as typed is stored as nothing.
    if (!figuresRead())
        return;
    if (!datesReal(this))
        return;
    using payments::PayField;
    const payments::PayEntry e = entry();
    switch (payments::firstFailingCheck(e)) {
    case PayField::None:
        break;
    case PayField::Amount:
        ClientCreateError(ClientMessage::FillEverything);
        ui->Edit1->setFocus();
        return;
    case PayField::Coll:
        ClientCreateError(ClientMessage::FillEverything);
        m_lookups->group()->Edit1->setFocus();
        return;
    case PayField::Moien:
        ClientCreateError(ClientMessage::FillEverything);
        m_lookups->ledger()->Edit1->setFocus();
        return;
    case PayField::Cash:
        ClientCreateError(ClientMessage::FillEverything);
        ui->DBLookupFrame13->Edit1->setFocus();
        return;
    case PayField::ChequeNum:
        ClientCreateError(ClientMessage::FillEverything);
        ui->Edit4->setFocus();
        return;
    // A missing cheque date shows no message, and focus goes to the cheque number field.
    case PayField::ChequeDate:
        ui->Edit4->setFocus();
        return;
    case PayField::Balance:
        // The message names the cash box text, but focus goes to the group lookup.
        ClientCreateError(ClientMessage::NotEnoughStockOrBalance, e.cashText);
        m_lookups->group()->Edit1->setFocus();
        return;
    case PayField::BankPayer:
        ClientCreateError(ClientMessage::CannotUseGroup, e.collText);
        m_lookups->group()->Edit1->setFocus();
        return;
    }
    if (!ClientCreateError(ClientMessage::SaveQuestion))
        return;
    // An empty paid field means paid in full. Amount 1000 with paid empty gives paid 1000 and
    // discount 0; with paid 800 the discount is 200.
    const qint64 paid = ui->Edit6->text().isEmpty() ? e.amount : ui->Edit6->value();
    const qint64 discount = e.amount - paid;
    const QString chequeNum = e.chequeEnabled ? e.chequeNum : QString();
    const int chequeDate = e.chequeEnabled ? ui->Edit5->date() : 0;
    int sanad = 0;
    const bool saved = saveGuarded([&] {
        // A receipt sends from the party to the cash box with Takhfif +discount and no cheque. A
        // payment sends from the cash box to the party with Takhfif -discount and the cheque when
        // enabled. Both ask for a new voucher and keep its number for the slip.
        if (m_receipt)
            sanad = DM1->PayPool({.SenderMoien = m_lookups->moien(),
                                  .SenderTafzili = PartyTafzili,
                                  .RecieverMoien = cashMoien(),
                                  .RecieverTafzili = CashTafzili,
                                  .Cost = paid,
                                  .Takhfif = discount,
                                  .CheckNum = QString(),
                                  .CheckDate = 0,
                                  .Descr = ui->Edit2->text(),
                                  .CheckEnable = true,
                                  .SanadNum = -1});
        else
            sanad = DM1->PayPool({.SenderMoien = cashMoien(),
                                  .SenderTafzili = CashTafzili,
                                  .RecieverMoien = m_lookups->moien(),
                                  .RecieverTafzili = PartyTafzili,
                                  .Cost = paid,
                                  .Takhfif = -discount,
                                  .CheckNum = chequeNum,
                                  .CheckDate = chequeDate,
                                  .Descr = ui->Edit2->text(),
                                  .CheckEnable = true,
                                  .SanadNum = -1});
    });
    if (!saved)
        return;
    // The slip reads the fields before prepare empties them.
    printSlip(sanad);
    prepare();
}

void TPayReceiptForm::printSlip(int sanad)
{
    const QString what = m_receipt ? QStringLiteral("دريافت وجه") : QStringLiteral("پرداخت وجه");
    const QString amount = ui->Edit1->text();
    const QString forText = ui->Edit2->text();
    const QString party = m_lookups->ledger()->Edit1->text();
    const QString chequeNum = m_receipt ? QString() : ui->Edit4->text();
    // A payment whose date field is disabled passes date 0.
    const int chequeDate = m_receipt || !ui->Edit5->isEnabled() ? 0 : ui->Edit5->date();
    try {
        // The slip window opens only when the question is confirmed. A payment prints the cheque
        // by voucher either way, and errors here are logged without stopping prepare.
        if (ClientCreateError(ClientMessage::PrintReceiptQuestion, what))
            Windows().use(QStringLiteral("TPrintPayForm"), [&](QDialog &d) {
                QMetaObject::invokeMethod(&d, "PrintPay", Q_ARG(QString, amount), Q_ARG(QString, forText),
                                          Q_ARG(QString, party), Q_ARG(QString, chequeNum), Q_ARG(int, sanad),
                                          Q_ARG(int, chequeDate), Q_ARG(bool, !m_receipt));
            });
        if (!m_receipt)
            DM1->PrintCheckBySanad(sanad);
    } catch (const std::exception &ex) {
        AddException(QString::fromUtf8(ex.what()));
    }
}

} // namespace korvalis
