/*
 * Binds one side of the transfer window to a ledger lookup. The constructor points the frame's
 * list at DM1.MoienQuery2 and routes the frame's panel enter and exit to enter and leave. Leaving
 * turns the typed text into an account and passes it to chooseAccount, which sets moien and
 * tafzili, refreshes the balance and runs OnChosen. fix and clear set the same state without the
 * callback. The query is shared by every side, so leave reopens it whenever it holds another
 * group.
 */
#include "client/ledger/payments/payside.h"

#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"

#include <QLabel>
#include <QLineEdit>

namespace korvalis {

PaySide::PaySide(TDBLookupFrame1 *frame, QLineEdit *balance, QLabel *detail, QObject *parent)
    : QObject(parent), m_frame(frame), m_balance(balance), m_detail(detail)
{
    TDBLookupComboBox *list = frame->DBLookupComboBox1;
    list->ListSource = DM1->MoienQuery2;
    list->KeyField = QStringLiteral("Moien");
    list->ListField = QStringLiteral("MoienName");
    frame->OnPanel1Enter = [this] { enter(); };
    frame->OnPanel1Exit = [this] { leave(); };
}

QString PaySide::title() const
{
    return m_frame->Edit1->text();
}

void PaySide::enter()
{
    ClientDataSet *ledgers = DM1->MoienQuery2;
    ledgers->Close();
    ledgers->ParamByName(QStringLiteral("X")).setValue(QStringLiteral("%"));
    ledgers->ParamByName(QStringLiteral("Coll")).setValue(coll);
    ledgers->Open();
    if (m_detail)
        m_detail->setText(QStringLiteral("----"));
}

void PaySide::leave()
{
    // A disabled lookup is left as it is: its account is not resolved again and OnChosen does not
    // run.
    if (!m_frame->isEnabled())
        return;
    ClientDataSet *ledgers = DM1->MoienQuery2;
    // Focus can leave without passing through enter, or after another side reopened the query for
    // its own group, so the query is listed again for this side's group before the text is read.
    if (ledgers->ParamByName(QStringLiteral("Coll")).AsInteger() != coll || !ledgers->Active())
        enter();
    int account = 0;
    // An empty text gives account 0, which clears the balance and the detail title.
    if (!m_frame->Edit1->text().isEmpty()) {
        m_frame->Panel1Exit(m_frame->Panel1);
        DM1->SetMoienCode(m_frame->Panel1, coll);
        m_frame->Panel1Exit(m_frame->Panel1);
        // The account is read from the query's current row only while the query has rows and the
        // text is still filled after resolving; otherwise account stays 0.
        if (ledgers->Active() && !ledgers->IsEmpty() && !m_frame->Edit1->text().isEmpty())
            account = ledgers->FieldByName(QStringLiteral("Moien")).AsInteger();
    }
    chooseAccount(account);
}

void PaySide::chooseAccount(int account)
{
    moien = account;
    // tafzili is reset before the new account is taken, so account 0 keeps no detail account from
    // an earlier choice.
    tafzili = 0;
    if (account > 0) {
        QString name;
        DM1->GetMoienName(account, name);
        m_frame->Edit1->setText(name);
        m_frame->DBLookupComboBox1->setKeyValue(account);
        tafzili = DM1->SelectTafzili(account);
    }
    showBalance();
    if (OnChosen)
        OnChosen();
}

void PaySide::fix(int account, int detail)
{
    // Unlike chooseAccount, the list's key value is not set and OnChosen does not run.
    moien = account;
    tafzili = detail;
    QString name;
    DM1->GetMoienName(account, name);
    m_frame->Edit1->setText(name);
    showBalance();
}

void PaySide::clear()
{
    moien = 0;
    tafzili = 0;
    m_frame->Edit1->clear();
    if (m_balance)
        m_balance->clear();
    if (m_detail)
        m_detail->setText(QStringLiteral("----"));
}

void PaySide::showBalance()
{
    if (!m_balance || !m_detail)
        return;
    if (moien <= 0) {
        m_balance->clear();
        m_detail->setText(QStringLiteral("----"));
        return;
    }
    const qint64 balance = DM1->GetMandeh(moien, tafzili);
    // A balance of -2500 shows as IntToStr1(2500) followed by the credit word; 0 and debits show
    // as the bare number.
    m_balance->setText(balance < 0 ? IntToStr1(-balance) + QStringLiteral(" بستانكار") : IntToStr1(balance));
    QString name;
    if (tafzili > 0)
        DM1->GetTafziliName(moien, tafzili, name);
    m_detail->setText(name.isEmpty() ? QStringLiteral("----") : name);
}

} // namespace korvalis
