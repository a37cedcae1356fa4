#include "server/db/periodvfs.h"

#include "server/db/diskspace.h"
#include "server/db/statementwatch.h"
#include "server/db/writequeue.h"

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
// The checkpointer's lock of the WAL index (WAL_CKPT_LOCK): every
// checkpoint takes it, exclusive, before it writes into the database file.
constexpr int kCheckpointerLock = 1;

sqlite3_vfs *g_real = nullptr;
// The errno of the last failed write of a period's file on this thread.
thread_local int t_writeError = 0;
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
    // The write queue of the period (main database files only): attached
    // when the file opens or, for a file opened before the queue was made,
    // at its first write or check after that. Null while it has none.
    std::shared_ptr<WriteQueue> *queue;
    // The file opened, as the path named it then (0: not known).
    quint64 device;
    quint64 inode;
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

bool isRecordedFile(const LayerFile *f, const WriteQueue::FileRecord &record)
{
    return f->inode != 0 && f->device == record.device && f->inode == record.inode;
}

// The first bytes of the database file `f` has open (a database shorter than
// the header reads as zeros beyond its end, as SQLite reads it).
bool readHeader(LayerFile *f, std::array<unsigned char, 100> *header)
{
    header->fill(0);
    const int rc = realMethods(&f->base)->xRead(f->real(), header->data(), int(header->size()), 0);
    return rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ;
}

// What a look at the file at the period's path found against `record`.
struct Difference
{
    QString what; // empty: nothing
    bool booksIntact = true;
    // The look could not tell (the path or the WAL could not be looked at,
    // a checkpoint of another process was running): no alarm, `what` says
    // why for the log.
    bool unknown = false;
};

Difference unknownLook(const QString &why)
{
    return {why, true, true};
}

