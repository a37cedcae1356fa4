#include "client/trade/items/itemgroups.h"

#include "client/shell/clientcatalogue.h"
#include "common/ui/sharedmessages.h"

namespace korvalis {

int firstFailingStGroupCheck(const StGroupEntry &e)
{
    return e.GroupName.isEmpty() ? SharedMessage::EnterField : 0;
}

bool stGroupDeletable(int tafziliNo, bool usedByAnItem)
{
    return tafziliNo != 0 && !usedByAnItem;
}

} // namespace korvalis
