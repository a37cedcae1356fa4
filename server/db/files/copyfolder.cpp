/*
 * Makes and removes a private folder for a copy in the making, beside its target, but only after
 * checking that no other account could replace any folder or link on the target's path. The
 * constructor holds both the parent folder and the new folder open by descriptor and records their
 * device and inode. createFile makes the copy's file through the folder's descriptor and must come
 * before stillOurs and renameIntoPlace, which compare against the identity it records. The
 * destructor empties and removes the folder through those descriptors. Each folder made is listed
 * in a note file in the home, so that removeNotedCopyFolders can clear any that a killed server
 * left.
 */
#include "server/db/files/copyfolder.h"

#include "common/core/home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalis {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Removes the folder `path` (not followed when a link) and the files in it,
// when it is this account's.
bool removeOwnCopyFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    const QDir folder(path);
    for (const QString &name :
         folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // unlink(2) removes a link itself, never what it leads to.
        ::unlink(QFile::encodeName(folder.filePath(name)).constData());
    }
    return ::rmdir(native.constData()) == 0;
}

// The copy folders in the making, noted in the home ("ostravel.copies") for
// the next start should the server be killed meanwhile.
std::mutex g_notedMutex;
// The absolute paths of the folders made and not yet removed, guarded by g_notedMutex.
QSet<QString> g_noted;

QString noteFile()
{
    return Home::file(QStringLiteral("ostravel.copies"));
}

// Writes the note anew (a link planted at its place is replaced, never
// followed); best effort: the copies themselves do not depend on it.
void writeNote()
{
    QSaveFile note(noteFile());
    if (!note.open(QIODevice::WriteOnly))
        return;
    for (const QString &path : std::as_const(g_noted))
        note.write(QFile::encodeName(path) + '\n');
    // Only a successful commit replaces the note. After any failure the earlier note stays as it
    // was.
    note.commit();
}

void notePath(const QString &path, bool made)
{
    const std::lock_guard lock(g_notedMutex);
    if (made)
        g_noted.insert(path);
    else
        g_noted.remove(path);
    // An empty set removes the note instead of leaving an empty file, so the next start finds
    // nothing to read.
    if (g_noted.isEmpty())
        QFile::remove(noteFile());
    else
        writeNote();
}

bool ownerTrusted(const struct stat &st)
{
    // The root account counts as trusted along with this one, since it can change any folder
    // anyway.
    return st.st_uid == ::geteuid() || st.st_uid == 0;
}

// Another account may rename entries of a folder it can write in, unless
// the folder has the sticky bit.
bool othersRename(const struct stat &st)
{
    // For example, mode 0777 gives true, while 1777 (sticky, as with /tmp) and 0755 give false.
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0;
}

// Walks `path` (absolute, cleaned) from the root as the kernel would,
// following each link, and answers the first folder or link on the way that
// another account could change or replace; empty when none.
QString unsafeOnTheWay(const QString &path, int depth)
{
    // depth counts the links followed. Past 40 the path itself is answered, which makes the caller
    // refuse it.
    if (depth > 40)
        return QStringLiteral("%1 (too many symbolic links on the way)").arg(path);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    struct stat st = {};
    // The root is checked on its own because the loop starts with its children.
    if (::lstat("/", &st) != 0 || !ownerTrusted(st) || othersRename(st))
        return current;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // This avoids a double slash after the root: "/" and "home" give "/home", then "/home/x".
        const QString next =
            (current == QLatin1String("/") ? current : current + QLatin1Char('/')) + parts[i];
        if (::lstat(QFile::encodeName(next).constData(), &st) != 0)
            return QString(); // not there yet: made by the server, its own
        if (!ownerTrusted(st))
            return next;
        if (S_ISLNK(st.st_mode)) {
            // The link's owner has already passed the check above. Its target, with the rest of
            // the path appended, is walked again from the root. For example, with /a/l pointing to
            // /b, the path /a/l/c is walked as /b/c.
            QString target = QFile::symLinkTarget(next);
            if (target.isEmpty())
                return QString();
            const QStringList rest = parts.mid(i + 1);
            if (!rest.isEmpty())
                target += QLatin1Char('/') + rest.join(QLatin1Char('/'));
            return unsafeOnTheWay(QDir::cleanPath(target), depth + 1);
        }
        if (!S_ISDIR(st.st_mode))
            return QString();
        // A folder with the sticky bit, or writable only by its owner, lets no other account
        // replace its entries.
        if (othersRename(st))
            return next;
        current = next;
    }
    return QString();
}

