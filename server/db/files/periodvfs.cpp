#include "server/db/files/periodvfs.h"

#include "server/db/files/diskspace.h"
#include "server/db/files/layerfile.h"
#include "server/db/statementwatch.h"
#include "server/db/writepath/writequeue.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

namespace vfslayer {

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

// The write queue of a main database file: the one attached, else the
// period's queue if one exists by now (attached from then on). Null for a
// WAL file and while the period has no queue.
std::shared_ptr<WriteQueue> queueOf(LayerFile *f)
{
    if (f->queue)
        return *f->queue;
    if (!f->period || f->wal)
        return nullptr;
    std::shared_ptr<WriteQueue> queue = WriteQueue::find(*f->period);
    if (queue)
        f->queue = new std::shared_ptr<WriteQueue>(queue);
    return queue;
}

} // namespace vfslayer

using namespace vfslayer;

namespace {

sqlite3_vfs *g_real = nullptr;
// The errno of the last failed write of a period's file on this thread.
thread_local int t_writeError = 0;
// PeriodVfs::UnsyncedCommit: a commit's own sync of the WAL is left out;
// a new WAL's header was written in it (its sync runs).
thread_local bool t_unsyncedCommit = false;
thread_local bool t_walHeaderWritten = false;

// The frames a connection writes into its WAL, gathered into one write per
// commit. SQLite writes each frame as two writes (its 24-byte header, then
// its page): a sale's commit of 45 pages cost 90 system calls. The writes
// that follow each other in the file are kept here, in their order, and
// written as one when the commit frame's page arrives (its header says it
// is one: the database's size after the commit, bytes 4 to 7, is not 0),
// so the commit's writes are all in the file when SQLite's write call for
// the last of them returns, before SQLite syncs the WAL or publishes the
// commit in its index; a failure is that call's. Whatever else this thread
// does with any file of the layer (a read, a sync, a lock of the index, a
// write elsewhere) writes what is gathered first: nothing gathered outlives
// the write lock (released through the index's locks), and a read of the
// WAL finds what was written. The frames of a transaction that spills its
// pages before the commit are gathered too, up to kGatherLimit at a time.
// One connection writes at a time on a thread, so one gathering per thread.
struct Gathered
{
    sqlite3_file *file = nullptr; // the WAL the bytes belong to (null: none)
    sqlite3_int64 offset = 0;
    std::vector<unsigned char> bytes;
    bool commitFrame = false; // the last write was a commit frame's header
};
thread_local Gathered t_gathered;
constexpr size_t kGatherLimit = 512 * 1024;
constexpr size_t kKeptRoom = 256 * 1024;
constexpr int kFrameHeaderBytes = 24; // fixed by the WAL format
// The most SQLite's Unix file writes in one call: it keeps only the low 17
// bits of a write's size.
constexpr size_t kWriteChunk = 0x1ffff;
// Writes what this thread has gathered (defined with the writes below).
int writeGathered() noexcept;
sqlite3_vfs g_layer;
// One table per version of the file methods the file below offers.
sqlite3_io_methods g_methods[3];

bool isLayerFile(const sqlite3_file *f)
{
    for (const sqlite3_io_methods &m : g_methods) {
        if (f->pMethods == &m)
            return true;
    }
    return false;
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
    f->indexCounted = false;
    f->marks = nullptr;
    f->index = nullptr;
    f->queue = nullptr;
    f->device = 0;
    f->inode = 0;
    QString walOf; // the period of a WAL being opened
    if (name && (flags & SQLITE_OPEN_WAL)) {
        try {
            walOf = QString::fromUtf8(name);
            walOf.chop(4); // "-wal"
            walOf = WriteQueue::periodKey(walOf);
        } catch (...) {
            return SQLITE_NOMEM;
        }
        if (!walMayOpen(name, walOf))
            return SQLITE_CANTOPEN;
    }
    const int rc = g_real->xOpen(g_real, name, f->real(), flags, outFlags);
    // SQLite calls xClose whenever the file below has methods, even after a
    // failed open.
    if (const sqlite3_io_methods *m = f->real()->pMethods)
        f->base.pMethods = &g_methods[qBound(1, m->iVersion, 3) - 1];
    if (rc == SQLITE_OK && name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL))) {
        f->wal = flags & SQLITE_OPEN_WAL;
        // Which file was opened: the one the path names now, unless SQLite
        // sees its own file moved (a main database's).
        struct stat st = {};
        int moved = 0;
        if (!f->wal)
            realMethods(file)->xFileControl(f->real(), SQLITE_FCNTL_HAS_MOVED, &moved);
        if (::stat(name, &st) == 0 && !moved) {
            f->device = quint64(st.st_dev);
            f->inode = quint64(st.st_ino);
        }
        try {
            QString path = QString::fromUtf8(name);
            if (f->wal)
                path.chop(4); // "-wal"
            f->period = new QString(f->wal ? walOf : WriteQueue::periodKey(path));
            queueOf(f);
            if (f->wal)
                recordWal(*f->period, f->device, f->inode);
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
    if (t_gathered.file == file)
        writeGathered();
    LayerFile *f = layer(file);
    noteIndexMapped(f, false);
    const int rc = realMethods(file)->xClose(f->real());
    delete f->period;
    f->period = nullptr;
    delete f->queue;
    f->queue = nullptr;
    f->marks = nullptr;
    return rc;
}

// A change of a database file by the server (a write or a cut): recorded
// for its period, so it is no change of the file. Before it the file is
// looked at: a write would hide a cut or another copy written into the file
// meanwhile (a checkpoint writes the last pages again), so a file written
// over is found here and nothing more goes into it; nor into a file that
// is no longer the one at the period's path. A file that has no queue is
// changed as an UnqueuedWrite: the change ends before a queue of its file
// can be made and its record begin, and no lock is held across it (a full
// disk's report, reportNoSpace, looks the queue up).
template <typename Change, typename Record>
int recordedChange(sqlite3_file *file, int refused, Change change, Record record) noexcept
{
    LayerFile *f = layer(file);
    if (!f->period || f->wal)
        return change();
    try {
        if (!f->queue) {
            WriteQueue::UnqueuedWrite unqueued;
            std::shared_ptr<WriteQueue> queue = WriteQueue::findOrBeginUnqueued(*f->period, unqueued);
            if (!queue)
                return change();
            f->queue = new std::shared_ptr<WriteQueue>(std::move(queue));
        }
        WriteQueue &queue = **f->queue;
        if (queue.fileChanged())
            return refused;
        WriteQueue::FileRecord &kept = queue.fileRecord();
        Difference difference;
        {
            const std::lock_guard lock(kept.mutex);
            const bool recorded = kept.known && isRecordedFile(f, kept);
            // Writes into the file come from a checkpoint, which holds
            // the checkpointer's lock.
            if (recorded)
                difference = writtenOver(f, kept, true);
            if (difference.unknown)
                return refused;
            if (difference.what.isEmpty()) {
                const int rc = change();
                if (rc == SQLITE_OK && recorded)
                    record(kept);
                return rc;
            }
        }
        queue.markFileChanged(difference.what, difference.booksIntact);
    } catch (...) {
    }
    return refused;
}

// Reports a write the disk had no room for (defined with the sync below).
void reportNoSpace(LayerFile *f, int rc, int error, const char *suffix) noexcept;
// The errno the file below kept from its last failed call (below).
int lastErrno(LayerFile *f);

// A write of a period's file: the test's fault first; a failure's errno is
// kept for the thread.
int periodWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset) noexcept
{
    LayerFile *f = layer(file);
    int fault = 0;
    if (f->period && WriteQueue::writeFaultSet()) {
        try {
            fault = WriteQueue::writeFault(f->wal ? *f->period + QStringLiteral("-wal") : *f->period);
        } catch (...) {
            fault = EIO;
        }
    }
    if (fault) {
        t_writeError = fault;
        const int rc = WriteQueue::isNoSpace(fault) ? SQLITE_FULL : SQLITE_IOERR_WRITE;
        reportNoSpace(f, rc, fault, "");
        return rc;
    }
    const int rc = realMethods(file)->xWrite(f->real(), buffer, amount, offset);
    if (rc != SQLITE_OK && f->period) {
        t_writeError = rc == SQLITE_FULL ? ENOSPC : lastErrno(f);
        reportNoSpace(f, rc, t_writeError, "");
    }
    return rc;
}

