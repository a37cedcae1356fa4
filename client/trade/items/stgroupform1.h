#pragma once

#include "client/trade/groupform.h"

#include <memory>

namespace Ui {
class StGroupForm1;
}

namespace korvalis {

struct StGroupEntry;

// Item groups ("گروه اجناس"): each is also a detail account under the
// ledger accounts 5201, 5101 and 1601, which the server keeps with it.
// Resident; edit mode from the main menu (AddRemove), choose mode for the
// stock and sales reports (SelectTafziliStr).
class TStGroupForm1 : public TGroupForm
{
    Q_OBJECT
public:
    explicit TStGroupForm1(QWidget *parent = nullptr);
    ~TStGroupForm1() override;

    // Choose mode: on "تاييد" the filter text ("TafziliNo=3 OR TafziliNo=9")
    // replaces `filter` and `numbers` takes the chosen groups; on "انصراف"
    // both stay as passed. True when the operator confirmed.
    bool SelectTafziliStr(QString &filter, QList<int> *numbers = nullptr);
    Q_INVOKABLE QString SelectTafziliStr();

    std::unique_ptr<Ui::StGroupForm1> ui;

private:
    StGroupEntry entry() const; // the group the entry panel holds
    // The title of the group the entry panel changes, as the list read it
    // (empty for a new group): the server saves only over that.
    QString m_loadedName;
};

} // namespace korvalis
