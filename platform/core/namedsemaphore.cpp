#include "platform/core/namedsemaphore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace korvalis {

namespace {

QString systemError(const QString &what, int err)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(err)));
}

// Open-file-description locks on one byte of the guard file: they belong to
// the open file (not to the process), convert atomically and are dropped by
// the system when the process ends, however it ends.
bool lockByte(int fd, short type, off_t byte, bool wait)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Byte 0 of the guard serialises the check below between processes; byte 1
// carries a shared lock of every process that uses the semaphore.
constexpr off_t kCheckByte = 0;
constexpr off_t kUsersByte = 1;

struct Guard
{
    int fd = -1;
    int handles = 0; // open NamedSemaphore objects of the name in this process
};
std::mutex g_guardMutex;
QHash<QString, Guard> g_guards; // by semaphore name

// Joins the users of `name` for one more handle of this process. The first
// handle of the process checks whether any other process uses the semaphore;
// when none does, one left behind by a process that died holding it is
// removed, so that the sem_open that follows creates a free one.
bool joinUsers(const QString &name, const QString &guardFile, QString *error)
{
    std::lock_guard lock(g_guardMutex);
    auto it = g_guards.find(name);
    if (it != g_guards.end()) {
        ++it->handles;
        return true;
    }
    const int fd = ::open(QFile::encodeName(guardFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = systemError(QStringLiteral("Cannot open the lock guard %1").arg(guardFile), errno);
        return false;
    }
    if (!lockByte(fd, F_WRLCK, kCheckByte, true)) {
        *error = systemError(QStringLiteral("Cannot lock the lock guard %1").arg(guardFile), errno);
        ::close(fd);
        return false;
    }
    bool ok = true;
    if (lockByte(fd, F_WRLCK, kUsersByte, false)) {
        // Nobody else uses the semaphore: whatever state it has is stale.
        ::sem_unlink(name.toUtf8().constData());
        ok = lockByte(fd, F_RDLCK, kUsersByte, false);
    } else {
        ok = lockByte(fd, F_RDLCK, kUsersByte, true);
    }
    if (!ok)
        *error = systemError(QStringLiteral("Cannot lock the lock guard %1").arg(guardFile), errno);
    lockByte(fd, F_UNLCK, kCheckByte, false);
    if (!ok) {
        ::close(fd);
        return false;
    }
    g_guards.insert(name, Guard{fd, 1});
    return true;
}

// Leaves the users for one handle. With the last handle of the process the
// process stops using the semaphore; when no other process uses it either,
// the name is removed from the system.
void leaveUsers(const QString &name)
{
    std::lock_guard lock(g_guardMutex);
    auto it = g_guards.find(name);
    if (it == g_guards.end() || --it->handles > 0)
        return;
    const int fd = it->fd;
    g_guards.erase(it);
    if (lockByte(fd, F_WRLCK, kCheckByte, true)) {
        if (lockByte(fd, F_WRLCK, kUsersByte, false))
            ::sem_unlink(name.toUtf8().constData());
        lockByte(fd, F_UNLCK, kCheckByte, false);
    }
    ::close(fd); // drops this process's locks on the guard
}

} // namespace

NamedSemaphore::NamedSemaphore(const QString &name, const QString &guardFile) : m_name(name)
{
    if (!joinUsers(name, guardFile, &m_error))
        return;
    sem_t *sem = ::sem_open(name.toUtf8().constData(), O_CREAT, 0600, 1);
    if (sem == SEM_FAILED) {
        m_error = systemError(QStringLiteral("Cannot open the semaphore %1").arg(name), errno);
        leaveUsers(name);
        return;
    }
    m_sem = sem;
}

NamedSemaphore::~NamedSemaphore()
{
    if (!m_sem)
        return;
    release();
    ::sem_close(m_sem);
    leaveUsers(m_name);
}

bool NamedSemaphore::acquire(int timeoutMs)
{
    if (!m_sem)
        return false;
    if (m_held)
        return true;
    int rc = 0;
    if (timeoutMs <= 0) {
        do
            rc = ::sem_trywait(m_sem);
        while (rc != 0 && errno == EINTR);
    } else {
        timespec deadline = {};
        ::clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += timeoutMs / 1000;
        deadline.tv_nsec += long(timeoutMs % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        do
            rc = ::sem_timedwait(m_sem, &deadline);
        while (rc != 0 && errno == EINTR);
    }
    if (rc != 0) {
        m_error = (errno == ETIMEDOUT || errno == EAGAIN)
                      ? QStringLiteral("The semaphore %1 stayed taken for %2 ms").arg(m_name).arg(timeoutMs)
                      : systemError(QStringLiteral("Cannot wait for the semaphore %1").arg(m_name), errno);
        return false;
    }
    m_held = true;
    return true;
}

bool NamedSemaphore::release()
{
    if (!m_held)
        return false;
    m_held = false;
    if (::sem_post(m_sem) != 0) {
        m_error = systemError(QStringLiteral("Cannot release the semaphore %1").arg(m_name), errno);
        return false;
    }
    return true;
}

QString NamedSemaphore::nameFor(const QString &base, const QString &folder)
{
    const QFileInfo info(folder);
    const QString path =
        info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QLatin1Char('/') + base + QLatin1Char('-') + QString::fromLatin1(hash);
}

} // namespace korvalis
