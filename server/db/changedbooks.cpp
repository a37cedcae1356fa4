// Keeping the books of a period whose files changed under the server: the
// commits of a removed WAL written into the period file, the books of a file
// replaced, cut or carried away saved from the server's own connection.

#include "common/core/errorlog.h"
#include "server/backup/periodbackup.h"
#include "server/db/perioddb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

namespace korvalis {

namespace {

// What the connections of a period whose file changed under the server were
// last told, by the period file's path, for a login once none holds it: one
// entry per period file (a handful), its mutex taken alone.
struct Departure
{
    ServerMessage message = ServerMessage::PeriodFileNotFound;
    QStringList arguments;
    QString copy; // the copy of the books the message names (empty: none)
};

std::mutex &departuresMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

QHash<QString, Departure> &departures()
{
    static auto *map = new QHash<QString, Departure>;
    return *map;
}

} // namespace

ServerMessage PeriodDb::changedFileMessage(QStringList *arguments)
{
    Departure told;
    const QFileInfo file(m_path);
    if (m_writeQueue->booksIntact() && !QFileInfo::exists(file.absolutePath())) {
        // A folder of the periods gone from its path: moved or renamed on
        // its disk, it took the file with it, whole; carried to another disk
        // (a copy, then the removal of the original) or removed, it left the
        // books on no path but the server's own descriptors, and they are
        // kept in a copy beside where the folder was once it is written.
        const bool moved = m_writeQueue->heldFilesLinked();
        const QFileInfo copy(moved ? QString() : keptCopyPath());
        if (moved) {
            told = {ServerMessage::PeriodFolderMoved, {periodName()}, {}};
        } else if (copy.fileName().isEmpty() || !copy.exists()) {
            told = {ServerMessage::PeriodFolderGoneNotSaved, {periodName()}, {}};
        } else {
            told = {ServerMessage::PeriodFolderGoneBooksKept,
                    {periodName(), copy.fileName()},
                    copy.absoluteFilePath()};
        }
    } else if (m_writeQueue->booksIntact() && isMissing(m_path)) {
        // The file removed from its path, nothing in its place: the copy of
        // the books beside where it was, to be put back under its name.
        const QFileInfo copy(keptCopyPath());
        if (copy.fileName().isEmpty() || !copy.exists())
            told = {ServerMessage::PeriodFileRemovedNotSaved, {periodName()}, {}};
        else
            told = {ServerMessage::PeriodFileRemovedBooksKept,
                    {periodName(), copy.fileName(), file.fileName()},
                    copy.absoluteFilePath()};
    } else {
        // The copy of the books, or (the file itself was cut or written
        // over) their WAL under the copy's name, by its file name alone: only
        // once it is written.
        const QFileInfo copy(keptCopyPath());
        const QString kept =
            m_writeQueue->booksIntact() ? copy.fileName() : copy.completeBaseName() + QStringLiteral(".wal");
        if (copy.fileName().isEmpty() || !QFileInfo::exists(copy.dir().filePath(kept)))
            told = {ServerMessage::PeriodFileChanged, {periodName()}, {}};
        else
            told = {m_writeQueue->booksIntact() ? ServerMessage::PeriodFileChangedBooksKept
                                                : ServerMessage::PeriodFileChangedWalKept,
                    {periodName(), kept},
                    copy.dir().filePath(kept)};
    }
    *arguments = told.arguments;
    const ServerMessage message = told.message;
    const std::lock_guard lock(departuresMutex());
    departures().insert(m_path, std::move(told));
    return message;
}

QString PeriodDb::missingFileText(const QString &path)
{
    Departure told;
    bool known = false;
    {
        const std::lock_guard lock(departuresMutex());
        const auto found = departures().constFind(QFileInfo(path).absoluteFilePath());
        if (found != departures().cend()) {
            told = *found;
            known = true;
        }
    }
    // A reason that still holds once no connection has the books: the
    // folder moved with them, or a copy of them that is still there. Books
    // not yet written anywhere when the last connection let them go are
    // not held by the server any more.
    const bool holds = known && (told.message == ServerMessage::PeriodFolderMoved ||
                                 (!told.copy.isEmpty() && QFileInfo::exists(told.copy)));
    if (holds)
        return serverMessageText(told.message, told.arguments);
    const QString name =
        known && !told.arguments.isEmpty() ? told.arguments.first() : periodNameOf(path, QString());
    return serverMessageText(ServerMessage::PeriodFileNotFound, {name});
}

bool PeriodDb::isMissing(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

void PeriodDb::forgetDeparture(const QString &path)
{
    const std::lock_guard lock(departuresMutex());
    departures().remove(path);
}

void PeriodDb::keepBooksIfChanged()
{
    if (m_onBooks && m_handle && m_writeQueue && m_writeQueue->walRemoved() && !m_writeQueue->fileChanged())
        saveRemovedWal();
    // Outside a transaction: the copy reads a snapshot of its own.
    if (!m_onBooks || !m_handle || !m_writeQueue || !m_writeQueue->fileChanged() ||
        !sqlite3_get_autocommit(m_handle) || !m_writeQueue->claimBooksToSave())
        return;
    giveBackPlace();
    // No posting of the period is between its commit's check and its end
    // while the copy begins (every later one is refused): every commit
    // numbered so far is in the books the copy reads.
    const bool held = m_writeQueue->acquire(BusyTimeoutMs);
    const quint64 through = m_writeQueue->commitCounter().load();
    const bool intact = m_writeQueue->booksIntact();
    const bool folderGone = !QFileInfo::exists(QFileInfo(m_path).absolutePath());
    QString report;
    bool kept = false;
    if (intact && folderGone && m_writeQueue->heldFilesLinked()) {
        // Moved or renamed on its disk with its folder: the books are whole
        // there, and their WAL is synced through the server's descriptor.
        QString reason;
        kept = WriteQueue::syncHeldWal(m_handle, &reason);
        report =
            kept ? QStringLiteral("The folder of %1 was moved or renamed on its disk with the period file "
                                  "in it: the books are whole there with every acknowledged posting "
                                  "(their WAL synced); no copy is made")
                       .arg(m_path)
                 : QStringLiteral("The folder of %1 was moved or renamed on its disk with the period file "
                                  "in it; the WAL of the books there could not be synced (%2)")
                       .arg(m_path, reason);
    } else {
        QString target = keptCopyPath();
        report = saveBooksOfChangedFile(m_handle, m_path, intact, target);
        kept = intact && QFileInfo::exists(target);
        // The folder removed while the copy was chosen in it (its files
        // first, then the folder, as a move to another disk does): once
        // more, into the folder above, its path chosen anew.
        if (!kept && intact && !QFileInfo::exists(QFileInfo(target).absolutePath())) {
            m_writeQueue->finishBooksSave(false, 0, true);
            if (!m_writeQueue->claimBooksToSave()) {
                if (held)
                    m_writeQueue->release();
                return;
            }
            target = keptCopyPath();
            report = saveBooksOfChangedFile(m_handle, m_path, intact, target);
            kept = QFileInfo::exists(target);
        }
    }
    if (held)
        m_writeQueue->release();
    // Books on no path but the server's descriptors that could not be
    // written anywhere are saved again at the next call (logged once).
    const bool again =
        !kept && intact && (folderGone || !QFileInfo::exists(QFileInfo(m_path).absolutePath()));
    m_writeQueue->finishBooksSave(kept && held, through, again);
    if (!again || m_writeQueue->claimWalSaveFailureLog())
        AddException(report);
    // Noted for a login once no connection holds the period.
    QStringList arguments;
    changedFileMessage(&arguments);
}

QString PeriodDb::removedWhat() const
{
    return m_writeQueue->indexRemoved() ? QStringLiteral("WAL, whose index was removed")
                                        : QStringLiteral("removed WAL");
}

bool PeriodDb::saveRemovedWal()
{
    if (m_writeQueue->walSaved())
        return true;
    // Outside a transaction, the write lock held: no commit of the server is
    // between its check and its end meanwhile (every later one is refused),
    // so every commit made is in the WAL the checkpoint reads.
    if (!sqlite3_get_autocommit(m_handle))
        return false;
    giveBackPlace();
    if (!m_writeQueue->acquire(BusyTimeoutMs))
        return false;
    if (m_writeQueue->walSaved()) {
        m_writeQueue->release();
        return true;
    }
    // The WAL this connection has open is the removed one (no connection
    // opens another meanwhile): a full checkpoint writes every frame of it
    // into the period file, which it then syncs (the connection is at
    // synchronous=FULL); the file is synced once more through the layer, so
    // that a failed sync fails the period as any does.
    // A checkpoint another connection of the server runs meanwhile (a
    // passive one, due after its commit, runs once the lock is handed on)
    // makes this one busy at once, before it copies anything: tried again
    // for up to a second, so that a posting is not told its books are not
    // written for a checkpoint of a few pages. A longer one, or a checkpoint
    // the layer holds back (the file changed, or cannot be looked at), is
    // tried again at the next call, as any failed save is.
    int frames = -1;
    int copied = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    int rc = SQLITE_BUSY;
    for (;;) {
        rc = sqlite3_wal_checkpoint_v2(m_handle, "main", SQLITE_CHECKPOINT_FULL, &frames, &copied);
        if (rc != SQLITE_BUSY || frames >= 0 || m_writeQueue->fileChanged() ||
            std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const bool whole = rc == SQLITE_OK && frames >= 0 && copied == frames && m_mainFile &&
                       m_mainFile->pMethods->xSync(m_mainFile, SQLITE_SYNC_FULL) == SQLITE_OK;
    if (whole)
        m_writeQueue->markWalSaved();
    m_writeQueue->release();
    if (whole) {
        AddException(QStringLiteral("The commits of %1 in its %2 (%3 frames) are written into the "
                                    "period file and synced; every posting acknowledged is in it")
                         .arg(m_path, removedWhat())
                         .arg(frames));
    } else if (m_writeQueue->claimWalSaveFailureLog()) {
        AddException(QStringLiteral("The commits of %1 in its %2 could not be written into the period "
                                    "file yet (checkpoint: %3, %4 of %5 frames); tried again at each call")
                         .arg(m_path, removedWhat(), QString::fromUtf8(sqlite3_errstr(rc)))
                         .arg(copied)
                         .arg(frames));
    }
    return whole;
}

} // namespace korvalis
