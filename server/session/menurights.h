#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace korvalis {

class TKorvalis;

// The server's menu-rights table: the operations, provider edits and write
// statements that the main menu's items lead to, each with those items. An
// access level stores the menu items it may not use as four-digit codes
// (platform/core/menucodes.h) in AccessLevel.Access1 and Access2; the client
// disables those items, and the server refuses the same level what only
// those items lead to, so a client that skips its menu gets no further.
//
// An entry is allowed when at least one of its items is allowed: neither
// the item nor a menu above it is forbidden to the level. The
// administrators' level (1) is allowed everything.
//
// Names: an operation by its name, "apply:" and a provider's name, "stmt:"
// and a catalogue statement's name. Operations are checked for every call
// before their handler runs, except those marked byHandler, whose handler
// decides when the right matters.
struct MenuRight
{
    const char16_t *name;
    QList<const char16_t *> anyOf; // item names, e.g. u"N149"
    bool byHandler = false;
};

const QList<MenuRight> &menuRights();

// The text of a refusal (the shared access message).
QString menuRightRefusal();

// Throws std::runtime_error with menuRightRefusal() when the session's level
// may use none of the items of the entry `name` (letter case ignored);
// nothing for a name the table does not hold.
void checkMenuRight(TKorvalis &session, QStringView name);

// The check every call passes before its handler: entries marked byHandler
// are left to the handler.
void checkCallMenuRight(TKorvalis &session, QStringView operation);

} // namespace korvalis
