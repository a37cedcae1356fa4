#include "server/session/tkorvalis.h"

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "platform/core/datasources.h"
#include "platform/core/registry.h"
#include "server/db/files/diskspace.h"
#include "server/db/files/leftoverwal.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/periodfiles.h"
#include "server/db/schema/schema.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/opendocuments.h"
#include "server/posting/trade/tempinvoices.h"
#include "server/session/homelock.h"
#include "server/session/periodcompactor.h"
#include "server/session/presence.h"
#include "server/session/serverstate.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <mutex>
#include <sqlite3.h>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

QString TKorvalis::timeStamp(const QDateTime &t)
{
    return t.toString(Qt::ISODateWithMs);
}

namespace {

// Clears every presence mark of the period open on `db`. Run when the server
// opens a period that none of its sessions has open (oncePerOpening), before
// any login of it reads the marks: one server serves a home (HomeLock), so
// an operator marked present there has left. The mark of a session that
// ended while its period had failed (it takes no writes then) or of a
// server that was stopped hard stands until then. A period whose marks
// cannot be cleared now (no room on the disk) keeps them for the next
// session to open it.
bool clearPresenceMarks(PeriodDb &db, const QString &file)
{
    try {
        WriteTransaction tx(db);
        if (!tx.isActive())
            throw std::runtime_error(tx.error().toStdString());
        runSql(db, uR"(UPDATE "Operators" SET "Connected" = 0 WHERE "Connected" <> 0)"_s);
        QString error;
        if (!tx.commit(&error))
            throw std::runtime_error(error.toStdString());
        Presence::clearPeriod(ServerState::fileKey(file));
        return true;
    } catch (const std::exception &e) {
        AddException(QStringLiteral("The presence marks in %1 of operators who left are not cleared: %2")
                         .arg(file, QString::fromUtf8(e.what())));
    }
    return false;
}

// The period file the main data source named when a session last read it.
// The home moved away under the running server (renamed, carried to another
// disk) takes its settings file with it: a login then opens that period,
// which is told as its connections are told (its folder gone, the copy of
// its books), not as a home without settings.
QString mainPeriodPath(const DataSources &sources)
{
    static std::mutex mutex;
    static QString lastNamed;
    const QString named = sources.dbq(DataSources::Main);
    const std::lock_guard lock(mutex);
    if (!named.isEmpty())
        lastNamed = named;
    else if (!QFileInfo::exists(sources.file()))
        return lastNamed;
    return named;
}

} // namespace

TKorvalis::TKorvalis()
{
    // The default period chosen in the client's fiscal-period window becomes
    // the main data source when it is a period file of DB/ (the telephone
    // program's books follow it).
    const QString defaultAcc = Registry().readString(ServerKeys::Other, QStringLiteral("defaultAcc"));
    const QString defaultPath = defaultAcc.isEmpty() ? QString() : resolvePeriodFile(defaultAcc, nullptr);
    if (!defaultPath.isEmpty())
        DataSources().setPeriodInUse(defaultPath);

    // A lock that cannot be opened is logged; postings then go on without it,
    // as after a wait that timed out (the write transaction still keeps their
    // numbers apart).
    LockHandle = std::make_unique<NamedSemaphore>(voucherLockName(), voucherLockGuardFile());
    if (!LockHandle->isOpen())
        AddException(LockHandle->error());

    // A connection that cannot be opened leaves the object without one; every
    // operation that needs the database then fails with the reason.
    connectDb();
    UserID = -1;
    CashMoien = 1001;

    const QString prefix = ServerState::maintenancePrefix();
    if (!prefix.isEmpty())
        MaintenancePassword = (prefix + QString::number(WorkingDate())).toUpper();
}

int TKorvalis::WorkingDate() const
{
    return ServerState::ServerWorkingDate.of(m_periodKey.isEmpty() ? ServerState::fileKey(ActiveAccPath)
                                                                   : m_periodKey);
}

void TKorvalis::SetWorkingDate(int date)
{
    ServerState::ServerWorkingDate.set(
        m_periodKey.isEmpty() ? ServerState::fileKey(ActiveAccPath) : m_periodKey, date);
}

TKorvalis::~TKorvalis()
{
    // Calls never overlap, so no transaction is open here; a lock that a call
    // left held goes back before anything else.
    if (LockHeld)
        ReleaseSemaphore1();
    // A place kept for a temporary row (a call cut short as the connection
    // ended) goes back first: the logout mark below commits on its own, at
    // FULL.
    giveBackWritePlace();
    try {
        // A failed period takes no write: the mark is cleared when the
        // server opens the period again (clearPresenceMarks); the operator
        // has left all the same.
        if (UserID > 0 && m_db.isOpen() && !m_db.hasFailed())
            ConnectDisUser(UserID, false);
        else if (UserID > 0)
            Presence::leave(ServerState::fileKey(m_openedPath), UserID);
    } catch (const std::exception &e) {
        AddException(QString::fromStdString(e.what()));
    }
    // The documents the connection held in memory go with it.
    OpenDocuments::note(this, QString(), {});
    disconnectDb();
}

