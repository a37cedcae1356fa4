// Durability of postings: the real server program is killed (SIGKILL) at
// random moments of a posting loop, several times over on one home. After
// each kill the file is opened again: every voucher the client saw
// acknowledged is there whole, no voucher is there in part, the numbers have
// no gap and the file passes its integrity check. Each restart must also find
// the voucher lock free although the killed server left it taken. A sale
// whose rows were typed as temporary rows (committed without a sync) is
// there after a kill right after its answer, and its temporary rows gone.

#include "common/core/home.h"
#include "platform/core/datasources.h"
#include "platform/core/handshake.h"
#include "platform/core/registry.h"
#include "platform/core/serverkey.h"
#include "platform/core/wire/client.h"
#include "server/db/perioddb.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"
#include "tests/support/ostravelprocess.h"

#include <QCborArray>
#include <QCborMap>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <semaphore.h>
#include <thread>

using namespace korvalis;

namespace {

const QString kPassword = QStringLiteral("durable-1");
const QString kReversal = QStringLiteral("سند معكوس");

// Voucher of attempt k: four rows, balanced, told apart by their amounts and
// description.
QList<QVariantList> attemptRows(int k)
{
    const qint64 a = k + 1;
    const QString d = QStringLiteral("attempt %1").arg(k);
    return {{1, 1001, a, d}, {2, 1101, -a, d}, {3, 1401, 2 * a, d}, {4, 1701, -2 * a, d}};
}

// The rows a reversal of attempt k appends.
QList<QVariantList> reversalRows(int k)
{
    QList<QVariantList> rows;
    int rowNum = 204;
    for (const QVariantList &r : attemptRows(k))
        rows.append({rowNum++, r.at(1), -r.at(2).toLongLong(), kReversal});
    return rows;
}

} // namespace

class TstVoucherDurability : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    // Starts the server and logs `c` in as the administrator.
    void startAndLogIn(testing::OstravelProcess &server, WireClient &c)
    {
        QString error;
        QVERIFY2(server.start(QStringLiteral(OSTRAVEL_PATH), m_home.path(), &error), qPrintable(error));
        const quint16 port = server.port();
        const QByteArray key = loadServerKey(serverKeyPath(), &error);
        QVERIFY2(!key.isEmpty(), qPrintable(error));
        QVERIFY2(c.connectToServer(QStringLiteral("127.0.0.1"), port, key, &error), qPrintable(error));
        QVariantList hello{kHandshakeValue};
        c.call(QStringLiteral("ExportAll"), hello);
        QVariantList login{QStringLiteral("ADMIN"), kPassword};
        QCOMPARE(c.call(QStringLiteral("Login"), login).toInt(), 1);
    }

    // The whole file after a kill. `acknowledged`: voucher number -> attempt;
    // `reversed`: numbers whose reversal was acknowledged.
    void verify(const QHash<int, int> &acknowledged, const QSet<int> &reversed)
    {
        PeriodDb db;
        QString error;
        QVERIFY2(db.open(DataSources().dbq(DataSources::Main), &error), qPrintable(error));
        QSqlQuery q(db.database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
        q.finish();

        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*), COALESCE(MAX(SanadNum), 0) FROM Account")));
        QVERIFY(q.next());
        const int headers = q.value(0).toInt();
        QCOMPARE(q.value(1).toInt(), headers); // 1..N without a gap
        q.finish();

        QHash<int, QList<QVariantList>> rows;
        QVERIFY(q.exec(QStringLiteral("SELECT SanadNum, RowNum, MoienNo, Cost, Descr FROM AccDetail "
                                      "ORDER BY SanadNum, RowNum")));
        while (q.next())
            rows[q.value(0).toInt()].append(
                {q.value(1).toInt(), q.value(2).toInt(), q.value(3).toLongLong(), q.value(4).toString()});
        q.finish();
        QVERIFY(rows.size() <= headers);

        // Every voucher there is whole: the four rows of one attempt, with or
        // without the four rows of its reversal.
        for (int sanad = 1; sanad <= headers; ++sanad) {
            const QList<QVariantList> &r = rows.value(sanad);
            QVERIFY2(r.size() == 4 || r.size() == 8,
                     qPrintable(QStringLiteral("voucher %1 has %2 rows").arg(sanad).arg(r.size())));
            const int k = r.first().at(3).toString().mid(8).toInt();
            QCOMPARE(r.mid(0, 4), attemptRows(k));
            if (r.size() == 8)
                QCOMPARE(r.mid(4), reversalRows(k));
            if (acknowledged.contains(sanad))
                QCOMPARE(k, acknowledged.value(sanad));
        }
        for (auto it = acknowledged.begin(); it != acknowledged.end(); ++it) {
            QVERIFY2(rows.contains(it.key()),
                     qPrintable(QStringLiteral("acknowledged voucher %1 lost").arg(it.key())));
            if (reversed.contains(it.key()))
                QCOMPARE(rows.value(it.key()).size(), 8);
        }
        // The operator was never logged out by the killed server: the next
        // round's server clears that mark when it starts, so the login that
        // follows is not refused.
    }

    // Whether or not the kill came inside a locked posting, leave the lock as
    // a server killed there would: taken, by a process that is gone.
    void leaveLockTaken()
    {
        const QByteArray name = TKorvalis::voucherLockName().toUtf8();
        sem_t *sem = ::sem_open(name.constData(), 0);
        QVERIFY(sem != SEM_FAILED);
        ::sem_trywait(sem);
        ::sem_close(sem);
    }