// Writes what this thread has gathered (nothing when it has nothing): the
// result of that write.
int writeGathered() noexcept
{
    Gathered &g = t_gathered;
    if (!g.file)
        return SQLITE_OK;
    sqlite3_file *file = std::exchange(g.file, nullptr);
    int rc = SQLITE_OK;
    for (size_t done = 0; rc == SQLITE_OK && done < g.bytes.size(); done += kWriteChunk) {
        const size_t amount = std::min(kWriteChunk, g.bytes.size() - done);
        rc = periodWrite(file, g.bytes.data() + done, int(amount), g.offset + sqlite3_int64(done));
    }
    g.bytes.clear();
    g.commitFrame = false;
    // A sale's commit keeps its room for the next; a larger one gives it
    // back, so each session thread keeps at most kKeptRoom.
    if (g.bytes.capacity() > kKeptRoom)
        std::vector<unsigned char>().swap(g.bytes);
    return rc;
}

// A write of a period's WAL, gathered (t_gathered).
int gatheredWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset) noexcept
{
    Gathered &g = t_gathered;
    if (g.file && (g.file != file || offset != g.offset + sqlite3_int64(g.bytes.size()))) {
        if (const int rc = writeGathered(); rc != SQLITE_OK)
            return rc;
    }
    const auto *bytes = static_cast<const unsigned char *>(buffer);
    const bool commitHeader = amount == kFrameHeaderBytes && (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
    try {
        g.bytes.insert(g.bytes.end(), bytes, bytes + amount);
    } catch (...) {
        // No room to gather: written at once, what was gathered first; a
        // commit frame's page after it is still written as it arrives.
        int rc = writeGathered();
        if (rc == SQLITE_OK)
            rc = periodWrite(file, buffer, amount, offset);
        g.commitFrame = commitHeader;
        return rc;
    }
    if (!g.file) {
        g.file = file;
        g.offset = offset;
    }
    const bool commitPage = g.commitFrame;
    g.commitFrame = commitHeader;
    if (commitPage || g.bytes.size() >= kGatherLimit)
        return writeGathered();
    return SQLITE_OK;
}

int layerWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset) noexcept
{
    if (t_unsyncedCommit && offset == 0 && layer(file)->wal)
        t_walHeaderWritten = true;
    if (layer(file)->wal && layer(file)->period)
        return gatheredWrite(file, buffer, amount, offset);
    if (const int rc = writeGathered(); rc != SQLITE_OK)
        return rc;
    // A file of no period written while a stored query runs is one of its
    // temporary files: bounded (statementwatch.h).
    if (!layer(file)->period && !StatementWatch::temporaryWriteAllowed(amount))
        return SQLITE_FULL;
    return recordedChange(
        file, SQLITE_IOERR_WRITE, [&] { return periodWrite(file, buffer, amount, offset); },
        [&](WriteQueue::FileRecord &record) {
            record.size = std::max(record.size, qint64(offset) + amount);
            const auto *bytes = static_cast<const unsigned char *>(buffer);
            for (qint64 i = offset; i < qint64(record.header.size()) && i < offset + amount; ++i)
                record.header[size_t(i)] = bytes[i - offset];
        });
}

