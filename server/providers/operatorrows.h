#pragma once

#include "server/providers/resolver.h"

#include <QStringList>
#include <vector>

namespace korvalis {

class PeriodDb;

// The operators' table as an administrator edits it through its provider.
//
// - Operator 1 keeps its names, user name and level, and is never deleted:
//   only its password changes, through SetPassword.
// - No row changes its UserID. A new row is numbered by the database (the
//   next UserID; a number sent with it is dropped) and has no password, so
//   it cannot log in until SetPassword gives it one.
// - A new or renamed row needs a user name that no other operator has
//   (letter case ignored, as the column compares): the login finds an
//   operator by that name.
//
// checkedOperatorDelta throws std::runtime_error for a delta that breaks the
// first rules and answers the delta to apply, with the user names it writes
// in `names`; operatorNamesTaken, run inside the apply's transaction after
// the rows, answers the refusal when one of those names is now held twice.
std::vector<DeltaRow> checkedOperatorDelta(std::vector<DeltaRow> delta, QStringList *names);
QString operatorNamesTaken(PeriodDb &db, const QStringList &names);

// The text of a user name that another operator already has.
QString operatorNameTakenText();

} // namespace korvalis
