#include "server/db/statementwatch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace korvalis {

namespace {

using Clock = std::chrono::steady_clock;

// The handler runs every this many virtual-machine steps: a few hundredths
// of a millisecond of work between two looks.
constexpr int kStepsBetweenLooks = 1000;
// The client's socket is looked at no more often than this.
constexpr std::chrono::milliseconds kClientLookInterval{50};
// The room on the disk of the temporary files is looked at again after a
// query has written this much more to them.
constexpr long long kRoomLookBytes = 1024 * 1024;
// A stored query that held this much gives what it freed back to the
// system when it ends.
constexpr long long kTrimAfterBytes = 8 * 1024 * 1024;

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
    long long heapPeak = 0;       // the most heapUsed has been during the stored query
    long long replyBytes = 0;     // of them, the bytes of the reply being built (holdsReplyBytes)
    long long temporaryBytes = 0; // written to temporary files during the stored query
    long long sinceRoomLook = 0;  // of them, written since the disk's room was last looked at
};

thread_local ThreadWatch t_watch;

// What the stored queries running now hold together: allocated less freed
// (their heapUsed summed), written to temporary files. Trivially
// destructible, as SQLite's allocator reads them on any thread.
std::atomic<long long> g_heapTogether{0};
std::atomic<long long> g_temporaryTogether{0};

// The turns of the stored queries: how many run now, and the waiting ones
// woken when one ends. Never destroyed: a thread left running at exit may
// still wait on it.
struct Turns
{
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

Turns &turns()
{
    static Turns *const t = new Turns;
    return *t;
}

// The folder SQLite makes its temporary files in, found as SQLite finds it
// (the first of these that is a folder it may write in).
const std::string &temporaryFolder()
{
    static const std::string folder = [] {
        const char *const candidates[] = {std::getenv("SQLITE_TMPDIR"), std::getenv("TMPDIR"), "/var/tmp",
                                          "/usr/tmp", "/tmp"};
        for (const char *c : candidates) {
            struct stat st
            {
            };
            if (c && ::stat(c, &st) == 0 && S_ISDIR(st.st_mode) && ::access(c, W_OK | X_OK) == 0)
                return std::string(c);
        }
        return std::string(".");
    }();
    return folder;
}

// The room an unprivileged writer has on the disk of the temporary files,
// in bytes; -1 when it cannot be read.
long long temporaryRoom() noexcept
{
    try {
        struct statvfs fs
        {
        };
        if (::statvfs(temporaryFolder().c_str(), &fs) != 0)
            return -1;
        return static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);
    } catch (...) {
        return -1;
    }
}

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

// Whether a stored query may have `more` bytes more (more > 0): within its
// own bound and that of all together, where they are then reserved (given
// back by counted() once the allocation is made or has failed).
bool mayGrow(ThreadWatch &w, long long more) noexcept
{
    if (mustStop(w))
        return false;
    if (w.heapUsed + more > StatementWatch::kHeapBytes) {
        w.stop = StatementWatch::Stop::Memory;
        return false;
    }
    if (g_heapTogether.fetch_add(more, std::memory_order_relaxed) + more >
        StatementWatch::kCountedBytesTogether) {
        g_heapTogether.fetch_sub(more, std::memory_order_relaxed);
        w.stop = StatementWatch::Stop::MemoryTogether;
        return false;
    }
    return true;
}

// Counts a change of `grown` bytes of the query's memory, `reserved` of
// which mayGrow() reserved.
void counted(ThreadWatch &w, long long grown, long long reserved) noexcept
{
    // What was allocated before the query began and is freed during it was
    // never counted: its freeing gives nothing back.
    if (w.heapUsed + grown < 0)
        grown = -w.heapUsed;
    w.heapUsed += grown;
    w.heapPeak = std::max(w.heapPeak, w.heapUsed);
    g_heapTogether.fetch_add(grown - reserved, std::memory_order_relaxed);
}

void *countedMalloc(int bytes)
{
    ThreadWatch &w = t_watch;
    if (!w.storedQuery)
        return g_base.xMalloc(bytes);
    const long long reserved = bytes > 0 ? bytes : 0;
    if (reserved > 0 && !mayGrow(w, reserved))
        return nullptr;
    void *p = g_base.xMalloc(bytes);
    counted(w, p ? g_base.xSize(p) : 0, reserved);
    return p;
}

void countedFree(void *p)
{
    ThreadWatch &w = t_watch;
    if (p && w.storedQuery)
        counted(w, -g_base.xSize(p), 0);
    g_base.xFree(p);
}