int layerTruncate(sqlite3_file *file, sqlite3_int64 size) noexcept
{
    if (const int rc = writeGathered(); rc != SQLITE_OK)
        return rc;
    return recordedChange(
        file, SQLITE_IOERR_TRUNCATE, [&] { return realMethods(file)->xTruncate(layer(file)->real(), size); },
        [&](WriteQueue::FileRecord &record) {
            record.size = size;
            for (qint64 i = size; i < qint64(record.header.size()); ++i)
                record.header[size_t(i)] = 0;
        });
}

// The exclusive lock of a database file: in WAL mode SQLite takes it only
// when the last connection closes, before it checkpoints into the file and
// removes the WAL (the checkpointer's lock is not taken then). Refused on a
// file that changed under the server, or cannot be looked at now; looked
// at with the lock held, when no other connection (of any process) has the
// file open, so no checkpoint of another is halfway through it.
int layerLock(sqlite3_file *file, int level) noexcept
{
    if (const int rc = writeGathered(); rc != SQLITE_OK)
        return rc;
    const int rc = realMethods(file)->xLock(layer(file)->real(), level);
    if (rc == SQLITE_OK && level == SQLITE_LOCK_EXCLUSIVE && isLayerFile(file) &&
        look(layer(file), true) != PeriodVfs::Look::Same) {
        realMethods(file)->xUnlock(layer(file)->real(), SQLITE_LOCK_SHARED);
        return SQLITE_BUSY;
    }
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
    if (const int rc = writeGathered(); rc != SQLITE_OK)
        return rc;
    LayerFile *f = layer(file);
    if (!f->period)
        return realMethods(file)->xSync(f->real(), flags);
    // The commit's own sync of the WAL, left to the sync that follows it
    // (UnsyncedCommit); a new WAL's header is synced before its frames.
    if (f->wal && t_unsyncedCommit && !std::exchange(t_walHeaderWritten, false))
        return SQLITE_OK;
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
        const QString file = *f->period + QLatin1String(f->wal ? "-wal" : suffix);
        // A file of a period the server serves, or another (a backup being
        // written): each refusal is told as what it is.
        if (WriteQueue::find(*f->period))
            DiskSpace::writeRefused(*f->period, file, error);
        else
            DiskSpace::otherWriteRefused();
    } catch (...) {
    }
}

int layerShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **p) noexcept
{
    const int rc = realMethods(file)->xShmMap(layer(file)->real(), region, size, extend, p);
    // The index is no file of its own below: its errno is the call's.
    const int error = errno;
    if (rc == SQLITE_OK && region == 0 && *p) {
        layer(file)->index = *p;
        noteIndexMapped(layer(file), true);
    }
    reportNoSpace(layer(file), rc, error, "-shm");
    return rc;
}

int layerShmLock(sqlite3_file *file, int offset, int n, int flags) noexcept
{
    // A transaction's frames are written before its locks change: a
    // rolled-back one's spilled frames never land after the next writer's.
    if (const int rc = writeGathered(); rc != SQLITE_OK && !(flags & SQLITE_SHM_UNLOCK))
        return rc;
    LayerFile *f = layer(file);
    const int rc = realMethods(file)->xShmLock(f->real(), offset, n, flags);
    // No checkpoint writes into a file that is no longer the one at its
    // path, nor into one that cannot be looked at now. Looked at with the
    // lock held: no checkpoint of another process is halfway through it.
    if (rc == SQLITE_OK && offset == kCheckpointerLock && n == 1 &&
        flags == (SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE) && isLayerFile(file) &&
        look(f, true) != PeriodVfs::Look::Same) {
        realMethods(file)->xShmLock(f->real(), offset, n, SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE);
        return SQLITE_BUSY;
    }
    // Read with the lock held: SQLite compares the index with its snapshot
    // after this returns and begins again if it moved.
    if (rc == SQLITE_OK && f->marks && offset >= kFirstReadSlot &&
        flags == (SQLITE_SHM_LOCK | SQLITE_SHM_SHARED))
        f->marks->noteRead(stampOf(f));
    return rc;
}

// SQLite removes a WAL when the last connection of its database closes (or
// finds the database empty): for a period the server serves, that is its
// own removal, which the record forgets; the next WAL is recorded when a
// connection opens it. A WAL at that path that is not the one recorded (put
// there by someone else once the server's was removed) is left alone.
int layerDelete(sqlite3_vfs *, const char *name, int syncDir) noexcept
{
    try {
        QString period = name ? QString::fromUtf8(name) : QString();
        if (period.endsWith(QLatin1String("-wal"))) {
            period.chop(4);
            if (const std::shared_ptr<WriteQueue> queue = WriteQueue::find(WriteQueue::periodKey(period))) {
                WriteQueue::FileRecord &record = queue->fileRecord();
                const std::lock_guard lock(record.mutex);
                struct stat st = {};
                if (record.walKnown && ::stat(name, &st) == 0 &&
                    (quint64(st.st_dev) != record.walDevice || quint64(st.st_ino) != record.walInode))
                    return SQLITE_OK;
                record.walKnown = false;
                return g_real->xDelete(g_real, name, syncDir);
            }
        }
    } catch (...) {
        return SQLITE_IOERR_DELETE;
    }
    return g_real->xDelete(g_real, name, syncDir);
}

