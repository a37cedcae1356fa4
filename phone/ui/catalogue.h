#pragma once

#include "common/ui/catalogue.h"

#include <QString>

namespace teldrum {

// The telephone program's message catalogue. A message shows through the
// utility form's message box (captioned with the application's title) and
// returns false; a question asks yes/no and returns true for yes. A code the
// catalogue does not hold shows nothing and returns false.
bool CreateError(int code, const QString &text = QString());

// The entry of a code, or null.
const korvalis::CatalogueEntry *phoneCatalogueEntry(int code);

} // namespace teldrum
