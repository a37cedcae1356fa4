/*
 * Copies the help pages built into the program's resources into the home folder's help directory,
 * and picks the page a window opens. Installing first asks ownFolderRefusal; a non-empty answer is
 * logged, handed back and stops the copy. helpPageFor falls back to the start page, so it never
 * returns an empty path.
 */
#include "client/shell/helppages.h"

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "platform/core/homeaccess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMetaObject>
#include <QWidget>

namespace korvalis {

namespace {

const QString kShipped = QStringLiteral(":/help");

QString homeHelp(const QString &name)
{
    return Home::file(QStringLiteral("help/") + name);
}

} // namespace

int installHelpPages(QString *refused)
{
    if (const QString failure = ownFolderRefusal(QStringLiteral("help")); !failure.isEmpty()) {
        AddException(failure);
        if (refused)
            *refused = failure;
        return 0;
    }
    int copied = 0;
    QDirIterator it(kShipped, QDir::Files);
    bool folderMade = false;
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = homeHelp(it.fileName());
        if (QFile::exists(target))
            continue;
        // The folder is made once, and only when at least one page must be copied, so a home that
        // already has every page is left untouched.
        if (!folderMade) {
            QDir().mkpath(Home::file(QStringLiteral("help")));
            folderMade = true;
        }
        // Resource files are read-only; the home's copy is the user's to edit.
        if (!QFile::copy(source, target)) {
            AddException(
                QStringLiteral("Cannot copy the help page %1 into %2: check that the folder can be written")
                    .arg(it.fileName(), Home::file(QStringLiteral("help"))));
            continue;
        }
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        ++copied;
    }
    return copied;
}

QString helpStartPage()
{
    return homeHelp(QStringLiteral("Main.HTML"));
}

QString helpPageFor(const QWidget *window)
{
    if (window) {
        // section with -1 keeps what follows the last "::", so korvalis::TBackUpForm1 gives
        // TBackUpForm1.
        const QString className =
            QString::fromLatin1(window->metaObject()->className()).section(QStringLiteral("::"), -1);
        const QString page = homeHelp(className + QStringLiteral(".html"));
        if (QFile::exists(page))
            return page;
    }
    return helpStartPage();
}

} // namespace korvalis
