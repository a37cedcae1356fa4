#include "server/db/leftoverwal.h"

#include "server/db/writequeue.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <unistd.h>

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

// SQLite's quick check of `database` with the WAL beside it, if any, read
// into the connection (its index made beside it) but never written into
// the file: the connection does not checkpoint when it closes.
Check quickCheck(const QString &database)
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
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(3)", -1, &stmt, nullptr);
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

QString LeftoverWal::checkAtStart(const QString &database)
{
    const QString wal = database + QStringLiteral("-wal");
    const quint32 walPage = walPageSize(wal);
    if (walPage == 0)
        return QString();
    const quint32 filePage = filePageSize(database);
    Check together;
    if (filePage != 0 && walPage != filePage) {
        together.result = Check::Damaged;
        together.reason =
            QStringLiteral("its pages are of %1 bytes, the file's of %2").arg(walPage).arg(filePage);
    } else {
        together = quickCheck(database);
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
    const Check alone = quickCheck(database);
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
