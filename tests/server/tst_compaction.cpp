// Compaction of a period file after its last session, over the socket: it
// runs in the background, only when the file's free pages pay for it, one
// job at a time, and a session opening the file stops it.

#include "server/session/periodcompactor.h"
#include "tests/support/serverfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <atomic>
#include <semaphore>

using namespace korvalis;
using namespace korvalis::test;

namespace {

// Threads of this process.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Open file descriptors of this process.
int descriptorCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace

class TstCompaction : public QObject
{
    Q_OBJECT
    VoucherFixture f;

    // Fills the period with 4000 long voucher rows (in place of those of an
    // earlier fill) and deletes `deletedPerMille` of every thousand of them
    // again, then lets the file settle on disk.
    void fill(int deletedPerMille)
    {
        PeriodDb db;
        QString error;
        QVERIFY2(db.open(f.dbPath(), &error), qPrintable(error));
        QString reason;
        QVERIFY2(db.exec(R"(DELETE FROM "AccDetail" WHERE "SanadNum" = -2)", &reason), qPrintable(reason));
        QVERIFY2(db.exec(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000)
                           INSERT INTO "AccDetail" ("SanadNum", "RowNum", "MoienNo", "TafziliNo", "Cost", "Descr")
                           SELECT -2, i, 1001, 0, i, printf('%.250c', 'x') FROM n)",
                         &reason),
                 qPrintable(reason));
        const QByteArray remove =
            QStringLiteral(R"(DELETE FROM "AccDetail" WHERE "SanadNum" = -2 AND "RowNum" %% 1000 < %1)")
                .arg(deletedPerMille)
                .replace(QLatin1String("%%"), QLatin1String("%"))
                .toUtf8();
        QVERIFY2(db.exec(remove.constData(), &reason), qPrintable(reason));
        QVERIFY(db.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    }

    qint64 fileSize() const { return QFileInfo(f.dbPath()).size(); }
    int freePages() { return f.value("PRAGMA freelist_count").toInt(); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(f.start(8, &error), qPrintable(error));
    }

    void init() { QVERIFY(f.freshDb()); }

    void cleanup()
    {
        PeriodCompactor::instance().setJobStartHook({});
        QVERIFY(f.waitForSessions());
        QVERIFY(PeriodCompactor::instance().waitIdle(30000));
    }

