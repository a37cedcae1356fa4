/*
 * Turns a wave path into a file: trimmed, backslashes made slashes, absolute paths kept, relative
 * ones passed to Home::file.
 */
#include "phone/core/wavefiles.h"

#include "common/core/home.h"

#include <QDir>

namespace teldrum {

QString waveFile(const QString &path)
{
    QString p = path.trimmed();
    if (p.isEmpty())
        return QString();
    p.replace(u'\\', u'/');
    if (QDir::isAbsolutePath(p))
        return p;
    return korvalis::Home::file(p);
}

} // namespace teldrum