private slots:
    // The last kill leaves the lock taken; its name goes with the test's home.
    void cleanupTestCase() { ::sem_unlink(TKorvalis::voucherLockName().toUtf8().constData()); }

    void killedWhilePosting()
    {
        QVERIFY(Home::setPath(m_home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));

        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);

        QHash<int, int> acknowledged;
        QSet<int> reversed;
        int attempt = 0;
        for (int round = 0; round < 6; ++round) {
            testing::OstravelProcess server;
            WireClient c;
            startAndLogIn(server, c);
            if (QTest::currentTestFailed())
                return;

            const auto post = [&](int k) {
                QVariantList none;
                c.call(QStringLiteral("InitNewSanad"), none);
                for (const QVariantList &r : attemptRows(k)) {
                    QVariantList a{r.at(0), -1, QString::number(r.at(2).toLongLong()), r.at(1), 0, r.at(3)};
                    c.call(QStringLiteral("AccDetailCatchAddRecord"), a);
                }
                const int sanad = c.call(QStringLiteral("SaveCatchSanad"), none).toInt();
                acknowledged.insert(sanad, k);
                if (k % 3 == 0) {
                    // Reversed from the viewer, which shows the voucher first.
                    QCborMap shown;
                    shown.insert(QLatin1String("t"), QLatin1String("fetch"));
                    shown.insert(QLatin1String("prov"), QLatin1String("AccountDetailQueryDSP1"));
                    shown.insert(QLatin1String("params"),
                                 QCborArray{QCborMap{{QLatin1String("n"), QLatin1String("SanadNum")},
                                                     {QLatin1String("v"), sanad}}});
                    c.request(shown);
                    QVariantList n{sanad};
                    c.call(QStringLiteral("SanadReverse"), n);
                    reversed.insert(sanad);
                }
            };

            // The restarted server finds the lock free at once, although the
            // killed one left it taken.
            QElapsedTimer first;
            first.start();
            post(attempt++);
            QVERIFY2(first.elapsed() < 10000, "the first posting waited for a stale lock");

            const int delayMs = 50 + int(random.bounded(700));
            const qint64 pid = server.process().processId();
            std::thread killer([pid, delayMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                ::kill(pid_t(pid), SIGKILL);
            });
            QString endCode;
            try {
                for (;;)
                    post(attempt++);
            } catch (const ServerError &e) {
                endCode = e.code();
            }
            killer.join();
            QCOMPARE(endCode, QStringLiteral("connection"));
            QVERIFY(server.process().waitForFinished(10000));
            QCOMPARE(server.process().exitStatus(), QProcess::CrashExit);
            verify(acknowledged, reversed);
            if (QTest::currentTestFailed())
                return;
            leaveLockTaken();
        }
        QVERIFY(acknowledged.size() > 6);
    }

    void killedAfterSale()
    {
        QVERIFY(Home::setPath(m_home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        testing::OstravelProcess server;
        WireClient c;
        startAndLogIn(server, c);
        if (QTest::currentTestFailed())
            return;
        QString error;
        const QString file = DataSources().dbq(DataSources::Main);
        {
            PeriodDb db;
            QVERIFY2(db.open(file, &error), qPrintable(error));
            QSqlQuery q(db.database());
            QVERIFY2(
                q.exec(QStringLiteral(
                    "INSERT OR IGNORE INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MidBuy, MoienNo, "
                    "TafziliNo, SVisible) VALUES (1, 'پيچ', 'M6', 'عدد', 1, 40, 1502, 3, 1), "
                    "(2, 'مهره', 'M6', 'عدد', 1, 25, 1502, 3, 1)")),
                qPrintable(q.lastError().text()));
            QVERIFY(q.exec(QStringLiteral("INSERT OR REPLACE INTO StorageMojudi (ItemID, StorageNo, Num) "
                                          "VALUES (1, 1, 100), (2, 1, 100)")));
            // Their item group, which the sale's revenue rows name.
            QVERIFY(q.exec(QStringLiteral("INSERT OR IGNORE INTO StGroups (TafziliNo, GroupName) "
                                          "VALUES (3, 'ابزار')")));
        }
        QVariantList open{-1, false};
        c.call(QStringLiteral("ClearSeltrashFactor"), open);
        qint64 total = 0;
        for (int i = 0; i < 10; ++i) {
            total += 100 + i;
            QVariantList row{-1,       1 + i % 2, 1, 0, 1.0, QString::number(100 + i), QStringLiteral("0"),
                             QString()};
            c.call(QStringLiteral("NewSelDetTrash"), row);
        }
        const QString t = QString::number(total);
        QVariantList sale{-1,
                          1,
                          QStringLiteral("متفرقه"),
                          14050310,
                          t,
                          QStringLiteral("0"),
                          t,
                          QStringLiteral("0"),
                          QStringLiteral("0"),
                          QStringLiteral("0"),
                          0,
                          QStringLiteral("0"),
                          false,
                          0,
                          QStringLiteral("killed"),
                          -1};
        const int factNum = c.call(QStringLiteral("NewSelFactor"), sale).toInt();
        ::kill(pid_t(server.process().processId()), SIGKILL);
        QVERIFY(server.process().waitForFinished(10000));
        QCOMPARE(server.process().exitStatus(), QProcess::CrashExit);

        PeriodDb db;
        QVERIFY2(db.open(file, &error), qPrintable(error));
        QSqlQuery q(db.database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
        QVERIFY(q.exec(
            QStringLiteral("SELECT TotalPrice, SanadNum FROM SelFactor WHERE FactNum = %1").arg(factNum)));
        QVERIFY2(q.next(), "the sale is lost");
        QCOMPARE(q.value(0).toLongLong(), total);
        const int sanad = q.value(1).toInt();
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM SelDet WHERE FactNum = %1").arg(factNum)) &&
                q.next());
        QCOMPARE(q.value(0).toInt(), 10);
        QVERIFY(q.exec(QStringLiteral(
                           "SELECT COUNT(*), COALESCE(SUM(Cost), 0) FROM AccDetail WHERE SanadNum = %1")
                           .arg(sanad)) &&
                q.next());
        QVERIFY(q.value(0).toInt() > 0);
        QCOMPARE(q.value(1).toLongLong(), 0);
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM SelTrash WHERE UserID = 1")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        // The killed server left the operator present and the lock taken.
        QVERIFY(q.exec(QStringLiteral("UPDATE Operators SET Connected = 0")));
    }
};

QTEST_GUILESS_MAIN(TstVoucherDurability)
#include "tst_voucherdurability.moc"
