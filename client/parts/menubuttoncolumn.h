#pragma once

#include <QStringList>

class QWidget;

namespace korvalis {

// A column of flat buttons mirroring main-menu items in `panel`: height 26,
// left 2, as wide as the panel less 4, stacked from the top at 2; each with
// its item's caption and enabled state, running its item. Items are named
// ("N12"); a menu's name stands for its visible items that are no
// separators. Items the main window lacks are left out; a failure while
// building is only logged.
void buildMenuButtonColumn(QWidget *panel, const QStringList &items);

} // namespace korvalis
