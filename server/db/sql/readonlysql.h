#pragma once

#include "server/db/perioddb.h"

#include <QString>

namespace korvalis {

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
// that SQLite does not mark read-only is refused as well. Secret columns
// (Operators.Password) read as NULL wherever the statement names them, so
// that a report over the operators runs and tells no password hash. Example:
// "SELECT ItemName FROM Storage WHERE ItemID=?1" prepares;
// "DELETE FROM Storage", "ATTACH 'x.db' AS x", "PRAGMA user_version=3" and
// "SELECT 1; DELETE FROM Storage" do not.
//
// SQLite does not ask the authorizer about every reference it makes: the
// join column of a FULL or RIGHT join with USING or NATURAL reads the
// column's value unasked. So the program SQLite made of the statement is
// looked at too (its EXPLAIN): a program that still reads a secret column
// (from a table or an index that holds it), or that cannot be looked at,
// is refused, and *readsSecret is set. Example:
// "SELECT a.NicName, Password FROM Operators a FULL JOIN (SELECT 'x' AS
// Password) b USING (Password)" is refused; "SELECT Password FROM
// Operators" prepares and reads NULL.
//
// On failure answers false with the reason in *error and leaves `statement`
// empty. The check is the connection's for this preparation alone
// (PeriodDb::setPreparationCheck): the statements it keeps stay prepared.
bool prepareReadOnly(SqlStatement &statement, PeriodDb &db, const QString &sql, QString *error,
                     bool *readsSecret = nullptr);

// While it lives, every statement the connection prepares reads the secret
// columns as NULL. A stored query is held by one while it runs: SQLite
// prepares a statement anew as it steps it (a bound LIKE pattern that can
// use an index, a schema changed meanwhile), and that preparation must hide
// them as the first did. The server's own statements prepared meanwhile
// (a barcode, the operator's standing) read no secret.
class SecretsHidden
{
public:
    explicit SecretsHidden(PeriodDb &db);
    ~SecretsHidden();
    SecretsHidden(const SecretsHidden &) = delete;
    SecretsHidden &operator=(const SecretsHidden &) = delete;

private:
    PeriodDb &m_db;
    const PeriodDb::Authorizer *m_outer;
    PeriodDb::Authorizer m_check;
};

} // namespace korvalis
