#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace korvalis {

// The folder every file "beside the program" lives in (the home folder),
// with a trailing "/". New code names its files with Home::file.
QString GetApplicationPath();

// A mounted file system as FindNextCDRom sees it.
struct MountPoint
{
    QString rootPath;          // "/media/user/DISC"
    QByteArray device;         // "/dev/sr0"
    QByteArray fileSystemType; // "iso9660"
};

// The first mounted optical disc after `after`, as its mount folder with a
// trailing "/"; an empty text when there is none. Discs are looked for under
// /media and /run/media, in the order of their mount folders; pass an empty
// text to start from the first, or a result to find the next one.
QString FindNextCDRom(const QString &after = QString());

// The same over a given list of mounts.
QString FindNextCDRom(const QString &after, const QList<MountPoint> &mounts);

} // namespace korvalis
