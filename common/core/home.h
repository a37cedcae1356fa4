#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

class QFile;

namespace korvalis {

// The home folder: every file the programs keep "beside themselves" lives
// here (DB/, EmptyDB/, BK/, Sound/, error logs, Config.Ini, registry.ini,
// odbc.ini, server.key, ...).
//
// Resolution order: the --home DIR option, else $KORVALIS_HOME, else
// $XDG_DATA_HOME/korvalis (~/.local/share/korvalis).
//
// Folders are created with mode 0700 and files that hold data with 0600.
// Paths keep their case; names chosen by the system ("Bye.Wav") are found
// without regard to case.
class Home
{
public:
    // Resolves the home from the program's arguments and the environment and
    // creates it. Returns false (with a message in *error) when the folder
    // cannot be created. Call once at start-up, before any other thread runs.
    static bool init(const QStringList &arguments, QString *error = nullptr);

    // Sets the home explicitly (tests, tools). Creates it.
    static bool setPath(const QString &dir, QString *error = nullptr);

    // The absolute home folder, without a trailing slash. Resolves from the
    // environment on first use when init() was never called.
    static QString path();

    // A path inside the home. An existing entry whose name differs only in
    // letter case is returned as it is on disk; otherwise the name as given.
    static QString file(const QString &relative);

    // A sub-folder of the home, created 0700 when missing (empty on failure).
    static QString dir(const QString &relative);

    // Resolves the home from arguments/environment without creating it.
    static QString resolve(const QStringList &arguments);

    // Finds `name` inside `folder` ignoring letter case; the exact path when
    // nothing matches.
    static QString findNoCase(const QString &folder, const QString &name);

    // Creates a folder (and parents) with mode 0700.
    static bool makeDir(const QString &dir);

    // Restricts a file to its owner (0600).
    static void restrictFile(const QString &file);

    // Opens one of the programs' own files in the home (an error log, the
    // server key) as `file`, never through a symbolic link at its place: a
    // link there (ELOOP), or anything but a regular file, is not opened, so
    // a link planted in the home cannot make a program read, write, cut or
    // change the mode of a file elsewhere. A file opened for writing is its
    // owner's alone (0600). `mode` as for QFile::open (ReadOnly, WriteOnly
    // with Truncate or Append). False with the reason in *error.
    static bool openOwnFile(QFile &file, QIODevice::OpenMode mode, QString *error = nullptr);
};

} // namespace korvalis
