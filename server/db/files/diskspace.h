#pragma once

#include <QString>
#include <QtGlobal>

namespace korvalis {

// A disk without room for a period's writes. SQLite says only "database or
// disk is full" (SQLITE_FULL), or "disk I/O error" for a full quota or a
// WAL index it cannot grow; the server's layer over SQLite's files
// (PeriodVfs) sees every write of a period's files that the disk refused
// for want of space and reports it here. Nothing is lost by such a refusal:
// the statement or COMMIT that met it fails and its transaction is rolled
// back, and the period takes writes again as soon as there is room (unlike
// a failed sync, which stops the period).
//
//     const quint64 before = DiskSpace::refusalsOnThisThread();
//     ... serve the request ...
//     if (failed && DiskSpace::refusalsOnThisThread() != before)
//         answer DiskSpace::writeRefusedText();
namespace DiskSpace {

// A write of `file`, a file of the period `period` (its canonical path: the
// database, its WAL or its WAL index), was refused for want of space;
// `error` is the errno (ENOSPC, or EDQUOT for a full quota). Counted for the
// calling thread; the first refusal since the period last took a posting is
// logged with the room left on the disk. Called inside SQLite's frames:
// throws nothing.
void writeRefused(const QString &period, const QString &file, int error) noexcept;

// How many writes of period files the disk refused on the calling thread so
// far. Every call of a session runs on its connection's thread, and SQLite
// writes on the thread that runs the statement.
quint64 refusalsOnThisThread();

// A write of another database than a served period's (a backup being
// written into its folder) was refused for want of space: counted apart
// for the calling thread, so that the request is told which disk is full
// (the backup's, not the server's). Throws nothing.
void otherWriteRefused() noexcept;
quint64 otherRefusalsOnThisThread();

// A posting of the period file `database` is on disk: after refusals for
// want of space the disk has room again, the error log says so, and the
// next refusal is logged anew. Nothing when no refusal is standing (no look
// at the file then).
void roomAgain(const QString &database);

// The room on the disk holding `path` (a file or a folder, which need not
// exist: the nearest folder above it that exists is on the same disk) that
// an unprivileged writer may use, in bytes; -1 when it cannot be read.
qint64 freeBytes(const QString &path);

// ---- What the operator reads (messages of the server's catalogue) ----
// A request that failed because a write of it met a full disk.
QString writeRefusedText();
// A session that could not open its period because the disk is full (a
// start on a full disk): the answer of its login.
QString openRefusedText();

} // namespace DiskSpace

} // namespace korvalis
