// The shared windows of the parts, made known to the window registry.

#include "client/parts/windows.h"

#include "client/parts/chart/dynamicchartform.h"
#include "client/shell/windowregistry.h"

namespace korvalis {

void registerPartsWindows()
{
    WindowRegistry &r = Windows();
    r.add<TDynamicChartForm>(u"TDynamicChartForm");
}

} // namespace korvalis
