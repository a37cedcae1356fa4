#include "server/session/serverstart.h"

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "platform/core/datasources.h"
#include "server/backup/periodbackup.h"
#include "server/db/files/copyfolder.h"
#include "server/db/files/leftoverwal.h"
#include "server/db/schema/periodfiles.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalis {

namespace RunningNote {

namespace {

QString noteFile()
{
    return Home::file(QStringLiteral("ostravel.running"));
}

} // namespace

bool begin()
{
    struct stat st = {};
    const bool found = ::lstat(QFile::encodeName(noteFile()).constData(), &st) == 0;
    // Made anew (never through a link planted there) and on disk before
    // anything of the books is touched: a power cut from now on is seen.
    QFile::remove(noteFile());
    QFile note(noteFile());
    if (Home::openOwnFile(note, QIODevice::WriteOnly | QIODevice::Truncate)) {
        note.write(QByteArray::number(qint64(::getpid())) + '\n');
        note.flush();
        ::fsync(note.handle());
        note.close();
    } else {
        AddException(QStringLiteral("The note %1 cannot be written: a start after a crash will not know it "
                                    "must check the period files whole")
                         .arg(noteFile()));
    }
    syncFolder(Home::path());
    return found;
}

void end()
{
    QFile::remove(noteFile());
    syncFolder(Home::path());
}

} // namespace RunningNote

QStringList prepareFilesForStart(bool afterUncleanStop)
{
    QStringList failures;
    for (const QString &file : periodFiles()) {
        // Before anything opens it (and applies a WAL left beside it).
        if (const QString told = LeftoverWal::checkAtStart(file, afterUncleanStop); !told.isEmpty())
            failures.append(told);
        if (LeftoverWal::damaged(file))
            continue;
        QString error;
        if (!clearPresenceMarks(file, &error))
            failures.append(QStringLiteral("Cannot clear the presence marks of %1: %2").arg(file, error));
    }
    removePeriodLeftovers();
    // The copy folders a killed backup or restore left wherever it wrote
    // (a stick, the folder of the backup restored).
    for (const QString &removed : removeNotedCopyFolders())
        AddException(QStringLiteral("Removed %1, left by a copy the server did not finish").arg(removed));
    QStringList folders{Home::file(QStringLiteral("BK"))};
    const QString backup = DataSources().dbq(DataSources::BackUp);
    if (!backup.isEmpty())
        folders.append(QFileInfo(backup).absolutePath());
    folders.removeDuplicates();
    for (const QString &folder : folders) {
        if (QFileInfo(folder).isDir())
            removeCopyLeftovers(folder);
    }
    return failures;
}

} // namespace korvalis