bool sameIdentity(const struct stat &st, quint64 device, quint64 inode)
{
    return quint64(st.st_dev) == device && quint64(st.st_ino) == inode;
}

} // namespace

QString safeFolderRefusal(const QString &folder)
{
    // Cleaned so that ".", ".." and doubled slashes never become parts of the walk.
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString unsafe = unsafeOnTheWay(path, 0);
    if (unsafe.isEmpty())
        return QString();
    struct stat st = {};
    ::lstat(QFile::encodeName(unsafe).constData(), &st);
    return QStringLiteral("No copy of the books is written in %1: %2 %3, so that account could put a "
                          "folder or link of its own in place of the copy's and receive it. Choose a "
                          "folder of the server's account (or give the sticky bit to the shared folder: "
                          "chmod +t)")
        .arg(path, unsafe,
             ownerTrusted(st)
                 ? QStringLiteral("can be written in by other accounts of this machine and "
                                  "lacks the sticky bit")
                 : QStringLiteral("belongs to another account of this machine (user id %1)").arg(st.st_uid));
}

CopyFolder::CopyFolder(const QString &target)
{
    const QFileInfo info(target);
    const QString parent = info.absolutePath();
    m_target = info.fileName();
    const QString name =
        info.fileName() + QStringLiteral(".tmp-") + QUuid::createUuid().toString(QUuid::Id128);
    m_path = parent + QLatin1Char('/') + name;
    m_file = m_path + QLatin1Char('/') + info.fileName();
    // Refused before anything is opened or made, so the destructor removes nothing.
    if (const QString unsafe = safeFolderRefusal(parent); !unsafe.isEmpty()) {
        m_error = unsafe;
        return;
    }
    // The parent is held open so that mkdirat and renameat act on this folder even if its path is
    // later replaced. Its identity is checked again in renameIntoPlace.
    m_parentFd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st = {};
    if (m_parentFd < 0 || ::fstat(m_parentFd, &st) != 0) {
        m_error = QStringLiteral("cannot open the folder %1: %2").arg(parent, errnoText(errno));
        return;
    }
    m_parentDevice = quint64(st.st_dev);
    m_parentInode = quint64(st.st_ino);
    const QByteArray native = QFile::encodeName(name);
    // mkdirat fails when anything already has the name, so the folder is always new and has its
    // owner's bits alone.
    if (::mkdirat(m_parentFd, native.constData(), 0700) != 0) {
        m_error = QStringLiteral("cannot create the folder %1: %2").arg(m_path, errnoText(errno));
        return;
    }
    m_made = true;
    // Noted as soon as it exists, so a kill before the open below still leaves it listed.
    notePath(m_path, true);
    // O_NOFOLLOW fails if the name was swapped for a link, and the uid check rejects a folder that
    // is not this account's. AT_REMOVEDIR below removes only an empty folder.
    m_fd = ::openat(m_parentFd, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || st.st_uid != ::geteuid()) {
        m_error = QStringLiteral("cannot open the folder %1 it made: %2").arg(m_path, errnoText(errno));
        m_made = false;
        ::unlinkat(m_parentFd, native.constData(), AT_REMOVEDIR);
        notePath(m_path, false);
        return;
    }
    // Recorded for stillOurs, which compares the folder's path against it.
    m_device = quint64(st.st_dev);
    m_inode = quint64(st.st_ino);
}

