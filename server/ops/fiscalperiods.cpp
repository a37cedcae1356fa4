// Fiscal periods: the period files of DB/, the session's active period and
// the user's default period.

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/core/jalali.h"
#include "common/core/password.h"
#include "platform/core/asread.h"
#include "platform/core/datasources.h"
#include "platform/core/registry.h"
#include "server/db/diskspace.h"
#include "server/db/fixedaccounts.h"
#include "server/db/periodbackup.h"
#include "server/db/periodfiles.h"
#include "server/db/refusal.h"
#include "server/db/sqlrun.h"
#include "server/db/template.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/yearend.h"
#include "server/session/menurights.h"
#include "server/session/periodcompactor.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTime>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace ops {
namespace {

const QString kDefaultAcc = u"defaultAcc"_s;

// A period the caller names, as the server's own path of it.
QString periodFile(const QString &given)
{
    QString error;
    const QString path = resolvePeriodFile(given, &error);
    if (path.isEmpty())
        refuse(error);
    return path;
}

// Every period file of DB/ with its title; the list keeps its rows for the
// provider InfoDSP until it is filled again. A file whose info row cannot be
// read is listed with an empty title (the reason is logged).
void LoadInfo(TKorvalis &s, CallArgs &)
{
    QList<QVariantList> rows;
    for (const QString &path : periodFiles())
        rows.append({path, ServerState::GetInfo(path)});
    s.Buffers.Info.rows = rows;
}

// Creates the next free period file from the template with the title and
// dates in its info row, and the operators and access levels of the
// session's period in place of the template's (carryOperators, Replace): the
// next period opens to the same people with the same passwords, never to an
// administrator without one. A failure is logged and answered with false;
// the file name then names the file that could not be made. Refused in
// Persian while the period in use names a next period the home holds (its
// NextAcc): one period follows another, whatever the menu offered at login.
void NewAcc(TKorvalis &s, CallArgs &c)
{
    requireAdministrator(s, c.operation().name);
    const QString named = queryValue(s.db(), uR"(SELECT "NextAcc" FROM "info")"_s).toString().trimmed();
    QString unused;
    if (const QString next = named.isEmpty() ? QString() : resolvePeriodFile(named, &unused); !next.isEmpty())
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"دوره مالي بعد اين دوره («%1») ساخته شده است؛ دوره مالي بعد ديگري"_s.arg(
                ServerState::GetInfo(next).trimmed()),
            QStringLiteral("NewAcc: %1 has its next period %2 already").arg(s.db().path(), next));
    // A period runs from a day that exists to a day that exists, never
    // backwards: one that could not be logged into is never made.
    const int startDate = c.day(u"StartDate");
    const int endDate = c.day(u"EndDate");
    if (startDate > endDate)
        refuse(SharedMessage::BadDate,
               QStringLiteral("NewAcc: the period would start on %1, after its end on %2")
                   .arg(startDate)
                   .arg(endDate));
    const QString adminPassword = Registry().readString(ServerKeys::Server, ServerKeys::FirstAdminPassword);
    QString path, error;
    const bool created = ensureTemplate(adminPassword, &error) &&
                         createPeriod(c.text(u"Name1"), startDate, endDate, &path, &error,
                                      [&s](PeriodDb &next, QString *reason) {
                                          try {
                                              carryOperators(s.db(), next, OperatorCarry::Replace);
                                              return true;
                                          } catch (const std::exception &e) {
                                              *reason = QString::fromUtf8(e.what());
                                              return false;
                                          }
                                      });
    if (!created) {
        AddException(error);
        path = nextFreePeriodFile();
    }
    c.setOut(u"FileName", path);
    c.setResult(created);
}

void GetActiveAcc(TKorvalis &s, CallArgs &c)
{
    c.setResult(s.ActiveAccPath);
}

