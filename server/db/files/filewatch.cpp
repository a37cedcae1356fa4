// The watch over a period's file: whether the file at the period's path and
// the WAL beside it are still the ones the server's connections have open and
// wrote, looked at by the layer (periodvfs.cpp) before it writes into them.

#include "common/core/errorlog.h"
#include "server/db/files/layerfile.h"
#include "server/db/writepath/writequeuestate.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalis {
namespace vfslayer {

bool isRecordedFile(const LayerFile *f, const WriteQueue::FileRecord &record)
{
    return f->inode != 0 && f->device == record.device && f->inode == record.inode;
}

namespace {

// The first bytes of the database file `f` has open (a database shorter than
// the header reads as zeros beyond its end, as SQLite reads it).
bool readHeader(LayerFile *f, std::array<unsigned char, 100> *header)
{
    header->fill(0);
    const int rc = realMethods(&f->base)->xRead(f->real(), header->data(), int(header->size()), 0);
    return rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ;
}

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

} // namespace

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
Difference writtenOver(LayerFile *f, WriteQueue::FileRecord &record, bool checkpointerHeld,
                       const struct stat *atPath)
{
    const QString &path = *f->period;
    sqlite3_int64 size = 0;
    std::array<unsigned char, 100> header;
    const std::array<unsigned char, 8> saltsBefore = walSalts(f);
    // The size of the file a look at the path just found to be this one is
    // the open file's, as SQLite's own size of it would say (a file of one
    // byte counts as empty there): no second look at it.
    if (atPath)
        size = atPath->st_size == 1 ? 0 : sqlite3_int64(atPath->st_size);
    if ((!atPath && realMethods(&f->base)->xFileSize(f->real(), &size) != SQLITE_OK) ||
        !readHeader(f, &header))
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

namespace {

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
    return writtenOver(f, record, checkpointerHeld, &st);
}

} // namespace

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

namespace {

// Whether the WAL at `wal` (a path) is the one recorded: Same, Changed (no
// file there, or another one; `what` says which) or Unknown (the path
// cannot be looked at: no access for a while). With the record's mutex
// held.
PeriodVfs::Look atItsPath(const QString &wal, quint64 device, quint64 inode, QString *what)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(wal).constData(), &st) != 0) {
        const int error = errno;
        *what = QStringLiteral("%1 is gone (%2)").arg(wal, QString::fromLocal8Bit(std::strerror(error)));
        return nothingThere(error) ? PeriodVfs::Look::Changed : PeriodVfs::Look::Unknown;
    }
    if (quint64(st.st_dev) == device && quint64(st.st_ino) == inode)
        return PeriodVfs::Look::Same;
    *what =
        QStringLiteral("another file was put at %1 (device %2, inode %3; the server has device %4, inode %5 "
                       "open)")
            .arg(wal)
            .arg(quint64(st.st_dev))
            .arg(quint64(st.st_ino))
            .arg(device)
            .arg(inode);
    return PeriodVfs::Look::Changed;
}

PeriodVfs::Look walAtItsPath(const QString &wal, const WriteQueue::FileRecord &record, QString *what)
{
    return atItsPath(wal, record.walDevice, record.walInode, what);
}

} // namespace

// Looks at the WAL beside the period file of `f` (a main database file), and
// at its index: Changed once either is no longer the one the connections
// have open or mapped, which fails the period (WriteQueue::markWalRemoved).
// Nothing to look at while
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
        bool index = false;
        {
            WriteQueue::FileRecord &record = queue->fileRecord();
            const std::lock_guard lock(record.mutex);
            if (record.walKnown)
                look = walAtItsPath(*f->period + QStringLiteral("-wal"), record, &what);
            if (look == PeriodVfs::Look::Same && record.indexKnown) {
                look = atItsPath(*f->period + QStringLiteral("-shm"), record.indexDevice, record.indexInode,
                                 &what);
                index = true;
            }
        }
        // The WAL gone with the file itself (their folder moved, carried
        // away or removed) is the file's change, told and kept as such; the
        // file is looked at only now, after the WAL was found gone.
        if (look == PeriodVfs::Look::Changed && vfslayer::look(f, false) != PeriodVfs::Look::Changed)
            queue->markWalRemoved(what, index);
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

// The WAL index of `f` (a main database file) mapped by its connection
// (`mapped`) or let go: the first of the period's connections to map it
// records the file at its path, the last to let it go forgets it.
void noteIndexMapped(LayerFile *f, bool mapped) noexcept
{
    if (!f->period || f->wal || mapped == f->indexCounted)
        return;
    try {
        const std::shared_ptr<WriteQueue> queue = queueOf(f);
        if (!queue)
            return;
        WriteQueue::FileRecord &record = queue->fileRecord();
        const std::lock_guard lock(record.mutex);
        f->indexCounted = mapped;
        if (!mapped) {
            if (--record.indexMaps == 0)
                record.indexKnown = false;
            return;
        }
        if (record.indexMaps++ > 0)
            return;
        struct stat st = {};
        record.indexKnown =
            ::stat(QFile::encodeName(*f->period + QStringLiteral("-shm")).constData(), &st) == 0;
        record.indexDevice = quint64(st.st_dev);
        record.indexInode = quint64(st.st_ino);
    } catch (...) {
    }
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

} // namespace vfslayer

// ---- The marks of a changed file on its write queue ---------------------------------

WriteQueue::FileRecord &WriteQueue::fileRecord()
{
    return m_state->file;
}

