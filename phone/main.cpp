// Teldrum, the telephone answering program: its main window, operators and
// settings over its own database in the home folder.

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/ui/tmb.h"
#include "phone/core/dm1.h"
#include "phone/core/prompts.h"
#include "phone/core/settings.h"
#include "phone/ui/mainform.h"
#include "phone/ui/simlineform.h"
#include "platform/core/datasources.h"
#include "platform/core/homeaccess.h"
#include "platform/core/line/simline.h"
#include "platform/core/registry.h"
#include "platform/core/stopsignals.h"
#include "platform/core/wavefile.h"
#include "platform/ui/fonts.h"
#include "platform/ui/qttranslations.h"
#ifdef KORVALIS_HAVE_SIP
#include "platform/sip/sipline.h"
#endif

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

using namespace korvalis;
using namespace teldrum;

namespace {

void printLine(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

int failWith(const QString &text)
{
    std::fputs(qPrintable(QStringLiteral("teldrum: ") + text + QLatin1Char('\n')), stderr);
    return 1;
}

bool hasDisplay()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[])
{
    // Every file and folder the program makes (recordings, logs, the books'
    // journals) is its owner's alone from the moment it exists.
    ::umask(077);
    const bool help = std::any_of(argv + 1, argv + argc, [](const char *a) {
        return qstrcmp(a, "--help") == 0 || qstrcmp(a, "-h") == 0 || qstrcmp(a, "--help-all") == 0;
    });
    if (help && !hasDisplay())
        qputenv("QT_QPA_PLATFORM", "offscreen"); // the help text needs no display
    if (!hasDisplay())
        return failWith(
            QStringLiteral("needs a desktop display (DISPLAY or WAYLAND_DISPLAY is not set): start it "
                           "in a desktop session, or under xvfb-run"));
    QApplication app(argc, argv);
    // From here on SIGTERM and SIGINT wait for the main window, which ends the
    // call and leaves the line in order.
    StopSignals stop;
    QCoreApplication::setApplicationName(QStringLiteral("teldrum"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("تلفن گويا"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Teldrum, the Korvalis telephone answering program."));
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("home"), QStringLiteral("Home folder of the suite's files."), QStringLiteral("DIR")});
    parser.addOption(
        {QStringLiteral("sim-line"),
         QStringLiteral(
             "Offer a simulated line device and a window to ring the program on it and press keys, in place "
             "of the SIP lines of the settings.")});
    parser.process(app);

    QString error;
    if (!Home::init(app.arguments(), &error))
        return failWith(error);
    applyApplicationLook(app);
    // Qt's own dialogs (the prompt file chooser) and buttons in Persian.
    QString untranslated;
    if (!installQtTranslations(&untranslated))
        AddException(untranslated);
    createMB();
    // A start that fails says why on the error output and in a box, which
    // SIGTERM closes as it would the main window.
    const auto failAtStart = [&stop](const QString &why) {
        failWith(why);
        // Exiting ends every event loop, the box's too.
        const QMetaObject::Connection closes =
            QObject::connect(&stop, &StopSignals::stopRequested, [] { QCoreApplication::exit(1); });
        MB->ShowMessage(why);
        QObject::disconnect(closes);
        destroyMB();
        return 1;
    };

    // The books, the key and the settings are closed to other accounts
    // before any of them is read, as the server's start closes them; so are
    // the folders of the recordings and prompts, never reached through a
    // link to another account's folder.
    if (const QString failure =
            closeHomeToOthers(QStringLiteral("teldrum"),
                              {QStringLiteral("Messages"), QStringLiteral("Sound"), QStringLiteral("help")});
        !failure.isEmpty()) {
        AddException(failure);
        return failAtStart(failure);
    }

    Registry registry;
    TDM1 dm;
    if (!dm.Connect(firstAdminPassword(registry), &error))
        return failAtStart(error);

    printLine(QStringLiteral("Teldrum"));
    printLine(QStringLiteral("Home folder:   %1").arg(Home::path()));
    printLine(QStringLiteral("Database:      %1%2")
                  .arg(dm.databasePath(), dm.createdNow() ? QStringLiteral(" (created)") : QString()));
    if (dm.createdNow())
        printLine(
            QStringLiteral("First operator: %1, a supervisor; password: the FirstAdminPassword value of "
                           "[Teldrum\\Info] in registry.ini (empty when not set). Change it under كاربران.")
                .arg(TDM1::kFirstUserName));
    // The books the callers' lookups read: the server keeps [Veltraxon4] on
    // the period in use of this home unless it was set by hand.
    const QString accounting = DataSources().dbq(DataSources::Veltraxon);
    if (accounting.isEmpty())
        printLine(
            QStringLiteral("Accounting:    not set: start ostravel on this home once, or add a DBQ line "
                           "to [Veltraxon4] in odbc.ini"));
    else
        printLine(QStringLiteral("Accounting:    %1 ([Veltraxon4] of odbc.ini)%2")
                      .arg(accounting, QFileInfo::exists(accounting)
                                           ? QString()
                                           : QStringLiteral(", missing: callers hear that the option is "
                                                            "not available")));
    if (!untranslated.isEmpty())
        printLine(QStringLiteral("Qt dialogs:    ") + untranslated);
    printLine(QStringLiteral("Settings:      %1").arg(registry.file()));
    printLine(QStringLiteral("Data sources:  %1").arg(DataSources().file()));
    printLine(QStringLiteral("Prompts:       %1, %2, %3")
                  .arg(Home::file(QStringLiteral("Sound")), Home::file(QStringLiteral("Snd")),
                       Home::file(QStringLiteral("Error"))));
    const QStringList missing = missingPrompts(InitRegValues(registry));
    if (!missing.isEmpty())
        printLine(QStringLiteral("Missing:       %1 prompt file(s): %2. Callers hear the rest; make "
                                 "placeholders with %3")
                      .arg(missing.size())
                      .arg(missing.join(QStringLiteral(", ")), makePromptsCommand(Home::path())));

    // Recordings cut short by a kill, a crash or a power cut get the sizes of
    // the samples they hold.
    const QString messages = Home::dir(QStringLiteral("Messages"));
    QStringList repairErrors;
    const QStringList repaired = repairLineRecordings(messages, &repairErrors);
    printLine(QStringLiteral("Messages:      %1%2")
                  .arg(messages, repaired.isEmpty()
                                     ? QString()
                                     : QStringLiteral(" (%1 recording(s) cut short were repaired: %2)")
                                           .arg(repaired.size())
                                           .arg(repaired.join(QStringLiteral(", ")))));
    for (const QString &e : repairErrors)
        AddException(QStringLiteral("A recording cut short cannot be repaired: ") + e);

    const bool simulated = parser.isSet(QStringLiteral("sim-line"));
    SimLine simLine(simulated ? SimLine::standardDevices() : QList<SimLine::Device>{});
    simLine.setJournalRoot(Home::path());
    simLine.simPlayer().setTimed(true);
    ILine *lineInUse = &simLine;
#ifdef KORVALIS_HAVE_SIP
    std::unique_ptr<SipLine> sipLine;
    if (!simulated) {
        sipLine = std::make_unique<SipLine>(readSipLines(registry));
        lineInUse = sipLine.get();
    }
#endif
    ILine &line = *lineInUse;
    if (simulated) {
        printLine(QStringLiteral("Lines:         simulated (--sim-line)"));
    } else if (line.deviceNames().isEmpty()) {
        printLine(QStringLiteral("Lines:         none; add a [Teldrum\\SipLine1] section to registry.ini "
                                 "(Server, User, Password, LocalPort; see README)"));
    } else {
        printLine(QStringLiteral("Lines:         ") + line.deviceNames().join(QStringLiteral(", ")));
    }
    int rc = 0;
    {
        TMainForm window(dm, line, registry);
        std::unique_ptr<TSimLineForm> caller;
        if (simulated) {
            caller = std::make_unique<TSimLineForm>(simLine);
            caller->show();
        }
        MB->CentreOver = &window;
        QObject::connect(&window, &TMainForm::programEnd, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        window.endOn(stop);
        window.show();
        if (window.FormShow() && !window.ending())
            rc = app.exec();
        // Every way out ends here: the call ends (BYE), its recording is
        // finished and the line unregisters, within a few seconds.
        line.close();
    }
    destroyMB();
    return rc;
}
