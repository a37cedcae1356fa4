/*
 * Checks the compaction of SQLite files through CompactAndRepairAccessDB and compactDatabase. Each
 * test builds a database in one temporary folder with most of its rows deleted, then takes its
 * size and a fingerprint of its contents and compacts it. It then checks the new size, the
 * unchanged fingerprint, the safety copy named after the file plus "BK", that no "*.tmp-*" file is
 * left beside it, and what the error log holds. The home folder is set once for the run and the
 * log is started afresh before every test, so a log of size 0 means the test's own calls logged
 * nothing.
 */
#include "common/core/compact.h"
#include "common/core/errorlog.h"
#include "common/core/home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace korvalis;

namespace {

// Gives an empty array when the path cannot be opened, so a missing file and a folder both read as
// empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs one statement (or, with a result, returns the first column of its
// first row) on the file through a connection of its own.
QVariant sql(const QString &file, const QString &statement)
{
    QVariant result;
    {
        // The braces end db and the query before removeDatabase runs, so no handle still refers to
        // the "tst" connection that every call reuses.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tst");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            // Only a statement that yields a row sets the result; any other statement, or a file
            // that cannot be opened, gives an invalid QVariant.
            if (q.exec(statement) && q.next())
                result = q.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("tst");
    return result;
}

// A database (WAL unless told otherwise) whose rows were mostly deleted:
// 4000 rows written, every row but each tenth deleted.
void makeDatabaseWithDeletedRows(const QString &file, const QString &journalMode = "WAL")
{
    // A failing QVERIFY here returns from this helper only; the failure is recorded and the
    // calling test goes on.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "make");
    db.setDatabaseName(file);
    QVERIFY(db.open());
    {
        QSqlQuery q(db);
        // With "DELETE" the whole database stays in the one file, so its bytes can be read and
        // compared as a unit.
        QVERIFY(q.exec("PRAGMA journal_mode=" + journalMode));
        QVERIFY(q.exec("CREATE TABLE AccDetail (Id INTEGER PRIMARY KEY, Sharh TEXT, Bed INTEGER)"));
        QVERIFY(db.transaction());
        QVERIFY(q.prepare("INSERT INTO AccDetail (Sharh, Bed) VALUES (?, ?)"));
        for (int i = 0; i < 4000; ++i) {
            // About 300 characters per row spread the rows over many pages, so deleting nine in
            // ten leaves most pages free.
            q.addBindValue(QString::fromUtf8("شرح سند %1 ").arg(i) + QString(300, 'x'));
            // Values reach 3999 * 1000000007, beyond 32 bits, hence qint64.
            q.addBindValue(qint64(i) * 1000000007);
            QVERIFY(q.exec());
        }
        QVERIFY(db.commit());
        // Ids start at 1, so the rows 10, 20, ..., 4000 stay: 400 rows.
        QVERIFY(q.exec("DELETE FROM AccDetail WHERE Id % 10 <> 0"));
        q.finish();
    }
    db.close();
    // Dropping the last handle before removeDatabase frees the "make" name for the next call.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("make");
}

// Joins row count, sum of Bed and total Sharh length with ':'. Equal strings before and after mean
// no row was lost or changed, and section 0 is the row count.
const char *kContents = "SELECT count(*) || ':' || sum(Bed) || ':' || sum(length(Sharh)) FROM AccDetail";

} // namespace

class TstCompact : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QString dbFile(const QString &name) const { return m_dir.path() + "/" + name; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The home, and with it the error log, sits in its own subfolder, so the "*.tmp-*" checks
        // on the temporary folder see only database files.
        QVERIFY(Home::setPath(m_dir.path() + "/home"));
    }

    // QTest calls init before each test function, and starting the log empties it.
    void init() { QVERIFY(startErrorLog("tst_compact")); }

    void shrinksTheFileAndKeepsASafetyCopy()
    {
        const QString file = dbFile("KORVALIS1.db");
        makeDatabaseWithDeletedRows(file);
        const qint64 before = QFileInfo(file).size();
        const QVariant contents = sql(file, kContents);
        QCOMPARE(contents.toString().section(':', 0, 0), QString("400"));

        QVERIFY(CompactAndRepairAccessDB(file));

        // Nine in ten rows were deleted, so a compacted file must be under half its old size; the
        // message shows both sizes.
        QVERIFY2(QFileInfo(file).size() < before / 2,
                 qPrintable(QString("%1 -> %2").arg(before).arg(QFileInfo(file).size())));
        QCOMPARE(sql(file, kContents), contents);
        QCOMPARE(sql(file, "PRAGMA integrity_check").toString(), QString("ok"));
        const QString bk = file + "BK";
        QVERIFY(QFileInfo(bk).isFile());
        // 0x0077 masks the group and other bits, so only the owner may read the copy.
        QCOMPARE(QFileInfo(bk).permissions() & 0x0077, QFile::Permissions());
        // The copy holds the contents from before the compaction.
        QCOMPARE(sql(bk, kContents), contents);
        QCOMPARE(QDir(m_dir.path()).entryList({"*.tmp-*"}), QStringList());
        QCOMPARE(QFileInfo(errorLogPath()).size(), 0);
    }

    void existingSafetyCopyIsKeptAndTheFileStillCompacted()
    {
        const QString file = dbFile("KORVALIS2.db");
        makeDatabaseWithDeletedRows(file);
        // A safety copy from an earlier run must survive unchanged.
        QFile bk(file + "BK");
        QVERIFY(bk.open(QIODevice::WriteOnly));
        bk.write("copy of an earlier run");
        bk.close();
        const qint64 before = QFileInfo(file).size();
        const QVariant contents = sql(file, kContents);

        QVERIFY(CompactAndRepairAccessDB(file));

        QCOMPARE(readAll(file + "BK"), QByteArray("copy of an earlier run"));
        QVERIFY(QFileInfo(file).size() < before / 2);
        QCOMPARE(sql(file, kContents), contents);
    }

