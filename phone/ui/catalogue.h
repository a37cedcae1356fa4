#pragma once

#include "common/ui/catalogue.h"
#include "phone/core/messages.h"

#include <QString>

namespace teldrum {

// The telephone program's message catalogue, by the names of
// phone/core/messages.h. A message shows through the utility form's message
// box (captioned with the application's title) and returns false; a question
// asks yes/no and returns true for yes. A number the catalogue does not hold
// shows nothing and returns false.
bool CreateError(Msg message, const QString &text = QString());

// The entry of a message, or null.
const korvalis::CatalogueEntry *phoneCatalogueEntry(Msg message);

} // namespace teldrum