// Switches this session to another period: the operator is logged out (the
// client logs in again) and the session's connection moves to the file.
// Other sessions stay where they are; the main data source names the file
// for sessions that start later without a default period, and the
// telephone program's books follow it (DataSources::setPeriodInUse). The
// year end's last step switches the same way. The old file is
// compacted when no session has it open any more.
void SetActiveAcc(TKorvalis &s, CallArgs &c)
{
    const QString given = c.text(u"S");
    if (given.isEmpty())
        return;
    const QString path = periodFile(given);
    const QString before = s.ActiveAccPath;
    if (s.UserID > 0 && s.isConnected() && !ServerState::IsInBackUp()) {
        try {
            s.ConnectDisUser(s.UserID, false);
        } catch (const std::exception &e) {
            AddException(QString::fromStdString(e.what()));
        }
    }
    s.UserID = -1;
    s.closeDataSets();
    if (s.isConnected()) {
        // The journal goes back into the file before it may be compacted.
        s.db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
        s.disconnectDb();
    }
    s.ActiveAccPath = path;
    if (!s.connectDb()) {
        // The file cannot be opened: the session stays in its period.
        const QString error = s.connectError();
        s.ActiveAccPath = before;
        s.connectDb();
        refuse(error);
    }
    QString error;
    if (!DataSources().setPeriodInUse(path, &error))
        AddException(error);
}

void GetDefaultAcc(TKorvalis &, CallArgs &c)
{
    c.setResult(Registry().readString(ServerKeys::Other, kDefaultAcc));
}

// An empty text clears the default period.
void SetDefaultAcc(TKorvalis &, CallArgs &c)
{
    const QString given = c.text(u"S");
    const QString path = given.isEmpty() ? QString() : periodFile(given);
    Registry reg;
    if (!reg.writeString(ServerKeys::Other, kDefaultAcc, path))
        refuse(QStringLiteral("Cannot store the default period in %1").arg(reg.file()));
}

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

