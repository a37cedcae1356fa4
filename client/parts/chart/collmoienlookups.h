#pragma once

#include <QObject>
#include <functional>

namespace korvalis {

class TDBLookupFrame1;

// A general account lookup and, below it, a ledger account lookup of the
// general account chosen, as the chart and voucher windows wire them: the
// general accounts listed from DM1->CollQuery1 (Coll, CollName), the ledger
// accounts from DM1->MoienQuery2 (Moien, MoienName). Leaving either lookup
// shows the account's code in its panel; entering the ledger's field (not
// from its own pop-up list) lists the ledger accounts of the general account.
class CollMoienLookups : public QObject
{
public:
    CollMoienLookups(TDBLookupFrame1 *groups, TDBLookupFrame1 *ledgers, QObject *parent);

    // Runs on entering the ledger's field before its accounts are listed;
    // false leaves the list as it stood.
    std::function<bool()> ledgerEnterAllowed;
    // Runs on leaving the ledger lookup, after its code is shown.
    std::function<void()> afterLedgerExit;

    // The lookups on the data module's lists (on showing the window);
    // `everyGroup` opens the general accounts unfiltered.
    void bindLists(bool everyGroup);
    // Closes both lists (on closing the window).
    void closeLists();
    // The ledger field's enter step: the general account's ledger accounts
    // listed. False when ledgerEnterAllowed refused.
    bool enterLedger();

    int group() const;
    int ledger() const;

private:
    TDBLookupFrame1 *m_groups;
    TDBLookupFrame1 *m_ledgers;
};

} // namespace korvalis
