// The registry of the write queues: one queue per period file that some
// connection has open, found by the file's canonical path.

#include "server/db/writequeue.h"
#include "server/db/writequeuestate.h"

#include <QFileInfo>
#include <QHash>
#include <memory>
#include <mutex>

namespace korvalis {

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

} // namespace korvalis
