#pragma once

#include <QString>
#include <QtGlobal>

namespace korvalis {

// One server to a home: the running server holds an exclusive lock (flock)
// on the home's "ostravel.lock" for its whole life, and writes into the
// file its process id and, once it listens, its port. A second server
// started on the same home finds the lock held and does not start: it
// changes nothing of the home. The lock goes with the process (the kernel
// lets it go when the server ends or is killed), so a file left by a server
// that died stops nobody.
class HomeLock
{
public:
    HomeLock() = default;
    ~HomeLock();
    HomeLock(const HomeLock &) = delete;
    HomeLock &operator=(const HomeLock &) = delete;

    // The lock file of the home folder `home`.
    static QString fileOf(const QString &home);

    // Takes the lock on `file`. False when another server holds it (*error
    // names its process and port, and what to do) or the file cannot be
    // opened (*error says why).
    bool take(const QString &file, QString *error);
    // Notes the port the server listens on in the lock file, for the
    // message of a second server.
    void setPort(quint16 port);

private:
    void write(const QByteArray &text);

    int m_fd = -1;
};

} // namespace korvalis
