/*
 * Gives the home folder as a path with a trailing slash, and finds mounted optical discs one after
 * another. The mount list is filtered to discs, their roots are given trailing slashes and sorted
 * as text, and the first root that sorts after the given one is returned. The one-argument
 * overload builds that list from QStorageInfo's valid, ready volumes.
 */
#include "common/core/files.h"

#include "common/core/home.h"

#include <QStorageInfo>
#include <algorithm>

namespace korvalis {

namespace {

QString withSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// Only mounts under /media/ or /run/media/ count, and then only with an iso9660 or udf file system
// (any case) or a device under /dev/sr or /dev/cdrom.
bool isOpticalDisc(const MountPoint &m)
{
    const QString root = withSlash(m.rootPath);
    if (!root.startsWith(QLatin1String("/media/")) && !root.startsWith(QLatin1String("/run/media/")))
        return false;
    const QByteArray fs = m.fileSystemType.toLower();
    return fs == "iso9660" || fs == "udf" || m.device.startsWith("/dev/sr") ||
           m.device.startsWith("/dev/cdrom");
}

} // namespace

QString GetApplicationPath()
{
    return withSlash(Home::path());
}

QString FindNextCDRom(const QString &after, const QList<MountPoint> &mounts)
{
    QStringList roots;
    for (const MountPoint &m : mounts) {
        if (isOpticalDisc(m))
            roots << withSlash(m.rootPath);
    }
    std::sort(roots.begin(), roots.end());
    // Both sides carry the slash, so "/media/u/A" and "/media/u/A/" compare equal; after
    // "/media/u/A" the next disc is, say, "/media/u/B/".
    const QString from = after.isEmpty() ? QString() : withSlash(after);
    for (const QString &root : roots) {
        if (from.isEmpty() || root > from)
            return root;
    }
    return QString();
}

QString FindNextCDRom(const QString &after)
{
    QList<MountPoint> mounts;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &v : volumes) {
        if (v.isValid() && v.isReady())
            mounts.append({v.rootPath(), v.device(), v.fileSystemType()});
    }
    return FindNextCDRom(after, mounts);
}

} // namespace korvalis
