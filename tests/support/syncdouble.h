#pragma once

// Doubles of the syncs and writes of period files (WriteQueue::setSyncFault,
// WriteQueue::setWriteFault) for the tests of what the server does when the
// disk is slow, fails, fills up or turns read-only.

#include "server/db/writequeue.h"

#include <QString>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace korvalis::test {

// A sync double for the length of a test: `fault` is asked before every
// sync of a period file and answers the errno to fail it with, or 0
// (WriteQueue::setSyncFault).
struct SyncFault
{
    explicit SyncFault(std::function<int(const QString &)> fault)
    {
        WriteQueue::setSyncFault(std::move(fault));
    }
    ~SyncFault() { WriteQueue::setSyncFault({}); }
    SyncFault(const SyncFault &) = delete;
    SyncFault &operator=(const SyncFault &) = delete;
};

// A write double for the length of a test: `fault` is asked before every
// write of a period's database or WAL file and answers the errno to fail it
// with (EROFS: the disk turned read-only; ENOSPC: it is full), or 0.
struct WriteFault
{
    explicit WriteFault(std::function<int(const QString &)> fault)
    {
        WriteQueue::setWriteFault(std::move(fault));
    }
    ~WriteFault() { WriteQueue::setWriteFault({}); }
    WriteFault(const WriteFault &) = delete;
    WriteFault &operator=(const WriteFault &) = delete;
};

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
