// A period file changed under the running server while operators post: an
// older copy renamed over it, the file cut, or an older copy written into
// it. No posting begun after the change is taken, every session is told so
// in Persian with the period's name, a new login is refused without the
// file being touched, and the file stays exactly as it was put there (no
// checkpoint writes into it, not even when the last session leaves, and
// the WAL of the old books is not left beside it). The books the server had
// open are kept: a copy beside the period file when the file was only
// replaced at its path, or, when the file itself was cut or written over,
// the WAL under a dated name, which with the file as it was before the
// change gives back every posting. Either way every acknowledged posting is
// there. The refusal names the file that keeps them.
//
// No false alarm: another process checkpointing the books in every mode
// while operators post changes nothing, and a period folder out of reach
// for a while (no access to it) is no change of the file: the sessions go
// on, a login meanwhile is told that the folder cannot be reached. So is a
// login while the home, the period file, its WAL or its index is out of
// reach (never that the books are damaged), and the same connection's next
// login goes through once access is back.

#include "common/core/errorlog.h"
#include "platform/core/datasources.h"
#include "server/backup/periodbackup.h"
#include "server/db/refusals/refusal.h"
#include "tests/support/otherprogram.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"
#include "tests/support/smalldisk.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/capability.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace korvalis;
using namespace korvalis::test;

namespace {

const QList<Row> kVoucher{{1, 1001, 0, QStringLiteral("700"), QStringLiteral("a")},
                          {2, 1101, 0, QStringLiteral("-700"), QStringLiteral("b")}};

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

int logEntries(const QString &text)
{
    return int(QString::fromUtf8(contents(errorLogPath())).count(text));
}

// The period's refusal after its file changed: Persian, naming the period by
// its number, never by a path.
bool toldChanged(const QString &message, const QString &dbPath)
{
    const QString serial = QFileInfo(dbPath).completeBaseName().mid(8); // "KORVALIS101" -> "101"
    return message.contains(QStringLiteral("در حين كار سرويس دهنده عوض شد")) &&
           message.contains(QStringLiteral("شماره %1").arg(serial)) && !message.contains(QLatin1Char('/'));
}

// A login while the period folder cannot be reached: Persian, no path.
bool toldUnreachable(const QString &message)
{
    return message.contains(QStringLiteral("در دسترس سرويس دهنده نيست")) &&
           !message.contains(QLatin1Char('/'));
}

// The other process of checkpointOtherProcess: `count` checkpoints of
// `mode` on `file`, one after the other, each on a connection of its own
// (as a tool run once makes it); answers on its output how many copied the
// whole WAL.
int runCheckpoints(const char *file, const QByteArray &mode, int count)
{
    const QByteArray sql = "PRAGMA wal_checkpoint(" + mode + ")";
    int whole = 0;
    for (int i = 0; i < count; ++i) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return 2;
        sqlite3_busy_timeout(db, 20000);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 0 &&
            sqlite3_column_int(stmt, 1) == sqlite3_column_int(stmt, 2))
            ++whole;
        sqlite3_finalize(stmt);
        sqlite3_close_v2(db);
    }
    std::printf("%d\n", whole);
    return 0;
}

// Root passes every permission check: the test's process gives up the two
// capabilities that let it, before any thread starts (the threads it starts
// inherit that), so that a folder made unreadable is so for the server it
// runs, as for a server run by its own user.
void givePermissionOverrideUp()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        data[cap / 32].effective &= ~(1U << (cap % 32));
    ::syscall(SYS_capset, &header, data);
}

using testing::column;

// Operators 2 to 5 post vouchers, each in a session of its own, until they
// are stopped; every attempt notes whether it began after the change.
// Before the change each posts at most kBefore vouchers, far fewer frames
// than make the server checkpoint: the file stays as the test last read it.
class Posters
{
    static constexpr int kBefore = 10;

public:
    struct Attempt
    {
        int phase = 0; // nextPhase() calls before it began
        bool afterChange = false;
        int sanad = 0; // acknowledged: the voucher's number
        QString refusal;
    };

