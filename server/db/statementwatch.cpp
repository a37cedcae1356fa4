#include "server/db/statementwatch.h"

#include <sqlite3.h>

namespace korvalis {

namespace {

using Clock = std::chrono::steady_clock;

// The handler runs every this many virtual-machine steps: a few hundredths
// of a millisecond of work between two looks.
constexpr int kStepsBetweenLooks = 1000;
// The client's socket is looked at no more often than this.
constexpr std::chrono::milliseconds kClientLookInterval{50};

// Trivially destructible: SQLite's allocator reads it on any thread, also
// while the thread ends.
struct ThreadWatch
{
    const std::function<bool()> *serverStopping = nullptr;
    const std::function<bool()> *clientGone = nullptr;
    bool storedQuery = false;
    Clock::time_point deadline;
    Clock::time_point nextClientLook;
    StatementWatch::Stop stop = StatementWatch::Stop::None;
    long long heapUsed = 0;       // allocated less freed on this thread during the stored query
    long long temporaryBytes = 0; // written to temporary files during the stored query
};

thread_local ThreadWatch t_watch;

// Whether the statement running on this thread must stop now; sets why.
bool mustStop(ThreadWatch &w) noexcept
{
    // A stored query once stopped stays so: whatever it asks for fails.
    if (w.storedQuery && w.stop != StatementWatch::Stop::None)
        return true;
    try {
        if (w.serverStopping && (*w.serverStopping)()) {
            w.stop = StatementWatch::Stop::ServerStopping;
            return true;
        }
        if (!w.storedQuery)
            return false;
        const Clock::time_point now = Clock::now();
        if (now >= w.deadline) {
            w.stop = StatementWatch::Stop::TimeLimit;
            return true;
        }
        if (w.clientGone && now >= w.nextClientLook) {
            w.nextClientLook = now + kClientLookInterval;
            if ((*w.clientGone)()) {
                w.stop = StatementWatch::Stop::ClientGone;
                return true;
            }
        }
    } catch (...) {
    }
    return false;
}

// SQLite's own allocator, which the one below wraps.
sqlite3_mem_methods g_base = {};

// Whether a stored query may have `more` bytes more.
bool mayGrow(ThreadWatch &w, long long more) noexcept
{
    if (mustStop(w))
        return false;
    if (more > 0 && w.heapUsed + more > StatementWatch::kHeapBytes) {
        w.stop = StatementWatch::Stop::Memory;
        return false;
    }
    return true;
}

void *countedMalloc(int bytes)
{
    ThreadWatch &w = t_watch;
    if (w.storedQuery && !mayGrow(w, bytes))
        return nullptr;
    void *p = g_base.xMalloc(bytes);
    if (p && w.storedQuery)
        w.heapUsed += g_base.xSize(p);
    return p;
}

void countedFree(void *p)
{
    ThreadWatch &w = t_watch;
    if (p && w.storedQuery)
        w.heapUsed -= g_base.xSize(p);
    g_base.xFree(p);
}

void *countedRealloc(void *p, int bytes)
{
    ThreadWatch &w = t_watch;
    if (!w.storedQuery)
        return g_base.xRealloc(p, bytes);
    const int before = p ? g_base.xSize(p) : 0;
    if (bytes > before && !mayGrow(w, bytes - before))
        return nullptr;
    void *q = g_base.xRealloc(p, bytes);
    if (q)
        w.heapUsed += g_base.xSize(q) - before;
    return q;
}

int baseSize(void *p)
{
    return g_base.xSize(p);
}

int baseRoundup(int bytes)
{
    return g_base.xRoundup(bytes);
}

int baseInit(void *data)
{
    return g_base.xInit(data);
}

void baseShutdown(void *data)
{
    g_base.xShutdown(data);
}

// Installed when the program loads, before anything starts SQLite (which
// takes an allocator only before it starts).
bool installAllocator()
{
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_base) != SQLITE_OK || !g_base.xMalloc)
        return false;
    sqlite3_mem_methods counted = g_base;
    counted.xMalloc = countedMalloc;
    counted.xFree = countedFree;
    counted.xRealloc = countedRealloc;
    counted.xSize = baseSize;
    counted.xRoundup = baseRoundup;
    counted.xInit = baseInit;
    counted.xShutdown = baseShutdown;
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &counted) == SQLITE_OK;
}

const bool g_countsMemory = installAllocator();

} // namespace

void StatementWatch::attach(sqlite3 *handle)
{
    sqlite3_progress_handler(handle, kStepsBetweenLooks, &StatementWatch::progress, nullptr);
}

StatementWatch::Request::Request(const std::function<bool()> &serverStopping,
                                 const std::function<bool()> &clientGone)
    : m_outerStopping(t_watch.serverStopping), m_outerClientGone(t_watch.clientGone)
{
    t_watch.serverStopping = serverStopping ? &serverStopping : nullptr;
    t_watch.clientGone = clientGone ? &clientGone : nullptr;
    t_watch.stop = Stop::None;
}

StatementWatch::Request::~Request()
{
    t_watch.serverStopping = m_outerStopping;
    t_watch.clientGone = m_outerClientGone;
}

StatementWatch::StoredQuery::StoredQuery(sqlite3 *db, std::chrono::milliseconds limit)
    : m_db(db), m_length(db ? sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kValueBytes) : 0),
      m_likePattern(db ? sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, kLikePatternBytes) : 0)
{
    const Clock::time_point now = Clock::now();
    t_watch.deadline = now + limit;
    t_watch.nextClientLook = now;
    t_watch.stop = Stop::None;
    t_watch.heapUsed = 0;
    t_watch.temporaryBytes = 0;
    t_watch.storedQuery = true;
}

StatementWatch::StoredQuery::~StoredQuery()
{
    t_watch.storedQuery = false;
    if (m_db) {
        sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, m_length);
        sqlite3_limit(m_db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, m_likePattern);
    }
}

StatementWatch::Stop StatementWatch::lastStop()
{
    return t_watch.stop;
}

bool StatementWatch::countsMemory()
{
    return g_countsMemory;
}

bool StatementWatch::temporaryWriteAllowed(long long bytes) noexcept
{
    ThreadWatch &w = t_watch;
    if (!w.storedQuery)
        return true;
    w.temporaryBytes += bytes;
    if (w.temporaryBytes <= kTemporaryBytes)
        return true;
    if (w.stop == Stop::None)
        w.stop = Stop::TemporaryFiles;
    return false;
}

int StatementWatch::progress(void *) noexcept
{
    return mustStop(t_watch) ? 1 : 0;
}

} // namespace korvalis