    void compactsOnlyWhenFreePagesPay_data()
    {
        QTest::addColumn<int>("deletedPerMille");
        QTest::addColumn<bool>("compacted");
        QTest::newRow("two thirds free") << 667 << true;
        QTest::newRow("a twentieth free") << 50 << false;
    }
    void compactsOnlyWhenFreePagesPay()
    {
        QFETCH(int, deletedPerMille);
        QFETCH(bool, compacted);
        fill(deletedPerMille);
        const qint64 before = fileSize();
        const PeriodCompactor::Counts was = PeriodCompactor::instance().counts();
        {
            auto c = f.login(2);
            QCOMPARE(call(*c, QStringLiteral("GetMandeh"), {1001, 0}).toDouble(),
                     double(f.value(R"(SELECT SUM("Cost") FROM "AccDetail")").toLongLong()));
        }
        QVERIFY(f.waitForSessions());
        QVERIFY(PeriodCompactor::instance().waitIdle(30000));

        const PeriodCompactor::Counts now = PeriodCompactor::instance().counts();
        QCOMPARE(now.compacted - was.compacted, compacted ? 1 : 0);
        QCOMPARE(now.notNeeded - was.notNeeded, compacted ? 0 : 1);
        QCOMPARE(QFileInfo::exists(f.dbPath() + QStringLiteral("BK")), compacted);
        if (compacted) {
            QCOMPARE(freePages(), 0);
            QVERIFY2(fileSize() < before * 3 / 4,
                     qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(fileSize())));
        } else {
            QVERIFY(freePages() > 0);
            QCOMPARE(fileSize(), before);
        }
        QCOMPARE(f.value(R"(SELECT COUNT(*) FROM "AccDetail")").toInt(),
                 4000 * (1000 - deletedPerMille) / 1000);
        QCOMPARE(f.value("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    }

    // A login arriving while the job is about to work on the file: the job
    // stops and leaves the file as it was; the login goes on.
    void aLoginStopsTheJob()
    {
        fill(667);
        const qint64 before = fileSize();
        std::atomic<bool> started{false};
        std::binary_semaphore go(0);
        PeriodCompactor::instance().setJobStartHook([&](const QString &) {
            started = true;
            go.acquire();
        });
        const PeriodCompactor::Counts was = PeriodCompactor::instance().counts();
        f.login(2).reset();
        QVERIFY(QTest::qWaitFor([&] { return started.load(); }, 10000));

        auto c = f.login(3);
        go.release();
        QVERIFY(PeriodCompactor::instance().waitIdle(30000));
        QCOMPARE(PeriodCompactor::instance().counts().cancelled - was.cancelled, 1);
        QCOMPARE(PeriodCompactor::instance().counts().compacted, was.compacted);
        QCOMPARE(fileSize(), before);
        QVERIFY(!QFileInfo::exists(f.dbPath() + QStringLiteral("BK")));
        QCOMPARE(call(*c, QStringLiteral("GetMandeh"), {1001, 0}).toDouble(),
                 double(f.value(R"(SELECT SUM("Cost") FROM "AccDetail")").toLongLong()));

        // Its own end queues the file again, and this time it is compacted.
        PeriodCompactor::instance().setJobStartHook({});
        c.reset();
        QVERIFY(f.waitForSessions());
        QVERIFY(PeriodCompactor::instance().waitIdle(30000));
        QCOMPARE(PeriodCompactor::instance().counts().compacted, was.compacted + 1);
        QCOMPARE(freePages(), 0);
        QVERIFY(fileSize() < before * 3 / 4);
    }

    // Many short sessions (each opens the file and lets it go): one job at a
    // time, no thread left behind by them.
    void shortSessionsLeaveNoThreads()
    {
        fill(667);
        {
            // The compactor's worker exists before the count is taken.
            f.login(2).reset();
            QVERIFY(f.waitForSessions());
            QVERIFY(PeriodCompactor::instance().waitIdle(30000));
        }
        fill(667);
        const int idle = threadCount();
        std::vector<std::thread> clients;
        for (int t = 0; t < 4; ++t) {
            clients.emplace_back([&] {
                for (int i = 0; i < 25; ++i)
                    f.connect().reset();
            });
        }
        for (std::thread &t : clients)
            t.join();
        QVERIFY(f.waitForSessions());
        QVERIFY(PeriodCompactor::instance().waitIdle(30000));
        QCOMPARE(PeriodCompactor::instance().counts().mostAtOnce, 1);
        QVERIFY(QTest::qWaitFor([&] { return threadCount() <= idle; }, 10000));
        QCOMPARE(f.value("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    }

    // A thousand short sessions, each logged in (so each opens the period file
    // and lets it go): once they have ended, the server is back at its idle
    // thread and descriptor counts within two seconds, and the file is whole.
    void thousandSessionsReturnToIdle()
    {
#ifdef KORVALIS_SANITIZE
        // A thousand password checks of 100,000 hash rounds each allocate
        // too much for the sanitizers' allocator to finish in time.
        QSKIP("too slow under the sanitizers: run it in the normal build");
#endif
        fill(667);
        f.login(2).reset();
        QVERIFY(f.waitForSessions());
        QVERIFY(PeriodCompactor::instance().waitIdle(30000));
        const int idleThreads = threadCount();
        const int idleDescriptors = descriptorCount();
        std::atomic<int> done{0};
        std::vector<std::thread> clients;
        for (int t = 0; t < 8; ++t) {
            // One operator per client thread; its next login may arrive
            // before the server has ended its previous session, and is then
            // answered "already in" (-4) until it has.
            clients.emplace_back([&, id = t + 2]() mutable {
                QVariantList a{QStringLiteral("OP%1").arg(id), QStringLiteral("PW%1").arg(id)};
                for (int i = 0; i < 125; ++i) {
                    auto c = f.connect();
                    int rv = -4;
                    for (int tries = 0; rv == -4 && tries < 2000; ++tries) {
                        rv = c->call(QStringLiteral("Login"), a).toInt();
                        if (rv == -4)
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    if (rv == id)
                        ++done;
                }
            });
        }
        for (std::thread &t : clients)
            t.join();
        QCOMPARE(done.load(), 1000);
        QVERIFY(f.waitForSessions());
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return threadCount() <= idleThreads && descriptorCount() <= idleDescriptors; }, 2000),
            qPrintable(QStringLiteral("threads %1 (idle %2), descriptors %3 (idle %4)")
                           .arg(threadCount())
                           .arg(idleThreads)
                           .arg(descriptorCount())
                           .arg(idleDescriptors)));
        QVERIFY(PeriodCompactor::instance().waitIdle(30000));
        QCOMPARE(f.value("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    }
};

QTEST_GUILESS_MAIN(TstCompaction)
#include "tst_compaction.moc"
