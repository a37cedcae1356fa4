#pragma once

#include <QString>
#include <semaphore.h>

namespace korvalis {

// A machine-wide binary semaphore: a POSIX named semaphore with count 1 when
// free and 0 when taken, shared by every process that opens the same name.
//
// Each object is one handle. A handle releases only what it acquired, so the
// count never rises above 1 and a waiter that timed out can never let a third
// party in by releasing a lock it does not hold. An object destroyed while it
// holds the semaphore releases it.
//
// A POSIX named semaphore outlives the processes that use it, so a process
// killed while holding it would leave it taken for good. A guard file records
// which processes use the semaphore: each holds a shared lock on it while it
// has handles open, and the system drops that lock when the process ends,
// however it ends. The first process to open the name when no other process
// uses it starts from a fresh, free semaphore; the last one to close its
// handles removes the name.
//
// Objects may be used from any thread, one thread at a time per object.
class NamedSemaphore
{
public:
    // Opens `name` (a POSIX semaphore name: "/" followed by up to 250
    // characters without "/"), creating it free when missing. `guardFile` is
    // the guard described above, one file per semaphore name. On failure
    // isOpen() is false and error() tells why; acquire() then fails at once.
    NamedSemaphore(const QString &name, const QString &guardFile);
    ~NamedSemaphore();
    NamedSemaphore(const NamedSemaphore &) = delete;
    NamedSemaphore &operator=(const NamedSemaphore &) = delete;

    bool isOpen() const { return m_sem != nullptr; }
    QString error() const { return m_error; }
    QString name() const { return m_name; }

    // Waits up to timeoutMs (0: only tries) for the semaphore. True when this
    // handle took it; false after the time-out or on an error (error() tells
    // which). A handle that holds it already answers true at once.
    bool acquire(int timeoutMs);

    // Whether this handle holds the semaphore.
    bool held() const { return m_held; }

    // Gives the semaphore back when this handle holds it. False, and nothing
    // is released, when it does not.
    bool release();

    // A semaphore name for `base` that is private to one folder (a home):
    // "/<base>-" followed by 16 hex digits of a hash of the folder's absolute
    // path, so that two homes on one machine never share a lock.
    static QString nameFor(const QString &base, const QString &folder);

private:
    QString m_name;
    QString m_error;
    sem_t *m_sem = nullptr;
    bool m_held = false;
};

} // namespace korvalis
