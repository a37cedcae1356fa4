#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace korvalis {

class TKorvalis;

// The server's menu-rights table: the operations and provider edits that
// change what every operator shares, each with the main-menu items that
// reach it. An access level stores the menu items it may not use as
// four-digit codes (the item's fixed position) in AccessLevel.Access1 and
// Access2; the client disables those items, and the server refuses the same
// level what only those items lead to, so a client that skips its menu gets
// no further.
//
// An entry is allowed when at least one of its items is allowed: neither
// the item nor the menu it hangs in is forbidden to the level.
struct MenuItem
{
    const char16_t *name; // e.g. u"N149"
    int code;             // its position, e.g. 158
    int parentCode;       // the position of the menu it hangs in
};

struct MenuRight
{
    const char16_t *name; // an operation, or "apply:" and a provider's name
    QList<MenuItem> anyOf;
};

const QList<MenuRight> &menuRights();

// The forbidden codes of a code string (Access1 followed by Access2): its
// whole groups of four characters, each read as a number.
QList<int> forbiddenMenuCodes(const QString &codes);

// Throws std::runtime_error "Access denied: <name> needs the menu item <item>"
// when the session's level may use none of the items of the entry `name`
// (letter case ignored); nothing for a name the table does not hold.
void checkMenuRight(TKorvalis &session, QStringView name);

} // namespace korvalis
