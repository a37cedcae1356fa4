// The server's sessions over the socket: login gate, login and presence,
// working date, messages, backup mode and the settings kept by the server.

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/core/password.h"
#include "platform/core/datasources.h"
#include "platform/core/handshake.h"
#include "platform/core/registry.h"
#include "platform/core/wire/client.h"
#include "platform/core/wire/connectrefusal.h"
#include "platform/core/wire/server.h"
#include "server/db/perioddb.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/template.h"
#include "server/session/presence.h"
#include "server/session/serverstate.h"
#include "server/session/sessionhandler.h"
#include "server/session/tkorvalis.h"
#include "tests/support/servermessage.h"

#include <QCborArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <tuple>

using namespace korvalis;
using namespace Qt::StringLiterals;

namespace {
const QByteArray kKey(32, '\x21');
}

class TstSession : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<WireServer> m_server;
    QString m_dbPath;

    std::unique_ptr<WireClient> connect()
    {
        auto c = std::make_unique<WireClient>();
        QString error;
        if (!c->connectToServer(QStringLiteral("127.0.0.1"), m_server->serverPort(), kKey, &error))
            qFatal("connect: %s", qPrintable(error));
        QVariantList a{kHandshakeValue};
        c->call(QStringLiteral("ExportAll"), a);
        return c;
    }

    static QVariant call(WireClient &c, const QString &op, QVariantList args = {})
    {
        return c.call(op, args);
    }

    int login(WireClient &c, const QString &user, const QString &password)
    {
        return call(c, QStringLiteral("Login"), {user, password}).toInt();
    }

    // Runs a statement on a connection of the test's own.
    QVariant sql(const QString &statement, const QVariantList &binds = {})
    {
        PeriodDb db;
        if (!db.open(m_dbPath))
            qFatal("open");
        QSqlQuery q(db.database());
        q.prepare(statement);
        for (const QVariant &b : binds)
            q.addBindValue(b);
        if (!q.exec())
            qFatal("sql failed: %s", qPrintable(statement));
        return q.next() ? q.value(0) : QVariant();
    }

    void addOperator(int id, const QString &name, const QString &password)
    {
        sql(QStringLiteral(
                "INSERT INTO Operators (UserID, NicName, Password, AccessLevel) VALUES (?, ?, ?, 1)"),
            {id, name, GetPassword1(name, password)});
    }

    // Waits until the server has ended every session (operators marked
    // disconnected by the session's destruction).
    void waitForSessions(int count) { QTRY_COMPARE_WITH_TIMEOUT(m_server->sessionCount(), count, 5000); }

