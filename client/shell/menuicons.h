#pragma once

#include <QIcon>
#include <QString>

namespace korvalis {

// Pictures of the toolbar buttons and main-menu entries, by the entry's
// name ("SpeedButton19", "N6"), from the desktop's icon theme under the
// freedesktop names. Where the desktop names no theme (a bare X server, the
// offscreen platform), the theme that scripts/setup installs is used.

// Sets the fallback theme once; called before the menu is built.
void installIconTheme();

// The entry's picture; a null icon for entries that have none.
QIcon menuIcon(const QString &entryName);

// The freedesktop name behind menuIcon(); empty when the entry has none.
QString menuIconName(const QString &entryName);

} // namespace korvalis
