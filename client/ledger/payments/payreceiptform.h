#pragma once

#include "client/ledger/payments/payrules.h"
#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class PayReceiptForm;
}

namespace korvalis {

class AccountLookups;

// The twin windows of a single payment or receipt between a party's (or any)
// ledger account and a cash box or bank, with a discount, posted by the
// server (PayPool) as a new voucher; a receipt slip is offered afterwards.
// The counter-party is chosen by group and ledger account (the detail
// account asked), the cash box or bank in the third lookup.
class TPayReceiptForm : public TBaseForm
{
    Q_OBJECT
public:
    ~TPayReceiptForm() override;

    std::unique_ptr<Ui::PayReceiptForm> ui;
    AccountLookups *lookups() const { return m_lookups; }

    // The detail accounts of the counter-party and of the cash box or bank.
    int PartyTafzili = 0;
    int CashTafzili = 0;

public slots:
    void BitBtn1Click();
    // Leaving the cash-or-bank lookup: its detail account, balance and
    // (payment) cheque fields.
    void DBLookupFrame13Exit();

protected:
    TPayReceiptForm(bool receipt, QWidget *parent);
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

    // The window emptied for the next entry.
    void prepare();

private:
    payments::PayEntry entry() const;
    int cashMoien() const;
    int partyMoien() const;
    void partyLedgerExit();
    // The payment's cheque number and date, enabled for a bank (emptied
    // otherwise).
    void enableCheque(bool bank);
    // The paid (received) amount set by the window, the discount after it.
    void setPaid(qint64 paid);
    void amountsLeft();
    void paidChanged();
    void focusMoved(QWidget *old, QWidget *now);
    void showPartyBalance();
    void printSlip(int sanad);

    const bool m_receipt;
    AccountLookups *m_lookups;
};

} // namespace korvalis
