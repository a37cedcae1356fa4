#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace korvalis {

// SQL text with named parameters ":Name".
//
// Names are matched without regard to letter case (":d1" and ":D1" are one
// parameter) and every occurrence of a name takes that parameter's value: the
// text is rewritten with numbered placeholders "?N", N being the parameter's
// position (from 1) among the distinct names. Quoted texts ('...'), quoted
// identifiers ("...", [...], `...`) and comments are left as they stand, so a
// colon inside them is no parameter.
struct NamedSql
{
    QString sql;       // the rewritten text
    QStringList names; // the distinct names as first written, in order of first occurrence

    // Position (from 0) of a name, letter case ignored; -1 when absent.
    qsizetype indexOf(QStringView name) const;
};

NamedSql parseNamedSql(const QString &text);

// One prepared statement of a connection, finalized when destroyed.
class SqlStatement
{
public:
    SqlStatement() = default;
    ~SqlStatement();
    SqlStatement(SqlStatement &&other) noexcept;
    SqlStatement &operator=(SqlStatement &&other) noexcept;
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;

    // Prepares exactly one statement; text after it (other than blanks, a
    // trailing ";" or comments) is refused.
    bool prepare(sqlite3 *db, const QString &sql, QString *error = nullptr);
    void finalize();

    sqlite3_stmt *handle() const { return m_stmt; }
    sqlite3 *db() const { return m_db; }
    bool isReadOnly() const;
    int parameterCount() const;

    // Binds one value to the parameter at `index` (from 1): an invalid or
    // null value as NULL, bool as 1/0, integers as 64-bit integers, floats as
    // REAL, texts as TEXT, byte arrays as BLOB, date-times as the text
    // "yyyy-MM-ddTHH:mm:ss.zzz" in which the database keeps them.
    bool bind(int index, const QVariant &value);

    // sqlite3_step's result code.
    int step();
    void reset();

    // The value of column i of the current row: NULL as a null QVariant,
    // INTEGER as qlonglong, REAL as double, TEXT as QString, BLOB as QByteArray.
    QVariant value(int column) const;

    // The connection's last error message.
    QString errorMessage() const;

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

// The text a date-time is stored as.
QString storedDateTimeText(const QDateTime &value);

} // namespace korvalis
