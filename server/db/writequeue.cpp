#include "server/db/writequeue.h"

#include "common/core/errorlog.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace korvalis {

// Each waiter waits on a condition of its own: a release hands the write
// lock straight to the writer at the head and wakes that one alone, so the
// writers behind it sleep on (one condition for all would wake every one of
// them on each release only to find it was not their turn). The lock is held
// from the hand-over on: a writer arriving in between queues behind.
struct WriteQueue::State
{
    struct Waiter
    {
        std::condition_variable turn;
        bool granted = false;
    };

    QString path; // the file, for the error log

    std::mutex mutex;
    std::deque<Waiter *> waiting; // in the order the writers came
    bool held = false;
    quint64 idleWakes = 0;

    // Group commit: its own mutex, as syncs are waited for outside the lock.
    std::mutex syncMutex;
    std::condition_variable syncDone; // a commit written, a sync ended, the file failed
    std::atomic<quint64> reserved{0}; // the number of the last Synced commit begun
    quint64 written = 0;              // every commit up to here is in the WAL (or wrote nothing)
    std::atomic<quint64> synced{0};   // every commit up to here is on disk
    bool syncing = false;
    std::atomic<bool> failed{false};
    std::atomic<bool> noSpace{false};
    std::atomic<bool> readOnly{false};
    QString failure;
    quint64 syncs = 0;
    int waitingForDisk = 0;

    std::atomic<quint64> operatorsVersion{0};

    FileRecord file;
    std::atomic<bool> fileChanged{false};
    std::atomic<bool> booksIntact{true};
    std::atomic<bool> booksClaimed{false};
    std::atomic<bool> walRemoved{false};
    std::atomic<bool> walSaved{false};
    std::atomic<bool> walSaveFailureLogged{false};
    std::mutex keptCopyMutex;
    QString keptCopy;

    // The last Synced commit made visible (ReadMarks).
    mutable std::mutex visibleMutex;
    VisibleCommit visible;

    mutable std::mutex titleMutex;
    QString title;
};

WriteQueue::WriteQueue() : m_state(std::make_unique<State>()) {}

WriteQueue::~WriteQueue() = default;

namespace {

// The queues of the files some connection has open, by path.
struct QueueRegistry
{
    std::mutex mutex;
    QHash<QString, std::weak_ptr<WriteQueue>> queues;

    // Never destroyed: the WAL timer may report a failure while the
    // program's statics go.
    static QueueRegistry &instance()
    {
        static auto *registry = new QueueRegistry;
        return *registry;
    }
};

// The sync and write faults of the tests.
struct FaultHook
{
    std::mutex mutex;
    std::function<int(const QString &)> fault;
    std::atomic<bool> set{false};

    void install(std::function<int(const QString &)> f)
    {
        const std::lock_guard lock(mutex);
        set = bool(f);
        fault = std::move(f);
    }
    int ask(const QString &file)
    {
        if (!set.load())
            return 0;
        std::function<int(const QString &)> f;
        {
            const std::lock_guard lock(mutex);
            f = fault;
        }
        // Called outside the lock: a fault may take its time, as a slow disk does.
        return f ? f(file) : 0;
    }
};

FaultHook &syncFaultHook()
{
    static auto *hook = new FaultHook;
    return *hook;
}

FaultHook &writeFaultHook()
{
    static auto *hook = new FaultHook;
    return *hook;
}

} // namespace

std::shared_ptr<WriteQueue> WriteQueue::of(const QString &path)
{
    QueueRegistry &r = QueueRegistry::instance();
    const std::lock_guard lock(r.mutex);
    std::shared_ptr<WriteQueue> queue = r.queues.value(path).lock();
    if (queue)
        return queue;
    r.queues.removeIf([](const auto &entry) { return entry.value().expired(); });
    queue = std::make_shared<WriteQueue>();
    queue->m_state->path = path;
    r.queues.insert(path, queue);
    return queue;
}

QString WriteQueue::periodKey(const QString &database)
{
    const QFileInfo info(database);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A file about to be created: in its folder as the folder's canonical
    // path names it, so the key stays the same once the file is there.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
}

