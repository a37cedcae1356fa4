#pragma once

// A real small file system for the tests of a full disk: a tmpfs of a given
// size mounted on a folder for the life of the object (which needs the
// right to mount; a test skips without it), and a filler file that takes
// every byte left on it until it is removed.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testing {

class SmallDisk
{
public:
    // Mounts a tmpfs of `bytes` on `folder` (created when missing); what the
    // folder held is hidden until the object goes.
    SmallDisk(const QString &folder, qint64 bytes) : m_folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted =
            ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // False when it could not be mounted: QSKIP with skipReason().
    bool mounted() const { return m_mounted; }
    static const char *skipReason()
    {
        return "a small file system cannot be mounted here (needs the right to mount)";
    }

    // Writes the filler file until the disk refuses another byte; true when
    // it did (ENOSPC), false on any other failure.
    bool fill()
    {
        const int fd =
            ::open(QFile::encodeName(fillerPath()).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(64 * 1024, 'x');
        qint64 chunk = block.size();
        int error = 0;
        while (chunk > 0) {
            const ssize_t written = ::write(fd, block.constData(), size_t(chunk));
            if (written > 0)
                continue;
            error = errno;
            if (written < 0 && error != ENOSPC)
                break;
            chunk /= 2; // the last pages, a smaller piece at a time
        }
        ::close(fd);
        return chunk == 0 && error == ENOSPC;
    }
    // Removes the filler: the room it took is free again.
    bool makeRoom() { return QFile::remove(fillerPath()); }

private:
    QString fillerPath() const { return m_folder + QStringLiteral("/filler.bin"); }

    QString m_folder;
    bool m_mounted = false;
};

} // namespace testing
