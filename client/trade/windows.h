#pragma once

namespace korvalis {

// Makes the trade and inventory windows known to the window registry.
void registerTradeWindows();

} // namespace korvalis
