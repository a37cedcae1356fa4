/*
 * Runs a modal transfer between two ledger accounts. Pay or setFace decides which sides are fixed
 * and whether the cheque panel shows. prepare empties the window on every show and after each
 * save, and BitBtn1Click checks the entry, shows a balance forecast inside the save question and
 * posts through DM1->PayPool. Each PaySide holds one side's group, ledger and detail account, and
 * choosing the sender reruns sourceChosen to switch the cheque fields. BitBtn3Click loads an
 * existing voucher and stores its number in EditSanadNum, so the next save sends that number to
 * PayPool instead of -1.
 */
#include "client/ledger/payments/payform3.h"

#include "client/ledger/payments/payside.h"
#include "client/parts/edits/dateedit.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "ui_payform3.h"

#include <QScopeGuard>

namespace korvalis {

TPayForm3::TPayForm3(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::PayForm3>())
{
    ui->setupUi(this);
    // Only the sender gets OnChosen, because only the source side decides whether the cheque
    // number and date are enabled.
    m_receiver = new PaySide(ui->DBLookupFrame11, ui->Edit3, ui->Label9, this);
    m_sender = new PaySide(ui->DBLookupFrame12, ui->Edit4, ui->Label10, this);
    m_sender->OnChosen = [this] { sourceChosen(); };
    ui->Edit1->setWordsLabel(ui->StaticText1);
    ui->StaticText1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui->Edit3->setLayoutDirection(Qt::LeftToRight);
    ui->Edit4->setLayoutDirection(Qt::LeftToRight);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TPayForm3::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TPayForm3::BitBtn3Click);
    setEnterMovesFocus(true);
}

TPayForm3::~TPayForm3() = default;

bool TPayForm3::Pay(int UpperColl, int LowerColl, int UpperMoien, int LowerMoien, int UpperTafzili,
                    int LowerTafzili, const QString &UpperLabel, const QString &LowerLabel,
                    const QString &Caption, bool Cheque)
{
    setFace({UpperColl, LowerColl, UpperMoien, LowerMoien, UpperTafzili, LowerTafzili, UpperLabel, LowerLabel,
             Caption, Cheque});
    // exec shows the window, so showEvent runs prepare again after the one setFace already ran.
    return exec() == QDialog::Accepted;
}

void TPayForm3::setFace(const payments::PayArgs &args)
{
    m_receiver->coll = args.receiverColl;
    m_sender->coll = args.senderColl;
    // A sender ledger of zero means the operator picks it, and payFace then decides the cheque
    // panel from the group instead of from this test.
    const bool fixedBank = args.senderMoien != 0 && DM1->MoienIsBank(args.senderMoien);
    const payments::PayFace face = payments::payFace(args, fixedBank);
    ui->DBLookupFrame11->setEnabled(face.destinationEnabled);
    ui->DBLookupFrame12->setEnabled(face.sourceEnabled);
    // A disabled side keeps the account given here, since prepare clears only enabled sides.
    if (!face.destinationEnabled)
        m_receiver->fix(args.receiverMoien, args.receiverTafzili);
    if (!face.sourceEnabled)
        m_sender->fix(args.senderMoien, args.senderTafzili);
    ui->Panel4->setVisible(face.chequePanel);
    // The window fits its rows: the spare height of a window made for the
    // cheque row would otherwise open an empty band between the amount and
    // the description when the row is hidden.
    resize(width(), sizeHint().height());
    ui->Label4->setText(args.toLabel);
    ui->Label6->setText(args.fromLabel);
    setWindowTitle(args.caption);
    // FixedAccount keeps the amount, description and both ledger texts across prepare, and makes a
    // successful save close the window.
    FixedAccount = face.fixedAccount;
    sourceChosen();
    prepare();
}

void TPayForm3::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // Every show resets the window and sets EditSanadNum back to -1, so a reused window never
    // carries over a correction.
    prepare();
}

