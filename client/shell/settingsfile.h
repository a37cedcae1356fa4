#pragma once

#include <QString>

namespace korvalis {

// The settings file ("Korvalis Setting.Ini"): the values of "Korvalis\Factor",
// "Korvalis\Info" and "Korvalis\Other" carried to another installation. Each
// key becomes the section named after its last part; each value a line whose
// name is a type letter and the value's name: "S" text, "I" integer, "F"
// floating point, "O" on/off (written as 0 or 1).

// Writes every value of the three keys into `file`; other sections and lines
// of the file stay. A key that does not exist is left out. False with the
// reason in *error when the file cannot be written.
bool exportSettings(const QString &file, QString *error);

// Reads the three sections of `file` (section and value names without
// regard to letter case) into the keys, creating them when missing. The
// whole file is checked first: an integer or floating-point line that is no
// number makes the import write nothing and answers false with the line in
// *error. Values the file does not name stay as they are.
bool importSettings(const QString &file, QString *error);

} // namespace korvalis
