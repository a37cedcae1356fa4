#include "server/db/readonlysql.h"

#include "server/db/namedsql.h"
#include "server/db/perioddb.h"

#include <sqlite3.h>

namespace korvalis {

namespace {

// The functions a read-only query may call: SQLite's built-in scalar,
// aggregate, date, mathematical and window functions, and the helpers every
// connection registers (sqlfunctions.h). Names are compared without regard to
// letter case.
const char *const kAllowedFunctions[] = {
    // scalar
    "abs", "char", "coalesce", "concat", "concat_ws", "format", "glob", "hex", "ifnull", "iif", "instr",
    "length", "like", "likelihood", "likely", "lower", "ltrim", "max", "min", "nullif", "octet_length",
    "printf", "quote", "replace", "round", "rtrim", "sign", "soundex", "substr", "substring", "trim",
    "typeof", "unhex", "unicode", "unlikely", "upper", "cast",
    // aggregate
    "avg", "count", "group_concat", "string_agg", "sum", "total",
    // date and time
    "date", "time", "datetime", "julianday", "strftime", "unixepoch", "timediff",
    // mathematical
    "acos", "asin", "atan", "atan2", "ceil", "ceiling", "cos", "exp", "floor", "ln", "log", "log10", "log2",
    "mod", "pi", "pow", "power", "sin", "sqrt", "tan", "trunc",
    // window
    "row_number", "rank", "dense_rank", "percent_rank", "cume_dist", "ntile", "lag", "lead", "first_value",
    "last_value", "nth_value",
    // the system's helpers
    "str", "int"};

bool allowedFunction(const char *name)
{
    if (!name)
        return false;
    for (const char *f : kAllowedFunctions) {
        if (sqlite3_stricmp(f, name) == 0)
            return true;
    }
    return false;
}

// Columns that hold secrets: the operators' password hashes (the period's
// and, were it ever reachable, the telephone program's table of the same
// name). A stored query reads them as NULL, whatever it does with them
// (select, compare, sort), so a report over the operators still runs.
struct SecretColumn
{
    const char *table;
    const char *column;
};
const SecretColumn kSecretColumns[] = {{"Operators", "Password"}};

bool secretColumn(const char *table, const char *column)
{
    if (!table || !column)
        return false;
    for (const SecretColumn &s : kSecretColumns) {
        if (sqlite3_stricmp(s.table, table) == 0 && sqlite3_stricmp(s.column, column) == 0)
            return true;
    }
    return false;
}

} // namespace

bool prepareReadOnly(SqlStatement &statement, PeriodDb &db, const QString &sql, QString *error)
{
    QString denied;
    QString reason;
    bool prepared = false;
    if (!db.handle()) {
        reason = QStringLiteral("the database is not open");
    } else {
        // Asked by the connection's own authorizer while this preparation
        // runs; no authorizer is installed for it, which would make SQLite
        // prepare every statement of the connection again.
        const PeriodDb::Authorizer check = [&denied](int action, const char *arg1, const char *arg2,
                                                     const char *, const char *) {
            switch (action) {
            case SQLITE_READ: // arg1 the table, arg2 the column
                return secretColumn(arg1, arg2) ? SQLITE_IGNORE : SQLITE_OK;
            case SQLITE_SELECT:
            case SQLITE_RECURSIVE:
                return SQLITE_OK;
            case SQLITE_FUNCTION: // arg2 is the function's name
                if (allowedFunction(arg2))
                    return SQLITE_OK;
                break;
            default:
                break;
            }
            if (denied.isEmpty()) {
                const char *name = action == SQLITE_FUNCTION ? arg2 : arg1;
                denied = QStringLiteral("action %1%2")
                             .arg(action)
                             .arg(name ? QStringLiteral(" on %1").arg(QString::fromUtf8(name)) : QString());
            }
            return SQLITE_DENY;
        };
        const PeriodDb::Authorizer *outer = db.preparationCheck();
        db.setPreparationCheck(&check);
        try {
            prepared = statement.prepare(db.handle(), sql, &reason);
        } catch (...) {
            db.setPreparationCheck(outer);
            throw;
        }
        db.setPreparationCheck(outer);
    }
    if (prepared && !statement.isReadOnly()) {
        prepared = false;
        reason = QStringLiteral("the statement writes");
    }
    if (!prepared) {
        statement.finalize();
        if (error)
            *error = denied.isEmpty() ? reason : QStringLiteral("%1 (denied: %2)").arg(reason, denied);
        return false;
    }
    return true;
}

SecretsHidden::SecretsHidden(PeriodDb &db)
    : m_db(db), m_outer(db.preparationCheck()),
      m_check([](int action, const char *arg1, const char *arg2, const char *, const char *) {
          return action == SQLITE_READ && secretColumn(arg1, arg2) ? SQLITE_IGNORE : SQLITE_OK;
      })
{
    m_db.setPreparationCheck(&m_check);
}

SecretsHidden::~SecretsHidden()
{
    m_db.setPreparationCheck(m_outer);
}

} // namespace korvalis