CopyFolder::~CopyFolder()
{
    if (m_made) {
        // Emptied and removed through the folders held open: nothing put at
        // their paths meanwhile is touched.
        if (DIR *dir = ::fdopendir(::dup(m_fd))) {
            // Names are gathered first and removed afterwards, so that removing entries does not
            // disturb readdir.
            QList<QByteArray> names;
            while (const struct dirent *entry = ::readdir(dir)) {
                const QByteArray name(entry->d_name);
                if (name != "." && name != "..")
                    names.append(name);
            }
            ::closedir(dir);
            for (const QByteArray &name : std::as_const(names))
                ::unlinkat(m_fd, name.constData(), 0);
        }
        ::unlinkat(m_parentFd, QFile::encodeName(QFileInfo(m_path).fileName()).constData(), AT_REMOVEDIR);
        notePath(m_path, false);
    }
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_parentFd >= 0)
        ::close(m_parentFd);
}

bool CopyFolder::createFile(QString *why)
{
    // O_EXCL together with O_NOFOLLOW fails on anything already at the name, a link included. The
    // file gets mode 0600.
    const int fd = ::openat(m_fd, QFile::encodeName(m_target).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat st = {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        *why = QStringLiteral("cannot create %1: %2").arg(m_file, errnoText(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    // The descriptor is already closed, so from here on the file is known only by its device and
    // inode.
    m_fileDevice = quint64(st.st_dev);
    m_fileInode = quint64(st.st_ino);
    return true;
}

bool CopyFolder::stillOurs(QString *why) const
{
    struct stat st = {};
    // lstat on the path: a link put in the folder's place fails S_ISDIR or the identity check.
    if (::lstat(QFile::encodeName(m_path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        !sameIdentity(st, m_device, m_inode)) {
        *why = QStringLiteral("the folder %1 is no longer the one the server made").arg(m_path);
        return false;
    }
    // The file is checked both through its path, following links, and by name inside the held
    // folder, without following links. Both must be the regular file createFile made.
    if (::stat(QFile::encodeName(m_file).constData(), &st) != 0 ||
        !sameIdentity(st, m_fileDevice, m_fileInode) ||
        ::fstatat(m_fd, QFile::encodeName(m_target).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || !sameIdentity(st, m_fileDevice, m_fileInode)) {
        *why = QStringLiteral("the copy %1 is no longer the file the server made").arg(m_file);
        return false;
    }
    return true;
}

bool CopyFolder::renameIntoPlace(QString *why, int *error)
{
    if (!stillOurs(why))
        return false;
    struct stat st = {};
    const QString parent = QFileInfo(m_path).absolutePath();
    // The parent's path must still lead to the folder opened in the constructor, not to one put
    // there since.
    if (::stat(QFile::encodeName(parent).constData(), &st) != 0 ||
        !sameIdentity(st, m_parentDevice, m_parentInode)) {
        *why = QStringLiteral("the folder %1 is no longer the one the copy was begun in").arg(parent);
        return false;
    }
    const QByteArray name = QFile::encodeName(m_target);
    // rename(2) replaces an existing file of that name in one step.
    if (::renameat(m_fd, name.constData(), m_parentFd, name.constData()) != 0) {
        if (error)
            *error = errno;
        *why = QStringLiteral("cannot rename %1: %2").arg(m_file, errnoText(errno));
        return false;
    }
    return true;
}

bool removeCopyLeftover(const QString &path)
{
    struct stat st = {};
    // A link is not S_ISDIR, so it goes to QFile::remove.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
        return removeOwnCopyFolder(path);
    return QFile::remove(path);
}

QStringList removeNotedCopyFolders()
{
    QStringList removed;
    QFile note(noteFile());
    // When the note cannot be opened, nothing is removed and the list comes back empty.
    if (!Home::openOwnFile(note, QIODevice::ReadOnly))
        return removed;
    // The empty piece after the last newline fails the pattern below and is skipped.
    const QList<QByteArray> lines = note.readAll().split('\n');
    note.close();
    for (const QByteArray &line : lines) {
        const QString path = QFile::decodeName(line);
        // Only what a copy folder's name can be: "<name>.tmp-<32 hex>".
        static const QRegularExpression copy(QStringLiteral(R"(^/.*/[^/]+\.tmp-[0-9a-f]{32}$)"));
        if (copy.match(path).hasMatch() && removeOwnCopyFolder(path))
            removed.append(path);
    }
    // The note goes after one pass, even when some listed folders could not be removed.
    QFile::remove(noteFile());
    return removed;
}

} // namespace korvalis
