#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class SelectMoienForm1;
}

namespace korvalis {

class CollMoienLookups;

// The ledger-account picker "انتخاب حساب معين", behind TDM1::SelectMoien: the
// group lookup over DM1.CollQuery1, the ledger lookup over DM1.MoienQuery2
// (reopened for the group on entering it). The focus leaves the group for
// the ledger only when the group's kind is Kind1 or Kind2; "تاييد" closes
// Accepted with the ledger list on the chosen account.
class TSelectMoienForm1 : public TBaseForm
{
    Q_OBJECT
    Q_PROPERTY(int Kind1 MEMBER Kind1)
    Q_PROPERTY(int Kind2 MEMBER Kind2)
public:
    explicit TSelectMoienForm1(QWidget *parent = nullptr);
    ~TSelectMoienForm1() override;

    std::unique_ptr<Ui::SelectMoienForm1> ui;
    int Kind1 = 0;
    int Kind2 = 0;

    // The group's kind allows the ledger lookup; else the focus goes back to
    // the group with the picker's own message.
    bool DBLookupFrame11Enter();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool groupAllowed();
    CollMoienLookups *m_accounts = nullptr;
};

} // namespace korvalis
