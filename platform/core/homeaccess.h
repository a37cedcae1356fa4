#pragma once

#include <QString>
#include <QStringList>

namespace korvalis {

// What a program found and did about the home's permissions at start.
struct HomeAccess
{
    QStringList tightened; // one line a file or folder closed to other accounts: path, old and new mode
    QString failure;       // empty, or why the program must not start: the file still open, the command
};

// Closes the home folder to every account but its owner before a program
// (the server, the telephone program) works in it: the home itself, every
// folder and file in it (DB/ and the period files, the server key, the
// settings with their maintenance prefix, the backups, the logs) and the
// period file the main data source names when it lies outside the home
// (with its -wal and -shm). Folders keep their owner's bits alone (0700 for
// a usual folder), files likewise (0600). A home copied with loose
// permissions (`cp` from a FAT stick, `chmod -R go+rX`, a network share)
// would otherwise let another local account read the books and the
// operators' hashes, or read the key and log in through the server.
//
// Symbolic links:
// - the programs' own files at the top of the home (the error logs,
//   server.key, registry.ini, odbc.ini) are never links: a link there could
//   make a program write, cut or change the mode of a file elsewhere, or
//   read a key or settings another account wrote. `failure` names it;
// - DB/ and BK/ (the books and their backups, often moved to a bigger disk
//   by a link) and every link within them are followed: what they lead to
//   is closed as the home is, when it belongs to the home's owner;
//   otherwise `failure` names the link and where it leads. A link made by
//   another account (not the owner, not root) is not followed: `failure`
//   names it;
// - the folders at the top of the home that the program itself writes in or
//   reads its prompts from (`ownFolders`: the telephone program's Messages/,
//   Sound/ and help/) are followed as DB/ and BK/ are: one made by another
//   account, or leading to a folder of another account, leaves `failure`
//   naming it, and the program writes nothing through it;
// - other links are neither followed nor changed.
// A file whose mode cannot be changed (another owner, a file system without
// modes) leaves `failure` naming it and the command that closes it.
HomeAccess tightenHomeAccess(const QStringList &ownFolders = {});

// Why a program must write nothing through its own folder `name` at the top
// of the home, nor read from it: a link there made by another account, or
// leading to a folder of another account, as tightenHomeAccess() judges the
// program's own folders (the text names the link, what it leads to and how
// to mend it). Empty when the folder is the home's own, a link of the
// owner's to a folder of the owner's, or not there yet. The client asks it
// of help/ before it writes its help pages there.
QString ownFolderRefusal(const QString &name);

// The start of a program on the home: tightenHomeAccess(), each change in
// the error log, a sentence on the error output (after "<program>: ")
// when anything was open. Answers why the program must not start; empty
// when it may. The server and the telephone program both start so; the
// telephone program names its own folders (tightenHomeAccess).
QString closeHomeToOthers(const QString &program, const QStringList &ownFolders = {});

} // namespace korvalis
