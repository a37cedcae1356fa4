#include "server/db/files/leftoverwal.h"

#include "server/db/writepath/writequeue.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvalis {

namespace {

std::mutex g_mutex;
QSet<QString> g_damaged; // period keys (WriteQueue::periodKey)

quint32 bigEndian(const unsigned char *p, int bytes)
{
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

quint32 walWord(const unsigned char *p)
{
    return bigEndian(p, 4);
}

quint32 walWordLittle(const unsigned char *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// The first `size` bytes of `file`; false when it holds fewer.
bool readStart(const QString &file, unsigned char *buffer, int size)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool read = ::pread(fd, buffer, size_t(size), 0) == size;
    ::close(fd);
    return read;
}

// The page size a WAL's header says its frames hold (the WAL format: a
// magic number, then the page size at byte 8); 0 when it has no header
// SQLite would take, so nothing of it would be applied.
quint32 walPageSize(const QString &wal)
{
    unsigned char header[32];
    if (!readStart(wal, header, sizeof header))
        return 0;
    const quint32 magic = bigEndian(header, 4);
    return magic == 0x377f0682 || magic == 0x377f0683 ? bigEndian(header + 8, 4) : 0;
}

// The page size of a database file's header (bytes 16 and 17; 1 stands for
// 65536); 0 when it has no header.
quint32 filePageSize(const QString &database)
{
    unsigned char header[100];
    if (!readStart(database, header, sizeof header))
        return 0;
    const quint32 size = bigEndian(header + 16, 2);
    return size == 1 ? 65536 : size;
}

struct Check
{
    enum
    {
        Whole,
        Damaged,
        Unknown, // could not be checked (locked, out of reach): no alarm
    } result = Unknown;
    QString reason;
};

// SQLite's integrity check of `database` (every index compared with its
// table, which the quick check leaves out: a WAL of newer books over an
// older file leaves indexes that name rows the tables lack) with the WAL
// beside it, if any, read into the connection (its index made beside it)
// but never written into the file: the connection does not checkpoint when
// it closes. Paid only at a start that finds a WAL left beside a file.
Check integrityCheck(const QString &database)
{
    Check check;
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    QStringList rows;
    if (rc == SQLITE_OK)
        rc = sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt *stmt = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(3)", -1, &stmt, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
            rows.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            rc = SQLITE_OK;
        sqlite3_finalize(stmt);
    }
    if (rc == SQLITE_OK && rows == QStringList{QStringLiteral("ok")}) {
        check.result = Check::Whole;
    } else if (rc == SQLITE_OK) {
        check.result = Check::Damaged;
        check.reason = QStringLiteral("its check says: %1").arg(rows.join(QStringLiteral("; ")));
    } else {
        const int code = sqlite3_extended_errcode(db) & 0xff;
        check.result = code == SQLITE_CORRUPT || code == SQLITE_NOTADB ? Check::Damaged : Check::Unknown;
        check.reason = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    }
    sqlite3_close_v2(db);
    return check;
}

// What ties a WAL to the file it was written for. SQLite applies every
// frame of a WAL whose header and frames carry valid checksums, whatever
// file is beside it; the WAL and its index ("-shm", left as it was by a
// killed server) also tell which pages the file must hold:
// - the index's count of frames a checkpoint copied into the file
//   (nBackfill, and nBackfillAttempted for one cut short): each page of
//   those frames is in the file as the last of them wrote it;
// - the frames of the WAL's previous generation still in the file past the
//   current one's end (a WAL starts over from its beginning once every
//   frame was copied into the file, and is not cut): the last committed
//   version of a page there is what the file held when the current
//   generation began, or a later one from its own frames.
// A file put back from an older copy holds other pages: the WAL is not its.
namespace walformat {

constexpr int kWalHeader = 32;
constexpr int kFrameHeader = 24;

struct Frame
{
    quint32 page = 0;
    quint32 commitSize = 0; // the database's pages after the commit; 0 for none
    qint64 offset = 0;      // of the frame's page in the WAL
};

// The WAL's checksum over `data` (whole 8-byte steps), continuing `sum`.
void checksum(bool bigEndian, const unsigned char *data, int bytes, quint32 sum[2])
{
    for (int i = 0; i + 8 <= bytes; i += 8) {
        const quint32 x0 = bigEndian ? walWord(data + i) : walWordLittle(data + i);
        const quint32 x1 = bigEndian ? walWord(data + i + 4) : walWordLittle(data + i + 4);
        sum[0] += x0 + sum[1];
        sum[1] += x1 + sum[0];
    }
}

struct Wal
{
    bool bigEndian = false;
    quint32 pageSize = 0;
    unsigned char salts[8] = {};
    QList<Frame> frames;   // the frames SQLite would apply, through the last commit
    QList<Frame> previous; // the previous generation's frames past them, through its last commit
};

// Reads the WAL at `fd`; false when it has no header SQLite would take.
bool readWal(int fd, Wal *wal)
{
    unsigned char header[kWalHeader];
    if (::pread(fd, header, sizeof header, 0) != qint64(sizeof header))
        return false;
    const quint32 magic = walWord(header);
    if (magic != 0x377f0682 && magic != 0x377f0683)
        return false;
    wal->bigEndian = (magic & 1) != 0;
    wal->pageSize = walWord(header + 8);
    if (wal->pageSize < 512 || wal->pageSize > 65536 || (wal->pageSize & (wal->pageSize - 1)) != 0)
        return false;
    quint32 sum[2] = {0, 0};
    checksum(wal->bigEndian, header, 24, sum);
    if (sum[0] != walWord(header + 24) || sum[1] != walWord(header + 28))
        return false;
    std::memcpy(wal->salts, header + 16, 8);
    const qint64 frameSize = kFrameHeader + qint64(wal->pageSize);
    std::vector<unsigned char> frame(static_cast<size_t>(frameSize));
    // The current generation: salts as the header's, each checksum
    // continuing the one before.
    qint64 at = kWalHeader;
    qsizetype committed = 0;
    for (;; at += frameSize) {
        if (::pread(fd, frame.data(), size_t(frameSize), at) != frameSize)
            break;
        if (std::memcmp(frame.data() + 8, wal->salts, 8) != 0 || walWord(frame.data()) == 0)
            break;
        checksum(wal->bigEndian, frame.data(), 8, sum);
        checksum(wal->bigEndian, frame.data() + kFrameHeader, int(wal->pageSize), sum);
        if (sum[0] != walWord(frame.data() + 16) || sum[1] != walWord(frame.data() + 20))
            break;
        wal->frames.append({walWord(frame.data()), walWord(frame.data() + 4), at + kFrameHeader});
        if (wal->frames.constLast().commitSize != 0)
            committed = wal->frames.size();
    }
    wal->frames.resize(committed);
    at = kWalHeader + frameSize * committed;
    // The generation before (its first salt one less): each frame whose
    // checksum continues the one stored in the frame before it, the run
    // through its last commit. Its first frame here has no checked link.
    const quint32 salt = walWord(wal->salts) - 1;
    QList<Frame> run;
    qsizetype runCommitted = 0;
    unsigned char before[kFrameHeader] = {};
    bool linked = false;
    for (;; at += frameSize) {
        if (::pread(fd, frame.data(), size_t(frameSize), at) != frameSize)
            break;
        const bool previous = walWord(frame.data() + 8) == salt && walWord(frame.data()) != 0;
        bool valid = false;
        if (previous && linked && std::memcmp(frame.data() + 12, before + 12, 4) == 0) {
            quint32 link[2] = {walWord(before + 16), walWord(before + 20)};
            checksum(wal->bigEndian, frame.data(), 8, link);
            checksum(wal->bigEndian, frame.data() + kFrameHeader, int(wal->pageSize), link);
            valid = link[0] == walWord(frame.data() + 16) && link[1] == walWord(frame.data() + 20);
        }
        if (!valid) {
            if (runCommitted > 0)
                break;
            run.clear();
        } else {
            run.append({walWord(frame.data()), walWord(frame.data() + 4), at + kFrameHeader});
            if (run.constLast().commitSize != 0) {
                runCommitted = run.size();
                wal->previous = run.mid(0, runCommitted);
            }
        }
        std::memcpy(before, frame.data(), kFrameHeader);
        linked = previous;
    }
    return true;
}

// From the WAL index: how far a checkpoint copied the frames into the file
// (all of it, and as far as one cut short began to). Only an index of this
// WAL's generation, its two header copies alike, is believed.
struct Backfill
{
    bool known = false;
    quint32 copied = 0;
    quint32 attempted = 0;
};

Backfill readBackfill(const QString &index, const Wal &wal)
{
    Backfill backfill;
    unsigned char header[136];
    if (!readStart(index, header, sizeof header))
        return backfill;
    // Two copies of the index header (48 bytes each, in the machine's byte
    // order), then the checkpoint's record.
    if (std::memcmp(header, header + 48, 48) != 0 || header[12] != 1 ||
        std::memcmp(header + 32, wal.salts, 8) != 0)
        return backfill;
    quint32 frames = 0;
    std::memcpy(&frames, header + 16, 4);
    std::memcpy(&backfill.copied, header + 96, 4);
    std::memcpy(&backfill.attempted, header + 128, 4);
    if (backfill.copied > frames || qsizetype(backfill.copied) > wal.frames.size())
        return backfill;
    backfill.attempted = std::clamp(backfill.attempted, backfill.copied, quint32(wal.frames.size()));
    backfill.known = true;
    return backfill;
}

bool samePage(int a, qint64 atA, int b, qint64 atB, std::vector<unsigned char> &x,
              std::vector<unsigned char> &y)
{
    const qint64 size = qint64(x.size());
    return ::pread(a, x.data(), x.size(), atA) == size && ::pread(b, y.data(), y.size(), atB) == size &&
           x == y;
}

} // namespace walformat

// Whether the WAL beside `database` was written for it, as far as the WAL
// and its index tell: Damaged with the page that differs when not; Whole
// when it was, or nothing tells.
Check walBelongs(const QString &database)
{
    using namespace walformat;
    Check check;
    check.result = Check::Whole;
    const int fd = ::open(QFile::encodeName(database).constData(), O_RDONLY | O_CLOEXEC);
    const int walFd =
        ::open(QFile::encodeName(database + QStringLiteral("-wal")).constData(), O_RDONLY | O_CLOEXEC);
    Wal wal;
    if (fd >= 0 && walFd >= 0 && readWal(walFd, &wal)) {
        const Backfill backfill = readBackfill(database + QStringLiteral("-shm"), wal);
        struct stat st = {};
        const qint64 filePages = ::fstat(fd, &st) == 0 ? qint64(st.st_size) / wal.pageSize : 0;
        // The previous generation's last version of a page.
        QHash<quint32, qint64> base;
        const quint32 baseSize = wal.previous.isEmpty() ? 0 : wal.previous.constLast().commitSize;
        for (const Frame &f : std::as_const(wal.previous)) {
            if (f.page <= baseSize)
                base.insert(f.page, f.offset);
        }
        // A checkpoint copies a page's last frame when that is within the
        // frames it may copy, and leaves the page as it is otherwise: a page
        // whose last frame was copied holds it; any other holds the version
        // the generation began with, or one of its frames a checkpoint
        // reached. Per page, the versions the file may hold (by their
        // offsets in the WAL); a page the file may hold in a version
        // nothing tells is not looked at.
        QHash<quint32, qsizetype> last;
        QHash<quint32, QList<qint64>> reached;
        for (qsizetype i = 0; i < wal.frames.size(); ++i) {
            const Frame &f = wal.frames.at(i);
            last.insert(f.page, i);
            if (!backfill.known || quint32(i) < backfill.attempted)
                reached[f.page].append(f.offset);
        }
        QHash<quint32, QList<qint64>> allowed;
        for (auto it = last.cbegin(); it != last.cend(); ++it) {
            const qint64 offset = wal.frames.at(it.value()).offset;
            if (backfill.known && quint32(it.value()) < backfill.copied)
                allowed.insert(it.key(), {offset});
            else if (const auto b = base.constFind(it.key()); b != base.cend())
                allowed.insert(it.key(), QList<qint64>{b.value()} + reached.value(it.key()));
        }
        for (auto it = base.cbegin(); it != base.cend(); ++it) {
            if (!last.contains(it.key()))
                allowed.insert(it.key(), {it.value()});
        }
        std::vector<unsigned char> inFile(wal.pageSize), inWal(wal.pageSize);
        for (auto it = allowed.cbegin(); it != allowed.cend() && check.result == Check::Whole; ++it) {
            const quint32 page = it.key();
            if (qint64(page) > filePages)
                continue;
            const qint64 at = qint64(page - 1) * wal.pageSize;
            bool found = false;
            for (const qint64 offset : it.value())
                found = found || samePage(fd, at, walFd, offset, inFile, inWal);
            if (!found) {
                check.result = Check::Damaged;
                check.reason =
                    QStringLiteral("page %1 of the file is not one the WAL's books had there").arg(page);
            }
        }
    }
    if (fd >= 0)
        ::close(fd);
    if (walFd >= 0)
        ::close(walFd);
    return check;
}

bool renamed(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The folder's entries on disk (a rename is not lost at a power cut).
void syncFolderOf(const QString &file)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

QString LeftoverWal::checkAtStart(const QString &database, bool afterUncleanStop)
{
    const QString wal = database + QStringLiteral("-wal");
    const quint32 walPage = walPageSize(wal);
    if (walPage == 0 && !afterUncleanStop)
        return QString();
    if (walPage == 0) {
        if (!QFileInfo::exists(database))
            return QString();
        const Check alone = integrityCheck(database);
        if (alone.result == Check::Whole)
            return QString();
        if (alone.result == Check::Unknown)
            return QStringLiteral(
                       "The period file %1 could not be checked at the start after a stop that was "
                       "not clean (%2)")
                .arg(database, alone.reason);
        {
            const std::lock_guard lock(g_mutex);
            g_damaged.insert(WriteQueue::periodKey(database));
        }
        return QStringLiteral("The period file %1 is damaged (checked at the start after a stop that was not "
                              "clean: %2). It is not served: put a backup in its place")
            .arg(database, alone.reason);
    }
    const quint32 filePage = filePageSize(database);
    Check together;
    if (filePage != 0 && walPage != filePage) {
        together.result = Check::Damaged;
        together.reason =
            QStringLiteral("its pages are of %1 bytes, the file's of %2").arg(walPage).arg(filePage);
    } else {
        together = walBelongs(database);
        if (together.result == Check::Whole)
            together = integrityCheck(database);
    }
    if (together.result == Check::Whole)
        return QString();
    if (together.result == Check::Unknown)
        return QStringLiteral("The period file %1 and the WAL left beside it could not be checked at the "
                              "start (%2); the first connection applies the WAL")
            .arg(database, together.reason);
    // The WAL goes aside, and its index with it: the file is checked alone.
    const QString aside = wal + QStringLiteral(".notapplied-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    if (!renamed(wal, aside)) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        const std::lock_guard lock(g_mutex);
        g_damaged.insert(WriteQueue::periodKey(database));
        return QStringLiteral(
                   "The period file %1 fails its check with the WAL left beside it (%2), and the WAL "
                   "cannot be set aside (%3): the period is not served until it is")
            .arg(database, together.reason, why);
    }
    QFile::remove(database + QStringLiteral("-shm"));
    syncFolderOf(database);
    const Check alone = integrityCheck(database);
    if (alone.result != Check::Damaged)
        return QStringLiteral(
                   "The WAL left beside %1 does not belong to it: with it the file fails its check (%2). "
                   "It is kept as %3 and not applied; the period file is served as it is (its own "
                   "check: %4). Put a backup in its place should it be older than the books")
            .arg(database, together.reason, aside,
                 alone.result == Check::Whole ? QStringLiteral("whole") : alone.reason);
    // Damaged alone as well: the WAL goes back, so that the files stay as
    // they were found for whoever mends them.
    QFile::remove(database + QStringLiteral("-shm"));
    const bool back = renamed(aside, wal);
    syncFolderOf(database);
    {
        const std::lock_guard lock(g_mutex);
        g_damaged.insert(WriteQueue::periodKey(database));
    }
    return QStringLiteral(
               "The period file %1 is damaged (with the WAL left beside it: %2; without it: %3). It is "
               "not served: put a backup in its place%4")
        .arg(database, together.reason, alone.reason,
             back ? QString() : QStringLiteral(" (its WAL is kept as %1)").arg(aside));
}

bool LeftoverWal::damaged(const QString &database)
{
    const QString key = WriteQueue::periodKey(database);
    const std::lock_guard lock(g_mutex);
    return g_damaged.contains(key);
}

} // namespace korvalis
