#pragma once

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;
class QThread;

namespace korvalis {

// One connection to a period database (or the template while it is built).
//
// Every connection is set up the same way: WAL journal, synchronous=FULL,
// foreign keys enforced, a busy wait of 20 seconds, a page cache of
// CacheKiB (pages are taken as they are read, so a small file costs no
// more than before), and the SQL helper functions Format, Str, Int and
// Round (sqlfunctions.h). A connection belongs
// to the thread that opened it and is never shared: each session thread opens
// its own. The Qt connection is named uniquely and removed when the object is
// closed or destroyed.
class PeriodDb
{
public:
    enum class OpenMode
    {
        Existing, // the file must exist and hold a database
        Create,   // the file is created when missing (owner-only permissions)
    };

    // The busy wait of every connection, in milliseconds.
    static constexpr int BusyTimeoutMs = 20000;
    // The page cache of every connection, in KiB: room for the balance
    // index of a book of a million voucher rows, which every trial balance
    // reads whole.
    static constexpr int CacheKiB = 32768;

    PeriodDb();
    ~PeriodDb();
    PeriodDb(const PeriodDb &) = delete;
    PeriodDb &operator=(const PeriodDb &) = delete;

    // Opens `path`. On failure the object stays closed and *error names the
    // file and the reason ("... is not a database"); the file is left as it
    // was.
    bool open(const QString &path, QString *error = nullptr, OpenMode mode = OpenMode::Existing);
    void close();

    bool isOpen() const;
    QString path() const { return m_path; }
    QString connectionName() const { return m_name; }

    // The Qt connection, for QSqlQuery. Valid while open.
    QSqlDatabase database() const { return m_db; }

    // The SQLite connection underneath (null while closed).
    sqlite3 *handle() const { return m_handle; }

    // Runs one or more statements without results (schema scripts, PRAGMAs).
    bool exec(const char *sql, QString *error = nullptr);

    // The statement of `sql` prepared once on this connection and kept until
    // it closes (statements that run on every call); use it through
    // CachedStatement. Throws std::runtime_error with the database's message
    // when it cannot be prepared.
    sqlite3_stmt *cachedStatement(const char *sql);

    // The SQLite authorizer of this connection: called while a statement is
    // prepared with the action code and its arguments (sqlite3_set_authorizer);
    // returns SQLITE_OK, SQLITE_DENY or SQLITE_IGNORE. An empty function
    // removes it. Statements prepared before the call are prepared again.
    using Authorizer = std::function<int(int action, const char *arg1, const char *arg2, const char *database,
                                         const char *trigger)>;
    void setAuthorizer(Authorizer authorizer);
    const Authorizer &authorizer() const { return m_authorizer; }

private:
    static int authorize(void *self, int action, const char *arg1, const char *arg2, const char *database,
                         const char *trigger);
    QString sqliteMessage() const;

    QSqlDatabase m_db;
    QString m_name;
    QString m_path;
    sqlite3 *m_handle = nullptr;
    QThread *m_thread = nullptr;
    Authorizer m_authorizer;
    QHash<QByteArray, sqlite3_stmt *> m_statements;
};

// One use of a statement the connection keeps prepared: binds, steps, reads;
// reset with its bindings cleared when it goes out of scope, so that no read
// stays open. Failures throw std::runtime_error with the database's message.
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

private:
    [[noreturn]] void fail() const;
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
};

// A write transaction on one connection: BEGIN IMMEDIATE at construction, so
// the write lock is taken before anything is read and numbers drawn as
// "maximum plus one" inside it cannot be drawn twice; ROLLBACK at destruction
// unless commit() succeeded. All rows or none.
//
//     WriteTransaction tx(db);
//     if (!tx.isActive()) return fail(tx.error());
//     ... statements ...
//     if (!tx.commit(&error)) return fail(error);
//
// Beginning waits up to the connection's busy timeout for another writer. A
// transaction cannot be nested in another on the same connection.
class WriteTransaction
{
public:
    explicit WriteTransaction(PeriodDb &db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    // Whether the transaction began and has not ended yet.
    bool isActive() const { return m_active; }

    // Why beginning or committing failed.
    QString error() const { return m_error; }

    // Commits. On failure everything is rolled back and false returned.
    bool commit(QString *error = nullptr);

    // Rolls back now (also done by the destructor).
    void rollback();

private:
    PeriodDb &m_db;
    bool m_active = false;
    QString m_error;
};

} // namespace korvalis