void TPayForm3::prepare()
{
    if (DM1->DescrSize > 0)
        ui->Edit2->setMaxLength(DM1->DescrSize);
    // -1 asks PayPool for a new voucher; BitBtn3Click replaces it with the chosen voucher number
    // until the next prepare.
    EditSanadNum = -1;
    for (PaySide *side : {m_receiver, m_sender})
        if (side->frame()->isEnabled())
            side->clear();
    if (!FixedAccount) {
        ui->Edit1->clear();
        ui->Edit2->clear();
        ui->Edit3->clear();
        ui->Edit4->clear();
    }
    ui->Edit5->clear();
    ui->Edit6->clear();
    sourceChosen();
    ui->Edit1->setFocus();
}

void TPayForm3::sourceChosen()
{
    // A moien of zero means no account is chosen yet, so the bank test runs only for a real one.
    const bool bank = m_sender->moien > 0 && DM1->MoienIsBank(m_sender->moien);
    // Focus is read before the fields are disabled, because a disabled Edit5 loses focus.
    const bool hadFocus = ui->Edit5->hasFocus();
    for (QWidget *w : {static_cast<QWidget *>(ui->Label7), static_cast<QWidget *>(ui->Edit5),
                       static_cast<QWidget *>(ui->Label8), static_cast<QWidget *>(ui->Edit6)})
        w->setEnabled(bank);
    // Focus leaves a cheque number field that has just been disabled and moves to OK. When a bank
    // is chosen while OK has focus and the panel shows, focus moves to the cheque number.
    if (!bank && hadFocus)
        ui->BitBtn1->setFocus();
    else if (bank && ui->Panel4->isVisible() && ui->BitBtn1->hasFocus())
        ui->Edit5->setFocus();
}

bool TPayForm3::chequeOffered() const
{
    // isHidden is true only for an explicit hide, so the panel counts as offered even before the
    // window is shown.
    return !ui->Panel4->isHidden() && ui->Edit5->isEnabled();
}

payments::ForecastSide TPayForm3::forecastSide(const PaySide &side, int sign) const
{
    payments::ForecastSide f;
    f.coll = side.coll;
    // Only groups 10 and 40 or customer ledgers get a forecast line. Other sides return
    // unannounced, with no title or balance.
    f.announced = side.coll == 10 || side.coll == 40 || DM1->MoienIsCustomer(side.moien);
    if (!f.announced)
        return f;
    f.title = side.title();
    // sign is +1 for the receiver and -1 for the sender. With a balance of 500 and an amount of
    // 200, the receiver forecasts 700 and the sender 300.
    f.newBalance = DM1->GetMandeh(side.moien, side.tafzili) + sign * ui->Edit1->value();
    return f;
}

