// The WAL of a period, or its WAL index ("-shm"), removed under the running
// server while operators post (a clean-up of "temporary" files), then
// another program on the file and the server killed: nothing acknowledged
// is lost. The server notices that the file is no longer at its path as it
// notices a replaced period file, at once and without waiting for a call
// (idle operators), writes the commits of the WAL it still has open into
// the period file, acknowledges nothing that rests on that WAL alone, and
// tells every operator what happened; a login meanwhile is told the same,
// never that the file is damaged. After a restart the period takes
// postings again. A folder of the period files turned read-only is told to
// a new login in the same words as to a posting.

#include "common/core/home.h"
#include "common/core/password.h"
#include "platform/core/datasources.h"
#include "platform/core/handshake.h"
#include "platform/core/registry.h"
#include "platform/core/serverkey.h"
#include "platform/core/wire/client.h"
#include "server/db/perioddb.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/template.h"
#include "server/session/serverstate.h"
#include "tests/support/ostravelprocess.h"
#include "tests/support/otherprogram.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"
#include "tests/support/smalldisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sqlite3.h>
#include <sys/mount.h>
#include <thread>
#include <vector>

using namespace korvalis;
using namespace korvalis::test;

namespace {

const QString kPassword = QStringLiteral("wal-1");
const QList<Row> kVoucher{{1, 1001, 0, QStringLiteral("700"), QStringLiteral("a")},
                          {2, 1101, 0, QStringLiteral("-700"), QStringLiteral("b")}};
constexpr int kOperators = 4;
constexpr int kMostOperators = 8; // operators 2 to 9 exist; kOperators of them post unless told

using testing::column;

// Operators 2 to 5 (or to 1 + `operators`) post vouchers, each on a
// connection of his own, until refused (his session stays open) or stopped;
// what each was answered is kept.
class Posters
{
public:
    Posters(quint16 port, const QByteArray &key, int operators = kOperators) : m_operators(operators)
    {
        for (int op = 2; op < 2 + m_operators; ++op) {
            m_threads.emplace_back([this, port, key, op] {
                WireClient c;
                QString error;
                if (!c.connectToServer(QStringLiteral("127.0.0.1"), port, key, &error))
                    return;
                QVariantList hello{kHandshakeValue};
                c.call(QStringLiteral("ExportAll"), hello);
                QVariantList login{QStringLiteral("OP%1").arg(op), QStringLiteral("PW%1").arg(op)};
                if (c.call(QStringLiteral("Login"), login).toInt() != op)
                    return;
                bool refused = false;
                while (!m_stop && !refused) {
                    int sanad = 0;
                    const QString refusal = serverMessage([&] { sanad = saveCatch(c, kVoucher).toInt(); });
                    const std::lock_guard lock(m_mutex);
                    refused = !refusal.isEmpty();
                    if (refused)
                        m_refusals[op].append(refusal);
                    else
                        m_acknowledged[op].append(sanad);
                }
                // The session stays until the test stops the operators.
                std::unique_lock lock(m_mutex);
                m_stopped.wait(lock, [&] { return m_stop.load(); });
            });
        }
    }
    ~Posters() { stop(); }
    void stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_stopped.notify_all();
        for (std::thread &t : std::exchange(m_threads, {}))
            t.join();
    }

    // Each operator has at least `count` postings acknowledged.
    bool eachAcknowledged(int count)
    {
        const std::lock_guard lock(m_mutex);
        for (int op = 2; op < 2 + m_operators; ++op) {
            if (m_acknowledged[op].size() < count)
                return false;
        }
        return true;
    }
    // Each operator was refused (and stopped posting).
    bool eachRefused()
    {
        const std::lock_guard lock(m_mutex);
        for (int op = 2; op < 2 + m_operators; ++op) {
            if (m_refusals[op].isEmpty())
                return false;
        }
        return true;
    }
    QStringList refusals()
    {
        const std::lock_guard lock(m_mutex);
        QStringList all;
        for (const QStringList &r : m_refusals)
            all += r;
        return all;
    }
    QStringList acknowledged()
    {
        const std::lock_guard lock(m_mutex);
        QStringList all;
        for (const QList<int> &numbers : m_acknowledged) {
            for (const int n : numbers)
                all.append(QString::number(n));
        }
        return all;
    }

private:
    int m_operators;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    QList<int> m_acknowledged[2 + kMostOperators];
    QStringList m_refusals[2 + kMostOperators];
    std::vector<std::thread> m_threads;
};

