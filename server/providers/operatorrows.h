#pragma once

#include "server/providers/resolver.h"

#include <QList>
#include <QStringList>
#include <utility>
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
// - Every new row, and every row whose level changes, names an access level
//   that exists: an operator without one would be refused everything.
//
// checkedOperatorDelta throws std::runtime_error for a delta that breaks the
// first rules and answers the delta to apply, with the user names and levels
// it writes in `writes`; checkOperatorWrites, run inside the apply's
// transaction after the rows, refuses a level that does not exist and
// answers the refusal when a user name is now held twice.
struct OperatorWrites
{
    QStringList names;
    // Each level a row writes, with the row's user name.
    QList<std::pair<QString, qint64>> levels;
};
std::vector<DeltaRow> checkedOperatorDelta(std::vector<DeltaRow> delta, OperatorWrites *writes);
QString checkOperatorWrites(PeriodDb &db, const OperatorWrites &writes);

// The text of a user name that another operator already has.
QString operatorNameTakenText();

} // namespace korvalis
