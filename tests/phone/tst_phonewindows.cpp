// The telephone program's windows on the offscreen platform: the start and
// its login, the commands a login opens, the operator windows and the three
// settings windows. With KORVALIS_SHOTS set to a folder, every window is
// also saved there as a picture.

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/core/jalali.h"
#include "common/ui/tmb.h"
#include "phone/core/ackmenu.h"
#include "phone/core/autostart.h"
#include "phone/core/dm1.h"
#include "phone/core/prompts.h"
#include "phone/core/settings.h"
#include "phone/ui/aboutform.h"
#include "phone/ui/backupform1.h"
#include "phone/ui/calledinfoform.h"
#include "phone/ui/catalogue.h"
#include "phone/ui/helpform1.h"
#include "phone/ui/login.h"
#include "phone/ui/mainform.h"
#include "phone/ui/modemsettingform.h"
#include "phone/ui/modifyuserform1.h"
#include "phone/ui/newuserform1.h"
#include "phone/ui/offerform1.h"
#include "phone/ui/opratorcallform.h"
#include "phone/ui/othersettingform.h"
#include "phone/ui/simlineform.h"
#include "phone/ui/voicesettingform.h"
#include "platform/core/line/linewave.h"
#include "platform/core/line/simline.h"
#ifdef KORVALIS_HAVE_SIP
#include "platform/sip/sipline.h"
#endif
#include "platform/core/registry.h"
#include "platform/ui/fonts.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/readmequotes.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUdpSocket>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>

using namespace teldrum;
using korvalis::ILine;
using korvalis::Registry;
using korvalis::SimLine;
using korvalis::TMB;
using testing::onDialog;

// The program's catalogue takes its own names only: a bare number is no
// message.
static_assert(!std::is_convertible_v<int, Msg>);
// Checked at compile time: calling CreateError with an int does not build, while the same call
// with a Msg does, so the slip shows before any test runs.
static_assert(!std::is_invocable_v<decltype(&teldrum::CreateError), int, const QString &>);
static_assert(std::is_invocable_v<decltype(&teldrum::CreateError), Msg, const QString &>);

namespace {

// Runs `action` on the next modal window of type T once it shows.
template <typename T> void onModal(std::function<void(T *)> action)
{
    // The timer has no parent and keeps polling every 5 ms until it finds a match, then deletes
    // itself; each call arms one timer. It must be armed before the command that opens the window,
    // so it is already running when the modal window appears.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        // A modal window of another type, or one that is not yet visible, leaves the timer running
        // for the next tick, so a message box that comes first does not use up the action.
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        // The timer stops before the action runs, so an action that opens another modal window of
        // the same type cannot set it off again.
        timer->stop();
        timer->deleteLater();
        action(w);
    });
    timer->start();
}

template <typename T> T *child(QWidget *w, const char *name)
{
    // findChild searches all descendants by object name, not only direct children.
    T *c = w->findChild<T *>(QLatin1String(name));
    // A missing child stops the whole run with qFatal instead of failing one test, because every
    // caller goes on to use the pointer.
    if (!c)
        qFatal("no %s", name);
    return c;
}

QLineEdit *edit(QWidget *w, const char *name)
{
    return child<QLineEdit>(w, name);
}

void click(QWidget *w, const char *name)
{
    // click() emits the button's signals directly. Whatever the handler does has already happened
    // when it returns, so any box it opens must be answered by an onDialog or onModal armed
    // beforehand.
    child<QAbstractButton>(w, name)->click();
}

// Logs in on the next login window.
void answerLogin(const QString &name, const QString &password)
{
    // The action fills the two edits and presses BitBtn1, so a FormShow or N24 trigger that
    // follows finds the answer waiting.
    onModal<TLogin>([name, password](TLogin *login) {
        edit(login, "Edit1")->setText(name);
        edit(login, "Edit2")->setText(password);
        click(login, "BitBtn1");
    });
}

void cancelLogin()
{
    // BitBtn2 is the login window's other button, which the tests use to cancel; what follows
    // depends on backup mode, as the tests below check.
    onModal<TLogin>([](TLogin *login) { click(login, "BitBtn2"); });
}

// Every label, button and check box that shows text is given at least the
// room its text needs.
QStringList clipped(QWidget *window)
{
    // Each entry gives the widget, its text, its size and the size its hint asks for, e.g. Label3
    // "Name" 40x13 < 52x13.
    QStringList out;
    const auto check = [&](QWidget *w, const QString &text) {
        // Hidden widgets and widgets without text are skipped; isVisibleTo asks relative to the
        // window, so a widget still counts while its window is between show calls.
        if (!w->isVisibleTo(window) || text.isEmpty())
            return;
        const QSize need = w->sizeHint();
        // A short width or a short height is enough to report, so a label that is tall enough but
        // too narrow still counts.
        if (w->width() < need.width() || w->height() < need.height())
            out << QStringLiteral("%1 \"%2\" %3x%4 < %5x%6")
                       .arg(w->objectName(), text)
                       .arg(w->width())
                       .arg(w->height())
                       .arg(need.width())
                       .arg(need.height());
    };
    for (QLabel *l : window->findChildren<QLabel *>())
        check(l, l->text());
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        check(b, b->text());
    // A grid shows all its columns without scrolling sideways.
    for (QTableView *g : window->findChildren<QTableView *>()) {
        // The header length is the sum of the column widths; when it is longer than the viewport,
        // a sideways scroll bar would be needed.
        if (g->isVisibleTo(window) && g->horizontalHeader()->length() > g->viewport()->width())
            out << QStringLiteral("%1: columns %2 wide in %3")
                       .arg(g->objectName())
                       .arg(g->horizontalHeader()->length())
                       .arg(g->viewport()->width());
    }
    return out;
}

