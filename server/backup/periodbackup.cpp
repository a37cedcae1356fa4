#include "server/backup/periodbackup.h"

#include "common/core/home.h"
#include "common/core/jalali.h"
#include "server/db/files/copyfolder.h"
#include "server/db/files/periodvfs.h"
#include "server/db/perioddb.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace korvalis {

namespace {

QString sqliteError(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// A connection of its own to a file that nobody writes: read-only and
// immutable, so it takes no lock and leaves no journal beside the file.
class FileReader
{
public:
    explicit FileReader(const QString &path)
    {
        const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() +
                               QByteArrayLiteral("?mode=ro&immutable=1");
        if (sqlite3_open_v2(uri.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
            SQLITE_OK)
            m_error = sqliteError(m_db);
    }
    ~FileReader() { sqlite3_close_v2(m_db); }
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    sqlite3 *handle() const { return m_error.isEmpty() ? m_db : nullptr; }
    QString error() const { return m_error; }

private:
    sqlite3 *m_db = nullptr;
    QString m_error;
};

// Every first column of a statement's rows.
bool firstColumn(sqlite3 *db, const char *sql, QStringList *values, QString *error)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        *error = sqliteError(db);
        return false;
    }
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        values->append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        *error = sqliteError(db);
        return false;
    }
    return true;
}

bool syncPath(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The temporary copies this server is writing now, which a removal of
// leftovers must leave alone.
QMutex g_copiesMutex;
QSet<QString> g_copiesInProgress;

struct CopyInProgress
{
    explicit CopyInProgress(const QString &file) : path(QDir::cleanPath(QFileInfo(file).absoluteFilePath()))
    {
        QMutexLocker lock(&g_copiesMutex);
        g_copiesInProgress.insert(path);
    }
    ~CopyInProgress()
    {
        QMutexLocker lock(&g_copiesMutex);
        g_copiesInProgress.remove(path);
    }
    QString path;
};

} // namespace

// Nobody is connected to a copy: the presence marks of the operators who
// worked when it was taken would refuse their logins on it.
bool clearPresenceMarks(const QString &file, QString *error)
{
    sqlite3 *db = nullptr;
    const bool ok = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE,
                                    nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, R"(UPDATE "Operators" SET "Connected" = 0 WHERE "Connected" <> 0)",
                                 nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        *error = sqliteError(db);
    sqlite3_close_v2(db);
    return ok;
}

namespace {

// Writes the database `source` reads into the new file `file`: one way of
// copyThroughTemp.
using CopyWay = bool (*)(sqlite3 *source, const QString &file, QString *error);

// VACUUM INTO: a compacted copy.
bool vacuumInto(sqlite3 *source, const QString &file, QString *error)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(source, "VACUUM INTO ?", -1, &stmt, nullptr) != SQLITE_OK) {
        *error = sqliteError(source);
        return false;
    }
    const QByteArray name = file.toUtf8();
    sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        *error = sqliteError(source);
    return rc == SQLITE_DONE;
}

// SQLite's backup of the pages of the main database, in one step (one
// snapshot): unlike VACUUM INTO it parses no schema, so the temporary
// tables and indexes a session's connection holds beside the books are no
// hindrance, and query_only does not refuse it.
bool copyPages(sqlite3 *source, const QString &file, QString *error)
{
    sqlite3 *target = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(file).constData(), &target,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
        ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
    }
    if (!ok)
        *error = sqliteError(target);
    sqlite3_close_v2(target);
    return ok;
}

// A copy through a temporary file in a folder of the server's own beside
// the target (CopyFolder): check, flush, rename. A copy of a period that
// sessions write (`live`, the connection of `source`) is renamed into place
// only once every commit it could have copied is on disk: a copy must not
// hold a document the books can still lose.
bool copyThroughTemp(sqlite3 *source, const QString &target, QString *error, PeriodDb *live = nullptr,
                     CopyWay way = vacuumInto)
{
    const QFileInfo info(target);
    CopyFolder folder(target);
    if (!folder.made()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(target, folder.error());
        return false;
    }
    const CopyInProgress inProgress(folder.path());
    const QString temp = folder.file();
    const auto fail = [&](const QString &reason) {
        *error = QStringLiteral("Cannot write %1: %2").arg(target, reason);
        return false;
    };
    // The copy is its owner's alone from the moment it exists, and so are
    // the side files SQLite makes beside it (they take the file's mode, in
    // a folder no other account enters): made empty here with that mode,
    // then written (VACUUM INTO takes an empty file).
    QString reason;
    if (!folder.createFile(&reason))
        return fail(reason);
    if (live)
        live->startAnswer();
    // Written by its path only while that path still leads to the file made.
    if (!folder.stillOurs(&reason))
        return fail(reason);
    if (!way(source, temp, &reason))
        return fail(reason);
    Home::restrictFile(temp);
    if (!clearPresenceMarks(temp, &reason))
        return fail(reason);
    if (!isPeriodDatabase(temp, &reason))
        return fail(reason);
    if (!syncPath(temp, O_RDONLY))
        return fail(QStringLiteral("cannot flush the copy to disk"));
    if (live && !live->answerDurable(true, &reason))
        return fail(reason);
    if (!folder.renameIntoPlace(&reason))
        return fail(reason);
    syncFolder(info.absolutePath());
    return true;
}

} // namespace

