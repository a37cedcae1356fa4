#pragma once

#include <QString>
#include <QTime>

struct sqlite3;

namespace korvalis {

class PeriodDb;

// Copies of period files: backups taken while sessions keep posting, the
// check that a file is a period database, and the names of the copies.

// A copy's file name: the prefix ("BKDB", "AccRestored"), the working date
// as 8 digits, "_", the time of day as hours, minutes and seconds joined by
// "_" without leading zeros, and ".db" ("BKDB14050315_9_5_0.db").
QString backupFileName(const QString &prefix, int workingDate, const QTime &time);

// A backup's file name: backupFileName("BKDB", …) with the number of the
// period it holds ("KORVALIS2.db" is period 2) before ".db", so that the
// folder tells the periods apart ("BKDB14050315_9_5_0_P2.db"); 0 when the
// period file has no number.
QString periodBackupFileName(int period, int workingDate, const QTime &time);

// The number in a period file's name ("…/KORVALIS2.db" → 2), 0 for none.
int periodNumber(const QString &periodFile);

// The period a file holds, as its info row says: title, dates and the
// period's identity (PeriodID; empty in a file made before periods had one).
struct PeriodTitle
{
    QString title;
    int startDate = 0;
    int endDate = 0;
    QString identity;
};

// The info row of a period file no connection writes (a backup), read as it
// lies on disk; false with the reason in *error when it cannot be read.
bool readPeriodTitle(const QString &path, PeriodTitle *period, QString *error);
// The same through a connection of the server (a period in use).
bool readPeriodTitle(PeriodDb &db, PeriodTitle *period, QString *error);

// How a backup stands to the period it would replace. Two files with an
// identity are the same period exactly when their identities are; a file
// without one (a backup taken before periods had one) is taken for the same
// period only with the very title and dates.
enum class BackupMatch
{
    SamePeriod,      // the period as it stands: same identity, title and dates
    CorrectedPeriod, // the same period file, whose title or dates were corrected since
    OtherPeriod,     // another period
};
BackupMatch matchBackup(const PeriodTitle &backup, const PeriodTitle &period);

// The stored password of operator 1 (the administrator) in a file no
// connection writes (a backup), as it lies on disk; false with the reason in
// *error when it cannot be read.
bool readAdministratorPassword(const QString &path, QString *stored, QString *error);

// Whether `path` holds a period database: it opens, passes
// PRAGMA integrity_check and has the tables info and Account. The file is
// read as it lies on disk and never written; the reason goes to *error.
bool isPeriodDatabase(const QString &path, QString *error);

// Writes a consistent copy of the database open on `source` (a snapshot of
// its last committed state, while other connections go on writing) to
// `target`: into a temporary file in a folder of the server's own beside it
// (CopyFolder: no side file of the copy is another account's), with every operator marked
// disconnected (nobody works in a copy), checked with isPeriodDatabase,
// flushed to disk, then, once every commit the snapshot holds is on disk in
// the period too (PeriodDb::answerDurable), renamed over `target` (an
// existing file of that name is replaced). On failure nothing carries the
// target's name that was not there before, and the reason goes to *error.
bool writeCheckedCopy(PeriodDb &source, const QString &target, QString *error);

// Saves the books a connection of the period `periodFile` reads (the file it
// opened and the WAL it has open) once the file at that path is no longer
// the one it opened (PeriodDb::keepBooksIfChanged). When that file is
// untouched (`intact`: only replaced at its path) and reads whole (PRAGMA
// integrity_check), a checked copy goes beside it as `target`
// (changedFileCopyPath: a free name, never one that exists), checked and flushed as writeCheckedCopy's, but a
// copy of the pages (the session's own temporary tables are no hindrance) and with no wait for the disk (the
// period has failed). A file that was cut or written over has lost the pages the server had only in it: a
// copy read through it could pass its own check with rows missing, so none is made. Then the WAL beside the
// path, when it is still the one the connection has open, goes away with its index ("-shm"), so that it is
// never applied to the file now at the path: removed after a copy, kept under the copy's name with ".wal"
// when none was made (every page written since the last checkpoint is in
// it). Answers what was done, with the paths, for the error log.
QString saveBooksOfChangedFile(sqlite3 *books, const QString &periodFile, bool intact, const QString &target);
// The path of the copy of a changed file's books (the ".db" of `target`
// above): "KORVALIS1_Saved" + the working date + the time + ".db" beside the
// period file, with "_2", "_3"... when a copy or a kept WAL of that name is
// there already.
QString changedFileCopyPath(const QString &periodFile);

// writeCheckedCopy from a file that no connection writes (a backup chosen
// for a restore), read without locks or side files.
bool writeCheckedCopyOfFile(const QString &source, const QString &target, QString *error);

// Clears every operator's presence mark in the period file `file`: nobody
// works in a copy, and no session survives a restart of the server.
bool clearPresenceMarks(const QString &file, QString *error);

// Removes from `folder` the temporary copies a killed backup (or a restore's
// safety copy) left: the folders of copies in the making (CopyFolder),
// "BKDB14050315_9_5_0.db.tmp-" or "AccRestored…" followed by 32 hex digits,
// with what is in them, and files of those names left by older versions
// with their journals ("-journal", "-wal", "-shm"); nothing else, and never a
// copy this server is writing at the moment. Answers the names removed.
QStringList removeCopyLeftovers(const QString &folder);

// Makes the renames and removals done in `folder` durable (fsync of the
// folder); false when the folder cannot be flushed.
bool syncFolder(const QString &folder);

} // namespace korvalis
