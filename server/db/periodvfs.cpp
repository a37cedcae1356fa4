#include "server/db/periodvfs.h"

#include "server/db/writequeue.h"

#include <QFileInfo>
#include <QString>
#include <mutex>
#include <sqlite3.h>

namespace korvalis {

void ReadMarks::noteRead()
{
    if (uncounted > 0 || !reserved)
        return;
    const quint64 number = reserved->load();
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

// The path under which the write queue of a period knows it.
QString periodKey(const QString &database)
{
    const QString canonical = QFileInfo(database).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(database).absoluteFilePath() : canonical;
}

int layerOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    LayerFile *f = layer(file);
    f->base.pMethods = nullptr;
    f->period = nullptr;
    f->wal = false;
    f->marks = nullptr;
    const int rc = g_real->xOpen(g_real, name, f->real(), flags, outFlags);
    // SQLite calls xClose whenever the file below has methods, even after a
    // failed open.
    if (const sqlite3_io_methods *m = f->real()->pMethods)
        f->base.pMethods = &g_methods[qBound(1, m->iVersion, 3) - 1];
    if (rc == SQLITE_OK && name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL))) {
        f->wal = flags & SQLITE_OPEN_WAL;
        QString path = QString::fromUtf8(name);
        if (f->wal)
            path.chop(4); // "-wal"
        f->period = new QString(periodKey(path));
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

int layerSync(sqlite3_file *file, int flags)
{
    LayerFile *f = layer(file);
    if (!f->period)
        return realMethods(file)->xSync(f->real(), flags);
    const QString name = f->wal ? *f->period + QStringLiteral("-wal") : *f->period;
    const int rc =
        WriteQueue::syncFault(name) ? SQLITE_IOERR_FSYNC : realMethods(file)->xSync(f->real(), flags);
    if (rc != SQLITE_OK)
        WriteQueue::syncFailed(
            *f->period,
            QStringLiteral("The sync of %1 failed (%2)").arg(name, QString::fromUtf8(sqlite3_errstr(rc))));
    return rc;
}

int layerShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    LayerFile *f = layer(file);
    const int rc = realMethods(file)->xShmLock(f->real(), offset, n, flags);
    if (rc == SQLITE_OK && f->marks && offset >= kFirstReadSlot &&
        flags == (SQLITE_SHM_LOCK | SQLITE_SHM_SHARED))
        f->marks->noteRead();
    return rc;
}

void installMethods()
{
    sqlite3_io_methods m{};
    m.xClose = layerClose;
    m.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
        return realMethods(f)->xRead(layer(f)->real(), b, n, o);
    };
    m.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
        return realMethods(f)->xWrite(layer(f)->real(), b, n, o);
    };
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
    m.xShmMap = [](sqlite3_file *f, int region, int size, int extend, void volatile **p) {
        return realMethods(f)->xShmMap(layer(f)->real(), region, size, extend, p);
    };
    m.xShmLock = layerShmLock;
    m.xShmBarrier = [](sqlite3_file *f) { realMethods(f)->xShmBarrier(layer(f)->real()); };
    m.xShmUnmap = [](sqlite3_file *f, int del) { return realMethods(f)->xShmUnmap(layer(f)->real(), del); };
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

} // namespace korvalis
