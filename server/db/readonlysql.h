#pragma once

#include <QString>

namespace korvalis {

class PeriodDb;
class SqlStatement;

// Prepares SQL that the system did not write itself (a stored report's query,
// a lookup list's query) so that running it can only read.
//
// The text must be exactly one statement. While it is prepared an authorizer
// allows only reading tables and views, SELECT, recursive common table
// expressions and the functions listed in the .cpp (SQLite's own scalar,
// aggregate, date and window functions and the system's helpers Format, Str,
// Int, Round); every write, ATTACH, DETACH, PRAGMA, transaction, savepoint,
// schema change and any other function is denied. A prepared statement
// that SQLite does not mark read-only is refused as well. Example:
// "SELECT ItemName FROM Storage WHERE ItemID=?1" prepares;
// "DELETE FROM Storage", "ATTACH 'x.db' AS x", "PRAGMA user_version=3" and
// "SELECT 1; DELETE FROM Storage" do not.
//
// On failure answers false with the reason in *error and leaves `statement`
// empty. The check is the connection's for this preparation alone
// (PeriodDb::setPreparationCheck): the statements it keeps stay prepared.
bool prepareReadOnly(SqlStatement &statement, PeriodDb &db, const QString &sql, QString *error);

} // namespace korvalis
