/*
 * Wakes each registered period connection, on the thread of its context object, when the folder of
 * its period file reports that the file or its -wal, -shm or -journal was created, removed or
 * moved, and in any case once a second. PeriodWatch::join registers a callback with the
 * process-wide Watch, which adds an inotify watch on the folder and starts the one background
 * thread on the first join; leave takes the callback away. The thread polls inotify until the next
 * tick, matches events to watchers under the shared mutex and posts wakes through the Qt event
 * queue, with at most one pending per watcher. When inotify cannot be set up, the thread only
 * ticks.
 */
#include "server/db/files/periodwatch.h"

#include "common/core/errorlog.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace korvalis {

namespace {

// How often every connection is woken whatever the notes said.
constexpr int kTickMs = 1000;

struct Watcher
{
    QString folder; // the folder of the period file, as its path names it
    QString name;   // the period file's name
    // The wake runs on this object's thread, so it must live until leave() has taken the watcher
    // away.
    QObject *context = nullptr;
    std::function<void()> wake;
    // A wake is queued and has not run yet.
    std::shared_ptr<std::atomic<bool>> queued = std::make_shared<std::atomic<bool>>(false);
    int descriptor = -1; // the folder's watch (-1: none)
};

class Watch
{
public:
    static Watch &instance()
    {
        // Never destroyed: its thread runs for the life of the process.
        static Watch *watch = new Watch;
        return *watch;
    }

    quint64 join(const QString &database, QObject *context, std::function<void()> wake)
    {
        const std::lock_guard lock(m_mutex);
        const QFileInfo info(database);
        Watcher w;
        w.folder = info.absolutePath();
        w.name = info.fileName();
        w.context = context;
        w.wake = std::move(wake);
        if (m_inotify >= 0) {
            // The kernel hands back the same descriptor for every watch of one folder, so several
            // watchers may share it. IN_ONLYDIR makes the call fail when the path is not a
            // directory. A failure is logged only once, and the watcher is then reached by the
            // tick alone.
            w.descriptor = inotify_add_watch(m_inotify, QFile::encodeName(w.folder).constData(),
                                             IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                                 IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
            if (w.descriptor < 0 && !m_watchFailureLogged) {
                m_watchFailureLogged = true;
                AddException(QStringLiteral("The folder %1 cannot be watched (%2): a file of its periods "
                                            "removed under the server is looked at once a second")
                                 .arg(w.folder, QString::fromLocal8Bit(std::strerror(errno))));
            }
        }
        // Ids start at 1, so 0 is never a watcher and PeriodWatch can use it for a failed join.
        const quint64 id = ++m_lastId;
        m_watchers.emplace(id, std::move(w));
        // The thread starts on the first join. It is never joined, since the instance is never
        // destroyed.
        if (!m_thread)
            m_thread = std::make_unique<std::thread>([this] { run(); });
        return id;
    }

    void leave(quint64 id)
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_watchers.find(id);
        if (it == m_watchers.end())
            return;
        const int descriptor = it->second.descriptor;
        m_watchers.erase(it);
        // The kernel keeps one watch per folder: it goes with its last
        // watcher.
        if (descriptor >= 0 && std::none_of(m_watchers.begin(), m_watchers.end(), [&](const auto &other) {
                return other.second.descriptor == descriptor;
            }))
            inotify_rm_watch(m_inotify, descriptor);
    }

private:
    Watch()
    {
        m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify < 0)
            AddException(QStringLiteral("The folders of the period files cannot be watched (%1): a file of "
                                        "a period removed under the server is looked at once a second")
                             .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }

    // Queues a wake of `w` unless one is queued already. With m_mutex held:
    // its context lives until leave() has taken the watcher away.
    static void wake(Watcher &w)
    {
        // exchange returns the previous value: when a wake is already pending, a burst of events
        // still gives one call.
        if (w.queued->exchange(true))
            return;
        QMetaObject::invokeMethod(
            w.context,
            [queued = w.queued, wake = w.wake] {
                // Cleared before the callback runs, so an event that arrives during the callback
                // queues another wake rather than being lost.
                queued->store(false);
                wake();
            },
            Qt::QueuedConnection);
    }

    // Whether a note of `name` in a period's folder concerns the period
    // file `period`: the file itself, its WAL, its WAL index or its journal.
    static bool concerns(const QString &name, const QString &period)
    {
        // For the period "books.db", "books.db-wal" concerns it, but "books.db2" does not: the
        // whole remainder must match.
        if (!name.startsWith(period))
            return false;
        const QStringView rest = QStringView(name).mid(period.size());
        return rest.isEmpty() || rest == u"-wal" || rest == u"-shm" || rest == u"-journal";
    }

    void run()
    {
        std::chrono::steady_clock::time_point tick = std::chrono::steady_clock::now();
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            pollfd p{m_inotify, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                tick + std::chrono::milliseconds(kTickMs) - std::chrono::steady_clock::now());
            // Waits only until the next tick is due, clamped at 0 when it is already late. Without
            // inotify the thread sleeps for that time and reports no event.
            const int ready =
                m_inotify >= 0
                    ? ::poll(&p, 1, int(std::max<qint64>(0, left.count())))
                    : (std::this_thread::sleep_for(std::max(left, std::chrono::milliseconds(0))), 0);
            if (ready > 0) {
                const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
                const std::lock_guard lock(m_mutex);
                // A failed read (n of -1) skips the loop. Each event takes its header plus `len`
                // bytes of name, which is how the offset steps to the next one.
                for (ssize_t offset = 0; n > 0 && offset < n;) {
                    const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
                    offset += ssize_t(sizeof(inotify_event) + event->len);
                    const QString name = event->len ? QFile::decodeName(event->name) : QString();
                    // When the folder itself is removed or moved, every watcher on it is woken,
                    // whatever name the event carries.
                    const bool folderGone = event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW);
                    for (auto &[id, w] : m_watchers) {
                        // An overflow means events were lost, and its descriptor names no folder,
                        // so every watcher is woken.
                        if ((event->mask & IN_Q_OVERFLOW) ||
                            (w.descriptor == event->wd && (folderGone || concerns(name, w.name))))
                            wake(w);
                    }
                }
            }
            if (std::chrono::steady_clock::now() >= tick + std::chrono::milliseconds(kTickMs)) {
                // The next tick is counted from now, so a late tick moves the ones after it
                // instead of firing twice.
                tick = std::chrono::steady_clock::now();
                const std::lock_guard lock(m_mutex);
                for (auto &[id, w] : m_watchers)
                    wake(w);
            }
        }
    }

    std::mutex m_mutex;
    std::map<quint64, Watcher> m_watchers;
    quint64 m_lastId = 0;
    int m_inotify = -1;
    bool m_watchFailureLogged = false;
    std::unique_ptr<std::thread> m_thread;
};

} // namespace

quint64 PeriodWatch::join(const QString &database, QObject *context, std::function<void()> wake)
{
    // Any exception from the registration, such as a failure to start the thread, is answered with
    // 0, which leave() ignores.
    try {
        return Watch::instance().join(database, context, std::move(wake));
    } catch (...) {
        return 0;
    }
}

void PeriodWatch::leave(quint64 id)
{
    if (id != 0)
        Watch::instance().leave(id);
}

} // namespace korvalis