void installMethods()
{
    sqlite3_io_methods m{};
    m.xClose = layerClose;
    m.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
        if (const int rc = writeGathered(); rc != SQLITE_OK)
            return rc;
        return realMethods(f)->xRead(layer(f)->real(), b, n, o);
    };
    m.xWrite = layerWrite;
    m.xTruncate = layerTruncate;
    m.xSync = layerSync;
    m.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) {
        if (const int rc = writeGathered(); rc != SQLITE_OK)
            return rc;
        return realMethods(f)->xFileSize(layer(f)->real(), size);
    };
    m.xLock = layerLock;
    m.xUnlock = [](sqlite3_file *f, int l) {
        writeGathered();
        return realMethods(f)->xUnlock(layer(f)->real(), l);
    };
    m.xCheckReservedLock = [](sqlite3_file *f, int *out) {
        return realMethods(f)->xCheckReservedLock(layer(f)->real(), out);
    };
    m.xFileControl = [](sqlite3_file *f, int op, void *arg) {
        if (const int rc = writeGathered(); rc != SQLITE_OK)
            return rc;
        return realMethods(f)->xFileControl(layer(f)->real(), op, arg);
    };
    m.xSectorSize = [](sqlite3_file *f) { return realMethods(f)->xSectorSize(layer(f)->real()); };
    m.xDeviceCharacteristics = [](sqlite3_file *f) {
        return realMethods(f)->xDeviceCharacteristics(layer(f)->real());
    };
    m.xShmMap = layerShmMap;
    m.xShmLock = layerShmLock;
    m.xShmBarrier = [](sqlite3_file *f) {
        writeGathered();
        realMethods(f)->xShmBarrier(layer(f)->real());
    };
    m.xShmUnmap = [](sqlite3_file *f, int del) {
        layer(f)->index = nullptr;
        noteIndexMapped(layer(f), false);
        return realMethods(f)->xShmUnmap(layer(f)->real(), del);
    };
    m.xFetch = [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) {
        if (const int rc = writeGathered(); rc != SQLITE_OK)
            return rc;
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
        g_layer.xDelete = layerDelete;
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

sqlite3_file *PeriodVfs::mainFile(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !isLayerFile(file))
        return nullptr;
    return file;
}

PeriodVfs::Look PeriodVfs::checkFile(sqlite3_file *main)
{
    if (!main || !isLayerFile(main))
        return Look::Same;
    const Look file = look(layer(main), false);
    return file == Look::Same ? walLook(layer(main)) : file;
}

PeriodVfs::Look PeriodVfs::checkWal(sqlite3_file *main)
{
    if (!main || !isLayerFile(main))
        return Look::Same;
    return walLook(layer(main));
}

PeriodVfs::UnsyncedCommit::UnsyncedCommit()
{
    t_unsyncedCommit = true;
    t_walHeaderWritten = false;
}

PeriodVfs::UnsyncedCommit::~UnsyncedCommit()
{
    commitMade();
}

void PeriodVfs::commitMade()
{
    t_unsyncedCommit = false;
    t_walHeaderWritten = false;
}

int PeriodVfs::lastWriteError()
{
    return t_writeError;
}

void PeriodVfs::clearWriteError()
{
    t_writeError = 0;
}

bool PeriodVfs::walAtPath(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || !isLayerFile(file))
        return false;
    const LayerFile *f = layer(file);
    if (!f->wal || !f->period || f->inode == 0)
        return false;
    struct stat st = {};
    return ::stat(QFile::encodeName(*f->period + QStringLiteral("-wal")).constData(), &st) == 0 &&
           quint64(st.st_dev) == f->device && quint64(st.st_ino) == f->inode;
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
