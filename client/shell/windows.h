#pragma once

namespace korvalis {

// Makes the shell's start-up windows (login, terms, about) known to the
// window registry.
void registerShellWindows();

} // namespace korvalis
