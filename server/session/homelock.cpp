#include "server/session/homelock.h"

#include "common/core/errorlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace korvalis {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a lock file says: "pid=N" and "port=N" lines.
struct LockNote
{
    qint64 pid = 0;
    QString port;
};

LockNote readNote(int fd)
{
    QByteArray held(256, '\0');
    const ssize_t n = ::pread(fd, held.data(), size_t(held.size()), 0);
    held.truncate(n > 0 ? qsizetype(n) : 0);
    const QString text = QString::fromUtf8(held);
    static const QRegularExpression pid(QStringLiteral("pid=(\\d+)"));
    static const QRegularExpression port(QStringLiteral("port=(\\d+)"));
    return {pid.match(text).captured(1).toLongLong(), port.match(text).captured(1)};
}

// The lock file at its path, when it is a file (a link there is not
// followed).
LockNote noteAtPath(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st = {};
    const LockNote note = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? readNote(fd) : LockNote{};
    ::close(fd);
    return note;
}

// The process that holds the exclusive flock on the folder `folder` has
// open, from the system's table of locks; 0 when it cannot be told.
qint64 lockHolder(int folder)
{
    struct stat st = {};
    if (::fstat(folder, &st) != 0)
        return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    // "1: FLOCK  ADVISORY  WRITE 1234 08:02:131074 0 EOF" (device numbers in
    // hexadecimal, the inode in decimal); waiters' lines ("1: -> FLOCK")
    // hold nothing.
    static const QRegularExpression line(
        QStringLiteral(R"(^\d+:\s+FLOCK\s+\S+\s+WRITE\s+(\d+)\s+([0-9a-fA-F]+):([0-9a-fA-F]+):(\d+)\s)"));
    const QString table = QString::fromLatin1(locks.readAll());
    for (const QString &entry : table.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(entry);
        if (m.hasMatch() && m.captured(2).toUInt(nullptr, 16) == major(st.st_dev) &&
            m.captured(3).toUInt(nullptr, 16) == minor(st.st_dev) &&
            m.captured(4).toULongLong() == quint64(st.st_ino))
            return m.captured(1).toLongLong();
    }
    return 0;
}

// The lock file the process `pid` keeps open, read through its descriptor:
// what it wrote there even after the file was removed from the home.
LockNote noteOfProcess(qint64 pid, const QString &file)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    const QString removed = file + QStringLiteral(" (deleted)");
    for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString link = fds + QLatin1Char('/') + fd;
        const QString target = QFile::symLinkTarget(link);
        if (target != file && target != removed)
            continue;
        const int opened = ::open(QFile::encodeName(link).constData(), O_RDONLY | O_CLOEXEC);
        if (opened < 0)
            continue;
        const LockNote note = readNote(opened);
        ::close(opened);
        if (note.pid == pid)
            return note;
    }
    return {};
}

// The processes other than this one that have the file of device `device`
// and inode `inode` open, each with the path it opened it by: "process N
// (as PATH)".
QStringList openersOf(quint64 device, quint64 inode)
{
    QStringList found;
    const QString self = QString::number(qint64(::getpid()));
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : processes) {
        bool number = false;
        pid.toLongLong(&number);
        if (!number || pid == self)
            continue;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString &fd :
             QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QString link = fds + QLatin1Char('/') + fd;
            struct stat st = {};
            if (::stat(QFile::encodeName(link).constData(), &st) != 0 || quint64(st.st_dev) != device ||
                quint64(st.st_ino) != inode)
                continue;
            found << QStringLiteral("process %1 (as %2)").arg(pid, QFile::symLinkTarget(link));
            break;
        }
    }
    return found;
}

// The period files whose lock this server took or tried, by device and
// inode, with the descriptor it holds (never closed).
struct HeldFile
{
    quint64 device = 0;
    quint64 inode = 0;
    int fd = -1;
    bool locked = false;
};

std::mutex g_heldMutex;
std::vector<HeldFile> g_held;
std::vector<int> g_spare;

// The byte the lock is on: far past the pages and SQLite's own lock bytes
// (at 1 GiB), so no connection of the file meets it.
constexpr off_t kPeriodLockByte = off_t(1) << 62;

bool lockPeriodFile(int fd, int *error)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kPeriodLockByte;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return true;
    *error = errno;
    return false;
}

// Whether a descriptor of this process other than `own` has the file of
// device `device` and inode `inode` open (a connection of SQLite).
bool openElsewhereHere(int own, quint64 device, quint64 inode)
{
    const QString fds = QStringLiteral("/proc/self/fd");
    for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        bool number = false;
        if (fd.toInt(&number) == own || !number)
            continue;
        struct stat st = {};
        if (::stat(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), &st) == 0 &&
            quint64(st.st_dev) == device && quint64(st.st_ino) == inode)
            return true;
    }
    return false;
}

