// Fiscal periods: the period files of DB/, the session's active period and
// the user's default period.

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "platform/core/datasources.h"
#include "platform/core/registry.h"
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
#include <QTime>
#include <cstdio>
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
// dates in its info row. A failure is logged and answered with false; the
// file name then names the file that could not be made.
void NewAcc(TKorvalis &s, CallArgs &c)
{
    requireAdministrator(s, c.operation().name);
    const QString adminPassword = Registry().readString(ServerKeys::Server, ServerKeys::FirstAdminPassword);
    QString path, error;
    const bool created =
        ensureTemplate(adminPassword, &error) &&
        createPeriod(c.text(u"Name1"), c.integer(u"StartDate"), c.integer(u"EndDate"), &path, &error);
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
        refuse(SharedMessage::CannotDoIt,
               QStringLiteral("The backup folder must be a full path: \"%1\"").arg(c.text(u"Folder")));
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
        refuse(ServerMessage::BackupFolderNotMade, {QFileInfo(folder).fileName()},
               QStringLiteral("Cannot create the backup folder %1").arg(folder));
    const QString source = periodFile(s.ActiveAccPath);
    const QString target =
        folder + QLatin1Char('/') +
        backupFileName(QStringLiteral("BKDB"), ServerState::ServerWorkingDate.load(), QTime::currentTime());
    FileHold hold(source);
    if (!hold.held())
        refuse(ServerMessage::PeriodInUse, {}, QStringLiteral("BackUpAcc: %1 is being restored").arg(source));
    // What a killed backup into this folder left goes first.
    removeCopyLeftovers(folder);
    PeriodDb db;
    QString error;
    if (!db.open(source, &error) || !writeCheckedCopy(db, target, &error)) {
        if (db.hasFailed()) {
            AddException(error);
            refuse(db.failedText());
        }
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

// Restores the session's period from a backup file (administrator). Refused
// while another session has the period open. A safety copy of the period
// goes first into the backup's folder ("AccRestored" + date + time); then
// the session's connection is checkpointed and closed and the backup comes
// in through a temporary file renamed over the period file (nobody counts
// as connected in it, writeCheckedCopy). The session stays logged in until the
// client's change of user (GotoBackUp, Login). Answers the safety copy's
// path.
void RestoreAcc(TKorvalis &s, CallArgs &c)
{
    requireAdministrator(s, c.operation().name);
    const QString source = restoreSource(c.text(u"FileName"));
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

    const QString safety = QFileInfo(source).absolutePath() + QLatin1Char('/') +
                           backupFileName(QStringLiteral("AccRestored"),
                                          ServerState::ServerWorkingDate.load(), QTime::currentTime());
    {
        PeriodDb db;
        if (!db.open(target, &error) || !writeCheckedCopy(db, safety, &error))
            refuse(ServerMessage::SafetyCopyNotWritten, {QFileInfo(safety).fileName()},
                   QStringLiteral("RestoreAcc: cannot make the safety copy: %1").arg(error));
    }
    // The backup, whole and checked, beside the period file.
    const QString incoming = target + QStringLiteral(".restore");
    if (!writeCheckedCopyOfFile(source, incoming, &error)) {
        QFile::remove(incoming);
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
    if (!replaced && journalLeft)
        refuse(ServerMessage::PeriodInUse, {},
               QStringLiteral("RestoreAcc: %1 was not replaced (another program still has it open)")
                   .arg(target));
    if (!replaced)
        refuse(ServerMessage::PeriodFolderReadOnly, {},
               QStringLiteral("RestoreAcc: %1 was not replaced (rename failed)").arg(target));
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
