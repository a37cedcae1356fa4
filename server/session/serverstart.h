#pragma once

#include <QStringList>

namespace korvalis {

// What the server puts right on its files when it starts, before it listens:
// - a period file with a WAL left beside it (a crash) is checked with it
//   first: a WAL that does not belong to it is set aside, a damaged file is
//   not served (LeftoverWal); after a stop that was not clean
//   (`afterUncleanStop`, RunningNote) every period file is checked whole,
//   WAL or none: another program may have applied and removed the WAL
//   meanwhile (an administrator looking with the sqlite3 shell);
// - no session survives a restart, so every operator's presence mark in the
//   period files of DB/ is cleared (a login is not refused as "already
//   connected" for an operator who was working when the server stopped);
// - the temporary copies a killed backup, restore or new period left are
//   removed, by their exact names only: in DB/, in the home's BK/ folder and
//   in the folder of the backup data source, and the copy folders noted in
//   the home wherever they are (removeNotedCopyFolders).
// Answers one line per file it could not put right, for the error log.
QStringList prepareFilesForStart(bool afterUncleanStop);

// The server's note to itself that it is running ("ostravel.running" in the
// home): made at the start, removed at a clean stop. Found at the start, it
// tells of a server that was killed, or of a machine that lost its power.
namespace RunningNote {

// Makes the note; whether one was there already (the last stop was not
// clean).
bool begin();
// Removes the note: the stop is clean.
void end();

} // namespace RunningNote

} // namespace korvalis
