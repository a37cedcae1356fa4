/*
 * A watcher thread started by start() waits on a condition variable until the destructor sets
 * m_finished or `within` passes; on timeout it reports on both outputs, logs on a detached thread
 * and exits the process with start()'s code. deadline() returns the timer start() set, under the
 * same mutex.
 */
#include "server/session/stopdeadline.h"

#include "common/core/errorlog.h"

#include <cstdio>
#include <future>
#include <memory>
#include <unistd.h>

namespace korvalis {

StopDeadline::StopDeadline(std::chrono::milliseconds within) : m_within(within) {}

StopDeadline::~StopDeadline()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_all();
    if (m_watch.joinable())
        m_watch.join();
}

void StopDeadline::start(int exitCode)
{
    std::lock_guard lock(m_mutex);
    // A second start() keeps the first watcher and its deadline.
    if (m_watch.joinable())
        return;
    m_deadline = QDeadlineTimer(m_within);
    m_watch = std::thread([this, exitCode] {
        std::unique_lock waiting(m_mutex);
        // The predicate covers a destructor that finished before the wait began, and spurious
        // wakeups.
        if (m_done.wait_for(waiting, m_within, [this] { return m_finished; }))
            return;
        const QString said =
            QStringLiteral("The server did not finish stopping within %1 ms (a request or a "
                           "write did not end); it ends now. Every answered posting is on disk")
                .arg(m_within.count());
        std::fputs(qPrintable(QStringLiteral("ostravel: ") + said + QLatin1Char('\n')), stderr);
        std::fputs("Ostravel stopped.\n", stdout);
        std::fflush(stderr);
        std::fflush(stdout);
        // The log is written on a thread of its own: a disk that does not
        // answer holds that thread, not the end.
        auto logged = std::make_shared<std::promise<void>>();
        std::future<void> written = logged->get_future();
        std::thread([said, logged] {
            AddException(said);
            logged->set_value();
        }).detach();
        // Waits at most one second for the log; the exit follows whether or not it was written.
        written.wait_for(std::chrono::seconds(1));
        ::_exit(exitCode);
    });
}

QDeadlineTimer StopDeadline::deadline() const
{
    std::lock_guard lock(m_mutex);
    return m_deadline;
}

} // namespace korvalis
