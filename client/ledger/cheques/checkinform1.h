#pragma once

#include "client/ledger/cheques/chequeentry.h"
#include "client/shell/baseform.h"

#include <memory>

class QLineEdit;

namespace Ui {
class CheckInForm1;
}

namespace korvalis {

// "دريافت چك": a cheque received from a party. Resident, shown modally again
// and again in four modes: free (the main menu; posted with its own voucher,
// may be cleared at once, the slip offered, the window stays), opening (the
// opening checklist; posted against 1701, the window stays), dependent (an
// invoice window; a pending cheque of the invoice being saved, the window
// closes) and correction (the register, through Modify_Check).
class TCheckInForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TCheckInForm1(QWidget *parent = nullptr);
    ~TCheckInForm1() override;

    std::unique_ptr<Ui::CheckInForm1> ui;
    // The due date and the description, which the instalment plan writes
    // before each NewDependentCheck with Reset false.
    QLineEdit *Edit5 = nullptr;
    QLineEdit *Edit7 = nullptr;

    // The free (Opening 0) or opening mode; true unless cancelled.
    Q_INVOKABLE bool NewNotDependentCheck(int Opening);
    // A cheque of an invoice: at most Amount, from party PartyId. Reset
    // false keeps bank, branch, account, number, due date and description
    // and fixes the amount. True when confirmed, false when cancelled.
    Q_INVOKABLE bool NewDependentCheck(const QString &PartyName, int PartyId, qint64 Amount, bool Reset);
    // Prepares the next cheque of a series: balance, due date, amount and
    // description cleared, the number raised by one.
    Q_INVOKABLE void InitForm();
    // Starts the cheques' average due figure again.
    Q_INVOKABLE void SetTopCheck();
    // The average due, in days, of the cheques entered since SetTopCheck,
    // as of the last confirmation (ChequesDue).
    Q_INVOKABLE double TopCheck() const { return m_topCheck; }
    // The due date and the description, for callers that reach the window
    // through the registry only.
    Q_INVOKABLE void SetDueDateAndDescr(int DueDate, const QString &Descr);
    // Corrects received cheque CheckID; the register refreshes afterwards.
    Q_INVOKABLE void Modify_Check(int CheckID);
    // The voucher of the latest received cheque with that number.
    static int GetSanadNum(const QString &CheckNum);

    // The modes without showing (NewNotDependentCheck and NewDependentCheck
    // prepare with them, then show the window modally).
    void enterFreeMode(int opening);
    void enterDependentMode(const QString &partyName, int partyId, qint64 amount, bool reset);
    ChequeMode mode() const { return m_mode; }

public slots:
    void BitBtn1Click();
    void BitBtn5Click();
    // Leaving the payer box: a party code becomes its name; the balance.
    void DBLookupFrame11Exit();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    ChequeEntry entry() const;
    bool confirm();
    void saveFree();
    void clearAtEntry(int sanadNum);
    void saveCorrection(int checkId, bool ownVoucher);
    void FormShow();

    ChequeMode m_mode = ChequeMode::Free;
    int m_opening = 0;
    int m_partyId = 0;  // the dependent and correction modes' payer
    int m_sanadNum = 0; // the corrected cheque's voucher
    QString m_asRead;   // the corrected cheque as read: the save carries it back
    int m_tafzili = 0;  // the payer's detail account of the free mode
    ChequesDue m_due;
    double m_topCheck = 0;
};

} // namespace korvalis
