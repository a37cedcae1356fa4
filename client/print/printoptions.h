#pragma once

namespace korvalis {

// The options every printed grid and report follows: the values
// "PrintColumnLine", "PrintRowLine" and "Preview" of "Korvalis\Info", which
// the main window's option items keep. The client state holds the current
// ones (State.Print); the print layer takes them as arguments.
struct PrintOptions
{
    bool columnLines = false;
    bool rowLines = false;
    bool preview = false;
};

} // namespace korvalis
