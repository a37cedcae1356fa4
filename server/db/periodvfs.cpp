#include "server/db/periodvfs.h"

#include "server/db/diskspace.h"
#include "server/db/writequeue.h"

#include <QFileInfo>
#include <QString>
#include <cerrno>
#include <mutex>
#include <sqlite3.h>

namespace korvalis {

void ReadMarks::noteRead(quint64 stamp)
{
    if (uncounted > 0 || !queue)
        return;
    // The last recorded commit before the last numbered one: a commit
    // numbered after it then was recorded too (or is not numbered).
    const WriteQueue::VisibleCommit last = queue->lastVisible();
    const quint64 numbered = queue->commitCounter().load();
    const quint64 number =
        numbered == last.number || (stamp != 0 && stamp == last.stamp) ? last.number : numbered;
    quint64 &mark = inScratch ? scratch : books;
    if (number > mark)
        mark = number;
}

namespace {

// The first read slot of the WAL index's locks (SQLite's WAL_READ_LOCK(0),
// fixed by the WAL format): slots 0 to 2 are the write, checkpoint and
// recovery locks, which no read transaction takes shared.
constexpr int kFirstReadSlot = 3;

sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_layer;
// One table per version of the file methods the file below offers.
sqlite3_io_methods g_methods[3];

// A file of the layer: SQLite's own file follows it in the same block.
struct LayerFile
{
    sqlite3_file base;
    QString *period;  // the canonical path of the database the file belongs to; null for others
    bool wal;         // the file is the period's WAL
    ReadMarks *marks; // of the connection (main database files only)
    // The first region of the WAL index while it is mapped (main database
    // files only).
    void volatile *index;
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};
static_assert(sizeof(LayerFile) % 8 == 0, "the file below starts aligned");

LayerFile *layer(sqlite3_file *f)
{
    return reinterpret_cast<LayerFile *>(f);
}

const sqlite3_io_methods *realMethods(sqlite3_file *f)
{
    return layer(f)->real()->pMethods;
}

bool isLayerFile(const sqlite3_file *f)
{
    for (const sqlite3_io_methods &m : g_methods) {
        if (f->pMethods == &m)
            return true;
    }
    return false;
}

// The stamp of a WAL index header (the first of its two copies, which the
// WAL format places at the start of the index): its change counter, a u32
// at byte 8 incremented by every commit, and its last valid frame, a u32 at
// byte 16. Native byte order. 0 while no index is mapped.
quint64 stampOf(LayerFile *f)
{
    if (!f->index)
        return 0;
    const auto *header = static_cast<const volatile quint32 *>(f->index);
    return (quint64(header[2]) << 32) | header[4];
}

// The path under which the write queue of a period knows it.
QString periodKey(const QString &database)
{
    const QString canonical = QFileInfo(database).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(database).absoluteFilePath() : canonical;
}

// The callbacks SQLite calls are noexcept: nothing may unwind through its
// frames, which hold its mutexes. Each catches what it calls and answers
// SQLite's code for it.
int layerOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags) noexcept
{
    LayerFile *f = layer(file);
    f->base.pMethods = nullptr;
    f->period = nullptr;
    f->wal = false;
    f->marks = nullptr;
    f->index = nullptr;
    const int rc = g_real->xOpen(g_real, name, f->real(), flags, outFlags);
    // SQLite calls xClose whenever the file below has methods, even after a
    // failed open.
    if (const sqlite3_io_methods *m = f->real()->pMethods)
        f->base.pMethods = &g_methods[qBound(1, m->iVersion, 3) - 1];
    if (rc == SQLITE_OK && name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL))) {
        f->wal = flags & SQLITE_OPEN_WAL;
        try {
            QString path = QString::fromUtf8(name);
            if (f->wal)
                path.chop(4); // "-wal"
            f->period = new QString(periodKey(path));
        } catch (...) {
            // Without its period the file's failed syncs would go unseen:
            // not opened (SQLite closes the file below, which has methods).
            return SQLITE_NOMEM;
        }
    }
    return rc;
}

int layerClose(sqlite3_file *file)
{
    LayerFile *f = layer(file);
    const int rc = realMethods(file)->xClose(f->real());
    delete f->period;
    f->period = nullptr;
    f->marks = nullptr;
    return rc;
}

// The errno the file below kept from its last failed call (EIO when it kept
// none): SQLite's own code says only "disk I/O error", a full disk included.
int lastErrno(LayerFile *f)
{
    int error = 0;
    if (realMethods(&f->base)->xFileControl(f->real(), SQLITE_FCNTL_LAST_ERRNO, &error) != SQLITE_OK)
        error = 0;
    return error ? error : EIO;
}

int layerSync(sqlite3_file *file, int flags) noexcept
{
    LayerFile *f = layer(file);
    if (!f->period)
        return realMethods(file)->xSync(f->real(), flags);
    int error = 0;
    int rc = SQLITE_IOERR_FSYNC;
    try {
        const QString name = f->wal ? *f->period + QStringLiteral("-wal") : *f->period;
        error = WriteQueue::syncFault(name);
        if (!error) {
            rc = realMethods(file)->xSync(f->real(), flags);
            if (rc != SQLITE_OK)
                error = lastErrno(f);
        }
        if (rc != SQLITE_OK)
            WriteQueue::syncFailed(
                *f->period,
                QStringLiteral("The sync of %1 failed (%2)").arg(name, WriteQueue::syncErrorText(error)),
                error);
    } catch (...) {
        // A sync not known to have run (a double that threw, no memory for
        // the log's text) is a failed one: the period stops all the same.
        rc = SQLITE_IOERR_FSYNC;
        try {
            WriteQueue::syncFailed(*f->period,
                                   QStringLiteral("The sync of %1 failed (%2)")
                                       .arg(*f->period, WriteQueue::syncErrorText(error ? error : EIO)),
                                   error ? error : EIO);
        } catch (...) {
        }
    }
    return rc;
}

