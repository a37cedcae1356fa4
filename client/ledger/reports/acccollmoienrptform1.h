#pragma once

#include "client/ledger/reports/accountlistform.h"

namespace korvalis {

class AccountLookups;

// "وضعيت گردش كلي يك حساب كل": the ledger accounts of one group with their net
// turnover and the total as a balance text; the accounts hidden from the
// access level are left out.
class TAccCollMoienRptForm1 : public TAccountListForm
{
    Q_OBJECT
public:
    explicit TAccCollMoienRptForm1(QWidget *parent = nullptr);
    ~TAccCollMoienRptForm1() override;

    AccountLookups *lookups() const { return m_lookups; }

public slots:
    void BitBtn3Click() override; // run
    void BitBtn1Click() override; // print
    void DBGrid1DblClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    AccountLookups *m_lookups;
};

} // namespace korvalis
