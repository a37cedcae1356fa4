#include "server/db/sql/readonlysql.h"

#include "server/db/perioddb.h"
#include "server/db/sql/namedsql.h"

#include <QHash>
#include <QSet>
#include <sqlite3.h>
#include <utility>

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

// Prepares `sql` with `check` as the connection's check for this
// preparation alone (PeriodDb::setPreparationCheck).
bool prepareUnder(SqlStatement &statement, PeriodDb &db, const QString &sql,
                  const PeriodDb::Authorizer &check, QString *error)
{
    if (!db.handle()) {
        *error = QStringLiteral("the database is not open");
        return false;
    }
    const PeriodDb::Authorizer *outer = db.preparationCheck();
    db.setPreparationCheck(&check);
    bool prepared = false;
    try {
        prepared = statement.prepare(db.handle(), sql, error);
    } catch (...) {
        db.setPreparationCheck(outer);
        throw;
    }
    db.setPreparationCheck(outer);
    return prepared;
}

// Where the values of the secret columns lie in the connection's schemas:
// the root page of each table that holds one (with the column's position in
// its records) and of each index that holds one, by the number of the
// schema (0 main, 1 temp) as the bytecode names it.
struct SecretPlaces
{
    QHash<std::pair<int, int>, int> tables; // (schema, root page) -> column
    QSet<std::pair<int, int>> indexes;      // (schema, root page)
};

// One statement of the server's own, stepped through its rows.
template <typename Row> bool eachRow(sqlite3 *db, const QString &sql, const QVariantList &binds, Row row)
{
    SqlStatement statement;
    if (!statement.prepare(db, sql))
        return false;
    for (int i = 0; i < binds.size(); ++i)
        statement.bind(i + 1, binds.at(i));
    int rc = SQLITE_ROW;
    while ((rc = statement.step()) == SQLITE_ROW)
        row(statement);
    return rc == SQLITE_DONE;
}

bool findSecretPlaces(sqlite3 *db, SecretPlaces *places)
{
    QList<std::pair<int, QString>> schemas;
    if (!eachRow(db, QStringLiteral("SELECT seq, name FROM pragma_database_list"), {},
                 [&](const SqlStatement &r) {
                     schemas.append({r.value(0).toInt(), r.value(1).toString()});
                 }))
        return false;
    for (const auto &[number, name] : std::as_const(schemas)) {
        QString quoted = name;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        for (const SecretColumn &secret : kSecretColumns) {
            const QString table = QString::fromLatin1(secret.table);
            const QString column = QString::fromLatin1(secret.column);
            int position = -1;
            int root = 0;
            const bool looked =
                eachRow(db,
                        QStringLiteral(
                            "SELECT cid FROM pragma_table_xinfo(?1, ?2) WHERE name = ?3 COLLATE NOCASE"),
                        {table, name, column},
                        [&](const SqlStatement &r) { position = r.value(0).toInt(); }) &&
                eachRow(db,
                        QStringLiteral("SELECT rootpage FROM \"%1\".sqlite_master WHERE type = 'table' AND "
                                       "name = ?1 COLLATE NOCASE")
                            .arg(quoted),
                        {table}, [&](const SqlStatement &r) { root = r.value(0).toInt(); }) &&
                eachRow(db,
                        QStringLiteral("SELECT m.rootpage FROM pragma_index_list(?1, ?2) AS l "
                                       "JOIN \"%1\".sqlite_master AS m ON m.name = l.name "
                                       "WHERE EXISTS (SELECT 1 FROM pragma_index_xinfo(l.name, ?2) AS x "
                                       "WHERE x.name = ?3 COLLATE NOCASE)")
                            .arg(quoted),
                        {table, name, column}, [&](const SqlStatement &r) {
                            places->indexes.insert({number, r.value(0).toInt()});
                        });
            if (!looked)
                return false;
            if (position >= 0 && root > 0)
                places->tables.insert({number, root}, position);
        }
    }
    return true;
}

