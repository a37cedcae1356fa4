#pragma once

#include <QString>

namespace korvalis {

// A WAL left beside a period file by a server that was killed is applied to
// the file by the next connection that opens it. Should the file have been
// put back from an older copy meanwhile (by hand, after the crash), the
// WAL holds pages of the newer books: applied to the older file it makes
// books that are neither, damaged. At the server's start, before any
// connection opens a period, each period file with a WAL beside it is
// checked together with it. First what ties the WAL to its file: the page
// size it was written with; the pages its index says a checkpoint copied
// into the file; the pages of its previous generation left in it past the
// current one, which the file held when the current one began. Then
// SQLite's integrity check, which compares every index with its table (the
// WAL read into a connection that never writes it into the file). A WAL
// that does not belong to its file is not applied: it is kept beside it, as
// "KORVALIS1.db-wal.notapplied-" and the time, and the file is checked
// alone. A file that fails its check (with no WAL, or without the one set
// aside) is damaged: it is not served, and a login is told so.
namespace LeftoverWal {

// Checks `database` as above; what was found and done, for the error log
// and the start's output (empty when the file and its WAL, if any, are
// whole). After a stop that was not clean (`afterUncleanStop`) a file with
// no WAL beside it is checked too: another program may have applied a WAL
// that was not its own and removed it before the start.
QString checkAtStart(const QString &database, bool afterUncleanStop = false);

// Whether the check at start found `database` damaged.
bool damaged(const QString &database);

} // namespace LeftoverWal

} // namespace korvalis