// Whether an errno of a look at a path says that nothing is there (rather
// than that the path could not be looked at: no access, an I/O error).
bool nothingThere(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

quint32 bigEndian32(const unsigned char *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// Whether `header` is the start of a first page in the period's WAL (a frame
// of page 1 of the WAL's present generation, as the WAL format lays frames
// out). A checkpoint by a connection of another process (one that reads the
// books, a tool) copies such a page into the file; another copy of the file
// put there has a header of its own. SQLite locks no byte of the WAL, so
// reading it through a descriptor of our own disturbs none of its locks.
// Unknown when the WAL cannot be opened for another reason than its absence.
enum class InWal
{
    Found,
    NotFound,
    Unknown,
};

InWal headerInWal(const QString &period, const std::array<unsigned char, 100> &header)
{
    const int fd =
        ::open(QFile::encodeName(period + QStringLiteral("-wal")).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nothingThere(errno) ? InWal::NotFound : InWal::Unknown;
    bool found = false;
    unsigned char walHeader[32];
    if (::pread(fd, walHeader, sizeof walHeader, 0) == qint64(sizeof walHeader)) {
        const quint32 pageSize = bigEndian32(walHeader + 8);
        const qint64 frameSize = 24 + qint64(pageSize);
        unsigned char frame[24 + 100];
        for (qint64 offset = 32; pageSize >= 512 && !found; offset += frameSize) {
            if (::pread(fd, frame, sizeof frame, offset) != qint64(sizeof frame) ||
                std::memcmp(frame + 8, walHeader + 16, 8) != 0) // another generation's salts: the end
                break;
            found = bigEndian32(frame) == 1 && std::memcmp(frame + 24, header.data(), header.size()) == 0;
        }
    }
    ::close(fd);
    return found ? InWal::Found : InWal::NotFound;
}

// The salts of the period's WAL generation: from the WAL index the
// connection has mapped (the copy of the WAL header's salts at byte 32 of
// the index header), else from the WAL file's header (bytes 16 to 23).
// Zeros when there is no WAL.
std::array<unsigned char, 8> walSalts(LayerFile *f)
{
    std::array<unsigned char, 8> salts{};
    if (f->index) {
        const auto *index = static_cast<const volatile unsigned char *>(f->index);
        for (size_t i = 0; i < salts.size(); ++i)
            salts[i] = index[32 + i];
        return salts;
    }
    const int fd =
        ::open(QFile::encodeName(*f->period + QStringLiteral("-wal")).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (::pread(fd, salts.data(), salts.size(), 16) != qint64(salts.size()))
            salts.fill(0);
        ::close(fd);
    }
    return salts;
}

// The size of the books as the WAL index has them now: the database's pages
// at its last commit (nPage, a u32 at byte 20 of the index header) times
// the page size (a u16 at byte 14; 1 stands for 65536). 0 while no index is
// mapped. A checkpoint that copied every frame cuts the file to this size.
qint64 booksSize(LayerFile *f)
{
    if (!f->index)
        return 0;
    const auto *header = static_cast<const volatile quint32 *>(f->index);
    const quint32 field = static_cast<const volatile quint16 *>(f->index)[7];
    return qint64(header[5]) * (field == 1 ? 65536 : field);
}

// Holds the checkpointer's lock of the WAL index of `f` while it lives, when
// it can be taken at once: no checkpoint (of the server or of another
// process) writes into the file meanwhile.
class CheckpointerHeld
{
public:
    explicit CheckpointerHeld(LayerFile *f) : m_file(f)
    {
        m_held =
            f->index && realMethods(&f->base)->xShmLock(f->real(), kCheckpointerLock, 1,
                                                        SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE) == SQLITE_OK;
    }
    ~CheckpointerHeld()
    {
        if (m_held)
            realMethods(&m_file->base)
                ->xShmLock(m_file->real(), kCheckpointerLock, 1, SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE);
    }
    CheckpointerHeld(const CheckpointerHeld &) = delete;
    CheckpointerHeld &operator=(const CheckpointerHeld &) = delete;
    bool held() const { return m_held; }

private:
    LayerFile *m_file;
    bool m_held = false;
};

// Whether the file `f` has open (the recorded one) was written by someone
// else: cut below the size the server gave it and below the size of the
// books, or its header not the one the server wrote. A header that a
// checkpoint of another process copied from the WAL is taken into the
// record: one of a first page in the WAL, or any once the WAL began a new
// generation (after such a checkpoint copied all of it); so is a cut to no
// less than the books' size (such a checkpoint after the books shrank).
// What looks written over while a checkpoint may be running is looked at
// again with the checkpointer's lock held (`checkpointerHeld`: the caller
// holds it): a checkpoint of another process writes pages and header in
// steps, and moves the WAL on after it; only what stays different then is
// a difference. Unknown when the lock is not to be had at once, or the file
// or its WAL cannot be read. With the record's mutex held.
Difference writtenOver(LayerFile *f, WriteQueue::FileRecord &record, bool checkpointerHeld)
{
    const QString &path = *f->period;
    sqlite3_int64 size = 0;
    std::array<unsigned char, 100> header;
    const std::array<unsigned char, 8> saltsBefore = walSalts(f);
    if (realMethods(&f->base)->xFileSize(f->real(), &size) != SQLITE_OK || !readHeader(f, &header))
        return unknownLook(QStringLiteral("%1 cannot be read").arg(path));
    Difference found;
    const bool cut = size < record.size && size < booksSize(f);
    if (cut)
        found = {QStringLiteral("%1 was cut to %2 bytes; the server had written %3")
                     .arg(path)
                     .arg(size)
                     .arg(record.size),
                 false};
    else if (header != record.header && saltsBefore == record.walSalts) {
        switch (headerInWal(path, header)) {
        case InWal::Found:
            break;
        case InWal::Unknown:
            return unknownLook(QStringLiteral("the WAL of %1 cannot be read").arg(path));
        case InWal::NotFound:
            // The WAL moved on to a new generation while it was read: a
            // checkpoint copied all of it.
            if (walSalts(f) == saltsBefore)
                found = {QStringLiteral("the header of %1 is not the one the server wrote: another copy was "
                                        "written into it")
                             .arg(path),
                         false};
            break;
        }
    }
    if (!found.what.isEmpty()) {
        if (checkpointerHeld)
            return found;
        const CheckpointerHeld lock(f);
        if (!lock.held())
            return unknownLook(QStringLiteral("%1 looked written over while a checkpoint may have been "
                                              "running")
                                   .arg(path));
        return writtenOver(f, record, true);
    }
    if (header != record.header || size < record.size) {
        record.header = header;
        record.size = size;
    }
    record.walSalts = walSalts(f);
    return {};
}

// What differs, with the record's mutex held. The first look records the
// file `f` has open.
Difference fileDifference(LayerFile *f, WriteQueue::FileRecord &record, bool checkpointerHeld)
{
    const QString &path = *f->period;
    std::array<unsigned char, 100> header;
    if (!record.known) {
        sqlite3_int64 size = 0;
        if (f->inode == 0)
            return {QStringLiteral("%1 was replaced while the server opened it").arg(path)};
        if (realMethods(&f->base)->xFileSize(f->real(), &size) != SQLITE_OK || !readHeader(f, &header))
            return unknownLook(QStringLiteral("%1 cannot be read").arg(path));
        record.device = f->device;
        record.inode = f->inode;
        record.size = size;
        record.header = header;
        record.walSalts = walSalts(f);
        record.known = true;
        return {};
    }
    // The path names another file, or none: the file the server opened is
    // still whole behind its connections. A path that cannot be looked at
    // (no access to its folder for a while, an I/O error) says neither.
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        const int error = errno;
        const QString what =
            QStringLiteral("%1 is gone (%2)").arg(path, QString::fromLocal8Bit(std::strerror(error)));
        return nothingThere(error) ? Difference{what} : unknownLook(what);
    }
    if (quint64(st.st_dev) != record.device || quint64(st.st_ino) != record.inode)
        return {QStringLiteral("another file was put at %1 (device %2, inode %3; the server has device %4, "
                               "inode %5 open)")
                    .arg(path)
                    .arg(quint64(st.st_dev))
                    .arg(quint64(st.st_ino))
                    .arg(record.device)
                    .arg(record.inode)};
    return writtenOver(f, record, checkpointerHeld);
}

// Looks at the file of a period's connection: Same, Unknown (no alarm), or
// Changed (the period fails, WriteQueue::markFileChanged).
PeriodVfs::Look look(LayerFile *f, bool checkpointerHeld)
{
    if (!f->period || f->wal)
        return PeriodVfs::Look::Same;
    try {
        const std::shared_ptr<WriteQueue> queue = queueOf(f);
        if (!queue)
            return PeriodVfs::Look::Same;
        if (queue->fileChanged())
            return PeriodVfs::Look::Changed;
        Difference difference;
        {
            WriteQueue::FileRecord &record = queue->fileRecord();
            const std::lock_guard lock(record.mutex);
            difference = fileDifference(f, record, checkpointerHeld);
        }
        if (difference.what.isEmpty())
            return PeriodVfs::Look::Same;
        if (difference.unknown)
            return PeriodVfs::Look::Unknown;
        queue->markFileChanged(difference.what, difference.booksIntact);
        return PeriodVfs::Look::Changed;
    } catch (...) {
        // Not known to be the file: nothing is written into it this time.
    }
    return PeriodVfs::Look::Unknown;
}

// Whether the WAL at `wal` (a path) is the one recorded: Same, Changed (no
// file there, or another one; `what` says which) or Unknown (the path
// cannot be looked at: no access for a while). With the record's mutex
// held.
PeriodVfs::Look walAtItsPath(const QString &wal, const WriteQueue::FileRecord &record, QString *what)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(wal).constData(), &st) != 0) {
        const int error = errno;
        *what = QStringLiteral("%1 is gone (%2)").arg(wal, QString::fromLocal8Bit(std::strerror(error)));
        return nothingThere(error) ? PeriodVfs::Look::Changed : PeriodVfs::Look::Unknown;
    }
    if (quint64(st.st_dev) == record.walDevice && quint64(st.st_ino) == record.walInode)
        return PeriodVfs::Look::Same;
    *what =
        QStringLiteral("another file was put at %1 (device %2, inode %3; the server has device %4, inode %5 "
                       "open)")
            .arg(wal)
            .arg(quint64(st.st_dev))
            .arg(quint64(st.st_ino))
            .arg(record.walDevice)
            .arg(record.walInode);
    return PeriodVfs::Look::Changed;
}

