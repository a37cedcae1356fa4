// Ostravel, the application server: owns the period database and serves one
// session per client connection on the loopback interface.

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/core/jalali.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/datasources.h"
#include "platform/core/homeaccess.h"
#include "platform/core/registry.h"
#include "platform/core/serverkey.h"
#include "platform/core/stopsignals.h"
#include "platform/core/wire/server.h"
#include "platform/ui/sound.h"
#include "server/db/schema/periodfiles.h"
#include "server/db/schema/template.h"
#include "server/session/homelock.h"
#include "server/session/periodcompactor.h"
#include "server/session/serverlimits.h"
#include "server/session/serverstart.h"
#include "server/session/serverstate.h"
#include "server/session/sessionhandler.h"
#include "server/session/stopdeadline.h"
#include "server/session/tkorvalis.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

using namespace korvalis;

namespace {

void printLine(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

int failWith(const QString &text)
{
    std::fputs(qPrintable(QStringLiteral("ostravel: ") + text + QLatin1Char('\n')), stderr);
    AddException(text);
    return 1;
}

// Said at start on the error output and in the error log; the server goes on.
void warn(const QString &text)
{
    std::fputs(qPrintable(QStringLiteral("ostravel: ") + text + QLatin1Char('\n')), stderr);
    AddException(text);
}

bool hasDisplay(const QStringList &args)
{
    if (args.contains(QLatin1String("--headless")) || args.contains(QLatin1String("--make-template")))
        return false;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return platform != "offscreen" && platform != "minimal";
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

// A home with books never starts on a period file made anew in place of
// one it lost: when the main data source names a period file that is not
// there, the server does not start, and says what is missing and where a
// backup of it would be restored.
bool periodFilePresent(QString *error)
{
    DataSources sources;
    const QString named = sources.dbq(DataSources::Main);
    struct stat st = {};
    if (named.isEmpty() || ::stat(QFile::encodeName(named).constData(), &st) == 0)
        return true;
    const int lookError = errno;
    const QString backups = sources.dbq(DataSources::BackUp).isEmpty()
                                ? Home::file(QStringLiteral("BK"))
                                : QFileInfo(sources.dbq(DataSources::BackUp)).absolutePath();
    if (lookError != ENOENT) {
        *error = QStringLiteral("The period file %1, named by the DBQ line of [%2] in %3, cannot be reached "
                                "(%4). The server does not start without it; give the server access to its "
                                "folder and start it again")
                     .arg(named, DataSources::Main, sources.file(),
                          QString::fromLocal8Bit(std::strerror(lookError)));
        return false;
    }
    *error = QStringLiteral("The period file %1, named by the DBQ line of [%2] in %3, is missing. The server "
                            "does not start on a home that lost a period file (it would not make an empty "
                            "one in its place): restore the file from a backup (the backups are in %4 unless "
                            "kept elsewhere) into %5 under the name %6, and start the server again")
                 .arg(named, DataSources::Main, sources.file(), backups, QFileInfo(named).absolutePath(),
                      QFileInfo(named).fileName());
    return false;
}

// The main data source names the period file to open; on a fresh home the
// template and a first period for the current year are made first. The
// telephone program's source "Veltraxon4" names the same file unless it
// was set by hand to another.
bool ensureDatabase(QString *error)
{
    DataSources sources;
    const QString current = sources.dbq(DataSources::Main);
    if (!current.isEmpty() && QFileInfo::exists(current)) {
        // A file that cannot be written leaves the telephone program's
        // source as it was; the server itself needs no change of it.
        QString why;
        if (!sources.setPeriodInUse(current, &why))
            AddException(why);
        return true;
    }
    const QString adminPassword = Registry().readString(ServerKeys::Server, ServerKeys::FirstAdminPassword);
    const int year = ReadDate() / 10000;
    QString path;
    if (!ensureFirstPeriod(QStringLiteral("سال مالي %1").arg(year), year * 10000 + 101,
                           year * 10000 + 1200 + jalaliMonthDays(year, 12), adminPassword, &path, error))
        return false;
    if (path.isEmpty()) {
        // A period file exists already: take the first one.
        const QStringList files = QDir(Home::dir(QStringLiteral("DB"))).entryList(QDir::Files, QDir::Name);
        for (const QString &f : files) {
            if (isPeriodFileName(f)) {
                path = Home::file(QStringLiteral("DB/") + f);
                break;
            }
        }
    }
    if (path.isEmpty()) {
        *error = QStringLiteral("No period file in %1").arg(Home::file(QStringLiteral("DB")));
        return false;
    }
    if (!sources.setPeriodInUse(path, error))
        return false;
    if (sources.dbq(DataSources::BackUp).isEmpty())
        sources.setDbq(DataSources::BackUp, Home::file(QStringLiteral("BK/KORVALIS.db")), nullptr);
    return true;
}

// One server to a home, and to the period files it serves (its DB folder,
// wherever a link leads): a second one started on a served home, or on
// another home whose DB is the same folder, stops here, before it reads or
// changes anything of it.
bool lockHome(HomeLock &lock, QString *error)
{
    return lock.take(Home::path(), error) && lock.takeBooks(Home::dir(QStringLiteral("DB")), error);
}

QIcon trayIcon()
{
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1f, 0x5f, 0x8b));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(4, 4, 56, 56, 12, 12);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(40);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("K"));
    return QIcon(pm);
}

} // namespace

