#include "platform/core/homeaccess.h"

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "platform/core/datasources.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalis {

namespace {

// The bits other accounts have on a file.
constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

// The programs' own files at the top of the home, which are never links.
const char *const kOwnFiles[] = {"ostravelErr.Txt", "teldrumErr.Txt", "korvalisErr.Txt",
                                 "server.key",      "registry.ini",   "odbc.ini"};
// The files and folders at the top of the home the programs read their key,
// settings and books from, or write in: another account's are never used.
const char *const kOwnedEntries[] = {"server.key", "registry.ini", "odbc.ini", "DB", "BK"};
// The folders of the home that hold books: the links in them are followed.
const char *const kBookFolders[] = {"DB", "BK"};

QString octal(mode_t mode)
{
    return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

QString shellQuoted(const QString &path)
{
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Names are compared without regard to letter case, as the programs find
// their files (Home::file).
template <size_t N> bool namedIn(const QString &name, const char *const (&names)[N])
{
    for (const char *n : names) {
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// What a link leads to: the books (DB/, BK/ and the links within them),
// or a folder the program writes in (ownFolders).
enum class Led
{
    Books,
    ProgramFolder,
};

// Why the link `link` of the home `home` (of the account `owner`) is not
// followed; empty when it may be. A link another account made (it could
// write in the home while the home was open) may lead to any file of the
// owner's; one leading to another account's file or folder would have the
// program keep the books there, or write and read there.
QString linkNotFollowed(const QString &home, uid_t owner, const QString &link, Led led)
{
    struct stat own = {};
    if (::lstat(QFile::encodeName(link).constData(), &own) == 0 && own.st_uid != owner && own.st_uid != 0)
        return QStringLiteral("%1 is a symbolic link made by another account of this machine (user id %2) "
                              "than the owner of the home %3: it is not followed. Remove it (rm %4), or "
                              "make it again as the home's owner if it is yours, and start again")
            .arg(link)
            .arg(own.st_uid)
            .arg(home, shellQuoted(link));
    const QString target = QFileInfo(link).canonicalFilePath();
    struct stat st = {};
    if (target.isEmpty() || ::stat(QFile::encodeName(target).constData(), &st) != 0 || st.st_uid == owner)
        return QString();
    if (led == Led::Books)
        return QStringLiteral("%1 is a symbolic link to %2, which belongs to another account of this machine "
                              "than the home %3: the books are not kept there. Move them into the home, or "
                              "give %2 to the home's owner, then start again")
            .arg(link, target, home);
    return QStringLiteral("%1 is a symbolic link to %2, which belongs to another account of this machine "
                          "(user id %4) than the home %3: the program writes nothing through it. Remove "
                          "the link (rm %5) and put the folder itself there, or give %2 to the home's "
                          "owner, then start again")
        .arg(link, target, home)
        .arg(st.st_uid)
        .arg(shellQuoted(link));
}

// The name of the account this program runs as, for a command that gives
// it a file ("chown NAME ..."); its number when it has no name.
QString ownAccountName()
{
    const uid_t self = ::geteuid();
    if (const struct passwd *pw = ::getpwuid(self); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(self);
}

// Why the program must not use `path` (the home, or a file or folder of
// its own in it; a link is judged where it leads, elsewhere): it belongs to
// another account than the one the program runs as. That account could
// have made it (a home under a shared folder, a file planted while the home
// was open), and keeps every right on it: its key, its settings, its books.
// Empty when it is the program's own, or not there.
QString foreignOwner(const QString &path, bool home)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode) ||
        st.st_uid == ::geteuid())
        return QString();
    const QString self = ownAccountName();
    const QString command =
        QStringLiteral("chown %1%2 %3")
            .arg(S_ISDIR(st.st_mode) ? QStringLiteral("-R ") : QString(), self, shellQuoted(path));
    if (home)
        return QStringLiteral("The home folder %1 belongs to another account of this machine (user id %2) "
                              "than the one this program runs as (%3, user id %4): that account could "
                              "change or replace any file of it. Start the program as that account, or, if "
                              "the home is yours, run %5 as root, then start again")
            .arg(path)
            .arg(st.st_uid)
            .arg(self)
            .arg(::geteuid())
            .arg(command);
    return QStringLiteral("%1 belongs to another account of this machine (user id %2) than the one this "
                          "program runs as (%3, user id %4): the program uses nothing of it. Remove it if "
                          "you did not put it there, or, if it is yours, run %5 as root, then start again")
        .arg(path)
        .arg(st.st_uid)
        .arg(self)
        .arg(::geteuid())
        .arg(command);
}

// The owner of the home (root when it cannot be looked at).
uid_t homeOwner(const QString &home)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(home).constData(), &st) == 0 ? st.st_uid : 0;
}

class HomeCloser
{
public:
    HomeCloser(const QString &home, const QStringList &ownFolders)
        : m_home(home), m_homeCommand(QStringLiteral("chmod -R go-rwx %1").arg(shellQuoted(home))),
          m_ownFolders(ownFolders), m_owner(homeOwner(home))
    {
    }

