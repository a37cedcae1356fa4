// The timer that syncs the WAL files of the periods whose Scratch commits are
// not yet on disk.

#include "common/core/errorlog.h"
#include "server/db/writepath/writequeue.h"

#include <QFile>
#include <QSet>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace korvalis {

namespace {

// The thread of the WAL timer, started with the first Scratch commit.
class WalSyncer
{
public:
    static WalSyncer &instance()
    {
        static WalSyncer syncer;
        return syncer;
    }

    ~WalSyncer()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        syncNow();
    }

    void note(const QString &path)
    {
        const std::lock_guard lock(m_mutex);
        const bool first = m_pending.isEmpty();
        if (first)
            m_firstPending = std::chrono::steady_clock::now();
        m_pending.insert(path);
        if (!m_thread.joinable() && !m_stopping)
            m_thread = std::thread([this] { run(); });
        // Only the first unsynced commit starts the second's wait; waking
        // the thread on every commit would cost a thread switch each time.
        if (first)
            m_changed.notify_all();
    }

    void syncNow()
    {
        QSet<QString> files;
        {
            const std::lock_guard lock(m_mutex);
            files = std::exchange(m_pending, {});
        }
        syncFiles(files);
    }

    quint64 count() const { return m_count.load(); }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_stopping || !m_pending.isEmpty(); });
            if (m_stopping)
                return;
            // About a second after the first unsynced commit: every commit
            // of that second goes with one sync.
            m_changed.wait_until(lock, m_firstPending + std::chrono::seconds(1), [&] { return m_stopping; });
            if (m_stopping)
                return;
            const QSet<QString> files = std::exchange(m_pending, {});
            lock.unlock();
            syncFiles(files);
            lock.lock();
        }
    }

    // fdatasync of each WAL file through a descriptor of our own: Linux syncs
    // the file's data whichever descriptor asks. SQLite locks the database
    // and its -shm file, never the -wal file, so opening and closing it here
    // drops none of SQLite's POSIX locks. A file that is gone was
    // checkpointed and removed by its last connection, which synced it. A
    // sync that fails fails the period as any other failed sync does.
    void syncFiles(const QSet<QString> &files)
    {
        for (const QString &path : files) {
            const QString walName = path + QStringLiteral("-wal");
            const int fd = ::open(QFile::encodeName(walName).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            int failure = 0;
            try {
                failure = WriteQueue::syncFault(walName);
            } catch (...) {
                failure = EIO;
            }
            if (!failure && ::fdatasync(fd) != 0)
                failure = errno;
            ::close(fd);
            if (!failure) {
                ++m_count;
                continue;
            }
            WriteQueue::syncFailed(WriteQueue::periodKey(path),
                                   QStringLiteral("The WAL timer's sync of %1 failed (%2)")
                                       .arg(walName, WriteQueue::syncErrorText(failure)),
                                   failure);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    QSet<QString> m_pending;
    std::chrono::steady_clock::time_point m_firstPending;
    std::thread m_thread;
    bool m_stopping = false;
    std::atomic<quint64> m_count{0};
};

} // namespace

void WalSyncTimer::noteUnsynced(const QString &path)
{
    WalSyncer::instance().note(path);
}

void WalSyncTimer::syncNow()
{
    WalSyncer::instance().syncNow();
}

quint64 WalSyncTimer::syncCount()
{
    return WalSyncer::instance().count();
}

} // namespace korvalis