// Looks at the WAL beside the period file of `f` (a main database file):
// Changed once it is no longer the one the connections have open, which
// fails the period (WriteQueue::markWalRemoved). Nothing to look at while
// no connection has a WAL open, or once the file itself changed (the
// server's saving of its books moves the WAL away).
PeriodVfs::Look walLook(LayerFile *f)
{
    if (!f->period || f->wal)
        return PeriodVfs::Look::Same;
    try {
        const std::shared_ptr<WriteQueue> queue = queueOf(f);
        if (!queue || queue->fileChanged())
            return PeriodVfs::Look::Same;
        if (queue->walRemoved())
            return PeriodVfs::Look::Changed;
        QString what;
        PeriodVfs::Look look = PeriodVfs::Look::Same;
        {
            WriteQueue::FileRecord &record = queue->fileRecord();
            const std::lock_guard lock(record.mutex);
            if (record.walKnown)
                look = walAtItsPath(*f->period + QStringLiteral("-wal"), record, &what);
        }
        if (look == PeriodVfs::Look::Changed)
            queue->markWalRemoved(what);
        return look;
    } catch (...) {
    }
    return PeriodVfs::Look::Unknown;
}

// A WAL file being opened by a connection of a period the server has open
// (`name` its path): the first is recorded; one whose recorded WAL is no
// longer at its path is refused before anything opens or makes a file
// there, and the period fails (a WAL made anew beside the books would hold
// none of their latest commits, which the other connections still read and
// write in the one they have open). False when refused.
bool walMayOpen(const char *name, const QString &period) noexcept
{
    try {
        const std::shared_ptr<WriteQueue> queue = WriteQueue::find(period);
        if (!queue)
            return true;
        if (queue->walRemoved())
            return false;
        QString what;
        {
            WriteQueue::FileRecord &record = queue->fileRecord();
            const std::lock_guard lock(record.mutex);
            if (!record.walKnown ||
                walAtItsPath(QString::fromUtf8(name), record, &what) != PeriodVfs::Look::Changed)
                return true;
        }
        queue->markWalRemoved(what);
    } catch (...) {
    }
    return false;
}

