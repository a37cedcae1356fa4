#pragma once

#include <QString>
#include <functional>

namespace korvalis {

// Compacts a period's SQLite database file in place (VACUUM). The first time
// a file is compacted, a safety copy of it is kept first as the file name
// followed by "BK" ("KORVALIS1.dbBK"): written with VACUUM INTO to a temporary
// file and renamed into place, never overwritten once it exists. When the
// safety copy cannot be made the file is not compacted.
//
// The live file is never deleted or replaced. The caller makes sure no other
// connection has the file open. Returns false, with the reason appended to
// the error log, when the file is missing, is not a database, or the copy or
// the compaction fails; true when the file was compacted.
bool CompactAndRepairAccessDB(const QString &fileName);

// When and how compactDatabase() works.
struct CompactRules
{
    // The file is compacted only when its free pages are at least this share
    // of all its pages (0: always).
    double minFreeShare = 0.0;
    // Asked while the work goes on (also while it waits for a lock); true
    // stops it at once: the file stays as it was, a half-written safety copy
    // is removed, nothing is logged.
    std::function<bool()> cancelled;
};

enum class CompactOutcome
{
    Compacted,
    NotNeeded, // fewer free pages than the rules ask for; nothing written
    Cancelled,
    Failed // logged as CompactAndRepairAccessDB logs it
};

// CompactAndRepairAccessDB() under `rules`.
CompactOutcome compactDatabase(const QString &fileName, const CompactRules &rules);

} // namespace korvalis
