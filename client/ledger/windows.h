#pragma once

namespace korvalis {

// Makes the ledger area's windows known to the window registry.
void registerLedgerWindows();

} // namespace korvalis