    HomeAccess run()
    {
        // The home and the program's own files and folders in it are its
        // own account's, before anything is changed or read.
        m_access.failure = foreignOwner(m_home, true);
        for (const char *name : kOwnedEntries) {
            if (m_access.failure.isEmpty())
                m_access.failure = foreignOwner(Home::file(QLatin1String(name)), false);
        }
        for (const QString &name : m_ownFolders) {
            if (m_access.failure.isEmpty())
                m_access.failure = foreignOwner(Home::file(name), false);
        }
        if (!m_access.failure.isEmpty())
            return m_access;
        if (tighten(m_home, m_homeCommand))
            closeFolder(m_home, false, m_homeCommand);
        // A period file of an older home named by its absolute path (read
        // once the own files are known not to be links: odbc.ini is one).
        if (m_access.failure.isEmpty()) {
            const QString period = DataSources().dbq(DataSources::Main);
            if (!period.isEmpty() &&
                !QFileInfo(period).absoluteFilePath().startsWith(m_home + QLatin1Char('/'))) {
                for (const QString &file :
                     {period, period + QStringLiteral("-wal"), period + QStringLiteral("-shm")}) {
                    if (!tighten(file, QStringLiteral("chmod go-rwx %1").arg(shellQuoted(file))))
                        break;
                }
            }
        }
        return m_access;
    }

private:
    // The folder and what it holds, without following links but those of
    // the books (`books`: the folder is DB/ or BK/ or within one).
    void closeFolder(const QString &folder, bool books, const QString &command)
    {
        m_visited.insert(QFileInfo(folder).canonicalFilePath());
        const bool top = folder == m_home;
        const QStringList entries = QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : entries) {
            if (!m_access.failure.isEmpty())
                return;
            const QString path = folder + QLatin1Char('/') + name;
            const bool bookFolder = books || (top && namedIn(name, kBookFolders));
            struct stat st = {};
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
                continue;
            if (S_ISLNK(st.st_mode)) {
                if (top && namedIn(name, kOwnFiles))
                    refuseOwnFileLink(path);
                else if (bookFolder)
                    follow(path, Led::Books);
                else if (top && m_ownFolders.contains(name, Qt::CaseInsensitive))
                    follow(path, Led::ProgramFolder);
                continue;
            }
            if (!tighten(path, command))
                return;
            if (S_ISDIR(st.st_mode))
                closeFolder(path, bookFolder, command);
        }
    }

