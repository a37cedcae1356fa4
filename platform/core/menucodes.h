#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace korvalis {

// The main menu's items by their access code. An access level stores the
// items its operators may not use as a run of four-digit codes (the item's
// fixed position among the main window's components, "0023" for the
// purchase item) in AccessLevel.Access1 and Access2. Stored levels depend on
// these numbers, so they are data here, shared by the client (which disables
// the items) and the server (which refuses what only those items lead to).
struct MenuCode
{
    int code;
    const char16_t *name;   // the item, e.g. u"N5"
    const char16_t *parent; // the menu it hangs in; null for a menu of the bar
};

// Every coded item of the main menu, in code order.
const QList<MenuCode> &menuCodes();

// The first code of the stored reports' items (one per report, ascending ReportID).
inline constexpr int kFirstReportMenuCode = 262;
// A level holds at most this many codes (400 characters).
inline constexpr int kMaxMenuCodes = 100;

// The code of an item by name (letter case ignored); 0 for a name without one.
int menuCodeOf(QStringView name);
// The item of a code; null for a code that names none.
const MenuCode *menuCodeEntry(int code);

// The codes of a code string: its whole groups of four characters, each read
// as a number; groups that are not numbers, and 0, name nothing and are left out.
QList<int> menuCodesIn(const QString &codes);

// Whether a level whose code string is `codes` may use the item: neither the
// item nor any menu above it is listed.
bool menuItemAllowed(const QList<int> &forbidden, QStringView name);

} // namespace korvalis