    // The rules: too few free pages leave the file alone; a stop asked for
    // while the copy or the compaction runs leaves the file as it was.
    void rulesLeaveTheFileAsItWas_data()
    {
        // minFreeShare is the share of free pages below which nothing is done. stopAfterPolls is
        // -1 for no stop callback, otherwise the number of polls answered with no before the stop.
        // copyBefore writes the safety copy beforehand, and safetyCopy says whether one exists
        // afterwards.
        QTest::addColumn<double>("minFreeShare");
        QTest::addColumn<int>("stopAfterPolls");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("copyBefore");
        QTest::addColumn<bool>("safetyCopy");
        QTest::newRow("free pages pay") << 0.5 << -1 << int(CompactOutcome::Compacted) << false << true;
        QTest::newRow("too few free pages") << 0.95 << -1 << int(CompactOutcome::NotNeeded) << false << false;
        // A stop at the first poll ends the copy itself, so no safety copy is left.
        QTest::newRow("stopped during the copy")
            << 0.0 << 0 << int(CompactOutcome::Cancelled) << false << false;
        // Here the safety copy exists beforehand and is kept, and the stop comes at the second
        // poll.
        QTest::newRow("stopped during the compaction")
            << 0.0 << 1 << int(CompactOutcome::Cancelled) << true << true;
    }
    void rulesLeaveTheFileAsItWas()
    {
        QFETCH(double, minFreeShare);
        QFETCH(int, stopAfterPolls);
        QFETCH(int, outcome);
        QFETCH(bool, copyBefore);
        QFETCH(bool, safetyCopy);
        // Spaces in the tag become hyphens, as in "rules-too-few-free-pages.db".
        const QString file = dbFile(QString("rules-%1.db").arg(QTest::currentDataTag()).replace(' ', '-'));
        makeDatabaseWithDeletedRows(file, "DELETE");
        if (copyBefore)
            QVERIFY(QFile::copy(file, file + "BK"));
        const QByteArray original = readAll(file);
        int polls = 0;
        CompactRules rules;
        rules.minFreeShare = minFreeShare;
        if (stopAfterPolls >= 0)
            rules.cancelled = [&] { return ++polls > stopAfterPolls; };

        // The outcome is compared as int, the type of the data column.
        QCOMPARE(int(compactDatabase(file, rules)), outcome);

        QCOMPARE(QFileInfo::exists(file + "BK"), safetyCopy);
        // Any outcome other than Compacted must leave every byte as it was.
        if (outcome != int(CompactOutcome::Compacted))
            QCOMPARE(readAll(file), original);
        else
            QVERIFY(QFileInfo(file).size() < original.size() / 2);
        QCOMPARE(QDir(m_dir.path()).entryList({"*.tmp-*"}), QStringList());
        QCOMPARE(QFileInfo(errorLogPath()).size(), 0);
    }

    void failureIsFalseAndLogged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        // 8192 bytes of 'z' are not an SQLite file; the two rows with empty contents are a path
        // with nothing there and a folder of that name.
        QTest::newRow("not a database") << "notes.db" << QByteArray(8192, 'z');
        QTest::newRow("missing file") << "missing.db" << QByteArray();
        QTest::newRow("folder") << "folder.db" << QByteArray();
    }
    void failureIsFalseAndLogged()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        const QString file = dbFile(name);
        if (!contents.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        } else if (name == "folder.db") {
            QVERIFY(QDir(m_dir.path()).mkdir(name));
        }

        QVERIFY(!CompactAndRepairAccessDB(file));

        // readAll gives an empty array for a missing file and for the folder alike, so one
        // comparison covers all three rows.
        QCOMPARE(readAll(file), contents); // untouched; a missing file is not created
        QCOMPARE(QFileInfo::exists(file), !contents.isEmpty() || name == "folder.db");
        QVERIFY(!QFileInfo::exists(file + "BK"));
        const QByteArray log = readAll(errorLogPath());
        // "\r\r\n" ends each log entry, so exactly one entry was written, and the next line checks
        // that it names the file.
        QCOMPARE(log.count("\r\r\n"), 1);
        QVERIFY(log.contains(file.toUtf8()));
        QCOMPARE(QDir(m_dir.path()).entryList({"*.tmp-*"}), QStringList());
    }

    void copyFailureLeavesTheFileUncompacted()
    {
        // The file's name is so long that the temporary copy's name beside it
        // passes the file system's limit of 255 bytes: the copy cannot be
        // written, whatever the user's rights.
        const QString file = dbFile(QString(216, 'k') + ".db");
        // DELETE mode keeps the database in one file, so its bytes compare whole after the failed
        // call.
        makeDatabaseWithDeletedRows(file, "DELETE");
        const QByteArray original = readAll(file);

        QVERIFY(!CompactAndRepairAccessDB(file));

        // The failed copy leaves neither a safety copy nor a changed file, and exactly one entry
        // is logged.
        QVERIFY(!QFileInfo::exists(file + "BK"));
        QCOMPARE(readAll(file), original);
        QCOMPARE(readAll(errorLogPath()).count("\r\r\n"), 1);
    }
};

QTEST_GUILESS_MAIN(TstCompact)
#include "tst_compact.moc"
