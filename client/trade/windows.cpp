// The trade area's windows, made known to the window registry. Each window
// of the area adds its line here.

#include "client/trade/windows.h"

#include "client/shell/windowregistry.h"

namespace korvalis {

void registerTradeWindows() {}

} // namespace korvalis