// Whether the program SQLite made of `sql` (prepared under `check`) reads
// a secret column anywhere: a column read from a cursor on a table that
// holds one at the secret's position, a whole record read from such a
// cursor, or any cursor on an index that holds one. The authorizer turns
// every reference to a secret that SQLite asks it about into NULL; a
// reference it is not asked about (the join column of a FULL or RIGHT join
// with USING or NATURAL, which SQLite builds itself) still reads the value,
// and shows here. False with *error when the program cannot be looked at.
bool programReadsSecret(PeriodDb &db, const QString &sql, const PeriodDb::Authorizer &check, bool *reads,
                        QString *error)
{
    *reads = false;
    SecretPlaces places;
    if (!findSecretPlaces(db.handle(), &places)) {
        *error = QStringLiteral("the places of the secret columns cannot be read: %1")
                     .arg(QString::fromUtf8(sqlite3_errmsg(db.handle())));
        return false;
    }
    SqlStatement program;
    if (!prepareUnder(program, db, QStringLiteral("EXPLAIN ") + sql, check, error)) {
        *error = QStringLiteral("its program cannot be looked at (%1)").arg(*error);
        return false;
    }
    // The columns of the program: addr, opcode, p1, p2, p3, p4, p5, comment.
    constexpr int kOpenFlagP2IsRegister = 0x02;
    QHash<int, int> secretCursors; // cursor -> the secret's position in its records
    int rc = SQLITE_ROW;
    while ((rc = program.step()) == SQLITE_ROW) {
        const QString op = program.value(1).toString();
        const int p1 = program.value(2).toInt();
        const int p2 = program.value(3).toInt();
        const int p3 = program.value(4).toInt();
        const int p5 = program.value(6).toInt();
        if (op == QLatin1String("OpenRead") || op == QLatin1String("ReopenIdx") ||
            op == QLatin1String("OpenWrite")) {
            if (p5 & kOpenFlagP2IsRegister) {
                *error = QStringLiteral("its program opens a table it names at run time");
                return false;
            }
            if (places.indexes.contains({p3, p2})) {
                *reads = true;
                return true;
            }
            const auto table = places.tables.constFind({p3, p2});
            if (table != places.tables.constEnd())
                secretCursors.insert(p1, *table);
            else
                secretCursors.remove(p1);
        } else if (op == QLatin1String("Column")) {
            const auto cursor = secretCursors.constFind(p1);
            if (cursor != secretCursors.constEnd() && *cursor == p2) {
                *reads = true;
                return true;
            }
        } else if (op == QLatin1String("RowData") || op == QLatin1String("RowCell")) {
            if (secretCursors.contains(p1)) {
                *reads = true;
                return true;
            }
        }
    }
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("its program cannot be looked at (%1)").arg(program.errorMessage());
        return false;
    }
    return true;
}

} // namespace

bool prepareReadOnly(SqlStatement &statement, PeriodDb &db, const QString &sql, QString *error,
                     bool *readsSecret)
{
    if (readsSecret)
        *readsSecret = false;
    QString denied;
    QString reason;
    // Asked by the connection's own authorizer while this preparation
    // runs; no authorizer is installed for it, which would make SQLite
    // prepare every statement of the connection again.
    const PeriodDb::Authorizer check = [&denied](int action, const char *arg1, const char *arg2, const char *,
                                                 const char *) {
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
    bool prepared = prepareUnder(statement, db, sql, check, &reason);
    if (prepared && !statement.isReadOnly()) {
        prepared = false;
        reason = QStringLiteral("the statement writes");
    }
    // A query whose program reads a secret, or cannot be looked at, is
    // refused as one that reads a secret.
    bool secret = false;
    if (prepared && (!programReadsSecret(db, sql, check, &secret, &reason) || secret)) {
        prepared = false;
        if (secret)
            reason = QStringLiteral("it reads a password hash (Operators.Password) through a construction "
                                    "the authorizer is not asked about");
        if (readsSecret)
            *readsSecret = true;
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
