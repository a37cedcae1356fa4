// Korvalis, the client: the desktop program every operator works in. It
// reaches the application server Ostravel on this machine.

#include "client/admin/windows.h"
#include "client/ledger/windows.h"
#include "client/parts/windows.h"
#include "client/shell/application.h"
#include "client/shell/dm1.h"
#include "client/shell/helppages.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "client/shell/windows.h"
#include "client/trade/windows.h"
#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/ui/tmb.h"
#include "platform/ui/fonts.h"
#include "platform/ui/qttranslations.h"

#include <QCommandLineParser>
#include <QFile>
#include <cstdio>

using namespace korvalis;

namespace {

int failWith(const QString &text)
{
    std::fputs(qPrintable(QStringLiteral("korvalis: ") + text + QLatin1Char('\n')), stderr);
    return 1;
}

// A window needs a display: a desktop session, or a virtual one such as
// xvfb-run gives.
bool hasDisplay()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--help" || arg == "-h") {
            std::puts("Usage: korvalis [--home DIR] [--port N]\n"
                      "Korvalis, the accounting client. Start the application server ostravel first.\n"
                      "  --home DIR  Home folder of the suite's files (default $KORVALIS_HOME,\n"
                      "              else ~/.local/share/korvalis).\n"
                      "  --port N    Port of the server on 127.0.0.1 (default: the ServerPort setting).");
            return 0;
        }
    }
    if (!hasDisplay())
        return failWith(QStringLiteral("no display to open a window on (DISPLAY is not set); run it in a "
                                       "desktop session or under xvfb-run"));

    KorvalisApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvalis"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("حسابداري تساورين"));

    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("home"), QStringLiteral("Home folder of the suite's files."), QStringLiteral("DIR")});
    parser.addOption(
        {QStringLiteral("port"), QStringLiteral("Port of the server on 127.0.0.1."), QStringLiteral("N")});
    parser.process(app);

    QString error;
    if (!Home::init(app.arguments(), &error))
        return failWith(error);
    startErrorLog(QStringLiteral("korvalis"));
    // An empty "Log.Txt" beside the error log, as the programs always kept.
    QFile log(Home::file(QStringLiteral("Log.Txt")));
    if (!log.exists() && log.open(QIODevice::WriteOnly))
        log.close();
    // The help pages the program ships, for the pages the home lacks. A
    // help/ folder that leads to another account's folder, or that another
    // account made, refuses the start as the telephone program's does: the
    // program writes nothing there, nor takes its pages from there.
    QString refused;
    installHelpPages(&refused);
    if (!refused.isEmpty()) {
        failWith(refused);
        createMB();
        MB->ShowMessage(refused);
        destroyMB();
        return 1;
    }
    // Qt's own dialogs (files, printing) and buttons in Persian.
    if (!installQtTranslations(&error))
        AddException(error);

    quint16 port = 0;
    if (parser.isSet(QStringLiteral("port"))) {
        bool ok = false;
        const uint p = parser.value(QStringLiteral("port")).toUInt(&ok);
        if (!ok || p == 0 || p > 65535)
            return failWith(QStringLiteral("--port takes a number from 1 to 65535, not \"%1\"")
                                .arg(parser.value(QStringLiteral("port"))));
        port = quint16(p);
    }

    applyApplicationLook(app);
    // Each area makes its windows known; the main window opens them by name.
    registerShellWindows();
    registerPartsWindows();
    registerAdminWindows();
    registerLedgerWindows();
    registerTradeWindows();
    int rc = 0;
    {
        // The data module (not connected yet) and the main window, which
        // connects it once it shows; the connection ends with the module.
        TDM1 dm1;
        dm1.ServerPort = port;
        {
            TMainForm mainForm;
            mainForm.show();
            rc = app.exec();
            Windows().releaseAll();
        }
    }
    destroyMB();
    return ApplicationTerminated() ? 0 : rc;
}
