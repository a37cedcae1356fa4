#pragma once

#include "client/ledger/reports/accountlistform.h"

namespace korvalis {

struct AccountListPrint;

// "وضعيت گردش حسابهاي كل": every group with its net turnover on the debit or
// the credit side, and the two totals; leads to the general ledger and to
// the profit-and-loss chart.
class TAccCollRoundRpt1 : public TAccountListForm
{
    Q_OBJECT
public:
    explicit TAccCollRoundRpt1(QWidget *parent = nullptr);
    ~TAccCollRoundRpt1() override;

    QPushButton *BitBtn4;
    AccountListPrint listPrint() const;

public slots:
    void BitBtn3Click() override; // run
    void BitBtn1Click() override; // print
    void BitBtn4Click();          // chart
    void DBGrid1DblClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
};

} // namespace korvalis
