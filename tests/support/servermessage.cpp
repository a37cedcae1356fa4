#include "tests/support/servermessage.h"

#include "common/core/errorlog.h"
#include "common/ui/sharedmessages.h"
#include "platform/core/wire/client.h"

#include <QFile>

namespace korvalis::test {

namespace {

qint64 logSize()
{
    return QFile(errorLogPath()).size();
}

// The first entry the log gained beyond its first `from` bytes (the
// failure's own: a batch's later failures come after it); empty when none.
QString firstEntrySince(qint64 from)
{
    QFile log(errorLogPath());
    if (!log.open(QIODevice::ReadOnly) || !log.seek(from))
        return QString();
    const QStringList entries =
        QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\r\n"), Qt::SkipEmptyParts);
    return entries.isEmpty() ? QString() : entries.first();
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
        const QString logged = e.shared() == messageNumber(SharedMessage::CannotDoIt) || e.server() > 0
                                   ? firstEntrySince(before)
                                   : QString();
        return logged.isEmpty() ? e.message() : logged;
    }
    return QString();
}

QString serverLogged(const std::function<void()> &f)
{
    const qint64 before = logSize();
    try {
        f();
    } catch (const ServerError &) {
        return firstEntrySince(before);
    }
    return QString();
}

} // namespace korvalis::test
