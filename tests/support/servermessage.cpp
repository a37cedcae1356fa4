#include "tests/support/servermessage.h"

#include "common/core/errorlog.h"
#include "platform/core/wire/client.h"

#include <QFile>

namespace korvalis::test {

namespace {

qint64 logSize()
{
    return QFile(errorLogPath()).size();
}

} // namespace

QString serverMessage(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ServerError &e) {
        return e.message();
    }
    return QString();
}

QString serverDetail(const std::function<void()> &f)
{
    const qint64 before = logSize();
    try {
        f();
    } catch (const ServerError &e) {
        QFile log(errorLogPath());
        if (!log.open(QIODevice::ReadOnly) || !log.seek(before))
            return e.message();
        const QString added = QString::fromUtf8(log.readAll());
        const QStringList entries = added.split(QStringLiteral("\r\r\n"), Qt::SkipEmptyParts);
        return entries.isEmpty() ? e.message() : entries.last();
    }
    return QString();
}

} // namespace korvalis::test