std::shared_ptr<WriteQueue> WriteQueue::find(const QString &path)
{
    QueueRegistry &r = QueueRegistry::instance();
    const std::lock_guard lock(r.mutex);
    return r.queues.value(path).lock();
}

std::shared_ptr<WriteQueue> WriteQueue::findOrHold(const QString &path,
                                                   std::unique_lock<std::mutex> &registry)
{
    QueueRegistry &r = QueueRegistry::instance();
    registry = std::unique_lock(r.mutex);
    std::shared_ptr<WriteQueue> queue = r.queues.value(path).lock();
    if (queue)
        registry.unlock();
    return queue;
}

bool WriteQueue::acquire(int timeoutMs)
{
    State &s = *m_state;
    std::unique_lock lock(s.mutex);
    if (!s.held && s.waiting.empty()) {
        s.held = true;
        return true;
    }
    State::Waiter me;
    s.waiting.push_back(&me);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!me.granted) {
        if (me.turn.wait_until(lock, deadline) == std::cv_status::timeout && !me.granted) {
            // Leaving wakes nobody: the lock is handed over only by a
            // release, to whoever is at the head then.
            s.waiting.erase(std::find(s.waiting.begin(), s.waiting.end(), &me));
            return false;
        }
        if (!me.granted)
            ++s.idleWakes;
    }
    return true;
}

void WriteQueue::noteTitle(const QString &title)
{
    const std::lock_guard lock(m_state->titleMutex);
    m_state->title = title;
}

QString WriteQueue::title() const
{
    const std::lock_guard lock(m_state->titleMutex);
    return m_state->title;
}

void WriteQueue::operatorsChanged()
{
    ++m_state->operatorsVersion;
}

quint64 WriteQueue::operatorsVersion() const
{
    return m_state->operatorsVersion.load();
}

quint64 WriteQueue::reserveCommit()
{
    return m_state->reserved.fetch_add(1) + 1;
}

void WriteQueue::commitWritten(quint64 number, bool wroteFrames)
{
    State &s = *m_state;
    const std::lock_guard lock(s.syncMutex);
    s.written = std::max(s.written, number);
    // Nothing of its own to sync: on disk as soon as every earlier one is.
    if (!wroteFrames && !s.failed && s.synced.load() + 1 >= number)
        s.synced = std::max(s.synced.load(), number);
    s.syncDone.notify_all();
}

bool WriteQueue::isSynced(quint64 number) const
{
    return m_state->synced.load() >= number;
}

const std::atomic<quint64> &WriteQueue::commitCounter() const
{
    return m_state->reserved;
}

void WriteQueue::commitVisible(quint64 number, quint64 stamp)
{
    const std::lock_guard lock(m_state->visibleMutex);
    if (number > m_state->visible.number)
        m_state->visible = {number, stamp};
}

WriteQueue::VisibleCommit WriteQueue::lastVisible() const
{
    const std::lock_guard lock(m_state->visibleMutex);
    return m_state->visible;
}

namespace {

// Syncs the WAL file of `db` through the connection's own handle of it,
// which a connection in WAL mode holds open once it has read or written. On
// failure *errorNumber is the errno the file kept (EIO when it kept none).
int syncWalOf(sqlite3 *db, QString *error, int *errorNumber)
{
    sqlite3_file *wal = nullptr;
    *errorNumber = EIO;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) != SQLITE_OK || !wal ||
        !wal->pMethods) {
        *error = QStringLiteral("the connection has no WAL file open");
        return SQLITE_IOERR;
    }
    const int rc = wal->pMethods->xSync(wal, SQLITE_SYNC_NORMAL);
    if (rc != SQLITE_OK) {
        int kept = 0;
        if (wal->pMethods->xFileControl(wal, SQLITE_FCNTL_LAST_ERRNO, &kept) == SQLITE_OK && kept)
            *errorNumber = kept;
        *error = WriteQueue::syncErrorText(*errorNumber);
    }
    return rc;
}

} // namespace

