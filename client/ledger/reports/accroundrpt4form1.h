#pragma once

#include "client/parts/report/reportform.h"

class QCheckBox;
class QRadioButton;

namespace korvalis {

class AccountLookups;
class DateEdit;

// The columns' sums of a trial balance: the turnover before (signed), the
// debits, the credits (positive), the debit balances and the credit
// balances, from the numbers of each row.
struct TrialBalanceTotals
{
    qint64 before = 0, debit = 0, credit = 0, balanceDebit = 0, balanceCredit = 0;
};
TrialBalanceTotals trialBalanceTotals(ClientDataSet &taraz4);

// "وضعيت گردش يك حساب(تراز 4 ستوني)": for every group, every ledger account
// or the ledger accounts of one group, optionally by detail account, the
// turnover before the range, its debits and credits and the closing
// balance on its side, with the five columns' totals under them. Made for
// one use.
class TAccRoundRpt4Form1 : public TReportForm
{
    Q_OBJECT
public:
    explicit TAccRoundRpt4Form1(QWidget *parent = nullptr);
    ~TAccRoundRpt4Form1() override;

    AccountLookups *lookups() const { return m_lookups; }
    DateEdit *Edit1, *Edit2;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3;
    QCheckBox *CheckBox1;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn6;

public slots:
    void BitBtn1Click(); // run
    void BitBtn2Click(); // print
    void N1Click();      // the turnover of the row's account

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QString scopeTitle() const;
    AccountLookups *m_lookups;
};

} // namespace korvalis
