#pragma once

#include "client/shell/clientcatalogue.h"

#include <QString>
#include <optional>

namespace korvalis {

// The factor of the unit chosen in a unit list that holds the item's Unit1
// and then its Unit2: 1 for the first entry, Div1 for the second. The entry
// chosen decides, not its text, so an item whose two units read the same
// still counts its second unit times Div1.
// Example: unitFactor(1, 12) == 12, unitFactor(0, 12) == 1.
double unitFactor(int unitIndex, double div1);

// A row about to join a transfer list: whether the list holds the item
// already, the quantity in the item's first unit and the stock of the active
// storage.
struct TransferRow
{
    bool listed = false;
    double quantity = 0;
    double stock = 0;
};

// The first check a transfer row fails, in the order the window asks them:
// RowExists, FillEverything (a quantity of 0), NotEnoughStockOrBalance (more
// than the stock; as much is allowed); none when it passes.
std::optional<ClientMessage> firstFailingTransferCheck(const TransferRow &row);

// The storage desk's label: a line break, "  انبار فعال:  ", two more, then
// eleven blanks and the active storage's name.
QString activeStorageLabel(const QString &storageName);

} // namespace korvalis
