/*
 * Makes a new folder beside a copy's target, named after the target plus ".tmp-" and a random
 * UUID, and removes it with its files when the CopyFolder ends. removeCopyLeftover clears what a
 * killed copy left: any file, but a folder only when this account owns it.
 */
#include "server/db/copyfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalis {

namespace {

// Removes the folder `path` (not followed when a link) and the files in it,
// when it is this account's.
bool removeOwnCopyFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    // lstat judges a link at the path as itself, so it fails S_ISDIR and whatever it leads to is
    // left alone.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    const QDir folder(path);
    for (const QString &name :
         folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // unlink(2) removes a link itself, never what it leads to.
        ::unlink(QFile::encodeName(folder.filePath(name)).constData());
    }
    // rmdir fails while anything is left in the folder, such as a subfolder that unlink cannot
    // remove, and the answer is then false.
    return ::rmdir(native.constData()) == 0;
}

} // namespace

CopyFolder::CopyFolder(const QString &target)
{
    const QFileInfo info(target);
    // Id128 gives 32 hex digits with no braces or dashes, so a name is "<target name>.tmp-" plus
    // those digits.
    m_path = info.absolutePath() + QLatin1Char('/') + info.fileName() + QStringLiteral(".tmp-") +
             QUuid::createUuid().toString(QUuid::Id128);
    m_file = m_path + QLatin1Char('/') + info.fileName();
    // mkdir fails with EEXIST when anything is at the path, so the folder is always new. On
    // failure m_made stays false and the destructor removes nothing.
    if (::mkdir(QFile::encodeName(m_path).constData(), 0700) != 0) {
        m_error = QStringLiteral("cannot create the folder %1: %2")
                      .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_made = true;
}

CopyFolder::~CopyFolder()
{
    if (m_made)
        removeOwnCopyFolder(m_path);
}

bool removeCopyLeftover(const QString &path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
        return removeOwnCopyFolder(path);
    return QFile::remove(path);
}

} // namespace korvalis
