#pragma once

namespace korvalis {

// Makes the trade area's windows known to the window registry.
void registerTradeWindows();

} // namespace korvalis
