/*
 * Holds the item-group window's rules apart from its widgets: the check made before a group is
 * saved, and whether a group may be deleted.
 */
#include "client/trade/items/itemgroups.h"

#include "client/shell/clientcatalogue.h"
#include "common/ui/sharedmessages.h"

namespace korvalis {

std::optional<SharedMessage> firstFailingStGroupCheck(const StGroupEntry &e)
{
    if (e.GroupName.isEmpty())
        return SharedMessage::EnterField;
    return std::nullopt;
}

bool stGroupDeletable(int tafziliNo, bool usedByAnItem)
{
    return tafziliNo != 0 && !usedByAnItem;
}

} // namespace korvalis
