/*
 * Moves an amount from a payer account to a receiver account, each chosen as a group and then an
 * account, and saves it with the server call PayPool2. Two PaySide objects hold each side's group,
 * ledger account and detail account. Leaving a group lookup writes the chosen group into its side
 * and clears that side's account. prepare resets everything and reopens the group list on each
 * showing and after a successful save. EditSanadNum stays -1 unless a voucher picked with BitBtn3
 * loaded both its debit and credit rows.
 */
#include "client/ledger/payments/payform2.h"

#include "client/ledger/payments/payside.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "ui_payform2.h"

#include <QScopeGuard>

namespace korvalis {

TPayForm2::TPayForm2(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::PayForm2>())
{
    ui->setupUi(this);
    // The receiver side is bound to lookup frame 11 and the payer side to frame 12.
    m_receiver = new PaySide(ui->DBLookupFrame11, nullptr, nullptr, this);
    m_payer = new PaySide(ui->DBLookupFrame12, nullptr, nullptr, this);
    // Group frames 13 (receiver) and 14 (payer) both list DM1->CollQuery1 by Coll and CollName;
    // leaving either panel runs groupExit with its own side.
    for (auto [group, side] :
         {std::pair{ui->DBLookupFrame13, m_receiver}, std::pair{ui->DBLookupFrame14, m_payer}}) {
        TDBLookupComboBox *list = group->DBLookupComboBox1;
        list->ListSource = DM1->CollQuery1;
        list->KeyField = QStringLiteral("Coll");
        list->ListField = QStringLiteral("CollName");
        group->OnPanel1Exit = [this, group, side] { groupExit(group, side); };
    }
    // The amount in Edit1 is also spelled out in StaticText1.
    ui->Edit1->setWordsLabel(ui->StaticText1);
    ui->StaticText1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TPayForm2::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TPayForm2::BitBtn3Click);
    setEnterMovesFocus(true);
}

TPayForm2::~TPayForm2() = default;

void TPayForm2::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    prepare();
}

void TPayForm2::prepare()
{
    // The description length is limited only when DM1 reports a positive size.
    if (DM1->DescrSize > 0)
        ui->Edit2->setMaxLength(DM1->DescrSize);
    // -1 means no voucher has been picked for correction.
    EditSanadNum = -1;
    ui->Edit1->clear();
    ui->Edit2->clear();
    for (PaySide *side : {m_receiver, m_payer}) {
        side->coll = 0;
        side->clear();
    }
    ui->Edit1->setFocus();
    ClientDataSet *groups = DM1->CollQuery1;
    groups->Close();
    // The group list is reopened on every prepare so both group lookups read fresh rows.
    groups->ParamByName(QStringLiteral("X")).setValue(QStringLiteral("%"));
    groups->Open();
}

void TPayForm2::groupExit(TDBLookupFrame1 *group, PaySide *side)
{
    group->Panel1Exit(group->Panel1);
    DM1->SetCollCode(group->Panel1);
    group->Panel1Exit(group->Panel1);
    ClientDataSet *groups = DM1->CollQuery1;
    // The side's group is the current Coll only when the group query is open and non-empty and the
    // group text is not blank; otherwise it is 0. clear then drops any account chosen under the
    // previous group.
    side->coll = groups->Active() && !groups->IsEmpty() && !group->Edit1->text().isEmpty()
                     ? groups->FieldByName(QStringLiteral("Coll")).AsInteger()
                     : 0;
    side->clear();
}

