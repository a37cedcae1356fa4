/*
 * Keeps the process-wide home folder in g_home, guarded by g_mutex. init and setPath resolve the
 * folder, create it and store it; path() falls back to the environment on first use. file() walks
 * a relative path part by part and matches each part against the disk ignoring case. openOwnFile
 * opens the file without following links, then checks its type and owner on the open descriptor
 * before it truncates the file or changes its mode.
 */
#include "common/core/home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalis {

namespace {
std::mutex g_mutex;
QString g_home;

// A non-empty KORVALIS_HOME wins; otherwise XDG_DATA_HOME, or ~/.local/share when that is empty,
// with "/korvalis" appended.
QString defaultHome()
{
    const auto env = QProcessEnvironment::systemEnvironment();
    const QString own = env.value(QStringLiteral("KORVALIS_HOME"));
    if (!own.isEmpty())
        return own;
    QString xdg = env.value(QStringLiteral("XDG_DATA_HOME"));
    if (xdg.isEmpty())
        xdg = QDir::homePath() + QStringLiteral("/.local/share");
    return xdg + QStringLiteral("/korvalis");
}
} // namespace

// The first --home wins, as "--home DIR" or "--home=DIR" (mid(7) drops "--home="). A final
// "--home" with no value is ignored. Relative paths become absolute against the current folder.
QString Home::resolve(const QStringList &arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--home") && i + 1 < arguments.size())
            return QFileInfo(arguments.at(i + 1)).absoluteFilePath();
        if (a.startsWith(QLatin1String("--home=")))
            return QFileInfo(a.mid(7)).absoluteFilePath();
    }
    return QFileInfo(defaultHome()).absoluteFilePath();
}

bool Home::makeDir(const QString &dir)
{
    // Only folders created here are restricted; an existing folder keeps the
    // permissions its owner gave it.
    if (QFileInfo(dir).isDir())
        return true;
    // mkpath also creates missing parents, but only the last folder is set to 0700.
    if (!QDir().mkpath(dir))
        return false;
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

void Home::restrictFile(const QString &file)
{
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

// Nor is a file another account owns opened (it could have planted it while
// the home was open): it is that account's to read and change.
bool Home::openOwnFile(QFile &file, QIODevice::OpenMode mode, QString *error)
{
    const bool writes = mode & QIODevice::WriteOnly;
    int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    if (writes) {
        // ReadWrite includes the WriteOnly bit, so it takes this branch with O_RDWR. O_CREAT is
        // set only when writing, so a read-only open of a missing file fails.
        flags |= ((mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY) | O_CREAT;
        if (mode & QIODevice::Append)
            flags |= O_APPEND;
    } else {
        flags |= O_RDONLY;
    }
    const QString path = file.fileName();
    const auto fail = [&](int fd, const QString &why) {
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = QStringLiteral("Cannot open %1: %2").arg(path, why);
        return false;
    };
    // Not blocking: a pipe put in its place is refused below, not waited on.
    const int fd = ::open(QFile::encodeName(path).constData(), flags, S_IRUSR | S_IWUSR);
    // O_NOFOLLOW makes open fail with ELOOP when the last path part is a symbolic link, which
    // gives the dedicated message.
    if (fd < 0) {
        const int err = errno;
        return fail(-1, err == ELOOP ? QStringLiteral("it is a symbolic link, which is not followed")
                                     : QString::fromLocal8Bit(std::strerror(err)));
    }
    // fstat reads the descriptor, so the checks apply to the file actually opened, not to whatever
    // is at the path later.
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return fail(fd, QStringLiteral("it is not a file"));
    // Another account's file there (planted while the home was open) is
    // that account's to read and change: never read or written as ours.
    if (st.st_uid != ::geteuid())
        return fail(
            fd, QStringLiteral("it belongs to another account of this machine (user id %1)").arg(st.st_uid));
    // Cut once it is known to be ours.
    if (writes && (mode & QIODevice::Truncate) && ::ftruncate(fd, 0) != 0)
        return fail(fd, QString::fromLocal8Bit(std::strerror(errno)));
    // Blocking mode is restored before the descriptor goes to QFile, so later reads and writes
    // wait normally.
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return fail(fd, QString::fromLocal8Bit(std::strerror(errno)));
    // The mask covers the special bits too. Only writes bring the mode to 0600; a failing fchmod
    // is ignored.
    if (writes && (st.st_mode & 07777) != (S_IRUSR | S_IWUSR))
        ::fchmod(fd, S_IRUSR | S_IWUSR);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return fail(fd, file.errorString());
    return true;
}

bool Home::setPath(const QString &dir, QString *error)
{
    // cleanPath folds "." and ".." and drops a trailing slash: "/tmp/k/" is stored as "/tmp/k".
    const QString abs = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    if (!makeDir(abs)) {
        if (error)
            *error = QStringLiteral("Cannot create the home folder %1: check its parent's "
                                    "permissions, or choose another with --home DIR or "
                                    "KORVALIS_HOME.")
                         .arg(abs);
        return false;
    }
    // The folder is created outside the lock; only the assignment is guarded.
    std::lock_guard lock(g_mutex);
    g_home = abs;
    return true;
}

bool Home::init(const QStringList &arguments, QString *error)
{
    return setPath(resolve(arguments), error);
}

QString Home::path()
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_home.isEmpty())
            return g_home;
    }
    // Without init, the home is resolved from the environment alone. If it cannot be created,
    // g_home stays empty and an empty text is returned.
    setPath(resolve({}));
    std::lock_guard lock(g_mutex);
    return g_home;
}

QString Home::findNoCase(const QString &folder, const QString &name)
{
    // The exact name is tried first, so the listing is read only when that name is absent. Among
    // several case-insensitive matches, the first listed wins. With no match, the given name is
    // returned, so a new file gets that name.
    const QString exact = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(exact))
        return exact;
    const QDir d(folder);
    const QStringList entries = d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return folder + QLatin1Char('/') + e;
    }
    return exact;
}

QString Home::file(const QString &relative)
{
    QString folder = path();
    // Empty parts are dropped, and each part is looked up in the folder found for the one before:
    // "sound//bye.wav" can give "Sound/Bye.Wav".
    const QStringList parts = QDir::cleanPath(relative).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &p : parts)
        folder = findNoCase(folder, p);
    return folder;
}

QString Home::dir(const QString &relative)
{
    // An empty text signals failure. An existing folder counts as success and keeps its mode.
    const QString d = file(relative);
    return makeDir(d) ? d : QString();
}

} // namespace korvalis
