#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvalis {

// The deadline of the server's stop. Once started (start()), a program still
// stopping when `within` has passed ends there, whatever still runs (a
// statement inside one long call of SQLite, a disk that does not answer):
// the error log and the error output say so, and the process exits with
// the code given to start() without running anything more. Nothing
// acknowledged is lost by it: an answer leaves only once its commit is on
// disk, and a posting still running is rolled back when its period opens
// next. Destroyed before the deadline, it ends nothing.
//
//     StopDeadline stop(std::chrono::seconds(5));
//     ... app.exec() ...
//     stop.start(rc);
//     server.shutdown(stop.deadline());
class StopDeadline
{
public:
    explicit StopDeadline(std::chrono::milliseconds within);
    ~StopDeadline();
    StopDeadline(const StopDeadline &) = delete;
    StopDeadline &operator=(const StopDeadline &) = delete;

    void start(int exitCode);
    // When the program ends by itself (Forever before start()).
    QDeadlineTimer deadline() const;

private:
    const std::chrono::milliseconds m_within;
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    bool m_finished = false;
    std::thread m_watch;
};

} // namespace korvalis