// A backup of the session's period into `Folder` (created when missing, one
// level only) under a name the server makes; answers the backup's full path.
// The copy is a snapshot of the last committed state, taken while others go
// on posting, and carries its name only once it is whole and checked.
void BackUpAcc(TKorvalis &s, CallArgs &c)
{
    checkMenuRight(s, u"BackUpAcc");
    QString folder = QDir::cleanPath(c.text(u"Folder").trimmed());
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        refuse(ServerMessage::BackupFolderNotFullPath, {c.text(u"Folder").trimmed()},
               QStringLiteral("The backup folder must be a full path: \"%1\"").arg(c.text(u"Folder")));
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
        refuse(ServerMessage::BackupFolderNotMade, {QFileInfo(folder).fileName()},
               QStringLiteral("Cannot create the backup folder %1").arg(folder));
    const QString source = periodFile(s.ActiveAccPath);
    const QString target = folder + QLatin1Char('/') +
                           periodBackupFileName(periodNumber(source), ServerState::ServerWorkingDate.load(),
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
    c.setResult(target);
}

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

// Restores the session's period from a backup file (administrator). Refused
// while another session has the period open, and for a backup of another
// period (refuseOtherPeriod). A backup of this very period from before its
// title or dates were corrected is restored only once the operator agreed:
// without `AsRead` naming what was agreed (as the previous call answered it)
// nothing is written, the result is empty, `AsRead` answers what to agree
// to and `Question` says in the server's words what the backup holds and
// what the period is now (the client asks, and calls again). A safety copy
// of the period goes first into the backup's folder ("AccRestored" + date +
// time); then the session's connection is checkpointed and closed and the
// backup comes in through a temporary file renamed over the period file
// (nobody counts as connected in it, writeCheckedCopy). The session stays
// logged in until the client's change of user (GotoBackUp, Login). Answers
// the safety copy's path, and whether the administrator's (operator 1's)
// password changed with the backup and is now empty, so that the operator
// knows what to log in with.
void RestoreAcc(TKorvalis &s, CallArgs &c)
{
    requireAdministrator(s, c.operation().name);
    const QString source = restoreSource(c.text(u"FileName"));
    const QString agreed = c.text(u"AsRead");
    c.setOut(u"AsRead", QString());
    c.setOut(u"Question", QString());
    c.setOut(u"AdminPasswordChanged", false);
    c.setOut(u"AdminPasswordEmpty", false);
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
    const QString dated = backupFileName(QStringLiteral("AccRestored"), ServerState::ServerWorkingDate.load(),
                                         QTime::currentTime());
    QString safety = QFileInfo(source).absolutePath() + QLatin1Char('/') + dated;
    for (int n = 2; QFileInfo::exists(safety); ++n)
        safety = QFileInfo(source).absolutePath() + QLatin1Char('/') + dated.left(dated.size() - 3) +
                 QStringLiteral("_%1.db").arg(n);
    // The administrator's password before and after: the operator logs in
    // again at once, and is told when it changed.
    QString adminBefore;
    QString nextBefore; // the next period the period names now
    std::optional<QString> adminAfter;
    {
        PeriodDb db;
        if (db.open(target, &error)) {
            const PeriodTitle inUse = periodInUse(db);
            const PeriodTitle held = backupPeriod(source);
            switch (matchBackup(held, inUse)) {
            case BackupMatch::OtherPeriod:
                refuseOtherPeriod(source, held, inUse, target);
            case BackupMatch::CorrectedPeriod:
                if (agreed != correctionAsRead(held, inUse)) {
                    c.setOut(u"AsRead", correctionAsRead(held, inUse));
                    c.setOut(u"Question", serverMessageText(ServerMessage::BackupOfCorrectedPeriod,
                                                            {QFileInfo(source).fileName(), periodShown(held),
                                                             periodShown(inUse)}));
                    c.setResult(QString());
                    return;
                }
                break;
            case BackupMatch::SamePeriod:
                break;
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
    if (!writeCheckedCopyOfFile(source, incoming, &error)) {
        QFile::remove(incoming);
        dropSafety();
        refuseNamingFile(SharedMessage::CannotOpenFile, QFileInfo(source).fileName(),
                         QStringLiteral("RestoreAcc: cannot read the backup: %1").arg(error));
    }

    if (own) {
        s.closeDataSets();
        s.db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
        s.disconnectDb();
    }
    const bool journalLeft = QFileInfo::exists(target + QStringLiteral("-wal")) ||
                             QFileInfo::exists(target + QStringLiteral("-shm"));
    const bool replaced =
        !journalLeft && QFile::exists(incoming) &&
        std::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(target).constData()) == 0;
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
        const QString detail =
            QStringLiteral("RestoreAcc: %1 was not replaced (%2)")
                .arg(target, journalLeft ? QStringLiteral("another program still has it open")
                                         : QStringLiteral("rename failed"));
        // A program outside the server that reads the period (the telephone
        // program in the middle of a call) keeps its journal files beside it.
        refuse(journalLeft ? ServerMessage::RestoreWhileProgramHolds : ServerMessage::RestoreNotWritten,
               {QFileInfo(source).fileName()}, detail);
    }
    keepNextPeriodLink(target, nextBefore);
    if (adminAfter && *adminAfter != adminBefore) {
        c.setOut(u"AdminPasswordChanged", true);
        c.setOut(u"AdminPasswordEmpty", VerifyPassword1(QString(), QString(), *adminAfter));
    }
    c.setResult(safety);
}

} // namespace
} // namespace ops

void registerFiscalPeriods(Dispatcher &d)
{
    Registrar r(d, Area::FiscalPeriods);
    r.add(u"LoadInfo", ops::LoadInfo);
    r.add(u"NewAcc", ops::NewAcc);
    r.add(u"GetActiveAcc", ops::GetActiveAcc);
    r.add(u"SetActiveAcc", ops::SetActiveAcc);
    r.add(u"GetDefaultAcc", ops::GetDefaultAcc);
    r.add(u"SetDefaultAcc", ops::SetDefaultAcc);
    r.add(u"BackUpAcc", ops::BackUpAcc);
    r.add(u"RestoreAcc", ops::RestoreAcc);
}

} // namespace korvalis
