#pragma once

#include <QString>

namespace korvalis {

// Qt's own windows and buttons (the file dialog, the print dialog and its
// properties, the standard buttons of its boxes, the context menu of a text
// box) speak Persian through the translation Qt ships for them: qtbase_fa.qm
// in Qt's translations folder (QLibraryInfo::TranslationsPath; Debian's
// qt6-translations-l10n, installed by scripts/setup). Installed once into the
// application; a second call changes nothing. False, with what is missing and
// what to do in `error`, when the file cannot be loaded: Qt's texts stay
// English then and the program goes on.
bool installQtTranslations(QString *error = nullptr);

} // namespace korvalis
