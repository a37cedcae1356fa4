// Backups and restores of a period: the copy into a backup folder, and the
// restore of a backup over the period in use with its safety copy.

#include "server/backup/backuprestore.h"

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/core/jalali.h"
#include "common/core/password.h"
#include "platform/core/asread.h"
#include "server/backup/periodbackup.h"
#include "server/db/files/copyfolder.h"
#include "server/db/files/diskspace.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/schema/periodfiles.h"
#include "server/db/schema/schema.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/periodlink.h"
#include "server/posting/rules/bookrules.h"
#include "server/posting/yearend/yearend.h"
#include "server/session/periodcompactor.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// A period file counted as open for the length of one operation, so that no
// compaction runs under it; handed back (and queued for compaction when it
// was the last) at the end.
class FileHold
{
public:
    explicit FileHold(const QString &path) : m_path(path), m_held(ServerState::tryFileOpened(path)) {}
    ~FileHold()
    {
        if (m_held && ServerState::fileClosed(m_path))
            PeriodCompactor::instance().released(ServerState::fileKey(m_path));
    }
    FileHold(const FileHold &) = delete;
    FileHold &operator=(const FileHold &) = delete;
    bool held() const { return m_held; }

private:
    QString m_path;
    bool m_held;
};

} // namespace

QString backUpPeriod(const QString &source, const QString &folderGiven)
{
    QString folder = QDir::cleanPath(folderGiven.trimmed());
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        refuse(ServerMessage::BackupFolderNotFullPath, {folderGiven.trimmed()},
               QStringLiteral("The backup folder must be a full path: \"%1\"").arg(folderGiven));
    // A folder another account could rename entries in (its own, or one open
    // to every account without the sticky bit) could have the copy swapped
    // for a link to that account's folder: no backup goes there.
    if (const QString unsafe = safeFolderRefusal(folder); !unsafe.isEmpty())
        refuse(ServerMessage::BackupFolderUnsafe, {QFileInfo(folder).fileName()},
               QStringLiteral("BackUpAcc: %1").arg(unsafe));
    // A folder made here is its owner's alone from the moment it exists.
    if (!QFileInfo(folder).isDir() && ::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        refuse(ServerMessage::BackupFolderNotMade, {QFileInfo(folder).fileName()},
               QStringLiteral("Cannot create the backup folder %1").arg(folder));
    const QString target =
        folder + QLatin1Char('/') +
        periodBackupFileName(periodNumber(source),
                             ServerState::ServerWorkingDate.of(ServerState::fileKey(source)),
                             QTime::currentTime());
    FileHold hold(source);
    if (!hold.held())
        refuse(ServerMessage::PeriodInUse, {}, QStringLiteral("BackUpAcc: %1 is being restored").arg(source));
    // What a killed backup into this folder left goes first.
    removeCopyLeftovers(folder);
    PeriodDb db;
    QString error;
    const quint64 refusedBefore = DiskSpace::otherRefusalsOnThisThread();
    if (!db.open(source, &error) || !writeCheckedCopy(db, target, &error)) {
        if (db.hasFailed()) {
            AddException(error);
            refuse(db.failedText());
        }
        // The backup's disk (a stick) without room is told as such, naming
        // the folder: the server's own disk may have plenty.
        if (DiskSpace::otherRefusalsOnThisThread() != refusedBefore || !diskFullReason(folder).isEmpty())
            refuse(ServerMessage::BackupDiskFull, {QFileInfo(folder).fileName()},
                   QStringLiteral("BackUpAcc: %1 (no room on the disk of %2)").arg(error, folder));
        refuse(ServerMessage::BackupNotWritten, {QFileInfo(target).fileName()},
               QStringLiteral("BackUpAcc: %1").arg(error));
    }
    return target;
}

namespace {

// The file a restore may read: a full path to a regular file named "*.db",
// not one of the server's own period or template files.
QString restoreSource(const QString &given)
{
    const auto refuseFile = [&](const QString &reason) {
        refuseNamingFile(SharedMessage::CannotOpenFile, QFileInfo(given).fileName(),
                         QStringLiteral("RestoreAcc: %1: %2").arg(given, reason));
    };
    const QFileInfo named(given);
    if (given.isEmpty() || !named.isAbsolute())
        refuseFile(QStringLiteral("no full path to a file is given"));
    if (!named.exists())
        refuseFile(QStringLiteral("the file does not exist"));
    const QFileInfo file(named.canonicalFilePath());
    if (!file.isFile())
        refuseFile(QStringLiteral("it is not a file"));
    if (!file.fileName().endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        refuseFile(QStringLiteral("the name does not end in .db"));
    for (const char *own : {"DB", "EmptyDB"}) {
        if (file.canonicalPath() == QFileInfo(Home::dir(QString::fromLatin1(own))).canonicalFilePath())
            refuseFile(QStringLiteral("it is one of the server's own files"));
    }
    QString reason;
    if (!isPeriodDatabase(file.filePath(), &reason))
        refuseFile(reason);
    return file.filePath();
}

// A period's title and dates as the operator reads them:
// «سال مالي 1405» (1405/01/01 تا 1405/12/29).
QString periodShown(const PeriodTitle &p)
{
    return u"«%1» (%2 تا %3)"_s.arg(p.title.trimmed(), DateToStr(p.startDate), DateToStr(p.endDate));
}

// The title, dates and identity of the period open on `db`.
PeriodTitle periodInUse(PeriodDb &db)
{
    PeriodTitle period;
    QString error;
    if (!readPeriodTitle(db, &period, &error))
        refuse(SharedMessage::CannotDoIt, QStringLiteral("RestoreAcc: %1").arg(error));
    return period;
}

// The period a backup holds; a backup whose info row cannot be read is
// named as a file that cannot be opened.
PeriodTitle backupPeriod(const QString &backup)
{
    PeriodTitle held;
    QString error;
    if (!readPeriodTitle(backup, &held, &error))
        refuseNamingFile(SharedMessage::CannotOpenFile, QFileInfo(backup).fileName(),
                         QStringLiteral("RestoreAcc: %1").arg(error));
    return held;
}

// The period of the home's DB/ other than `inUse` that holds the backup's
// period (matchBackup), as the periods window lists it now; none when the
// home holds no such period.
std::optional<PeriodTitle> homePeriodHolding(const PeriodTitle &held, const QString &inUse)
{
    for (const QString &path : periodFiles()) {
        if (samePeriodFile(path, inUse))
            continue;
        PeriodDb db;
        PeriodTitle period;
        QString error;
        if (!db.open(path, &error) || !readPeriodTitle(db, &period, &error)) {
            AddException(QStringLiteral("RestoreAcc: %1").arg(error));
            continue;
        }
        if (matchBackup(held, period) != BackupMatch::OtherPeriod)
            return period;
    }
    return std::nullopt;
}

// A backup holds one period; put over another one it would give that
// period the backup's title, dates and books, and the books of the period
// in use would survive only in the safety copy. Refused, naming both, with
// the period of the home to take into use first, or, when the home holds
// none, saying so.
[[noreturn]] void refuseOtherPeriod(const QString &backup, const PeriodTitle &held, const PeriodTitle &inUse,
                                    const QString &inUsePath)
{
    const QString detail =
        QStringLiteral("RestoreAcc: %1 holds the period \"%2\" %3-%4, the period in use is \"%5\" %6-%7")
            .arg(backup, held.title)
            .arg(held.startDate)
            .arg(held.endDate)
            .arg(inUse.title)
            .arg(inUse.startDate)
            .arg(inUse.endDate);
    const QStringList named{QFileInfo(backup).fileName(), periodShown(held), periodShown(inUse)};
    if (const std::optional<PeriodTitle> home = homePeriodHolding(held, inUsePath))
        refuse(ServerMessage::RestoreOfAnotherPeriod, named + QStringList{periodShown(*home)}, detail);
    refuse(ServerMessage::RestoreOfPeriodNotHeld, named,
           detail + QStringLiteral("; the home holds no such period"));
}

// What the operator agrees to when a backup of the period in use from
// before its title or dates were corrected is restored: both as read.
QString correctionAsRead(const PeriodTitle &held, const PeriodTitle &inUse)
{
    return joinAsRead({held.identity, held.title, QString::number(held.startDate),
                       QString::number(held.endDate), inUse.title, QString::number(inUse.startDate),
                       QString::number(inUse.endDate)});
}

// A file as a look at it found it: which file, its owner, and its size and
// times (the change time moves with every write and cannot be set back).
struct FileState
{
    quint64 device = 0;
    quint64 inode = 0;
    uint owner = 0;
    qint64 size = -1;
    qint64 modified = 0;
    qint64 changed = 0;
    bool operator==(const FileState &) const = default;
};

FileState fileState(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {quint64(st.st_dev),
            quint64(st.st_ino),
            uint(st.st_uid),
            qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// The owner of the server's home: the account whose books these are.
uint homeOwner()
{
    struct stat st = {};
    return ::stat(QFile::encodeName(Home::path()).constData(), &st) == 0 ? uint(st.st_uid)
                                                                         : uint(::geteuid());
}

// An account of the machine by its name ("7001" when it has none).
QString accountName(uint uid)
{
    std::vector<char> buffer(16384);
    struct passwd entry = {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(uid_t(uid), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

// What the operator is asked before a backup is restored, in the server's
// words, and what an agreement to it carries (both empty: nothing to ask):
// a backup of the period from before its title or dates were corrected; a
// file another account of the machine owns (that account may have made or
// changed it); a file without the period's identity (its title and dates
// alone tie it to the period in use). An agreement is to the file as it
// was when asked: changed since, it is asked again.
struct Doubts
{
    QString question;
    QString asRead;
};

Doubts doubtsOf(const QString &backup, const FileState &file, const PeriodTitle &held,
                const PeriodTitle &inUse, BackupMatch match)
{
    const QString name = QFileInfo(backup).fileName();
    QStringList questions;
    QStringList agreedTo;
    if (match == BackupMatch::CorrectedPeriod) {
        questions << serverMessageText(ServerMessage::BackupOfCorrectedPeriod,
                                       {name, periodShown(held), periodShown(inUse)});
        agreedTo << correctionAsRead(held, inUse);
    }
    const bool foreign = file.owner != homeOwner();
    if (foreign)
        questions << serverMessageText(ServerMessage::BackupOfAnotherAccount,
                                       {name, accountName(file.owner)});
    if (held.identity.isEmpty())
        questions << serverMessageText(ServerMessage::BackupWithoutIdentity, {name, periodShown(inUse)});
    if (foreign || held.identity.isEmpty())
        agreedTo << QString::number(file.owner) << QString::number(file.device) << QString::number(file.inode)
                 << QString::number(file.size) << QString::number(file.changed);
    if (questions.isEmpty())
        return {};
    return {questions.join(QLatin1Char('\n')), joinAsRead(agreedTo)};
}

} // namespace

namespace {

// Whether a connection holds the period file `target` or its WAL index (a
// connection of another program, such as the telephone program, keeps a
// lock on them while it has the file open). Asked as an open file
// description lock, which every connection's lock conflicts with, those of
// this process included: the restore has every session of the server off
// the period by then.
bool heldByAnotherProgram(const QString &target)
{
    const auto locked = [](const QString &file, off_t start, off_t length) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return false;
        struct flock probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = start;
        probe.l_len = length;
        const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        ::close(fd);
        return held;
    };
    // SQLite's lock bytes: those of the database file at 1 GiB, those of
    // the WAL index from byte 120 (its readers' and writer's slots).
    return locked(target, off_t(0x40000000), 512 + 2) || locked(target + QStringLiteral("-shm"), 120, 16);
}

// What a write of the restore into the folder of the period files met: its
// disk without room, or read-only; nothing said of either when neither.
std::optional<ServerMessage> restoreDiskFailure(const QString &folder, const QString &error, int writeErrno,
                                                quint64 spaceRefusalsBefore)
{
    struct statvfs disk = {};
    if (writeErrno == EROFS ||
        (::statvfs(QFile::encodeName(folder).constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0) ||
        error.contains(QLatin1String("readonly")) ||
        error.contains(QString::fromLocal8Bit(std::strerror(EROFS))))
        return ServerMessage::RestoreDiskReadOnly;
    if (writeErrno == ENOSPC || writeErrno == EDQUOT ||
        DiskSpace::otherRefusalsOnThisThread() != spaceRefusalsBefore || !diskFullReason(folder).isEmpty() ||
        error.contains(QLatin1String("disk is full")) ||
        error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))) ||
        error.contains(QString::fromLocal8Bit(std::strerror(EDQUOT))))
        return ServerMessage::RestoreDiskFull;
    return std::nullopt;
}

} // namespace

RestoreAnswer restorePeriod(TKorvalis &s, const QString &backup, const QString &agreed)
{
    RestoreAnswer answer;
    const QString source = restoreSource(backup);
    const FileState sourceFile = fileState(source);
    QString error;
    const QString target = resolvePeriodFile(s.ActiveAccPath, &error);
    if (target.isEmpty())
        refuse(SharedMessage::CannotDoIt, QStringLiteral("RestoreAcc: %1").arg(error));
    const bool own = s.isConnected() && samePeriodFile(s.db().path(), target);

    FileHold hold(target);
    if (!hold.held() || !ServerState::reserveFile(target, own ? 2 : 1))
        refuse(ServerMessage::PeriodInUse, {},
               QStringLiteral("RestoreAcc: another session has %1 open").arg(target));
    struct Reservation
    {
        QString path;
        ~Reservation() { ServerState::releaseFile(path); }
    } reservation{target};

    // A free name: a second restore within the same second keeps the first
    // one's safety copy.
    const QString dated =
        backupFileName(QStringLiteral("AccRestored"),
                       ServerState::ServerWorkingDate.of(ServerState::fileKey(target)), QTime::currentTime());
    QString safety = QFileInfo(source).absolutePath() + QLatin1Char('/') + dated;
    for (int n = 2; QFileInfo::exists(safety); ++n)
        safety = QFileInfo(source).absolutePath() + QLatin1Char('/') + dated.left(dated.size() - 3) +
                 QStringLiteral("_%1.db").arg(n);
    // The administrator's password before and after: the operator logs in
    // again at once, and is told when it changed.
    QString adminBefore;
    QString nextBefore;     // the next period the period names now
    QString identityBefore; // the period's identity, kept by the restored copy
    std::optional<QString> adminAfter;
    QString agreement; // what the operator agreed to so far
    {
        PeriodDb db;
        if (db.open(target, &error)) {
            const PeriodTitle inUse = periodInUse(db);
            identityBefore = inUse.identity;
            const PeriodTitle held = backupPeriod(source);
            const BackupMatch match = matchBackup(held, inUse);
            if (match == BackupMatch::OtherPeriod)
                refuseOtherPeriod(source, held, inUse, target);
            const Doubts doubts = doubtsOf(source, sourceFile, held, inUse, match);
            agreement = doubts.asRead.isEmpty() ? QFileInfo(source).fileName() : doubts.asRead;
            // Agreed, or agreed with the books' question that follows it.
            if (!doubts.asRead.isEmpty() && agreed != doubts.asRead && !agreed.startsWith(doubts.asRead)) {
                answer.asRead = doubts.asRead;
                answer.question = doubts.question;
                return answer;
            }
            QString stored;
            if (readAdministratorPassword(source, &stored, &error))
                adminAfter = stored;
            else
                AddException(error);
            adminBefore =
                queryValue(db, uR"(SELECT COALESCE("Password", '') FROM "Operators" WHERE "UserID" = ?)"_s,
                           {AdministratorUserId})
                    .toString();
            nextBefore = queryValue(db, uR"(SELECT "NextAcc" FROM "info")"_s).toString();
        }
        if (!db.isOpen() || !writeCheckedCopy(db, safety, &error))
            refuse(ServerMessage::SafetyCopyNotWritten, {QFileInfo(safety).fileName()},
                   QStringLiteral("RestoreAcc: cannot make the safety copy: %1").arg(error));
    }
    // The backup, whole and checked, beside the period file.
    const QString incoming = target + QStringLiteral(".restore");
    // The safety copy is kept only when the period is replaced.
    const auto dropSafety = [&] {
        QFile::remove(safety);
        syncFolder(QFileInfo(safety).absolutePath());
    };
    const QString periodFolder = QFileInfo(target).absolutePath();
    const quint64 spaceRefusals = DiskSpace::otherRefusalsOnThisThread();
    if (!writeCheckedCopyOfFile(source, incoming, &error)) {
        QFile::remove(incoming);
        dropSafety();
        // The server's own disk (room, read-only) is told as such, naming the
        // folder; the backup unreadable as the backup.
        if (const auto disk = restoreDiskFailure(periodFolder, error, 0, spaceRefusals))
            refuse(*disk, {QFileInfo(source).fileName(), QFileInfo(periodFolder).fileName()},
                   QStringLiteral("RestoreAcc: cannot write the incoming copy in %1: %2")
                       .arg(periodFolder, error));
        refuseNamingFile(SharedMessage::CannotOpenFile, QFileInfo(source).fileName(),
                         QStringLiteral("RestoreAcc: cannot read the backup: %1").arg(error));
    }
    // What was looked at (its owner, its identity, what was agreed to) is
    // what was copied: a file changed or put in its place meanwhile is not
    // restored.
    if (fileState(source) != sourceFile) {
        QFile::remove(incoming);
        dropSafety();
        refuseNamingFile(SharedMessage::CannotOpenFile, QFileInfo(source).fileName(),
                         QStringLiteral("RestoreAcc: %1 changed while it was being restored").arg(source));
    }
    // The books' rules over the incoming file: a broken one is told (the
    // document and the rule) and replaces the period only once the operator
    // agreed after being told. A backup without the period's identity (taken
    // before periods had one, or cleared since) takes the period's: it
    // stays the same period, as its safety copy and its earlier backups are.
    {
        std::optional<QString> broken;
        bool identityKept = true;
        {
            PeriodDb books;
            if (books.open(incoming, &error)) {
                identityKept =
                    identityBefore.isEmpty() || schema::addPeriodIdentity(books, &error, identityBefore);
                broken = checkWholeBooks(books);
            }
        }
        if (!identityKept) {
            QFile::remove(incoming);
            dropSafety();
            refuse(ServerMessage::RestoreNotWritten, {QFileInfo(source).fileName()},
                   QStringLiteral("RestoreAcc: the period's identity cannot be written into %1: %2")
                       .arg(incoming, error));
        }
        if (broken && agreed != joinAsRead({agreement, *broken})) {
            QFile::remove(incoming);
            dropSafety();
            answer.asRead = joinAsRead({agreement, *broken});
            answer.question =
                serverMessageText(ServerMessage::RestoreBooksBroken, {QFileInfo(source).fileName(), *broken});
            return answer;
        }
    }

    // The incoming copy names the next period before it takes the period's
    // place: a restore cut short after the rename still has the link.
    keepNextPeriodLink(incoming, nextBefore);
    if (own) {
        s.closeDataSets();
        s.db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
        s.disconnectDb();
    }
    const bool journalLeft = QFileInfo::exists(target + QStringLiteral("-wal")) ||
                             QFileInfo::exists(target + QStringLiteral("-shm"));
    // The next period forgets what it carried that the backup does not
    // hold, before the backup is in place: a number freed so is never taken
    // for the master or cheque it held.
    if (!journalLeft && QFile::exists(incoming)) {
        try {
            periodlink::retireNotesNotHeld(incoming);
        } catch (const std::exception &e) {
            AddException(QStringLiteral("RestoreAcc: the next period's notes are kept: %1")
                             .arg(QString::fromUtf8(e.what())));
        }
    }
    const bool replaced =
        !journalLeft && QFile::exists(incoming) &&
        std::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(target).constData()) == 0;
    const int renameError = replaced || journalLeft ? 0 : errno;
    QFile::remove(incoming);
    // The new name is durable before the restore is acknowledged: after a
    // power cut the folder does not come back with the old file.
    if (replaced && !syncFolder(QFileInfo(target).absolutePath()))
        AddException(QStringLiteral("RestoreAcc: cannot flush the folder of %1").arg(target));
    ServerState::releaseFile(target);
    if (own && !s.connectDb())
        AddException(s.connectError());
    if (!replaced) {
        dropSafety();
        // A program outside the server that reads the period (the telephone
        // program in the middle of a call) keeps its journal files beside it,
        // and its locks on them say so. Journal files left with no lock on
        // them come of a last checkpoint that failed: the disk.
        const bool held = journalLeft && heldByAnotherProgram(target);
        const QString detail =
            QStringLiteral("RestoreAcc: %1 was not replaced (%2)")
                .arg(target, held          ? QStringLiteral("another program still has it open")
                             : journalLeft ? QStringLiteral("its WAL is left beside it: the last "
                                                            "checkpoint failed")
                                           : QStringLiteral("rename failed: %1")
                                                 .arg(QString::fromLocal8Bit(std::strerror(renameError))));
        if (held)
            refuse(ServerMessage::RestoreWhileProgramHolds, {QFileInfo(source).fileName()}, detail);
        if (const auto disk = restoreDiskFailure(periodFolder, QString(), renameError, spaceRefusals))
            refuse(*disk, {QFileInfo(source).fileName(), QFileInfo(periodFolder).fileName()}, detail);
        refuse(ServerMessage::RestoreNotWritten, {QFileInfo(source).fileName()}, detail);
    }
    if (adminAfter && *adminAfter != adminBefore) {
        answer.adminPasswordChanged = true;
        answer.adminPasswordEmpty = VerifyPassword1(QString(), QString(), *adminAfter);
    }
    answer.safetyCopy = safety;
    return answer;
}

} // namespace korvalis
