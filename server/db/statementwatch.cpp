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

struct ThreadWatch
{
    const std::function<bool()> *serverStopping = nullptr;
    const std::function<bool()> *clientGone = nullptr;
    bool storedQuery = false;
    Clock::time_point deadline;
    Clock::time_point nextClientLook;
    StatementWatch::Stop stop = StatementWatch::Stop::None;
};

thread_local ThreadWatch t_watch;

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

StatementWatch::StoredQuery::StoredQuery(std::chrono::milliseconds limit)
{
    const Clock::time_point now = Clock::now();
    t_watch.storedQuery = true;
    t_watch.deadline = now + limit;
    t_watch.nextClientLook = now;
    t_watch.stop = Stop::None;
}

StatementWatch::StoredQuery::~StoredQuery()
{
    t_watch.storedQuery = false;
}

StatementWatch::Stop StatementWatch::lastStop()
{
    return t_watch.stop;
}

int StatementWatch::progress(void *) noexcept
{
    ThreadWatch &w = t_watch;
    try {
        if (w.serverStopping && (*w.serverStopping)()) {
            w.stop = Stop::ServerStopping;
            return 1;
        }
        if (!w.storedQuery)
            return 0;
        const Clock::time_point now = Clock::now();
        if (now >= w.deadline) {
            w.stop = Stop::TimeLimit;
            return 1;
        }
        if (w.clientGone && now >= w.nextClientLook) {
            w.nextClientLook = now + kClientLookInterval;
            if ((*w.clientGone)()) {
                w.stop = Stop::ClientGone;
                return 1;
            }
        }
    } catch (...) {
    }
    return 0;
}

} // namespace korvalis