QString TKorvalis::voucherLockName()
{
    return NamedSemaphore::nameFor(QStringLiteral("Korvalis"), Home::path());
}

QString TKorvalis::voucherLockGuardFile()
{
    return Home::file(QStringLiteral("Korvalis.lock"));
}

bool TKorvalis::WaitForSingleObject1(int timeoutMs)
{
    // The holder of the voucher lock may be queued for the write lock.
    giveBackWritePlace();
    const bool acquired = LockHandle && LockHandle->acquire(timeoutMs);
    LockHeld = true;
    return acquired;
}

bool TKorvalis::ReleaseSemaphore1()
{
    LockHeld = false;
    return LockHandle && LockHandle->release();
}

void TKorvalis::giveBackWritePlace()
{
    m_db.giveBackPlace();
}

bool TKorvalis::inTransaction() const
{
    return m_db.isOpen() && m_db.handle() && sqlite3_get_autocommit(m_db.handle()) == 0;
}

void TKorvalis::stampPresence()
{
    QSqlQuery q(db().database());
    q.prepare(QStringLiteral("UPDATE \"Operators\" SET \"ConnectTime\" = ? WHERE \"UserID\" = ?"));
    q.addBindValue(timeStamp(ServerClock::wallNow()));
    q.addBindValue(UserID);
    if (!q.exec())
        throwSqlError(q);
    if (UserID > 0)
        Presence::stamp(ServerState::fileKey(m_openedPath), UserID);
}

void TKorvalis::Revalidate()
{
    if (LockHeld && !inTransaction())
        ReleaseSemaphore1();
    stampPresence();
}

void TKorvalis::closeDataSets()
{
    AccDetailCatch.close();
    Buffers.closeAll();
}

PeriodDb &TKorvalis::db()
{
    if (!m_db.isOpen())
        throw std::runtime_error(
            (m_connectError.isEmpty() ? QStringLiteral("The period database is not open") : m_connectError)
                .toStdString());
    return m_db;
}

bool TKorvalis::connectDb()
{
    if (m_db.isOpen())
        return true;
    DataSources sources;
    // The session stays in the period it opened first or switched to.
    if (ActiveAccPath.isEmpty())
        ActiveAccPath = mainPeriodPath(sources);
    const QString source = ServerState::IsInBackUp() ? DataSources::BackUp : DataSources::Main;
    QString path = source == DataSources::Main ? ActiveAccPath : sources.dbq(source);
    if (path.isEmpty()) {
        // A home out of reach for a while reads as no setting at all.
        const bool outOfReach = PeriodDb::accessRefused(sources.file());
        m_connectError = QStringLiteral("The data source %1 names no database file in %2%3")
                             .arg(source, sources.file(),
                                  outOfReach ? QStringLiteral(" (it cannot be read now)") : QString());
        AddException(m_connectError);
        if (outOfReach)
            m_connectError = serverMessageText(ServerMessage::HomeUnreachable);
        return false;
    }
    // Backup mode opens only a copy in BK/ (or a period file), whatever the
    // data source was made to name.
    if (source == DataSources::BackUp) {
        const QString given = path;
        path = resolveBackupViewFile(given, &m_connectError);
        if (path.isEmpty()) {
            AddException(m_connectError);
            return false;
        }
    }
    // A period file found damaged at the start (LeftoverWal) is not served.
    if (LeftoverWal::damaged(path)) {
        m_connectError = serverMessageText(ServerMessage::PeriodDamaged, {QFileInfo(path).fileName()});
        return false;
    }
    // One server to a period file by any path: a file another server holds
    // (the same file through a hard link of another home) is not served.
    if (source == DataSources::Main) {
        QString held;
        switch (PeriodFileLock::hold(path, &held)) {
        case PeriodFileLock::Result::HeldElsewhere:
            AddException(held);
            m_connectError =
                serverMessageText(ServerMessage::PeriodServedElsewhere, {QFileInfo(path).fileName()});
            return false;
        case PeriodFileLock::Result::Failed:
            AddException(held);
            break;
        case PeriodFileLock::Result::Held:
        case PeriodFileLock::Result::Missing:
            break;
        }
    }
    // Counted before it is opened: a compaction of the file stops first. A
    // file being restored is not opened until the restore is over.
    if (!ServerState::tryFileOpened(path)) {
        AddException(
            QStringLiteral("The period file %1 is being restored; log in again when it is done").arg(path));
        m_connectError = serverMessageText(ServerMessage::PeriodBeingRestored);
        return false;
    }
    QString error;
    const quint64 spaceRefusals = DiskSpace::refusalsOnThisThread();
    const bool opened = m_db.open(path, &error);
    // A period whose sync failed takes no session until every connection
    // has let it go: the new connection writes nothing (PeriodDb::open sets
    // it so), its own tables included, and the login is answered with the
    // period's failure.
    if (opened && m_db.hasFailed()) {
        m_connectError = m_db.failedText();
        m_db.close();
        ServerState::fileClosed(path);
        return false;
    }
    // A folder that cannot be reached now (no access for a while) is told
    // as such: the login may be tried again once it can.
    if (!opened) {
        if (const QString unreachable = PeriodDb::unreachableText(path); !unreachable.isEmpty()) {
            AddException(error);
            ServerState::fileClosed(path);
            m_connectError = unreachable;
            return false;
        }
    }
    // A full disk (the WAL index cannot grow) is told as such; the reason
    // with the file's path goes to the log.
    if (!opened && (DiskSpace::refusalsOnThisThread() != spaceRefusals ||
                    !diskFullReason(QFileInfo(path).absolutePath()).isEmpty())) {
        AddException(error);
        ServerState::fileClosed(path);
        m_connectError = DiskSpace::openRefusedText();
        return false;
    }
    // A file that cannot be opened is told by what the open met (out of
    // reach, a folder that takes no writes, damaged or no period's file;
    // the period's failure as found), the reason with the path goes to the
    // log.
    if (!opened) {
        ServerState::fileClosed(path);
        m_connectError = m_db.openFailureText(path, error);
        if (!isServerMessageText(error))
            AddException(error);
        return false;
    }
    // The connection's own tables (the serial numbers being entered) come
    // with the connection.
    if (!m_db.isOpen() || !SerialTmpWriter::createSerialTmp(m_db, &error)) {
        m_db.close();
        ServerState::fileClosed(path);
        m_connectError = error;
        AddException(error);
        return false;
    }
    // A file made from an older template gets the indexes it lacks; one that
    // cannot take them now (read-only, busy) still serves, only slower.
    if (!schema::addMissingIndexes(m_db, &error))
        AddException(QStringLiteral("Indexes of %1 not added: %2").arg(path, error));
    if (!schema::widenOlderColumns(m_db, &error))
        AddException(QStringLiteral("Columns of %1 not widened: %2").arg(path, error));
    if (!schema::addOlderColumns(m_db, &error))
        AddException(QStringLiteral("Columns of %1 not added: %2").arg(path, error));
    // A backup is matched to its period by the period's identity.
    if (!schema::addPeriodIdentity(m_db, &error))
        AddException(QStringLiteral("No identity given to %1: %2").arg(path, error));
    // Every write of the session into the books passes the books' check.
    if (!m_db.guardBooks(&error)) {
        m_db.close();
        ServerState::fileClosed(path);
        m_connectError = serverMessageText(ServerMessage::PeriodDamaged, {QFileInfo(path).fileName()});
        AddException(error);
        return false;
    }
    // Nobody is present in a period the server had not open.
    ServerState::oncePerOpening(path, [&] { return clearPresenceMarks(m_db, path); });
    // The temporary rows of an invoice keep the write queue's place from one
    // call to the next; the session hands it back (giveBackWritePlace()).
    m_db.writePlace().setKeeps(true);
    m_connectError.clear();
    m_openedPath = path;
    // Read once: the working date is looked up by it at every posting.
    m_periodKey = ServerState::fileKey(path);
    return true;
}

