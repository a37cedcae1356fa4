#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;

namespace korvalis {

class TDBLookupFrame1;

// One side of the transfer window: a ledger lookup over DM1.MoienQuery2
// limited to one group, the balance field beside it and the detail
// account's title. Entering the lookup lists the group's accounts; leaving
// it resolves what was typed (a name, else a code within the group), takes
// the account, asks its detail account (the picker shows only when it has
// detail accounts) and shows their balance and the detail account's title
// (where the side has those fields: `balance` and `detail` may be null).
class PaySide : public QObject
{
    Q_OBJECT
public:
    PaySide(TDBLookupFrame1 *frame, QLineEdit *balance, QLabel *detail, QObject *parent);

    int coll = 0;
    int moien = 0;
    int tafzili = 0;

    TDBLookupFrame1 *frame() const { return m_frame; }
    QString title() const;
    // Lists the group's accounts.
    void enter();
    // Resolves the text and takes the account of the list's current row
    // (none when the text is empty); then chooseAccount.
    void leave();
    // Takes `account` (its title into the lookup), asks its detail account,
    // shows the balance.
    void chooseAccount(int account);
    // Puts a fixed account into the lookup, its balance shown, no detail
    // account asked.
    void fix(int account, int detail);
    // Empties the lookup and forgets the account.
    void clear();
    // The balance of the side as the window shows it: a credit as its
    // absolute value and " بستانكار", else the number.
    void showBalance();

    // Runs after the account is chosen (the source side enables the cheque).
    std::function<void()> OnChosen;

private:
    TDBLookupFrame1 *m_frame;
    QLineEdit *m_balance;
    QLabel *m_detail;
};

} // namespace korvalis
