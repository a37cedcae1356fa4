// Keeping the books of a period whose files changed under the server: the
// commits of a removed WAL written into the period file, the books of a file
// replaced, cut or carried away saved from the server's own connection.

#include "common/core/errorlog.h"
#include "server/backup/periodbackup.h"
#include "server/db/perioddb.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace korvalis {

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
    int frames = -1;
    int copied = -1;
    const int rc = sqlite3_wal_checkpoint_v2(m_handle, "main", SQLITE_CHECKPOINT_FULL, &frames, &copied);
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