void TKorvalis::disconnectDb()
{
    if (!m_db.isOpen())
        return;
    // A period file that changed under the server stays as it was put there:
    // it is not compacted.
    const bool changed = m_db.fileChanged();
    m_db.close();
    const QString path = m_openedPath;
    m_openedPath.clear();
    if (ServerState::fileClosed(path) && !changed)
        PeriodCompactor::instance().released(ServerState::fileKey(path));
}

void TKorvalis::ConnectDisUser(int userId, bool flag, bool sound)
{
    QSqlQuery q(db().database());
    q.prepare(QStringLiteral(
        "UPDATE \"Operators\" SET \"Connected\" = ?, \"ConnectTime\" = ? WHERE \"UserID\" = ?"));
    q.addBindValue(flag);
    q.addBindValue(timeStamp(ServerClock::wallNow()));
    q.addBindValue(userId);
    if (!q.exec())
        throwSqlError(q);
    if (flag)
        Presence::stamp(ServerState::fileKey(m_openedPath), userId);
    else
        Presence::leave(ServerState::fileKey(m_openedPath), userId);
    if (flag && sound)
        ServerState::PlaySound1(QStringLiteral("Login.wav"));
}

bool TKorvalis::Connected(int userId)
{
    QSqlQuery q(db().database());
    q.prepare(QStringLiteral("SELECT \"Connected\" FROM \"Operators\" WHERE \"UserID\" = ?"));
    q.addBindValue(userId);
    if (!q.exec())
        throwSqlError(q);
    // Heard from within the active window, on the monotonic clock: a step
    // of the wall clock leaves a present operator present.
    return q.next() && q.value(0).toBool() &&
           Presence::recent(ServerState::fileKey(m_openedPath), userId, ActiveWindowSeconds);
}

void TKorvalis::SetUserNum()
{
    QSqlQuery q(db().database());
    if (!q.exec(QStringLiteral("SELECT \"UserID\" FROM \"Operators\" WHERE \"Connected\" <> 0")))
        throwSqlError(q);
    const QString period = ServerState::fileKey(m_openedPath);
    int count = 0;
    while (q.next())
        count += Presence::recent(period, q.value(0).toInt(), ActiveWindowSeconds) ? 1 : 0;
    ServerState::ActiveUserCount = count;
}

} // namespace korvalis
