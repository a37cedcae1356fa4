/*
 * Hands out prepared SQLite statements by SQL text. A StatementLease takes one from the cache, or
 * prepares it, when it is built and gives it back when it is destroyed. CachedStatement wraps a
 * lease and throws on failure. The cache tracks every live lease so that close() can finalize even
 * statements still in use.
 */
#include "server/db/statementcache.h"

#include "server/db/perioddb.h"

#include <sqlite3.h>
#include <stdexcept>

namespace korvalis {

sqlite3_stmt *StatementCache::take(const Key &key, QString *error)
{
    if (!m_handle) {
        *error = QStringLiteral("The period database is not open");
        return nullptr;
    }
    // An idle statement leaves the map while it is leased. A second take of the same text
    // therefore prepares a fresh statement.
    if (const auto it = m_idle.find(key); it != m_idle.end()) {
        sqlite3_stmt *stmt = it->second;
        m_idle.erase(it);
        return stmt;
    }
    const QString &sql = key.sql;
    sqlite3_stmt *stmt = nullptr;
    const void *tail = nullptr;
    // The length is in bytes: 2 per QChar, so 30 characters give 60.
    const int rc = sqlite3_prepare16_v3(m_handle, sql.utf16(), int(sql.size() * qsizetype(sizeof(QChar))),
                                        SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(m_handle));
        sqlite3_finalize(stmt);
        return nullptr;
    }
    // tail points just past the first statement, so `used` counts QChars. For "SELECT 1; SELECT
    // 2", the leftover " SELECT 2" is not blank, and the text is refused.
    const qsizetype used = tail ? static_cast<const QChar *>(tail) - sql.constData() : sql.size();
    // A text holding only whitespace or comments prepares successfully but yields no statement.
    if (!stmt || !QStringView(sql).mid(used).trimmed().isEmpty()) {
        *error = stmt ? QStringLiteral("Unable to execute multiple statements at a time")
                      : QStringLiteral("No query");
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

void StatementCache::giveBack(const Key &key, sqlite3_stmt *stmt)
{
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (!m_handle) {
        sqlite3_finalize(stmt);
        return;
    }
    // When 200 statements are idle and this key is new, every idle statement is finalized at once,
    // not just one.
    if (m_idle.size() >= size_t(MaxKept) && !m_idle.contains(key)) {
        for (const auto &[text, idle] : m_idle)
            sqlite3_finalize(idle);
        m_idle.clear();
    }
    // A second use of a text in use at once is not kept.
    if (!m_idle.try_emplace(key, stmt).second)
        sqlite3_finalize(stmt);
}

void StatementCache::close()
{
    // Each lease is left with a null statement, so its destructor returns without giving anything
    // back.
    for (StatementLease *lease : std::as_const(m_leases)) {
        sqlite3_finalize(lease->m_stmt);
        lease->m_stmt = nullptr;
    }
    m_leases.clear();
    for (const auto &[text, idle] : m_idle)
        sqlite3_finalize(idle);
    m_idle.clear();
    // With the handle cleared, later takes fail and give-backs finalize their statement.
    m_handle = nullptr;
}

StatementLease::StatementLease(std::shared_ptr<StatementCache> cache, const QString &sql)
    : m_cache(std::move(cache)), m_key{sql, qHash(sql)}
{
    if (!m_cache) {
        m_error = QStringLiteral("The period database is not open");
        return;
    }
    m_stmt = m_cache->take(m_key, &m_error);
    // Only leases that hold a statement are tracked, since only those can be finalized by close().
    if (m_stmt)
        m_cache->m_leases.insert(this);
}

StatementLease::~StatementLease()
{
    if (!m_stmt)
        return;
    // The lease is unregistered before the give-back, which may finalize the statement.
    m_cache->m_leases.remove(this);
    m_cache->giveBack(m_key, m_stmt);
}

CachedStatement::CachedStatement(PeriodDb &db, const char *sql)
    : m_db(db.handle()), m_lease(db.statements(), QString::fromUtf8(sql)), m_stmt(m_lease.stmt())
{
    if (!m_stmt)
        throw std::runtime_error(m_lease.error().toStdString());
}

// The lease resets the statement and gives it back.
CachedStatement::~CachedStatement() = default;

void CachedStatement::fail() const
{
    throw std::runtime_error(sqlite3_errmsg(m_db));
}

void CachedStatement::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        fail();
}

bool CachedStatement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // Any result other than a row or SQLITE_DONE throws with the connection's latest message.
    if (rc != SQLITE_DONE)
        fail();
    return false;
}

bool CachedStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 CachedStatement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double CachedStatement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString CachedStatement::text(int column) const
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // An SQL NULL gives a null QString. The byte count is read after the text, so it is the UTF-8
    // length.
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(m_stmt, column)) : QString();
}

} // namespace korvalis