// Lets go of the files no path leads to any more (a period replaced by a
// restore) once no connection of the server has them open: their room on
// the disk is given back. A file still open elsewhere in the process keeps
// its descriptor, as closing it would let go of SQLite's locks on it.
void forgetRemovedFiles()
{
    for (auto it = g_held.begin(); it != g_held.end();) {
        struct stat st = {};
        if (::fstat(it->fd, &st) == 0 && st.st_nlink == 0 &&
            !openElsewhereHere(it->fd, it->device, it->inode)) {
            ::close(it->fd);
            it = g_held.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

PeriodFileLock::Result PeriodFileLock::hold(const QString &file, QString *detail)
{
    if (file.isEmpty())
        return Result::Missing;
    const QByteArray path = QFile::encodeName(QFileInfo(file).absoluteFilePath());
    struct stat st = {};
    if (::stat(path.constData(), &st) != 0) {
        if (errno == ENOENT)
            return Result::Missing;
        *detail = QStringLiteral("The period file %1 cannot be looked at to lock it (%2)")
                      .arg(file, errnoText(errno));
        return Result::Failed;
    }
    const std::lock_guard guard(g_heldMutex);
    forgetRemovedFiles();
    const auto find = [](const struct stat &of) {
        return std::find_if(g_held.begin(), g_held.end(), [&](const HeldFile &h) {
            return h.device == quint64(of.st_dev) && h.inode == quint64(of.st_ino);
        });
    };
    auto held = find(st);
    if (held == g_held.end()) {
        // Opened for writing: a write lock needs it. A file of this server
        // is its owner's to write; one it cannot write it cannot damage.
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            if (errno == ENOENT)
                return Result::Missing;
            *detail = QStringLiteral("The period file %1 cannot be opened to lock it (%2)")
                          .arg(file, errnoText(errno));
            return Result::Failed;
        }
        struct stat opened = {};
        if (::fstat(fd, &opened) != 0)
            opened = st;
        held = find(opened);
        if (held != g_held.end()) {
            // Replaced at its path between the two looks by a file this
            // server knows: the new descriptor is kept all the same.
            g_spare.push_back(fd);
        } else {
            g_held.push_back({quint64(opened.st_dev), quint64(opened.st_ino), fd, false});
            held = std::prev(g_held.end());
        }
    }
    if (held->locked)
        return Result::Held;
    int error = 0;
    if (lockPeriodFile(held->fd, &error)) {
        held->locked = true;
        return Result::Held;
    }
    if (error != EAGAIN && error != EACCES) {
        *detail = QStringLiteral("The period file %1 cannot be locked (%2): one server to a period file is "
                                 "ensured by that lock; move the file to a local Linux file system")
                      .arg(file, errnoText(error));
        return Result::Failed;
    }
    const QStringList openers = openersOf(held->device, held->inode);
    *detail = QStringLiteral("Another ostravel serves the period file %1 (it holds the lock of the file "
                             "itself%2). Two servers on the same books would damage them: stop it before "
                             "starting another, or give this home a period file of its own (a copy, not a "
                             "link to another home's)")
                  .arg(file, openers.isEmpty()
                                 ? QString()
                                 : QStringLiteral("; open in %1").arg(openers.join(QStringLiteral(", "))));
    return Result::HeldElsewhere;
}

HomeLock::~HomeLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folder >= 0)
        ::close(m_folder);
    if (m_books >= 0)
        ::close(m_books);
    for (const int fd : m_periods)
        ::close(fd);
}

QString HomeLock::fileOf(const QString &home)
{
    return QDir(home).filePath(QStringLiteral("ostravel.lock"));
}

bool HomeLock::take(const QString &home, QString *error)
{
    const QString folder = QDir(home).absolutePath();
    const QString file = fileOf(folder);
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("The home folder %1 cannot be opened to lock it (%2): check its owner and "
                                "permissions")
                     .arg(folder, errnoText(errno));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        if (lockError != EWOULDBLOCK) {
            ::close(fd);
            *error = QStringLiteral("The home folder %1 cannot be locked (%2): one server to a home is "
                                    "ensured by that lock; move the home to a local Linux file system")
                         .arg(folder, errnoText(lockError));
            return false;
        }
        // Named by its lock file when that is the holder's; else (the file
        // removed, or replaced) by the table of locks.
        const qint64 holder = lockHolder(fd);
        ::close(fd);
        LockNote note = noteAtPath(file);
        if (holder != 0 && note.pid != holder)
            note = noteOfProcess(holder, fileOf(QFileInfo(folder).canonicalFilePath()));
        const qint64 pid = holder != 0 ? holder : note.pid;
        QString where;
        if (!note.port.isEmpty())
            where = QStringLiteral(" on port %1").arg(note.port);
        else if (note.pid == 0)
            where = QStringLiteral(" (its port is not known: %1 was removed)").arg(file);
        else
            where = QStringLiteral(" (it is still starting)");
        *error = QStringLiteral("Another ostravel%1 serves the home folder %2%3 (it holds the lock of the "
                                "folder). Stop it before starting another on this home, or start this one on "
                                "another home with --home DIR")
                     .arg(pid == 0 ? QString() : QStringLiteral(" (process %1)").arg(pid), folder, where);
        return false;
    }
    m_folder = fd;
    // The note for a second server, made anew: a file a server left, or a
    // link planted in its place, is removed, never followed or written
    // into. The lock does not depend on it.
    if (::unlink(QFile::encodeName(file).constData()) != 0 && errno != ENOENT)
        AddException(
            QStringLiteral("The lock file %1 cannot be removed (%2); a second server started on this "
                           "home is refused all the same")
                .arg(file, errnoText(errno)));
    m_fd =
        ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0)
        AddException(
            QStringLiteral("The lock file %1 cannot be written (%2); a second server started on this "
                           "home is refused all the same")
                .arg(file, errnoText(errno)));
    write(QByteArray("pid=") + QByteArray::number(qint64(::getpid())) + '\n');
    return true;
}

