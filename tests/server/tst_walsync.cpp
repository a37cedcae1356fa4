// The synchronous level of write transactions, seen in the syncs of the WAL
// file: a Scratch commit makes none, a synced commit makes one, and whatever
// becomes of a Scratch transaction its connection is at FULL afterwards. Over
// the socket, the rows of a temporary invoice go without a sync and the sale
// that follows syncs them all. SQLite's syncs are counted by a VFS wrapped
// around its own, made the default before any connection opens.

#include "server/db/perioddb.h"
#include "server/db/sqlrun.h"
#include "tests/support/serverfixture.h"

#include <QElapsedTimer>
#include <atomic>
#include <sqlite3.h>
#include <thread>
#include <vector>

using namespace korvalis;
using namespace korvalis::test;

namespace {

std::atomic<int> g_walSyncs{0};
sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_counting;
sqlite3_io_methods g_methods;

// A file of the counting VFS: the real file follows it in the same block.
struct CountingFile
{
    sqlite3_file base;
    bool wal;
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

CountingFile *counting(sqlite3_file *f)
{
    return reinterpret_cast<CountingFile *>(f);
}

const sqlite3_io_methods *realMethods(sqlite3_file *f)
{
    return counting(f)->real()->pMethods;
}

int countingOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    CountingFile *f = counting(file);
    f->base.pMethods = nullptr;
    f->wal = flags & SQLITE_OPEN_WAL;
    const int rc = g_real->xOpen(g_real, name, f->real(), flags, outFlags);
    if (f->real()->pMethods)
        f->base.pMethods = &g_methods;
    return rc;
}

void installCountingVfs()
{
    g_real = sqlite3_vfs_find(nullptr);
    g_counting = *g_real;
    g_counting.zName = "korvalis-counting";
    g_counting.szOsFile = int(sizeof(CountingFile)) + g_real->szOsFile;
    g_counting.xOpen = countingOpen;

    g_methods = sqlite3_io_methods{};
    g_methods.iVersion = 3;
    g_methods.xClose = [](sqlite3_file *f) { return realMethods(f)->xClose(counting(f)->real()); };
    g_methods.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
        return realMethods(f)->xRead(counting(f)->real(), b, n, o);
    };
    g_methods.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
        return realMethods(f)->xWrite(counting(f)->real(), b, n, o);
    };
    g_methods.xTruncate = [](sqlite3_file *f, sqlite3_int64 size) {
        return realMethods(f)->xTruncate(counting(f)->real(), size);
    };
    g_methods.xSync = [](sqlite3_file *f, int flags) {
        if (counting(f)->wal)
            ++g_walSyncs;
        return realMethods(f)->xSync(counting(f)->real(), flags);
    };
    g_methods.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) {
        return realMethods(f)->xFileSize(counting(f)->real(), size);
    };
    g_methods.xLock = [](sqlite3_file *f, int l) { return realMethods(f)->xLock(counting(f)->real(), l); };
    g_methods.xUnlock = [](sqlite3_file *f, int l) {
        return realMethods(f)->xUnlock(counting(f)->real(), l);
    };
    g_methods.xCheckReservedLock = [](sqlite3_file *f, int *out) {
        return realMethods(f)->xCheckReservedLock(counting(f)->real(), out);
    };
    g_methods.xFileControl = [](sqlite3_file *f, int op, void *arg) {
        return realMethods(f)->xFileControl(counting(f)->real(), op, arg);
    };
    g_methods.xSectorSize = [](sqlite3_file *f) { return realMethods(f)->xSectorSize(counting(f)->real()); };
    g_methods.xDeviceCharacteristics = [](sqlite3_file *f) {
        return realMethods(f)->xDeviceCharacteristics(counting(f)->real());
    };
    g_methods.xShmMap = [](sqlite3_file *f, int region, int size, int extend, void volatile **p) {
        return realMethods(f)->xShmMap(counting(f)->real(), region, size, extend, p);
    };
    g_methods.xShmLock = [](sqlite3_file *f, int offset, int n, int flags) {
        return realMethods(f)->xShmLock(counting(f)->real(), offset, n, flags);
    };
    g_methods.xShmBarrier = [](sqlite3_file *f) { realMethods(f)->xShmBarrier(counting(f)->real()); };
    g_methods.xShmUnmap = [](sqlite3_file *f, int del) {
        return realMethods(f)->xShmUnmap(counting(f)->real(), del);
    };
    g_methods.xFetch = [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) {
        return realMethods(f)->xFetch(counting(f)->real(), o, n, p);
    };
    g_methods.xUnfetch = [](sqlite3_file *f, sqlite3_int64 o, void *p) {
        return realMethods(f)->xUnfetch(counting(f)->real(), o, p);
    };
    sqlite3_vfs_register(&g_counting, 1);
}

} // namespace

