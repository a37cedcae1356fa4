#include "server/session/homelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korvalis {

HomeLock::~HomeLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString HomeLock::fileOf(const QString &home)
{
    return QDir(home).filePath(QStringLiteral("ostravel.lock"));
}

bool HomeLock::take(const QString &file, QString *error)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error =
            QStringLiteral("The lock file %1 of the home folder cannot be opened (%2): check the folder's "
                           "owner and permissions")
                .arg(file, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        QByteArray held(256, '\0');
        const ssize_t n = ::pread(fd, held.data(), held.size(), 0);
        ::close(fd);
        if (lockError != EWOULDBLOCK) {
            *error = QStringLiteral("The lock file %1 of the home folder cannot be locked (%2)")
                         .arg(file, QString::fromLocal8Bit(std::strerror(lockError)));
            return false;
        }
        held.truncate(n > 0 ? int(n) : 0);
        const QString text = QString::fromUtf8(held);
        const QString pid = QRegularExpression(QStringLiteral("pid=(\\d+)")).match(text).captured(1);
        const QString port = QRegularExpression(QStringLiteral("port=(\\d+)")).match(text).captured(1);
        *error =
            QStringLiteral("Another ostravel%1 serves the home folder %2%3 (it holds %4). Stop it before "
                           "starting another on this home, or start this one on another home with "
                           "--home DIR")
                .arg(pid.isEmpty() ? QString() : QStringLiteral(" (process %1)").arg(pid),
                     QFileInfo(file).absolutePath(),
                     port.isEmpty() ? QStringLiteral(" (it is still starting)")
                                    : QStringLiteral(" on port %1").arg(port),
                     file);
        return false;
    }
    m_fd = fd;
    write(QByteArray("pid=") + QByteArray::number(qint64(::getpid())) + '\n');
    return true;
}

void HomeLock::setPort(quint16 port)
{
    write(QByteArray("pid=") + QByteArray::number(qint64(::getpid())) + "\nport=" + QByteArray::number(port) +
          '\n');
}

void HomeLock::write(const QByteArray &text)
{
    if (m_fd < 0)
        return;
    // What a second server reads: best effort, the lock is what counts.
    if (::ftruncate(m_fd, 0) == 0 && ::pwrite(m_fd, text.constData(), size_t(text.size()), 0) < 0)
        return;
}

} // namespace korvalis