QString backupFileName(const QString &prefix, int workingDate, const QTime &time)
{
    return prefix + QStringLiteral("%1").arg(workingDate, 8, 10, QLatin1Char('0')) + QLatin1Char('_') +
           QStringLiteral("%1_%2_%3").arg(time.hour()).arg(time.minute()).arg(time.second()) +
           QStringLiteral(".db");
}

QString periodBackupFileName(int period, int workingDate, const QTime &time)
{
    QString name = backupFileName(QStringLiteral("BKDB"), workingDate, time);
    if (period > 0)
        name.insert(name.size() - 3, QStringLiteral("_P%1").arg(period));
    return name;
}

int periodNumber(const QString &periodFile)
{
    static const QRegularExpression numbered(QStringLiteral(R"(^KORVALIS(\d+)\.db$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = numbered.match(QFileInfo(periodFile).fileName());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

namespace {

// The info row through an open handle; an identity only where the file has
// the column.
bool readInfoRow(sqlite3 *db, const QString &path, PeriodTitle *period, QString *error)
{
    QStringList title, start, end, hasIdentity, identity;
    QString reason;
    if (!firstColumn(db, R"(SELECT COALESCE("info", '') FROM "info" LIMIT 1)", &title, &reason) ||
        !firstColumn(db, R"(SELECT COALESCE("StartDate", 0) FROM "info" LIMIT 1)", &start, &reason) ||
        !firstColumn(db, R"(SELECT COALESCE("EndDate", 0) FROM "info" LIMIT 1)", &end, &reason) ||
        !firstColumn(db, R"(SELECT COUNT(*) FROM pragma_table_info('info') WHERE "name" = 'PeriodID')",
                     &hasIdentity, &reason) ||
        (hasIdentity.value(0).toInt() > 0 &&
         !firstColumn(db, R"(SELECT COALESCE("PeriodID", '') FROM "info" LIMIT 1)", &identity, &reason))) {
        *error = QStringLiteral("Cannot read the period of %1: %2").arg(path, reason);
        return false;
    }
    if (title.isEmpty()) {
        *error = QStringLiteral("%1 has no info row").arg(path);
        return false;
    }
    *period = {title.first(), start.value(0).toInt(), end.value(0).toInt(), identity.value(0)};
    return true;
}

} // namespace

bool readPeriodTitle(const QString &path, PeriodTitle *period, QString *error)
{
    FileReader reader(path);
    if (!reader.handle()) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, reader.error());
        return false;
    }
    return readInfoRow(reader.handle(), path, period, error);
}

bool readPeriodTitle(PeriodDb &db, PeriodTitle *period, QString *error)
{
    if (!db.handle()) {
        *error = QStringLiteral("No connection to %1").arg(db.path());
        return false;
    }
    return readInfoRow(db.handle(), db.path(), period, error);
}

BackupMatch matchBackup(const PeriodTitle &backup, const PeriodTitle &period)
{
    const bool sameNames = backup.title.trimmed() == period.title.trimmed() &&
                           backup.startDate == period.startDate && backup.endDate == period.endDate;
    if (backup.identity.isEmpty() || period.identity.isEmpty())
        return sameNames ? BackupMatch::SamePeriod : BackupMatch::OtherPeriod;
    if (backup.identity != period.identity)
        return BackupMatch::OtherPeriod;
    return sameNames ? BackupMatch::SamePeriod : BackupMatch::CorrectedPeriod;
}

bool readAdministratorPassword(const QString &path, QString *stored, QString *error)
{
    FileReader reader(path);
    QStringList values;
    QString reason;
    if (!reader.handle() ||
        !firstColumn(reader.handle(),
                     R"(SELECT COALESCE("Password", '') FROM "Operators" WHERE "UserID" = 1)", &values,
                     &reason)) {
        *error = QStringLiteral("Cannot read the administrator of %1: %2")
                     .arg(path, reader.handle() ? reason : reader.error());
        return false;
    }
    *stored = values.value(0);
    return true;
}

bool isPeriodDatabase(const QString &path, QString *error)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("%1 is no period database: %2").arg(path, reason);
        return false;
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("no such file"));
    FileReader reader(path);
    if (!reader.handle())
        return fail(reader.error());
    QString reason;
    QStringList tables;
    if (!firstColumn(reader.handle(),
                     R"(SELECT lower("name") FROM "sqlite_master" WHERE "type" = 'table'
                        AND lower("name") IN ('info', 'account'))",
                     &tables, &reason))
        return fail(reason);
    if (tables.size() != 2)
        return fail(QStringLiteral("the tables info and Account are missing"));
    QStringList check;
    if (!firstColumn(reader.handle(), "PRAGMA integrity_check", &check, &reason))
        return fail(reason);
    if (check != QStringList{QStringLiteral("ok")})
        return fail(QStringLiteral("integrity check: %1").arg(check.mid(0, 3).join(QStringLiteral("; "))));
    return true;
}

