// The registry of the write queues: one queue per period file that some
// connection has open, found by the file's canonical path.

#include "server/db/writepath/writequeue.h"
#include "server/db/writepath/writequeuestate.h"

#include <QFileInfo>
#include <QHash>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace korvalis {

namespace {

// The queues of the files some connection has open, by path, and the
// writes in flight to files that have none (UnqueuedWrite). The mutex is
// held only to look up, add or count; never across a write.
struct QueueRegistry
{
    std::mutex mutex;
    QHash<QString, std::weak_ptr<WriteQueue>> queues;
    QHash<QString, int> unqueuedWrites;
    std::condition_variable unqueuedWriteEnded;

    // Never destroyed: the WAL timer may report a failure while the
    // program's statics go.
    static QueueRegistry &instance()
    {
        static auto *registry = new QueueRegistry;
        return *registry;
    }
};

} // namespace

std::shared_ptr<WriteQueue> WriteQueue::of(const QString &path)
{
    QueueRegistry &r = QueueRegistry::instance();
    std::unique_lock lock(r.mutex);
    std::shared_ptr<WriteQueue> queue = r.queues.value(path).lock();
    if (queue)
        return queue;
    // A write to the file by a connection without a queue ends first: the
    // new queue's record of the file begins after it (the wait lets the
    // mutex go).
    r.unqueuedWriteEnded.wait(lock, [&] { return !r.unqueuedWrites.contains(path); });
    queue = r.queues.value(path).lock();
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

std::shared_ptr<WriteQueue> WriteQueue::findOrBeginUnqueued(const QString &path, UnqueuedWrite &write)
{
    QueueRegistry &r = QueueRegistry::instance();
    const std::lock_guard lock(r.mutex);
    std::shared_ptr<WriteQueue> queue = r.queues.value(path).lock();
    if (queue)
        return queue;
    ++r.unqueuedWrites[path];
    write.m_path = path;
    write.m_counted = true;
    return nullptr;
}

WriteQueue::UnqueuedWrite::~UnqueuedWrite()
{
    if (!m_counted)
        return;
    QueueRegistry &r = QueueRegistry::instance();
    {
        const std::lock_guard lock(r.mutex);
        const auto it = r.unqueuedWrites.find(m_path);
        if (it != r.unqueuedWrites.end() && --it.value() == 0)
            r.unqueuedWrites.erase(it);
    }
    r.unqueuedWriteEnded.notify_all();
}

} // namespace korvalis
