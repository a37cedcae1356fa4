// The synchronous level of write transactions, seen in the syncs of the WAL
// file: a Scratch commit makes none, a synced commit makes one, and whatever
// becomes of a Scratch transaction its connection is at FULL afterwards (once
// the place kept for the next temporary row is given back). Over
// the socket, the rows of a temporary invoice go without a sync and the sale
// that follows syncs them all. SQLite's syncs are counted by a VFS wrapped
// around its own, made the default before any connection opens. The write
// queue's place kept for a run of temporary rows goes back when a call
// fails; a failed sync stops the period's writes; answers, backups and
// carry-overs leave only once what they read is on disk (a double of the
// sync, WriteQueue::setSyncFault, holds or fails it).

#include "common/core/errorlog.h"
#include "platform/core/menucodes.h"
#include "server/db/files/diskspace.h"
#include "server/db/files/periodvfs.h"
#include "server/db/perioddb.h"
#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/db/writepath/writequeue.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"
#include "tests/support/syncdouble.h"
#include "tests/support/wireproxy.h"

#include <QCborArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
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

QCborMap callRequest(const QString &op, const QCborArray &args)
{
    QCborMap m;
    m.insert(QLatin1String("t"), QLatin1String("call"));
    m.insert(QLatin1String("id"), 1);
    m.insert(QLatin1String("op"), op);
    m.insert(QLatin1String("args"), args);
    return m;
}

bool isError(const QCborMap &reply)
{
    return reply.value(QLatin1String("t")).toString() == QLatin1String("err");
}

// The entries of the error log that contain `text`.
int logEntries(const QString &text)
{
    QFile log(errorLogPath());
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return int(QString::fromUtf8(log.readAll()).count(text));
}

const QList<Row> kVoucher{{1, 1001, 0, QStringLiteral("700"), QStringLiteral("a")},
                          {2, 1101, 0, QStringLiteral("-700"), QStringLiteral("b")}};

// A message names the period by its number, never by its path.
bool namesPeriod(const QString &message, const QString &dbPath)
{
    const QString serial = QFileInfo(dbPath).completeBaseName().mid(8); // "KORVALIS101" -> "101"
    return message.contains(QStringLiteral("شماره %1").arg(serial)) && !message.contains(QLatin1Char('/'));
}

// The refusal of every write (and of every answer not known to be on disk)
// of a failed period.
bool refusedAsFailed(const QString &message, const QString &dbPath)
{
    return message.contains(QStringLiteral("روي ديسك نوشته نشد")) && namesPeriod(message, dbPath);
}

// The sale of the operator's temporary sales invoice as the sales window
// confirms it: a cash sale of `total` rials.
QVariantList cashSale(qint64 total)
{
    const QString t = QString::number(total);
    const QString zero = QStringLiteral("0");
    QVariantList args{-1, 1, QStringLiteral("متفرقه"), 14050310};
    args << t << zero << t << zero << zero << zero << 0 << zero << false << 0 << QString() << -1;
    return args;
}

// Ten temporary sales rows as the sales window sends them, row i of item 1
// at 100 + i rials; `failing`: the row whose description is longer than
// its column.
QList<WireClient::Call> tenRows(int failing = -1)
{
    QList<WireClient::Call> rows;
    for (int i = 0; i < 10; ++i) {
        const QString descr = i == failing ? QString(101, QLatin1Char('x')) : QString();
        rows.append({QStringLiteral("NewSelDetTrash"),
                     {-1, 1, 1, i, 1.0, QString::number(100 + i), QStringLiteral("0"), descr},
                     {}});
    }
    return rows;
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
        m_f.inTheBooks({3});
    }

