// The two programs as an operator meets them: the test starts ostravel, then
// korvalis on the same home folder on an X display (xvfb-run), accepts the
// terms and logs in by typing into the windows (xdotool), and finds the
// operator present on the server. It keeps screenshots of the terms, the
// login and the main window in screens/ beside the test.

#include "common/core/home.h"
#include "tests/support/ostravelprocess.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace testing;
using korvalis::Home;

namespace {

// Runs xdotool; its standard output, trimmed.
QString xdotool(const QStringList &args, bool *ok = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    const bool done = p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

class TstKorvalisX11 : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    OstravelProcess m_server;
    QProcess m_client;
    QDir m_screens;

    // The first window whose title holds `title`; empty when none shows
    // within 30 seconds.
    QString waitWindow(const QString &title)
    {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--name"), title});
            if (!ids.isEmpty())
                return ids.split(QLatin1Char('\n')).first();
            if (m_client.state() == QProcess::NotRunning)
                return QString();
            QTest::qWait(100);
        }
        return QString();
    }

    void screenshot(const QString &name)
    {
        // Let the window paint first.
        QTest::qWait(400);
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(m_screens.filePath(name)));
    }

    void focus(const QString &window)
    {
        bool ok = false;
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, &ok);
        QVERIFY2(ok, "xdotool cannot focus the window");
    }

    void keys(const QStringList &names)
    {
        bool ok = false;
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")} + names,
                &ok);
        QVERIFY(ok);
    }

    // Operators.Connected and UseMessage of the administrator, read from
    // the period file the server works on.
    QPair<bool, QString> presence()
    {
        const QString file =
            QDir(Home::file(QStringLiteral("DB"))).absoluteFilePath(QStringLiteral("KORVALIS1.db"));
        QPair<bool, QString> result;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("presence"));
            db.setDatabaseName(file);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=20000"));
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral(
                        "SELECT Connected, UseMessage FROM Operators WHERE NicName = 'ADMIN'")) &&
                    q.next())
                    result = {q.value(0).toBool(), q.value(1).toString()};
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("presence"));
        return result;
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display: run under xvfb-run");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "xdotool is missing: run scripts/setup");
        QVERIFY(Home::setPath(m_home.path()));
        m_screens = QDir(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(m_screens.mkpath(QStringLiteral(".")));
        QString error;
        QVERIFY2(m_server.start(QStringLiteral(OSTRAVEL_BIN), Home::path(), &error), qPrintable(error));
        // The period's opening is registered complete, so the session goes on
        // to the main window instead of the opening checklist (tested in
        // tests/client/ledger/tst_opening.cpp).
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("opening"));
            db.setDatabaseName(
                QDir(Home::file(QStringLiteral("DB"))).absoluteFilePath(QStringLiteral("KORVALIS1.db")));
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=20000"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("UPDATE Init SET Completed = 1")));
            QCOMPARE(q.numRowsAffected(), 1);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("opening"));
    }

    void cleanupTestCase()
    {
        if (m_client.state() != QProcess::NotRunning) {
            m_client.kill();
            m_client.waitForFinished(5000);
        }
        m_server.stop();
    }

    void operatorLogsIn()
    {
        m_client.setProgram(QStringLiteral(KORVALIS_BIN));
        m_client.setArguments({QStringLiteral("--home"), Home::path(), QStringLiteral("--port"),
                               QString::number(m_server.port())});
        m_client.setProcessChannelMode(QProcess::ForwardedChannels);
        m_client.start();
        QVERIFY(m_client.waitForStarted(10000));

        // A new period is young: the terms come first.
        const QString terms = waitWindow(QStringLiteral("شرايط استفاده از نرم افزار"));
        QVERIFY2(!terms.isEmpty(), "the terms of use did not show");
        screenshot(QStringLiteral("terms.png"));
        focus(terms);
        keys({QStringLiteral("space"), QStringLiteral("Return")});

        const QString login = waitWindow(QStringLiteral("نام كاربر"));
        QVERIFY2(!login.isEmpty(), "the login dialog did not show");
        screenshot(QStringLiteral("login.png"));
        focus(login);
        bool ok = false;
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"),
                 QStringLiteral("admin")},
                &ok);
        QVERIFY(ok);
        keys({QStringLiteral("Return"), QStringLiteral("Return"), QStringLiteral("Return")});

        // The caption carries the period's title once the session is open.
        const QString main = waitWindow(QStringLiteral("سيستم حسابداري نگارش 5 -- "));
        QVERIFY2(!main.isEmpty(), "the session did not start");
        QTRY_COMPARE_WITH_TIMEOUT(presence(), qMakePair(true, QStringLiteral("سرويس گيرنده")), 15000);
        screenshot(QStringLiteral("main.png"));

        // Ctrl+Q ends the program; the server then marks the operator gone.
        focus(main);
        keys({QStringLiteral("ctrl+q")});
        QVERIFY(m_client.waitForFinished(15000));
        QCOMPARE(m_client.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(presence().first, false, 15000);
    }
};

QTEST_MAIN(TstKorvalisX11)
#include "tst_korvalis_x11.moc"
