#pragma once

#include <QString>
#include <QStringList>

namespace korvalis {

// What the server found and did about the home's permissions at start.
struct HomeAccess
{
    QStringList tightened; // one line a file or folder closed to other accounts: path, old and new mode
    QString failure;       // empty, or why the server must not start: the file still open, the command
};

// Closes the home folder to every account but its owner before the server
// serves anything from it: the home itself, every folder and file in it
// (DB/ and the period files, the server key, the settings with their
// maintenance prefix, the backups, the logs) and the period file the main
// data source names when it lies outside the home (with its -wal and -shm).
// Folders keep their owner's bits alone (0700 for a usual folder), files
// likewise (0600). A home copied with loose permissions (`cp` from a FAT
// stick, `chmod -R go+rX`, a network share) would otherwise let another
// local account read the books and the operators' hashes, or read the key
// and log in through the server. Symbolic links are not followed. A file
// whose mode cannot be changed (another owner, a file system without
// modes) leaves `failure` naming it and the command that closes it; the
// server then refuses to start.
HomeAccess tightenHomeAccess();

} // namespace korvalis
