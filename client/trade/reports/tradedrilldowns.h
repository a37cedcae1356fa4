#pragma once

// What the trade reports open from a row, through the window registry by
// name (shared message 49 while a window is not built).

#include <QList>

namespace korvalis {

// Runs `method(number)` on the window of class `className`.
void openWindowWith(const char *className, const char *method, int number);
// The sales invoice of voucher `sanad` (GetSelFactNum 1 or more), else its
// purchase invoice (GetBuyFactNum above 0); nothing when there is neither.
void showInvoiceOfVoucher(int sanad);
// The sales (sale true) or purchase invoice of that number.
void showInvoice(bool sale, int factNum);

// The item groups the operator chooses in the item-group window
// (SelectTafziliStr): their numbers, empty when none was chosen.
QList<int> chooseItemGroups();

} // namespace korvalis
