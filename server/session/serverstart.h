#pragma once

#include <QStringList>

namespace korvalis {

// What the server puts right on its files when it starts, before it listens:
// - a period file with a WAL left beside it (a crash) is checked with it
//   first: a WAL that does not belong to it is set aside, a damaged file is
//   not served (LeftoverWal);
// - no session survives a restart, so every operator's presence mark in the
//   period files of DB/ is cleared (a login is not refused as "already
//   connected" for an operator who was working when the server stopped);
// - the temporary copies a killed backup, restore or new period left are
//   removed, by their exact names only: in DB/, in the home's BK/ folder and
//   in the folder of the backup data source.
// Answers one line per file it could not put right, for the error log.
QStringList prepareFilesForStart();

} // namespace korvalis
