#pragma once

#include <chrono>
#include <functional>

struct sqlite3;

namespace korvalis {

// What stops the statements a session's thread runs before they end by
// themselves. Every period connection carries SQLite's progress handler
// (attach()); it asks the watch of the thread that steps the statement:
// - while a request is served (Request), every statement stops once the
//   server is stopping, so that SIGTERM ends the server whatever runs (a
//   transaction so stopped is rolled back, all or nothing);
// - while a stored query runs (StoredQuery), it stops too once its time
//   limit has passed or its client has closed the connection: a query
//   that never ends (an endless recursion, a cross join of many tables)
//   neither holds a core nor keeps its operator's session alive.
// A statement stopped so fails with SQLITE_INTERRUPT; lastStop() tells why.
// Statements outside a request (a session's last writes as it ends, the
// test's own connections) are never stopped.
class StatementWatch
{
public:
    enum class Stop
    {
        None,
        ServerStopping,
        ClientGone,
        TimeLimit
    };

    // Installs the progress handler on a connection.
    static void attach(sqlite3 *handle);

    // The probes of the request being served on this thread, while it lives.
    class Request
    {
    public:
        Request(const std::function<bool()> &serverStopping, const std::function<bool()> &clientGone);
        ~Request();
        Request(const Request &) = delete;
        Request &operator=(const Request &) = delete;

    private:
        const std::function<bool()> *m_outerStopping;
        const std::function<bool()> *m_outerClientGone;
    };

    // A stored query's run on this thread, limited to `limit` from now.
    class StoredQuery
    {
    public:
        explicit StoredQuery(std::chrono::milliseconds limit);
        ~StoredQuery();
        StoredQuery(const StoredQuery &) = delete;
        StoredQuery &operator=(const StoredQuery &) = delete;
    };

    // Why the last statement stopped on this thread (None: it was not).
    static Stop lastStop();

private:
    static int progress(void *) noexcept;
};

} // namespace korvalis
