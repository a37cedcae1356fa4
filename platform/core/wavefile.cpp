#include "platform/core/wavefile.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

namespace korvalis {

int waveDurationMs(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = f.read(44);
    if (head.size() < 44 || !head.startsWith("RIFF"))
        return 0;
    const quint32 byteRate = qFromLittleEndian<quint32>(head.constData() + 28);
    return byteRate ? int(qMin<qint64>(f.size() * 1000 / byteRate, 60000)) : 0;
}

} // namespace korvalis