void saveShot(QWidget *window, const QString &name)
{
    // Without KORVALIS_SHOTS, or with it empty, nothing is written. grab() renders the window into
    // a pixmap, which works on the offscreen platform too; the folder must already exist, and a
    // failed save is ignored.
    const QString dir = qEnvironmentVariable("KORVALIS_SHOTS");
    if (!dir.isEmpty())
        window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

// Each test gets a fresh home folder, database, registry and simulated line from init, while one
// config folder is shared by the whole run.
class TstPhoneWindows : public QObject
{
    Q_OBJECT
private:
    // Remade in init for every test, so files one test writes into its home do not reach the next.
    std::unique_ptr<QTemporaryDir> m_home;
    // One config folder for the whole run; XDG_CONFIG_HOME points at it, so the autostart entry of
    // the settings window lands here and must be removed by the test that makes it.
    QTemporaryDir m_config;
    std::unique_ptr<TDM1> m_dm;
    std::unique_ptr<Registry> m_registry;
    // The main window and the modem window are built over this line; tests drive calls through it
    // with offerCall, pressKeys and remoteHangUp.
    std::unique_ptr<SimLine> m_line;
    std::unique_ptr<TMainForm> m_main;

    // Replaces any earlier main window. CentreOver makes the program's message boxes centre over
    // this window, which wrongPasswordSaysSoAndStays measures.
    TMainForm &mainWindow()
    {
        m_main = std::make_unique<TMainForm>(*m_dm, *m_line, *m_registry);
        korvalis::MB->CentreOver = m_main.get();
        m_main->show();
        return *m_main;
    }

    // The main window started and logged in as the first supervisor.
    TMainForm &loggedIn()
    {
        TMainForm &w = mainWindow();
        // Armed before FormShow, whose login window the timer answers; ADMIN with an empty
        // password is the supervisor a fresh database has to accept, otherwise the run stops.
        answerLogin("ADMIN", "");
        if (!w.FormShow())
            qFatal("the first supervisor cannot log in");
        return w;
    }

    // Main window tool buttons are looked up by object name; a missing one stops the run through
    // child.
    bool enabled(const char *button) { return child<QToolButton>(m_main.get(), button)->isEnabled(); }

private slots:
    void initTestCase()
    {
        // Set before anything reads the config location, so the autostart entry path points inside
        // m_config, as otherSettingsWindow checks.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QGuiApplication::setApplicationDisplayName(QStringLiteral("تلفن گويا"));
        korvalis::applyApplicationLook(*qApp);
        // The message box object made here lives for the whole run and is destroyed in
        // cleanupTestCase.
        korvalis::createMB();
    }

    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(korvalis::Home::setPath(m_home->path()));
        m_registry = std::make_unique<Registry>();
        m_dm = std::make_unique<TDM1>();
        QString error;
        // When the connection fails, QVERIFY2 shows the error text that Connect filled in.
        QVERIFY2(m_dm->Connect(QString(), &error), qPrintable(error));
        // Device 0 opens as a voice modem, device 1 opens but has no voice, and device 2 fails to
        // open; tests choose among them through MNo1 and the modem window's list.
        m_line = std::make_unique<SimLine>(QList<SimLine::Device>{{"Voice modem", ILine::OpenError::None},
                                                                  {"Data modem", ILine::OpenError::NoVoice},
                                                                  {"Busy modem", ILine::OpenError::Failed}});
    }

    void cleanup()
    {
        // The main window is dropped before the database because it was built over *m_dm.
        // CentreOver is cleared so later boxes do not centre over a deleted window.
        m_main.reset();
        m_dm.reset();
        korvalis::MB->CentreOver = nullptr;
    }

    void cleanupTestCase() { korvalis::destroyMB(); }

    // ---- start and login ---------------------------------------------------------

    void startLogsInAndShowsTheStatus()
    {
        TMainForm &w = loggedIn();
        QCOMPARE(w.windowTitle(), QString("Tessavarin IVR (Specialized for Veltraxon ver 4.0)"));
        QCOMPARE(w.Today, korvalis::ReadDate());
        QCOMPARE(w.statusPanel(1)->text(), korvalis::DateToStr(w.Today));
        QCOMPARE(w.statusPanel(2)->text(), m_dm->DisplayName());
        QVERIFY(!w.statusPanel(0)->text().isEmpty());
        // A home without prompts says so.
        const QString missing = w.statusPanel(3)->text();
        // The panel text starts with the number of prompts required by the current settings and
        // then names the first missing file, so a fresh home reports every one of them.
        QVERIFY2(missing.startsWith(QString::number(requiredPrompts(w.settings()).size()) +
                                    " prompt file(s) missing: Sound/Greeting1.Wav ..."),
                 qPrintable(missing));
        QCOMPARE(w.settings().Greeting, QString(".\\Sound\\Greeting1.Wav"));
        // All seven tool buttons are enabled for a supervisor, unlike cancelledLoginInBackUpMode,
        // where only SpeedButton3 and SpeedButton7 are.
        for (const char *b : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4", "SpeedButton5",
                              "SpeedButton6", "SpeedButton7"})
            QVERIFY2(enabled(b), b);
        QVERIFY(w.N5->isEnabled());
        // A successful login stores the user name in the registry.
        QCOMPARE(lastUserName(*m_registry), QString("ADMIN"));
        QVERIFY(!m_line->isOpen()); // answering is off on a first start
        // The spy waits up to 1.5 s for one tick; afterwards the counter must equal the value that
        // the last tick carried.
        QSignalSpy ticks(&w, &TMainForm::ticked);
        QVERIFY(ticks.wait(1500));
        QCOMPARE(w.TickCount, ticks.last().at(0).toLongLong());
    }

    void stopSignalEndsTheProgram_data()
    {
        // Each row sends one of the two stop signals to the running program.
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    // The program itself, stopped by a logout, a shutdown or Ctrl+C while its
    // login window is open: it ends at once and in order, exit code 0, and
    // says why on its output.
    void stopSignalEndsTheProgram()
    {
        QFETCH(int, signal);
        // The test uses its own home instead of the fixture's, because the program runs as a
        // separate process and gets the home through --home.
        QTemporaryDir home;
        // A recording cut short by an earlier end: its header says 0 bytes.
        QVERIFY(QDir().mkpath(home.filePath("Messages")));
        QFile cut(home.filePath("Messages/-0912 2026-1-2 3-4-5 0.wav"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // The header claims 0 data bytes while 16000 bytes follow. At 2 bytes per sample, these
        // make the 8000 samples readLineWave must find once the program has repaired the header.
        cut.write(korvalis::lineWaveHeader(false, 0) + QByteArray(16000, '\x11'));
        cut.close();
        QProcess teldrum;
        teldrum.start(QStringLiteral(TELDRUM_PATH), {"--home", home.path()});
        QVERIFY2(teldrum.waitForStarted(), qPrintable(teldrum.errorString()));
        QByteArray out;
        QDeadlineTimer started(60000);
        // Output is read in slices of up to 500 ms until the status block with Lines: appears, the
        // program exits, or 60 s pass; if it never comes, the check below prints all output and
        // errors.
        while (!out.contains("Lines:") && !started.hasExpired() && teldrum.state() == QProcess::Running) {
            teldrum.waitForReadyRead(500);
            out += teldrum.readAllStandardOutput();
        }
        QVERIFY2(out.contains("Lines:"), (out + teldrum.readAllStandardError()).constData());
        QVERIFY(out.contains("Missing:       "));
        QVERIFY2(out.contains("(1 recording(s) cut short were repaired: -0912 2026-1-2 3-4-5 0.wav)"),
                 out.constData());
        std::vector<std::int16_t> samples;
        QVERIFY(korvalis::readLineWave(cut.fileName(), samples, nullptr));
        QCOMPARE(samples.size(), size_t(8000));
        // A short wait, so that the signal arrives while the login window is open, which is the
        // case under test.
        QTest::qWait(300); // the login window shows
        ::kill(pid_t(teldrum.processId()), signal);
        QVERIFY(teldrum.waitForFinished(10000));
        out += teldrum.readAllStandardOutput();
        QCOMPARE(teldrum.exitStatus(), QProcess::NormalExit);
        QCOMPARE(teldrum.exitCode(), 0);
        // The program names the signal number in its last line, e.g. signal 15: the program ends
        // for SIGTERM on Linux.
        QVERIFY2(out.contains(QStringLiteral("signal %1: the program ends").arg(signal).toUtf8()),
                 out.constData());
    }

    // The hint for the missing prompts, pasted into a shell as teldrum prints
    // it, makes them in the home, whose name has a blank and a quote
    // (stand-ins for espeak-ng and sox on the path write the files).
    void promptHintPastesIntoAShell()
    {
        QTemporaryDir top;
        // The home name contains a blank and an apostrophe, so the printed command only works if
        // the program quotes it for the shell.
        const QString home = top.filePath(QStringLiteral("kor valis's home"));
        QVERIFY(QDir().mkpath(home));
        QProcess teldrum;
        teldrum.start(QStringLiteral(TELDRUM_PATH), {"--home", home});
        QVERIFY2(teldrum.waitForStarted(), qPrintable(teldrum.errorString()));
        QByteArray out;
        QDeadlineTimer started(60000);
        while (!out.contains("Lines:") && !started.hasExpired() && teldrum.state() == QProcess::Running) {
            teldrum.waitForReadyRead(500);
            out += teldrum.readAllStandardOutput();
        }
        ::kill(pid_t(teldrum.processId()), SIGTERM);
        QVERIFY(teldrum.waitForFinished(10000));
        // MultilineOption makes $ match at each line end, so group 1 is the rest of the one line
        // that holds the hint.
        const QRegularExpressionMatch hint =
            QRegularExpression(QStringLiteral("make placeholders with (scripts/make-prompts .*)$"),
                               QRegularExpression::MultilineOption)
                .match(QString::fromUtf8(out));
        QVERIFY2(hint.hasMatch(), out.constData());

        const QString bin = top.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        // Each stub creates empty the files the real tool would write: the espeak-ng stub the file
        // after -w, the sox stub every argument ending in .wav in any letter case.
        const QList<std::pair<QString, QByteArray>> stubs{
            {QStringLiteral("espeak-ng"),
             "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = -w ] && : > \"$2\"; shift; done\n"},
            {QStringLiteral("sox"),
             "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in *.[Ww][Aa][Vv]) : > \"$a\" ;; esac; done\n"}};
        for (const auto &[name, text] : stubs) {
            QFile stub(bin + u'/' + name);
            QVERIFY(stub.open(QIODevice::WriteOnly) && stub.write(text) == text.size());
            stub.close();
            // The owner needs execute permission so the shell can run the stubs by name.
            QVERIFY(stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner));
        }
        QProcess shell;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // bin goes first on PATH, so the stubs are found before any installed tools.
        env.insert(QStringLiteral("PATH"), bin + u':' + env.value(QStringLiteral("PATH")));
        shell.setProcessEnvironment(env);
        // The command names the script as it lies in the source tree.
        const QString script = QStringLiteral(MAKE_PROMPTS_PATH);
        // Cutting the script's own tail from its path leaves the source root, the folder in which
        // the hint's relative scripts/make-prompts resolves.
        shell.setWorkingDirectory(script.chopped(int(std::strlen("/scripts/make-prompts"))));
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), hint.captured(1)});
        QVERIFY(shell.waitForFinished(60000));
        QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
        QVERIFY(QFileInfo::exists(home + QStringLiteral("/Sound/Greeting1.Wav")));
        QVERIFY(QFileInfo::exists(home + QStringLiteral("/Snd/1000000000_1.Wav")));
        // Only bin and the home may sit in the top folder; a wrongly quoted home name would have
        // created files under some other name beside it.
        QCOMPARE(QDir(top.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("bin"), QStringLiteral("kor valis's home")}));
    }

    void wrongPasswordSaysSoAndStays()
    {
        TMainForm &w = mainWindow();
        QString said;
        QPoint boxCentre;
        bool stillOpen = false;
        // Everything runs inside the login window's action, and onDialog is armed before each
        // click because the message box appears during that click.
        onModal<TLogin>([&](TLogin *login) {
            edit(login, "Edit1")->setText("ADMIN");
            edit(login, "Edit2")->setText("WRONG");
            onDialog([&](TMB *d) {
                said = testing::label(d);
                boxCentre = d->frameGeometry().center();
                testing::button(d, "OK")->click();
            });
            click(login, "BitBtn1");
            // Read after click returns, when the message box has been answered: a wrong password
            // leaves the login window open.
            stillOpen = login->isVisible();
            edit(login, "Edit1")->setText("NOBODY");
            edit(login, "Edit2")->setText("");
            onDialog([](TMB *d) { testing::button(d, "OK")->click(); });
            click(login, "BitBtn1");
            // After the unknown name is refused as well, BitBtn2 cancels, so FormShow returns
            // false below.
            click(login, "BitBtn2");
        });
        QVERIFY(!w.FormShow()); // cancelled outside backup mode: the program ends
        QCOMPARE(said, QString("کلمه عبور يافت نشد."));
        QVERIFY(stillOpen);
        // Centred over the main window (within rounding), not over the screen.
        QVERIFY((boxCentre - w.frameGeometry().center()).manhattanLength() < 8);
        // Neither the wrong password nor the unknown name left anyone logged in.
        QVERIFY(!m_dm->loggedIn());
    }

    // Without a login only help and exit are open, in backup mode too.
    void cancelledLoginInBackUpMode()
    {
        // Written before the main window is made, so the window finds backup mode on when it
        // starts.
        QVERIFY(m_registry->writeInteger(Keys::Info, "BackUp", 1));
        TMainForm &w = mainWindow();
        cancelLogin();
        QVERIFY(w.FormShow());
        for (const char *b : {"SpeedButton1", "SpeedButton2", "SpeedButton4", "SpeedButton5", "SpeedButton6"})
            QVERIFY2(!enabled(b), b);
        QVERIFY(enabled("SpeedButton3"));
        QVERIFY(enabled("SpeedButton7"));
        // With nobody logged in, the user panel stays empty.
        QVERIFY(w.statusPanel(2)->text().isEmpty());
        saveShot(&w, "main-without-login");
    }

    void changeOfUser()
    {
        TMainForm &w = loggedIn();
        QSignalSpy end(&w, &TMainForm::programEnd);
        // ALI is the second operator, after ADMIN.
        QCOMPARE(m_dm->AddOperator({0, "علي", "رضايي", "ALI", OperatorLevel}, "PW"), TDM1::Save::Saved);

        // A new operator who is not a supervisor: no new-operator command.
        answerLogin("ALI", "PW");
        // N24 opens the login again, and the answer armed above logs ALI in.
        w.N24->trigger();
        QCOMPARE(w.statusPanel(2)->text(), QString("رضايي علي"));
        // N5, the command that opens the new-operator window in newOperatorWindow, is disabled for
        // an operator; N6, which opens the details window, stays enabled.
        QVERIFY(!w.N5->isEnabled());
        QVERIFY(w.N6->isEnabled());
        QCOMPARE(end.count(), 0);

        // In backup mode: message 6 first; cancelling keeps the operator.
        QVERIFY(m_registry->writeInteger(Keys::Info, "BackUp", 1));
        QString said;
        // The message box comes first. Arming the login answer inside its handler keeps the order:
        // the box, then the login window once OK closes the box.
        onDialog([&](TMB *d) {
            said = testing::label(d);
            cancelLogin();
            testing::button(d, "OK")->click();
        });
        w.N24->trigger();
        QCOMPARE(said, QString("سيستم در حال استفاده از اطلاعات پشتيبان مي باشد"));
        QCOMPARE(end.count(), 0);
        QCOMPARE(w.statusPanel(2)->text(), QString("رضايي علي"));
        // ALI is still logged in, so his tool buttons stay enabled.
        QVERIFY(enabled("SpeedButton2"));

        // Outside backup mode cancelling ends the program.
        QVERIFY(m_registry->writeInteger(Keys::Info, "BackUp", 0));
        cancelLogin();
        w.N24->trigger();
        // programEnd is emitted exactly once, at the cancelled login.
        QCOMPARE(end.count(), 1);
    }

    // ---- operators ------------------------------------------------------------------

    void newOperatorWindow()
    {
        TMainForm &w = loggedIn();
        QStringList said;
        int rowsShown = 0;
        onModal<TNewUserForm1>([&](TNewUserForm1 *f) {
            // Each answer arms one onDialog before the click that brings up the box; the button
            // name is copied into the handler, while the list of texts is shared by reference.
            const auto answer = [&](const char *button) {
                onDialog([&said, button](TMB *d) {
                    said << testing::label(d);
                    testing::button(d, button)->click();
                });
            };
            edit(f, "Edit1")->setText("كريمي");
            edit(f, "Edit2")->setText("مريم");
            edit(f, "Edit3")->setText("ADMIN");
            answer("OK");
            // The nickname ADMIN is already taken, so this click only brings up a message.
            click(f, "BitBtn1"); // name in use
            edit(f, "Edit3")->setText("MARYAM");
            edit(f, "Edit5")->setText("ONE");
            edit(f, "Edit6")->setText("TWO");
            answer("OK");
            click(f, "BitBtn1"); // passwords differ
            // When the passwords differ, both password edits are emptied.
            QVERIFY(edit(f, "Edit5")->text().isEmpty() && edit(f, "Edit6")->text().isEmpty());
            edit(f, "Edit5")->setText("SECRET");
            edit(f, "Edit6")->setText("SECRET");
            answer("Yes");
            // The record is saved only after Yes, and saving empties the nickname edit, as checked
            // next.
            click(f, "BitBtn1"); // saved after the question
            // The grid has two rows: ADMIN and MARYAM.
            rowsShown = child<QTableView>(f, "DBGrid1")->model()->rowCount();
            QVERIFY(edit(f, "Edit3")->text().isEmpty());
            saveShot(f, "new-operator");
            click(f, "BitBtn2");
        });
        w.N5->trigger();
        QCOMPARE(said, QStringList({"نام اپراتوري وارد شده موجود مي باشد.", "کلمه هاي عبور يکسان نمي باشد.",
                                    "آيا اطلاعات ثبت شود؟"}));
        QCOMPARE(rowsShown, 2);
        const Operator op = m_dm->operators().last();
        QCOMPARE(op.NicName, QString("MARYAM"));
        QCOMPARE(op.LastName, QString("كريمي"));
        QCOMPARE(op.AccessLevel, int(OperatorLevel));
        // A second connection shows the operator was stored, not just held in m_dm, and its login
        // with the new password returns the same user id.
        TDM1 other;
        QString error;
        QVERIFY(other.Connect(QString(), &error));
        QCOMPARE(other.LoginUser("MARYAM", "SECRET"), op.UserID);
    }

    void operatorDetailsWindow()
    {
        TMainForm &w = loggedIn();
        QCOMPARE(m_dm->AddOperator({0, "علي", "رضايي", "ALI", OperatorLevel}, "PW"), TDM1::Save::Saved);
        answerLogin("ALI", "PW");
        w.N24->trigger();

        bool ownOpen = false, levelOpen = true, otherPasswordOpen = true, firstNamesOpen = true;
        onModal<TModifyUserForm1>([&](TModifyUserForm1 *f) {
            auto *grid = child<QTableView>(f, "DBGrid1");
            // ADMIN is row 0 and ALI row 1; the window opens on the operator who is logged in.
            QCOMPARE(grid->currentIndex().row(), 1); // the logged-in operator
            // ALI may change his own password and first name, but not his access level.
            ownOpen = edit(f, "Edit5")->isEnabled() && edit(f, "DBEdit1")->isEnabled();
            levelOpen = child<QComboBox>(f, "ComboBox1")->isEnabled();
            // A new password with the names as they are: saved, the rest kept.
            edit(f, "Edit5")->setText("NEWPW");
            edit(f, "Edit6")->setText("NEWPW");
            onDialog([](TMB *d) { testing::button(d, "Yes")->click(); });
            click(f, "BitBtn1");
            saveShot(f, "operator-details");
            // Moving to ADMIN's row disables the password and first-name edits, since that row
            // belongs to another operator.
            grid->setCurrentIndex(grid->model()->index(0, 0));
            otherPasswordOpen = edit(f, "Edit5")->isEnabled();
            firstNamesOpen = edit(f, "DBEdit1")->isEnabled();
            click(f, "BitBtn2");
        });
        w.N6->trigger();
        QVERIFY(ownOpen);
        QVERIFY(!levelOpen);
        QVERIFY(!otherPasswordOpen);
        QVERIFY(!firstNamesOpen);
        // ALI now logs in with the new password; the returned id is his, 2, and his level is
        // unchanged.
        QCOMPARE(m_dm->LoginUser("ALI", "NEWPW"), 2);
        QCOMPARE(m_dm->operators().at(1).AccessLevel, int(OperatorLevel));
    }

    // The only supervisor made an operator in the details window: refused
    // with the message of a change that cannot be saved.
    void lastSupervisorIsNotDemoted()
    {
        TMainForm &w = loggedIn();
        QString said;
        onModal<TModifyUserForm1>([&](TModifyUserForm1 *f) {
            // The enum value OperatorLevel serves directly as the combo index.
            child<QComboBox>(f, "ComboBox1")->setCurrentIndex(OperatorLevel);
            onDialog([&](TMB *d) {
                // The inner handler is armed only once the Yes question is up, so after Yes is
                // pressed it catches the second box, the refusal.
                onDialog([&](TMB *box) {
                    said = testing::label(box);
                    testing::button(box, "OK")->click();
                });
                testing::button(d, "Yes")->click();
            });
            click(f, "BitBtn1");
            click(f, "BitBtn2");
        });
        w.N6->trigger();
        QCOMPARE(said, QString("امکان ثبت اطلاعات وجود ندارد."));
        // ADMIN keeps the Supervisor level.
        QCOMPARE(m_dm->operators().at(0).AccessLevel, int(Supervisor));
    }

    // ---- settings windows ----------------------------------------------------------------

    void modemWindow()
    {
        TMainForm &w = loggedIn();
        // The settings are changed in memory and applied by InitializeSetting, which opens device
        // 0 on the line.
        w.settings().M1Enable = true;
        w.settings().MNo1 = 0;
        w.InitializeSetting();
        QVERIFY(m_line->isOpen());

        QStringList devices;
        bool shownChecked = false, clearedForData = true;
        QString said;
        onModal<TModemSettingForm>([&](TModemSettingForm *f) {
            auto *box = child<QComboBox>(f, "ModemBox1");
            auto *check = child<QCheckBox>(f, "CheckBox1");
            for (int i = 0; i < box->count(); ++i)
                devices << box->itemText(i);
            shownChecked = check->isChecked();
            // The window starts with the line closed again after its own try of the stored device.
            QVERIFY(!m_line->isOpen()); // tried, and closed again
            // Another device while checked: a data modem clears the box
            // without a word when the box does not have the focus.
            box->setFocus();
            // Index 1 is the device without voice; with the focus on the list, the check box is
            // cleared without a message.
            box->setCurrentIndex(1);
            clearedForData = !check->isChecked();
            // A click on the box for the data modem says why (once the box
            // really has the focus: under load the window may not be
            // active yet).
            check->setFocus();
            // QTRY_VERIFY keeps checking until the focus arrives or its timeout runs out.
            QTRY_VERIFY(check->hasFocus());
            onDialog([&](TMB *d) {
                said = testing::label(d);
                testing::button(d, "OK")->click();
            });
            // With device 1 selected, this click brings up the box whose text is compared with
            // noVoiceText below, and the check box stays clear.
            check->click();
            QVERIFY(!check->isChecked());
            // The busy device: cleared, nothing said.
            box->setCurrentIndex(2);
            check->click();
            QVERIFY(!check->isChecked());
            box->setCurrentIndex(0);
            check->click();
            QVERIFY(check->isChecked());
            saveShot(f, "modem-settings");
            // BitBtn1 stores device 0 as enabled in the registry, checked below, and the line
            // opens again.
            click(f, "BitBtn1");
        });
        w.N16->trigger();
        QCOMPARE(devices, QStringList({"Voice modem", "Data modem", "Busy modem"}));
        QVERIFY(shownChecked);
        QVERIFY(clearedForData);
        QCOMPARE(said, korvalis::displayText(TModemSettingForm::noVoiceText()));
        QCOMPARE(m_registry->readInteger(Keys::Modem, "MNo1", -1), 0);
        QCOMPARE(m_registry->readInteger(Keys::Modem, "M1Enable", -1), 1);
        QVERIFY(m_line->isOpen()); // connected again after the window
        QCOMPARE(m_line->openDevice(), 0);
    }

    // A fault of the line shows in panel 3 and goes to the error log; the
    // line stays open.
    void lineFaultInStatusAndLog()
    {
        TMainForm &w = loggedIn();
        w.settings().M1Enable = true;
        w.settings().MNo1 = 0;
        w.InitializeSetting();
        // Any text works here; the test only follows it to the status panel and the log.
        const QString text = "registration at pbx.example.com refused: 403 Forbidden";
        // The signal is emitted directly on the simulated line, the way a device would emit it.
        emit m_line->lineFault(text);
        QCOMPARE(w.statusPanel(3)->text(), text);
        QFile log(korvalis::errorLogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log is read whole, and the text must appear somewhere in it.
        QVERIFY(QString::fromUtf8(log.readAll()).contains(text));
        QVERIFY(m_line->isOpen());
    }

    // The modem window over SIP lines: the configured lines are the list, a
    // line that opens can be enabled, one whose port is taken is cleared
    // again without a word.
    void sipLinesInTheModemWindow()
    {
#ifndef KORVALIS_HAVE_SIP
        // QSKIP marks the test as skipped, not failed.
        QSKIP("built without libre (Debian libre-dev): no SIP lines");
#else
        QUdpSocket taken;
        // Port 0 lets the system choose; this socket keeps its port for the whole test, so the
        // second account cannot bind to it.
        QVERIFY(taken.bind(QHostAddress::LocalHost, 0));
        quint16 freePort = 0;
        {
            // The probe learns a free port and releases it at the end of the block, so the office
            // account can take it.
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
            freePort = probe.localPort();
        }
        korvalis::SipAccount office;
        office.name = "Office line";
        office.localAddress = "127.0.0.1";
        office.localPort = freePort;
        office.password = "s3cret";
        korvalis::SipAccount busy = office;
        // An account without a name is listed by address and port, as the second item below shows.
        busy.name.clear();
        busy.localPort = taken.localPort();
        // The test uses its own line and settings, so the fixture's simulated line plays no part.
        korvalis::SipLine line({office, busy});
        Settings s;
        s.MNo1 = 0;
        s.RingCount = "3";
        TModemSettingForm f(line, *m_registry, s);
        f.show();
        auto *box = child<QComboBox>(&f, "ModemBox1");
        auto *check = child<QCheckBox>(&f, "CheckBox1");
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QString("Office line"));
        QCOMPARE(box->itemText(1), QString("SIP 127.0.0.1:%1").arg(taken.localPort()));
        box->setCurrentIndex(1);
        check->setFocus();
        // With the second account selected, its port is taken, so the click leaves the box clear
        // without a message.
        check->click();
        QVERIFY(!check->isChecked());
        box->setCurrentIndex(0);
        check->click();
        QVERIFY(check->isChecked());
        // Trying an account opens the line only for the try.
        QVERIFY(!line.isOpen()); // tried, and closed again
        saveShot(&f, "modem-settings-sip");
        click(&f, "BitBtn1");
        QCOMPARE(m_registry->readInteger(Keys::Modem, "MNo1", -1), 0);
        QCOMPARE(m_registry->readInteger(Keys::Modem, "M1Enable", -1), 1);
        QFile log(korvalis::errorLogPath());
        // Checked only when a log exists: the password must not appear in it.
        if (log.open(QIODevice::ReadOnly))
            QVERIFY(!log.readAll().contains("s3cret"));
#endif
    }

    void modemThatCannotOpen()
    {
        TMainForm &w = loggedIn();
        w.settings().M1Enable = true;
        // Device 2 is the one that fails to open. The box handler is armed before
        // InitializeSetting because the failure shows during that call.
        w.settings().MNo1 = 2;
        QString said;
        onDialog([&](TMB *d) {
            said = testing::label(d);
            testing::button(d, "OK")->click();
        });
        w.InitializeSetting();
        // The number in the message is 1, the slot that M1Enable and MNo1 belong to, not the
        // device index 2.
        QCOMPARE(said, QString("امکان راه اندازي مودم شماره 1 وجود ندارد"));
        QVERIFY(!m_line->isOpen());

        // Without any device the list and the box are disabled.
        m_line->setDevices({});
        bool listOpen = true, boxOpen = true;
        QString rings = "x";
        onModal<TModemSettingForm>([&](TModemSettingForm *f) {
            listOpen = child<QComboBox>(f, "ModemBox1")->isEnabled();
            boxOpen = child<QCheckBox>(f, "CheckBox1")->isEnabled();
            rings = edit(f, "RingEdit1")->text();
            click(f, "BitBtn2");
        });
        w.settings().M1Enable = false;
        w.N16->trigger();
        QVERIFY(!listOpen && !boxOpen);
        QVERIFY(rings.isEmpty());
    }

    void otherSettingsWindow()
    {
        TMainForm &w = loggedIn();
        const QString entry = autostartEntryPath();
        // The entry path lies under the config folder because XDG_CONFIG_HOME was set in
        // initTestCase.
        QVERIFY(entry.startsWith(m_config.path()));
        onModal<TOtherSettingForm>([&](TOtherSettingForm *f) {
            child<QCheckBox>(f, "CheckBox2")->setChecked(true);
            // The check box writes the entry as soon as it is set, before BitBtn1 is pressed.
            QVERIFY(QFileInfo::exists(entry)); // at once
            child<QCheckBox>(f, "CheckBox4")->setChecked(true);
            saveShot(f, "other-settings");
            click(f, "BitBtn1");
        });
        w.N18->trigger();
        // Price was never touched and stays off.
        QVERIFY(w.settings().StartUp && w.settings().Mojudi && !w.settings().Price);
        QCOMPARE(m_registry->readInteger(Keys::Other, "StartUp"), 1);
        QCOMPARE(m_registry->readInteger(Keys::Other, "Mojudi"), 1);

        // Clearing the box removes the entry; Cancel puts it back, since the
        // stored option is still on.
        bool removed = false;
        onModal<TOtherSettingForm>([&](TOtherSettingForm *f) {
            child<QCheckBox>(f, "CheckBox2")->setChecked(false);
            removed = !QFileInfo::exists(entry);
            click(f, "BitBtn2");
        });
        w.N18->trigger();
        QVERIFY(removed);
        QVERIFY(QFileInfo::exists(entry));
        QVERIFY(w.settings().StartUp);
        // The entry is removed at the end because m_config outlives this test.
        QVERIFY(setAutostart(false, QString(), {}));
    }

    void voiceSettingsWindow()
    {
        TMainForm &w = loggedIn();
        // Only About gets a stored path; the other prompts have no stored value.
        QVERIFY(m_registry->writeString(Keys::SoundPath, "About", ".\\Sound\\About.Wav"));
        QString greetingShown = "x", aboutShown;
        QStringList heard;
        onModal<TVoiceSettingForm>([&](TVoiceSettingForm *f) {
            greetingShown = edit(f, "GreetingEdit")->text();
            aboutShown = edit(f, "AboutEdit")->text();
            edit(f, "HelpEdit")->setText("/srv/help.wav");
            // The kind-of-service edit is hidden in this window.
            QVERIFY(!edit(f, "KindOfServiceEdit")->isVisible());
            // Each prompt's buttons read out what they do and for which
            // prompt, row by row as the window shows them.
            QList<QAbstractButton *> buttons;
            for (QAbstractButton *b : f->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->objectName() != "BitBtn1" && b->objectName() != "BitBtn2")
                    buttons << b;
            // Buttons are sorted top to bottom, and within a row by descending x, which follows
            // the right-to-left layout: of two buttons at y 40 with x 300 and x 260, the one at
            // 300 comes first.
            std::sort(buttons.begin(), buttons.end(), [](QAbstractButton *a, QAbstractButton *b) {
                const QPoint pa = a->mapTo(a->window(), QPoint()), pb = b->mapTo(b->window(), QPoint());
                return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() > pb.x();
            });
            for (QAbstractButton *b : std::as_const(buttons))
                heard << QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name);
            saveShot(f, "voice-settings");
            click(f, "BitBtn1");
        });
        w.N31->trigger();
        QCOMPARE(heard, QStringList({"انتخاب فايل پيغام خوش آمد گويي", "پخش پيغام خوش آمد گويي",
                                     "انتخاب فايل پيغام راهنما", "پخش پيغام راهنما",
                                     "انتخاب فايل پيغام خارج از سرويس", "پخش پيغام خارج از سرويس",
                                     "انتخاب فايل پيغام درباره", "پخش پيغام درباره"}));
        // The edit shows the stored value, empty here, while the settings in memory keep their
        // default Greeting, checked below.
        QVERIFY(greetingShown.isEmpty()); // the stored value, not the default
        QCOMPARE(aboutShown, QString(".\\Sound\\About.Wav"));
        QCOMPARE(m_registry->readString(Keys::SoundPath, "Help"), QString("/srv/help.wav"));
        // Help was saved both to the registry and to the settings in memory.
        QCOMPARE(w.settings().Help, QString("/srv/help.wav"));
        QCOMPARE(w.settings().Greeting, QString(".\\Sound\\Greeting1.Wav"));
    }

    // ---- the call in the main window ----------------------------------------------------

    void callShowsInTheOnlinePanel()
    {
        // Every prompt is there (the player of this line plays until told).
        for (const QString &name : requiredPrompts(Settings())) {
            // Folders such as Sound are made before their files; each file holds just the four
            // bytes RIFF.
            QVERIFY(QDir().mkpath(QFileInfo(m_home->path() + '/' + name).path()));
            QFile prompt(m_home->path() + '/' + name);
            QVERIFY(prompt.open(QIODevice::WriteOnly));
            prompt.write(QByteArray("RIFF"));
        }
        // Written before the main window starts, so the window opens device 0 at start.
        m_registry->writeInteger(Keys::Modem, "MNo1", 0);
        m_registry->writeInteger(Keys::Modem, "M1Enable", 1);
        TMainForm &w = loggedIn();
        QVERIFY(m_line->isOpen());
        // N22 shows the online panel that holds Label7 and Label9.
        w.N22->trigger();
        QVERIFY(m_line->offerCall("02155554444"));
        // QTRY, because the panel is updated from the line's signals after offerCall returns.
        QTRY_COMPARE(child<QLabel>(&w, "Label7")->text(), QString("02155554444"));
        QTRY_COMPARE(child<QLabel>(&w, "Label9")->text(), QString("پيغام خوش آمد"));
        QCOMPARE(m_line->callState(), ILine::CallState::Connected);
        m_line->pressKeys("#");
        // After the key, the status label moves from the greeting text to the command text.
        QTRY_COMPARE(child<QLabel>(&w, "Label9")->text(), QString("درحال اجراي فرمان"));
        saveShot(&w, "main-call");
        m_line->remoteHangUp();
        QTRY_COMPARE(m_line->callState(), ILine::CallState::Idle);
        QTRY_VERIFY(child<QLabel>(&w, "Label7")->text().isEmpty());
        // Once the call is over, the menu State is -1.
        QCOMPARE(w.menu()->State, -1);
    }

    void answerFailureShowsTheLineErrorWithoutStopping()
    {
        m_registry->writeInteger(Keys::Modem, "MNo1", 0);
        m_registry->writeInteger(Keys::Modem, "M1Enable", 1);
        TMainForm &w = loggedIn();
        // The next answer fails with this code and text. The box shows the code in hex, 80000048,
        // and in decimal, 2147483720, which is 0x80000000 (2147483648) plus 0x48 (72).
        m_line->setAnswerFailure(0x80000048u, "operation unavailable");
        QVERIFY(m_line->offerCall("0912"));
        QMessageBox *box = nullptr;
        // Found by object name; QTRY waits until the box appears.
        QTRY_VERIFY((box = w.findChild<QMessageBox *>("LineErrorBox")) != nullptr);
        // The box is not modal, so nothing blocks while it shows.
        QVERIFY(!box->isModal());
        QCOMPARE(box->text().split("\r\n"),
                 QStringList(
                     {"Error answering", "etLine.Device.ID      = 0", "etLine.Device.Name      = Voice modem",
                      "etLine.Error.Hex           = 80000048", "etLine.Error.Number           = 2147483720",
                      "etLine.Error.Text      = operation unavailable"}));
        box->close();
    }

    void operatorCallWindow()
    {
        // Built on its own, without a main window.
        TOpratorCallForm form;
        QSignalSpy answers(&form, &TOpratorCallForm::answered);
        form.ring("0912");
        QVERIFY(form.isShowing());
        QCOMPARE(form.Label1->text(), QString("0912"));
        // Either the form is the active modal widget or no modal widget is active, so the form
        // never sits behind another modal window.
        QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == &form);
        saveShot(&form, "operator-call");
        form.SpeedButton1->click();
        QVERIFY(!form.isShowing());
        QCOMPARE(answers.size(), 1);
        // The answered signal carries 1 for SpeedButton1 and 2 for SpeedButton2.
        QCOMPARE(answers.last().at(0).toInt(), 1);

        form.ring("0912");
        form.SpeedButton2->click();
        QCOMPARE(answers.last().at(0).toInt(), 2);

        // The ring ends by itself: a refusal. Closed by the menu: no answer.
        form.ring("0912");
        // The ring timer is cut to 10 ms, so its timeout, counted as a refusal with 2, comes at
        // once.
        form.RingTimer->setInterval(10);
        form.RingTimer->start();
        QTRY_COMPARE(answers.size(), 3);
        QCOMPARE(answers.last().at(0).toInt(), 2);
        form.ring("0912");
        // closeCall hides the window without emitting answered, so the count stays at 3.
        form.closeCall();
        QVERIFY(!form.isShowing());
        QCOMPARE(answers.size(), 3);
    }

    // ---- call report, messages, backup -----------------------------------------------------

    void callReportSearchesAndEmpties()
    {
        const int today = korvalis::ReadDate();
        QVERIFY(m_dm->AddRecord(today, "0912", QTime(10, 0), "123", true));
        QVERIFY(m_dm->AddRecord(today, "0913", QTime(11, 0), "55", false));
        // A date is an integer with the day in its last two digits and the month in the two
        // before, e.g. 14030515 becomes 14030500, then 14030400, then 14030401: day 1 of the month
        // before.
        QVERIFY(m_dm->AddRecord(today / 100 * 100 - 100 + 1, "0914", QTime(9, 0), "7", true)); // last month
        TCalledInfoForm form(*m_dm);
        form.show();
        // BitBtn3 stays disabled until a search has found rows.
        QVERIFY(!form.BitBtn3->isEnabled());
        form.BitBtn1Click();
        // Label4 counts the rows found: the two from today, not the one from last month.
        QCOMPARE(form.Label4->text(), QString("2"));
        QCOMPARE(form.DBGrid1->item(1, 4)->text(), QString("اطلاعات طرف حساب"));
        QVERIFY(form.BitBtn3->isEnabled());
        saveShot(&form, "call-report-rows");
        // Two boxes come in order, the Yes of the question and then the OK of the notice; both
        // handlers are armed before BitBtn4Click.
        onDialog([](TMB *d) { testing::button(d, "Yes")->click(); });
        onDialog([](TMB *d) { testing::button(d, "OK")->click(); }, nullptr);
        form.BitBtn4Click();
        QCOMPARE(form.Label4->text(), QString("0"));
        // The range 0 to 99999999 spans every eight-digit date, so an empty result means every
        // record is gone.
        QVERIFY(m_dm->GetReport(0, 99999999).isEmpty());
    }

    void messagesWindowListsAndDeletes()
    {
        // Two empty recordings are created in the folder the window lists.
        const QString folder = TOfferForm1::folder();
        for (const char *n : {"-0912 2026-1-2 3-4-5 0.wav", "5-0913 2026-1-2 3-4-6 0.wav"}) {
            QFile f(folder + "/" + n);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        TOfferForm1 form;
        form.show();
        QCOMPARE(form.FileListBox1->count(), 2);
        QVERIFY(form.BitBtn1->isEnabled());
        saveShot(&form, "messages-rows");
        onDialog([](TMB *d) { testing::button(d, "Yes")->click(); });
        // Yes confirms the deletion, and one file leaves both the list and the folder.
        form.BitBtn1Click();
        QCOMPARE(form.FileListBox1->count(), 1);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
    }

    void backupAndRestoreWhileOpen()
    {
        QTemporaryDir target;
        const QString file = target.path() + "/Teldrum.db";
        QString error;
        QVERIFY(m_dm->LoginUser("ADMIN", "") > 0);
        QVERIFY2(m_dm->BackUpTo(file, &error), qPrintable(error));
        Operator op;
        op.NicName = "LATER";
        op.FirstName = "a";
        op.LastName = "b";
        QVERIFY2(m_dm->AddOperator(op, "x", &error) == TDM1::Save::Saved, qPrintable(error));
        // The database now holds ADMIN and LATER.
        QCOMPARE(m_dm->operators().size(), 2);
        QVERIFY2(m_dm->RestoreFrom(file, &error), qPrintable(error));
        // The restore goes through the same connection that is still open.
        QCOMPARE(m_dm->operators().size(), 1); // the open connection sees the restored data
        QVERIFY(m_dm->AddRecord(1, "1", QTime(1, 0), "1", true)); // and goes on writing

        // Something that is not a backup of this program changes nothing.
        QFile other(target.path() + "/other.db");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("not a database at all, not a database at all, not a database");
        other.close();
        QVERIFY(!m_dm->RestoreFrom(other.fileName(), &error));
        // The one record written after the restore is still there.
        QCOMPARE(m_dm->GetReport(0, 99999999).size(), 1);

        // A restore folder must hold the database among fewer than 50 files.
        TBackUpForm1 restore(*m_dm, TBackUpForm1::Mode::Restore);
        restore.setFolder(target.path());
        QVERIFY(restore.BitBtn1->isEnabled());
        QCOMPARE(restore.Edit1->text(), target.path() + "/");
        // Before the loop the folder holds Teldrum.db and other.db; 48 more make 50, which is no
        // longer fewer than 50, so BitBtn1 is disabled.
        for (int i = 0; i < 48; ++i)
            QFile(target.path() + QString("/f%1").arg(i)).open(QIODevice::WriteOnly);
        restore.setFolder(target.path());
        QVERIFY(!restore.BitBtn1->isEnabled());
        TBackUpForm1 backup(*m_dm, TBackUpForm1::Mode::BackUp);
        backup.setFolder(target.path());
        // In backup mode, the edit names a BackUp folder inside the chosen one.
        QCOMPARE(backup.Edit1->text(), target.path() + "/BackUp/");
        backup.show();
        saveShot(&backup, "backup");
    }

    // What README.md quotes of this program: a menu path opens from its
    // button in the main window, a caption shows in its window.
    void readmeQuotes_data()
    {
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("window");
        for (const testing::ReadmePlace &p : testing::readmePlaces()) {
            // Only quotes about this program's menus and windows become rows.
            if (p.shown != testing::ReadmeShown::PhoneMenu && p.shown != testing::ReadmeShown::PhoneWindow)
                continue;
            // The row name is the window class, or menu for a menu path, followed by the quote.
            QTest::addRow("%s %s", p.window ? p.window : "menu", qPrintable(QString::fromUtf16(p.quote)))
                << QString::fromUtf16(p.quote) << QString::fromLatin1(p.window ? p.window : "");
        }
    }
    void readmeQuotes()
    {
        QFETCH(QString, quote);
        QFETCH(QString, window);
        TMainForm &w = loggedIn();
        const auto texts = [](QWidget *of) {
            QStringList out{of->windowTitle()};
            for (QAbstractButton *b : of->findChildren<QAbstractButton *>())
                out << b->text();
            for (QLabel *l : of->findChildren<QLabel *>())
                out << l->text();
            return out;
        };
        // An empty window means the quote is a menu path of the form Button > Entry.
        if (window.isEmpty()) {
            const QStringList path = quote.split(QStringLiteral(" > "));
            QCOMPARE(path.size(), 2);
            QToolButton *button = nullptr;
            // If several tool buttons share the text, the last one found wins.
            for (QToolButton *b : w.findChildren<QToolButton *>())
                if (b->text() == path[0])
                    button = b;
            QVERIFY2(button, qPrintable(path[0]));
            // A real mouse click, so the button's popup menu opens; QTRY waits until it is the
            // active popup.
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QStringList entries;
            for (QAction *a : menu->actions())
                entries << a->text().trimmed();
            menu->close();
            QVERIFY2(entries.contains(path[1]), qPrintable(entries.join(QStringLiteral(" | "))));
            return;
        }
        std::unique_ptr<QWidget> shown;
        // Only these two window classes are built here; any other name fails the check that
        // follows.
        if (window == QLatin1String("TOtherSettingForm"))
            shown = std::make_unique<TOtherSettingForm>(*m_registry, w.settings());
        else if (window == QLatin1String("TModemSettingForm"))
            shown = std::make_unique<TModemSettingForm>(*m_line, *m_registry, w.settings());
        QVERIFY2(shown, qPrintable(window));
        shown->show();
        // The quote must equal the window title, a button text or a label text exactly.
        QVERIFY2(texts(shown.get()).contains(quote),
                 qPrintable(texts(shown.get()).join(QStringLiteral(" | "))));
        shown->close();
    }

    // ---- looks -------------------------------------------------------------------------------

    void nothingClipped()
    {
        TMainForm &w = loggedIn();
        // The online panel is shown so that its labels are measured too.
        w.N22->trigger(); // the online panel
        // Processing events lets the layouts settle before any sizes are read.
        QCoreApplication::processEvents();
        QStringList problems = clipped(&w);
        saveShot(&w, "main");

        Settings &s = w.settings();
        std::vector<std::pair<std::unique_ptr<QWidget>, QString>> windows;
        windows.emplace_back(std::make_unique<TLogin>(*m_dm, *m_registry), "login");
        windows.emplace_back(std::make_unique<TModemSettingForm>(*m_line, *m_registry, s), "modem-settings");
        windows.emplace_back(std::make_unique<TVoiceSettingForm>(*m_registry, s), "voice-settings");
        windows.emplace_back(std::make_unique<TOtherSettingForm>(*m_registry, s), "other-settings");
        windows.emplace_back(std::make_unique<TNewUserForm1>(*m_dm), "new-operator");
        windows.emplace_back(std::make_unique<TModifyUserForm1>(*m_dm), "operator-details");
        windows.emplace_back(std::make_unique<TAboutForm>(), "about");
        windows.emplace_back(std::make_unique<TCalledInfoForm>(*m_dm), "call-report");
        windows.emplace_back(std::make_unique<TOfferForm1>(), "messages");
        windows.emplace_back(std::make_unique<TBackUpForm1>(*m_dm, TBackUpForm1::Mode::Restore), "restore");
        windows.emplace_back(std::make_unique<THelpForm1>(), "help");
        windows.emplace_back(std::make_unique<TOpratorCallForm>(), "operator-call");
        // Each window is shown, measured, saved and closed in turn; all problems are collected and
        // reported together at the end.
        for (auto &[window, name] : windows) {
            window->show();
            QCoreApplication::processEvents();
            // Every window must lay out right to left.
            QCOMPARE(window->layoutDirection(), Qt::RightToLeft);
            problems << clipped(window.get());
            saveShot(window.get(), name);
            window->close();
        }
        // The window of the simulated caller is built over the same line as the others.
        TSimLineForm caller(*m_line);
        caller.show();
        QCoreApplication::processEvents();
        problems << clipped(&caller);
        saveShot(&caller, "sim-line");
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }
};

QTEST_MAIN(TstPhoneWindows)
#include "tst_phonewindows.moc"
