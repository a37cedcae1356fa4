#include "common/core/errorlog.h"

#include "common/core/home.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <mutex>

namespace korvalis {

namespace {

std::mutex g_logMutex;
QString g_logPath; // set by startErrorLog; guarded by g_logMutex

QString logNameFor(const QString &programName)
{
    return programName + QStringLiteral("Err.Txt");
}

// Caller holds g_logMutex.
QString currentPath()
{
    if (!g_logPath.isEmpty())
        return g_logPath;
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("korvalis");
    return Home::file(logNameFor(name));
}

} // namespace

bool startErrorLog(const QString &programName)
{
    const QString path = Home::file(logNameFor(programName));
    std::lock_guard lock(g_logMutex);
    g_logPath = path;
    // Never through a link planted at its place (Home::openOwnFile).
    QFile file(path);
    return Home::openOwnFile(file, QIODevice::WriteOnly | QIODevice::Truncate);
}

QString errorLogPath()
{
    std::lock_guard lock(g_logMutex);
    return currentPath();
}

void AddException(const QString &text)
{
    const QByteArray bytes = text.toUtf8() + QByteArrayLiteral("\r\r\n");
    std::lock_guard lock(g_logMutex);
    const QString path = currentPath();
    QFile file(path);
    // A log whose folder is gone (the home moved away under the program) or
    // takes no writes: the entry goes to the standard error, never lost in
    // silence.
    if (!Home::openOwnFile(file, QIODevice::WriteOnly | QIODevice::Append) ||
        file.write(bytes) != bytes.size())
        std::fprintf(stderr, "%s (the error log %s cannot be written)\n", text.toLocal8Bit().constData(),
                     QFile::encodeName(path).constData());
}

} // namespace korvalis
