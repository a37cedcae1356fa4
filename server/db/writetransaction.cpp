#include "common/core/errorlog.h"
#include "server/db/bookwrites.h"
#include "server/db/files/diskspace.h"
#include "server/db/perioddb.h"

#include <QString>
#include <chrono>
#include <sqlite3.h>

namespace korvalis {

WriteTransaction::WriteTransaction(PeriodDb &db, Durability durability)
    : m_db(db), m_durability(durability), m_spaceRefusals(DiskSpace::refusalsOnThisThread())
{
    const auto fail = [&](const QString &reason) {
        m_error = QStringLiteral("Cannot begin a write transaction on %1: %2").arg(db.path(), reason);
        end();
    };
    if (!db.handle()) {
        fail(QStringLiteral("the database is not open"));
        return;
    }
    // A period whose sync failed takes no more writes.
    if (db.hasFailed()) {
        m_error = db.failedText();
        end();
        return;
    }
    // The place kept since this connection's last Scratch transaction serves
    // the next Scratch one alone; any other gives it back before it queues,
    // the shared transaction open in it committed first.
    if (durability != Durability::Scratch)
        db.giveBackPlace();
    // The next Scratch transaction of a run: a savepoint inside the shared
    // transaction, in the place it keeps.
    if (durability == Durability::Scratch && db.m_sharedOpen) {
        if (sqlite3_get_autocommit(db.handle()) || !db.writePlace().take(db.writeQueue(), 0)) {
            // Ended without its commit: the answers resting on it must not
            // say their rows were kept.
            if (std::exchange(db.m_sharedOpen, false))
                db.m_sharedLost = QStringLiteral("The temporary rows written on %1 were lost: their "
                                                 "transaction had ended")
                                      .arg(db.path());
            fail(QStringLiteral("the shared transaction of temporary rows is no longer open"));
            return;
        }
        m_queue = db.writeQueue();
        db.m_marks.inScratch = true;
        QString reason;
        if (!db.execKept("SAVEPOINT korvalis_row", &reason)) {
            fail(reason);
            return;
        }
        m_nested = true;
        m_active = true;
        m_stampBegun = 0;
        return;
    }
    // A transaction inside another of the same connection fails at once,
    // before it would wait in the queue behind its own connection.
    if (!sqlite3_get_autocommit(db.handle())) {
        fail(QStringLiteral("cannot start a transaction within a transaction"));
        return;
    }
    // Every transaction commits without its own sync of the WAL, as at
    // NORMAL (PeriodVfs::UnsyncedCommit); a Synced one syncs the WAL
    // afterwards, once it let the queue go (waitForDisk), a Scratch one is
    // synced by the WAL timer. The connection stays at FULL, so that a
    // statement outside a WriteTransaction commits with its own sync.
    QString reason;

    const auto started = std::chrono::steady_clock::now();
    if (!db.writePlace().take(db.writeQueue(), PeriodDb::BusyTimeoutMs)) {
        fail(QString::fromUtf8(sqlite3_errstr(SQLITE_BUSY))); // "database is locked", as SQLite says
        return;
    }
    m_queue = db.writeQueue();
    // What BEGIN reads (and what the transaction reads after it) is noted
    // apart for a Scratch transaction (PeriodDb::answerDurable).
    db.m_marks.inScratch = durability == Durability::Scratch;
    // What is left of the wait, for a writer outside the queue (another
    // process, a statement outside a transaction).
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    sqlite3_busy_timeout(db.handle(), int(qMax<qint64>(1, PeriodDb::BusyTimeoutMs - waited)));
    const bool begun = db.execKept("BEGIN IMMEDIATE", &reason);
    sqlite3_busy_timeout(db.handle(), PeriodDb::BusyTimeoutMs);
    if (!begun && (sqlite3_extended_errcode(db.handle()) & 0xff) == SQLITE_BUSY) {
        // Every writer of the server waits in its queue, whose head this
        // transaction is: SQLite's lock still held after the wait is another
        // program's (a tool, a copy of the server's files being written).
        logFailureText(failureLogLine(
            QStringLiteral(
                "Cannot begin a write transaction on %1: %2 (another program holds its write lock)")
                .arg(db.path(), reason)));
        m_error = serverMessageText(ServerMessage::PeriodHeldByOtherProgram, {db.periodName()});
        end();
        return;
    }
    // A write lock refused because the period file or its WAL could be
    // opened for reading alone (the disk or the folder of the periods turned
    // read-only before this connection opened them) is told as a posting on
    // such a disk is, a login's included.
    if (!begun && (sqlite3_extended_errcode(db.handle()) & 0xff) == SQLITE_READONLY) {
        logFailureText(failureLogLine(
            QStringLiteral("Cannot begin a write transaction on %1: %2").arg(db.path(), reason)));
        m_error = serverMessageText(ServerMessage::PostingNotTakenReadOnly, {db.periodName()});
        end();
        return;
    }
    if (!begun) {
        fail(reason);
        return;
    }
    m_active = true;
    // No other writer commits while the write lock is held: the commit this
    // transaction makes is told apart from any other by the count moving
    // by one (PeriodDb::lastOwnCommit).
    m_stampBegun = PeriodVfs::indexStamp(db.handle());
}

WriteTransaction::~WriteTransaction()
{
    rollback();
}

bool WriteTransaction::commit(QString *error)
{
    return commitBeforeSync(error) && waitForDisk(error);
}

bool WriteTransaction::waitForDisk(QString *error)
{
    if (!m_commitNumber)
        return true;
    const quint64 number = std::exchange(m_commitNumber, 0);
    const std::shared_ptr<WriteQueue> queue = std::exchange(m_syncQueue, nullptr);
    QString reason;
    if (!m_db.handle()) {
        reason = QStringLiteral("the database was closed");
    } else {
        if (queue->syncThrough(number, m_db.handle(), &reason) || removedWalSaved(queue, number)) {
            // On disk in the WAL at its path, or in the period file once a
            // WAL removed meanwhile was saved (not before: the removed WAL is
            // lost at the next crash). The WAL is looked at once its sync is
            // done.
            if (m_db.m_onBooks)
                PeriodVfs::checkWal(m_db.m_mainFile);
            if (!queue->walRemoved() || queue->fileChanged() || removedWalSaved(queue, number)) {
                // A posting is on disk: the disk had room for it, unless a
                // write made along with it (a checkpoint) was refused.
                if (DiskSpace::refusalsOnThisThread() == m_spaceRefusals)
                    DiskSpace::roomAgain(m_db.path());
                return true;
            }
            reason = QStringLiteral("its WAL was removed, and its commits are not in the period file yet");
        }
        // The file changed at its path after the commit (looked at now,
        // also after a removed WAL whose save into the file found the file
        // gone or replaced): the commit is in the books the server holds, and
        // on disk once they are kept (in the moved folder, or a copy), which
        // that save may have done already.
        if (m_db.fileChanged() && queue->fileChanged()) {
            m_db.keepBooksIfChanged();
            if (queue->waitBooksKept(number, PeriodDb::BusyTimeoutMs))
                return true;
            reason =
                QStringLiteral("the file changed at its path, and the books holding the commit are not kept");
        }
    }
    AddException(QStringLiteral("A commit on %1 is in the file but not known to be on disk: %2")
                     .arg(m_db.path(), reason));
    // A commit in the books the server holds, whole, whose save elsewhere
    // has not come through yet: posted, and in the copy once it is written,
    // never told as not taken.
    const bool heldBooks = queue && queue->fileChanged() && queue->booksIntact();
    m_error = heldBooks ? serverMessageText(ServerMessage::PostedBooksNotKept, {m_db.periodName()})
              : m_db.fileChanged()
                  ? m_db.failedText()
                  : serverMessageText(m_db.diskMessage(ServerMessage::PostedNotOnDisk), {m_db.periodName()});
    if (error)
        *error = m_error;
    return false;
}

bool WriteTransaction::removedWalSaved(const std::shared_ptr<WriteQueue> &queue, quint64 number)
{
    if (!queue->walRemoved() || queue->fileChanged())
        return false;
    m_db.keepBooksIfChanged();
    return queue->walSaved() && queue->isSynced(number);
}

bool WriteTransaction::commitBeforeSync(QString *error)
{
    if (!m_active) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("Cannot commit on %1: no transaction is active").arg(m_db.path());
        if (error)
            *error = m_error;
        return false;
    }
    QString reason;
    // A Scratch transaction whose place is kept for the next one of the run
    // stays open for it, where the connection's owner settles it before any
    // answer leaves; a savepoint of the run is let go into it.
    const bool keep =
        m_durability == Durability::Scratch && m_db.m_sharesScratch && m_db.writePlace().wouldKeep();
    if (m_nested) {
        const bool released = m_db.execKept("RELEASE korvalis_row", &reason);
        m_nested = false;
        if (!released) {
            m_error = QStringLiteral("Cannot commit on %1: %2").arg(m_db.path(), reason);
            rollback();
            if (error)
                *error = m_error;
            return false;
        }
    }
    if (keep) {
        // The shared transaction's commit is chained from where its first
        // transaction took the lock.
        if (!m_db.m_sharedOpen)
            m_db.m_sharedBegun = m_stampBegun;
        m_db.m_sharedOpen = true;
        // The place is kept as decided here: looked at again in end(), a
        // bound reached meanwhile would commit the shared transaction there,
        // and a failure of that commit would not reach this call's answer.
        m_leftOpen = true;
        m_active = false;
        m_db.m_ownCommit = {};
        end();
        return true;
    }
    const bool shared = std::exchange(m_db.m_sharedOpen, false);
    const quint64 begun = shared ? m_db.m_sharedBegun : m_stampBegun;
    m_db.m_walCommitted = false;
    // Numbered before the commit is visible to anyone (see ReadMarks); the
    // lock is held, so the numbers are written in their order.
    const quint64 number = m_durability == Durability::Synced ? m_queue->reserveCommit() : 0;
    int writeError = 0;
    const bool committed = m_db.commitUnsynced(&reason, &writeError);
    const quint64 stamp = PeriodVfs::indexStamp(m_db.handle());
    // Visible now (or nothing was): recorded with the WAL index it left,
    // before the write lock goes on.
    if (number)
        m_queue->commitVisible(number, stamp);
    // The commit counter is the stamp's upper half: one more than when the
    // lock was taken, and this commit was the only one between.
    m_db.m_ownCommit = {};
    if (committed && begun && stamp && (stamp >> 32) == (begun >> 32) + 1)
        m_db.m_ownCommit = {PeriodDb::versionOfStamp(begun), PeriodDb::versionOfStamp(stamp)};
    if (committed)
        m_queue->ownCommit(begun, stamp);
    if (!committed) {
        if (number)
            m_queue->commitWritten(number, false);
        m_error = commitFailureText(m_db, reason, writeError);
        rollback();
        // The earlier calls of the run were in it: their answers must not
        // say their rows were kept.
        if (shared)
            m_db.m_sharedLost = m_error;
        if (error)
            *error = m_error;
        return false;
    }
    m_active = false;
    if (m_durability == Durability::Scratch) {
        WalSyncTimer::noteUnsynced(m_db.path());
    } else {
        // A commit that wrote nothing has nothing to sync.
        m_queue->commitWritten(number, m_db.m_walCommitted);
        if (m_db.m_walCommitted) {
            m_syncQueue = m_queue;
            m_commitNumber = number;
        }
    }
    end();
    return true;
}

void WriteTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (std::exchange(m_nested, false)) {
        // This call's rows alone: the run's earlier rows stay in the shared
        // transaction, whose books' writes were checked already. A failed
        // statement may have ended the whole transaction: the earlier rows
        // went with it.
        if (BookWrites *books = m_db.bookWrites())
            books->clear();
        QString reason;
        // One statement each: the connection runs one at a time.
        if (!m_db.handle() || sqlite3_get_autocommit(m_db.handle()) ||
            !m_db.execKept("ROLLBACK TO korvalis_row", &reason) ||
            !m_db.execKept("RELEASE korvalis_row", &reason)) {
            if (m_db.handle() && !sqlite3_get_autocommit(m_db.handle()))
                m_db.execKept("ROLLBACK");
            if (std::exchange(m_db.m_sharedOpen, false))
                m_db.m_sharedLost =
                    DiskSpace::refusalsOnThisThread() != m_spaceRefusals
                        ? DiskSpace::writeRefusedText()
                        : QStringLiteral("The temporary rows written on %1 before a failed call were rolled "
                                         "back with it (%2)")
                              .arg(m_db.path(), reason.isEmpty() ? QStringLiteral("SQLite ended the "
                                                                                  "transaction")
                                                                 : reason);
        }
        end();
        return;
    }
    // A failed statement may have ended the transaction already.
    if (m_db.handle() && !sqlite3_get_autocommit(m_db.handle()))
        m_db.execKept("ROLLBACK");
    end();
}

