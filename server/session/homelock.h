#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

namespace korvalis {

// One server to a home: the running server holds an exclusive lock (flock)
// on the home folder itself for its whole life. Removing or replacing a
// file of the home takes nothing away from it: the lock is on the folder's
// inode, whatever path (a link, a bind mount, a relative path) names it. A
// second server started on the same home finds the lock held and does not
// start: it changes nothing of the home. The lock goes with the process (the
// kernel lets it go when the server ends or is killed), so nothing a dead
// server left stops anybody.
//
// Beside it the server keeps "ostravel.lock" in the home, with its process
// id and, once it listens, its port, for the message of a second server.
// The file is made anew by the server that holds the lock (never followed
// when a link was planted there); a second server names the holder from it,
// or, when the file was removed or is not the holder's, from the system's
// table of locks and the file the holder still has open.
class HomeLock
{
public:
    HomeLock() = default;
    ~HomeLock();
    HomeLock(const HomeLock &) = delete;
    HomeLock &operator=(const HomeLock &) = delete;

    // The lock file of the home folder `home`.
    static QString fileOf(const QString &home);

    // Takes the lock of the home folder `home`. False when another server
    // holds it (*error names its process and port, and what to do) or the
    // folder cannot be locked (*error says why).
    bool take(const QString &home, QString *error);
    // Takes the same lock on the folder of the period files `books` leads
    // to (a link to another home's folder followed): one server to a
    // period's files, whatever home names them. Nothing to lock when the
    // folder is missing (the start tells that of the period file). False
    // when another server holds it (*error names its process, the folder
    // and what to do) or it cannot be locked.
    bool takeBooks(const QString &books, QString *error);
    // Takes the same lock on the folder the period file `periodFile` really
    // lies in, its own links resolved, when that is neither the home's nor
    // the folder of its period files (a period file that is a link to
    // another home's, a data source naming a file elsewhere): one server to
    // a period file, whatever path leads to it. Nothing to lock when the
    // file is missing. False when another server holds it (*error names its
    // process, the file the path leads to and what to do) or it cannot be
    // locked.
    bool takePeriodFile(const QString &periodFile, QString *error);
    // Notes the port the server listens on in the lock file, for the
    // message of a second server.
    void setPort(quint16 port);

private:
    void write(const QByteArray &text);

    int m_folder = -1;          // the home folder, locked
    int m_books = -1;           // the folder of the period files, locked
    std::vector<int> m_periods; // the real folders of period files, when others, locked
    int m_fd = -1;              // the lock file, written
};

// One server to a period file by any path, hard links included: the server
// holds a write lock on the file itself (an open file description lock, on
// the inode every path of the file shares) from the start, or from the
// first login on a period file made later, to its end. The lock lies far
// past any byte SQLite locks, so it hinders none of the file's own
// connections (the telephone program's included). A descriptor it is held
// by is closed only once no path leads to its file any more (a period
// replaced by a restore) and no other descriptor of the process has it
// open: closing a descriptor of a file would let go of the locks SQLite
// holds on it in this process.
class PeriodFileLock
{
public:
    enum class Result
    {
        Held,          // this server holds the file's lock (now or before)
        Missing,       // no file at the path: nothing to lock
        HeldElsewhere, // another process holds it: another server serves the file
        Failed,        // the file cannot be opened or locked (*detail says why)
    };
    // Takes (or finds taken) the lock of the file `file` leads to. On
    // HeldElsewhere and Failed *detail says, in English, which file, which
    // process and by which path it holds it, or why it cannot be locked.
    static Result hold(const QString &file, QString *detail);
};

} // namespace korvalis