void *countedRealloc(void *p, int bytes)
{
    ThreadWatch &w = t_watch;
    if (!w.storedQuery)
        return g_base.xRealloc(p, bytes);
    const int before = p ? g_base.xSize(p) : 0;
    const long long reserved = bytes > before ? bytes - before : 0;
    if (reserved > 0 && !mayGrow(w, reserved))
        return nullptr;
    void *q = g_base.xRealloc(p, bytes);
    counted(w, q ? g_base.xSize(q) - before : 0, reserved);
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

namespace {

// Waits until fewer than kQueriesAtOnce stored queries run and takes a
// turn; false (w.stop says why) when the server stops, the client leaves
// or `until` passes first. The probes are asked without the turns' lock.
bool takeTurn(ThreadWatch &w, Clock::time_point until)
{
    Turns &t = turns();
    while (true) {
        {
            std::unique_lock lock(t.mutex);
            if (t.running < StatementWatch::kQueriesAtOnce) {
                ++t.running;
                return true;
            }
            t.ended.wait_until(lock, std::min(until, Clock::now() + kClientLookInterval));
            if (t.running < StatementWatch::kQueriesAtOnce) {
                ++t.running;
                return true;
            }
        }
        try {
            if (w.serverStopping && (*w.serverStopping)()) {
                w.stop = StatementWatch::Stop::ServerStopping;
                return false;
            }
            if (w.clientGone && (*w.clientGone)()) {
                w.stop = StatementWatch::Stop::ClientGone;
                return false;
            }
        } catch (...) {
        }
        if (Clock::now() >= until) {
            w.stop = StatementWatch::Stop::Busy;
            return false;
        }
    }
}

void giveTurnBack()
{
    Turns &t = turns();
    {
        std::lock_guard lock(t.mutex);
        --t.running;
    }
    t.ended.notify_one();
}

} // namespace

StatementWatch::StoredQuery::StoredQuery(sqlite3 *db, std::chrono::milliseconds limit)
    : m_db(db), m_length(db ? sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kValueBytes) : 0),
      m_likePattern(db ? sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, kLikePatternBytes) : 0),
      m_turn(false)
{
    const Clock::time_point now = Clock::now();
    t_watch.deadline = now + limit;
    t_watch.nextClientLook = now;
    t_watch.stop = Stop::None;
    t_watch.heapUsed = 0;
    t_watch.heapPeak = 0;
    t_watch.replyBytes = 0;
    t_watch.temporaryBytes = 0;
    t_watch.sinceRoomLook = kRoomLookBytes;
    // The pages the connection's cache holds from earlier work go first:
    // freed while the query runs, they would count against what it takes.
    if (db)
        sqlite3_db_release_memory(db);
    // The wait for a turn counts in the query's time limit.
    m_turn = takeTurn(t_watch, std::min(t_watch.deadline, now + kTurnWait));
    t_watch.storedQuery = true;
}

StatementWatch::StoredQuery::~StoredQuery()
{
    // The pages the query read into the connection's cache are memory it
    // took: given back with the rest, so they are no longer held once it
    // no longer counts.
    if (m_db)
        sqlite3_db_release_memory(m_db);
    t_watch.storedQuery = false;
    g_heapTogether.fetch_sub(t_watch.heapUsed, std::memory_order_relaxed);
    g_temporaryTogether.fetch_sub(t_watch.temporaryBytes, std::memory_order_relaxed);
    t_watch.heapUsed = 0;
    t_watch.replyBytes = 0;
    t_watch.temporaryBytes = 0;
#if defined(__GLIBC__)
    // What a large query freed goes back to the system before another takes
    // its turn. glibc keeps freed memory in the arena of the thread that used
    // it (each session has a thread of its own), where another session's
    // query does not find it: twenty sessions that ran a wide report each
    // would so hold far more than the queries running now, none of it
    // counted. The trim walks every arena (a few milliseconds), so a small
    // query, which leaves little behind, goes without.
    if (std::exchange(t_watch.heapPeak, 0) >= kTrimAfterBytes)
        ::malloc_trim(0);
#endif
    if (m_turn)
        giveTurnBack();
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

bool StatementWatch::holdsReplyBytes(long long bytes) noexcept
{
    ThreadWatch &w = t_watch;
    if (!w.storedQuery)
        return true;
    const long long more = bytes - w.replyBytes;
    if (more > 0 && !mayGrow(w, more))
        return false;
    counted(w, more, more > 0 ? more : 0);
    w.replyBytes = bytes;
    return true;
}

bool StatementWatch::temporaryWriteAllowed(long long bytes) noexcept
{
    ThreadWatch &w = t_watch;
    if (!w.storedQuery)
        return true;
    const auto refused = [&](Stop why) {
        if (w.stop == Stop::None)
            w.stop = why;
        return false;
    };
    // Counted as written whether or not it is: given back together when
    // the query ends and its temporary files are gone.
    w.temporaryBytes += bytes;
    if (g_temporaryTogether.fetch_add(bytes, std::memory_order_relaxed) + bytes > kTemporaryBytesTogether)
        return refused(Stop::TemporaryRoom);
    if (w.temporaryBytes > kTemporaryBytes)
        return refused(Stop::TemporaryFiles);
    w.sinceRoomLook += bytes;
    if (w.sinceRoomLook >= kRoomLookBytes) {
        w.sinceRoomLook = 0;
        const long long room = temporaryRoom();
        // Room for what this query may write before it looks again.
        if (room >= 0 && room - kRoomLookBytes < kTemporaryRoomKept)
            return refused(Stop::TemporaryRoom);
    }
    return true;
}

int StatementWatch::progress(void *) noexcept
{
    return mustStop(t_watch) ? 1 : 0;
}

} // namespace korvalis