void WriteQueue::markFileChanged(const QString &what, bool booksIntact)
{
    State &s = *m_state;
    {
        // Failed in the same step: whoever sees the change sees the failure.
        const std::lock_guard lock(s.syncMutex);
        if (s.fileChanged)
            return;
        s.booksIntact = booksIntact;
        s.fileChanged = true;
        if (!s.failed) {
            s.failure = QStringLiteral("The period file %1 changed under the running server").arg(s.path);
            s.noSpace = false;
            s.failed = true;
        }
        s.syncDone.notify_all();
    }
    AddException(
        QStringLiteral("The period file %1 changed under the running server: %2. The period takes no "
                       "more writes until every connection has closed it (or the server restarts), "
                       "and nothing more is written into the file at that path.")
            .arg(s.path, what));
}

void WriteQueue::markWalRemoved(const QString &what, bool index)
{
    State &s = *m_state;
    const QString removed =
        index ? QStringLiteral("The WAL index of the period file %1 was removed under the "
                               "running server")
              : QStringLiteral("The WAL of the period file %1 was removed under the running "
                               "server");
    {
        const std::lock_guard lock(s.syncMutex);
        if (s.walRemoved || s.fileChanged)
            return;
        s.indexRemoved = index;
        s.walRemoved = true;
        if (!s.failed) {
            s.failure = removed.arg(s.path);
            s.noSpace = false;
            s.readOnly = false;
            s.failed = true;
        }
        s.syncDone.notify_all();
    }
    AddException(
        removed.arg(s.path) +
        (index ? QStringLiteral(": %1. Another program that opens the books now makes an index of "
                                "its own; the commits since the last checkpoint are written into the "
                                "period file through the server's, and the period takes no more "
                                "writes until every connection has closed it (or the server "
                                "restarts).")
               : QStringLiteral(": %1. Its commits since the last checkpoint are in the file the server "
                                "still has open; they are written into the period file, and the period "
                                "takes no more writes until every connection has closed it (or the "
                                "server restarts)."))
            .arg(what));
}

bool WriteQueue::indexRemoved() const
{
    return m_state->indexRemoved.load();
}

bool WriteQueue::walRemoved() const
{
    return m_state->walRemoved.load();
}

void WriteQueue::markWalSaved()
{
    State &s = *m_state;
    const std::lock_guard lock(s.syncMutex);
    s.walSaved = true;
    // Every commit written so far is in the database file, synced.
    s.synced = std::max(s.synced.load(), s.written);
    s.syncDone.notify_all();
}

bool WriteQueue::walSaved() const
{
    return m_state->walSaved.load();
}

bool WriteQueue::claimWalSaveFailureLog()
{
    return !m_state->walSaveFailureLogged.exchange(true);
}

bool WriteQueue::fileChanged() const
{
    return m_state->fileChanged.load();
}

bool WriteQueue::booksIntact() const
{
    return m_state->booksIntact.load();
}

bool WriteQueue::claimBooksToSave()
{
    State &s = *m_state;
    const std::lock_guard lock(s.syncMutex);
    if (!s.fileChanged.load() || s.booksClaimed.exchange(true))
        return false;
    s.savingBooks = true;
    return true;
}

void WriteQueue::finishBooksSave(bool kept, quint64 through, bool again)
{
    State &s = *m_state;
    if (again && !kept) {
        const std::lock_guard lock(s.keptCopyMutex);
        s.keptCopy.clear();
    }
    const std::lock_guard lock(s.syncMutex);
    s.savingBooks = false;
    if (kept)
        s.keptThrough = std::max(s.keptThrough, through);
    else if (again) {
        s.keptThrough = 0;
        s.booksClaimed = false;
    }
    s.syncDone.notify_all();
}

bool WriteQueue::waitBooksKept(quint64 commitNumber, int timeoutMs)
{
    State &s = *m_state;
    std::unique_lock lock(s.syncMutex);
    // A save that failed and is due again (finishBooksSave's `again`: the
    // books on no path) is still under way: its next try may keep them.
    s.syncDone.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [&] { return !s.savingBooks && s.booksClaimed.load(); });
    return !s.savingBooks && s.keptThrough >= commitNumber;
}

namespace {

// The links on its disk of the file the process holds open as `device`
// and `inode`, by a look at its own descriptors (Linux's /proc/self/fd
// names each, removed files included); -1 when none is that file.
qint64 heldLinks(quint64 device, quint64 inode)
{
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds)
        return -1;
    qint64 links = -1;
    while (const dirent *entry = ::readdir(fds)) {
        struct stat st = {};
        if (::fstatat(::dirfd(fds), entry->d_name, &st, 0) == 0 && quint64(st.st_dev) == device &&
            quint64(st.st_ino) == inode) {
            links = qint64(st.st_nlink);
            break;
        }
    }
    ::closedir(fds);
    return links;
}

} // namespace

bool WriteQueue::heldFilesLinked()
{
    quint64 device = 0;
    quint64 inode = 0;
    quint64 walDevice = 0;
    quint64 walInode = 0;
    bool walKnown = false;
    {
        const std::lock_guard lock(m_state->file.mutex);
        device = m_state->file.device;
        inode = m_state->file.inode;
        walKnown = m_state->file.walKnown;
        walDevice = m_state->file.walDevice;
        walInode = m_state->file.walInode;
    }
    return heldLinks(device, inode) > 0 && (!walKnown || heldLinks(walDevice, walInode) > 0);
}

QString WriteQueue::keptCopy(const std::function<QString()> &choose)
{
    const std::lock_guard lock(m_state->keptCopyMutex);
    if (m_state->keptCopy.isEmpty())
        m_state->keptCopy = choose();
    return m_state->keptCopy;
}

} // namespace korvalis