bool writeCheckedCopy(PeriodDb &source, const QString &target, QString *error)
{
    return copyThroughTemp(source.handle(), target, error, &source);
}

bool writeCheckedCopyOfFile(const QString &source, const QString &target, QString *error)
{
    FileReader reader(source);
    if (!reader.handle()) {
        *error = QStringLiteral("Cannot read %1: %2").arg(source, reader.error());
        return false;
    }
    return copyThroughTemp(reader.handle(), target, error);
}

namespace {

QString keptWal(const QString &copy)
{
    return copy.left(copy.size() - 3) + QStringLiteral(".wal");
}

} // namespace

QString changedFileCopyPath(const QString &periodFile)
{
    const QFileInfo period(periodFile);
    // A folder gone from its path (carried to another disk, removed): the
    // copy goes into the nearest folder above it, where it was.
    QString folder = period.absolutePath();
    while (!QFileInfo(folder).isDir() && QFileInfo(folder).absolutePath() != folder)
        folder = QFileInfo(folder).absolutePath();
    const QString prefix = period.completeBaseName() + QStringLiteral("_Saved");
    const QString dated = backupFileName(prefix, ReadDate(), QTime::currentTime());
    QString target = folder + QLatin1Char('/') + dated;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo::exists(keptWal(target)); ++n)
        target = folder + QLatin1Char('/') + dated.left(dated.size() - 3) + QStringLiteral("_%1.db").arg(n);
    return target;
}

QString saveBooksOfChangedFile(sqlite3 *books, const QString &periodFile, bool intact, const QString &target)
{
    const QString folder = QFileInfo(periodFile).absolutePath();

    QString reason;
    QStringList check;
    bool saved = false;
    if (!intact)
        reason = QStringLiteral("the file the server had open was cut or written over: the pages it had only "
                                "in it are gone");
    else if (!firstColumn(books, "PRAGMA integrity_check", &check, &reason))
        reason = QStringLiteral("the books cannot be read: %1").arg(reason);
    else if (check != QStringList{QStringLiteral("ok")})
        reason = QStringLiteral("the books can no longer be read whole (integrity check: %1)")
                     .arg(check.mid(0, 3).join(QStringLiteral("; ")));
    else
        saved = copyThroughTemp(books, target, &reason, nullptr, copyPages);

    const QString wal = periodFile + QStringLiteral("-wal");
    const QString index = periodFile + QStringLiteral("-shm");
    const bool walHere = PeriodVfs::walAtPath(books);
    const QString what = QStringLiteral("The books of %1 as the server had them open").arg(periodFile);
    if (saved) {
        if (walHere) {
            QFile::remove(wal);
            QFile::remove(index);
            syncFolder(folder);
        }
        return QStringLiteral("%1 are saved in %2 (checked)%3")
            .arg(what, target,
                 walHere ? QStringLiteral("; their WAL beside the period file is removed") : QString());
    }
    if (walHere && std::rename(QFile::encodeName(wal).constData(),
                               QFile::encodeName(keptWal(target)).constData()) == 0) {
        QFile::remove(index);
        syncFolder(folder);
        return QStringLiteral("%1 could not be saved (%2); their WAL, every page written since the last "
                              "checkpoint, is kept as %3")
            .arg(what, reason, keptWal(target));
    }
    return QStringLiteral("%1 could not be saved (%2), and no WAL of them is left beside the period file")
        .arg(what, reason);
}

QStringList removeCopyLeftovers(const QString &folder)
{
    static const QRegularExpression copy(QStringLiteral(
        R"(^(BKDB|AccRestored)\d{8}_\d{1,2}_\d{1,2}_\d{1,2}(_P?\d+)?\.db\.tmp-[0-9a-f]{32}(-journal|-wal|-shm)?$)"));
    QStringList removed;
    QMutexLocker lock(&g_copiesMutex);
    for (const QString &name :
         QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QRegularExpressionMatch m = copy.match(name);
        if (!m.hasMatch())
            continue;
        const QString path = QDir::cleanPath(QFileInfo(QDir(folder).filePath(name)).absoluteFilePath());
        const QString copyPath = path.left(path.size() - m.capturedLength(3));
        if (!g_copiesInProgress.contains(copyPath) && removeCopyLeftover(path))
            removed.append(name);
    }
    return removed;
}

bool syncFolder(const QString &folder)
{
    return syncPath(folder, O_RDONLY | O_DIRECTORY);
}

} // namespace korvalis
