#pragma once

// Doubles of the syncs and writes of period files (WriteQueue::setSyncFault,
// WriteQueue::setWriteFault) for the tests of what the server does when the
// disk is slow, fails, fills up or turns read-only.

#include "server/db/writepath/writequeue.h"

#include <QString>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace korvalis::test {

// A double of the disk for the length of a test: `fault` is asked before
// every sync (SyncFault, WriteQueue::setSyncFault) or every write
// (WriteFault, WriteQueue::setWriteFault) of a period's database or WAL file
// and answers the errno to fail it with (EIO: a broken disk; EROFS: one
// turned read-only; ENOSPC: a full one), or 0.
template <void (*install)(std::function<int(const QString &)>)> struct DiskFault
{
    explicit DiskFault(std::function<int(const QString &)> fault) { install(std::move(fault)); }
    ~DiskFault() { install({}); }
    DiskFault(const DiskFault &) = delete;
    DiskFault &operator=(const DiskFault &) = delete;
};
using SyncFault = DiskFault<&WriteQueue::setSyncFault>;
using WriteFault = DiskFault<&WriteQueue::setWriteFault>;

// A sync double: every sync of a WAL file waits while held, then fails when
// told to lose it, as a power cut would take what it was to write.
struct HeldSyncs
{
    std::mutex mutex;
    std::condition_variable changed;
    bool held = true;
    bool lose = false;
    std::atomic<int> holding{0};

    HeldSyncs()
    {
        WriteQueue::setSyncFault([this](const QString &file) {
            if (!file.endsWith(QLatin1String("-wal")))
                return 0;
            std::unique_lock lock(mutex);
            ++holding;
            changed.wait(lock, [&] { return !held; });
            return lose ? EIO : 0;
        });
    }
    ~HeldSyncs()
    {
        release(lose);
        WriteQueue::setSyncFault({});
    }
    void release(bool lost)
    {
        {
            const std::lock_guard lock(mutex);
            held = false;
            lose = lost;
        }
        changed.notify_all();
    }
};

} // namespace korvalis::test
