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
//
// The progress handler runs only between steps of SQLite's program; one
// step can be long (one call of a function over a long text), and one
// report can be large. So a stored query also runs within bounds that no
// report of a shop's books comes near, and that keep one report from
// slowing the others or endangering the server:
// - a text or blob, and a row that is sorted or kept, holds at most
//   kValueBytes (SQLITE_LIMIT_LENGTH: the query fails with SQLITE_TOOBIG),
//   a LIKE or GLOB pattern kLikePatternBytes; so no one call of a
//   function is long (the slowest, trim() with a long set of letters, takes
//   about a second at this length);
// - what SQLite allocates on the query's thread while it runs, with the
//   reply its rows are written into while the server holds it
//   (holdsReplyBytes), grows by at most kHeapBytes (Stop::Memory); the
//   pages the query reads into its connection's cache count, and are
//   given back when it ends (as those of earlier work are before it
//   begins); once the query must stop (its
//   time, its client, the server) every allocation it asks for fails, so a
//   long run of calls between two looks of the handler stops too;
// - what it writes to temporary files (a sort, a kept subquery) is at most
//   kTemporaryBytes (Stop::TemporaryFiles).
// The stored queries of all sessions together run within bounds of the
// server's, so that many operators running reports at once cannot take the
// server (and every other operator's connection) down, nor fill the disk
// the books are written to:
// - at most kQueriesAtOnce run at once; another waits for its turn, at most
//   kTurnWait and within its time limit (Stop::Busy when it gets none);
// - together they grow the server's memory by at most kHeapBytesTogether
//   (Stop::MemoryTogether): SQLite's memory and their replies, which are
//   counted, by at most kCountedBytesTogether, the rest of that figure
//   (kUncountedBytes) left to what the server holds for them beyond those;
//   what a query freed is given back to the system when it ends;
// - together they write at most kTemporaryBytesTogether to temporary files,
//   and never leave less than kTemporaryRoomKept free on the disk of the
//   temporary files, kept for the books' writes (Stop::TemporaryRoom).
// A query past a bound of the server's fails as for its own bounds; the
// others and every posting carry on.
class StatementWatch
{
public:
    enum class Stop
    {
        None,
        ServerStopping,
        ClientGone,
        TimeLimit,
        Memory,
        TemporaryFiles,
        Busy,
        MemoryTogether,
        TemporaryRoom
    };

    static constexpr int kValueBytes = 64 * 1024;
    static constexpr int kLikePatternBytes = 1000;
    static constexpr long long kHeapBytes = 256LL * 1024 * 1024;
    static constexpr long long kTemporaryBytes = 1024LL * 1024 * 1024;

    static constexpr int kQueriesAtOnce = 8;
    static constexpr std::chrono::seconds kTurnWait{30};
    static constexpr long long kHeapBytesTogether = 1024LL * 1024 * 1024;
    // What the server holds for the stored queries running together that is
    // not counted: malloc's own overhead and the freed memory it has not
    // given back yet, each connection's buffer of a reply being sent (up to
    // 4 MiB once its frame no longer counts), Qt's copies of short values.
    // Measured at 20 to 70 MiB for eight wide reports at once.
    static constexpr long long kUncountedBytes = 128LL * 1024 * 1024;
    static constexpr long long kCountedBytesTogether = kHeapBytesTogether - kUncountedBytes;
    static constexpr long long kTemporaryBytesTogether = 2048LL * 1024 * 1024;
    static constexpr long long kTemporaryRoomKept = 256LL * 1024 * 1024;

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

    // A stored query's run on this thread over connection `db`, limited to
    // `limit` from now and to the bounds above; the connection's own
    // limits are back when it ends. It first waits for its turn among the
    // stored queries of all sessions: started() is false when it got none
    // (lastStop() says why: Busy, ClientGone, ServerStopping), and the query
    // must not run then.
    class StoredQuery
    {
    public:
        StoredQuery(sqlite3 *db, std::chrono::milliseconds limit);
        ~StoredQuery();
        StoredQuery(const StoredQuery &) = delete;
        StoredQuery &operator=(const StoredQuery &) = delete;

        bool started() const { return m_turn; }

    private:
        sqlite3 *m_db;
        int m_length;
        int m_likePattern;
        bool m_turn;
    };

    // Why the last statement stopped on this thread (None: it was not).
    static Stop lastStop();

    // Whether SQLite's memory is counted per thread (the allocator of this
    // watch was installed before SQLite started: when the program loads).
    static bool countsMemory();

    // The stored query running on this thread holds `bytes` of its reply
    // now (the rows written into the frame being built; 0 once it is
    // sent), counted as its memory: false once that takes it past its own
    // bound or that of all stored queries together (lastStop() says which,
    // and the query must stop), or it must stop for another reason.
    static bool holdsReplyBytes(long long bytes) noexcept;

    // Asked by the server's file layer before a write of `bytes` to a file
    // that is no period's (a temporary file): false once the stored query
    // running on this thread has written its bound, the stored queries
    // together theirs, or the disk of the temporary files is down to the
    // room kept.
    static bool temporaryWriteAllowed(long long bytes) noexcept;

private:
    static int progress(void *) noexcept;
};

} // namespace korvalis