bool WriteQueue::syncThrough(quint64 commitNumber, sqlite3 *db, QString *error)
{
    State &s = *m_state;
    std::unique_lock lock(s.syncMutex);
    ++s.waitingForDisk;
    const auto leave = [&](bool ok) {
        --s.waitingForDisk;
        if (!ok && error)
            *error = s.failure;
        return ok;
    };
    for (;;) {
        if (s.synced.load() >= commitNumber)
            return leave(true);
        if (s.failed)
            return leave(false);
        // The commit's frames are written as soon as its writer is back from
        // COMMIT.
        if (!s.syncing && s.written >= commitNumber)
            break;
        s.syncDone.wait(lock);
    }
    // This waiter syncs, for every commit written so far.
    s.syncing = true;
    const quint64 through = s.written;
    lock.unlock();
    QString reason;
    int errorNumber = 0;
    const int rc = syncWalOf(db, &reason, &errorNumber);
    if (rc != SQLITE_OK)
        markFailed(QStringLiteral("The sync of %1-wal at a commit failed (%2)").arg(s.path, reason),
                   errorNumber);
    lock.lock();
    s.syncing = false;
    // A sync that ends after a failure of the file proves nothing either.
    if (rc == SQLITE_OK && !s.failed) {
        s.synced = std::max(s.synced.load(), through);
        ++s.syncs;
    }
    s.syncDone.notify_all();
    return leave(s.synced.load() >= commitNumber);
}

void WriteQueue::markFailed(const QString &reason, int error)
{
    State &s = *m_state;
    {
        const std::lock_guard lock(s.syncMutex);
        if (s.failed)
            return;
        s.failure = reason;
        s.noSpace = isNoSpace(error);
        s.readOnly = error == EROFS || error == EACCES || error == EPERM;
        s.failed = true;
        s.syncDone.notify_all();
    }
    AddException(QStringLiteral("%1: the period %2 takes no more writes until every connection has closed it "
                                "(or the server restarts)")
                     .arg(reason, s.path));
}

WriteQueue::FileRecord &WriteQueue::fileRecord()
{
    return m_state->file;
}

void WriteQueue::markFileChanged(const QString &what, bool booksIntact)
{
    State &s = *m_state;
    {
        // Failed in the same step: whoever sees the change sees the failure.
        const std::lock_guard lock(s.syncMutex);
        if (s.fileChanged)
            return;
        s.booksIntact = booksIntact;
        s.fileChanged = true;
        if (!s.failed) {
            s.failure = QStringLiteral("The period file %1 changed under the running server").arg(s.path);
            s.noSpace = false;
            s.failed = true;
        }
        s.syncDone.notify_all();
    }
    AddException(
        QStringLiteral("The period file %1 changed under the running server: %2. The period takes no "
                       "more writes until every connection has closed it (or the server restarts), "
                       "and nothing more is written into the file at that path.")
            .arg(s.path, what));
}

void WriteQueue::markWalRemoved(const QString &what)
{
    State &s = *m_state;
    {
        const std::lock_guard lock(s.syncMutex);
        if (s.walRemoved || s.fileChanged)
            return;
        s.walRemoved = true;
        if (!s.failed) {
            s.failure = QStringLiteral("The WAL of the period file %1 was removed under the running server")
                            .arg(s.path);
            s.noSpace = false;
            s.readOnly = false;
            s.failed = true;
        }
        s.syncDone.notify_all();
    }
    AddException(QStringLiteral("The WAL of the period file %1 was removed under the running server: %2. "
                                "Its commits since the last checkpoint are in the file the server still has "
                                "open; they are written into the period file, and the period takes no more "
                                "writes until every connection has closed it (or the server restarts).")
                     .arg(s.path, what));
}

bool WriteQueue::walRemoved() const
{
    return m_state->walRemoved.load();
}

void WriteQueue::markWalSaved()
{
    State &s = *m_state;
    const std::lock_guard lock(s.syncMutex);
    s.walSaved = true;
    // Every commit written so far is in the database file, synced.
    s.synced = std::max(s.synced.load(), s.written);
    s.syncDone.notify_all();
}

bool WriteQueue::walSaved() const
{
    return m_state->walSaved.load();
}

