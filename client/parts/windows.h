#pragma once

namespace korvalis {

// Makes the shared windows of the parts (the chart window) known to the
// window registry.
void registerPartsWindows();

} // namespace korvalis