private slots:
    void initTestCase()
    {
        QVERIFY(Home::setPath(m_home.path()));
        QString error;
        QVERIFY2(ensureFirstPeriod(QStringLiteral("test"), 14050101, 14051229, QStringLiteral("secret"),
                                   &m_dbPath, &error),
                 qPrintable(error));
        QVERIFY(DataSources().setDbq(DataSources::Main, m_dbPath));
        QVERIFY(DataSources().setDbq(DataSources::BackUp, m_dbPath));
        ServerState::ServerWorkingDate = 14050315;
        addOperator(2, QStringLiteral("ALI"), QStringLiteral("PW2"));
        addOperator(3, QStringLiteral("REZA"), QStringLiteral("PW3"));
        addOperator(4, QStringLiteral("SARA"), QStringLiteral("PW4"));
        m_server = std::make_unique<WireServer>(kKey, makeServerSession);
        QVERIFY2(m_server->listen(0, &error), qPrintable(error));
    }

    void cleanupTestCase() { m_server->shutdown(); }

    // Each test's clients are gone when it ends; the server ends their
    // sessions (operators marked disconnected) on its own threads.
    void cleanup() { waitForSessions(0); }

    void gateBeforeLogin()
    {
        auto c = connect();
        // Allowed before a login.
        QCOMPARE(call(*c, QStringLiteral("getdate")).toInt(), 14050315);
        QCOMPARE(call(*c, QStringLiteral("IsBackUp")).toBool(), false);
        call(*c, QStringLiteral("Revalidate"));
        // Anything else is refused, and the session stays usable.
        QCOMPARE(test::serverDetail([&] { call(*c, QStringLiteral("GetVahed")); }),
                 QStringLiteral("Not logged in"));
        QCOMPARE(login(*c, QStringLiteral("ALI"), QStringLiteral("wrong")), -1);
        QVERIFY_THROWS_EXCEPTION(ServerError, call(*c, QStringLiteral("GetVahed")));
        QCOMPARE(login(*c, QStringLiteral("ALI"), QStringLiteral("PW2")), 2);
        call(*c, QStringLiteral("GetVahed"));
    }

    void loginCodes_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("expected");
        QTest::newRow("administrator") << "ADMIN"
                                       << "secret" << 1;
        QTest::newRow("wrong password") << "REZA"
                                        << "PW2" << -1;
        QTest::newRow("unknown user") << "NOBODY"
                                      << "PW3" << -1;
        // Stored as "REZA": the name is found whatever its letter case.
        QTest::newRow("user name in small letters") << "reza"
                                                    << "PW3" << 3;
        QTest::newRow("empty password") << "REZA"
                                        << "" << -1;
        QTest::newRow("maintenance off") << "SKELDOWAIN"
                                         << "" << -1;
        QTest::newRow("operator") << "REZA"
                                  << "PW3" << 3;
    }
    void loginCodes()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, expected);
        {
            auto c = connect();
            QCOMPARE(login(*c, user, password), expected);
        }
        waitForSessions(0);
    }

    // A refusal costs the same for an unknown user name as for a known one
    // with a wrong password.
    void loginTimingDoesNotTellNames()
    {
        // Times within 10 % cannot be judged on a machine running several
        // times more work than it has processors.
        QFile load(QStringLiteral("/proc/loadavg"));
        if (load.open(QIODevice::ReadOnly) &&
            load.readAll().split(' ').value(0).toDouble() > 2.0 * QThread::idealThreadCount())
            QSKIP("the machine is too busy to compare times");
        TKorvalis::LoginFailureDelayMs = 0;
        auto c = connect();
        const auto timed = [&](const QString &user) {
            QElapsedTimer t;
            t.start();
            login(*c, user, QStringLiteral("nope"));
            return t.nsecsElapsed();
        };
        timed(QStringLiteral("WARMUP")); // the dummy hash is made once
        // The fastest of each kind: what the work costs, without what a busy
        // machine adds. A leak (an early answer for an unknown name) shows in
        // every round; a round spoilt by the machine's load is tried again.
        double k = 0, u = 0;
        for (int round = 0; round < 5; ++round) {
            QList<qint64> known, unknown;
            for (int i = 0; i < 7; ++i) {
                known.append(timed(QStringLiteral("SARA")));
                unknown.append(timed(QStringLiteral("NOBODY")));
            }
            k = double(*std::min_element(known.cbegin(), known.cend()));
            u = double(*std::min_element(unknown.cbegin(), unknown.cend()));
            if (std::abs(k - u) <= 0.1 * std::max(k, u))
                break;
        }
        QVERIFY2(std::abs(k - u) <= 0.1 * std::max(k, u),
                 qPrintable(QStringLiteral("known %1 ms, unknown %2 ms").arg(k / 1e6).arg(u / 1e6)));
        TKorvalis::LoginFailureDelayMs = 500;
    }

    // Failures in a row for one user name pause its tries, longer each time,
    // and are logged: meanwhile its tries are refused at once in Persian,
    // the right password too, while other names are served. Once the pause
    // is over the right password is taken, and the count starts again.
    void repeatedFailuresPauseTheName()
    {
        const auto restore = qScopeGuard([] { TKorvalis::LoginFailureDelayMs = 500; });
        addOperator(5, QStringLiteral("MINA"), QStringLiteral("PW5"));
        addOperator(6, QStringLiteral("NIMA"), QStringLiteral("PW6"));
        const auto logged = [] {
            QFile log(errorLogPath());
            return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        };
        const QString entry =
            QStringLiteral("Login refused for \"%1\": %2 failures in a row; tries paused for %3 ms");
        auto c = connect();
        TKorvalis::LoginFailureDelayMs = 60000;
        QCOMPARE(login(*c, QStringLiteral("MINA"), QStringLiteral("x")), -1);
        QVERIFY(!logged().contains(entry.arg(QStringLiteral("MINA")).arg(1)));
        QCOMPARE(login(*c, QStringLiteral("MINA"), QStringLiteral("x")), -1);
        QVERIFY(logged().contains(entry.arg(QStringLiteral("MINA")).arg(2).arg(30000)));
        for (const QString &password : {QStringLiteral("y"), QStringLiteral("PW5")}) {
            const QString told = test::serverMessage([&] { login(*c, QStringLiteral("MINA"), password); });
            QVERIFY2(isServerMessageText(told, ServerMessage::LoginPaused), qPrintable(told));
        }
        auto other = connect();
        QCOMPARE(login(*other, QStringLiteral("SARA"), QStringLiteral("PW4")), 4);

        // A short pause: the right password is taken once it is over.
        TKorvalis::LoginFailureDelayMs = 50;
        QCOMPARE(login(*c, QStringLiteral("NIMA"), QStringLiteral("x")), -1);
        QCOMPARE(login(*c, QStringLiteral("NIMA"), QStringLiteral("x")), -1);
        QVERIFY(logged().contains(entry.arg(QStringLiteral("NIMA")).arg(2).arg(50)));
        const auto tryRight = [&] {
            try {
                return login(*c, QStringLiteral("NIMA"), QStringLiteral("PW6"));
            } catch (const ServerError &) {
                return 0;
            }
        };
        QTRY_COMPARE_WITH_TIMEOUT(tryRight(), 6, 10000);
        // A success starts the count again: one failure pauses nothing.
        const qsizetype before = logged().count(entry.arg(QStringLiteral("NIMA")).arg(2).arg(50));
        QCOMPARE(login(*c, QStringLiteral("NIMA"), QStringLiteral("x")), -1);
        QCOMPARE(login(*c, QStringLiteral("NIMA"), QStringLiteral("x")), -1);
        QCOMPARE(logged().count(entry.arg(QStringLiteral("NIMA")).arg(2).arg(50)), before + 1);
        QVERIFY(!logged().contains(entry.arg(QStringLiteral("NIMA")).arg(3)));
    }

    // Guessing one operator's password from many connections, each given up
    // after a second without an answer and opened again, holds no place of
    // the server's: the other operators' right logins on new connections are
    // served throughout, and the guesser gets two passwords looked at in all
    // however many he sends.
    void rightLoginsServedDuringGuessing()
    {
        constexpr int kGuessers = 8;
        const auto restore = qScopeGuard([this] {
            m_server->setMaxConnections(WireServer::kDefaultMaxConnections);
            TKorvalis::LoginFailureDelayMs = 500;
        });
        m_server->setMaxConnections(3 * kGuessers);
        TKorvalis::LoginFailureDelayMs = 60000;
        addOperator(7, QStringLiteral("GUESSED"), QStringLiteral("PW7"));
        std::atomic<bool> stop{false};
        std::atomic<int> tries{0}, looked{0}, paused{0};
        std::vector<std::thread> guessers;
        for (int g = 0; g < kGuessers; ++g) {
            guessers.emplace_back([&, g] {
                for (int n = 0; !stop; ++n) {
                    WireClient c;
                    c.setTimeout(1000);
                    if (!c.connectToServer(QStringLiteral("127.0.0.1"), m_server->serverPort(), kKey))
                        continue;
                    try {
                        QVariantList a{QStringLiteral("GUESSED"),
                                       QStringLiteral("guess-%1-%2").arg(g).arg(n)};
                        if (c.call(QStringLiteral("Login"), a).toInt() == -1)
                            ++looked;
                    } catch (const ServerError &e) {
                        if (isServerMessageText(e.message(), ServerMessage::LoginPaused))
                            ++paused;
                    }
                    ++tries;
                }
            });
        }
        const auto joined = qScopeGuard([&] {
            stop = true;
            for (auto &t : guessers)
                t.join();
        });
        const QList<std::tuple<QString, QString, int>> operators = {
            {QStringLiteral("ALI"), QStringLiteral("PW2"), 2},
            {QStringLiteral("REZA"), QStringLiteral("PW3"), 3},
            {QStringLiteral("SARA"), QStringLiteral("PW4"), 4},
            {QStringLiteral("ADMIN"), QStringLiteral("secret"), 1}};
        std::vector<std::unique_ptr<WireClient>> served;
        for (const auto &[name, password, id] : operators) {
            // The guessers have sent many more guesses meanwhile.
            const int before = tries.load();
            QTRY_VERIFY_WITH_TIMEOUT(tries.load() >= before + 4 * kGuessers, 30000);
            auto c = std::make_unique<WireClient>();
            QString error;
            QVERIFY2(c->connectToServer(QStringLiteral("127.0.0.1"), m_server->serverPort(), kKey, &error),
                     qPrintable(error));
            QCOMPARE(login(*c, name, password), id);
            served.push_back(std::move(c));
        }
        QVERIFY2(paused.load() > 10 * kGuessers, qPrintable(QString::number(paused.load())));
        // The first tries at once, before a failure was counted, and one.
        QVERIFY2(looked.load() <= kGuessers + 1, qPrintable(QString::number(looked.load())));
    }

    void secondLoginWhileActive()
    {
        auto first = connect();
        QCOMPARE(login(*first, QStringLiteral("ALI"), QStringLiteral("PW2")), 2);
        QCOMPARE(sql(QStringLiteral("SELECT Connected FROM Operators WHERE UserID = 2")).toInt(), 1);

        auto second = connect();
        QCOMPARE(login(*second, QStringLiteral("ALI"), QStringLiteral("PW2")), -4);
        QCOMPARE(login(*second, QStringLiteral("ALI"), QStringLiteral("bad")), -4);
        QCOMPARE(ServerState::ActiveUserCount.load(), 1);

        // The first goes stale: nothing heard of it for more than the active
        // window, on the server's monotonic clock.
        ServerClock::advanceMonotonicForTests(qint64(TKorvalis::ActiveWindowSeconds + 1) * 1000);
        QCOMPARE(login(*second, QStringLiteral("ALI"), QStringLiteral("PW2")), 2);

        // The heartbeat of the newer session keeps the operator active.
        call(*second, QStringLiteral("Revalidate"));
        auto third = connect();
        QCOMPARE(login(*third, QStringLiteral("ALI"), QStringLiteral("PW2")), -4);

        // The operator's session ends: allowed again at once.
        second.reset();
        waitForSessions(2);
        QCOMPARE(sql(QStringLiteral("SELECT Connected FROM Operators WHERE UserID = 2")).toInt(), 0);
        QCOMPARE(login(*third, QStringLiteral("ALI"), QStringLiteral("PW2")), 2);

        // A failed login on that session ends the operator's presence too.
        QCOMPARE(login(*third, QStringLiteral("ALI"), QStringLiteral("bad")), -1);
        QCOMPARE(sql(QStringLiteral("SELECT Connected FROM Operators WHERE UserID = 2")).toInt(), 0);
        QCOMPARE(login(*first, QStringLiteral("ALI"), QStringLiteral("PW2")), 2);
    }

    // The server's wall clock steps an hour either way (set by hand, a
    // correction of the time service) while an operator posts: his second
    // login is still refused as present (-4), and so is it once the stamps
    // written after the step are an hour off the ones before. Only silence
    // for longer than the active window, on the monotonic clock, frees him.
    void presenceOutlastsAWallClockStep_data()
    {
        QTest::addColumn<qint64>("stepMs");
        QTest::newRow("an hour forward") << qint64(3600000);
        QTest::newRow("an hour back") << qint64(-3600000);
    }
    void presenceOutlastsAWallClockStep()
    {
        QFETCH(qint64, stepMs);
        const auto back = qScopeGuard([&] { ServerClock::stepWallForTests(-stepMs); });
        auto first = connect();
        QCOMPARE(login(*first, QStringLiteral("ALI"), QStringLiteral("PW2")), 2);
        const QString before =
            sql(QStringLiteral("SELECT ConnectTime FROM Operators WHERE UserID = 2")).toString();
        ServerClock::stepWallForTests(stepMs);
        auto second = connect();
        QCOMPARE(login(*second, QStringLiteral("ALI"), QStringLiteral("PW2")), -4);
        // His heartbeat after the step writes the stepped time.
        call(*first, QStringLiteral("Revalidate"));
        const QString after =
            sql(QStringLiteral("SELECT ConnectTime FROM Operators WHERE UserID = 2")).toString();
        QVERIFY2(qAbs(QDateTime::fromString(before, Qt::ISODateWithMs)
                          .msecsTo(QDateTime::fromString(after, Qt::ISODateWithMs)) -
                      stepMs) < 60000,
                 qPrintable(before + QLatin1Char(' ') + after));
        ServerClock::stepWallForTests(-stepMs);
        QCOMPARE(login(*second, QStringLiteral("ALI"), QStringLiteral("PW2")), -4);
        ServerClock::stepWallForTests(stepMs);
        ServerClock::advanceMonotonicForTests(qint64(TKorvalis::ActiveWindowSeconds + 1) * 1000);
        QCOMPARE(login(*second, QStringLiteral("ALI"), QStringLiteral("PW2")), 2);
        first.reset();
        second.reset();
        waitForSessions(0);
    }

    // A mark left by a server stopped hard (its last heartbeat a moment ago)
    // names nobody once the server opens the period anew: the first session
    // clears it, and the operator logs in at once.
    void markOfAStoppedServerCleared()
    {
        waitForSessions(0);
        sql(QStringLiteral("UPDATE Operators SET Connected = 1, ConnectTime = ? WHERE UserID = 2"),
            {TKorvalis::timeStamp(QDateTime::currentDateTime())});
        auto c = connect();
        QCOMPARE(login(*c, QStringLiteral("ALI"), QStringLiteral("PW2")), 2);
    }

    void maintenanceAccount()
    {
        Registry().writeString(ServerKeys::Server, ServerKeys::MaintenancePrefix,
                               QStringLiteral("mnt-prefix-"));
        {
            auto c = connect();
            QCOMPARE(login(*c, QStringLiteral("SKELDOWAIN"), QStringLiteral("MNT-PREFIX-14050315")), 1);
            auto d = connect();
            QCOMPARE(login(*d, QStringLiteral("SKELDOWAIN"), QStringLiteral("mnt-prefix-14050315")), -1);
        }
        Registry().deleteValue(ServerKeys::Server, ServerKeys::MaintenancePrefix);
        waitForSessions(0);
    }

    void captionWithQuotesStoredAsTyped()
    {
        auto c = connect();
        QCOMPARE(login(*c, QStringLiteral("REZA"), QStringLiteral("PW3")), 3);
        const QString caption = QStringLiteral("فروش' , Password = 'x' WHERE 1=1; --\"");
        call(*c, QStringLiteral("SetMyState"), {caption});
        QCOMPARE(sql(QStringLiteral("SELECT UseMessage FROM Operators WHERE UserID = 3")).toString(),
                 caption);
        QVERIFY(sql(QStringLiteral("SELECT Password FROM Operators WHERE UserID = 2")).toString() != "x");

        // A message to a user name with quotes in it finds nobody and writes nothing.
        QCOMPARE(call(*c, QStringLiteral("NewMessage"),
                      {QStringLiteral("A' OR '1'='1"), 14050315, 0.5, QStringLiteral("x")})
                     .toBool(),
                 false);
        QCOMPARE(call(*c, QStringLiteral("NewMessage"),
                      {QStringLiteral("ali"), 14050315, 0.5, QStringLiteral("سلام 'دوست'")})
                     .toBool(),
                 true);
        QCOMPARE(call(*c, QStringLiteral("NewMessage"),
                      {QStringLiteral("ALI"), 14050316, 0.5, QStringLiteral("دوم")})
                     .toBool(),
                 true);
        QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM Messages WHERE UserID = 2 AND Sender = 3")).toInt(),
                 2);
        QCOMPARE(sql(QStringLiteral("SELECT Message FROM Messages WHERE UserID = 2 AND No = 1")).toString(),
                 QStringLiteral("سلام 'دوست'"));
    }

    void workingDateAndCalendar_data()
    {
        QTest::addColumn<int>("gdp");
        QTest::addColumn<int>("next");
        QTest::newRow("plain") << 14030115 << 14030215;
        QTest::newRow("year end") << 14031229 << 14040129;
        QTest::newRow("31 into a 30-day month") << 14030631 << 14030730;
        QTest::newRow("30 into a short leap month") << 14031130 << 14031230;
        QTest::newRow("30 into a short common month") << 14041130 << 14041229;
    }
    void workingDateAndCalendar()
    {
        QFETCH(int, gdp);
        QFETCH(int, next);
        auto c = connect();
        QCOMPARE(login(*c, QStringLiteral("REZA"), QStringLiteral("PW3")), 3);
        QCOMPARE(call(*c, QStringLiteral("NextDay"), {gdp}).toInt(), next);
        call(*c, QStringLiteral("SetDate"), {14050401});
        QCOMPARE(call(*c, QStringLiteral("GetDate")).toInt(), 14050401);
        const double t = call(*c, QStringLiteral("GetTime")).toDouble();
        QVERIFY(t >= 0 && t < 1);
        ServerState::ServerWorkingDate = 14050315;
    }

    void outputsAndUnsetResults()
    {
        auto c = connect();
        QCOMPARE(login(*c, QStringLiteral("REZA"), QStringLiteral("PW3")), 3);
        QVariantList a{QStringLiteral("keep"), QStringLiteral("keep"), 7, 0.25};
        const QVariant rv = c->call(QStringLiteral("GETMYMESSAGE"), a);
        QVERIFY(!rv.isValid());
        QCOMPARE(a.at(0).toString(), QString());
        QCOMPARE(a.at(1).toString(), QString());
        QCOMPARE(a.at(2).toInt(), 7);
        QCOMPARE(a.at(3).toDouble(), 0.25);

        // Unknown names and wrong counts fail the call only.
        QVERIFY_THROWS_EXCEPTION(ServerError, call(*c, QStringLiteral("NoSuchOperation")));
        QVERIFY_THROWS_EXCEPTION(ServerError, call(*c, QStringLiteral("SetDate")));
        QVERIFY_THROWS_EXCEPTION(ServerError, call(*c, QStringLiteral("SetDate"), {QStringLiteral("x1")}));
        QCOMPARE(call(*c, QStringLiteral("AccessLevelExist"), {1}).toBool(), true);
        QCOMPARE(call(*c, QStringLiteral("AccessLevelExist"), {99}).toBool(), false);
    }

    void settings()
    {
        Registry reg;
        auto c = connect();
        QCOMPARE(login(*c, QStringLiteral("REZA"), QStringLiteral("PW3")), 3);
        // Defaults with nothing saved; N2 and N3 stay as passed.
        QVariantList o{0, 1.5, 1.5, 11, 12};
        c->call(QStringLiteral("GetOtherInfo"), o);
        QCOMPARE(o, (QVariantList{6, 0.0, 0.0, 11, 12}));
        QCOMPARE(call(*c, QStringLiteral("IsPaperA4")).toBool(), false);
        QCOMPARE(call(*c, QStringLiteral("GetVahed")).toString(), QString());

        // Setters store their values even before the key exists; each
        // carries what was read.
        call(*c, QStringLiteral("SetVahed"), {QStringLiteral("ريال"), QString()});
        call(*c, QStringLiteral("SetPaperA4"), {true, false});
        QCOMPARE(call(*c, QStringLiteral("GetVahed")).toString(), QStringLiteral("ريال"));
        QCOMPARE(call(*c, QStringLiteral("IsPaperA4")).toBool(), true);
        call(*c, QStringLiteral("SetOtherInfo"), {3, 2.5, 7.25, 4, 9, 6, 0.0, 0.0, 0, 0});
        o = {0, 0.0, 0.0, 0, 0};
        c->call(QStringLiteral("GetOtherInfo"), o);
        QCOMPARE(o, (QVariantList{3, 2.5, 7.25, 4, 9}));

        // Reading stops at the first unreadable value.
        reg.writeString(ServerKeys::Other, QStringLiteral("F2"), QStringLiteral("abc"));
        o = {0, 0.0, 0.0, 21, 22};
        c->call(QStringLiteral("GetOtherInfo"), o);
        QCOMPARE(o, (QVariantList{3, 2.5, 0.0, 21, 22}));

        // The cash box: 1001 until the operator chooses one, kept across sessions.
        QVariantList h{QString(), -1};
        QCOMPARE(c->call(QStringLiteral("LoadHesabNo"), h).toInt(), 1001);
        QCOMPARE(h.at(1).toInt(), 0);
        QVERIFY(!h.at(0).toString().isEmpty());
        call(*c, QStringLiteral("SetHesabNo"), {1001, 5});
        c.reset();
        waitForSessions(0);
        c = connect();
        QCOMPARE(login(*c, QStringLiteral("REZA"), QStringLiteral("PW3")), 3);
        h = {QString(), -1};
        QCOMPARE(c->call(QStringLiteral("LoadHesabNo"), h).toInt(), 1001);
        QCOMPARE(h.at(1).toInt(), 5);
    }

    // Two operators with the options window open: each save carries what
    // its window read, so a value saved as read keeps the other operator's
    // later change, a change of another value is written beside it, and a
    // change of the same value is refused in Persian with the value now,
    // writing nothing. Saving the value the other operator saved is no
    // conflict.
    void settingsSavedOverWhatWasRead()
    {
        Registry reg;
        const QString other = ServerKeys::Other;
        QVERIFY(reg.writeInteger(other, QStringLiteral("N1"), 6) &&
                reg.writeString(other, QStringLiteral("F1"), QStringLiteral("2")) &&
                reg.writeString(other, QStringLiteral("F2"), QStringLiteral("3")) &&
                reg.writeInteger(other, QStringLiteral("N2"), 10) &&
                reg.writeInteger(other, QStringLiteral("N3"), 20) &&
                reg.writeString(other, QStringLiteral("Vahed"), QStringLiteral("ريال")) &&
                reg.writeBool(other, QStringLiteral("A4"), false));
        auto a = connect();
        QCOMPARE(login(*a, QStringLiteral("REZA"), QStringLiteral("PW3")), 3);
        auto b = connect();
        QCOMPARE(login(*b, QStringLiteral("SARA"), QStringLiteral("PW4")), 4);
        const auto info = [](WireClient &c) {
            QVariantList o{0, 0.0, 0.0, 0, 0};
            c.call(QStringLiteral("GetOtherInfo"), o);
            return o;
        };
        const QVariantList readByA = info(*a);
        QCOMPARE(readByA, (QVariantList{6, 2.0, 3.0, 10, 20}));
        const auto setOtherInfo = [&](WireClient &c, const QVariantList &values) {
            call(c, QStringLiteral("SetOtherInfo"), values + readByA);
        };

        // B saves a sales percent of 3.5; A saves as read: B's stays.
        setOtherInfo(*b, {6, 2.0, 3.5, 10, 20});
        setOtherInfo(*a, readByA);
        QCOMPARE(info(*b), (QVariantList{6, 2.0, 3.5, 10, 20}));
        // A changes the purchase percent: written beside B's sales percent.
        setOtherInfo(*a, {6, 4.0, 3.0, 10, 20});
        QCOMPARE(info(*b), (QVariantList{6, 4.0, 3.5, 10, 20}));
        // A changes the period and the sales percent B changed: refused,
        // the period not written either.
        QCOMPARE(test::serverMessage([&] {
                     setOtherInfo(*a, {12, 4.0, 5.0, 10, 20});
                 }),
                 serverMessageText(ServerMessage::SettingChanged, {QStringLiteral("درصد فروش"), u"3.5"_s}));
        QCOMPARE(info(*b), (QVariantList{6, 4.0, 3.5, 10, 20}));
        // A saves the sales percent B saved: nothing to refuse.
        setOtherInfo(*a, {12, 4.0, 3.5, 10, 20});
        QCOMPARE(info(*b), (QVariantList{12, 4.0, 3.5, 10, 20}));

        // The currency unit alike.
        const QString rial = QStringLiteral("ريال"), toman = QStringLiteral("تومان");
        call(*b, QStringLiteral("SetVahed"), {toman, rial});
        call(*a, QStringLiteral("SetVahed"), {rial, rial});
        QCOMPARE(call(*a, QStringLiteral("GetVahed")).toString(), toman);
        QCOMPARE(test::serverMessage([&] {
                     call(*a, QStringLiteral("SetVahed"), {u"دلار"_s, rial});
                 }),
                 serverMessageText(ServerMessage::SettingChanged, {QStringLiteral("واحد پول"), toman}));
        QCOMPARE(call(*a, QStringLiteral("GetVahed")).toString(), toman);

        // The paper: A's unchanged save keeps B's A4.
        call(*b, QStringLiteral("SetPaperA4"), {true, false});
        call(*a, QStringLiteral("SetPaperA4"), {false, false});
        QCOMPARE(call(*a, QStringLiteral("IsPaperA4")).toBool(), true);
    }

    void backupModeSwitch()
    {
        auto c = connect();
        QCOMPARE(login(*c, QStringLiteral("REZA"), QStringLiteral("PW3")), 3);
        call(*c, QStringLiteral("GotoBackUp"), {true});
        // Marked disconnected before the switch, and logged out.
        QCOMPARE(sql(QStringLiteral("SELECT Connected FROM Operators WHERE UserID = 3")).toInt(), 0);
        QCOMPARE(call(*c, QStringLiteral("IsBackUp")).toBool(), true);
        QVERIFY_THROWS_EXCEPTION(ServerError, call(*c, QStringLiteral("GetVahed")));
        // A login in backup mode leaves the operator's row as it was.
        QCOMPARE(login(*c, QStringLiteral("REZA"), QStringLiteral("PW3")), 3);
        QCOMPARE(sql(QStringLiteral("SELECT Connected FROM Operators WHERE UserID = 3")).toInt(), 0);
        call(*c, QStringLiteral("GotoBackUp"), {false});
        QCOMPARE(call(*c, QStringLiteral("IsBackUp")).toBool(), false);

        // A backup data source that cannot be opened: the switch fails, the
        // mode stays as it was and the session can log in again.
        QVERIFY(DataSources().setDbq(DataSources::BackUp, m_home.path() + QStringLiteral("/BK/missing.db")));
        QCOMPARE(login(*c, QStringLiteral("REZA"), QStringLiteral("PW3")), 3);
        try {
            call(*c, QStringLiteral("GotoBackUp"), {true});
            QFAIL("switched to a missing database");
        } catch (const ServerError &e) {
            // Named by its file name alone.
            QCOMPARE(e.argument(), QStringLiteral("missing.db"));
            QVERIFY2(e.message().endsWith(QLatin1String(": missing.db")), qPrintable(e.message()));
        }
        QCOMPARE(call(*c, QStringLiteral("IsBackUp")).toBool(), false);
        QCOMPARE(login(*c, QStringLiteral("REZA"), QStringLiteral("PW3")), 3);
        auto other = connect();
        QCOMPARE(login(*other, QStringLiteral("ADMIN"), QStringLiteral("secret")), 1);
        QVERIFY(DataSources().setDbq(DataSources::BackUp, m_dbPath));
    }

    void loginSound()
    {
        QStringList played;
        std::mutex mutex;
        ServerState::setSoundPlayer([&](const QString &path) {
            std::lock_guard lock(mutex);
            played << path;
        });
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("Sound")));
        QFile wav(m_home.path() + QStringLiteral("/Sound/login.WAV"));
        QVERIFY(wav.open(QIODevice::WriteOnly));
        wav.close();

        // Played once by a login that marks the operator connected, the file
        // found without regard to case; not by a failed login.
        {
            auto c = connect();
            QCOMPARE(login(*c, QStringLiteral("REZA"), QStringLiteral("bad")), -1);
            QCOMPARE(login(*c, QStringLiteral("REZA"), QStringLiteral("PW3")), 3);
        }
        waitForSessions(0);
        QCOMPARE(played, QStringList{m_home.path() + QStringLiteral("/Sound/login.WAV")});

        // The user's "Sound" option off: silent.
        Registry().writeBool(ServerKeys::Info, QStringLiteral("Sound"), false);
        {
            auto c = connect();
            QCOMPARE(login(*c, QStringLiteral("REZA"), QStringLiteral("PW3")), 3);
        }
        waitForSessions(0);
        QCOMPARE(played.size(), 1);
        Registry().deleteValue(ServerKeys::Info, QStringLiteral("Sound"));
        ServerState::setSoundPlayer(nullptr);
    }

    void parallelSessions()
    {
        std::vector<std::thread> threads;
        std::atomic<int> ok{0};
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&, i] {
                WireClient c;
                if (!c.connectToServer(QStringLiteral("127.0.0.1"), m_server->serverPort(), kKey))
                    return;
                static const char *const users[][2] = {
                    {"REZA", "PW3"}, {"ADMIN", "secret"}, {"ALI", "PW2"}, {"SARA", "PW4"}};
                QVariantList a{QString::fromLatin1(users[i][0]), QString::fromLatin1(users[i][1])};
                if (c.call(QStringLiteral("Login"), a).toInt() <= 0)
                    return;
                for (int k = 0; k < 50; ++k) {
                    QVariantList s{QStringLiteral("window %1").arg(k)};
                    c.call(QStringLiteral("SetMyState"), s);
                    QVariantList none;
                    c.call(QStringLiteral("Revalidate"), none);
                }
                ++ok;
            });
        }
        for (auto &t : threads)
            t.join();
        QCOMPARE(ok.load(), 4);
    }

    // Many clients at once past the cap: exactly the cap are served (each
    // answers GetDate and keeps its session), the rest are told "busy"
    // before any "ready"; nobody is dropped after "ready".
    void manyClientsAtOnce_data()
    {
        QTest::addColumn<int>("cap");
        QTest::addColumn<int>("clients");
        QTest::newRow("20 of 30") << 20 << 30;
        QTest::newRow("200 of 250") << 200 << 250;
    }
    void manyClientsAtOnce()
    {
        QFETCH(int, cap);
        QFETCH(int, clients);
        // A session holds a few files, a client one: the default soft limit
        // of open files may be too low for the large row.
        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        const rlim_t needed = rlim_t(clients) * 2 + rlim_t(cap) * 6 + 64;
        if (files.rlim_cur < needed && files.rlim_max >= needed) {
            files.rlim_cur = needed;
            setrlimit(RLIMIT_NOFILE, &files);
        }
        if (files.rlim_cur < needed)
            QSKIP("too few open files allowed for this many sessions");
        m_server->setMaxConnections(cap);
        const auto restore =
            qScopeGuard([this] { m_server->setMaxConnections(WireServer::kDefaultMaxConnections); });

        enum Outcome
        {
            Served,
            Busy,
            DroppedAfterReady,
            Failed
        };
        std::mutex mutex;
        std::condition_variable cv;
        QList<Outcome> outcomes;
        QStringList failures;
        bool release = false;
        std::vector<std::thread> threads;
        for (int i = 0; i < clients; ++i) {
            threads.emplace_back([&] {
                WireClient c;
                c.setTimeout(120000);
                QString error;
                Outcome outcome = Failed;
                if (!c.connectToServer(QStringLiteral("127.0.0.1"), m_server->serverPort(), kKey, &error)) {
                    outcome = wire::lastConnectRefusal() == QLatin1String("busy") ? Busy : Failed;
                } else {
                    try {
                        QVariantList none;
                        outcome =
                            c.call(QStringLiteral("GetDate"), none).toInt() == 14050315 ? Served : Failed;
                    } catch (const ServerError &e) {
                        outcome = DroppedAfterReady;
                        error = e.message();
                    }
                }
                std::unique_lock lock(mutex);
                outcomes.append(outcome);
                if (outcome != Served && outcome != Busy)
                    failures << error;
                cv.notify_all();
                // The served keep their sessions until every client knows its lot.
                cv.wait(lock, [&] { return release; });
            });
        }
        {
            std::unique_lock lock(mutex);
            cv.wait_for(lock, std::chrono::minutes(5), [&] { return outcomes.size() == clients; });
            release = true;
            cv.notify_all();
        }
        for (auto &t : threads)
            t.join();
        QCOMPARE(outcomes.size(), clients);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1String("; "))));
        QCOMPARE(outcomes.count(Served), cap);
        QCOMPARE(outcomes.count(Busy), clients - cap);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->sessionCount(), 0, 60000);
    }

    void simultaneousLoginsOfOneOperator()
    {
        // Several clients log in as one operator at the same instant: exactly
        // one gets in, the others are told the operator is active.
        std::vector<std::unique_ptr<WireClient>> clients;
        for (int i = 0; i < 6; ++i)
            clients.push_back(connect());
        std::vector<std::thread> threads;
        std::vector<int> codes(clients.size());
        std::atomic<bool> go{false};
        for (size_t i = 0; i < clients.size(); ++i) {
            threads.emplace_back([&, i] {
                while (!go.load()) {
                }
                QVariantList a{QStringLiteral("SARA"), QStringLiteral("PW4")};
                codes[i] = clients[i]->call(QStringLiteral("Login"), a).toInt();
            });
        }
        go = true;
        for (auto &t : threads)
            t.join();
        QCOMPARE(std::count(codes.begin(), codes.end(), 4), 1);
        QCOMPARE(std::count(codes.begin(), codes.end(), -4), 5);
    }
};

QTEST_GUILESS_MAIN(TstSession)
#include "tst_session.moc"
