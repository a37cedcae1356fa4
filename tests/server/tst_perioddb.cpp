#include "common/core/home.h"
#include "server/db/perioddb.h"
#include "server/db/schema/template.h"
#include "server/db/sql/namedsql.h"
#include "server/db/sql/readonlysql.h"
#include "server/db/sql/sqlrun.h"
#include "server/db/sql/textsize.h"
#include "server/db/statementcache.h"
#include "server/db/writepath/writequeue.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <thread>

using namespace korvalis;

class TstPeriodDb : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_period;
    // The WAL frames of a commit of one 200,000-byte blob (49 overflow pages
    // and the table's), with room.
    static constexpr int kCommitFrames = 60;

    static QStringList connectionsOfOurs()
    {
        return QSqlDatabase::connectionNames().filter("korvalis-period-");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Home::setPath(m_tmp.path()));
        QString error;
        QVERIFY2(ensureFirstPeriod("test", 14030101, 14031230, "", &m_period, &error), qPrintable(error));
    }

    void connectionSetUp()
    {
        PeriodDb db;
        QString error;
        QVERIFY2(db.open(m_period, &error), qPrintable(error));
        QSqlQuery q(db.database());
        const auto pragma = [&](const char *name) {
            return q.exec(QString("PRAGMA %1").arg(name)) && q.next() ? q.value(0).toString() : QString();
        };
        QCOMPARE(pragma("journal_mode"), QString("wal"));
        QCOMPARE(pragma("synchronous"), QString("2")); // FULL
        QCOMPARE(pragma("foreign_keys"), QString("1"));
        QCOMPARE(pragma("busy_timeout"), QString::number(PeriodDb::BusyTimeoutMs));
        QCOMPARE(connectionsOfOurs(), QStringList{db.connectionName()});

        PeriodDb second;
        QVERIFY2(second.open(m_period, &error), qPrintable(error));
        QVERIFY(second.connectionName() != db.connectionName());
        q = QSqlQuery();
        db.close();
        QCOMPARE(connectionsOfOurs(), QStringList{second.connectionName()});
    }

    void connectionGoesWithItsOwner()
    {
        {
            PeriodDb db;
            QVERIFY(db.open(m_period));
        }
        QCOMPARE(connectionsOfOurs(), QStringList());
    }

    // The helper functions, on the examples of the statements that use them.
    void helperFunctions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        // Dates through Format('####/##/##').
        QTest::newRow("date") << "Format(14030105,'####/##/##')"
                              << "text"
                              << "1403/01/05";
        QTest::newRow("date as text") << "Format('14031230','####/##/##')"
                                      << "text"
                                      << "1403/12/30";
        QTest::newRow("short number") << "Format(105,'####/##/##')"
                                      << "text"
                                      << "/1/05";
        QTest::newRow("date 0") << "Format(0,'####/##/##')"
                                << "text"
                                << "//";
        // Grouped thousands; 0 prints as nothing.
        QTest::newRow("grouped") << "Format(1234567,'#,###')"
                                 << "text"
                                 << "1,234,567";
        QTest::newRow("inner zeros") << "Format(1000005,'#,###')"
                                     << "text"
                                     << "1,000,005";
        QTest::newRow("below a thousand") << "Format(999,'#,###')"
                                          << "text"
                                          << "999";
        QTest::newRow("zero") << "Format(0,'#,###')"
                              << "text"
                              << "";
        QTest::newRow("negative") << "Format(-1234,'#,###')"
                                  << "text"
                                  << "-1,234";
        QTest::newRow("largest") << "Format(9223372036854775807,'#,###')"
                                 << "text"
                                 << "9,223,372,036,854,775,807";
        QTest::newRow("smallest") << "Format(-9223372036854775807-1,'#,###')"
                                  << "text"
                                  << "-9,223,372,036,854,775,808";
        QTest::newRow("debit of a credit row") << "Format((-1500+abs(-1500))/2,'#,###')"
                                               << "text"
                                               << "";
        QTest::newRow("credit of a credit row") << "Format((abs(-1500)-(-1500))/2,'#,###')"
                                                << "text"
                                                << "1,500";
        QTest::newRow("half to even") << "Format(2.5*1001,'#,###')"
                                      << "text"
                                      << "2,502";
        QTest::newRow("half to even up") << "Format(2503.5,'#,###')"
                                         << "text"
                                         << "2,504";
        QTest::newRow("format null") << "Format(NULL,'#,###')"
                                     << "null"
                                     << "";
        QTest::newRow("format word") << "Format('abc','#,###')"
                                     << "text"
                                     << "abc";
        // Str: a blank before a number that is not negative.
        QTest::newRow("str positive") << "Str(5)"
                                      << "text"
                                      << " 5";
        QTest::newRow("str negative") << "Str(-5)"
                                      << "text"
                                      << "-5";
        QTest::newRow("str zero") << "Str(0)"
                                  << "text"
                                  << " 0";
        QTest::newRow("str quantity") << "Str(2.5)"
                                      << "text"
                                      << " 2.5";
        QTest::newRow("str fraction") << "Str(-0.5)"
                                      << "text"
                                      << "-.5";
        QTest::newRow("str shortest") << "Str(0.1+0.2)"
                                      << "text"
                                      << " .3";
        QTest::newRow("str large") << "Str(1e20)"
                                   << "text"
                                   << " 1E+20";
        QTest::newRow("date as day/month/year")
            << "Str(14030105 % 100)||'/'||Str((14030105 % 10000) / 100)||'/'||Str(14030105 / 10000)"
            << "text"
            << " 5/ 1/ 1403";
        QTest::newRow("str phone text") << "Str('02155551234')"
                                        << "text"
                                        << " 02155551234";
        QTest::newRow("str null") << "Str(NULL)"
                                  << "null"
                                  << "";
        // Int: the whole number at or below.
        QTest::newRow("int") << "Int(2.7)"
                             << "integer"
                             << "2";
        QTest::newRow("int negative") << "Int(-2.5)"
                                      << "integer"
                                      << "-3";
        QTest::newRow("int whole") << "Int(7)"
                                   << "integer"
                                   << "7";
        QTest::newRow("int text") << "Int('3.9')"
                                  << "integer"
                                  << "3";
        // Round: halves to the even neighbour, also in place of SQLite's round.
        QTest::newRow("round down") << "Round(2.5)"
                                    << "real"
                                    << "2";
        QTest::newRow("round up") << "Round(3.5)"
                                  << "real"
                                  << "4";
        QTest::newRow("round negative") << "Round(-2.5)"
                                        << "real"
                                        << "-2";
        QTest::newRow("stock 2.6") << "Round(2.6)"
                                   << "real"
                                   << "3";
        QTest::newRow("stock value") << "round(2.5*1001)"
                                     << "real"
                                     << "2502";
        QTest::newRow("decimals up") << "Round(2.675,2)"
                                     << "real"
                                     << "2.68";
        QTest::newRow("decimals even") << "Round(2.665,2)"
                                       << "real"
                                       << "2.66";
        QTest::newRow("four decimals even") << "Round(1.23465,4)"
                                            << "real"
                                            << "1.2346";
        QTest::newRow("four decimals up") << "Round(1.23475,4)"
                                          << "real"
                                          << "1.2348";
        QTest::newRow("round integer") << "Round(1234)"
                                       << "integer"
                                       << "1234";
        QTest::newRow("round null") << "Round(NULL)"
                                    << "null"
                                    << "";
        QTest::newRow("stock at new prices") << "Int(Round(1001.5)*2.5)"
                                             << "integer"
                                             << "2505";
    }

    void helperFunctions()
    {
        QFETCH(QString, expression);
        QFETCH(QString, type);
        QFETCH(QString, value);
        PeriodDb db;
        QVERIFY(db.open(m_period));
        QSqlQuery q(db.database());
        QVERIFY2(q.exec(QString("SELECT typeof(%1), %1").arg(expression)), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), type);
        if (type != "null")
            QCOMPARE(q.value(1).toString(), value);
    }

    void helperFunctionsRefuseWords()
    {
        PeriodDb db;
        QVERIFY(db.open(m_period));
        QSqlQuery q(db.database());
        for (const char *sql : {"SELECT Int('abc')", "SELECT Round('abc', 2)"}) {
            QVERIFY2(!q.exec(sql) || !q.next(), sql);
            QVERIFY(q.lastError().text().contains("not a number"));
        }
    }

    void helperFunctionsInReports()
    {
        PeriodDb db;
        QVERIFY(db.open(m_period));
        QSqlQuery q(db.database());
        QVERIFY(
            q.exec("INSERT INTO CheckIn (CheckID, CID, BankName, ShobehName, Cost, PDate, PassDate, State) "
                   "VALUES (50, 1, 'Melli', 'Markazi', 2500000, 14030105, 14030210, 0)"));
        QVERIFY(q.exec("Select Chk.BankName||' '||chk.SHobehName As NameBank, Format(Chk.PDate,'####/##/##') "
                       "As PDate1, Format(Cost,'#,###') As C From checkIn Chk Where CheckID=50"));
        QVERIFY(q.next());
        QCOMPARE(q.value("NameBank").toString(), QString("Melli Markazi"));
        QCOMPARE(q.value("PDate1").toString(), QString("1403/01/05"));
        QCOMPARE(q.value("C").toString(), QString("2,500,000"));
        QVERIFY(q.exec("DELETE FROM CheckIn WHERE CheckID = 50"));
    }

    void transactionRollsBackUnlessCommitted()
    {
        PeriodDb db;
        QVERIFY(db.open(m_period));
        const auto count = [&] {
            QSqlQuery q(db.database());
            q.exec("SELECT count(*) FROM Account WHERE SanadNum >= 700");
            q.next();
            return q.value(0).toInt();
        };
        {
            WriteTransaction tx(db);
            QVERIFY(tx.isActive());
            QSqlQuery(db.database()).exec("INSERT INTO Account (SanadNum) VALUES (700)");
            QCOMPARE(count(), 1);
            WriteTransaction nested(db);
            QVERIFY(!nested.isActive());
            QVERIFY(nested.error().contains(m_period));
        }
        QCOMPARE(count(), 0);
        {
            WriteTransaction tx(db);
            QVERIFY(QSqlQuery(db.database()).exec("INSERT INTO Account (SanadNum) VALUES (701)"));
            QString error;
            QVERIFY2(tx.commit(&error), qPrintable(error));
            QVERIFY(!tx.isActive());
        }
        QCOMPARE(count(), 1);
        QVERIFY(QSqlQuery(db.database()).exec("DELETE FROM Account WHERE SanadNum >= 700"));
    }

    // The frames a transaction writes into the WAL are gathered into one
    // write per commit. The frames of one that spilled its pages and rolled
    // back are never written over what the next writer committed in their
    // place, and a commit of many frames (more than one write call can take)
    // reads back whole, before and after a checkpoint.
    void walWritesGatheredPerCommit()
    {
        const QString file = m_tmp.filePath(QStringLiteral("gathered.db"));
        PeriodDb a;
        QString error;
        QVERIFY2(a.open(file, &error, PeriodDb::OpenMode::Create), qPrintable(error));
        QVERIFY(a.exec("CREATE TABLE T (n INTEGER, b BLOB)"));
        // A cache of a few pages: the rolled-back rows spill into the WAL.
        QVERIFY(a.exec("PRAGMA cache_size = 5"));
        {
            WriteTransaction tx(a);
            QVERIFY2(tx.isActive(), qPrintable(tx.error()));
            for (int i = 0; i < 40; ++i)
                runSql(a, QStringLiteral("INSERT INTO T VALUES (?, randomblob(3000))"), {100 + i});
        }
        // The next writer, on a thread of its own.
        QString otherError = QStringLiteral("not run");
        std::thread([&] {
            PeriodDb b;
            if (!b.open(file, &otherError))
                return;
            WriteTransaction tx(b);
            if (tx.isActive()) {
                runSql(b, QStringLiteral("INSERT INTO T VALUES (1, x'01')"));
                if (tx.commit(&otherError))
                    otherError.clear();
            } else {
                otherError = tx.error();
            }
        }).join();
        QVERIFY2(otherError.isEmpty(), qPrintable(otherError));
        QCOMPARE(queryValue(a, QStringLiteral("SELECT group_concat(n) FROM T")).toString(),
                 QStringLiteral("1"));
        {
            // About 200 pages: more than one write call of the file below.
            WriteTransaction tx(a);
            QVERIFY2(tx.isActive(), qPrintable(tx.error()));
            runSql(a, QStringLiteral("INSERT INTO T VALUES (2, randomblob(800000))"));
            QVERIFY2(tx.commit(&error), qPrintable(error));
        }
        const auto whole = [&](PeriodDb &db) {
            return queryValue(db, QStringLiteral("SELECT group_concat(n || ':' || length(b)) FROM T"))
                           .toString() == QStringLiteral("1:1,2:800000") &&
                   queryValue(db, QStringLiteral("PRAGMA integrity_check")).toString() ==
                       QStringLiteral("ok");
        };
        PeriodDb c;
        QVERIFY2(c.open(file, &error), qPrintable(error));
        QVERIFY(whole(c));
        QVERIFY(c.exec("PRAGMA wal_checkpoint(FULL)"));
        c.close();
        a.close();
        QVERIFY2(c.open(file, &error), qPrintable(error));
        QVERIFY(whole(c));
    }

    // The declared sizes the text-size guard checks against are kept per
    // connection, and read again once the table's declaration changes.
    void textSizeFollowsTheSchema()
    {
        PeriodDb db;
        QString error;
        QVERIFY2(db.open(m_tmp.filePath("sizes.db"), &error, PeriodDb::OpenMode::Create), qPrintable(error));
        const auto faultOf = [&](const char *text) {
            TextSizeGuard guard(db);
            runSql(db, QStringLiteral("INSERT INTO T (A) VALUES (?)"), {QString::fromUtf8(text)});
            return guard.fault();
        };
        const char *sixLetters = "شششششش";
        QVERIFY(db.exec("CREATE TABLE T (A TEXT(5))"));
        QCOMPARE(faultOf(sixLetters), QString("Field 'A' is too long: 6 characters, at most 5"));
        QCOMPARE(faultOf("abcde"), QString());
        QVERIFY(db.exec("DROP TABLE T; CREATE TABLE T (B INTEGER, A TEXT(10))"));
        QCOMPARE(faultOf(sixLetters), QString());
        QVERIFY(db.exec("DROP TABLE T; CREATE TABLE T (A TEXT(3))"));
        QCOMPARE(faultOf("abcd"), QString("Field 'A' is too long: 4 characters, at most 3"));
    }

    // The WAL is copied into the database once it holds CheckpointFrames
    // frames, whether the commits came in write transactions (checkpointed
    // after the lock is handed on) or without one; it does not grow with
    // everything ever written.
    void walIsCheckpointed_data()
    {
        QTest::addColumn<bool>("inTransactions");
        QTest::newRow("write transactions") << true;
        QTest::newRow("plain statements") << false;
    }

    void walIsCheckpointed()
    {
        QFETCH(bool, inTransactions);
        const QString file = m_tmp.filePath(inTransactions ? "wal-tx.db" : "wal-plain.db");
        PeriodDb db;
        QString error;
        QVERIFY2(db.open(file, &error, PeriodDb::OpenMode::Create), qPrintable(error));
        QVERIFY(db.exec("CREATE TABLE Big (b BLOB)"));
        // About 50 pages a commit, 3 * CheckpointFrames pages in all.
        const int commits = 3 * PeriodDb::CheckpointFrames / 50;
        for (int i = 0; i < commits; ++i) {
            std::optional<WriteTransaction> tx;
            if (inTransactions)
                tx.emplace(db);
            runSql(db, QStringLiteral("INSERT INTO Big VALUES (zeroblob(200000))"));
            if (tx)
                QVERIFY2(tx->commit(&error), qPrintable(error));
        }
        const qint64 frame = 4096 + 24;
        const qint64 wal = QFileInfo(file + "-wal").size();
        QVERIFY2(wal < 2 * PeriodDb::CheckpointFrames * frame, qPrintable(QString::number(wal)));
        QCOMPARE(queryValue(db, QStringLiteral("SELECT COUNT(*) FROM Big")).toInt(), commits);
    }

    // While another connection keeps reading (each read short, one after
    // the other, as the sessions' reports and look-ups do), the writer's
    // checkpoints still begin the WAL anew: it never grows past the frames
    // at which the checkpoint waits for the readers, plus the pace of the
    // checkpoints and one commit. Every row is there.
    void walBoundedWhileReadersRead_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::newRow("one statement at a time") << 0;
        QTest::newRow("reads held a few ms") << 3;
    }

    void walBoundedWhileReadersRead()
    {
        QFETCH(int, holdMs);
        const QString file = m_tmp.filePath(QStringLiteral("wal-read%1.db").arg(holdMs));
        PeriodDb db;
        QString error;
        QVERIFY2(db.open(file, &error, PeriodDb::OpenMode::Create), qPrintable(error));
        QVERIFY(db.exec("CREATE TABLE Big (b BLOB)"));
        QVERIFY(db.exec("INSERT INTO Big VALUES (zeroblob(10))"));
        std::atomic<bool> stop{false};
        std::atomic<int> reads{0};
        std::atomic<int> readFailures{0};
        std::thread reader([&] {
            PeriodDb r;
            if (!r.open(file)) {
                ++readFailures;
                return;
            }
            while (!stop) {
                try {
                    if (holdMs == 0) {
                        queryValue(r, QStringLiteral("SELECT COUNT(*) FROM Big"));
                    } else {
                        QSqlQuery q = runSql(r, QStringLiteral("SELECT rowid FROM Big"));
                        if (!q.next())
                            ++readFailures;
                        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                    }
                    ++reads;
                } catch (const std::exception &) {
                    ++readFailures;
                }
            }
        });
        const auto stopReader = [&] {
            stop = true;
            if (reader.joinable())
                reader.join();
        };
        const auto cleanup = qScopeGuard(stopReader);
        QTRY_VERIFY_WITH_TIMEOUT(reads > 0 || readFailures > 0, 10000);
        // About 50 pages a commit, four times the frames at which the
        // checkpoint waits for the readers in all.
        const int commits = 4 * PeriodDb::RestartFrames / 50;
        const qint64 frame = 4096 + 24;
        qint64 largest = 0;
        for (int i = 0; i < commits; ++i) {
            WriteTransaction tx(db, Durability::Scratch);
            QVERIFY2(tx.isActive(), qPrintable(tx.error()));
            runSql(db, QStringLiteral("INSERT INTO Big VALUES (zeroblob(200000))"));
            QVERIFY2(tx.commit(&error), qPrintable(error));
            largest = qMax(largest, QFileInfo(file + "-wal").size());
        }
        const int readsWhileWriting = reads;
        stopReader();
        QCOMPARE(readFailures.load(), 0);
        QVERIFY(readsWhileWriting > 1);
        const qint64 bound =
            (PeriodDb::RestartFrames + PeriodDb::CheckpointStepFrames + kCommitFrames) * frame;
        QVERIFY2(largest < bound,
                 qPrintable(QStringLiteral("WAL of %1 bytes, bound %2").arg(largest).arg(bound)));
        QCOMPARE(queryValue(db, QStringLiteral("SELECT COUNT(*) FROM Big")).toInt(), commits + 1);
    }

    // A read held far longer than the checkpoint waits for it, while the
    // WAL passes the frames at which the checkpoint waits: the writer goes
    // on (held at most briefly, never the writers' full wait for a lock).
    // Once that read ends the WAL begins anew, though the reader goes on
    // reading a few ms at a time: it grows no further while twice as many
    // frames again are written.
    void longReadHoldsNoWriter()
    {
        const QString file = m_tmp.filePath(QStringLiteral("wal-long-read.db"));
        PeriodDb db;
        QString error;
        QVERIFY2(db.open(file, &error, PeriodDb::OpenMode::Create), qPrintable(error));
        QVERIFY(db.exec("CREATE TABLE Big (b BLOB)"));
        QVERIFY(db.exec("INSERT INTO Big VALUES (zeroblob(10))"));
        std::mutex mutex;
        std::condition_variable changed;
        bool reading = false;
        bool letGo = false;
        std::atomic<bool> stop{false};
        std::atomic<int> readFailures{0};
        std::thread reader([&] {
            PeriodDb r;
            if (!r.open(file))
                ++readFailures;
            const auto read = [&] {
                try {
                    QSqlQuery q = runSql(r, QStringLiteral("SELECT rowid FROM Big"));
                    if (!q.next())
                        ++readFailures;
                    return q;
                } catch (const std::exception &) {
                    ++readFailures;
                    return QSqlQuery();
                }
            };
            {
                std::optional<QSqlQuery> held(read());
                std::unique_lock lock(mutex);
                reading = true;
                changed.notify_all();
                changed.wait(lock, [&] { return letGo; });
                held.reset();
                reading = false;
                changed.notify_all();
            }
            while (!stop) {
                const QSqlQuery q = read();
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
        const auto letGoOfTheRead = [&] {
            std::unique_lock lock(mutex);
            letGo = true;
            changed.notify_all();
            changed.wait(lock, [&] { return !reading; });
        };
        const auto cleanup = qScopeGuard([&] {
            letGoOfTheRead();
            stop = true;
            reader.join();
        });
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return reading; });
        }
        QCOMPARE(readFailures.load(), 0);
        const qint64 frame = 4096 + 24;
        const auto commit = [&] {
            QElapsedTimer t;
            t.start();
            WriteTransaction tx(db, Durability::Scratch);
            if (!tx.isActive())
                return qint64(-1);
            runSql(db, QStringLiteral("INSERT INTO Big VALUES (zeroblob(200000))"));
            return tx.commit(&error) ? t.elapsed() : qint64(-1);
        };
        int commits = 0;
        qint64 longest = 0;
        // Past the frames at which the checkpoint waits, and two more
        // checkpoints after it, each kept by the read from beginning anew.
        const qint64 held = (PeriodDb::RestartFrames + 3 * PeriodDb::CheckpointStepFrames) * frame;
        while (QFileInfo(file + "-wal").size() < held) {
            const qint64 ms = commit();
            QVERIFY2(ms >= 0, qPrintable(error));
            longest = qMax(longest, ms);
            ++commits;
        }
        QVERIFY2(longest < PeriodDb::BusyTimeoutMs / 4, qPrintable(QString::number(longest)));
        letGoOfTheRead();
        const qint64 atRelease = QFileInfo(file + "-wal").size();
        for (qint64 written = 0; written < 2 * atRelease; written += 50 * frame) {
            QVERIFY2(commit() >= 0, qPrintable(error));
            ++commits;
        }
        const qint64 bound = atRelease + (PeriodDb::CheckpointStepFrames + kCommitFrames) * frame;
        const qint64 wal = QFileInfo(file + "-wal").size();
        QVERIFY2(wal < bound, qPrintable(QStringLiteral("WAL of %1 bytes, bound %2").arg(wal).arg(bound)));
        QCOMPARE(queryValue(db, QStringLiteral("SELECT COUNT(*) FROM Big")).toInt(), commits + 1);
        QCOMPARE(readFailures.load(), 0);
    }

    // A connection that keeps its place after a Scratch commit serves its
    // next Scratch transaction without queueing; any other transaction, and
    // giveBackPlace(), hand the place on, and a writer waiting behind gets its
    // turn within KeptPlace::MaxUses transactions.
    void keptPlace()
    {
        PeriodDb db;
        QVERIFY(db.open(m_period));
        db.writePlace().setKeeps(true);
        const std::shared_ptr<WriteQueue> queue = db.writeQueue();
        const auto scratch = [&] {
            WriteTransaction tx(db, Durability::Scratch);
            runSql(db, QStringLiteral("DELETE FROM SelTrash WHERE UserID = 77"));
            return tx.commit();
        };
        // A place is kept for MaxMs from when it was taken: on a loaded
        // machine a run can outlast that, and is then handed on as it must
        // be. Such a run is tried again; a place not kept within its time is
        // a fault.
        const auto keptRun = [&](int transactions) {
            for (int attempt = 0; attempt < 100; ++attempt) {
                db.giveBackPlace();
                const auto start = std::chrono::steady_clock::now();
                bool kept = true;
                for (int i = 0; i < transactions && kept; ++i) {
                    if (!scratch())
                        return false;
                    kept = db.writePlace().kept();
                    if (kept && i == 0 && queue->acquire(0)) {
                        queue->release();
                        return false; // a kept place is nobody else's
                    }
                }
                if (kept)
                    return true;
                if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(KeptPlace::MaxMs))
                    return false;
            }
            return false;
        };
        QVERIFY(keptRun(2));
        {
            WriteTransaction synced(db);
            QVERIFY(synced.isActive());
            QVERIFY(synced.commit());
        }
        QVERIFY(!db.writePlace().kept());
        QVERIFY(queue->acquire(0));
        queue->release();

        QVERIFY(keptRun(1));
        std::atomic<int> done{0};
        std::atomic<int> turnAt{-1};
        std::thread other([&] {
            if (queue->acquire(20000)) {
                turnAt = done.load();
                queue->release();
            }
        });
        QTRY_COMPARE_WITH_TIMEOUT(queue->waiting(), 1, 10000);
        for (int i = 0; i < 2 * KeptPlace::MaxUses; ++i) {
            QVERIFY(scratch());
            ++done;
        }
        other.join();
        QVERIFY2(turnAt >= 0 && turnAt < KeptPlace::MaxUses, qPrintable(QString::number(turnAt)));
        db.giveBackPlace();
        QVERIFY(!db.writePlace().kept());
        QVERIFY(queue->acquire(0));
        queue->release();
    }

    // An empty text binds as text, whichever way it was made; NULL binds only
    // from a value that is absent, or a NULL read back from a column.
    void emptyTextBindsAsText()
    {
        PeriodDb db;
        QVERIFY(db.open(m_period));
        const QVariant nullRead = queryValue(db, QStringLiteral("SELECT NULL"));
        const QList<QVariant> values{QVariant(QString()), QVariant(QStringLiteral("")), QVariant(), nullRead};
        const QStringList expected{"text", "text", "null", "null"};
        QStringList viaQuery, viaStatement;
        for (const QVariant &v : values) {
            viaQuery << queryValue(db, QStringLiteral("SELECT typeof(?)"), {v}).toString();
            SqlStatement st;
            QVERIFY(st.prepare(db.handle(), QStringLiteral("SELECT typeof(?1)")));
            QVERIFY(st.bind(1, v));
            QCOMPARE(st.step(), SQLITE_ROW);
            viaStatement << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(st.handle(), 0)));
        }
        QCOMPARE(viaQuery, expected);
        QCOMPARE(viaStatement, expected);
        // So a comparison with an empty text finds the row that holds it.
        QCOMPARE(queryValue(db, QStringLiteral("SELECT '' = ?"), {QString()}).toInt(), 1);
    }

    // Two sessions drawing voucher numbers as "maximum plus one" at the same
    // time: every voucher is written once, none is lost.
    void concurrentWritersDrawDistinctNumbers()
    {
        constexpr int perThread = 150;
        std::atomic<int> failures{0};
        QStringList errors;
        std::mutex errorMutex;
        const auto writer = [&](int userId) {
            PeriodDb db;
            QString error;
            if (!db.open(m_period, &error)) {
                ++failures;
                std::lock_guard lock(errorMutex);
                errors << error;
                return;
            }
            for (int i = 0; i < perThread; ++i) {
                WriteTransaction tx(db);
                QSqlQuery next(db.database());
                QSqlQuery insert(db.database());
                insert.prepare("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (?, 14030101, ?)");
                QSqlQuery row(db.database());
                row.prepare(
                    "INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, Cost) VALUES (?, 1, 1001, 10)");
                bool ok = tx.isActive() && next.exec("SELECT Max(SanadNum) FROM Account") && next.next();
                const qint64 number = next.value(0).toLongLong() + 1;
                next.finish();
                insert.addBindValue(number);
                insert.addBindValue(userId);
                row.addBindValue(number);
                ok = ok && insert.exec() && row.exec() && tx.commit(&error);
                if (!ok) {
                    ++failures;
                    std::lock_guard lock(errorMutex);
                    errors << tx.error() + insert.lastError().text() + row.lastError().text();
                }
            }
        };
        std::thread a(writer, 2);
        std::thread b(writer, 3);
        a.join();
        b.join();
        QVERIFY2(failures == 0, qPrintable(errors.join('\n')));

        PeriodDb db;
        QVERIFY(db.open(m_period));
        QSqlQuery q(db.database());
        QVERIFY(q.exec("SELECT count(*), count(DISTINCT SanadNum), Max(SanadNum), Min(SanadNum), "
                       "sum(UserID = 2), sum(UserID = 3) FROM Account WHERE UserID IN (2, 3)"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2 * perThread);
        QCOMPARE(q.value(1).toInt(), 2 * perThread);
        QCOMPARE(q.value(3).toInt(), 1);
        QCOMPARE(q.value(2).toInt(), 2 * perThread);
        QCOMPARE(q.value(4).toInt(), perThread);
        QCOMPARE(q.value(5).toInt(), perThread);
        QVERIFY(q.exec("SELECT count(*) FROM AccDetail A JOIN Account V ON V.SanadNum = A.SanadNum "
                       "WHERE V.UserID IN (2, 3)"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2 * perThread);
        QVERIFY(q.exec("DELETE FROM AccDetail") && q.exec("DELETE FROM Account"));
    }

    // A statement runs prepared once per connection and text; the query of a
    // text already in use gets a statement of its own.
    void statementsKeptPerText()
    {
        PeriodDb db;
        QVERIFY(db.open(m_period));
        const QString sql = "SELECT Moien FROM Moien WHERE Moien >= ? ORDER BY Moien";
        QCOMPARE(db.statements()->idleCount(), 0);
        QCOMPARE(queryValue(db, sql, {1001}).toInt(), 1001);
        QCOMPARE(db.statements()->idleCount(), 1);
        {
            QSqlQuery outer = runSql(db, sql, {1001});
            QVERIFY(outer.next());
            QSqlQuery inner = runSql(db, sql, {1101});
            QVERIFY(inner.next());
            QVERIFY(inner.value(0).toInt() >= 1101);
            QVERIFY(outer.next()); // the outer read goes on from its own row
            QVERIFY(outer.value(0).toInt() > 1001);
            QCOMPARE(db.statements()->idleCount(), 0);
        }
        QCOMPARE(db.statements()->idleCount(), 1); // the second statement of the text went
        // The same query object runs again with other values.
        QSqlQuery q = prepareOrThrow(db, "SELECT ? + 1");
        for (int i = 0; i < 3; ++i) {
            q.addBindValue(i);
            execOrThrow(q);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), i + 1);
        }
    }

    // A read that stopped before its last row keeps no snapshot once its
    // query is gone: another connection's write is seen, and a write
    // transaction begins at once (a statement left stepping makes BEGIN
    // IMMEDIATE fail as "database is locked" after another connection wrote).
    void readLeftOpenKeepsNoSnapshot()
    {
        PeriodDb a, b;
        QVERIFY(a.open(m_period));
        QVERIFY(b.open(m_period));
        const QString count = "SELECT count(*) FROM Account WHERE SanadNum >= 900";
        QCOMPARE(queryValue(a, count).toInt(), 0);
        {
            QSqlQuery q = runSql(a, "SELECT Moien FROM Moien ORDER BY Moien");
            QVERIFY(q.next());
        }
        QVERIFY(queryValue(a, "SELECT Moien FROM Moien ORDER BY Moien").isValid()); // reads one row of many
        runSql(b, "INSERT INTO Account (SanadNum) VALUES (900)");
        QCOMPARE(queryValue(a, count).toInt(), 1);
        {
            QSqlQuery q = runSql(a, "SELECT Moien FROM Moien ORDER BY Moien");
            QVERIFY(q.next());
        }
        runSql(b, "INSERT INTO Account (SanadNum) VALUES (901)");
        WriteTransaction tx(a);
        QVERIFY2(tx.isActive(), qPrintable(tx.error()));
        runSql(a, "DELETE FROM Account WHERE SanadNum >= 900");
        QVERIFY(tx.commit());
    }

    // A query that outlives its connection reads nothing and closes nothing
    // twice; the connection closes all the same.
    void queryOutlivesConnection()
    {
        QSqlQuery q;
        {
            PeriodDb db;
            QVERIFY(db.open(m_period));
            q = runSql(db, "SELECT Moien FROM Moien ORDER BY Moien");
            QVERIFY(q.next());
            db.close();
            QCOMPARE(connectionsOfOurs(), QStringList());
            QVERIFY(!q.next());
        }
        q = QSqlQuery();
    }

    // The values a statement reads and binds are those of Qt's own driver.
    void valuesAsQtReadsThem_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("int") << QVariant(7);
        QTest::newRow("bool") << QVariant(true);
        QTest::newRow("int64") << QVariant(qint64(1) << 40);
        QTest::newRow("double") << QVariant(2.5);
        QTest::newRow("text") << QVariant(QString("خرید"));
        QTest::newRow("empty text") << QVariant(QString(""));
        QTest::newRow("null text") << QVariant(QString());
        QTest::newRow("null") << QVariant();
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\x00\x02", 3));
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30, 400)));
        QTest::newRow("date") << QVariant(QDate(2026, 3, 1));
    }

    void valuesAsQtReadsThem()
    {
        QFETCH(QVariant, value);
        PeriodDb db;
        QVERIFY(db.open(m_period));
        const QString sql = "SELECT typeof(?) AS Kind, ?, 1.0 * 3, NULL";
        // runSql binds a null text as an empty text (boundValue), never as
        // NULL; Qt's driver is given the same value to compare.
        QSqlQuery qt(db.database());
        QVERIFY(qt.prepare(sql));
        qt.addBindValue(boundValue(value));
        qt.addBindValue(boundValue(value));
        QVERIFY2(qt.exec() && qt.next(), qPrintable(qt.lastError().text()));
        QSqlQuery kept = runSql(db, sql, {value, value});
        QVERIFY(kept.next());
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(kept.value(i), qt.value(i));
            QCOMPARE(kept.value(i).typeId(), qt.value(i).typeId());
            QCOMPARE(kept.isNull(i), qt.isNull(i));
        }
        QCOMPARE(kept.record().fieldName(0), qt.record().fieldName(0));
        QVERIFY(!kept.next());
    }

    // Failures name the reason, as the database gives it.
    void statementFailures_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("binds");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no table") << "SELECT x FROM NoSuchTable" << QVariantList() << "no such table";
        QTest::newRow("two statements") << "SELECT 1; SELECT 2" << QVariantList() << "multiple statements";
        QTest::newRow("too few values") << "SELECT ?, ?" << QVariantList{1} << "Parameter count mismatch";
        QTest::newRow("constraint") << "INSERT INTO Moien (Moien, MoienName) VALUES (1001, 'x')"
                                    << QVariantList() << "UNIQUE constraint failed";
    }

    void statementFailures()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, binds);
        QFETCH(QString, reason);
        PeriodDb db;
        QVERIFY(db.open(m_period));
        for (int attempt = 0; attempt < 2; ++attempt) { // the kept statement fails the same way again
            try {
                runSql(db, sql, binds);
                QFAIL("no failure");
            } catch (const std::runtime_error &e) {
                QVERIFY2(QString::fromStdString(e.what()).contains(reason), e.what());
            }
        }
        QCOMPARE(queryValue(db, "SELECT 5").toInt(), 5);
    }

    // Writers of one file wait in the server's queue and are served in the
    // order they came, each release waking the next writer alone; a wait
    // that runs out leaves the queue, wherever it stood, and the writers
    // behind it are served as before.
    void writeQueueServesInOrder_data()
    {
        QTest::addColumn<QList<bool>>("givesUp"); // per writer, in the order they come
        QTest::newRow("all wait") << QList<bool>(6, false);
        QTest::newRow("the head and a middle one give up") << QList<bool>{true, false, true, false, false};
        QTest::newRow("the last one gives up") << QList<bool>{false, false, true};
    }

    void writeQueueServesInOrder()
    {
        QFETCH(QList<bool>, givesUp);
        const QString file = QString("/nowhere/queue-test-%1.db").arg(QTest::currentDataTag());
        const std::shared_ptr<WriteQueue> queue = WriteQueue::of(file);
        QCOMPARE(WriteQueue::of(file), queue);
        QVERIFY(queue->acquire(1000));
        QVERIFY(!queue->acquire(0));
        QCOMPARE(queue->waiting(), 0);
        std::mutex orderMutex;
        QList<int> order;
        std::atomic<int> gaveUp{0};
        std::vector<std::thread> writers;
        for (int i = 0; i < givesUp.size(); ++i) {
            writers.emplace_back([&, i] {
                if (!queue->acquire(givesUp[i] ? 200 : 60000)) {
                    ++gaveUp;
                    return;
                }
                {
                    std::lock_guard lock(orderMutex);
                    order << i;
                }
                queue->release();
            });
            // In the queue or gone from it: the next writer comes behind it.
            QTRY_COMPARE_WITH_TIMEOUT(queue->waiting() + gaveUp.load(), i + 1, 10000);
        }
        const int staying = int(givesUp.count(false));
        QTRY_COMPARE_WITH_TIMEOUT(gaveUp.load(), int(givesUp.size()) - staying, 10000);
        QCOMPARE(queue->waiting(), staying);
        queue->release();
        for (std::thread &t : writers)
            t.join();
        QList<int> expected;
        for (int i = 0; i < givesUp.size(); ++i)
            if (!givesUp[i])
                expected << i;
        QCOMPARE(order, expected);
        // Every writer slept until its own turn (a wake-up of all of them on
        // each release would count here once per writer still behind).
        QVERIFY2(queue->idleWakes() <= 1, qPrintable(QString::number(queue->idleWakes())));
        QCOMPARE(queue->waiting(), 0);
        QVERIFY(queue->acquire(0));
        queue->release();
    }

    void authorizerHook()
    {
        PeriodDb db;
        QVERIFY(db.open(m_period));
        QStringList seen;
        db.setAuthorizer([&](int action, const char *arg1, const char *, const char *, const char *) {
            if (action == SQLITE_ATTACH)
                return SQLITE_DENY;
            if (action == SQLITE_READ && arg1)
                seen << QString(arg1);
            return SQLITE_OK;
        });
        QSqlQuery q(db.database());
        QVERIFY(!q.exec(QString("ATTACH DATABASE '%1' AS other").arg(m_tmp.path() + "/other.db")));
        QVERIFY(!QFileInfo::exists(m_tmp.path() + "/other.db"));
        QVERIFY(q.exec("SELECT Moien FROM Moien WHERE Moien = 1001"));
        QVERIFY(seen.contains("Moien"));
        db.setAuthorizer({});
        QVERIFY2(q.exec(QString("ATTACH DATABASE '%1' AS other").arg(m_tmp.path() + "/other.db")),
                 qPrintable(q.lastError().text()));
        QVERIFY(q.exec("DETACH DATABASE other"));
    }

    // An authorizer that throws is answered as a refusal: the statement is
    // not prepared, nothing unwinds through SQLite, and the connection goes
    // on (its next statements run once the authorizer is gone).
    void throwingAuthorizerDenies()
    {
        PeriodDb db;
        QVERIFY(db.open(m_period));
        db.setAuthorizer([](int, const char *, const char *, const char *, const char *) -> int {
            throw std::bad_alloc();
        });
        sqlite3_stmt *stmt = nullptr;
        bool threw = false;
        int rc = SQLITE_OK;
        try {
            rc = sqlite3_prepare_v2(db.handle(), "SELECT Moien FROM Moien", -1, &stmt, nullptr);
        } catch (...) {
            threw = true;
        }
        sqlite3_finalize(stmt);
        QVERIFY(!threw);
        QCOMPARE(rc, SQLITE_AUTH);
        db.setAuthorizer({});
        QVERIFY(db.execKept("BEGIN IMMEDIATE"));
        QVERIFY(db.execKept("COMMIT"));
    }

    // A read-only preparation (a stored report's query, a lookup list's)
    // leaves the statements the connection keeps prepared as they were: the
    // one it uses before and after is not prepared again.
    void readOnlyPreparationKeepsStatements()
    {
        PeriodDb db;
        QVERIFY(db.open(m_period));
        StatementLease kept(db.statements(), QStringLiteral("SELECT COUNT(*) FROM Moien"));
        QVERIFY(kept.stmt());
        QCOMPARE(sqlite3_step(kept.stmt()), SQLITE_ROW);
        sqlite3_reset(kept.stmt());
        const int before = sqlite3_stmt_status(kept.stmt(), SQLITE_STMTSTATUS_REPREPARE, 0);
        for (int i = 0; i < 3; ++i) {
            SqlStatement report;
            QString error;
            QVERIFY2(prepareReadOnly(report, db, QStringLiteral("SELECT Moien FROM Moien WHERE Moien = 1001"),
                                     &error),
                     qPrintable(error));
            QCOMPARE(sqlite3_step(report.handle()), SQLITE_ROW);
            QVERIFY(!prepareReadOnly(report, db, QStringLiteral("DELETE FROM Moien"), &error));
        }
        QCOMPARE(sqlite3_step(kept.stmt()), SQLITE_ROW);
        sqlite3_reset(kept.stmt());
        QCOMPARE(sqlite3_stmt_status(kept.stmt(), SQLITE_STMTSTATUS_REPREPARE, 0), before);
    }

    // Files that are not period databases are refused by name and left as they were.
    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text file")
            << QByteArray("these are not the tables you are looking for\n").repeated(100) << true
            << "not a database";
        QTest::newRow("empty file") << QByteArray() << true << "empty";
        QTest::newRow("missing") << QByteArray() << false << "does not exist";
    }

    void badFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.path() + "/KORVALIS9.db";
        if (exists) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        PeriodDb db;
        QString error;
        QVERIFY(!db.open(path, &error));
        QVERIFY2(error.contains(path) && error.contains(reason), qPrintable(error));
        QVERIFY(!db.isOpen());
        QCOMPARE(connectionsOfOurs(), QStringList());
        const QStringList expected = exists ? QStringList{"KORVALIS9.db"} : QStringList();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), expected);
        if (exists) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);
        }
    }
};

QTEST_GUILESS_MAIN(TstPeriodDb)
#include "tst_perioddb.moc"
