// What stops a stored report, against the server as a program of its own:
// reports made of one long call of a function, of values too long to keep,
// of many long calls in one row, of a sort without end, stop within their
// time limit and tell the operator why in Persian; the server's memory
// stays bounded meanwhile. SIGTERM during each ends the server within a few
// seconds, and every posting it acknowledged is in the books. Many reports
// at once stay within the bounds of all reports together: twenty wide ones
// leave the server up under its bound of memory, four sorting ones on a
// small disk leave the room kept for the books, and postings go on.

#include "common/core/home.h"
#include "common/core/jalali.h"
#include "platform/core/datasources.h"
#include "platform/core/handshake.h"
#include "platform/core/registry.h"
#include "platform/core/serverkey.h"
#include "platform/core/wire/client.h"
#include "server/db/refusals/refusal.h"
#include "server/db/statementwatch.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"
#include "tests/support/ostravelprocess.h"
#include "tests/support/servermessage.h"
#include "tests/support/smalldisk.h"

#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <sys/statvfs.h>
#include <thread>
#include <vector>

using namespace korvalis;

namespace {

const QString kPassword = QStringLiteral("watch-1");
const QString kPrefix = QStringLiteral("mnt-");

// 50,000 letters "a" trimmed by a set of 4,001 letters whose last is "a":
// one call takes a good part of a second, within every bound of value
// length.
const QString kTrimmed = QStringLiteral("printf('%.*c', 50000, 'a')");
const QString kTrimSet = QStringLiteral("printf('%.*c', 4000, 'b') || 'a'");

QString longCallsReport()
{
    return QStringLiteral(
               "WITH RECURSIVE r(n, a, b) AS (SELECT 1, %1, %2 UNION ALL SELECT n + 1, a, b FROM r) "
               "SELECT n, length(trim(a, b)) AS L FROM r")
        .arg(kTrimmed, kTrimSet);
}

// Twenty such calls in one expression of one row (each over another text,
// so that none is the same as another): no step of SQLite's program that
// looks at the watch lies between them.
QString longCallsInOneRowReport()
{
    QStringList calls;
    for (int i = 0; i < 20; ++i)
        calls << QStringLiteral("length(trim(printf('%.*c', %1, 'a'), %2))").arg(50000 - i).arg(kTrimSet);
    return QStringLiteral("SELECT %1 AS L").arg(calls.join(QStringLiteral(" + ")));
}

QString sortedEndlessReport()
{
    return QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                          "SELECT n, printf('%.*c', 1000, 'x') AS pad FROM r ORDER BY n DESC");
}

// Many columns of long texts: a report that takes a good part of its own
// bound of memory while it runs, and answers one short row.
QString wideReport()
{
    QStringList columns;
    for (int i = 0; i < 1800; ++i)
        columns << QStringLiteral("printf('%.*c', 60000, '%1') AS c%2").arg(QChar(u'a' + i % 26)).arg(i);
    return QStringLiteral("SELECT length(c0) + length(c1799) AS L FROM (SELECT %1)").arg(columns.join(u", "));
}

// Many columns of long texts answered as they are, over two rows: each row
// takes a good part of the bound while SQLite holds it, while its frame is
// written, and while the frame is sent.
QString wideRowsReport()
{
    QStringList columns;
    for (int i = 0; i < 900; ++i)
        columns << QStringLiteral("printf('%.*c', 60000, '%1') AS c%2").arg(QChar(u'a' + i % 26)).arg(i);
    return QStringLiteral("SELECT %1 FROM (SELECT 1 UNION ALL SELECT 2)").arg(columns.join(u", "));
}

// A grouping of 150,000 rows of a kilobyte: about 150 MB of temporary files
// while it sorts, and one short row.
QString sortingReport()
{
    return QStringLiteral(
        "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 150000) "
        "SELECT count(*) AS C FROM (SELECT printf('%.*c', 1000, 'x') || n AS k FROM r GROUP BY k)");
}

QCborMap runReport(int id)
{
    QCborMap fetch;
    fetch.insert(QLatin1String("t"), QLatin1String("fetch"));
    fetch.insert(QLatin1String("prov"), QLatin1String("RunReport"));
    QCborMap param;
    param.insert(QLatin1String("n"), QLatin1String("ReportID"));
    param.insert(QLatin1String("v"), id);
    fetch.insert(QLatin1String("params"), QCborArray{param});
    return fetch;
}

