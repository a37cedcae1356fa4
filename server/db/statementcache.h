#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace korvalis {

class PeriodDb;
class StatementLease;

// The statements one connection keeps prepared, keyed by their SQL text: a
// statement is prepared the first time its text runs and kept until the
// connection closes, so a statement that runs on every call is parsed once.
// A statement is taken for one use (StatementLease) and given back reset with
// its bindings cleared: a statement left stepping would keep its read
// snapshot, and the next BEGIN IMMEDIATE of the connection would then fail as
// "database is locked" as soon as another connection has written. A text
// that is in use already is prepared once more for the second use. At most
// MaxKept statements are kept; past that the idle ones are finalized.
class StatementCache
{
public:
    static constexpr int MaxKept = 200;

    explicit StatementCache(sqlite3 *handle) : m_handle(handle) {}
    ~StatementCache() { close(); }
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // Finalizes every statement, those in use included (their leases are
    // left without one); later takes fail. Called before the connection
    // closes.
    void close();

    // The number of statements kept idle.
    qsizetype idleCount() const { return qsizetype(m_idle.size()); }

private:
    friend class StatementLease;
    // A statement's text with its hash, computed once for a lease's take
    // and give-back (a text is some hundred characters, stepped some
    // hundred times a sale).
    struct Key
    {
        QString sql;
        size_t hash = 0;
        bool operator==(const Key &other) const { return hash == other.hash && sql == other.sql; }
    };
    struct KeyHash
    {
        size_t operator()(const Key &key) const noexcept { return key.hash; }
    };
    sqlite3_stmt *take(const Key &key, QString *error);
    void giveBack(const Key &key, sqlite3_stmt *stmt);

    sqlite3 *m_handle;
    std::unordered_map<Key, sqlite3_stmt *, KeyHash> m_idle;
    QSet<StatementLease *> m_leases;
};

// One use of a statement of a connection's cache: taken (or prepared) at
// construction, reset with its bindings cleared and given back at
// destruction. stmt() is null when the statement could not be prepared
// (error() says why) or the connection has closed since.
class StatementLease
{
public:
    StatementLease(std::shared_ptr<StatementCache> cache, const QString &sql);
    ~StatementLease();
    StatementLease(const StatementLease &) = delete;
    StatementLease &operator=(const StatementLease &) = delete;

    sqlite3_stmt *stmt() const { return m_stmt; }
    QString error() const { return m_error; }
    QString sql() const { return m_key.sql; }

private:
    friend class StatementCache;
    std::shared_ptr<StatementCache> m_cache;
    StatementCache::Key m_key;
    QString m_error;
    sqlite3_stmt *m_stmt = nullptr;
};
// One use of a statement the connection keeps prepared (StatementCache):
// binds, steps, reads; reset with its bindings cleared when it goes out of
// scope, so that no read stays open. Failures throw std::runtime_error with
// the database's message.
//
//     CachedStatement q(db, "SELECT SUM(\"Cost\") FROM \"AccDetail\" WHERE \"MoienNo\" = ?");
//     q.bind(1, moien);
//     if (q.next()) total = q.int64(0);
class CachedStatement
{
public:
    CachedStatement(PeriodDb &db, const char *sql);
    ~CachedStatement();
    CachedStatement(const CachedStatement &) = delete;
    CachedStatement &operator=(const CachedStatement &) = delete;

    void bind(int index, qint64 value);
    // Steps to the next row; false when there is none.
    bool next();
    bool isNull(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    QString text(int column) const;

private:
    [[noreturn]] void fail() const;
    sqlite3 *m_db;
    StatementLease m_lease;
    sqlite3_stmt *m_stmt;
};

} // namespace korvalis
