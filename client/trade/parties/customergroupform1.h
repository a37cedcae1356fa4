#pragma once

#include "client/trade/groupform.h"

#include <memory>

namespace Ui {
class CustomerGroupForm1;
}

namespace korvalis {

struct CustGroupEntry;

// Party groups ("گروه طرف حسابها"): each owns a group account of the chart
// (code 11 debtor, 21 creditor) under which its parties' ledger accounts
// stand. Resident; edit mode from the main menu and the new-party window
// (AddRemove), choose mode for the debtors-and-creditors lists (SelectColl).
class TCustomerGroupForm1 : public TGroupForm
{
    Q_OBJECT
public:
    explicit TCustomerGroupForm1(QWidget *parent = nullptr);
    ~TCustomerGroupForm1() override;

    // Choose mode: on "تاييد" the filter text on the chosen groups' group
    // accounts ("Coll=1103 OR Coll=1104") replaces `filter` and `colls`
    // takes the accounts; on "انصراف" both stay as passed.
    bool SelectColl(QString &filter, QList<int> *colls = nullptr);
    Q_INVOKABLE QString SelectColl();

    std::unique_ptr<Ui::CustomerGroupForm1> ui;

private:
    CustGroupEntry entry() const; // the group the entry panel holds
    // The group the entry panel changes, as the list read it (an empty
    // title for a new group): the server saves only over that.
    QString m_loadedName;
    int m_loadedCode = 0;
    double m_loadedDiscount = 0;
};

} // namespace korvalis