void TPayForm2::BitBtn1Click()
{
    // A figure refused as typed is stored as nothing.
    if (!figuresRead())
        return;
    const qint64 amount = ui->Edit1->value();
    // A zero amount, including a figure refused as typed, is rejected.
    if (amount == 0) {
        ClientCreateError(ClientMessage::FillEverything);
        ui->Edit1->setFocus();
        return;
    }
    if (ui->DBLookupFrame13->Edit1->text().isEmpty() || ui->DBLookupFrame14->Edit1->text().isEmpty()) {
        ClientCreateError(ClientMessage::FillEverything);
        ui->DBLookupFrame13->Edit1->setFocus();
        return;
    }
    // Both sides need an account title and a non-zero ledger account.
    if (m_receiver->title().isEmpty() || m_payer->title().isEmpty() || m_receiver->moien == 0 ||
        m_payer->moien == 0) {
        ClientCreateError(ClientMessage::FillEverything);
        ui->DBLookupFrame11->Edit1->setFocus();
        return;
    }
    if (!ClientCreateError(ClientMessage::SaveQuestion))
        return;
    // prepare runs only when saveGuarded reports success, so after a failure the typed values
    // remain for another try.
    const bool saved = saveGuarded([&] {
        DM1->call(u"PayPool2", {{u"SenderMoien", m_payer->moien},
                                {u"SenderTafzili", m_payer->tafzili},
                                {u"RecieverMoien", m_receiver->moien},
                                {u"RecieverTafzili", m_receiver->tafzili},
                                {u"Cost", QString::number(amount)},
                                {u"Descr", ui->Edit2->text()},
                                {u"SanadNum", EditSanadNum}});
    });
    if (saved)
        prepare();
}

void TPayForm2::BitBtn3Click()
{
    int sanad = -1;
    Windows().use(QStringLiteral("TSelectSanadForm1"), [&](QDialog &d) {
        QMetaObject::invokeMethod(&d, "getSanadNum", Q_RETURN_ARG(int, sanad), Q_ARG(int, 0), Q_ARG(int, 0),
                                  Q_ARG(int, 2), Q_ARG(int, 50), Q_ARG(bool, false));
    });
    // A closed picker leaves sanad at -1, and any non-positive number is ignored.
    if (sanad <= 0)
        return;
    try {
        // The debit row fills the receiver and the credit row fills the payer. If the credit row
        // is missing, the receiver keeps the loaded values while EditSanadNum stays unchanged.
        if (loadSide(sanad, "PayVoucherDebitRow", ui->DBLookupFrame13, m_receiver) &&
            loadSide(sanad, "PayVoucherCreditRow", ui->DBLookupFrame14, m_payer))
            EditSanadNum = sanad;
        ui->Edit1->setFocus();
    } catch (const std::exception &e) {
        // Errors are logged and reported to the user as a failed save.
        AddException(QString::fromUtf8(e.what()));
        ClientCreateError(ClientMessage::CannotSave);
    }
}

bool TPayForm2::loadSide(int sanad, const char *statement, TDBLookupFrame1 *group, PaySide *side)
{
    ClientDataSet *ds = DM1->ClientDataSet1;
    // The guard closes the dataset on every exit, including the empty return and exceptions.
    const auto closes = qScopeGuard([ds] { ds->Close(); });
    ds->Close();
    ds->setCommandText(QString::fromLatin1(statement));
    ds->ParamByName(QStringLiteral("SanadNum")).setValue(sanad);
    ds->Open();
    if (ds->IsEmpty())
        return false;
    const int coll = ds->FieldByName(QStringLiteral("Coll")).AsInteger();
    const int moien = ds->FieldByName(QStringLiteral("Moien")).AsInteger();
    const qint64 cost = ds->FieldByName(QStringLiteral("Cost")).AsInt64();
    group->Edit1->setText(ds->FieldByName(QStringLiteral("CollName")).AsString());
    // Each loaded side also sets the amount and the description, so the credit row's values are
    // the ones left shown.
    ui->Edit2->setText(ds->FieldByName(QStringLiteral("Descr")).AsString());
    ds->Close();
    group->DBLookupComboBox1->setKeyValue(coll);
    side->coll = coll;
    side->chooseAccount(moien);
    // The amount is shown unsigned, so a stored cost of -2500 appears as 2500.
    ui->Edit1->setValue(cost < 0 ? -cost : cost);
    return true;
}

void TPayForm2::done(int result)
{
    // Closes the group and account queries and turns off the MoienQuery1 filter however the dialog
    // ends.
    DM1->CollQuery1->Close();
    DM1->MoienQuery2->Close();
    DM1->MoienQuery1->setFiltered(false);
    TBaseForm::done(result);
}

} // namespace korvalis
