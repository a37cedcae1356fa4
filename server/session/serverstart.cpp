#include "server/session/serverstart.h"

#include "common/core/home.h"
#include "platform/core/datasources.h"
#include "server/backup/periodbackup.h"
#include "server/db/periodfiles.h"

#include <QFileInfo>

namespace korvalis {

QStringList prepareFilesForStart()
{
    QStringList failures;
    for (const QString &file : periodFiles()) {
        QString error;
        if (!clearPresenceMarks(file, &error))
            failures.append(QStringLiteral("Cannot clear the presence marks of %1: %2").arg(file, error));
    }
    removePeriodLeftovers();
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