bool WriteQueue::claimWalSaveFailureLog()
{
    return !m_state->walSaveFailureLogged.exchange(true);
}

bool WriteQueue::fileChanged() const
{
    return m_state->fileChanged.load();
}

bool WriteQueue::booksIntact() const
{
    return m_state->booksIntact.load();
}

bool WriteQueue::claimBooksToSave()
{
    return m_state->fileChanged.load() && !m_state->booksClaimed.exchange(true);
}

QString WriteQueue::keptCopy(const std::function<QString()> &choose)
{
    const std::lock_guard lock(m_state->keptCopyMutex);
    if (m_state->keptCopy.isEmpty())
        m_state->keptCopy = choose();
    return m_state->keptCopy;
}

bool WriteQueue::failed() const
{
    return m_state->failed.load();
}

bool WriteQueue::noSpaceLeft() const
{
    return m_state->noSpace.load();
}

bool WriteQueue::readOnly() const
{
    return m_state->readOnly.load();
}

void WriteQueue::syncFailed(const QString &period, const QString &reason, int error)
{
    if (const std::shared_ptr<WriteQueue> queue = find(period))
        queue->markFailed(reason, error);
    else
        AddException(reason);
}

bool WriteQueue::isNoSpace(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

QString WriteQueue::syncErrorText(int error)
{
    if (isNoSpace(error))
        return QStringLiteral("no space left on the disk");
    return QStringLiteral("I/O failure: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
}

void WriteQueue::setSyncFault(std::function<int(const QString &)> fault)
{
    syncFaultHook().install(std::move(fault));
}

int WriteQueue::syncFault(const QString &file)
{
    return syncFaultHook().ask(file);
}

void WriteQueue::setWriteFault(std::function<int(const QString &)> fault)
{
    writeFaultHook().install(std::move(fault));
}

int WriteQueue::writeFault(const QString &file)
{
    return writeFaultHook().ask(file);
}

quint64 WriteQueue::syncCount() const
{
    const std::lock_guard lock(m_state->syncMutex);
    return m_state->syncs;
}

int WriteQueue::waitingForDisk() const
{
    const std::lock_guard lock(m_state->syncMutex);
    return m_state->waitingForDisk;
}

int WriteQueue::waiting() const
{
    const std::lock_guard lock(m_state->mutex);
    return int(m_state->waiting.size());
}

quint64 WriteQueue::idleWakes() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->idleWakes;
}

void WriteQueue::release()
{
    State &s = *m_state;
    const std::lock_guard lock(s.mutex);
    if (s.waiting.empty()) {
        s.held = false;
        return;
    }
    State::Waiter *next = s.waiting.front();
    s.waiting.pop_front();
    next->granted = true;
    // Notified under the mutex: the waiter's condition lives on its stack
    // and is gone as soon as it sees the grant.
    next->turn.notify_one();
}

// ---- KeptPlace ---------------------------------------------------------------------

bool KeptPlace::due() const
{
    return kept() && std::chrono::steady_clock::now() - m_taken >= std::chrono::milliseconds(MaxMs);
}

bool KeptPlace::take(const std::shared_ptr<WriteQueue> &queue, int timeoutMs)
{
    Q_ASSERT_X(!m_inUse, "KeptPlace::take", "one transaction at a time");
    if (kept()) {
        m_inUse = true;
        return true;
    }
    if (!queue->acquire(timeoutMs))
        return false;
    m_queue = queue;
    m_inUse = true;
    m_taken = std::chrono::steady_clock::now();
    m_uses = 0;
    return true;
}

bool KeptPlace::keepOrHandOn(bool mayKeep)
{
    if (!m_inUse)
        return false;
    m_inUse = false;
    if (mayKeep && m_keeps && ++m_uses < MaxUses &&
        std::chrono::steady_clock::now() - m_taken < std::chrono::milliseconds(MaxMs))
        return true;
    std::exchange(m_queue, nullptr)->release();
    return false;
}

bool KeptPlace::giveBack()
{
    if (!kept())
        return false;
    std::exchange(m_queue, nullptr)->release();
    return true;
}

// ---- WalSyncTimer -----------------------------------------------------------------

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
