#pragma once

#include "platform/core/operationindex.h"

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
// The pseudo-item kOpeningChecklist stands for the opening checklist, which the
// client shows every operator while the period's opening is not complete:
// an entry naming it is allowed to every level until then.
//
// Names: an operation by its name, "apply:" and a provider's name, "stmt:"
// and a catalogue statement's name, "fetch:" and the name of a provider
// whose packets need a right (the stored reports), "report:" and the
// window that runs a stored report of its own (checkReportRight()). Operations are checked for every call
// before their handler runs, except those marked byHandler, whose handler
// decides when the right matters.
struct MenuRight
{
    const char16_t *name;
    QList<const char16_t *> anyOf; // item names, e.g. u"N149"
    bool byHandler = false;
};

// Not a menu item: the opening checklist while it is under way.
inline constexpr char16_t kOpeningChecklist[] = u"opening";

const QList<MenuRight> &menuRights();

// What every logged-in operator may call whatever his level: the login,
// presence, the session's own buffers that only entries of menuRights()
// move into the books, and the two master-data additions many windows make
// on the spot. Each with the reason it is open.
struct OpenName
{
    const char16_t *name;
    const char16_t *reason;
};
const QList<OpenName> &openToEveryOperator();
bool openToEveryOperator(QStringView name);

// A write transaction of an operation (Posting) starts only for an
// operation that is in menuRights() or open to every operator: one that is
// in neither is refused, so an operation that starts writing is never left
// unguarded by oversight.
void checkWriterListed(QStringView operation);

// The text of a refusal (the shared access message).
QString menuRightRefusal();

// Throws std::runtime_error with menuRightRefusal() when the session's level
// may use none of the items of the entry `name` (letter case ignored);
// nothing for a name the table does not hold.
void checkMenuRight(TKorvalis &session, QStringView name);

// Fails the call (std::runtime_error "Administrator rights required: <op>")
// unless the session's operator belongs to the administrators' level: period
// files and the year end are theirs alone.
void requireAdministrator(TKorvalis &session, const QString &operation);

// Throws as checkMenuRight() when the session's level may not run stored
// report `reportId` through `provider` (RunReport, ReportLookup): allowed
// with the other-reports menu ("fetch:" entries), or for the report a
// window runs of its own with that window's item ("report:" entries).
void checkReportRight(TKorvalis &session, QStringView provider, qint64 reportId);

// The check every call passes after the login gate, before its handler
// runs (Dispatcher::setCheck). A logged-in session whose operator is gone
// from Operators, or whose level (other than the administrators') has no
// AccessLevel row, is refused everything but Login, which logs it out
// first, with the text of shared message 34; then the menu rights of the
// operation (entries marked byHandler are left to the handler). One
// statement reads the operator, his level and its codes.
void checkCallAccess(TKorvalis &session, const OperationInfo &operation);

// The same refusal of a session without a standing operator, for the
// requests that are not calls (data packets, provider edits and
// statements), named `request` in the log; nothing before a login.
void checkOperatorStanding(TKorvalis &session, QStringView request);

// The access level of the session's operator (0 when not logged in).
int operatorAccessLevel(TKorvalis &session);

} // namespace korvalis
