#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace korvalis {

// Compaction of period files, off the sessions' threads: one background
// job at a time for the whole server, so one file is never compacted twice at
// once and its safety copy ("BK") has one writer.
//
// When the last session lets a file go, the file is queued (once, however
// many sessions end meanwhile) and the session goes on at once. The job
// compacts the file only when it pays: when its free pages are at least
// MinFreeShare of all its pages (compactDatabase()). A session that opens a
// queued file takes it off the queue; one that opens the file being
// compacted stops the job, which leaves the file as it was, so the session
// waits only for that stop, not for the compaction. The file is then
// compacted after its last session again.
class PeriodCompactor
{
public:
    // Free pages that make a compaction pay, as a share of the file's pages.
    static constexpr double MinFreeShare = 0.2;

    // The server's one compactor.
    static PeriodCompactor &instance();

    PeriodCompactor();
    // Stops a job under way and the worker (see shutdown()).
    ~PeriodCompactor();
    PeriodCompactor(const PeriodCompactor &) = delete;
    PeriodCompactor &operator=(const PeriodCompactor &) = delete;

    // The last session let `file` go (a canonical path): queue it.
    void released(const QString &file);
    // A session is opening `file`: it leaves the queue, a job on it stops.
    void wanted(const QString &file);

    // Waits until nothing is queued or under way; false when `ms` ran out.
    bool waitIdle(int ms);
    // Stops a job under way, drops the queue and ends the worker thread; the
    // compactor starts again with the next released().
    void shutdown();

    // What the jobs did, for the tests and benchmarks: files compacted, left
    // alone because compaction did not pay, stopped for a session.
    struct Counts
    {
        int compacted = 0;
        int notNeeded = 0;
        int cancelled = 0;
        int failed = 0;
        int mostAtOnce = 0; // jobs ever running at the same time
    };
    Counts counts() const;

    // Called on the worker right before a job on `file` starts its work
    // (tests hold a job there to open a session meanwhile).
    void setJobStartHook(std::function<void(const QString &file)> hook);

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QString> m_queue;
    QString m_current;     // the file of the job under way
    bool m_cancel = false; // the job under way must stop
    bool m_stopping = false;
    std::thread m_worker;
    int m_running = 0;
    Counts m_counts;
    std::function<void(const QString &)> m_hook;
};

} // namespace korvalis
