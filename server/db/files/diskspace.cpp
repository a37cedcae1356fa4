/*
 * Counts, per thread, the writes a full disk refused, and logs each full period only once.
 * writeRefused adds the period to a shared set and logs only when it was not there yet. roomAgain
 * takes it out when a posting reaches the disk and logs the recovery, so the next refusal is
 * logged anew.
 */
#include "server/db/files/diskspace.h"

#include "common/core/errorlog.h"
#include "server/db/refusals/refusal.h"
#include "server/db/writepath/writequeue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <atomic>
#include <cstring>
#include <mutex>
#include <sys/statvfs.h>

namespace korvalis {

namespace {

// Thread-local so that a request, comparing counts before and after on its connection's thread,
// sees only its own refusals and none from other sessions.
thread_local quint64 t_refusals = 0;
thread_local quint64 t_otherRefusals = 0;

// The periods with a refusal standing, by canonical path.
struct FullPeriods
{
    std::mutex mutex;
    QSet<QString> periods;
    // Lets roomAgain, which runs for every posting, return without the mutex or a periodKey lookup
    // while no period is full.
    std::atomic<int> count{0}; // periods.size(), read without the lock

    // Never destroyed: SQLite may write while the program's statics go.
    static FullPeriods &instance()
    {
        static auto *full = new FullPeriods;
        return *full;
    }
};

QString kibFree(const QString &path)
{
    const qint64 free = DiskSpace::freeBytes(path);
    // Whole KiB, truncated: 5000000 free bytes read "4882 KiB free".
    return free < 0 ? QStringLiteral("room left unknown") : QStringLiteral("%1 KiB free").arg(free / 1024);
}

} // namespace

void DiskSpace::writeRefused(const QString &period, const QString &file, int error) noexcept
{
    // Counted before anything that can throw, so the request learns of the full disk even when the
    // logging below fails.
    ++t_refusals;
    try {
        FullPeriods &full = FullPeriods::instance();
        {
            const std::lock_guard lock(full.mutex);
            // A refusal already stands for this period: it was logged once, and stays quiet until
            // roomAgain clears it.
            if (full.periods.contains(period))
                return;
            full.periods.insert(period);
            full.count = int(full.periods.size());
        }
        AddException(
            QStringLiteral("No space left on the disk: a write of %1 was refused (%2, %3 on the disk); "
                           "writes to the period fail until room is made on it")
                .arg(file, QString::fromLocal8Bit(std::strerror(error)), kibFree(file)));
    } catch (...) {
        // Counted all the same: the request is told of the full disk.
    }
}

quint64 DiskSpace::refusalsOnThisThread()
{
    return t_refusals;
}

void DiskSpace::otherWriteRefused() noexcept
{
    ++t_otherRefusals;
}

quint64 DiskSpace::otherRefusalsOnThisThread()
{
    return t_otherRefusals;
}

void DiskSpace::roomAgain(const QString &database)
{
    FullPeriods &full = FullPeriods::instance();
    // Every posting comes here: nothing to look up while no disk is full.
    if (full.count.load() == 0)
        return;
    const QString period = WriteQueue::periodKey(database);
    {
        const std::lock_guard lock(full.mutex);
        // Only a period that writeRefused put in the set is logged as having room again.
        if (!full.periods.remove(period))
            return;
        full.count = int(full.periods.size());
    }
    AddException(QStringLiteral("Room on the disk again: a posting of %1 is on disk (%2 on the disk)")
                     .arg(period, kibFree(period)));
}

qint64 DiskSpace::freeBytes(const QString &path)
{
    QString existing = QFileInfo(path).absoluteFilePath();
    // Climbs to the nearest folder that exists, and stops at the root.
    while (!QFileInfo::exists(existing) && existing != QDir::rootPath())
        existing = QFileInfo(existing).absolutePath();
    struct statvfs fs = {};
    if (::statvfs(QFile::encodeName(existing).constData(), &fs) != 0)
        return -1;
    // Blocks free to an unprivileged writer times the fragment size, in 64 bits: 1000 blocks of
    // 4096 bytes give 4096000.
    return qint64(quint64(fs.f_bavail) * quint64(fs.f_frsize));
}

QString DiskSpace::writeRefusedText()
{
    return serverMessageText(ServerMessage::DiskFullWrite);
}

QString DiskSpace::openRefusedText()
{
    return serverMessageText(ServerMessage::DiskFullOpen);
}

} // namespace korvalis
