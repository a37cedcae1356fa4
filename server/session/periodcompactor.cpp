/*
 * Compacts released period files on one background thread, one file at a time. released() queues a
 * file and starts the worker if none runs, wanted() drops a queued file or cancels the one under
 * way, and run() compacts a file only when no session has it open. One mutex guards the queue, the
 * current file, the cancel flag, the hook and the counts, and one condition variable wakes both
 * the worker and waitIdle(). shutdown() stops and joins the worker, then clears its flags so a
 * later released() can start a new one.
 */
#include "server/session/periodcompactor.h"

#include "common/core/compact.h"
#include "server/session/serverstate.h"

#include <QDeadlineTimer>
#include <algorithm>

namespace korvalis {

PeriodCompactor &PeriodCompactor::instance()
{
    static PeriodCompactor compactor;
    return compactor;
}

PeriodCompactor::PeriodCompactor() = default;

PeriodCompactor::~PeriodCompactor()
{
    shutdown();
}

void PeriodCompactor::released(const QString &file)
{
    std::lock_guard lock(m_mutex);
    if (m_stopping)
        return;
    // A file that is already queued is not queued twice.
    if (std::find(m_queue.begin(), m_queue.end(), file) == m_queue.end())
        m_queue.push_back(file);
    // The worker starts on the first release and again after shutdown(), which leaves m_worker
    // empty.
    if (!m_worker.joinable())
        m_worker = std::thread([this] { run(); });
    m_changed.notify_all();
}

void PeriodCompactor::wanted(const QString &file)
{
    std::lock_guard lock(m_mutex);
    m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), file), m_queue.end());
    // The file under way is no longer in the queue, so the flag is how its job stops: the rules'
    // cancelled callback reads it.
    if (m_current == file)
        m_cancel = true;
    m_changed.notify_all();
}

bool PeriodCompactor::waitIdle(int ms)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(ms),
                              [this] { return m_queue.empty() && m_current.isEmpty(); });
}

void PeriodCompactor::shutdown()
{
    std::thread worker;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_cancel = true;
        m_queue.clear();
        // The worker is taken out under the lock but joined outside it, because run() needs the
        // lock to see m_stopping.
        worker.swap(m_worker);
        m_changed.notify_all();
    }
    if (worker.joinable())
        worker.join();
    std::lock_guard lock(m_mutex);
    m_stopping = false;
    m_cancel = false;
}

PeriodCompactor::Counts PeriodCompactor::counts() const
{
    std::lock_guard lock(m_mutex);
    return m_counts;
}

void PeriodCompactor::setJobStartHook(std::function<void(const QString &)> hook)
{
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

void PeriodCompactor::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        const QString file = m_queue.front();
        m_queue.pop_front();
        m_current = file;
        m_cancel = false;
        m_counts.mostAtOnce = std::max(m_counts.mostAtOnce, ++m_running);
        // The hook is copied so it can run with the lock released.
        const std::function<void(const QString &)> hook = m_hook;
        lock.unlock();

        // The file is marked as under way before its sessions are counted: a
        // session that opens it after this count stops the job (wanted()).
        if (hook)
            hook(file);
        CompactOutcome outcome = CompactOutcome::Cancelled;
        // A file that some session still holds open is left untouched and counted as cancelled.
        if (ServerState::openCount(file) == 0) {
            CompactRules rules;
            rules.minFreeShare = MinFreeShare;
            rules.cancelled = [this] {
                std::lock_guard guard(m_mutex);
                return m_cancel;
            };
            outcome = compactDatabase(file, rules);
        }

        lock.lock();
        --m_running;
        switch (outcome) {
        case CompactOutcome::Compacted:
            ++m_counts.compacted;
            break;
        case CompactOutcome::NotNeeded:
            ++m_counts.notNeeded;
            break;
        case CompactOutcome::Cancelled:
            ++m_counts.cancelled;
            break;
        case CompactOutcome::Failed:
            ++m_counts.failed;
            break;
        }
        m_current.clear();
        // Clearing the current file and notifying lets waitIdle() return once the queue is empty
        // too.
        m_cancel = false;
        m_changed.notify_all();
    }
}

} // namespace korvalis
