/*
 * Removes group and other permission bits from the home folder and every entry beneath it. It then
 * does the same for the main data source file and its -wal and -shm companions when that file lies
 * outside the home. One helper does the work for each path: it looks at the path without following
 * links, clears the bits with chmod, and looks again. It then records either a line in `tightened`
 * or a `failure` that names a shell command. The first failure ends the walk.
 */
#include "server/session/homeaccess.h"

#include "common/core/home.h"
#include "platform/core/datasources.h"

#include <QDirIterator>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace korvalis {

namespace {

// The bits other accounts have on a file.
constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

QString octal(mode_t mode)
{
    // Keeps only the permission, setuid/setgid and sticky bits and pads the result to four octal
    // digits; a regular file of mode 0100755 prints as "0755".
    return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

QString shellQuoted(const QString &path)
{
    QString quoted = path;
    // Each single quote becomes '\'' so the path fits inside one pair of quotes; a'b prints as
    // 'a'\''b'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Closes one path to other accounts; false with `failure` set when it stays
// open to them.
bool tighten(const QString &path, const QString &command, HomeAccess &access)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    // A path that cannot be looked at, a link, or one already closed counts as done.
    if (::lstat(native.constData(), &st) != 0 || S_ISLNK(st.st_mode) || (st.st_mode & kOthersBits) == 0)
        return true;
    const mode_t was = st.st_mode;
    // Only owner bits and sticky survive; 02775 becomes 0700.
    const mode_t wanted = was & (S_IRWXU | S_ISVTX);
    QString why;
    if (::chmod(native.constData(), wanted) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else if (::lstat(native.constData(), &st) != 0 || (st.st_mode & kOthersBits) != 0)
        why = QStringLiteral("its file system keeps the mode %1").arg(octal(st.st_mode));
    if (!why.isEmpty()) {
        access.failure =
            QStringLiteral("%1 is open to other accounts of this machine (mode %4) and cannot be "
                           "closed to them (%2): run %3 as its owner, then start the server again")
                .arg(path, why, command, octal(was));
        return false;
    }
    access.tightened.append(QStringLiteral("%1: %2 -> %3").arg(path, octal(was), octal(wanted)));
    return true;
}

} // namespace

HomeAccess tightenHomeAccess()
{
    HomeAccess access;
    const QString home = Home::path();
    const QString homeCommand = QStringLiteral("chmod -R go-rwx %1").arg(shellQuoted(home));
    if (!tighten(home, homeCommand, access))
        return access;
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (!tighten(it.next(), homeCommand, access))
            return access;
    }
    // A period file of an older home named by its absolute path.
    const QString period = DataSources().dbq(DataSources::Main);
    // The trailing slash keeps a sibling such as /x/home2 from counting as inside /x/home.
    if (!period.isEmpty() && !QFileInfo(period).absoluteFilePath().startsWith(home + QLatin1Char('/'))) {
        for (const QString &file :
             {period, period + QStringLiteral("-wal"), period + QStringLiteral("-shm")}) {
            if (!tighten(file, QStringLiteral("chmod go-rwx %1").arg(shellQuoted(file)), access))
                return access;
        }
    }
    return access;
}

} // namespace korvalis
