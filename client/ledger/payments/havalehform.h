#pragma once

#include "client/ledger/payments/payrules.h"
#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class HavalehForm;
}

namespace korvalis {

// The twin windows of a money transfer (Havaleh): one a party pays into a
// cash box or bank account through a bank (incoming), or one the business
// sends to a party's bank account from a cash box or, as a cheque, from a
// bank (outgoing). The server writes the transfer and its voucher. In
// EditMode the window corrects the transfer EditHNo (voucher
// EditSanadNum), its fields filled by the transfer list.
class THavalehForm : public TBaseForm
{
    Q_OBJECT
    // Set by the main menu; the windows ask no detail account of the party.
    Q_PROPERTY(int SelectedTafzili MEMBER SelectedTafzili)
public:
    ~THavalehForm() override;

    std::unique_ptr<Ui::HavalehForm> ui;

    bool EditMode = false;
    int EditHNo = 0;
    int EditSanadNum = 0;
    QString EditAccountName;
    int AccountTafzili = 0;
    int CustomerTafzili = 0;
    int SelectedTafzili = 0;

    bool outgoing() const { return m_outgoing; }
    // The window prepared as showing does (after each save too).
    void prepare();

public slots:
    void BitBtn1Click();
    void DBLookupFrame11Exit(); // the party: its balance
    void DBLookupFrame12Exit(); // the account: detail, balance, cheque fields

protected:
    THavalehForm(bool outgoing, QWidget *parent);
    void showEvent(QShowEvent *event) override;

private:
    payments::HavalehEntry entry() const;
    int partyId() const;
    int accountMoien() const;
    void enableCheque(bool bank, bool keepValues);
    void save();

    const bool m_outgoing;
};

} // namespace korvalis