class TstWalSync : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // Goods 1 and 2, ten of each in storage 1.
    void seedItems()
    {
        m_f.rows(QStringLiteral("INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MidBuy, MoienNo, "
                                "TafziliNo, SVisible) VALUES (1, 'پيچ', 'M6', 'عدد', 1, 40, 1502, 3, 1), "
                                "(2, 'مهره', 'M6', 'عدد', 1, 25, 1502, 3, 1)"));
        m_f.rows(QStringLiteral(
            "INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (1, 1, 10), (2, 1, 10)"));
    }

private slots:
    void initTestCase()
    {
        installCountingVfs();
        QString error;
        QVERIFY2(m_f.start(2, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    void init() { QVERIFY(m_f.freshDb()); }
    void cleanup() { QVERIFY(m_f.waitForSessions()); }

    // Every way a transaction ends: the syncs of the WAL while it ran, and a
    // plain write afterwards syncs (the connection is at FULL again).
    void transactionLevels_data()
    {
        QTest::addColumn<bool>("scratch");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("syncs");
        QTest::newRow("scratch, committed") << true << "commit" << false;
        QTest::newRow("scratch, rolled back") << true << "rollback" << false;
        QTest::newRow("scratch, failed statement") << true << "fail" << false;
        QTest::newRow("synced, committed") << false << "commit" << true;
        QTest::newRow("synced, nothing written") << false << "empty" << false;
    }

    void transactionLevels()
    {
        QFETCH(bool, scratch);
        QFETCH(QString, end);
        QFETCH(bool, syncs);
        PeriodDb db;
        QString error;
        QVERIFY2(db.open(m_f.dbPath(), &error), qPrintable(error));
        runSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS Probe (x)"));
        const int before = g_walSyncs;
        {
            WriteTransaction tx(db, scratch ? Durability::Scratch : Durability::Synced);
            QVERIFY2(tx.isActive(), qPrintable(tx.error()));
            // Every transaction commits at NORMAL; a synced one then syncs the WAL itself.
            QCOMPARE(queryValue(db, QStringLiteral("PRAGMA synchronous")).toInt(), 1);
            if (end != QLatin1String("empty"))
                runSql(db, QStringLiteral("INSERT INTO Probe VALUES (1)"));
            if (end == QLatin1String("commit") || end == QLatin1String("empty")) {
                QVERIFY2(tx.commit(&error), qPrintable(error));
            } else if (end == QLatin1String("rollback")) {
                tx.rollback();
            } else {
                QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                         runSql(db, QStringLiteral("INSERT INTO Nowhere VALUES (1)")));
            }
        }
        QCOMPARE(g_walSyncs > before, syncs);
        QCOMPARE(db.durability(), Durability::Synced);
        QCOMPARE(queryValue(db, QStringLiteral("PRAGMA synchronous")).toInt(), 2);
        const int afterwards = g_walSyncs;
        runSql(db, QStringLiteral("INSERT INTO Probe VALUES (2)"));
        QVERIFY(g_walSyncs > afterwards);
    }

    // A Scratch commit is on disk about a second later without any other
    // commit: the timer syncs the WAL.
    void timerSyncsScratchCommits()
    {
        PeriodDb db;
        QVERIFY(db.open(m_f.dbPath()));
        runSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS Probe (x)"));
        const quint64 before = WalSyncTimer::syncCount();
        WriteTransaction tx(db, Durability::Scratch);
        runSql(db, QStringLiteral("INSERT INTO Probe VALUES (1)"));
        QVERIFY(tx.commit());
        QTRY_VERIFY_WITH_TIMEOUT(WalSyncTimer::syncCount() > before, 20000);
    }

    // Each synced commit returns after a sync that began after it: one at a
    // time, one sync each. Writers committing at once share their syncs
    // (never more syncs than commits) and every row is there.
    void syncedCommitsShareSyncs()
    {
        {
            PeriodDb db;
            QVERIFY(db.open(m_f.dbPath()));
            runSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS Probe (x)"));
            const int before = g_walSyncs;
            const quint64 groupBefore = db.writeQueue()->syncCount();
            for (int i = 0; i < 5; ++i) {
                WriteTransaction tx(db);
                runSql(db, QStringLiteral("INSERT INTO Probe VALUES (?)"), {i});
                QString error;
                QVERIFY2(tx.commit(&error), qPrintable(error));
                QCOMPARE(int(g_walSyncs), before + i + 1);
            }
            QCOMPARE(db.writeQueue()->syncCount(), groupBefore + 5);
        }
        constexpr int kWriters = 8;
        constexpr int kCommits = 20;
        const int before = g_walSyncs;
        std::atomic<int> failures{0};
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([&, w] {
                PeriodDb db;
                if (!db.open(m_f.dbPath())) {
                    ++failures;
                    return;
                }
                for (int i = 0; i < kCommits; ++i) {
                    WriteTransaction tx(db);
                    try {
                        runSql(db, QStringLiteral("INSERT INTO Probe VALUES (?)"), {100 + w * kCommits + i});
                    } catch (const std::exception &) {
                        ++failures;
                    }
                    if (!tx.commit())
                        ++failures;
                }
            });
        }
        for (std::thread &t : writers)
            t.join();
        QCOMPARE(failures.load(), 0);
        const int syncs = g_walSyncs - before;
        QVERIFY2(syncs >= 1 && syncs <= kWriters * kCommits, qPrintable(QString::number(syncs)));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Probe WHERE x >= 100")).toInt(),
                 kWriters * kCommits);
    }

    // The rows of a temporary invoice sent together keep the write lock from
    // one to the next; once they are served it is handed on, so another
    // operator's rows and sale go through at once.
    void rowsSentTogetherHandTheLockOn()
    {
        seedItems();
        auto a = m_f.login(2);
        auto b = m_f.login(3);
        QList<WireClient::Call> rows;
        for (int i = 0; i < 10; ++i) {
            rows.append({QStringLiteral("NewSelDetTrash"),
                         {-1, 1, 1, i, 1.0, QString::number(100 + i), QStringLiteral("0"), QString()},
                         {}});
        }
        a->callBatch(rows);
        QElapsedTimer t;
        t.start();
        call(*b, QStringLiteral("NewSelDetTrash"),
             {-1, 2, 1, 0, 1.0, QStringLiteral("50"), QStringLiteral("0"), QString()});
        call(*b, QStringLiteral("NewSelFactor"),
             {-1, 1, QStringLiteral("متفرقه"), 14050310, QStringLiteral("50"), QStringLiteral("0"),
              QStringLiteral("50"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), 0,
              QStringLiteral("0"), false, 0, QString(), -1});
        // Far below the 20 s a writer waits before it fails.
        QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelTrash WHERE UserID = 2")).toInt(), 10);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelTrash WHERE UserID = 3")).toInt(), 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelDet")).toInt(), 1);
    }

    // Ten rows typed into the sales form make no sync; the sale syncs them
    // with itself; a failed temporary-invoice edit leaves the next posting
    // synced.
    void saleAfterScratchRows()
    {
        seedItems();
        auto c = m_f.login(2);
        call(*c, QStringLiteral("ClearSeltrashFactor"), {-1, false});
        const int before = g_walSyncs;
        qint64 total = 0;
        for (int i = 0; i < 10; ++i) {
            const int price = 100 + i;
            total += price;
            call(*c, QStringLiteral("NewSelDetTrash"),
                 {-1, 1 + i % 2, 1, 0, 1.0, QString::number(price), QStringLiteral("0"), QString()});
        }
        QCOMPARE(int(g_walSyncs), before);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelTrash WHERE UserID = 2")).toInt(), 10);

        // No temporary purchase is open: the edit fails inside its transaction.
        QVERIFY_THROWS_EXCEPTION(ServerError, call(*c, QStringLiteral("DelBuyTrashRow"), {1}));
        QCOMPARE(int(g_walSyncs), before);

        const QString t = QString::number(total);
        call(*c, QStringLiteral("NewSelFactor"),
             {-1, 1, QStringLiteral("متفرقه"), 14050310, t, QStringLiteral("0"), t, QStringLiteral("0"),
              QStringLiteral("0"), QStringLiteral("0"), 0, QStringLiteral("0"), false, 0, QString(), -1});
        QVERIFY(g_walSyncs > before);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelTrash WHERE UserID = 2")).toInt(), 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelDet")).toInt(), 10);
    }
};

QTEST_GUILESS_MAIN(TstWalSync)
#include "tst_walsync.moc"
