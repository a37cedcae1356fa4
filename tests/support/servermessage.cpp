#include "tests/support/servermessage.h"

#include "common/core/errorlog.h"
#include "common/ui/sharedmessages.h"
#include "platform/core/wire/client.h"

#include <QFile>
#include <QRegularExpression>

namespace korvalis::test {

namespace {

qint64 logSize()
{
    return QFile(errorLogPath()).size();
}

// The operation and operator the server puts before a refusal's detail.
const QRegularExpression &requestPrefix()
{
    static const QRegularExpression prefix(
        QStringLiteral("^[A-Za-z0-9_]+( [A-Za-z0-9_]+)? \\((operator \\d+|no operator logged in)\\): "));
    return prefix;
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
        // Message 73's text, or the detail of a refusal told with a server
        // message (logged after the request's operation and operator).
        QString logged;
        if (e.shared() == messageNumber(SharedMessage::CannotDoIt))
            logged = QString(firstEntrySince(before)).remove(requestPrefix());
        else if (e.server() > 0 && requestPrefix().match(firstEntrySince(before)).hasMatch())
            logged = QString(firstEntrySince(before)).remove(requestPrefix());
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
        return QString(firstEntrySince(before)).remove(requestPrefix());
    }
    return QString();
}

} // namespace korvalis::test
