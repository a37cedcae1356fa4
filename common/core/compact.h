#pragma once

#include <QString>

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

} // namespace korvalis