bool PeriodDb::settleShared()
{
    if (!std::exchange(m_sharedOpen, false))
        return true;
    QString reason;
    bool committed = false;
    int writeError = 0;
    if (m_handle && !sqlite3_get_autocommit(m_handle)) {
        // Temporary rows: no sync of their own (WalSyncTimer), and the look
        // at the file their calls made stands (beforeCommit).
        m_marks.inScratch = true;
        committed = commitUnsynced(&reason, &writeError);
        m_marks.inScratch = false;
    } else {
        reason = QStringLiteral("the transaction had ended");
    }
    if (committed) {
        if (m_writeQueue)
            m_writeQueue->ownCommit(m_sharedBegun, PeriodVfs::indexStamp(m_handle));
        WalSyncTimer::noteUnsynced(m_path);
        return true;
    }
    m_sharedLost = WriteTransaction::commitFailureText(*this, reason, writeError);
    if (m_handle && !sqlite3_get_autocommit(m_handle))
        execKept("ROLLBACK");
    return false;
}

bool PeriodDb::commitUnsynced(QString *reason, int *writeError)
{
    PeriodVfs::clearWriteError();
    bool committed = false;
    {
        const PeriodVfs::UnsyncedCommit unsynced;
        committed = execKept("COMMIT", reason);
    }
    *writeError = PeriodVfs::lastWriteError();
    return committed;
}