// Copies the tree `from` into `to` (made), as a move to another disk does
// first.
bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// Removes the tree at `folder` as rm -r does: a folder's names read as it
// is entered, each removed, then the folder, which stays when a file was
// written into it meanwhile.
void removeTree(const QString &folder)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            removeTree(entry.filePath());
        else
            QFile::remove(entry.filePath());
    }
    QDir().rmdir(folder);
}

} // namespace

class TstPeriodWal : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_dbPath;

    QByteArray serverKey()
    {
        QString error;
        return loadServerKey(serverKeyPath(), &error);
    }

    // A voucher posted by the administrator on a server of its own; its
    // number.
    int adminPosts(quint16 port)
    {
        WireClient c;
        QString error;
        if (!c.connectToServer(QStringLiteral("127.0.0.1"), port, serverKey(), &error))
            return 0;
        QVariantList hello{kHandshakeValue};
        c.call(QStringLiteral("ExportAll"), hello);
        QVariantList login{QStringLiteral("ADMIN"), kPassword};
        if (c.call(QStringLiteral("Login"), login).toInt() != 1)
            return 0;
        return saveCatch(c, kVoucher).toInt();
    }

private slots:
    // A period with eight operators besides the administrator, named by the
    // home's data sources; the server program makes its key.
    void initTestCase()
    {
        QVERIFY(Home::setPath(m_home.path()));
        QString error;
        QVERIFY2(ensureFirstPeriod(QStringLiteral("test"), 14050101, 14051229, kPassword, &m_dbPath, &error),
                 qPrintable(error));
        QVERIFY(DataSources().setDbq(DataSources::Main, m_dbPath));
        PeriodDb db;
        QVERIFY2(db.open(m_dbPath, &error), qPrintable(error));
        QSqlQuery q(db.database());
        for (int id = 2; id < 2 + kMostOperators; ++id) {
            q.prepare(QStringLiteral(
                "INSERT INTO Operators (UserID, NicName, Password, AccessLevel) VALUES (?, ?, ?, 1)"));
            q.addBindValue(id);
            q.addBindValue(QStringLiteral("OP%1").arg(id));
            q.addBindValue(GetPassword1(QStringLiteral("OP%1").arg(id), QStringLiteral("PW%1").arg(id)));
            QVERIFY(q.exec());
        }
    }

    // Another program's statement on the period file `statement` times,
    // 0.2 s apart (a shop's own script, a report tool); how many it ran.
    static int outsideProgram(const QString &file, const char *statement, int times)
    {
        int done = 0;
        for (int i = 0; i < times; ++i) {
            sqlite3 *db = nullptr;
            if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
                SQLITE_OK) {
                sqlite3_busy_timeout(db, 5000);
                if (sqlite3_exec(db, statement, nullptr, nullptr, nullptr) == SQLITE_OK)
                    ++done;
            }
            sqlite3_close_v2(db);
            QTest::qWait(200);
        }
        return done;
    }

    // The server's error log (begun anew at its start).
    static QString serverLog()
    {
        QFile log(Home::file(QStringLiteral("ostravelErr.Txt")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    void removedUnderPostingOperators_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("outside");
        QTest::newRow("WAL removed") << "-wal"
                                     << "";
        QTest::newRow("WAL index removed") << "-shm"
                                           << "";
        QTest::newRow("WAL index removed, then outside writes") << "-shm"
                                                                << "writes";
        QTest::newRow("WAL index removed, then outside checkpoints") << "-shm"
                                                                     << "checkpoints";
    }
    void removedUnderPostingOperators()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, outside);
        const bool wal = suffix == QLatin1String("-wal");
        testing::OstravelProcess server;
        QString error;
        QVERIFY2(server.start(QStringLiteral(OSTRAVEL_PATH), m_home.path(), &error), qPrintable(error));
        Posters posters(server.port(), serverKey());
        QTRY_VERIFY_WITH_TIMEOUT(posters.eachAcknowledged(3), 60000);
        QVERIFY(QFile::remove(m_dbPath + suffix));
        // Every operator is told, and so is a login meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(posters.eachRefused(), 60000);
        const QString told = serverMessageText(wal ? ServerMessage::WalRemoved : ServerMessage::IndexRemoved,
                                               {QStringLiteral("«test» (شماره 1)")});
        for (const QString &refusal : posters.refusals())
            QVERIFY2(refusal == told, qPrintable(refusal + QLatin1Char('\n') + serverLog()));
        WireClient late;
        QVERIFY(late.connectToServer(QStringLiteral("127.0.0.1"), server.port(), serverKey(), &error));
        QVariantList login{QStringLiteral("ADMIN"), kPassword};
        QCOMPARE(serverMessage([&] { late.call(QStringLiteral("Login"), login); }), told);
        // Another program on the file meanwhile, with an index of its own.
        if (outside == u"writes")
            QCOMPARE(outsideProgram(m_dbPath,
                                    "CREATE TABLE IF NOT EXISTS ShopNotes (Note TEXT); "
                                    "INSERT INTO ShopNotes VALUES ('x')",
                                    10),
                     10);
        else if (outside == u"checkpoints")
            outsideProgram(m_dbPath, "PRAGMA wal_checkpoint(TRUNCATE)", 10);
        posters.stop();
        server.process().kill();
        QVERIFY(server.process().waitForFinished(30000));

        // Every voucher acknowledged is in the books, which are whole.
        QCOMPARE(column(m_dbPath, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
        const QStringList books = column(m_dbPath, "SELECT SanadNum FROM Account");
        const QStringList acknowledged = posters.acknowledged();
        QVERIFY(acknowledged.size() >= 3 * kOperators);
        for (const QString &sanad : acknowledged)
            QVERIFY2(books.contains(sanad), qPrintable(QStringLiteral("acknowledged, lost: ") + sanad));
        const QString logged = serverLog();
        QCOMPARE(int(logged.count(QStringLiteral("was removed under the running server"))), 1);
        QVERIFY2(logged.contains(QStringLiteral("are written into the period file and synced")),
                 qPrintable(logged));

        // The next server serves the period, numbering on.
        const int last = column(m_dbPath, "SELECT MAX(SanadNum) FROM Account").value(0).toInt();
        testing::OstravelProcess next;
        QVERIFY2(next.start(QStringLiteral(OSTRAVEL_PATH), m_home.path(), &error), qPrintable(error));
        QCOMPARE(adminPosts(next.port()), last + 1);
    }
    // A copy of the period file taken with SQLite's backup API while eight
    // operators post, the server killed 0.05 to 0.1 s later (its WAL left
    // beside the file), the copy put back over the file with cp, the WAL
    // left: the next server never serves damaged books. Either the WAL
    // belongs to the copy and the books are whole with it, or it is set
    // aside, or the file is told as damaged to a login; whatever it serves
    // passes the integrity check and holds only whole vouchers. Repeated
    // (KORVALIS_KILL_RUNS times, 3 unless set): each run differs in when
    // the copy and the kill fall.
    void olderCopyPutBackAfterAKill()
    {
        const int runs = std::max(1, qEnvironmentVariableIsSet("KORVALIS_KILL_RUNS")
                                         ? qEnvironmentVariableIntValue("KORVALIS_KILL_RUNS")
                                         : 3);
        QTemporaryDir scratch;
        const QString copy = scratch.filePath(QStringLiteral("older.db"));
        int setAside = 0;
        for (int run = 0; run < runs; ++run) {
            QString error;
            {
                testing::OstravelProcess server;
                QVERIFY2(server.start(QStringLiteral(OSTRAVEL_PATH), m_home.path(), &error),
                         qPrintable(error));
                Posters posters(server.port(), serverKey(), kMostOperators);
                QTRY_VERIFY_WITH_TIMEOUT(posters.eachAcknowledged(2 + run % 4), 60000);
                QFile::remove(copy);
                {
                    sqlite3 *from = nullptr;
                    sqlite3 *to = nullptr;
                    QCOMPARE(sqlite3_open_v2(QFile::encodeName(m_dbPath).constData(), &from,
                                             SQLITE_OPEN_READWRITE, nullptr),
                             SQLITE_OK);
                    sqlite3_db_config(from, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
                    sqlite3_busy_timeout(from, 20000);
                    QCOMPARE(sqlite3_open(QFile::encodeName(copy).constData(), &to), SQLITE_OK);
                    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
                    QVERIFY(backup);
                    int rc = SQLITE_OK;
                    while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED)
                        QTest::qWait(5);
                    sqlite3_backup_finish(backup);
                    sqlite3_close_v2(to);
                    sqlite3_close_v2(from);
                    QCOMPARE(rc, SQLITE_DONE);
                }
                QTest::qWait(50 + 50 * run / std::max(1, runs - 1));
                server.process().kill();
                QVERIFY(server.process().waitForFinished(30000));
                posters.stop();
            }
            QVERIFY(QFileInfo::exists(m_dbPath + QStringLiteral("-wal")));
            // Put back as cp does: the file's bytes replaced in place.
            {
                QFile from(copy), to(m_dbPath);
                QVERIFY(from.open(QIODevice::ReadOnly) &&
                        to.open(QIODevice::WriteOnly | QIODevice::Truncate));
                QCOMPARE(to.write(from.readAll()), from.size());
            }
            const QStringList asideBefore =
                QDir(QFileInfo(m_dbPath).absolutePath()).entryList({QStringLiteral("*.notapplied-*")});

            testing::OstravelProcess next;
            QVERIFY2(next.start(QStringLiteral(OSTRAVEL_PATH), m_home.path(), &error), qPrintable(error));
            WireClient c;
            QVERIFY(c.connectToServer(QStringLiteral("127.0.0.1"), next.port(), serverKey(), &error));
            QVariantList hello{kHandshakeValue};
            c.call(QStringLiteral("ExportAll"), hello);
            QVariantList login{QStringLiteral("ADMIN"), kPassword};
            int logged = 0;
            const QString refused =
                serverMessage([&] { logged = c.call(QStringLiteral("Login"), login).toInt(); });
            // The copy itself is whole: it is served, with the WAL or
            // without it.
            QVERIFY2(refused.isEmpty() && logged == 1, qPrintable(refused + QLatin1Char('\n') + serverLog()));
            QVERIFY(saveCatch(c, kVoucher).toInt() > 0);
            c.close();
            next.stop();
            setAside += int(QDir(QFileInfo(m_dbPath).absolutePath())
                                .entryList({QStringLiteral("*.notapplied-*")})
                                .size() -
                            asideBefore.size());
            QCOMPARE(column(m_dbPath, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
            QCOMPARE(column(m_dbPath, "SELECT SanadNum FROM AccDetail GROUP BY SanadNum "
                                      "HAVING count(*) < 2 OR sum(Cost) <> 0"),
                     QStringList());
            QCOMPARE(column(m_dbPath, "SELECT count(*) FROM Account WHERE SanadNum NOT IN "
                                      "(SELECT SanadNum FROM AccDetail)"),
                     QStringList{QStringLiteral("0")});
        }
        qInfo("%d of %d runs set the WAL aside", setAside, runs);
    }

    // The WAL or its index removed while the operators are logged in but
    // idle, then the server killed a moment later: the removal was noticed
    // without any call, and every acknowledged posting is in the books.
    void removedUnderIdleOperators_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("WAL removed") << "-wal";
        QTest::newRow("WAL index removed") << "-shm";
    }
    void removedUnderIdleOperators()
    {
        QFETCH(QString, suffix);
        testing::OstravelProcess server;
        QString error;
        QVERIFY2(server.start(QStringLiteral(OSTRAVEL_PATH), m_home.path(), &error), qPrintable(error));
        WireClient c;
        QVERIFY(c.connectToServer(QStringLiteral("127.0.0.1"), server.port(), serverKey(), &error));
        QVariantList hello{kHandshakeValue};
        c.call(QStringLiteral("ExportAll"), hello);
        QVariantList login{QStringLiteral("ADMIN"), kPassword};
        QCOMPARE(c.call(QStringLiteral("Login"), login).toInt(), 1);
        QStringList acknowledged;
        for (int i = 0; i < 5; ++i)
            acknowledged.append(saveCatch(c, kVoucher).toString());
        QVERIFY(QFile::remove(m_dbPath + suffix));
        // Nobody calls: the server writes the commits into the period file
        // by itself.
        QTRY_VERIFY_WITH_TIMEOUT(
            serverLog().contains(QStringLiteral("are written into the period file and synced")), 30000);
        server.process().kill();
        QVERIFY(server.process().waitForFinished(30000));
        QCOMPARE(column(m_dbPath, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
        const QStringList books = column(m_dbPath, "SELECT SanadNum FROM Account");
        for (const QString &sanad : acknowledged)
            QVERIFY2(books.contains(sanad), qPrintable(QStringLiteral("acknowledged, lost: ") + sanad));
    }

    // The folder of the period files turned read-only while an operator is
    // logged in (a disk remounted read-only after an error; here the
    // folder's own mount made read-only, which needs the right to mount): a
    // new login is told why in Persian, as a posting is, not SQLite's text.
    void readOnlyFolderToldAtLogin()
    {
        testing::OstravelProcess server;
        QString error;
        QVERIFY2(server.start(QStringLiteral(OSTRAVEL_PATH), m_home.path(), &error), qPrintable(error));
        QVERIFY(adminPosts(server.port()) > 0);
        WireClient first;
        QVERIFY(first.connectToServer(QStringLiteral("127.0.0.1"), server.port(), serverKey(), &error));
        QVariantList login{QStringLiteral("ADMIN"), kPassword};
        QCOMPARE(first.call(QStringLiteral("Login"), login).toInt(), 1);
        const QByteArray folder = QFile::encodeName(QFileInfo(m_dbPath).absolutePath());
        if (::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0)
            QSKIP("the folder cannot be mounted here (needs the right to mount)");
        const auto unmount = qScopeGuard([&] { ::umount2(folder.constData(), MNT_DETACH); });
        QVERIFY(::mount(nullptr, folder.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) ==
                0);
        WireClient late;
        QVERIFY(late.connectToServer(QStringLiteral("127.0.0.1"), server.port(), serverKey(), &error));
        QVariantList hello{kHandshakeValue};
        late.call(QStringLiteral("ExportAll"), hello);
        QVariantList other{QStringLiteral("OP2"), QStringLiteral("PW2")};
        const QString told = serverMessage([&] { late.call(QStringLiteral("Login"), other); });
        QVERIFY2(told == serverMessageText(ServerMessage::PostingNotTakenReadOnly,
                                           {QStringLiteral("«test» (شماره 1)")}),
                 qPrintable(told + QLatin1Char('\n') + serverLog()));
    }

    // The whole home taken from its path under the running server while
    // four operators post: renamed on its disk, or carried to another disk
    // (a copy of the tree, then its removal, as mv does there). Every
    // posting after the move is refused, and so is a new login, with the
    // period's reason in Persian: moved, or carried away with the copy of
    // the books the server wrote where the home was (or, refused before it
    // was written, that the server holds them). The books hold exactly the
    // postings acknowledged: in the renamed home, or in the copy named. The
    // error log, gone with the home, is written to the server's standard
    // error with its path, not lost.
    void homeMoved_data()
    {
        QTest::addColumn<bool>("otherDisk");
        QTest::newRow("renamed") << false;
        QTest::newRow("carried to another disk") << true;
    }
    void homeMoved()
    {
        QFETCH(bool, otherDisk);
        QTemporaryDir outside;
        const QString home = outside.filePath(QStringLiteral("خانه"));
        QVERIFY(copyTree(m_home.path(), home));
        std::unique_ptr<testing::SmallDisk> disk;
        if (otherDisk) {
            disk = std::make_unique<testing::SmallDisk>(outside.filePath(QStringLiteral("disk")), 64 << 20);
            if (!disk->mounted())
                QSKIP(testing::SmallDisk::skipReason());
        }
        const QString moved =
            otherDisk ? outside.filePath(QStringLiteral("disk/خانه")) : home + QStringLiteral("-جابجا");
        testing::OstravelProcess server;
        QString error;
        QVERIFY2(server.start(QStringLiteral(OSTRAVEL_PATH), home, &error), qPrintable(error));
        Posters posters(server.port(), serverKey());
        QTRY_VERIFY_WITH_TIMEOUT(posters.eachAcknowledged(3), 60000);
        if (otherDisk) {
            QVERIFY(copyTree(home, moved));
            removeTree(home);
        } else {
            QCOMPARE(std::rename(QFile::encodeName(home).constData(), QFile::encodeName(moved).constData()),
                     0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(posters.eachRefused(), 60000);
        WireClient late;
        QVERIFY(late.connectToServer(QStringLiteral("127.0.0.1"), server.port(), serverKey(), &error));
        QVariantList hello{kHandshakeValue};
        late.call(QStringLiteral("ExportAll"), hello);
        QVariantList login{QStringLiteral("ADMIN"), kPassword};
        const QString loginRefused = serverMessage([&] { late.call(QStringLiteral("Login"), login); });
        posters.stop();
        server.stop();
        // What became of the books is logged: into the log where the home
        // was while something of it is left there (the server's copy written
        // into it); to the standard error, naming the log, once nothing is.
        const QString standardError = QString::fromLocal8Bit(server.process().readAllStandardError());
        QFile leftLog(home + QStringLiteral("/ostravelErr.Txt"));
        const QString logged =
            standardError +
            (leftLog.open(QIODevice::ReadOnly) ? QString::fromUtf8(leftLog.readAll()) : QString());

        // The copy, where the home was (or in what was left of it), and
        // nowhere else.
        QStringList copies;
        for (const QString &folder : {outside.path(), home, home + QStringLiteral("/DB")}) {
            for (const QString &name : QDir(folder).entryList({QStringLiteral("*_Saved*")}, QDir::Files))
                copies.append(QDir(folder).filePath(name));
        }
        QVERIFY2(otherDisk ? copies.size() == 1 : copies.isEmpty(), qPrintable(copies.join(u' ')));
        const QString period = QStringLiteral("«test» (شماره 1)");
        const QString reason =
            otherDisk ? QString() : serverMessageText(ServerMessage::PeriodFolderMoved, {period});
        const auto namesCopy = [&](const QString &told) {
            return (isServerMessageText(told, ServerMessage::PeriodFolderGoneBooksKept) ||
                    isServerMessageText(told, ServerMessage::PeriodFileRemovedBooksKept)) &&
                   told.contains(period) && told.contains(QFileInfo(copies.value(0)).fileName());
        };
        QVERIFY2(otherDisk ? namesCopy(loginRefused) : loginRefused == reason, qPrintable(loginRefused));
        for (const QString &refusal : posters.refusals())
            QVERIFY2(
                otherDisk
                    ? namesCopy(refusal) ||
                          refusal == serverMessageText(ServerMessage::PeriodFolderGoneNotSaved, {period}) ||
                          refusal == serverMessageText(ServerMessage::PeriodFileRemovedNotSaved, {period})
                    : refusal == reason,
                qPrintable(refusal));
        QVERIFY2(logged.contains(otherDisk ? copies.value(0)
                                           : QStringLiteral("changed under the running server")) &&
                     (QFileInfo::exists(home) ||
                      standardError.contains(
                          QStringLiteral("the error log %1/ostravelErr.Txt cannot be written").arg(home))),
                 qPrintable(logged));

        const QString books = otherDisk ? copies.value(0) : moved + QStringLiteral("/DB/KORVALIS1.db");
        QCOMPARE(column(books, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
        QStringList inBooks = column(books, "SELECT SanadNum FROM Account");
        QStringList acknowledged = posters.acknowledged();
        QVERIFY(acknowledged.size() >= 3 * kOperators);
        // Those of the home as the test copied it, then every one posted here.
        const QStringList before = column(m_dbPath, "SELECT SanadNum FROM Account");
        acknowledged += before;
        std::sort(inBooks.begin(), inBooks.end());
        std::sort(acknowledged.begin(), acknowledged.end());
        QCOMPARE(inBooks, acknowledged);
    }
};

QTEST_GUILESS_MAIN(TstPeriodWal)
#include "tst_periodwal.moc"
