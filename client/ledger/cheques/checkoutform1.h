#pragma once

#include "client/ledger/cheques/chequeentry.h"
#include "client/shell/baseform.h"

#include <memory>

class QLineEdit;

namespace Ui {
class CheckOutForm1;
}

namespace korvalis {

// "پرداخت چك": a cheque the business draws on one of its bank accounts and
// gives to a party. Resident, shown modally in three modes: free (the main
// menu; posted with its own voucher, the leaf and the slip offered, may be
// cleared at once; the window stays), opening (the opening checklist;
// posted against 1701; the window stays) and dependent (a purchase; a
// pending cheque of the invoice being saved, the leaf offered; the window
// closes).
class TCheckOutForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TCheckOutForm1(QWidget *parent = nullptr);
    ~TCheckOutForm1() override;

    std::unique_ptr<Ui::CheckOutForm1> ui;
    QLineEdit *Edit4 = nullptr; // the due date
    QLineEdit *Edit6 = nullptr; // the description

    Q_INVOKABLE bool NewNotDependentCheck(int Opening);
    // A cheque of a purchase to party PartyId, at most Amount (which can
    // always be lowered). True when confirmed, false when cancelled.
    Q_INVOKABLE bool NewDependentCheck(const QString &PartyName, int PartyId, qint64 Amount);
    Q_INVOKABLE void InitForm();
    Q_INVOKABLE void SetTopCheck() { m_topCheck = 0; }
    Q_INVOKABLE double TopCheck() const { return m_topCheck; }
    Q_INVOKABLE void SetDueDateAndDescr(int DueDate, const QString &Descr);

    void enterFreeMode(int opening);
    void enterDependentMode(const QString &partyName, int partyId, qint64 amount);
    ChequeMode mode() const { return m_mode; }

public slots:
    void BitBtn1Click();
    void BitBtn5Click();
    // Choosing in the bank list: its name into Edit8, the account's balance.
    void DBLookupComboBox1Click();
    void DBLookupFrame11Exit();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ChequeEntry entry() const;
    bool confirm();
    void saveFree();
    int bankNo() const;
    void showBankAccount();

    ChequeMode m_mode = ChequeMode::Free;
    int m_opening = 0;
    int m_partyId = 0;
    int m_tafzili = 0;
    double m_topCheck = 0;
};

} // namespace korvalis