    // What a link of the books, or of a folder the program writes in, leads
    // to, closed as the home is when it is the home owner's.
    void follow(const QString &link, Led led)
    {
        m_access.failure = linkNotFollowed(m_home, m_owner, link, led);
        if (!m_access.failure.isEmpty())
            return;
        const QString target = QFileInfo(link).canonicalFilePath();
        if (target.isEmpty() || m_visited.contains(target))
            return; // leads nowhere (the start finds the file missing), or closed already
        struct stat st = {};
        if (::stat(QFile::encodeName(target).constData(), &st) != 0)
            return;
        const QString command =
            QStringLiteral("chmod %1go-rwx %2")
                .arg(S_ISDIR(st.st_mode) ? QStringLiteral("-R ") : QString(), shellQuoted(target));
        if (!tighten(target, command))
            return;
        if (S_ISDIR(st.st_mode))
            closeFolder(target, true, command);
        else
            m_visited.insert(target);
    }

    void refuseOwnFileLink(const QString &path)
    {
        const QString target = QFileInfo(path).symLinkTarget();
        m_access.failure =
            QStringLiteral("%1 is a symbolic link (to %2): the program's own files in the home are never "
                           "reached through a link, which could lead to another account's file. Remove the "
                           "link (rm %3), put the file itself there if it is yours, and start again")
                .arg(path, target.isEmpty() ? QStringLiteral("nowhere") : target, shellQuoted(path));
    }

    // Closes one path (not a link) to other accounts; false with the
    // failure set when it stays open to them.
    bool tighten(const QString &path, const QString &command)
    {
        const QByteArray native = QFile::encodeName(path);
        struct stat st = {};
        if (::lstat(native.constData(), &st) != 0 || S_ISLNK(st.st_mode) || (st.st_mode & kOthersBits) == 0)
            return true;
        const mode_t was = st.st_mode;
        const mode_t wanted = was & (S_IRWXU | S_ISVTX);
        QString why;
        if (::chmod(native.constData(), wanted) != 0)
            why = QString::fromLocal8Bit(std::strerror(errno));
        else if (::lstat(native.constData(), &st) != 0 || (st.st_mode & kOthersBits) != 0)
            why = QStringLiteral("its file system keeps the mode %1").arg(octal(st.st_mode));
        if (!why.isEmpty()) {
            m_access.failure =
                QStringLiteral("%1 is open to other accounts of this machine (mode %4) and cannot be "
                               "closed to them (%2): run %3 as its owner, then start again")
                    .arg(path, why, command, octal(was));
            return false;
        }
        m_access.tightened.append(QStringLiteral("%1: %2 -> %3").arg(path, octal(was), octal(wanted)));
        return true;
    }

    const QString m_home;
    const QString m_homeCommand;
    const QStringList m_ownFolders;
    const uid_t m_owner;
    QSet<QString> m_visited; // folders and files of the books closed (canonical paths)
    HomeAccess m_access;
};

} // namespace

HomeAccess tightenHomeAccess(const QStringList &ownFolders)
{
    return HomeCloser(Home::path(), ownFolders).run();
}

QString ownFolderRefusal(const QString &name)
{
    const QString home = Home::path();
    const QString folder = Home::file(name);
    if (const QString foreign = foreignOwner(home, true); !foreign.isEmpty())
        return foreign;
    if (const QString foreign = foreignOwner(folder, false); !foreign.isEmpty())
        return foreign;
    struct stat st = {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return QString();
    return linkNotFollowed(home, homeOwner(home), folder, Led::ProgramFolder);
}

QString closeHomeToOthers(const QString &program, const QStringList &ownFolders)
{
    const HomeAccess access = tightenHomeAccess(ownFolders);
    for (const QString &line : access.tightened)
        AddException(QStringLiteral("Closed to other accounts: %1").arg(line));
    if (!access.tightened.isEmpty()) {
        const QString said =
            QStringLiteral("%1 files and folders of the home %2 were open to other accounts of this machine; "
                           "they are now its owner's alone (each listed in %3)")
                .arg(access.tightened.size())
                .arg(Home::path(), errorLogPath());
        std::fputs(qPrintable(program + QStringLiteral(": ") + said + QLatin1Char('\n')), stderr);
        AddException(said);
    }
    return access.failure;
}

} // namespace korvalis