// A write of a period's file the disk had no room for is reported
// (DiskSpace): SQLite says SQLITE_FULL for ENOSPC, and only "disk I/O error"
// for a full quota or a WAL index it could not grow. `error` is the errno
// the call left (0: ask the file).
void reportNoSpace(LayerFile *f, int rc, int error, const char *suffix) noexcept
{
    if (rc == SQLITE_OK || !f->period)
        return;
    if (rc == SQLITE_FULL)
        error = ENOSPC;
    else if ((rc & 0xff) != SQLITE_IOERR)
        return;
    else if (!error)
        error = lastErrno(f);
    if (!WriteQueue::isNoSpace(error))
        return;
    try {
        DiskSpace::writeRefused(*f->period, *f->period + QLatin1String(f->wal ? "-wal" : suffix), error);
    } catch (...) {
    }
}

int layerWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset) noexcept
{
    const int rc = realMethods(file)->xWrite(layer(file)->real(), buffer, amount, offset);
    reportNoSpace(layer(file), rc, 0, "");
    return rc;
}

int layerShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **p) noexcept
{
    const int rc = realMethods(file)->xShmMap(layer(file)->real(), region, size, extend, p);
    // The index is no file of its own below: its errno is the call's.
    const int error = errno;
    if (rc == SQLITE_OK && region == 0 && *p)
        layer(file)->index = *p;
    reportNoSpace(layer(file), rc, error, "-shm");
    return rc;
}

int layerShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    LayerFile *f = layer(file);
    const int rc = realMethods(file)->xShmLock(f->real(), offset, n, flags);
    // Read with the lock held: SQLite compares the index with its snapshot
    // after this returns and begins again if it moved.
    if (rc == SQLITE_OK && f->marks && offset >= kFirstReadSlot &&
        flags == (SQLITE_SHM_LOCK | SQLITE_SHM_SHARED))
        f->marks->noteRead(stampOf(f));
    return rc;
}

void installMethods()
{
    sqlite3_io_methods m{};
    m.xClose = layerClose;
    m.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
        return realMethods(f)->xRead(layer(f)->real(), b, n, o);
    };
    m.xWrite = layerWrite;
    m.xTruncate = [](sqlite3_file *f, sqlite3_int64 size) {
        return realMethods(f)->xTruncate(layer(f)->real(), size);
    };
    m.xSync = layerSync;
    m.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) {
        return realMethods(f)->xFileSize(layer(f)->real(), size);
    };
    m.xLock = [](sqlite3_file *f, int l) { return realMethods(f)->xLock(layer(f)->real(), l); };
    m.xUnlock = [](sqlite3_file *f, int l) { return realMethods(f)->xUnlock(layer(f)->real(), l); };
    m.xCheckReservedLock = [](sqlite3_file *f, int *out) {
        return realMethods(f)->xCheckReservedLock(layer(f)->real(), out);
    };
    m.xFileControl = [](sqlite3_file *f, int op, void *arg) {
        return realMethods(f)->xFileControl(layer(f)->real(), op, arg);
    };
    m.xSectorSize = [](sqlite3_file *f) { return realMethods(f)->xSectorSize(layer(f)->real()); };
    m.xDeviceCharacteristics = [](sqlite3_file *f) {
        return realMethods(f)->xDeviceCharacteristics(layer(f)->real());
    };
    m.xShmMap = layerShmMap;
    m.xShmLock = layerShmLock;
    m.xShmBarrier = [](sqlite3_file *f) { realMethods(f)->xShmBarrier(layer(f)->real()); };
    m.xShmUnmap = [](sqlite3_file *f, int del) {
        layer(f)->index = nullptr;
        return realMethods(f)->xShmUnmap(layer(f)->real(), del);
    };
    m.xFetch = [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) {
        return realMethods(f)->xFetch(layer(f)->real(), o, n, p);
    };
    m.xUnfetch = [](sqlite3_file *f, sqlite3_int64 o, void *p) {
        return realMethods(f)->xUnfetch(layer(f)->real(), o, p);
    };
    for (int version = 1; version <= 3; ++version) {
        g_methods[version - 1] = m;
        g_methods[version - 1].iVersion = version;
    }
}

} // namespace

void PeriodVfs::install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_real = sqlite3_vfs_find(nullptr);
        installMethods();
        g_layer = *g_real;
        g_layer.zName = "korvalis";
        g_layer.szOsFile = int(sizeof(LayerFile)) + g_real->szOsFile;
        g_layer.xOpen = layerOpen;
        sqlite3_vfs_register(&g_layer, 1);
    });
}

bool PeriodVfs::attachMarks(sqlite3 *db, ReadMarks *marks)
{
    sqlite3_file *file = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !isLayerFile(file))
        return false;
    layer(file)->marks = marks;
    return true;
}

quint64 PeriodVfs::indexStamp(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !isLayerFile(file))
        return 0;
    return stampOf(layer(file));
}

} // namespace korvalis