    // At most `most` attempts each.
    explicit Posters(VoucherFixture &f, int most = 200)
    {
        for (int op = 2; op <= 5; ++op) {
            m_threads.emplace_back([this, &f, op, most] {
                auto client = f.login(op);
                for (int i = 0; i < most && !m_stop; ++i) {
                    if (i >= kBefore) {
                        std::unique_lock lock(m_mutex);
                        m_wake.wait(lock, [&] { return m_changed || m_stop; });
                    }
                    Attempt a;
                    a.phase = m_phase.load();
                    a.afterChange = m_changed.load();
                    a.refusal = serverMessage([&] { a.sanad = saveCatch(*client, kVoucher).toInt(); });
                    const std::lock_guard lock(m_mutex);
                    m_attempts[op].append(a);
                }
                // The session ends with the thread.
            });
        }
    }
    ~Posters() { stop(); }

    void changed()
    {
        const std::lock_guard lock(m_mutex);
        m_changed = true;
        m_wake.notify_all();
    }
    // The attempts begun from now on are of the next phase; the first call
    // is the change.
    void nextPhase()
    {
        ++m_phase;
        changed();
    }
    void stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
            m_wake.notify_all();
        }
        for (std::thread &t : std::exchange(m_threads, {}))
            t.join();
    }

    // Each session has at least `count` attempts that match.
    bool each(int count, const std::function<bool(const Attempt &)> &match)
    {
        const std::lock_guard lock(m_mutex);
        for (int op = 2; op <= 5; ++op) {
            if (std::count_if(m_attempts[op].cbegin(), m_attempts[op].cend(), match) < count)
                return false;
        }
        return true;
    }
    QList<Attempt> all()
    {
        const std::lock_guard lock(m_mutex);
        QList<Attempt> list;
        for (const QList<Attempt> &attempts : m_attempts)
            list += attempts;
        return list;
    }
    QStringList acknowledged()
    {
        QStringList sanads;
        for (const Attempt &a : all()) {
            if (a.refusal.isEmpty())
                sanads.append(QString::number(a.sanad));
        }
        return sanads;
    }

private:
    std::atomic<bool> m_changed{false};
    std::atomic<int> m_phase{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QList<Attempt> m_attempts[6];
    std::vector<std::thread> m_threads;
};

bool acknowledged(const Posters::Attempt &a)
{
    return a.refusal.isEmpty();
}

bool refusedAfterChange(const Posters::Attempt &a)
{
    return a.afterChange && !a.refusal.isEmpty();
}

} // namespace