void TPayForm3::BitBtn1Click()
{
    // A figure refused as typed is stored as nothing.
    if (!figuresRead())
        return;
    if (!datesReal(this))
        return;
    const qint64 amount = ui->Edit1->value();
    if (amount == 0) {
        ClientCreateError(ClientMessage::FillEverything);
        ui->Edit1->setFocus();
        return;
    }
    // If either ledger is missing, focus goes to the receiver lookup, even when the sender is the
    // empty one.
    if (m_receiver->moien == 0 || m_sender->moien == 0) {
        ClientCreateError(ClientMessage::FillEverything);
        ui->DBLookupFrame11->Edit1->setFocus();
        return;
    }
    // Cheque number and a nonzero date are required only when the panel isn't hidden and the
    // source is a bank.
    const bool cheque = chequeOffered();
    if (cheque && ui->Edit5->text().isEmpty()) {
        ClientCreateError(ClientMessage::FillEverything);
        ui->Edit5->setFocus();
        return;
    }
    if (cheque && ui->Edit6->date() == 0) {
        ClientCreateError(ClientMessage::FillEverything);
        ui->Edit6->setFocus();
        return;
    }
    QString forecast;
    // A failing forecast is only logged, and the save question is then asked with an empty
    // forecast text.
    try {
        forecast = payments::payForecast(forecastSide(*m_receiver, 1), forecastSide(*m_sender, -1),
                                         !ui->Panel4->isHidden());
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    if (!MB->CreateError(SharedMessage::SaveQuestion, forecast))
        return;
    const bool saved = saveGuarded([&] {
        // Takhfif is always 0 here. Without a cheque the number is empty and the date is 0.
        DM1->PayPool({.SenderMoien = m_sender->moien,
                      .SenderTafzili = m_sender->tafzili,
                      .RecieverMoien = m_receiver->moien,
                      .RecieverTafzili = m_receiver->tafzili,
                      .Cost = amount,
                      .Takhfif = 0,
                      .CheckNum = cheque ? ui->Edit5->text() : QString(),
                      .CheckDate = cheque ? ui->Edit6->date() : 0,
                      .Descr = ui->Edit2->text(),
                      .CheckEnable = cheque,
                      .SanadNum = EditSanadNum});
    });
    // A failed save leaves every field as typed, so the operator can retry.
    if (!saved)
        return;
    // A fixed-account face closes with Accepted after one posting, which is what Pay returns.
    prepare();
    if (FixedAccount)
        accept();
}

// ---- correcting ----------------------------------------------------------------------

void TPayForm3::BitBtn3Click()
{
    int sanad = -1;
    Windows().use(QStringLiteral("TSelectSanadForm1"), [&](QDialog &d) {
        QMetaObject::invokeMethod(&d, "getSanadNum", Q_RETURN_ARG(int, sanad), Q_ARG(int, m_receiver->coll),
                                  Q_ARG(int, m_sender->coll), Q_ARG(int, 2), Q_ARG(int, 10),
                                  Q_ARG(bool, true));
    });
    // Zero or a negative value means nothing was chosen, and the window is reset, dropping any
    // earlier correction number.
    if (sanad <= 0) {
        prepare();
        return;
    }
    try {
        // EditSanadNum changes only when both rows load. If only the debit row loads, its fields
        // stay filled and the old number is kept.
        if (loadVoucher(sanad))
            EditSanadNum = sanad;
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
        ClientCreateError(ClientMessage::CannotSave);
    }
}

bool TPayForm3::loadVoucher(int sanad)
{
    ClientDataSet *ds = DM1->ClientDataSet1;
    // The guard closes the shared dataset on every exit from this method, exceptions included.
    const auto closes = qScopeGuard([ds] { ds->Close(); });
    // Each row fills the amount and description, so the credit row's values are the ones left. A
    // stored cost of -200 shows as 200. A fixed side keeps its own account.
    const auto row = [&](const char *statement, PaySide *side) {
        ds->Close();
        ds->setCommandText(QString::fromLatin1(statement));
        ds->ParamByName(QStringLiteral("SanadNum")).setValue(sanad);
        ds->Open();
        if (ds->IsEmpty())
            return false;
        const int moien = ds->FieldByName(QStringLiteral("Moien")).AsInteger();
        const qint64 cost = ds->FieldByName(QStringLiteral("Cost")).AsInt64();
        const QString descr = ds->FieldByName(QStringLiteral("Descr")).AsString();
        ds->Close();
        if (side->frame()->isEnabled())
            side->chooseAccount(moien);
        ui->Edit1->setValue(cost < 0 ? -cost : cost);
        ui->Edit2->setText(descr);
        return true;
    };
    // The credit row is not queried when the debit row is missing.
    if (!row("PayVoucherDebitRow", m_receiver) || !row("PayVoucherCreditRow", m_sender))
        return false;
    ui->Edit1->setFocus();
    return true;
}

void TPayForm3::done(int result)
{
    // Whatever ends the dialog, DM1's MoienQuery2 is left closed and MoienQuery1 unfiltered.
    DM1->MoienQuery2->Close();
    DM1->MoienQuery1->setFiltered(false);
    TBaseForm::done(result);
}

} // namespace korvalis
