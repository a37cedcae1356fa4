#pragma once

#include "client/ledger/reports/accountlistform.h"

class QToolButton;

namespace korvalis {

class AccountLookups;
struct AccountListPrint;

// "وضعيت گردش حسابهاي تفضيلي": the detail accounts of one ledger account with
// their net turnover, the rows without one as "بدون تفضيلي", and the total.
class TAccMoienTafziliRptForm1 : public TAccountListForm
{
    Q_OBJECT
public:
    explicit TAccMoienTafziliRptForm1(QWidget *parent = nullptr);
    ~TAccMoienTafziliRptForm1() override;

    AccountLookups *lookups() const { return m_lookups; }
    QToolButton *SpeedButton1;
    ClientDataSet *rows() const { return m_rows; }
    AccountListPrint listPrint() const;

public slots:
    void BitBtn3Click() override; // run
    void BitBtn1Click() override; // print
    void N1Click();               // the turnover of the ledger account

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    AccountLookups *m_lookups;
    ClientDataSet *m_rows;
};

} // namespace korvalis