class TstPeriodFile : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    QString savedFiles(const QString &suffix)
    {
        const QString base = QFileInfo(m_f.dbPath()).completeBaseName();
        const QStringList names = QDir(QFileInfo(m_f.dbPath()).absolutePath())
                                      .entryList({base + QStringLiteral("_Saved*") + suffix}, QDir::Files);
        return names.size() == 1 ? QFileInfo(m_f.dbPath()).absolutePath() + QLatin1Char('/') + names.first()
                                 : QString::number(names.size()) + QStringLiteral(" files");
    }

    // What a new session's login is told (empty: it went through).
    QString loginRefusal()
    {
        auto late = m_f.connect();
        QVariantList login{QStringLiteral("ADMIN"), QStringLiteral("secret")};
        return serverMessage([&] { late->call(QStringLiteral("Login"), login); });
    }

    // Every attempt begun after the change was refused, and told why and
    // which file keeps the books (`kept`, by its name), or, when refused
    // before that file was written, no file at all.
    void checkRefusals(Posters &posters, const QString &kept)
    {
        for (const Posters::Attempt &a : posters.all()) {
            if (a.afterChange)
                QVERIFY2(toldChanged(a.refusal, m_f.dbPath()) &&
                             (a.refusal.contains(QFileInfo(kept).fileName()) ||
                              !a.refusal.contains(QStringLiteral("_Saved"))),
                         qPrintable(a.refusal));
        }
    }

    // The vouchers in the period's books (or in `books`, where they are
    // kept) are exactly those acknowledged: none lost, and none refused
    // that is there.
    void checkBooksHoldAcknowledged(Posters &posters, const QString &books = QString())
    {
        const QStringList inBooks =
            column(books.isEmpty() ? m_f.dbPath() : books, "SELECT DISTINCT SanadNum FROM Account");
        const QStringList acked = posters.acknowledged();
        QStringList differ;
        for (const QString &sanad : acked) {
            if (!inBooks.contains(sanad))
                differ.append(QStringLiteral("acknowledged, not in the books: ") + sanad);
        }
        for (const QString &sanad : inBooks) {
            if (!acked.contains(sanad))
                differ.append(QStringLiteral("in the books, not acknowledged: ") + sanad);
        }
        QVERIFY2(differ.isEmpty() && acked.size() == int(QSet<QString>(acked.cbegin(), acked.cend()).size()),
                 qPrintable(differ.join(QStringLiteral("; "))));
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(4, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    void init()
    {
        QVERIFY(m_f.freshDb());
        QFile::remove(errorLogPath());
    }
    void cleanup() { QVERIFY(m_f.waitForSessions()); }

    // Yesterday's copy renamed over the period file while four operators
    // post. The file the server opened is whole behind its connections: its
    // books are saved beside the period file as a checked copy holding
    // every acknowledged posting. The file put there is left as it is, no
    // WAL of the old books beside it, and once everybody has left it is the
    // period: its own vouchers, numbered on from its own.
    void olderCopyRenamedOver()
    {
        const QString older = Home::file(QStringLiteral("older.db"));
        QVERIFY(QFile::copy(m_f.dbPath(), older));
        const QByteArray olderBytes = contents(older);
        Posters posters(m_f);
        QTRY_VERIFY_WITH_TIMEOUT(posters.each(3, acknowledged), 60000);
        QCOMPARE(
            std::rename(QFile::encodeName(older).constData(), QFile::encodeName(m_f.dbPath()).constData()),
            0);
        posters.changed();
        QTRY_VERIFY_WITH_TIMEOUT(posters.each(1, refusedAfterChange), 60000);

        // A new session does not open the file put there.
        const QString loginRefused = loginRefusal();
        QVERIFY2(toldChanged(loginRefused, m_f.dbPath()), qPrintable(loginRefused));
        posters.stop();
        QVERIFY(m_f.waitForSessions());

        QCOMPARE(contents(m_f.dbPath()), olderBytes);
        QVERIFY(!QFileInfo::exists(m_f.dbPath() + QStringLiteral("-wal")));
        QVERIFY(!QFileInfo::exists(m_f.dbPath() + QStringLiteral("-shm")));
        const QString saved = savedFiles(QStringLiteral(".db"));
        QString error;
        QVERIFY2(isPeriodDatabase(saved, &error), qPrintable(saved + QLatin1Char(' ') + error));
        checkRefusals(posters, saved);
        QVERIFY2(loginRefused.contains(QFileInfo(saved).fileName()), qPrintable(loginRefused));
        const QStringList inSaved = column(saved, "SELECT SanadNum FROM Account");
        const QStringList acked = posters.acknowledged();
        QVERIFY(acked.size() >= 12);
        for (const QString &sanad : acked)
            QVERIFY2(inSaved.contains(sanad), qPrintable(sanad));
        QCOMPARE(logEntries(QStringLiteral("nothing more is written into the file at that path")), 1);
        QVERIFY(logEntries(saved) >= 1);

        auto admin = m_f.login(1);
        QCOMPARE(saveCatch(*admin, kVoucher).toInt(), 1);
    }

    // Another process that writes the books (a tool) checkpoints its own
    // commits into the file: a header copied from the WAL, no change of the
    // file. The operators go on posting, nothing is logged. (A connection
    // on SQLite's own file system, below the server's layer, stands for the
    // other process.)
    void checkpointOutsideTheServer()
    {
        auto a = m_f.login(2);
        QCOMPARE(saveCatch(*a, kVoucher).toInt(), 1);
        const QByteArray header = contents(m_f.dbPath()).left(100);
        sqlite3 *tool = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(m_f.dbPath()).constData(), &tool, SQLITE_OPEN_READWRITE,
                                 "unix"),
                 SQLITE_OK);
        const auto closeTool = qScopeGuard([&] { sqlite3_close_v2(tool); });
        sqlite3_busy_timeout(tool, 20000);
        for (const char *sql : {"CREATE TABLE Filler (x)", "INSERT INTO Filler VALUES (zeroblob(200000))",
                                "PRAGMA wal_checkpoint(PASSIVE)"})
            QVERIFY2(sqlite3_exec(tool, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(tool));
        QVERIFY(contents(m_f.dbPath()).left(100) != header);
        QCOMPARE(saveCatch(*a, kVoucher).toInt(), 2);
        auto b = m_f.login(3);
        QCOMPARE(saveCatch(*b, kVoucher).toInt(), 3);
        QCOMPARE(logEntries(QStringLiteral("changed under the running server")), 0);
    }

    // Another process checkpoints the books 400 times, one after the other,
    // while four operators post: every mode, TRUNCATE (which empties the
    // WAL) included, copies what the server wrote and nothing else. No
    // alarm, no posting refused, every one in the books.
    void checkpointOtherProcess_data()
    {
        QTest::addColumn<QByteArray>("mode");
        for (const char *mode : {"PASSIVE", "FULL", "RESTART", "TRUNCATE"})
            QTest::newRow(mode) << QByteArray(mode);
    }
    void checkpointOtherProcess()
    {
        QFETCH(QByteArray, mode);
        Posters posters(m_f, 100000);
        posters.changed(); // no pause
        QProcess other;
        other.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--checkpoint"), m_f.dbPath(), QString::fromLatin1(mode), QStringLiteral("400")});
        QVERIFY(other.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(other.state() == QProcess::NotRunning, 300000);
        posters.stop();
        QVERIFY(m_f.waitForSessions());
        QCOMPARE(other.exitStatus(), QProcess::NormalExit);
        QCOMPARE(other.exitCode(), 0);
        // Some of them copied the whole WAL (and TRUNCATE emptied it).
        const QByteArray whole = other.readAllStandardOutput().trimmed();
        QVERIFY2(whole.toInt() >= 1, whole.constData());
        for (const Posters::Attempt &a : posters.all())
            QVERIFY2(a.refusal.isEmpty(), qPrintable(a.refusal));
        QCOMPARE(logEntries(QStringLiteral("changed under the running server")), 0);
        checkBooksHoldAcknowledged(posters);
    }

    // The period's folder out of reach for a while (its permissions taken
    // away, as by a backup program or a mistaken command) while four
    // operators post: the file cannot be looked at, which is no change of
    // it. The sessions go on; a login meanwhile is told in Persian that the
    // folder cannot be reached; once it can, everybody posts on without
    // logging in again, nothing was taken for a change of the file, and
    // the books hold exactly the postings acknowledged.
    void periodFolderOutOfReach()
    {
        const QByteArray folder = QFile::encodeName(QFileInfo(m_f.dbPath()).absolutePath());
        struct stat st = {};
        QCOMPARE(::stat(folder.constData(), &st), 0);
        Posters posters(m_f, 100000);
        const auto giveBack = qScopeGuard([&] { ::chmod(folder.constData(), st.st_mode & 07777); });
        QTRY_VERIFY_WITH_TIMEOUT(posters.each(3, acknowledged), 60000);
        QCOMPARE(::chmod(folder.constData(), 0), 0);
        struct stat out = {};
        if (::stat(QFile::encodeName(m_f.dbPath()).constData(), &out) == 0) {
            posters.stop();
            QSKIP("this process passes permission checks (it cannot give up root's capabilities here)");
        }
        posters.nextPhase();
        auto late = m_f.connect();
        QVariantList login{QStringLiteral("ADMIN"), QStringLiteral("secret")};
        const QString loginRefused = serverMessage([&] { late->call(QStringLiteral("Login"), login); });
        QVERIFY2(toldUnreachable(loginRefused), qPrintable(loginRefused));
        late.reset();
        QTRY_VERIFY_WITH_TIMEOUT(posters.each(3, [](const Posters::Attempt &a) { return a.phase == 1; }),
                                 60000);
        QCOMPARE(::chmod(folder.constData(), st.st_mode & 07777), 0);
        posters.nextPhase();
        QTRY_VERIFY_WITH_TIMEOUT(
            posters.each(3, [](const Posters::Attempt &a) { return a.phase == 2 && a.refusal.isEmpty(); }),
            60000);
        posters.stop();
        QVERIFY(m_f.waitForSessions());
        for (const Posters::Attempt &a : posters.all())
            QVERIFY2(a.refusal.isEmpty() || (a.phase == 1 && toldUnreachable(a.refusal)),
                     qPrintable(a.refusal));
        QCOMPARE(logEntries(QStringLiteral("changed under the running server")), 0);
        QCOMPARE(logEntries(QStringLiteral("does not exist")), 0);
        checkBooksHoldAcknowledged(posters);
        auto admin = m_f.login(1);
        QVERIFY(saveCatch(*admin, kVoucher).toInt() > 0);
    }

    // A file of the books out of reach for a while (its permissions taken
    // away by a backup program or a permissions script) while an operator
    // works: a login meanwhile is told that it cannot be reached now, in
    // Persian and without a path, never that the books are damaged; the
    // same connection logs in once access is back, and the operator who was
    // working posts on. The index ("-shm") is opened only by the first
    // connection of the machine's processes to the file: another program
    // holds the books open there, no session of the server.
    void filesOutOfReach_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("told"); // the server message
        QTest::newRow("home folder") << "home" << int(ServerMessage::HomeUnreachable);
        QTest::newRow("periods folder") << "folder" << int(ServerMessage::PeriodFolderUnreachable);
        QTest::newRow("period file") << "" << int(ServerMessage::PeriodFileUnreachable);
        QTest::newRow("its WAL") << "-wal" << int(ServerMessage::PeriodFileUnreachable);
        QTest::newRow("its index") << "-shm" << int(ServerMessage::PeriodFileUnreachable);
    }
    void filesOutOfReach()
    {
        QFETCH(QString, what);
        QFETCH(int, told);
        const bool index = what == QLatin1String("-shm");
        testing::OtherProgram other;
        std::unique_ptr<WireClient> working;
        if (index) {
            QString error;
            QVERIFY2(other.start(QStringLiteral("--hold-open"), m_f.dbPath(), &error), qPrintable(error));
        } else {
            working = m_f.login(2);
            QCOMPARE(saveCatch(*working, kVoucher).toInt(), 1);
        }
        const QString target = what == QLatin1String("home")     ? Home::path()
                               : what == QLatin1String("folder") ? QFileInfo(m_f.dbPath()).absolutePath()
                                                                 : m_f.dbPath() + what;
        const QByteArray name = QFile::encodeName(target);
        struct stat st = {};
        QCOMPARE(::stat(name.constData(), &st), 0);
        const auto giveBack = qScopeGuard([&] { ::chmod(name.constData(), st.st_mode & 07777); });
        QCOMPARE(::chmod(name.constData(), 0), 0);
        if (const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            ::close(fd);
            QSKIP("this process passes permission checks (it cannot give up root's capabilities here)");
        }

        auto late = m_f.connect();
        QVariantList login{QStringLiteral("ADMIN"), QStringLiteral("secret")};
        const QString refused = serverMessage([&] { late->call(QStringLiteral("Login"), login); });
        const QStringList arguments = told == int(ServerMessage::PeriodFileUnreachable)
                                          ? QStringList{QFileInfo(m_f.dbPath()).fileName()}
                                          : QStringList{};
        QCOMPARE(refused, serverMessageText(ServerMessage(told), arguments));

        QCOMPARE(::chmod(name.constData(), st.st_mode & 07777), 0);
        QCOMPARE(late->call(QStringLiteral("Login"), login).toInt(), 1);
        QCOMPARE(saveCatch(*late, kVoucher).toInt(), index ? 1 : 2);
        if (working)
            QCOMPARE(saveCatch(*working, kVoucher).toInt(), 3);
        QCOMPARE(logEntries(QStringLiteral("changed under the running server")), 0);
        QCOMPARE(logEntries(QStringLiteral("does not exist")), 0);
    }

    // The period's folder taken from its path while four operators post:
    // renamed on its disk (the books go with it, whole), or carried to
    // another disk as mv does there, a copy of the tree and then the removal
    // of the original (the copy may lack the last postings; the files the
    // server holds are then on no path). Every posting begun after the move
    // is refused, and so is a new login, all with the same Persian reason,
    // never a bare failure (or, refused before the server's copy was
    // written, that the server holds the books). The books hold exactly the
    // postings acknowledged: renamed, the books at the new place; carried
    // away, the copy the server writes from the files it holds, beside
    // where the folder was, which the reason names. A posting whose commit
    // went in before the move was noticed is answered as posted.
    void periodFolderMoved_data()
    {
        QTest::addColumn<bool>("otherDisk");
        QTest::newRow("renamed") << false;
        QTest::newRow("carried to another disk") << true;
    }
    void periodFolderMoved()
    {
        QFETCH(bool, otherDisk);
        const QString folder = QFileInfo(m_f.dbPath()).absolutePath();
        const QString name = QFileInfo(m_f.dbPath()).fileName();
        QTemporaryDir outside;
        // Another file system where one can be mounted, else another folder:
        // to the server the removal of the original is the same.
        std::unique_ptr<testing::SmallDisk> disk;
        if (otherDisk)
            disk = std::make_unique<testing::SmallDisk>(outside.filePath(QStringLiteral("disk")), 64 << 20);
        const QString moved =
            otherDisk ? outside.filePath(QStringLiteral("disk/دفاتر")) : folder + QStringLiteral("-جابجا");
        const auto putBack = qScopeGuard([&] {
            QDir(moved).removeRecursively();
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            for (const QString &saved : QDir(Home::path()).entryList({QStringLiteral("*_Saved*")}))
                QFile::remove(Home::file(saved));
        });
        Posters posters(m_f);
        QTRY_VERIFY_WITH_TIMEOUT(posters.each(3, acknowledged), 60000);
        bool folderLeft = false;
        if (otherDisk) {
            QVERIFY(QDir().mkpath(moved));
            const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            for (const QString &file : files)
                QVERIFY(QFile::copy(QDir(folder).filePath(file), QDir(moved).filePath(file)));
            // As rm does: the names read first, then removed, then the
            // folder, which stays when the server wrote its copy in it
            // meanwhile.
            for (const QString &file : files)
                QVERIFY(QFile::remove(QDir(folder).filePath(file)));
            folderLeft = !QDir().rmdir(folder);
        } else {
            QCOMPARE(std::rename(QFile::encodeName(folder).constData(), QFile::encodeName(moved).constData()),
                     0);
        }
        posters.changed();
        QTRY_VERIFY_WITH_TIMEOUT(posters.each(1, refusedAfterChange), 60000);
        const QString loginRefused = loginRefusal();
        posters.stop();
        QVERIFY(m_f.waitForSessions());

        // The copy, beside where the folder was, or in the folder left.
        const QString savedIn = folderLeft ? folder : Home::path();
        const QStringList saved = QDir(savedIn).entryList({QStringLiteral("*_Saved*")});
        QVERIFY2(otherDisk ? saved.size() == 1 : saved.isEmpty(), qPrintable(saved.join(u' ')));
        const QString books = otherDisk ? QDir(savedIn).filePath(saved.first()) : QDir(moved).filePath(name);
        const ServerMessage told = !otherDisk   ? ServerMessage::PeriodFolderMoved
                                   : folderLeft ? ServerMessage::PeriodFileRemovedBooksKept
                                                : ServerMessage::PeriodFolderGoneBooksKept;
        QVERIFY2(isServerMessageText(loginRefused, told) &&
                     (!otherDisk || loginRefused.contains(saved.first())),
                 qPrintable(loginRefused));
        // Told the same, or (refused before the copy was written) that the
        // server holds the books.
        for (const Posters::Attempt &a : posters.all())
            QVERIFY2(a.refusal.isEmpty()
                         ? a.sanad > 0
                         : a.refusal == loginRefused ||
                               isServerMessageText(a.refusal, ServerMessage::PeriodFolderGoneNotSaved) ||
                               isServerMessageText(a.refusal, ServerMessage::PeriodFileRemovedNotSaved) ||
                               isServerMessageText(a.refusal, ServerMessage::PeriodFileChanged),
                     qPrintable(a.refusal));
        QVERIFY(posters.acknowledged().size() >= 12);
        checkBooksHoldAcknowledged(posters, books);
        // Once every connection has closed, a login is told the same.
        const QString laterRefused = loginRefusal();
        QCOMPARE(laterRefused, loginRefused);
    }

    // The period file removed from its folder while four operators post
    // (alone, or with its WAL and index), nothing put in its place: every
    // attempt after it and a new login are told that it was removed, never
    // that another file was put there, naming the copy of the books the
    // server wrote beside it and the name to give it back; so is a login
    // once every session has left. The copy holds every acknowledged
    // posting, and renamed as told it is the period again.
    void periodFileRemoved_data()
    {
        QTest::addColumn<bool>("withWal");
        QTest::newRow("the file alone") << false;
        QTest::newRow("with its WAL and index") << true;
    }
    void periodFileRemoved()
    {
        QFETCH(bool, withWal);
        const QString name = QFileInfo(m_f.dbPath()).fileName();
        Posters posters(m_f);
        QTRY_VERIFY_WITH_TIMEOUT(posters.each(3, acknowledged), 60000);
        QVERIFY(QFile::remove(m_f.dbPath()));
        if (withWal) {
            QFile::remove(m_f.dbPath() + QStringLiteral("-shm"));
            QFile::remove(m_f.dbPath() + QStringLiteral("-wal"));
        }
        posters.changed();
        QTRY_VERIFY_WITH_TIMEOUT(posters.each(1, refusedAfterChange), 60000);
        const QString loginRefused = loginRefusal();
        posters.stop();
        QVERIFY(m_f.waitForSessions());

        const QString saved = savedFiles(QStringLiteral(".db"));
        QVERIFY2(QFileInfo::exists(saved), qPrintable(saved));
        QVERIFY2(isServerMessageText(loginRefused, ServerMessage::PeriodFileRemovedBooksKept) &&
                     loginRefused.contains(QFileInfo(saved).fileName()) && loginRefused.contains(name) &&
                     !loginRefused.contains(QLatin1Char('/')),
                 qPrintable(loginRefused));
        for (const Posters::Attempt &a : posters.all())
            QVERIFY2(a.refusal.isEmpty()
                         ? a.sanad > 0
                         : a.refusal == loginRefused ||
                               isServerMessageText(a.refusal, ServerMessage::PeriodFileRemovedNotSaved),
                     qPrintable(a.refusal));
        QVERIFY(posters.acknowledged().size() >= 12);
        checkBooksHoldAcknowledged(posters, saved);
        QCOMPARE(loginRefusal(), loginRefused);

        // Put back under the period file's name, as told.
        QVERIFY(QFile::rename(saved, m_f.dbPath()));
        int last = 0;
        for (const QString &sanad : posters.acknowledged())
            last = std::max(last, sanad.toInt());
        auto admin = m_f.login(1);
        QCOMPARE(saveCatch(*admin, kVoucher).toInt(), last + 1);
    }

    // A period file that is not at its path, which no connection of the
    // server held (its folder moved or removed while the server was down):
    // a login is told that it is not found where it was, never that it is
    // damaged.
    void periodFileNotFound()
    {
        const QString gone = Home::file(QStringLiteral("جابجا شده/KORVALIS7.db"));
        QVERIFY(DataSources().setDbq(DataSources::Main, gone));
        QCOMPARE(loginRefusal(),
                 serverMessageText(ServerMessage::PeriodFileNotFound, {QStringLiteral("(شماره 7)")}));
    }

    // The file the server opened cut or written over while four operators
    // post: the pages it held are gone, so no copy claims to be the books.
    // The WAL is kept under a dated name instead of being applied to the
    // file, which stays exactly as it was left; with the file as it was
    // before the change it holds every acknowledged posting.
    void fileWrittenInPlace_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("truncated to nothing") << "empty";
        QTest::newRow("cut in half") << "half";
        QTest::newRow("older copy written into it") << "older";
    }
    void fileWrittenInPlace()
    {
        QFETCH(QString, change);
        const QByteArray olderBytes = contents(m_f.dbPath());
        // The books grow past the older copy, and reach the file.
        m_f.rows(QStringLiteral("CREATE TABLE Filler (x)"));
        m_f.rows(QStringLiteral("INSERT INTO Filler VALUES (zeroblob(200000))"));
        Posters posters(m_f);
        QTRY_VERIFY_WITH_TIMEOUT(posters.each(3, acknowledged), 60000);
        // Nothing is checkpointed meanwhile (far fewer than a checkpoint's
        // frames): the file as it is before the change.
        const QByteArray before = contents(m_f.dbPath());
        QByteArray put;
        if (change == QLatin1String("empty")) {
            QVERIFY(QFile::resize(m_f.dbPath(), 0));
        } else if (change == QLatin1String("half")) {
            put = before.left(before.size() / 2);
            QVERIFY(QFile::resize(m_f.dbPath(), put.size()));
        } else {
            put = olderBytes;
            QVERIFY(writeFile(m_f.dbPath(), put));
        }
        posters.changed();
        QTRY_VERIFY_WITH_TIMEOUT(posters.each(1, refusedAfterChange), 60000);
        posters.stop();
        QVERIFY(m_f.waitForSessions());

        QCOMPARE(contents(m_f.dbPath()), put);
        QVERIFY(!QFileInfo::exists(m_f.dbPath() + QStringLiteral("-wal")));
        QVERIFY(!QFileInfo::exists(m_f.dbPath() + QStringLiteral("-shm")));
        QCOMPARE(savedFiles(QStringLiteral(".db")), QStringLiteral("0 files"));
        const QString kept = savedFiles(QStringLiteral(".wal"));
        QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
        checkRefusals(posters, kept);
        QVERIFY(logEntries(kept) >= 1);

        QTemporaryDir scratch;
        const QString books = scratch.filePath(QStringLiteral("books.db"));
        QVERIFY(writeFile(books, before));
        QVERIFY(QFile::copy(kept, books + QStringLiteral("-wal")));
        QCOMPARE(column(books, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
        const QStringList inBooks = column(books, "SELECT SanadNum FROM Account");
        const QStringList acked = posters.acknowledged();
        QVERIFY(acked.size() >= 12);
        for (const QString &sanad : acked)
            QVERIFY2(inBooks.contains(sanad), qPrintable(sanad));
    }
};

// The test, or (--checkpoint FILE MODE COUNT) the other process of
// checkpointOtherProcess, or another program holding the books
// (otherprogram.h).
int main(int argc, char *argv[])
{
    if (argc == 5 && qstrcmp(argv[1], "--checkpoint") == 0)
        return runCheckpoints(argv[2], QByteArray(argv[3]), std::atoi(argv[4]));
    if (const int rc = testing::otherProgramMain(argc, argv); rc >= 0)
        return rc;
    givePermissionOverrideUp();
    QCoreApplication app(argc, argv);
    TstPeriodFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_periodfile.moc"
