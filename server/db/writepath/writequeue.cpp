#include "server/db/writepath/writequeue.h"

#include "common/core/errorlog.h"
#include "server/db/writepath/writequeuestate.h"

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

WriteQueue::WriteQueue() : m_state(std::make_unique<State>()) {}

WriteQueue::~WriteQueue() = default;

namespace {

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

WriteQueue::Checkpoint WriteQueue::checkpointAfter(int frames, int first, int step, int restart)
{
    State &s = *m_state;
    if (frames < first) {
        // Begun anew (or not yet grown): the pacing starts over. Written only
        // when it changes, so that the commits of a short WAL share the
        // line unwritten.
        if (s.nextPassive.load(std::memory_order_relaxed) != 0)
            s.nextPassive.store(0, std::memory_order_relaxed);
        if (s.nextRestart.load(std::memory_order_relaxed) != 0)
            s.nextRestart.store(0, std::memory_order_relaxed);
        return Checkpoint::None;
    }
    // Each due checkpoint is claimed by the one commit whose exchange moves
    // the mark on.
    int due = s.nextRestart.load(std::memory_order_relaxed);
    if (frames >= (due ? due : restart) &&
        s.nextRestart.compare_exchange_strong(due, frames + step, std::memory_order_relaxed)) {
        ++s.checkpoints;
        return Checkpoint::Restart;
    }
    due = s.nextPassive.load(std::memory_order_relaxed);
    if (frames >= (due ? due : first) &&
        s.nextPassive.compare_exchange_strong(due, frames + step, std::memory_order_relaxed)) {
        ++s.checkpoints;
        return Checkpoint::Passive;
    }
    return Checkpoint::None;
}

quint64 WriteQueue::checkpointCount() const
{
    return m_state->checkpoints.load();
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

void WriteQueue::ownCommit(quint64 begun, quint64 made)
{
    const std::lock_guard lock(m_state->chainMutex);
    CommitChain &chain = m_state->chain;
    // A transaction that wrote nothing (a clearing with nothing to clear)
    // leaves the index as it found it: no commit to chain. The write lock
    // was held from `begun` on, so nobody else committed either.
    if (begun && made == begun && begun == chain.last)
        return;
    // The counter is the stamp's upper half.
    if (!begun || !made || begun != chain.last || (made >> 32) != (begun >> 32) + 1)
        ++chain.unknown;
    chain.last = made;
}

WriteQueue::CommitChain WriteQueue::commitChain() const
{
    const std::lock_guard lock(m_state->chainMutex);
    return m_state->chain;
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

bool WriteQueue::syncHeldWal(sqlite3 *db, QString *error)
{
    int errorNumber = 0;
    return syncWalOf(db, error, &errorNumber) == SQLITE_OK;
}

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

bool WriteQueue::writeFaultSet()
{
    return writeFaultHook().set.load();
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

bool KeptPlace::wouldKeep() const
{
    return m_inUse && m_keeps && m_uses + 1 < MaxUses &&
           std::chrono::steady_clock::now() - m_taken < std::chrono::milliseconds(MaxMs);
}

bool KeptPlace::keepOrHandOn(bool keep)
{
    if (!m_inUse)
        return false;
    m_inUse = false;
    if (keep && m_keeps && m_uses + 1 < MaxUses) {
        ++m_uses;
        return true;
    }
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

} // namespace korvalis
