#pragma once

#include <QList>
#include <QString>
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

// A button of a column that names its items one by one: the item, the
// caption it shows when the main window lacks the item, and whether the
// item need only be enabled (else enabled and visible) for the button to be.
struct MenuButton
{
    QString item;
    QString caption;
    bool enabledOnly = false;
};

// The same column, one button a named item in the order given, enabled as
// the main window offers its item. An item the main window lacks still
// takes its place, with `caption` and disabled.
void buildMenuButtonColumn(QWidget *panel, const QList<MenuButton> &buttons);

} // namespace korvalis