QString WriteTransaction::commitFailureText(PeriodDb &db, const QString &reason, int writeError)
{
    QString text = QStringLiteral("Cannot commit on %1: %2").arg(db.path(), reason);
    // What the disk refused, told as such: SQLite says "disk I/O error"
    // for a disk turned read-only, the layer kept the write's errno.
    const int code = db.handle() ? sqlite3_extended_errcode(db.handle()) & 0xff : 0;
    const bool readOnly =
        code == SQLITE_READONLY || writeError == EROFS || writeError == EACCES || writeError == EPERM;
    if (readOnly || code == SQLITE_FULL || WriteQueue::isNoSpace(writeError)) {
        logFailureText(failureLogLine(text));
        text = readOnly ? serverMessageText(ServerMessage::PostingNotTakenReadOnly, {db.periodName()})
                        : DiskSpace::writeRefusedText();
    }
    return text;
}

void WriteTransaction::end()
{
    if (m_queue) {
        // Kept for the next Scratch transaction of the connection while its
        // owner lets it and the place has not served its share; else handed
        // on, the shared transaction open in it committed first.
        const bool keep = m_durability == Durability::Scratch && m_db.handle() &&
                          (std::exchange(m_leftOpen, false) || m_db.writePlace().wouldKeep());
        if (!keep)
            m_db.settleShared();
        m_db.writePlace().keepOrHandOn(keep);
        m_queue.reset();
    }
    m_db.m_marks.inScratch = false;
    // A checkpoint the commit left due, once the other writers may go on;
    // where the owner of the connection runs it once its answers have left
    // (setChecksAfterAnswers), not in this call's answer.
    if (!m_db.writePlace().kept() && !m_db.m_checksAfterAnswers)
        m_db.checkpointIfDue();
}

} // namespace korvalis
