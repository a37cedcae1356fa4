/*
 * Keeps process-wide server state behind mutexes: per-period working dates with a server default,
 * per-file open counts keyed by WriteQueue::periodKey, reservations that block new openings, a
 * once-per-opening marker, the installed sound player, and registry-backed backup and sound
 * settings. fileOpened and tryFileOpened raise a count and tell PeriodCompactor the key is wanted;
 * fileClosed lowers it and clears the once marker at zero. Info-row reads and writes each open
 * their own PeriodDb.
 */
#include "server/session/serverstate.h"

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "platform/core/registry.h"
#include "server/db/perioddb.h"
#include "server/db/sql/sqlrun.h"
#include "server/db/writepath/writequeue.h"
#include "server/session/periodcompactor.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <mutex>
#include <stdexcept>

namespace korvalis {

WorkingDates ServerState::ServerWorkingDate;
std::atomic<int> ServerState::ActiveUserCount{0};

namespace {
// Guards g_openFiles, g_reservedFiles, g_doneWhileOpen and g_soundPlayer.
std::mutex g_mutex;
// Sessions counting each file open, by key; a key is erased when its count reaches zero, so a
// present key always has a count above zero.
QHash<QString, int> g_openFiles;
// Keys reserved by reserveFile; tryFileOpened refuses them until releaseFile.
QSet<QString> g_reservedFiles;
// The open files whose oncePerOpening() work is done; a key goes with its
// count (fileClosed), under the same mutex.
QSet<QString> g_doneWhileOpen;
// Each period's working date, by its file's key.
std::mutex g_datesMutex;
// A key missing here takes m_default (see of()).
QHash<QString, int> g_periodDates;
// Held while the work of oncePerOpening() runs.
std::mutex g_onceMutex;
std::function<void(const QString &)> g_soundPlayer;

// One key for a period file across the server (its write queue, the disk
// watch, the file layer, the open files here).
QString canonical(const QString &path)
{
    return WriteQueue::periodKey(path);
}
} // namespace

WorkingDates &WorkingDates::operator=(int date)
{
    std::lock_guard lock(g_datesMutex);
    m_default = date;
    // Emptied so every period falls back to the new default.
    g_periodDates.clear();
    return *this;
}

int WorkingDates::load() const
{
    return m_default.load();
}

int WorkingDates::of(const QString &periodKey) const
{
    std::lock_guard lock(g_datesMutex);
    return g_periodDates.value(periodKey, m_default.load());
}

void WorkingDates::set(const QString &periodKey, int date)
{
    std::lock_guard lock(g_datesMutex);
    g_periodDates.insert(periodKey, date);
}

bool ServerState::IsInBackUp()
{
    return Registry().readBool(ServerKeys::Info, QStringLiteral("BackUp"), false);
}

void ServerState::SetBackUp(bool flag)
{
    Registry reg;
    // The client creates "Korvalis\Info" with its options; a missing key is
    // created here so that the switch into backup mode is never lost.
    if (!reg.keyExists(ServerKeys::Info))
        reg.createKey(ServerKeys::Info);
    // A failure is both logged and thrown to the caller.
    if (!reg.writeBool(ServerKeys::Info, QStringLiteral("BackUp"), flag)) {
        const QString error = QStringLiteral("Cannot store the backup mode in %1").arg(reg.file());
        AddException(error);
        throw std::runtime_error(error.toStdString());
    }
}

void ServerState::setSoundPlayer(std::function<void(const QString &)> player)
{
    std::lock_guard lock(g_mutex);
    g_soundPlayer = std::move(player);
}

void ServerState::PlaySound1(const QString &fileName)
{
    Registry reg;
    if (!reg.keyExists(ServerKeys::Info))
        reg.createKey(ServerKeys::Info);
    // Sound defaults to on when the value is absent.
    if (!reg.readBool(ServerKeys::Info, QStringLiteral("Sound"), true))
        return;
    std::function<void(const QString &)> player;
    {
        std::lock_guard lock(g_mutex);
        // Copied under the lock, then called outside it, so a player that runs until the sound
        // ends does not hold g_mutex against other sessions.
        player = g_soundPlayer;
    }
    const QString path = Home::file(QStringLiteral("Sound/") + fileName);
    if (player && QFileInfo::exists(path))
        player(path);
}

QString ServerState::maintenancePrefix()
{
    return Registry().readString(ServerKeys::Server, ServerKeys::MaintenancePrefix);
}

void ServerState::fileOpened(const QString &path)
{
    const QString key = canonical(path);
    {
        std::lock_guard lock(g_mutex);
        ++g_openFiles[key];
    }
    // Told only after the count is raised, outside g_mutex.
    PeriodCompactor::instance().wanted(key);
}

QString ServerState::fileKey(const QString &path)
{
    return canonical(path);
}

bool ServerState::fileClosed(const QString &path)
{
    std::lock_guard lock(g_mutex);
    const QString key = canonical(path);
    auto it = g_openFiles.find(key);
    // A file never counted answers true: nobody holds it.
    if (it == g_openFiles.end())
        return true;
    if (--it.value() > 0)
        return false;
    g_openFiles.erase(it);
    // Forgetting the done mark makes the next opening's first asker run the work again.
    g_doneWhileOpen.remove(key);
    return true;
}

void ServerState::oncePerOpening(const QString &path, const std::function<bool()> &work)
{
    const QString key = canonical(path);
    // Held across work(), so a second asker for any file waits here and then finds the key done.
    const std::lock_guard once(g_onceMutex);
    {
        std::lock_guard lock(g_mutex);
        // Nothing runs for a file no session counts open.
        if (g_doneWhileOpen.contains(key) || !g_openFiles.contains(key))
            return;
    }
    if (!work())
        return;
    std::lock_guard lock(g_mutex);
    // Counted open all along: the asking session holds one of its counts.
    if (g_openFiles.contains(key))
        g_doneWhileOpen.insert(key);
}

int ServerState::openCount(const QString &path)
{
    std::lock_guard lock(g_mutex);
    // value() answers 0 for a key never counted.
    return g_openFiles.value(canonical(path));
}

bool ServerState::tryFileOpened(const QString &path)
{
    const QString key = canonical(path);
    {
        std::lock_guard lock(g_mutex);
        // A reserved file is refused with nothing counted, so the reserver's expected count stays
        // exact.
        if (g_reservedFiles.contains(key))
            return false;
        ++g_openFiles[key];
    }
    PeriodCompactor::instance().wanted(key);
    return true;
}

bool ServerState::reserveFile(const QString &path, int expected)
{
    std::lock_guard lock(g_mutex);
    const QString key = canonical(path);
    // With expected 1 this succeeds only while the count is exactly 1; with 2 openings, or a
    // reservation already held, it fails.
    if (g_reservedFiles.contains(key) || g_openFiles.value(key) != expected)
        return false;
    g_reservedFiles.insert(key);
    return true;
}

void ServerState::releaseFile(const QString &path)
{
    std::lock_guard lock(g_mutex);
    g_reservedFiles.remove(canonical(path));
}

namespace {
// Runs one statement on a connection of its own to `file`.
bool onFile(const QString &file, const std::function<bool(QSqlQuery &)> &body)
{
    // An open failure is logged and the body never runs.
    PeriodDb db;
    QString error;
    if (!db.open(file, &error)) {
        AddException(error);
        return false;
    }
    QSqlQuery q(db.database());
    if (!body(q)) {
        AddException(QStringLiteral("%1: %2").arg(file, q.lastError().text()));
        return false;
    }
    return true;
}
} // namespace

QString ServerState::GetInfo(const QString &file)
{
    QString info;
    onFile(file, [&](QSqlQuery &q) {
        if (!q.exec(QStringLiteral("SELECT \"info\" FROM \"info\"")))
            return false;
        // No row leaves info empty yet counts as success.
        if (q.next())
            info = q.value(0).toString();
        return true;
    });
    return info;
}

void ServerState::SetInfo(const QString &file, const QString &info)
{
    onFile(file, [&](QSqlQuery &q) {
        // No WHERE clause: every row of the table is updated.
        q.prepare(QStringLiteral("UPDATE \"info\" SET \"info\" = ?"));
        q.addBindValue(boundValue(info));
        return q.exec();
    });
}

void ServerState::SetStartAndEndDate(const QString &file, int startDate, int endDate)
{
    onFile(file, [&](QSqlQuery &q) {
        q.prepare(QStringLiteral("UPDATE \"info\" SET \"StartDate\" = ?, \"EndDate\" = ?"));
        q.addBindValue(startDate);
        q.addBindValue(endDate);
        return q.exec();
    });
}

} // namespace korvalis
