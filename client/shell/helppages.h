#pragma once

#include <QString>

class QWidget;

namespace korvalis {

// The help pages ship inside the program and live in the home folder's
// "help/" (where the help window reads them and a user may edit them).

// Copies every shipped page the home's "help/" lacks; a page already there,
// edited or not, is kept. Returns the number of pages copied; a page that
// cannot be written is logged. A "help/" that is a link made by another
// account, or leading to a folder of another account, is neither written
// nor read (ownFolderRefusal): nothing is copied, and *refused (when
// given) says why, naming the link.
int installHelpPages(QString *refused = nullptr);

// The page of a window: "help/<class>.html" when the home has one (the class
// without its namespace, "TBackUpForm1"), else the start page
// "help/Main.HTML".
QString helpPageFor(const QWidget *window);

// The start page.
QString helpStartPage();

} // namespace korvalis
