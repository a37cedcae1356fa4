#pragma once

namespace korvalis {

// Makes the printing area's windows known to the window registry (the phone
// book, opened by class name).
void registerPrintWindows();

} // namespace korvalis
