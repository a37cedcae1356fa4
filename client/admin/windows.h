#pragma once

namespace korvalis {

// Makes the administration windows (operators and access levels, backup,
// settings, stored reports, phone book, help) known to the window registry.
void registerAdminWindows();

} // namespace korvalis
