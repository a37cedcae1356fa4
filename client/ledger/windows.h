#pragma once

namespace korvalis {

// Makes the treasury and ledger windows known to the window registry.
void registerLedgerWindows();

} // namespace korvalis
