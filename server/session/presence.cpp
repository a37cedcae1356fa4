/*
 * Reads the server's clocks and tracks, per period, the last monotonic stamp of each user. Both
 * clocks are the system clocks plus atomic offsets that only the test hooks change. All presence
 * calls share one mutex-guarded table, keyed by period and then user id: stamp() writes entries,
 * leave() and clearPeriod() remove them, and recent() compares an entry's age against a window.
 */
#include "server/session/presence.h"

#include <QHash>
#include <atomic>
#include <mutex>

namespace korvalis {

namespace {

// Offsets accumulate across test calls; at zero the clocks read the system time unchanged.
std::atomic<qint64> g_wallOffsetMs{0};
std::atomic<qint64> g_monotonicOffsetMs{0};

struct Stamps
{
    std::mutex mutex;
    QHash<QString, QHash<int, std::chrono::steady_clock::time_point>> byPeriod;

    // Never destroyed: a session may end while the program's statics go.
    static Stamps &instance()
    {
        static auto *stamps = new Stamps;
        return *stamps;
    }
};

} // namespace

QDateTime ServerClock::wallNow()
{
    const qint64 offset = g_wallOffsetMs.load();
    const QDateTime now = QDateTime::currentDateTime();
    return offset == 0 ? now : now.addMSecs(offset);
}

std::chrono::steady_clock::time_point ServerClock::monotonicNow()
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(g_monotonicOffsetMs.load());
}

void ServerClock::stepWallForTests(qint64 ms)
{
    g_wallOffsetMs += ms;
}

void ServerClock::advanceMonotonicForTests(qint64 ms)
{
    g_monotonicOffsetMs += ms;
}

void Presence::stamp(const QString &period, int userId)
{
    Stamps &s = Stamps::instance();
    // The time is read before taking the lock, so waiting on the mutex does not delay the stamp.
    const auto now = ServerClock::monotonicNow();
    const std::lock_guard lock(s.mutex);
    // Replaces any earlier stamp of that user, so only the latest counts.
    s.byPeriod[period].insert(userId, now);
}

void Presence::leave(const QString &period, int userId)
{
    Stamps &s = Stamps::instance();
    const std::lock_guard lock(s.mutex);
    const auto it = s.byPeriod.find(period);
    if (it == s.byPeriod.end())
        return;
    it->remove(userId);
    // Drops an emptied period so the table holds no periods without users.
    if (it->isEmpty())
        s.byPeriod.erase(it);
}

void Presence::clearPeriod(const QString &period)
{
    Stamps &s = Stamps::instance();
    const std::lock_guard lock(s.mutex);
    s.byPeriod.remove(period);
}

bool Presence::recent(const QString &period, int userId, int windowSeconds)
{
    Stamps &s = Stamps::instance();
    const auto now = ServerClock::monotonicNow();
    const std::lock_guard lock(s.mutex);
    const auto it = s.byPeriod.constFind(period);
    if (it == s.byPeriod.constEnd())
        return false;
    const auto stamp = it->constFind(userId);
    // The comparison is strict: with a 30 s window, a stamp exactly 30 s old is no longer recent.
    return stamp != it->constEnd() && now - *stamp < std::chrono::seconds(windowSeconds);
}

} // namespace korvalis