// Records the WAL a connection of the period has just opened, when none is
// recorded.
void recordWal(const QString &period, quint64 device, quint64 inode) noexcept
{
    try {
        const std::shared_ptr<WriteQueue> queue = WriteQueue::find(period);
        if (!queue || inode == 0)
            return;
        WriteQueue::FileRecord &record = queue->fileRecord();
        const std::lock_guard lock(record.mutex);
        if (record.walKnown)
            return;
        record.walKnown = true;
        record.walDevice = device;
        record.walInode = inode;
    } catch (...) {
    }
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
    LayerFile *f = layer(file);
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
// is no longer the one at the period's path. A file of no period is
// changed with the queues' registry held: the change ends before a queue of
// its file can be made and its record begin.
template <typename Change, typename Record>
int recordedChange(sqlite3_file *file, int refused, Change change, Record record) noexcept
{
    LayerFile *f = layer(file);
    if (!f->period || f->wal)
        return change();
    try {
        std::unique_lock<std::mutex> registry;
        if (!f->queue) {
            std::shared_ptr<WriteQueue> queue = WriteQueue::findOrHold(*f->period, registry);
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
    if (f->period) {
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

int layerWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset) noexcept
{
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
    if (rc == SQLITE_OK && region == 0 && *p)
        layer(file)->index = *p;
    reportNoSpace(layer(file), rc, error, "-shm");
    return rc;
}

int layerShmLock(sqlite3_file *file, int offset, int n, int flags) noexcept
{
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
        return realMethods(f)->xRead(layer(f)->real(), b, n, o);
    };
    m.xWrite = layerWrite;
    m.xTruncate = layerTruncate;
    m.xSync = layerSync;
    m.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) {
        return realMethods(f)->xFileSize(layer(f)->real(), size);
    };
    m.xLock = layerLock;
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
