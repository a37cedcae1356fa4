/*
 * Rewrites SQL text with named ":Name" parameters into numbered "?N" placeholders, and wraps one
 * prepared SQLite statement with binding and column reading. parseNamedSql scans the text once. It
 * copies quoted runs and comments untouched and turns each parameter into the placeholder of its
 * distinct name. A caller then prepares the rewritten text with SqlStatement, binds values by
 * position N, steps and reads columns. SqlStatement owns its statement handle and finalizes it
 * when destroyed, moved over or prepared again; the connection pointer is kept for error messages.
 */
#include "server/db/sql/namedsql.h"

#include "platform/core/wire/value.h"
#include "server/db/sql/sqlrun.h"

#include <QDateTime>
#include <limits>
#include <sqlite3.h>

namespace korvalis {

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Index just past the quoted run that starts at `i` with `open`, ending with
// `close`; a doubled closing character inside stands for itself.
qsizetype skipQuoted(const QString &text, qsizetype i, QChar close)
{
    // Steps over the opening character; a run with no closing character ends at the end of the
    // text.
    ++i;
    while (i < text.size()) {
        if (text.at(i) == close) {
            // Doubling escapes quotes and backticks, so 'it''s' continues past the pair; a
            // bracketed identifier has no escape, and its first "]" ends it.
            if (close != u']' && i + 1 < text.size() && text.at(i + 1) == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

} // namespace

qsizetype NamedSql::indexOf(QStringView name) const
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

NamedSql parseNamedSql(const QString &text)
{
    NamedSql out;
    out.sql.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        // end stays equal to i for ordinary characters, which the code below then copies one at a
        // time.
        qsizetype end = i;
        if (c == u'\'')
            end = skipQuoted(text, i, u'\'');
        else if (c == u'"')
            end = skipQuoted(text, i, u'"');
        else if (c == u'`')
            end = skipQuoted(text, i, u'`');
        else if (c == u'[')
            end = skipQuoted(text, i, u']');
        else if (c == u'-' && i + 1 < text.size() && text.at(i + 1) == u'-') {
            // A line comment runs up to but not including the newline, which the next pass copies
            // as an ordinary character.
            end = text.indexOf(u'\n', i);
            end = end < 0 ? text.size() : end;
        } else if (c == u'/' && i + 1 < text.size() && text.at(i + 1) == u'*') {
            end = text.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed block comment takes in the rest of the text.
            end = end < 0 ? text.size() : end + 2;
        } else if (c == u':' && i + 1 < text.size() && isNameStart(text.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < text.size() && isNameChar(text.at(j)))
                ++j;
            const QString name = text.mid(i + 1, j - i - 1);
            // Example: ":d1 + :D2 + :D1" gives names ["d1", "D2"] and sql "?1 + ?2 + ?1", because
            // ":D1" matches "d1" without regard to case.
            qsizetype index = out.indexOf(name);
            if (index < 0) {
                out.names.append(name);
                index = out.names.size() - 1;
            }
            out.sql += u'?';
            // Numbers count from 1, as SQLite's numbered placeholders do.
            out.sql += QString::number(index + 1);
            i = j;
            continue;
        }
        if (end > i) {
            out.sql += QStringView(text).mid(i, end - i);
            i = end;
        } else {
            out.sql += c;
            ++i;
        }
    }
    return out;
}

QString storedDateTimeText(const QDateTime &value)
{
    return wire::dateTimeText(value);
}

SqlStatement::~SqlStatement()
{
    finalize();
}

SqlStatement::SqlStatement(SqlStatement &&other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt)
{
    // The moved-from object is left empty, so its destructor finalizes nothing.
    other.m_stmt = nullptr;
    other.m_db = nullptr;
}

SqlStatement &SqlStatement::operator=(SqlStatement &&other) noexcept
{
    if (this != &other) {
        // Finalizes this object's own statement before taking the other's, so its handle is not
        // lost.
        finalize();
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
        other.m_db = nullptr;
    }
    return *this;
}

bool SqlStatement::prepare(sqlite3 *db, const QString &sql, QString *error)
{
    // Any earlier statement is dropped, even if this preparation fails.
    finalize();
    // The connection is kept even on failure, so errorMessage can still report its error.
    m_db = db;
    if (!db) {
        if (error)
            *error = QStringLiteral("the database is not open");
        return false;
    }
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, &tail) != SQLITE_OK) {
        if (error)
            *error = errorMessage();
        finalize();
        m_db = db;
        return false;
    }
    // Text that is empty or holds only blanks and comments prepares without error but yields no
    // statement.
    if (!m_stmt) {
        if (error)
            *error = QStringLiteral("the SQL text holds no statement");
        return false;
    }
    // Only one statement: whatever follows must prepare to nothing.
    while (tail && *tail) {
        sqlite3_stmt *next = nullptr;
        const char *rest = nullptr;
        // Each remaining piece is prepared only to detect a second statement; a piece of blanks,
        // ";" or comments yields none.
        const int rc = sqlite3_prepare_v2(db, tail, -1, &next, &rest);
        if (next || rc != SQLITE_OK) {
            sqlite3_finalize(next);
            if (error)
                *error = QStringLiteral("the SQL text holds more than one statement");
            finalize();
            m_db = db;
            return false;
        }
        // If SQLite consumed nothing, the loop stops instead of preparing the same position
        // forever.
        if (rest == tail)
            break;
        tail = rest;
    }
    return true;
}

void SqlStatement::finalize()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

bool SqlStatement::isReadOnly() const
{
    return m_stmt && sqlite3_stmt_readonly(m_stmt) != 0;
}

int SqlStatement::parameterCount() const
{
    return m_stmt ? sqlite3_bind_parameter_count(m_stmt) : 0;
}

bool SqlStatement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (bindsNull(value)) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(m_stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            // Values above qint64's maximum do not fit SQLite's signed integer, so they are bound
            // as REAL with lost precision; 18446744073709551615 binds as about 1.8447e19.
            const qulonglong u = value.toULongLong();
            rc = u > qulonglong(std::numeric_limits<qint64>::max())
                     ? sqlite3_bind_double(m_stmt, index, double(u))
                     : sqlite3_bind_int64(m_stmt, index, qint64(u));
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local
            // array is freed when the case ends.
            rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime:
        case QMetaType::QDate: {
            // A date is first converted to a date-time, so both types are stored in the same text
            // form.
            const QByteArray text = storedDateTimeText(value.toDateTime()).toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, text.constData(), sqlite3_uint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        default: {
            // Any other type, strings included, is bound through its text form.
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, text.constData(), sqlite3_uint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    return rc == SQLITE_OK;
}

int SqlStatement::step()
{
    return sqlite3_step(m_stmt);
}

void SqlStatement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        // Clearing the bindings means any parameter not bound again is NULL on the next run.
        sqlite3_clear_bindings(m_stmt);
    }
}

QVariant SqlStatement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        // The byte count is read after the text call, so it measures the UTF-8 form just fetched.
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
                                          sqlite3_column_bytes(m_stmt, column)));
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(m_stmt, column);
        return QVariant(QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(m_stmt, column)));
    }
    default:
        // SQLITE_NULL lands here and gives a null variant of type nullptr_t.
        return QVariant(QMetaType::fromType<std::nullptr_t>());
    }
}

QString SqlStatement::errorMessage() const
{
    // Without a connection the message is empty.
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}

} // namespace korvalis
