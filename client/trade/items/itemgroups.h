#pragma once

#include "common/ui/sharedmessages.h"

#include <QString>
#include <optional>

namespace korvalis {

// An item group as the entry panel of the item-group window holds it.
struct StGroupEntry
{
    int TafziliNo = 0;
    QString GroupName;
};

// Shared message 2 (with the field "عنوان گروه") for an empty title, else
// none.
std::optional<SharedMessage> firstFailingStGroupCheck(const StGroupEntry &e);

// Whether the pop-up item "حذف" is offered: never for group 0, the general
// group, nor for a group an item belongs to.
bool stGroupDeletable(int tafziliNo, bool usedByAnItem);

} // namespace korvalis