int main(int argc, char *argv[])
{
    // Every file and folder the server makes (periods, backups and their
    // temporary files and journals, safety copies, logs, folders) is its
    // owner's alone from the moment it exists.
    ::umask(077);
    QStringList rawArgs;
    for (int i = 0; i < argc; ++i)
        rawArgs << QString::fromLocal8Bit(argv[i]);
    const bool gui = hasDisplay(rawArgs);
    std::unique_ptr<QCoreApplication> app;
    if (gui)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Korvalis(Server)"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Ostravel, the Korvalis application server."));
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("home"), QStringLiteral("Home folder of the suite's files."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("headless"), QStringLiteral("Run without a notification-area icon.")});
    parser.addOption({QStringLiteral("port"),
                      QStringLiteral("Port on 127.0.0.1 (default: the ServerPort setting)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("make-template"),
                      QStringLiteral("Write a fresh empty database template KORVALIS.db into DIR and exit."),
                      QStringLiteral("DIR")});
    parser.process(*app);

    QString error;
    if (!Home::init(app->arguments(), &error))
        return failWith(error);
    startErrorLog(QStringLiteral("ostravel"));

    if (parser.isSet(QStringLiteral("make-template"))) {
        const QString dir = parser.value(QStringLiteral("make-template"));
        const QString adminPassword =
            Registry().readString(ServerKeys::Server, ServerKeys::FirstAdminPassword);
        if (!makeTemplate(dir, adminPassword, &error))
            return failWith(error);
        printLine(QStringLiteral("Template written: %1/%2")
                      .arg(QFileInfo(dir).absoluteFilePath(), templateFileName()));
        return 0;
    }

    HomeLock homeLock;
    if (!lockHome(homeLock, &error))
        return failWith(error);
    // Before anything is served from the home: what other accounts of the
    // machine could read or write in it is closed to them (the same start
    // as the telephone program's).
    if (const QString failure = closeHomeToOthers(QStringLiteral("ostravel")); !failure.isEmpty())
        return failWith(failure);

    ServerState::ServerWorkingDate = ReadDate();
    ServerState::ActiveUserCount = 0;

    if (!periodFilePresent(&error))
        return failWith(error);
    if (!ensureDatabase(&error)) {
        // A full disk is said as such: no file or setting is at fault then.
        const QString full = diskFullReason(Home::file(QStringLiteral("DB")));
        if (!full.isEmpty())
            return failWith(error + QStringLiteral(". ") + full +
                            QStringLiteral(": make room on it and start the server again"));
        return failWith(error +
                        QStringLiteral(" (fix the file or the DBQ line of %1)").arg(DataSources().file()));
    }

    // The period files' own folders, their links resolved, before anything
    // reads or changes them: a period file that is a link to another home's
    // is not served by two servers.
    for (const QString &file : QStringList{DataSources().dbq(DataSources::Main)} + periodFiles()) {
        if (!homeLock.takePeriodFile(file, &error))
            return failWith(error);
        // The file itself, whatever other path (a hard link) leads to it.
        switch (PeriodFileLock::hold(file, &error)) {
        case PeriodFileLock::Result::HeldElsewhere:
            return failWith(error);
        case PeriodFileLock::Result::Failed:
            AddException(error);
            break;
        case PeriodFileLock::Result::Held:
        case PeriodFileLock::Result::Missing:
            break;
        }
    }

    // A start after a server that was killed (or a machine that lost its
    // power) checks every period file whole before it serves it.
    const bool afterUncleanStop = RunningNote::begin();
    for (const QString &failure : prepareFilesForStart(afterUncleanStop))
        AddException(failure);

    // A disk without room: the server serves, and every login is answered
    // with the full disk until room is made; said at start too.
    if (const QString full = diskFullReason(periodFolder()); !full.isEmpty())
        warn(full + QStringLiteral(": until room is made on it no operator can log in or post"));

    // A data source naming a file outside the home (an odbc.ini written with
    // absolute paths, copied with its home) works on another home's books.
    for (const QString &outside : DataSources().outsideFolder()) {
        warn(QStringLiteral("Warning: the data source %1 of %2 lies outside the home folder %3; this server "
                            "works on that file, not on one of this home")
                 .arg(outside, DataSources().file(), Home::path()));
    }

    const QByteArray key = loadOrCreateServerKey(serverKeyPath(), &error);
    if (key.isEmpty())
        return failWith(error);

    quint16 port = serverPortSetting();
    if (parser.isSet(QStringLiteral("port"))) {
        bool ok = false;
        const uint p = parser.value(QStringLiteral("port")).toUInt(&ok);
        if (!ok || p > 65535)
            return failWith(QStringLiteral("--port takes a number from 0 to 65535, not \"%1\"")
                                .arg(parser.value(QStringLiteral("port"))));
        port = quint16(p);
    }

    // Beyond the cap a new connection is refused with an error frame; the
    // cap never goes past what the open-files limit allows.
    const int wantedCap = Registry().readInteger(ServerKeys::Server, ServerKeys::MaxConnections,
                                                 WireServer::kDefaultMaxConnections);
    qint64 filesLimit = 0;
    const int cap = honouredConnectionCap(std::max(wantedCap, 1), &filesLimit);
    if (cap < wantedCap)
        AddException(QStringLiteral("The open-files limit %1 allows %2 connections, fewer than the %3 of "
                                    "MaxConnections in [Korvalis\\Server] of %4")
                         .arg(filesLimit)
                         .arg(cap)
                         .arg(wantedCap)
                         .arg(Registry().file()));

    // Declared before the server: it ends the process should stopping the
    // server (its destructor included) outlast the deadline.
    StopDeadline stopDeadline(std::chrono::seconds(5));
    WireServer server(key, makeServerSession);
    server.setMaxConnections(cap);
    if (!server.listen(port, &error))
        return failWith(error + QStringLiteral(" (choose another port with --port N or the ServerPort value "
                                               "of [Korvalis\\Other] in %1)")
                                    .arg(Registry().file()));

    homeLock.setPort(server.serverPort());
    printLine(QStringLiteral("Ostravel listening on 127.0.0.1:%1").arg(server.serverPort()));
    printLine(QStringLiteral("Home folder: %1").arg(Home::path()));
    printLine(QStringLiteral("Database:    %1").arg(DataSources().dbq(DataSources::Main)));
    printLine(QStringLiteral("Error log:   %1").arg(errorLogPath()));
    printLine(QStringLiteral("Connections: at most %1 (open-files limit %2)").arg(cap).arg(filesLimit));

    // SIGTERM and SIGINT end the server as the tray's exit does.
    StopSignals stop;
    QObject::connect(&stop, &StopSignals::stopRequested, app.get(), [] { QCoreApplication::quit(); });

    std::unique_ptr<QSystemTrayIcon> tray;
    if (gui) {
        // The login sound needs an audio output, which a desktop session has.
        // It plays on the main thread; the session thread waits for it
        // without running an event loop of its own, so no other call of that
        // client can start in the middle of its login.
        ServerState::setSoundPlayer(playWaveOnMainThread);
        createMB();
        // A desktop session that ends asks the server to close: refused while
        // operators are working.
        QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager &manager) {
            if (ServerState::ActiveUserCount.load() != 0)
                manager.cancel();
        });
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            tray = std::make_unique<QSystemTrayIcon>(trayIcon());
            tray->setToolTip(QStringLiteral("Korvalis(Server) — 127.0.0.1:%1").arg(server.serverPort()));
            QObject::connect(tray.get(), &QSystemTrayIcon::activated, qApp,
                             [](QSystemTrayIcon::ActivationReason r) {
                                 if (r == QSystemTrayIcon::Trigger && MB &&
                                     MB->CreateError(SharedMessage::QuitQuestion, QString()))
                                     QCoreApplication::quit();
                             });
            tray->show();
        } else {
            printLine(QStringLiteral("No notification area on this display; end the server with Ctrl+C."));
        }
    }

    const int rc = app->exec();
    tray.reset();
    // Every session ends: operators marked disconnected; the files they let
    // go are compacted (where it pays) before the program ends. All of it
    // within the stop's deadline: a compaction still running a second
    // before it is stopped (the file stays as it was).
    stopDeadline.start(rc);
    server.shutdown(stopDeadline.deadline());
    PeriodCompactor::instance().waitIdle(
        int(std::max<qint64>(0, stopDeadline.deadline().remainingTime() - 1000)));
    PeriodCompactor::instance().shutdown();
    RunningNote::end();
    printLine(QStringLiteral("Ostravel stopped."));
    return rc;
}
