// The ledger area's windows, made known to the window registry. Each window
// of the area adds its line here.

#include "client/ledger/windows.h"

#include "client/shell/windowregistry.h"

namespace korvalis {

void registerLedgerWindows() {}

} // namespace korvalis