bool HomeLock::takeBooks(const QString &books, QString *error)
{
    const QString folder = QDir(books).absolutePath();
    const QString real = QFileInfo(folder).canonicalFilePath();
    // Opened through every link on the way: the lock is on the folder the
    // files are in.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        *error = QStringLiteral("The folder of the period files %1 cannot be opened to lock it (%2): check "
                                "its owner and permissions")
                     .arg(folder, errnoText(errno));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        const qint64 holder = lockError == EWOULDBLOCK ? lockHolder(fd) : 0;
        ::close(fd);
        const QString through = real.isEmpty() || real == folder
                                    ? QString()
                                    : QStringLiteral(" (reached through %1)").arg(folder);
        if (lockError != EWOULDBLOCK) {
            *error = QStringLiteral("The folder of the period files %1%2 cannot be locked (%3): one server "
                                    "to a period's files is ensured by that lock; move the home to a local "
                                    "Linux file system")
                         .arg(real.isEmpty() ? folder : real, through, errnoText(lockError));
            return false;
        }
        *error = QStringLiteral("Another ostravel%1 serves the period files in %2%3 (it holds the lock of "
                                "that folder). Two servers on the same books would damage them: stop it "
                                "before starting another, or give this home a folder of period files of its "
                                "own (not a link to another home's)")
                     .arg(holder == 0 ? QString() : QStringLiteral(" (process %1)").arg(holder),
                          real.isEmpty() ? folder : real, through);
        return false;
    }
    m_books = fd;
    return true;
}

bool HomeLock::takePeriodFile(const QString &periodFile, QString *error)
{
    if (periodFile.isEmpty())
        return true;
    const QString named = QFileInfo(periodFile).absoluteFilePath();
    const QString real = QFileInfo(named).canonicalFilePath();
    if (real.isEmpty())
        return true;
    const QString folder = QFileInfo(real).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("The folder %1 of the period file %2 cannot be opened to lock it (%3): check "
                                "its owner and permissions")
                     .arg(folder, named, errnoText(errno));
        return false;
    }
    // A folder this server locked already (its DB folder, its home) is
    // not locked twice: a second lock of the same process would be refused.
    const auto same = [](int a, int b) {
        struct stat x = {}, y = {};
        return a >= 0 && b >= 0 && ::fstat(a, &x) == 0 && ::fstat(b, &y) == 0 && x.st_dev == y.st_dev &&
               x.st_ino == y.st_ino;
    };
    if (same(fd, m_books) || same(fd, m_folder) ||
        std::any_of(m_periods.cbegin(), m_periods.cend(), [&](int held) { return same(fd, held); })) {
        ::close(fd);
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        const qint64 holder = lockError == EWOULDBLOCK ? lockHolder(fd) : 0;
        ::close(fd);
        const QString through =
            real == named ? QString() : QStringLiteral(" (reached through %1, a link)").arg(named);
        if (lockError != EWOULDBLOCK) {
            *error =
                QStringLiteral("The folder %1 of the period file %2%3 cannot be locked (%4): one server "
                               "to a period file is ensured by that lock; move the file to a local Linux "
                               "file system")
                    .arg(folder, real, through, errnoText(lockError));
            return false;
        }
        *error = QStringLiteral("Another ostravel%1 serves the period file %2%3 (it holds the lock of its "
                                "folder %4). Two servers on the same books would damage them: stop it before "
                                "starting another, or give this home a period file of its own (not a link to "
                                "another home's)")
                     .arg(holder == 0 ? QString() : QStringLiteral(" (process %1)").arg(holder), real,
                          through, folder);
        return false;
    }
    m_periods.push_back(fd);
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