// How report `id` run on `c` ended: 0 with its rows, else the number of the
// server message it was refused with (-N: window message N), and the
// message.
std::pair<int, QString> reportAnswer(WireClient &c, int id)
{
    int number = 0;
    const QString message = korvalis::test::serverMessage([&] {
        try {
            c.request(runReport(id));
        } catch (const ServerError &e) {
            number = e.window() ? -e.window() : e.server();
            throw;
        }
    });
    return {number, message};
}

// A line of /proc/PID/status in KiB ("VmHWM": the peak of the resident set).
qint64 statusKiB(qint64 pid, const char *field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The processor time the process has used, in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // The fields after the command's name, which ends with ')': utime and
    // stime are the 12th and 13th of them.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

} // namespace

class TstStatementWatch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    bool connect(WireClient &c, quint16 port)
    {
        QString error;
        const QByteArray key = loadServerKey(serverKeyPath(), &error);
        if (key.isEmpty() || !c.connectToServer(QStringLiteral("127.0.0.1"), port, key, &error))
            return false;
        QVariantList hello{kHandshakeValue};
        c.call(QStringLiteral("ExportAll"), hello);
        return true;
    }

    // The administrator, who posts.
    bool loginAdministrator(WireClient &c, quint16 port)
    {
        QVariantList login{QStringLiteral("ADMIN"), kPassword};
        return connect(c, port) && c.call(QStringLiteral("Login"), login).toInt() == 1;
    }

    // The maintenance login, who runs the reports beside the administrator.
    bool loginMaintenance(WireClient &c, quint16 port)
    {
        QVariantList login{TKorvalis::MaintenanceUser, (kPrefix + QString::number(ReadDate())).toUpper()};
        return connect(c, port) && c.call(QStringLiteral("Login"), login).toInt() == 1;
    }

    // One voucher of two rows; its number (0 when the call failed).
    static int postVoucher(WireClient &c)
    {
        try {
            QVariantList none;
            c.call(QStringLiteral("InitNewSanad"), none);
            QVariantList row1{1, -1, QStringLiteral("700"), 1001, 0, QStringLiteral("a")};
            c.call(QStringLiteral("AccDetailCatchAddRecord"), row1);
            QVariantList row2{2, -1, QStringLiteral("-700"), 1101, 0, QStringLiteral("b")};
            c.call(QStringLiteral("AccDetailCatchAddRecord"), row2);
            return c.call(QStringLiteral("SaveCatchSanad"), none).toInt();
        } catch (const std::exception &) {
            return 0;
        }
    }

    void setReportSeconds(int seconds)
    {
        QVERIFY(Registry().writeInteger(ServerKeys::Server, ServerKeys::ReportSeconds, seconds));
    }

    QString periodFile() const { return m_home.path() + QStringLiteral("/DB/KORVALIS1.db"); }

    // How a report run by the maintenance login on a connection of its own
    // ended (reportAnswer(); -1000: no login).
    std::pair<int, QString> reportOutcome(quint16 port, int report)
    {
        WireClient c;
        if (!loginMaintenance(c, port))
            return {-1000, QString()};
        c.setTimeout(180000);
        return reportAnswer(c, report);
    }

    // Runs `report` on `count` connections at once while the administrator
    // posts a voucher after another on `admin`, at least three; their
    // outcomes (reportOutcome()). *refused counts the postings refused.
    QList<std::pair<int, QString>> runWhilePosting(quint16 port, int report, int count, WireClient &admin,
                                                   int *posted, int *refused)
    {
        std::mutex mutex;
        QList<std::pair<int, QString>> outcomes;
        std::atomic<int> running{count};
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([&] {
                const auto outcome = reportOutcome(port, report);
                std::lock_guard lock(mutex);
                outcomes << outcome;
                --running;
            });
        }
        *posted = *refused = 0;
        while (running.load() > 0 || *posted + *refused < 3) {
            ++(postVoucher(admin) > 0 ? *posted : *refused);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (auto &t : threads)
            t.join();
        return outcomes;
    }

    // Whether every outcome is the rows or a refusal with one of the
    // messages `refusals` (in Persian); the first that is not in *wrong.
    static bool rowsOrRefused(const QList<std::pair<int, QString>> &outcomes,
                              const QList<ServerMessage> &refusals, QString *wrong)
    {
        for (const auto &[number, message] : outcomes) {
            if (number != 0 && (!refusals.contains(ServerMessage(number)) || !isPersianText(message))) {
                *wrong = QStringLiteral("%1: %2").arg(number).arg(message);
                return false;
            }
        }
        return true;
    }

    // The voucher numbers of the period file.
    QSet<int> vouchersInBooks()
    {
        QSet<int> found;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("books"));
            db.setDatabaseName(periodFile());
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("SELECT SanadNum FROM Account"));
                while (q.next())
                    found.insert(q.value(0).toInt());
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("books"));
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Home::setPath(m_home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::MaintenancePrefix, kPrefix));
        {
            testing::OstravelProcess server;
            QString error;
            QVERIFY2(server.start(QStringLiteral(OSTRAVEL_BIN), m_home.path(), &error), qPrintable(error));
            server.stop();
        }
        const QList<std::pair<int, QString>> reports = {
            {501, QStringLiteral("SELECT length(printf('%.*c', 999999999, 'x')) AS L")},
            {502,
             QStringLiteral("SELECT instr(printf('%.*c', 200000000, 'a'), printf('%.*c', 100000, 'a') || "
                            "'b') AS I")},
            {503, QStringLiteral("SELECT printf('%.*c', 900000000, 'a') AS A, printf('%.*c', 900000000, 'b') "
                                 "AS B, printf('%.*c', 900000000, 'c') AS C, printf('%.*c', 900000000, 'd') "
                                 "AS D")},
            {504, longCallsReport()},
            {505, longCallsInOneRowReport()},
            {506, sortedEndlessReport()},
            {507, wideReport()},
            {508, sortingReport()},
            {509, wideRowsReport()},
        };
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("define"));
            db.setDatabaseName(periodFile());
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const auto &[id, sql] : reports) {
                q.prepare(QStringLiteral("INSERT INTO Reports VALUES (?, ?, 'گزارش', '0')"));
                q.addBindValue(id);
                q.addBindValue(sql);
                QVERIFY(q.exec());
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("define"));
    }

    // Each report stops within its limit of a few seconds and tells why:
    // too long a value at once, a time limit for calls that stay within
    // the bounds however many there are between two looks of the watch.
    // The server's memory stays far below what the values would take.
    void reportsStopWithinTheirLimit_data()
    {
        QTest::addColumn<int>("report");
        QTest::addColumn<QList<int>>("told"); // server messages, or -122 for window message 122
        const QList<int> overBounds{int(ServerMessage::ReportOverBounds)};
        const QList<int> tooLong{-int(WindowMessage::ReportTooLong)};
        QTest::newRow("huge value") << 501 << overBounds;
        QTest::newRow("one long call") << 502 << overBounds;
        QTest::newRow("four huge columns") << 503 << overBounds;
        QTest::newRow("long calls") << 504 << tooLong;
        QTest::newRow("long calls in one row") << 505 << tooLong;
        QTest::newRow("sorted without end") << 506 << (tooLong + overBounds);
    }

    void reportsStopWithinTheirLimit()
    {
        QFETCH(int, report);
        QFETCH(QList<int>, told);
        constexpr int kLimitSeconds = 2;
        setReportSeconds(kLimitSeconds);
        testing::OstravelProcess server;
        QString error;
        QVERIFY2(server.start(QStringLiteral(OSTRAVEL_BIN), m_home.path(), &error), qPrintable(error));
        WireClient c;
        QVERIFY(loginMaintenance(c, server.port()));
        // Answered within the limit and a few seconds of slack (the longest
        // single call, the reply).
        c.setTimeout((kLimitSeconds + 6) * 1000);
        QElapsedTimer took;
        took.start();
        const auto [number, message] = reportAnswer(c, report);
        QVERIFY2(told.contains(number), qPrintable(QStringLiteral("%1: %2").arg(number).arg(message)));
        QVERIFY2(took.elapsed() < (kLimitSeconds + 6) * 1000, qPrintable(QString::number(took.elapsed())));
        QVERIFY2(isPersianText(message), qPrintable(message));
        // The session goes on.
        QVariantList none;
        QCOMPARE(c.call(QStringLiteral("IsBackUp"), none).toBool(), false);
        const qint64 peakKiB = statusKiB(server.process().processId(), "VmHWM:");
        QVERIFY(peakKiB > 0);
        QVERIFY2(peakKiB < 1024 * 1024, qPrintable(QStringLiteral("peak %1 MiB").arg(peakKiB >> 10)));
        setReportSeconds(0);
    }

    // Twenty operators run a wide report at once while another posts (each
    // takes about a fifth of the bound of all stored reports together,
    // so that they cannot all run at once): the server stays up, each
    // report answers its row or is refused in Persian as one too many for
    // now (never as a query of bad form, nor as one reading passwords,
    // also when the bound stops its preparation), and the server's memory
    // grows by less than the bound of all stored reports together, all it
    // holds for them included (the sessions, their connections, what malloc
    // keeps). So also when the wide rows are the answer: the reply being
    // built and sent counts.
    void manyWideReportsStayWithinTheBound_data()
    {
        QTest::addColumn<int>("report");
        QTest::newRow("short answers") << 507;
        QTest::newRow("wide rows answered") << 509;
    }

    void manyWideReportsStayWithinTheBound()
    {
        QFETCH(int, report);
        setReportSeconds(120);
        testing::OstravelProcess server;
        QString error;
        QVERIFY2(server.start(QStringLiteral(OSTRAVEL_BIN), m_home.path(), &error), qPrintable(error));
        const quint16 port = server.port();
        const qint64 pid = server.process().processId();
        WireClient admin;
        QVERIFY(loginAdministrator(admin, port));
        QVERIFY(postVoucher(admin) > 0);
        const qint64 beforeKiB = statusKiB(pid, "VmHWM:");
        QVERIFY(beforeKiB > 0);

        int posted = 0, refused = 0;
        const auto outcomes = runWhilePosting(port, report, 20, admin, &posted, &refused);
        QCOMPARE(refused, 0);
        QCOMPARE(server.process().state(), QProcess::Running);
        QCOMPARE(outcomes.size(), 20);
        QVERIFY2(
            rowsOrRefused(outcomes, {ServerMessage::ReportsBusy, ServerMessage::ReportTemporaryRoom}, &error),
            qPrintable(error));
        QVERIFY(std::any_of(outcomes.cbegin(), outcomes.cend(), [](const auto &o) { return o.first == 0; }));
        QVERIFY(std::any_of(outcomes.cbegin(), outcomes.cend(),
                            [](const auto &o) { return o.first == int(ServerMessage::ReportsBusy); }));
        const qint64 grownKiB = statusKiB(pid, "VmHWM:") - beforeKiB;
        qInfo("The server's peak grew by %lld MiB over %lld MiB", grownKiB >> 10, beforeKiB >> 10);
        constexpr qint64 kBoundKiB = StatementWatch::kHeapBytesTogether >> 10;
        QVERIFY2(grownKiB < kBoundKiB, qPrintable(QStringLiteral("grown by %1 MiB").arg(grownKiB >> 10)));
        // The server serves on.
        QVERIFY(postVoucher(admin) > 0);
        setReportSeconds(0);
    }

    // Four operators run a sorting report at once while another posts, on a
    // small disk that holds both the books and the temporary files: each
    // report answers its row or is stopped in Persian for the room of the
    // temporary files (never SQLite's "database or disk is full"), the disk
    // keeps the room kept for the books throughout, and every posting is
    // taken.
    void sortingReportsKeepRoomForTheBooks()
    {
        const QString folder = m_home.path() + QStringLiteral("/DB");
        const QString aside = m_home.path() + QStringLiteral("/KORVALIS1.aside");
        QFile::remove(aside);
        QVERIFY(QFile::copy(periodFile(), aside));
        const auto removed = qScopeGuard([&] { QFile::remove(aside); });
        // The books, and room for one such report but not for two.
        testing::SmallDisk disk(folder, 480LL * 1024 * 1024);
        if (!disk.mounted())
            QSKIP(testing::SmallDisk::skipReason());
        QVERIFY(QFile::copy(aside, periodFile()));
        const QString temporary = folder + QStringLiteral("/tmp");
        QVERIFY(QDir().mkpath(temporary));
        qputenv("SQLITE_TMPDIR", QFile::encodeName(temporary));
        const auto unset = qScopeGuard([] { qunsetenv("SQLITE_TMPDIR"); });
        setReportSeconds(120);
        testing::OstravelProcess server;
        QString error;
        QVERIFY2(server.start(QStringLiteral(OSTRAVEL_BIN), m_home.path(), &error), qPrintable(error));
        const quint16 port = server.port();

        // The least room seen on the disk while the reports run.
        std::atomic<bool> done{false};
        std::atomic<qint64> leastRoom{LLONG_MAX};
        std::thread watcher([&] {
            const QByteArray path = QFile::encodeName(folder);
            while (!done) {
                struct statvfs fs
                {
                };
                if (::statvfs(path.constData(), &fs) == 0)
                    leastRoom = std::min<qint64>(leastRoom, qint64(fs.f_bavail) * qint64(fs.f_frsize));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const auto stopped = qScopeGuard([&] {
            done = true;
            watcher.join();
        });

        WireClient admin;
        QVERIFY(loginAdministrator(admin, port));
        int posted = 0, refused = 0;
        const auto outcomes = runWhilePosting(port, 508, 4, admin, &posted, &refused);
        QCOMPARE(refused, 0);
        QCOMPARE(server.process().state(), QProcess::Running);
        QCOMPARE(outcomes.size(), 4);
        QVERIFY2(rowsOrRefused(outcomes, {ServerMessage::ReportTemporaryRoom}, &error), qPrintable(error));
        QVERIFY(std::any_of(outcomes.cbegin(), outcomes.cend(), [](const auto &o) {
            return o.first == int(ServerMessage::ReportTemporaryRoom);
        }));
        // The room kept, less what the queries write between two looks at it.
        QVERIFY2(leastRoom.load() > StatementWatch::kTemporaryRoomKept - 16 * 1024 * 1024,
                 qPrintable(QStringLiteral("%1 MiB left").arg(leastRoom.load() >> 20)));
        QVERIFY(postVoucher(admin) > 0);
        server.stop();
        setReportSeconds(0);
    }

    // SIGTERM while a report runs, and an operator posts: the server ends
    // within a few seconds, and every voucher it acknowledged is in the
    // books.
    void stopEndsTheServerDuringAReport_data()
    {
        QTest::addColumn<int>("report");
        QTest::newRow("long calls") << 504;
        QTest::newRow("long calls in one row") << 505;
        QTest::newRow("sorted without end") << 506;
    }

    void stopEndsTheServerDuringAReport()
    {
        QFETCH(int, report);
        setReportSeconds(3600);
        testing::OstravelProcess server;
        QString error;
        QVERIFY2(server.start(QStringLiteral(OSTRAVEL_BIN), m_home.path(), &error), qPrintable(error));
        const quint16 port = server.port();
        const qint64 pid = server.process().processId();

        // The administrator posts until the server goes.
        std::mutex mutex;
        QList<int> acknowledged;
        std::atomic<bool> posting{false};
        std::thread poster([&] {
            WireClient c;
            if (!loginAdministrator(c, port))
                return;
            while (true) {
                const int sanad = postVoucher(c);
                if (sanad <= 0)
                    return;
                std::lock_guard lock(mutex);
                acknowledged << sanad;
                posting = true;
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(posting.load(), 20000);

        WireClient reader;
        QVERIFY(loginMaintenance(reader, port));
        const qint64 before = cpuTicks(pid);
        reader.setTimeout(300);
        try {
            reader.request(runReport(report));
        } catch (const std::exception &) {
            // The client stops waiting; the report runs on, or was refused.
        }
        // The report works: the server has used a second more of a processor
        // (the postings wait on the disk far more than they compute).
        QTRY_VERIFY_WITH_TIMEOUT(cpuTicks(pid) - before > 100, 20000);

        QElapsedTimer took;
        took.start();
        server.process().terminate();
        const bool ended = server.process().waitForFinished(15000);
        poster.join();
        QVERIFY2(ended, "the server did not end within 15 s of SIGTERM");
        QVERIFY2(took.elapsed() < 8000, qPrintable(QStringLiteral("ended after %1 ms").arg(took.elapsed())));
        std::lock_guard lock(mutex);
        QVERIFY(!acknowledged.isEmpty());
        const QSet<int> books = vouchersInBooks();
        for (int sanad : std::as_const(acknowledged))
            QVERIFY2(books.contains(sanad), qPrintable(QStringLiteral("voucher %1 lost").arg(sanad)));
    }
};

QTEST_GUILESS_MAIN(TstStatementWatch)
#include "tst_statementwatch.moc"