private slots:
    void initTestCase()
    {
        installCountingVfs();
        QString error;
        QVERIFY2(m_f.start(2, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        WriteQueue::setSyncFault({});
        m_f.stop();
    }
    void init() { QVERIFY(m_f.freshDb()); }
    void cleanup() { QVERIFY(m_f.waitForSessions()); }

    // Every way a transaction ends: the syncs of the WAL while it ran, and a
    // plain write afterwards syncs (the connection is at FULL throughout).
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
            // The connection stays at FULL: the commit leaves its own sync
            // out (a synced one then syncs the WAL itself).
            QCOMPARE(queryValue(db, QStringLiteral("PRAGMA synchronous")).toInt(), 2);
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
        QCOMPARE(db.syncLevel(), SyncLevel::Full);
        QCOMPARE(queryValue(db, QStringLiteral("PRAGMA synchronous")).toInt(), 2);
        const int afterwards = g_walSyncs;
        runSql(db, QStringLiteral("INSERT INTO Probe VALUES (2)"));
        QVERIFY(g_walSyncs > afterwards);
    }

    // Scratch transactions in a kept place make no sync; given back, or
    // taken over by a synced transaction, a plain write syncs.
    void keptPlaceLevel_data()
    {
        QTest::addColumn<bool>("synced");
        QTest::newRow("given back") << false;
        QTest::newRow("synced transaction next") << true;
    }

    void keptPlaceLevel()
    {
        QFETCH(bool, synced);
        PeriodDb db;
        QString error;
        QVERIFY2(db.open(m_f.dbPath(), &error), qPrintable(error));
        runSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS Probe (x)"));
        db.writePlace().setKeeps(true);
        const int before = g_walSyncs;
        for (int i = 0; i < 2; ++i) {
            WriteTransaction tx(db, Durability::Scratch);
            QVERIFY2(tx.isActive(), qPrintable(tx.error()));
            runSql(db, QStringLiteral("INSERT INTO Probe VALUES (1)"));
            QVERIFY2(tx.commit(&error), qPrintable(error));
            QVERIFY(db.writePlace().kept());
        }
        QCOMPARE(g_walSyncs.load(), before);
        if (synced) {
            WriteTransaction tx(db);
            QVERIFY2(tx.isActive(), qPrintable(tx.error()));
            runSql(db, QStringLiteral("INSERT INTO Probe VALUES (2)"));
            QVERIFY2(tx.commit(&error), qPrintable(error));
            QVERIFY(g_walSyncs > before);
        } else {
            db.giveBackPlace();
        }
        QVERIFY(!db.writePlace().held());
        QCOMPARE(db.syncLevel(), SyncLevel::Full);
        QCOMPARE(queryValue(db, QStringLiteral("PRAGMA synchronous")).toInt(), 2);
        const int afterwards = g_walSyncs;
        runSql(db, QStringLiteral("INSERT INTO Probe VALUES (3)"));
        QVERIFY(g_walSyncs > afterwards);
    }

    // A commit that begins the WAL anew writes its header first and syncs
    // it before any frame, as SQLite does at every level; only the commit's
    // own sync is left out. The next commit into that WAL makes none.
    void newWalHeaderSynced()
    {
        PeriodDb db;
        QString error;
        QVERIFY2(db.open(m_f.dbPath(), &error), qPrintable(error));
        runSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS Probe (x)"));
        const auto scratchRow = [&] {
            WriteTransaction tx(db, Durability::Scratch);
            runSql(db, QStringLiteral("INSERT INTO Probe VALUES (1)"));
            return tx.commit(&error);
        };
        QVERIFY2(scratchRow(), qPrintable(error));
        // Every frame copied and nobody reading: the next writer begins anew.
        QCOMPARE(queryValue(db, QStringLiteral("PRAGMA wal_checkpoint(RESTART)")).toInt(), 0);
        const int before = g_walSyncs;
        QVERIFY2(scratchRow(), qPrintable(error));
        QCOMPARE(g_walSyncs - before, 1);
        QVERIFY2(scratchRow(), qPrintable(error));
        QCOMPARE(g_walSyncs - before, 1);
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

    // A place kept after a temporary row goes back to the queue as soon as a
    // call of the same operation fails before any transaction (its
    // arguments, its right, its handler's own check), so a pipelined stream
    // of such calls never holds the other writers and the voucher postings.
    // Driven without a socket: no idle moment between the calls gives the
    // place back.
    void keptPlaceEndsWithAFailedCall_data()
    {
        QTest::addColumn<QCborArray>("args");
        QTest::addColumn<bool>("revokeRight");
        const QCborArray valid{-1, 1, 1, 0, 1.0, QStringLiteral("100"), QStringLiteral("0"), QString()};
        QCborArray text = valid;
        text[1] = QStringLiteral("abc");
        QCborArray amount = valid;
        amount[5] = QStringLiteral("12x");
        QTest::newRow("text where a number belongs") << text << false;
        QTest::newRow("amount refused by the handler") << amount << false;
        QTest::newRow("right refused") << valid << true;
    }
    void keptPlaceEndsWithAFailedCall()
    {
        QFETCH(QCborArray, args);
        QFETCH(bool, revokeRight);
        seedItems();
        const std::unique_ptr<SessionHandler> session = makeServerSession(SessionInfo{});
        QCOMPARE(
            session
                ->handle(callRequest(QStringLiteral("Login"), {QStringLiteral("OP2"), QStringLiteral("PW2")}))
                .value(QLatin1String("rv"))
                .toInteger(),
            2);
        const QCborArray valid{-1, 1, 1, 0, 1.0, QStringLiteral("100"), QStringLiteral("0"), QString()};
        QVERIFY(!isError(session->handle(callRequest(QStringLiteral("NewSelDetTrash"), valid))));
        // As the connection does before the reply leaves: the row is
        // committed, the place still kept.
        QCborMap lost;
        QVERIFY(!session->openWork(true, &lost));
        QVERIFY(lost.isEmpty());
        const std::shared_ptr<WriteQueue> queue = WriteQueue::of(QFileInfo(m_f.dbPath()).canonicalFilePath());
        QVERIFY(queue);
        QVERIFY2(!queue->acquire(0), "the place is kept after a temporary row");
        if (revokeRight) {
            QString codes;
            for (const char16_t *item : {u"N6", u"N8", u"N144"})
                codes += QStringLiteral("%1").arg(menuCodeOf(QStringView(item)), 4, 10, QLatin1Char('0'));
            m_f.rows(
                QStringLiteral("INSERT INTO AccessLevel (AccessLevel, Access1, Access2) VALUES (3, ?, '')"),
                {codes});
            m_f.rows(QStringLiteral("UPDATE Operators SET AccessLevel = 3 WHERE UserID = 2"));
        }
        QVERIFY(isError(session->handle(callRequest(QStringLiteral("NewSelDetTrash"), args))));
        QVERIFY2(queue->acquire(0), "the place went back with the failed call");
        queue->release();
    }

    // The temporary rows of a client's batch share one commit, made before
    // any reply of the batch leaves: though the disk is slow at it, another
    // connection sees every row as soon as the client has the replies. A
    // row that fails inside its transaction (a description longer than its
    // column, found at the row's commit) is the one reply in error, and
    // only its row is missing.
    void batchRowsCommittedBeforeReplies_data()
    {
        QTest::addColumn<int>("failing"); // the row that fails; -1: none
        QTest::newRow("every row stored") << -1;
        QTest::newRow("the first row fails") << 0;
        QTest::newRow("a middle row fails") << 4;
        QTest::newRow("the last row fails") << 9;
    }
    void batchRowsCommittedBeforeReplies()
    {
        QFETCH(int, failing);
        seedItems();
        testing::WireProxy proxy(m_f.server().serverPort(), true);
        auto a = m_f.login(2, proxy.port());
        QList<WireClient::Call> rows = tenRows(failing);
        std::atomic<bool> slow{true};
        QStringList failures;
        {
            // The first write of the batch's commit takes a while: a reply
            // that left before it reaches the client before the rows are
            // in the file.
            WriteFault slowDisk([&](const QString &file) {
                if (file.endsWith(QLatin1String("-wal")) && slow.exchange(false))
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return 0;
            });
            proxy.clear();
            try {
                a->callBatch(rows);
            } catch (const ServerError &e) {
                failures << e.message();
            }
            QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelTrash WHERE UserID = 2")).toInt(),
                     failing < 0 ? 10 : 9);
        }
        QVERIFY(!slow);
        QCOMPARE(failures.size(), failing < 0 ? 0 : 1);
        QList<int> stored;
        for (const QVariantList &row :
             m_f.rows(QStringLiteral("SELECT RowNum FROM SelTrash WHERE UserID = 2 ORDER BY RowNum")))
            stored << row.value(0).toInt();
        QList<int> expected;
        for (int i = 0; i < 10; ++i)
            if (i != failing)
                expected << i;
        QCOMPARE(stored, expected);
        const QList<QCborMap> replies = proxy.replies();
        QCOMPARE(replies.size(), 10);
        for (int i = 0; i < 10; ++i)
            QVERIFY2(isError(replies.at(i)) == (i == failing), qPrintable(QString::number(i)));
    }

    // A sale sent in one batch with its rows: the rows' shared transaction
    // is committed before the sale's own begins, the sale takes every row,
    // and every reply is a success.
    void saleInTheBatchOfItsRows()
    {
        seedItems();
        auto a = m_f.login(2);
        QList<WireClient::Call> calls{{QStringLiteral("ClearSeltrashFactor"), {-1, false}, {}}};
        calls += tenRows();
        const qint64 total = 1045; // 100 + 101 + ... + 109
        calls.append({QStringLiteral("NewSelFactor"), cashSale(total), {}});
        a->callBatch(calls);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelDet")).toInt(), 10);
        QCOMPARE(m_f.value(QStringLiteral("SELECT SUM(UnitPrice) FROM SelDet")).toLongLong(), total);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelTrash")).toInt(), 0);
    }

    // The commit a batch's temporary rows share is refused by the disk (full,
    // or turned read-only), made before the replies leave or as the sale
    // sent after the rows in the batch begins: every reply of the batch
    // tells the operator so, in the operator's words, and no row of the
    // batch is stored. Once the disk takes writes again another operator
    // posts at once (the write place went back) and the same session goes
    // on (no transaction was left open on its connection).
    void sharedCommitRefusedByTheDisk_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("withSale");
        QTest::addColumn<bool>("clearingFirst"); // the sales window's clearing opens the batch
        QTest::newRow("full disk") << ENOSPC << false << false;
        QTest::newRow("read-only disk") << EROFS << false << false;
        QTest::newRow("full disk, the sale in the batch") << ENOSPC << true << false;
        QTest::newRow("full disk, a clearing first") << ENOSPC << false << true;
    }
    void sharedCommitRefusedByTheDisk()
    {
        QFETCH(int, error);
        QFETCH(bool, withSale);
        QFETCH(bool, clearingFirst);
        seedItems();
        // A row copied from a saved invoice, which the clearing removes.
        const QString copies = QStringLiteral("SELECT COUNT(*) FROM SelTrash WHERE FactNum > 0");
        if (clearingFirst) {
            m_f.rows(QStringLiteral("INSERT INTO SelTrash (UserID, RowNum, ItemID, StorageNo, ItemNum, "
                                    "UnitPrice, MidPrice, RejNum, Descr, FactNum) "
                                    "VALUES (2, 0, 1, 1, 1, 100, 0, 0, '', 7)"));
            QCOMPARE(m_f.value(copies).toInt(), 1);
        }
        QString told;
        if (error == ENOSPC) {
            told = DiskSpace::writeRefusedText();
        } else {
            PeriodDb db;
            QVERIFY(db.open(m_f.dbPath()));
            told = serverMessageText(ServerMessage::PostingNotTakenReadOnly, {db.periodName()});
        }
        testing::WireProxy proxy(m_f.server().serverPort(), true);
        auto a = m_f.login(2, proxy.port());
        auto b = m_f.login(3);
        QList<WireClient::Call> rows = tenRows();
        if (clearingFirst)
            rows.prepend({QStringLiteral("ClearSeltrashFactor"), {-1, false}, {}});
        if (withSale)
            rows.append({QStringLiteral("NewSelFactor"), cashSale(1045), {}});
        {
            WriteFault refused(
                [error](const QString &file) { return file.endsWith(QLatin1String("-wal")) ? error : 0; });
            proxy.clear();
            QVERIFY_THROWS_EXCEPTION(ServerError, a->callBatch(rows));
        }
        const QList<QCborMap> replies = proxy.replies();
        QCOMPARE(replies.size(), rows.size());
        for (qsizetype i = 0; i < replies.size(); ++i) {
            QVERIFY(isError(replies.at(i)));
            const QString message = replies.at(i).value(QLatin1String("msg")).toString();
            // The sale found no rows: told as its own refusal.
            if (rows.at(i).op == QLatin1String("NewSelFactor"))
                QVERIFY2(isPersianText(message), qPrintable(message));
            else
                QCOMPARE(message, told);
        }
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelTrash WHERE FactNum < 0")).toInt(), 0);
        QCOMPARE(m_f.value(copies).toInt(), clearingFirst ? 1 : 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelFactor")).toInt(), 0);
        if (clearingFirst) {
            // Cleared once the disk takes writes again.
            call(*a, QStringLiteral("ClearSeltrashFactor"), {-1, false});
            QCOMPARE(m_f.value(copies).toInt(), 0);
        }

        QElapsedTimer t;
        t.start();
        QCOMPARE(saveCatch(*b, kVoucher).toInt(), 1);
        // Far below the 20 s a writer waits before it fails.
        QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
        call(*a, QStringLiteral("NewSelDetTrash"),
             {-1, 2, 1, 0, 1.0, QStringLiteral("50"), QStringLiteral("0"), QString()});
        call(*a, QStringLiteral("NewSelFactor"), cashSale(50));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelDet")).toInt(), 1);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelTrash")).toInt(), 0);
    }

    // One failed sync of the WAL at a posting's commit: that posting is told
    // its document may not be on disk; from then on the period takes no
    // write and answers nothing that rests on a commit after the last good
    // sync, in any session, with a message naming the period (never its
    // path), and the error log says so once. A later successful sync proves
    // nothing. The period takes writes again once every connection has
    // closed it, not before.
    void failedSyncStopsThePeriod()
    {
        QFile::remove(errorLogPath());
        auto a = m_f.login(2);
        auto b = m_f.login(3);
        QCOMPARE(saveCatch(*a, kVoucher).toInt(), 1);
        std::atomic<int> faults{1};
        SyncFault fault([&](const QString &file) {
            return file.endsWith(QLatin1String("-wal")) && faults.fetch_sub(1) > 0 ? EIO : 0;
        });
        const QString lost = serverDetail([&] { saveCatch(*a, kVoucher); });
        QVERIFY2(namesPeriod(lost, m_f.dbPath()) && lost.contains(QStringLiteral("ثبت شد")),
                 qPrintable(lost));
        QCOMPARE(faults.load(), 0);

        // Every later sync would succeed: it changes nothing.
        const QString stamp =
            m_f.value(QStringLiteral("SELECT ConnectTime FROM Operators WHERE UserID = 3")).toString();
        const QStringList refused{
            serverDetail([&] { saveCatch(*b, kVoucher); }),
            serverDetail([&] { call(*b, QStringLiteral("Revalidate")); }),
            serverDetail([&] {
                call(*b, QStringLiteral("GetMandeh"), {1001, 0});
            }),
            serverDetail([&] {
                call(*a, QStringLiteral("NewCustomer"),
                     {QStringLiteral("c"), 0, QString(""), QString(""), QString(""), QStringLiteral("0"),
                      QString(""), 0});
            }),
        };
        for (const QString &message : refused)
            QVERIFY2(refusedAsFailed(message, m_f.dbPath()), qPrintable(message));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account")).toInt(), 2);
        QCOMPARE(m_f.value(QStringLiteral("SELECT ConnectTime FROM Operators WHERE UserID = 3")).toString(),
                 stamp);
        QCOMPARE(logEntries(QStringLiteral("takes no more writes")), 1);

        // One connection left: still refused, a new login too.
        a.reset();
        QTRY_COMPARE_WITH_TIMEOUT(m_f.server().sessionCount(), 1, 10000);
        auto c = m_f.connect();
        QVariantList login{QStringLiteral("OP2"), QStringLiteral("PW2")};
        const QString loginRefused = serverDetail([&] { c->call(QStringLiteral("Login"), login); });
        QVERIFY2(refusedAsFailed(loginRefused, m_f.dbPath()), qPrintable(loginRefused));
        b.reset();
        c.reset();
        QVERIFY(m_f.waitForSessions());
        // Everyone logs in again at once: nobody counts as present any more,
        // though the logouts could not mark it while the period had failed.
        // Each client lives on the thread that uses it.
        std::atomic<int> connected{0};
        int answers[3] = {};
        QString posted;
        std::vector<std::thread> logins;
        for (int i = 0; i < 3; ++i) {
            logins.emplace_back([&, i] {
                const auto client = m_f.connect();
                ++connected;
                while (connected.load() < 3)
                    std::this_thread::yield();
                QVariantList user = i == 0 ? QVariantList{QStringLiteral("ADMIN"), QStringLiteral("secret")}
                                           : QVariantList{QStringLiteral("OP%1").arg(i + 1),
                                                          QStringLiteral("PW%1").arg(i + 1)};
                answers[i] = client->call(QStringLiteral("Login"), user).toInt();
                if (i == 0) {
                    const QString message =
                        serverMessage([&] { posted = saveCatch(*client, kVoucher).toString(); });
                    if (!message.isEmpty())
                        posted = message;
                }
            });
        }
        for (std::thread &t : logins)
            t.join();
        QCOMPARE(QList<int>(std::begin(answers), std::end(answers)), (QList<int>{1, 2, 3}));
        QCOMPARE(posted, QStringLiteral("3"));
        QCOMPARE(logEntries(QStringLiteral("takes no more writes")), 1);
        QCOMPARE(logEntries(QStringLiteral("readonly database")), 0);
    }

    // The read marks taken one step of a writer at a time: a read that
    // begins once the writer has numbered its commit but not made it sees
    // the last recorded commit, on disk already, and is answered at once; a
    // read that begins between the commit and its record sees the commit,
    // and its answer waits for that commit's sync, which comes once the
    // writer has recorded and written it.
    void readBetweenACommitAndItsRecord()
    {
        PeriodDb writer;
        QVERIFY(writer.open(m_f.dbPath()));
        runSql(writer, QStringLiteral("CREATE TABLE IF NOT EXISTS Probe (x)"));
        {
            WriteTransaction tx(writer);
            runSql(writer, QStringLiteral("INSERT INTO Probe VALUES (1)"));
            QVERIFY(tx.commit());
        }
        const std::shared_ptr<WriteQueue> queue = writer.writeQueue();
        const quint64 syncs = queue->syncCount();

        // One read and its answer per step asked, on a connection of its own.
        std::atomic<int> asked{0};
        std::atomic<int> answered{0};
        std::atomic<int> rowsSeen{0};
        std::thread reader([&] {
            PeriodDb db;
            const bool open = db.open(m_f.dbPath());
            for (int step = 1; step <= 2; ++step) {
                while (asked.load() < step)
                    std::this_thread::yield();
                if (open) {
                    db.startAnswer();
                    rowsSeen = queryValue(db, QStringLiteral("SELECT COUNT(*) FROM Probe")).toInt();
                    QString error;
                    db.answerDurable(true, &error);
                }
                answered = step;
            }
        });
        // The writer's steps after BEGIN, as WriteTransaction takes them.
        quint64 number = 0;
        bool committed = false;
        const auto record = [&] {
            if (!number)
                return;
            if (!committed)
                writer.exec("COMMIT");
            queue->commitVisible(number, PeriodVfs::indexStamp(writer.handle()));
            queue->commitWritten(number, true);
            queue->release();
            number = 0;
        };
        const auto finish = qScopeGuard([&] {
            record();
            asked = 2;
            reader.join();
            writer.setSyncLevel(SyncLevel::Full);
        });

        QVERIFY(writer.setSyncLevel(SyncLevel::Normal));
        QVERIFY(queue->acquire(PeriodDb::BusyTimeoutMs));
        QVERIFY(writer.exec("BEGIN IMMEDIATE; INSERT INTO Probe VALUES (2)"));
        number = queue->reserveCommit();
        const quint64 made = number;
        asked = 1;
        QTRY_COMPARE_WITH_TIMEOUT(answered.load(), 1, 20000);
        QCOMPARE(rowsSeen.load(), 1);
        QCOMPARE(queue->syncCount(), syncs);

        QVERIFY(writer.exec("COMMIT"));
        committed = true;
        asked = 2;
        QTRY_COMPARE_WITH_TIMEOUT(queue->waitingForDisk(), 1, 20000);
        QCOMPARE(answered.load(), 1);

        record();
        QTRY_COMPARE_WITH_TIMEOUT(answered.load(), 2, 20000);
        QCOMPARE(rowsSeen.load(), 2);
        QVERIFY(queue->isSynced(made));
    }

    // Two postings wait for one WAL sync (the double holds it) and the sync
    // fails: both are in the file, and both are told so, with the period's
    // name, never that nothing was accepted. Once every session is gone the
    // two vouchers are in the books.
    void postingsSharingAFailedSync()
    {
        // Both log in first (a login commits, and its sync would be held
        // too), each client on the thread that uses it.
        QString messages[2];
        std::atomic<int> loggedIn{0};
        std::atomic<int> posting{0}; // the posters let go so far
        std::optional<HeldSyncs> held;
        std::vector<std::thread> posters;
        const auto finish = qScopeGuard([&] {
            posting = 2;
            if (held)
                held->release(true);
            for (std::thread &t : posters)
                t.join();
        });
        for (int i = 0; i < 2; ++i) {
            posters.emplace_back([&, i] {
                const auto client = m_f.login(2 + i);
                ++loggedIn;
                while (posting.load() <= i)
                    std::this_thread::yield();
                messages[i] = serverMessage([&] { saveCatch(*client, kVoucher); });
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(loggedIn.load(), 2, 20000);
        const std::shared_ptr<WriteQueue> queue =
            WriteQueue::find(QFileInfo(m_f.dbPath()).canonicalFilePath());
        QVERIFY(queue);
        held.emplace();
        posting = 1;
        QTRY_COMPARE_WITH_TIMEOUT(held->holding.load(), 1, 20000);
        posting = 2;
        QTRY_COMPARE_WITH_TIMEOUT(queue->waitingForDisk(), 2, 20000);
        held->release(true);
        for (std::thread &t : std::exchange(posters, {}))
            t.join();
        for (const QString &message : messages)
            QVERIFY2(namesPeriod(message, m_f.dbPath()) && message.contains(QStringLiteral("ثبت شد")),
                     qPrintable(message));
        held.reset();
        QVERIFY(m_f.waitForSessions());
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account")).toInt(), 2);
    }

    // What a failed sync's errno says reaches the error log and the
    // operators: a full disk (ENOSPC, or EDQUOT, a full quota) that no space
    // is left on it, any other failure an I/O failure; the posting whose sync
    // failed and the write refused after it say the same.
    void failedSyncSaysWhy_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<bool>("full");
        QTest::newRow("ENOSPC") << ENOSPC << "(no space left on the disk)" << true;
        QTest::newRow("EDQUOT") << EDQUOT << "(no space left on the disk)" << true;
        QTest::newRow("EIO") << EIO << "(I/O failure: " << false;
        // A double that throws fails the sync as EIO: nothing unwinds through
        // SQLite, and the period stops as after any failed sync.
        QTest::newRow("the double throws") << -1 << "(I/O failure: " << false;
    }
    void failedSyncSaysWhy()
    {
        QFETCH(int, error);
        QFETCH(QString, logged);
        QFETCH(bool, full);
        QFile::remove(errorLogPath());
        auto a = m_f.login(2);
        auto b = m_f.login(3);
        std::atomic<int> faults{1};
        SyncFault fault([&](const QString &file) {
            if (!file.endsWith(QLatin1String("-wal")) || faults.fetch_sub(1) <= 0)
                return 0;
            if (error < 0)
                throw std::runtime_error("the sync double threw");
            return error;
        });
        const QString posted = serverDetail([&] { saveCatch(*a, kVoucher); });
        const QString refused = serverDetail([&] { saveCatch(*b, kVoucher); });
        QVERIFY2(namesPeriod(posted, m_f.dbPath()) && posted.contains(QStringLiteral("ثبت شد")),
                 qPrintable(posted));
        QVERIFY2(refusedAsFailed(refused, m_f.dbPath()), qPrintable(refused));
        for (const QString &message : {posted, refused})
            QVERIFY2(message.contains(QStringLiteral("جاي خالي نمانده")) == full, qPrintable(message));
        QVERIFY(logEntries(QStringLiteral("failed ") + logged) >= 1);
        QCOMPARE(logEntries(QStringLiteral("disk I/O error")), 0);
        QCOMPARE(logEntries(QStringLiteral("takes no more writes")), 1);
    }

    // A connection opened on a period whose sync failed writes nothing from
    // its first statement on, before its session serves any request (the
    // missing indexes its owner adds as it connects included).
    void connectionOpenedAfterTheFailureWritesNothing()
    {
        PeriodDb first;
        QVERIFY(first.open(m_f.dbPath()));
        {
            SyncFault fault(
                [](const QString &file) { return file.endsWith(QLatin1String("-wal")) ? EIO : 0; });
            WriteTransaction tx(first);
            QVERIFY(tx.isActive());
            QVERIFY(first.exec("INSERT INTO AccessLevel (AccessLevel, Access1, Access2) VALUES (9, '', '')"));
            QVERIFY(!tx.commit());
        }
        QVERIFY(first.hasFailed());
        const QString schema = "SELECT COUNT(*) FROM sqlite_master";
        const int objects = m_f.value(schema).toInt();
        const int users = m_f.value(QStringLiteral("SELECT COUNT(*) FROM Operators")).toInt();

        PeriodDb second;
        QString error;
        QVERIFY2(second.open(m_f.dbPath(), &error), qPrintable(error));
        QVERIFY(!second.exec("CREATE INDEX IF NOT EXISTS LateIndex ON Operators (ConnectTime)"));
        QVERIFY(!second.exec("INSERT INTO Operators (UserID, UserName) VALUES (77, 'x')"));
        QCOMPARE(m_f.value(schema).toInt(), objects);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Operators")).toInt(), users);
    }

    // The WAL timer's own failed sync (of temporary rows nobody waits for)
    // is logged and stops the period's writes like any other.
    void timerFailureStopsThePeriod()
    {
        seedItems();
        QFile::remove(errorLogPath());
        auto a = m_f.login(2);
        std::atomic<int> faults{0};
        std::optional<SyncFault> fault(std::in_place, [&](const QString &file) {
            return file.endsWith(QLatin1String("-wal")) && faults.fetch_add(1) >= 0 ? EIO : 0;
        });
        const QVariantList row{-1, 1, 1, 0, 1.0, QStringLiteral("100"), QStringLiteral("0"), QString()};
        call(*a, QStringLiteral("NewSelDetTrash"), row);
        QTRY_COMPARE_WITH_TIMEOUT(logEntries(QStringLiteral("WAL timer's sync")), 1, 20000);
        QCOMPARE(faults.load(), 1);
        fault.reset();
        QVERIFY(refusedAsFailed(serverDetail([&] { call(*a, QStringLiteral("NewSelDetTrash"), row); }),
                                m_f.dbPath()));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelTrash")).toInt(), 1);
        QCOMPARE(logEntries(QStringLiteral("takes no more writes")), 1);
    }

    // A posting's commit is visible to the others up to one sync before it
    // is on disk. Under a slow sync (the double holds it), a balance or a
    // backup of another session waits for that sync: when the double then
    // loses it (a power cut takes the posting), the answer is the period's
    // failure and no backup appears, never a balance or a copy with the
    // posting in it; when the sync ends well, the answer has it. With
    // nothing pending a read makes no sync.
    void answersWaitForTheDisk_data()
    {
        QTest::addColumn<bool>("backup");
        QTest::addColumn<bool>("lost");
        QTest::newRow("balance, sync lost") << false << true;
        QTest::newRow("balance, sync done") << false << false;
        QTest::newRow("backup, sync lost") << true << true;
        QTest::newRow("backup, sync done") << true << false;
    }
    void answersWaitForTheDisk()
    {
        QFETCH(bool, backup);
        QFETCH(bool, lost);
        QTemporaryDir folder;
        auto first = m_f.login(1);
        const std::shared_ptr<WriteQueue> queue =
            WriteQueue::find(QFileInfo(m_f.dbPath()).canonicalFilePath());
        QVERIFY(queue);
        const quint64 syncs = queue->syncCount();
        const int walSyncs = g_walSyncs;
        QCOMPARE(call(*first, QStringLiteral("GetMandeh"), {1001, 0}).toDouble(), 0.0);
        QCOMPARE(queue->syncCount(), syncs);
        QCOMPARE(int(g_walSyncs), walSyncs);

        std::thread writer;
        std::thread reader;
        std::optional<HeldSyncs> held;
        const auto finish = qScopeGuard([&] {
            if (held)
                held->release(lost);
            for (std::thread *t : {&writer, &reader}) {
                if (t->joinable())
                    t->join();
            }
        });
        // Both log in first: a login commits, and its sync would be held too.
        std::atomic<int> loggedIn{0};
        std::atomic<bool> post{false};
        std::atomic<bool> read{false};
        std::atomic<bool> answered{false};
        QString posted;
        QString message;
        QVariant balance;
        writer = std::thread([&] {
            auto c = m_f.login(2);
            ++loggedIn;
            while (!post)
                std::this_thread::yield();
            posted = serverDetail([&] { saveCatch(*c, kVoucher); });
        });
        reader = std::thread([&] {
            auto c = m_f.login(3);
            ++loggedIn;
            while (!read)
                std::this_thread::yield();
            message = serverDetail([&] {
                balance = backup ? call(*c, QStringLiteral("BackUpAcc"), {folder.path()})
                                 : call(*c, QStringLiteral("GetMandeh"), {1001, 0});
            });
            answered = true;
        });
        QTRY_COMPARE_WITH_TIMEOUT(loggedIn.load(), 2, 20000);
        held.emplace();
        post = true;
        QTRY_COMPARE_WITH_TIMEOUT(held->holding.load(), 1, 20000);
        // The posting is in the file, visible, and not on disk yet.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account")).toInt(), 1);
        read = true;
        // The reader waits for the writer's sync: both wait for the disk.
        QTRY_COMPARE_WITH_TIMEOUT(queue->waitingForDisk(), 2, 20000);
        QVERIFY(!answered.load());
        held->release(lost);
        writer.join();
        reader.join();

        const QStringList copies = QDir(folder.path()).entryList({QStringLiteral("BKDB*")}, QDir::Files);
        if (lost) {
            QVERIFY2(refusedAsFailed(message, m_f.dbPath()), qPrintable(message));
            QVERIFY2(namesPeriod(posted, m_f.dbPath()), qPrintable(posted));
            QCOMPARE(copies, QStringList());
        } else {
            QCOMPARE(message, QString());
            QCOMPARE(posted, QString());
            if (backup) {
                QCOMPARE(copies.size(), 1);
                QCOMPARE(balance.toString(), folder.filePath(copies.first()));
            } else {
                QCOMPARE(balance.toDouble(), 700.0);
            }
            QVERIFY(queue->syncCount() > syncs);
        }
    }
};

QTEST_GUILESS_MAIN(TstWalSync)
#include "tst_walsync.moc"
