// Backups of the period written by the server while others post, and the
// restore from one: who may, which files it takes, and what it leaves.

#include "common/core/password.h"
#include "server/backup/periodbackup.h"
#include "server/db/refusals/refusal.h"
#include "server/session/menurights.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"
#include "tests/support/smalldisk.h"
#include "tests/support/syncdouble.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace korvalis;
using namespace korvalis::test;

class TstBackup : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;
    QTemporaryDir m_outside; // a folder of the user's, outside the home

    // One statement's first column of the first row, on any file.
    static QVariant valueIn(const QString &file, const QString &sql)
    {
        PeriodDb db;
        QString error;
        if (!db.open(file, &error))
            qFatal("open: %s", qPrintable(error));
        QSqlQuery q(db.database());
        if (!q.exec(sql) || !q.next())
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return q.value(0);
    }

    static QByteArray bytesOf(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    // Makes `path` as another account of the machine (65534, "nobody")
    // would, open to every account; whether it was made.
    static bool plantAsAnotherAccount(const QString &path)
    {
        const QByteArray native = QFile::encodeName(path);
        // Only calls safe after fork() in a program of many threads.
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
            if (fd < 0)
                ::_exit(1);
            ::fchmod(fd, 0666);
            ::close(fd);
            ::_exit(0);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

    QString folder(const QString &name) const { return m_outside.path() + QLatin1Char('/') + name; }

    static QVariant post(WireClient &c, qint64 amount)
    {
        return saveCatch(c, {{1, 1001, 0, QString::number(amount), QStringLiteral("a")},
                             {2, 1701, 0, QString::number(-amount), QStringLiteral("b")}});
    }

    // RestoreAcc of `backup` carrying the agreement `agreed`: the safety
    // copy's path (empty when nothing was written), the question asked and
    // the agreement to carry.
    static QString restoreAgreeing(WireClient &c, const QString &backup, const QString &agreed,
                                   QString *question, QString *asRead)
    {
        QVariantList a{backup, agreed, QString(), false, false};
        const QString safety = c.call(QStringLiteral("RestoreAcc"), a).toString();
        *asRead = a.at(1).toString();
        *question = a.at(2).toString();
        return safety;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(3, &error), qPrintable(error));
        QVERIFY(m_outside.isValid());
    }
    void cleanupTestCase() { m_f.stop(); }

    void init()
    {
        QVERIFY(m_f.freshDb());
        // Operator 3 is on level 2, no administrator.
        m_f.rows(
            QStringLiteral("INSERT OR REPLACE INTO AccessLevel (AccessLevel, AccessName, Access1, Access2) "
                           "VALUES (2, 'L2', '', '')"));
        m_f.rows(QStringLiteral("UPDATE Operators SET AccessLevel = 2 WHERE UserID = 3"));
        for (const QString &entry :
             QDir(m_outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
            if (QFileInfo(folder(entry)).isDir())
                QDir(folder(entry)).removeRecursively();
            else
                QFile::remove(folder(entry));
        }
    }
    void cleanup() { QVERIFY(m_f.waitForSessions()); }

    // A backup taken while another session keeps posting is a whole database
    // holding every voucher acknowledged before it was asked for.
    void backupWhilePosting()
    {
        std::atomic<bool> stop{false};
        std::mutex mutex;
        QList<int> acknowledged;
        QString failure;
        std::thread poster([&] {
            try {
                auto c = m_f.login(2);
                for (qint64 k = 1; !stop; ++k) {
                    const int n = post(*c, k).toInt();
                    std::lock_guard lock(mutex);
                    acknowledged.append(n);
                }
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
        });
        QVERIFY(QTest::qWaitFor(
            [&] {
                std::lock_guard lock(mutex);
                return acknowledged.size() >= 20 || !failure.isEmpty();
            },
            20000));
        QList<int> before;
        {
            std::lock_guard lock(mutex);
            before = acknowledged;
        }
        auto admin = m_f.login(1);
        const QString target = folder(QStringLiteral("Bk14050315"));
        const QString path = call(*admin, QStringLiteral("BackUpAcc"), {target}).toString();
        // Some more postings after the copy, then stop.
        int upTo = 0;
        {
            std::lock_guard lock(mutex);
            upTo = acknowledged.size() + 2;
        }
        QVERIFY(QTest::qWaitFor(
            [&] {
                std::lock_guard lock(mutex);
                return acknowledged.size() >= upTo || !failure.isEmpty();
            },
            20000));
        stop = true;
        poster.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        // The name carries the period's number (KORVALIS<n>.db).
        QVERIFY2(QRegularExpression(QStringLiteral("^BKDB14050315_\\d{1,2}_\\d{1,2}_\\d{1,2}_P\\d+\\.db$"))
                     .match(QFileInfo(path).fileName())
                     .hasMatch(),
                 qPrintable(path));
        QCOMPARE(QFileInfo(path).absolutePath(), target);
        // Nothing but the backup in the folder: no temporary file left.
        QCOMPARE(QDir(target).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
        QString error;
        QVERIFY2(isPeriodDatabase(path, &error), qPrintable(error));
        for (int n : before)
            QCOMPARE(valueIn(path, QStringLiteral("SELECT COUNT(*) FROM Account WHERE SanadNum = %1").arg(n))
                         .toInt(),
                     1);
        // Every voucher in the copy is whole: its rows balance.
        QCOMPARE(valueIn(path, QStringLiteral("SELECT COUNT(*) FROM (SELECT SanadNum FROM AccDetail "
                                              "GROUP BY SanadNum HAVING SUM(Cost) <> 0 OR COUNT(*) <> 2)"))
                     .toInt(),
                 0);
        QVERIFY(valueIn(path, QStringLiteral("SELECT COUNT(*) FROM Account")).toInt() <
                m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account")).toInt());
    }

    void backupRefused_data()
    {
        QTest::addColumn<QString>("forbidden");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        QTest::newRow("item N134 forbidden") << "0201"
                                             << "Bk" << menuRightRefusal();
        QTest::newRow("backup menu forbidden") << "0200"
                                               << "Bk" << menuRightRefusal();
        // A folder without a full path is told so, as typed.
        QTest::newRow("relative folder")
            << ""
            << "" << serverMessageText(ServerMessage::BackupFolderNotFullPath, {QStringLiteral("Bk")});
        // The folder the operator chose is named by its name alone.
        QTest::newRow("two levels missing") << ""
                                            << "a/b" << QStringLiteral("پوشه پشتيبان b ساخته نشد");
    }
    void backupRefused()
    {
        QFETCH(QString, forbidden);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        m_f.rows(QStringLiteral("UPDATE AccessLevel SET Access1 = ? WHERE AccessLevel = 2"), {forbidden});
        auto c = m_f.login(3);
        const QString given = folder.isEmpty() ? QStringLiteral("Bk") : this->folder(folder);
        QVERIFY(serverMessage([&] { call(*c, QStringLiteral("BackUpAcc"), {given}); }).startsWith(message));
        QCOMPARE(QDir(m_outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // A backup onto a disk too small for it (a nearly full stick) is refused
    // within seconds, naming the folder, and leaves nothing on the stick;
    // another operator logs in and is served meanwhile.
    void backupOntoATooSmallDisk()
    {
        const QString stickPath = folder(QStringLiteral("فلش"));
        const qint64 periodBytes = QFileInfo(m_f.dbPath()).size();
        testing::SmallDisk stick(stickPath, std::max<qint64>(periodBytes / 4, 64 * 1024) / 4096 * 4096);
        if (!stick.mounted())
            QSKIP(testing::SmallDisk::skipReason());
        std::atomic<bool> done{false};
        QString shown;
        std::thread backup([&] {
            try {
                auto admin = m_f.login(1);
                shown = serverMessage([&] { call(*admin, QStringLiteral("BackUpAcc"), {stickPath}); });
            } catch (const std::exception &e) {
                shown = QString::fromUtf8(e.what());
            }
            done = true;
        });
        const auto joined = qScopeGuard([&] {
            if (!QTest::qWaitFor([&] { return done.load(); }, 30000))
                qFatal("the backup onto a too small disk never answered");
            backup.join();
        });
        auto other = m_f.login(2);
        QCOMPARE(call(*other, QStringLiteral("GetMandeh"), {1001, 0}).toDouble(), 0.0);
        QVERIFY(QTest::qWaitFor([&] { return done.load(); }, 20000));
        QCOMPARE(shown, serverMessageText(ServerMessage::BackupDiskFull, {QStringLiteral("فلش")}));
        QCOMPARE(QDir(stickPath).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        // The disk had room for some of it: the refusal came from a write.
        QVERIFY(periodBytes > std::max<qint64>(periodBytes / 4, 64 * 1024));
    }

    // A backup is its owner's alone from the moment it exists, in a folder
    // open to every account (a shared stick, /tmp): its temporary file and
    // the journal beside it, as each write finds them, and a folder the
    // backup makes. Another account that watches the folder and makes the
    // copy's side files (its journal, WAL, index) the moment the copy
    // appears, open to all, is refused: the copy is made in a folder of the
    // server's own, and nothing of it is written into a file of another
    // account. So for a restore's safety and incoming copies, which go
    // beside the backup and the period file.
    void backupIsItsOwnersAloneFromTheStart_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("backup") << false;
        QTest::newRow("restore's copies") << true;
    }

    void backupIsItsOwnersAloneFromTheStart()
    {
        QFETCH(bool, restore);
        const bool otherAccount = ::geteuid() == 0;
        // A folder every account reaches (the temporary folder of the test
        // is its owner's alone).
        QTemporaryDir open(QDir::tempPath() + QStringLiteral("/مشترك-XXXXXX"));
        QVERIFY(open.isValid());
        const QString shared = open.path();
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        std::mutex mutex;
        QStringList seen;    // "path in folder mode: mode" of each file of the copy, as a write found it
        QStringList planted; // the side files another account could make beside a copy
        QSet<QString> tried;
        const auto look = [&](const QString &file) {
            if (!file.contains(u".tmp-"))
                return 0;
            const std::lock_guard lock(mutex);
            // The folder the copy is made in: the server's alone.
            struct stat in = {};
            if (::lstat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &in) != 0 ||
                !S_ISDIR(in.st_mode) || in.st_uid != ::geteuid())
                in.st_mode = 0;
            for (const QString &f : {file, file + QStringLiteral("-journal")}) {
                struct stat st = {};
                if (::stat(QFile::encodeName(f).constData(), &st) == 0)
                    seen << QStringLiteral("%1 in %2: %3")
                                .arg(f)
                                .arg(in.st_mode & 0777, 0, 8)
                                .arg(st.st_mode & 0777, 0, 8);
            }
            if (otherAccount && !file.endsWith(u"-wal") && !tried.contains(file)) {
                tried.insert(file);
                for (const char *side : {"-journal", "-wal", "-shm"}) {
                    if (plantAsAnotherAccount(file + QLatin1String(side)))
                        planted << file + QLatin1String(side);
                }
            }
            return 0;
        };
        const QString made = shared + QStringLiteral("/بك");
        QString backup;
        {
            auto c = m_f.login(1);
            QCOMPARE(post(*c, 5).toInt(), 1);
            if (restore)
                backup = call(*c, QStringLiteral("BackUpAcc"), {shared}).toString();
            WriteFault watch(look);
            if (restore) {
                const QString safety =
                    call(*c, QStringLiteral("RestoreAcc"), {backup, QString(), QString(), false, false})
                        .toString();
                QCOMPARE(QFileInfo(safety).absolutePath(), shared);
                QString error;
                QVERIFY2(isPeriodDatabase(safety, &error), qPrintable(error));
            } else {
                backup = call(*c, QStringLiteral("BackUpAcc"), {shared}).toString();
                call(*c, QStringLiteral("BackUpAcc"), {made});
            }
        }
        const std::lock_guard lock(mutex);
        QVERIFY2(planted.isEmpty(), qPrintable(planted.join(QLatin1Char('\n'))));
        if (otherAccount)
            QVERIFY(tried.size() >= 2);
        QVERIFY2(
            std::any_of(seen.cbegin(), seen.cend(), [](const QString &l) { return l.contains(u"-journal"); }),
            qPrintable(seen.join(QLatin1Char('\n'))));
        for (const QString &line : std::as_const(seen))
            QVERIFY2(line.endsWith(QLatin1String(" in 700: 600")), qPrintable(line));
        // What is left beside the copies is theirs, and no folder of a copy
        // in the making.
        QStringList left;
        for (const QString &name : QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            struct stat st = {};
            QVERIFY(::lstat(QFile::encodeName(shared + QLatin1Char('/') + name).constData(), &st) == 0);
            QVERIFY2(st.st_uid == ::geteuid(), qPrintable(name));
            if (S_ISREG(st.st_mode))
                QCOMPARE(st.st_mode & 0777, mode_t(0600));
            left << name;
        }
        QVERIFY2(!left.join(u' ').contains(u".tmp-"), qPrintable(left.join(u' ')));
        QString error;
        QVERIFY2(isPeriodDatabase(backup, &error), qPrintable(error));
        if (!restore) {
            struct stat st = {};
            QVERIFY(::stat(QFile::encodeName(made).constData(), &st) == 0);
            QCOMPARE(st.st_mode & 0777, mode_t(0700));
        }
    }

    // A backup folder another account could rename entries in: its own, one
    // open to every account without the sticky bit, or one below such a
    // folder. That account could put a link to a folder of its own in place
    // of the copy's folder between two steps and receive the books: the
    // backup is refused naming the folder, and nothing is written there.
    void backupFolderOthersCanRenameInRefused_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("open to every account") << "open";
        QTest::newRow("another account's") << "other";
        QTest::newRow("below a folder open to every account") << "below";
        QTest::newRow("to be made below a folder open to every account") << "new";
    }

    void backupFolderOthersCanRenameInRefused()
    {
        QFETCH(QString, shape);
        if (shape == QLatin1String("other") && ::geteuid() != 0)
            QSKIP("a folder of another account is made only when the test runs as root");
        const QString shared = folder(QStringLiteral("مشترك"));
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(),
                        shape == QLatin1String("other") ? 0755 : 0777) == 0);
        if (shape == QLatin1String("other"))
            QVERIFY(::chown(QFile::encodeName(shared).constData(), 65534, 65534) == 0);
        QString target = shared;
        if (shape != QLatin1String("open") && shape != QLatin1String("other")) {
            target = shared + QStringLiteral("/بك");
            if (shape == QLatin1String("below"))
                QVERIFY(QDir().mkpath(target));
        }
        auto c = m_f.login(1);
        QCOMPARE(post(*c, 5).toInt(), 1);
        QCOMPARE(serverMessage([&] { call(*c, QStringLiteral("BackUpAcc"), {target}); }),
                 serverMessageText(ServerMessage::BackupFolderUnsafe, {QFileInfo(target).fileName()}));
        QStringList written;
        QDirIterator it(shared, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            written << it.next();
        QCOMPARE(written, shape == QLatin1String("below") ? QStringList{target} : QStringList());
        // The same folder given the sticky bit takes the backup.
        if (shape == QLatin1String("open")) {
            QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
            QString error;
            QVERIFY2(isPeriodDatabase(call(*c, QStringLiteral("BackUpAcc"), {target}).toString(), &error),
                     qPrintable(error));
        }
    }

    // A copy in the making is noted in the home until it is done, so that a
    // start after a kill removes its folder wherever it was (the folder of
    // the backup a restore reads, a stick); nothing is noted once it is done.
    void copyInTheMakingNoted()
    {
        const QString note = Home::file(QStringLiteral("ostravel.copies"));
        QStringList noted;
        std::mutex mutex;
        const auto look = [&](const QString &file) {
            if (file.contains(u".tmp-")) {
                const std::lock_guard lock(mutex);
                QFile f(note);
                if (f.open(QIODevice::ReadOnly))
                    noted << QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                noted.removeDuplicates();
            }
            return 0;
        };
        auto c = m_f.login(1);
        QCOMPARE(post(*c, 5).toInt(), 1);
        const QString backup =
            call(*c, QStringLiteral("BackUpAcc"), {folder(QStringLiteral("Bk"))}).toString();
        {
            WriteFault watch(look);
            call(*c, QStringLiteral("RestoreAcc"), {backup, QString(), QString(), false, false});
        }
        const std::lock_guard lock(mutex);
        QVERIFY2(std::any_of(noted.cbegin(), noted.cend(),
                             [&](const QString &path) {
                                 return path.startsWith(folder(QStringLiteral("Bk/AccRestored"))) &&
                                        path.contains(u".db.tmp-");
                             }),
                 qPrintable(noted.join(u' ')));
        QVERIFY(!QFileInfo::exists(note));
        for (const QString &path : std::as_const(noted))
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    }

    // Backup mode opens the copy the backup data source names only inside
    // the home's BK/ folder (or a period file); a name or a link leading
    // elsewhere is refused and the session stays where it was.
    void backupModeOpensOnlyCopiesInBK_data()
    {
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("opened");
        QTest::newRow("copy in BK") << "BK/copy.db" << true;
        QTest::newRow("outside the home") << "outside" << false;
        QTest::newRow("climbing out of BK") << "BK/../pristine.db" << false;
        QTest::newRow("link in BK leading out") << "BK/link.db" << false;
    }
    void backupModeOpensOnlyCopiesInBK()
    {
        QFETCH(QString, named);
        QFETCH(bool, opened);
        auto c = m_f.login(1);
        QCOMPARE(post(*c, 5).toInt(), 1);
        const QString backup =
            call(*c, QStringLiteral("BackUpAcc"), {folder(QStringLiteral("Bk"))}).toString();
        const QString bk = Home::dir(QStringLiteral("BK"));
        QFile::remove(bk + QStringLiteral("/copy.db"));
        QFile::remove(bk + QStringLiteral("/link.db"));
        QVERIFY(QFile::copy(backup, bk + QStringLiteral("/copy.db")));
        QVERIFY(QFile::link(backup, bk + QStringLiteral("/link.db")));
        const QString path =
            named == QLatin1String("outside") ? backup : Home::path() + QLatin1Char('/') + named;
        QVERIFY(DataSources().setDbq(DataSources::BackUp, path));
        const QString message = serverLogged([&] { call(*c, QStringLiteral("GotoBackUp"), {true}); });
        QCOMPARE(message.isEmpty(), opened);
        QCOMPARE(call(*c, QStringLiteral("IsBackUp")).toBool(), opened);
        if (opened) {
            QCOMPARE(call(*c, QStringLiteral("Login"), {QStringLiteral("ADMIN"), QStringLiteral("secret")})
                         .toInt(),
                     1);
            QCOMPARE(call(*c, QStringLiteral("GetMandeh"), {1001, 0}).toDouble(), 5.0);
            call(*c, QStringLiteral("GotoBackUp"), {false});
        } else {
            QVERIFY2(message.contains(QLatin1String("neither a file of")), qPrintable(message));
        }
        QVERIFY(DataSources().setDbq(DataSources::BackUp, m_f.dbPath()));
    }

    // A restore that is refused leaves the period file's bytes as they were
    // and makes no safety copy.
    void restoreRefused_data()
    {
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("otherSession");
        QTest::addColumn<QString>("message");
        // Message 93 names the file chosen.
        const QString notAPeriod = sharedMessageText(SharedMessage::CannotOpenFile);
        QTest::newRow("level 2") << 3 << "backup" << false << menuRightRefusal();
        QTest::newRow("another session open")
            << 1 << "backup" << true << serverMessageText(ServerMessage::PeriodInUse);
        // The backup holds another period: both are named, nothing replaced;
        // the advice names only a period the home holds.
        QTest::newRow("another period")
            << 1 << "other period" << false
            << QStringLiteral("نسخه پشتيبان %1 از دوره «سال مالي 1406» (1406/01/01 تا 1406/12/29) است كه در "
                              "دوره هاي مالي اين سيستم نيست، و دوره در حال استفاده «test» (1405/01/01 تا "
                              "1405/12/29) است؛ اطلاعاتي باز گردانده نشد.");
        QTest::newRow("another period of the home")
            << 1 << "home period" << false
            << QStringLiteral("نسخه پشتيبان %1 از دوره «سال 1406» (1406/01/01 تا 1406/12/29) است و دوره در "
                              "حال استفاده «test» (1405/01/01 تا 1405/12/29) است؛ اطلاعاتي باز گردانده نشد. "
                              "براي باز گرداندن آن، ابتدا دوره «سال مالي 1406» (1406/01/01 تا 1406/12/29) را "
                              "در «عمليات دوره اي» > «انتخاب دوره هاي مالي» انتخاب كنيد.");
        // A program outside the server (the telephone program in a call)
        // reads the period: said as such, nothing replaced.
        QTest::newRow("another program reads the period")
            << 1 << "held" << false << QStringLiteral("نسخه پشتيبان %1 باز گردانده نشد: برنامه ديگري");
        QTest::newRow("text file") << 1 << "text" << false << notAPeriod;
        QTest::newRow("other database") << 1 << "other" << false << notAPeriod;
        QTest::newRow("relative name") << 1 << "relative" << false << notAPeriod;
        QTest::newRow("the server's own period") << 1 << "own" << false << notAPeriod;
        QTest::newRow("missing file") << 1 << "missing" << false << notAPeriod;
    }
    void restoreRefused()
    {
        QFETCH(int, user);
        QFETCH(QString, file);
        QFETCH(bool, otherSession);
        QFETCH(QString, message);
        QString given;
        QString homePeriod;
        {
            auto admin = m_f.login(1);
            given = call(*admin, QStringLiteral("BackUpAcc"), {folder(QStringLiteral("Bk"))}).toString();
            if (file == QLatin1String("home period")) {
                // A period of the home, since retitled: its backup.
                QVariantList a{QStringLiteral("سال 1406"), QString(), 14060101, 14061229};
                QVERIFY(admin->call(QStringLiteral("NewAcc"), a).toBool());
                homePeriod = a.at(1).toString();
                PeriodDb db;
                QVERIFY(db.open(given));
                QSqlQuery q(db.database());
                q.prepare(QStringLiteral("UPDATE info SET info = 'سال 1406', StartDate = 14060101, "
                                         "EndDate = 14061229, PeriodID = ?"));
                q.addBindValue(valueIn(homePeriod, QStringLiteral("SELECT PeriodID FROM info")));
                QVERIFY(q.exec());
                PeriodDb home;
                QVERIFY(home.open(homePeriod));
                QVERIFY(home.exec("UPDATE info SET info = 'سال مالي 1406'"));
            }
        }
        const auto removeHomePeriod = qScopeGuard([&] {
            for (const char *suffix : {"", "-wal", "-shm"})
                if (!homePeriod.isEmpty())
                    QFile::remove(homePeriod + QLatin1String(suffix));
        });
        if (file == QLatin1String("text")) {
            given = folder(QStringLiteral("Bk/notes.db"));
            QFile f(given);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("SQLite format 3 is not what this is") > 0);
        } else if (file == QLatin1String("other")) {
            given = folder(QStringLiteral("Bk/other.db"));
            PeriodDb db;
            QVERIFY(db.open(given, nullptr, PeriodDb::OpenMode::Create));
            QVERIFY(db.exec("CREATE TABLE \"Account\" (x); CREATE TABLE t (y)"));
        } else if (file == QLatin1String("relative")) {
            given = QFileInfo(given).fileName();
        } else if (file == QLatin1String("own")) {
            given = Home::dir(QStringLiteral("DB")) + QStringLiteral("/KORVALIS1.db");
        } else if (file == QLatin1String("missing")) {
            given = folder(QStringLiteral("Bk/none.db"));
        } else if (file == QLatin1String("other period")) {
            PeriodDb db;
            QVERIFY(db.open(given));
            QVERIFY(
                db.exec("UPDATE info SET info = 'سال مالي 1406', StartDate = 14060101, EndDate = 14061229, "
                        "PeriodID = 'another period'"));
        }
        message.replace(QStringLiteral("%1"), QFileInfo(given).fileName());
        QVERIFY(m_f.waitForSessions());
        const QStringList listed = QDir(folder(QStringLiteral("Bk"))).entryList(QDir::Files);

        auto c = m_f.login(user);
        std::unique_ptr<WireClient> other;
        if (otherSession)
            other = m_f.login(2);
        // A connection of another program, read-only, that has read once.
        std::optional<QSqlDatabase> reader;
        const QString readerName = QStringLiteral("another program");
        if (file == QLatin1String("held")) {
            reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), readerName);
            reader->setDatabaseName(m_f.dbPath());
            reader->setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            QVERIFY(reader->open());
            QSqlQuery q(*reader);
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM Account")) && q.next());
        }
        const auto closeReader = qScopeGuard([&] {
            if (reader) {
                reader->close();
                reader.reset();
                QSqlDatabase::removeDatabase(readerName);
            }
        });
        // The logins went into the journal; the file itself is not written
        // again until the journal is copied back.
        const QByteArray before = bytesOf(m_f.dbPath());
        const QString shown = serverMessage([&] {
            call(*c, QStringLiteral("RestoreAcc"), {given, QString(), QString(), false, false});
        });
        QVERIFY2(shown.startsWith(message), qPrintable(shown));
        if (message == sharedMessageText(SharedMessage::CannotOpenFile))
            QVERIFY2(shown.endsWith(QFileInfo(given).fileName()), qPrintable(shown));
        if (otherSession)
            QVERIFY2(shown.contains(QStringLiteral("كاربر ديگري")), qPrintable(shown));
        // Refused at the last step, the restore has written the journal back
        // into the file: the same books, not the same bytes.
        if (file != QLatin1String("held"))
            QCOMPARE(bytesOf(m_f.dbPath()), before);
        // The session goes on as before.
        QCOMPARE(call(*c, QStringLiteral("GetMandeh"), {1001, 0}).toDouble(), 0.0);
        QCOMPARE(QDir(folder(QStringLiteral("Bk"))).entryList(QDir::Files), listed);
    }

    // A backup of the period in use taken before its end date, start date
    // or title was corrected: a call without agreement writes nothing and
    // answers the question naming the period as the backup holds it and as
    // it is now; the call that carries what it answered restores the backup,
    // its title and dates with it. What was agreed to before another
    // correction is asked again.
    void restoreOfACorrectedPeriod_data()
    {
        QTest::addColumn<QString>("correction");
        QTest::addColumn<QString>("now"); // the period in use as the question names it
        QTest::newRow("end date") << "UPDATE info SET EndDate = 14051228"
                                  << QStringLiteral("«test» (1405/01/01 تا 1405/12/28)");
        QTest::newRow("start date") << "UPDATE info SET StartDate = 14050102"
                                    << QStringLiteral("«test» (1405/01/02 تا 1405/12/29)");
        QTest::newRow("title") << "UPDATE info SET info = 'سال 1405'"
                               << QStringLiteral("«سال 1405» (1405/01/01 تا 1405/12/29)");
    }
    void restoreOfACorrectedPeriod()
    {
        QFETCH(QString, correction);
        QFETCH(QString, now);
        auto c = m_f.login(1);
        QCOMPARE(post(*c, 5).toInt(), 1);
        const QString backup =
            call(*c, QStringLiteral("BackUpAcc"), {folder(QStringLiteral("Bk"))}).toString();
        QCOMPARE(post(*c, 7).toInt(), 2);
        m_f.rows(correction);

        const auto restore = [&](const QString &agreed, QString *question, QString *asRead) {
            return restoreAgreeing(*c, backup, agreed, question, asRead);
        };
        QString question, asRead;
        QCOMPARE(restore(QString(), &question, &asRead), QString());
        QCOMPARE(question,
                 QStringLiteral("نسخه پشتيبان %1 از همين دوره مالي است، پيش از اصلاح عنوان يا "
                                "تاريخهاي آن: در نسخه پشتيبان دوره «test» (1405/01/01 تا 1405/12/29) "
                                "است و اكنون دوره %2 است.")
                     .arg(QFileInfo(backup).fileName(), now));
        QVERIFY(!asRead.isEmpty());
        QVERIFY(QDir(folder(QStringLiteral("Bk"))).entryList({QStringLiteral("AccRestored*")}).isEmpty());
        QCOMPARE(call(*c, QStringLiteral("GetMandeh"), {1001, 0}).toDouble(), 12.0);

        // Corrected again since the question: asked again, naming it as it is.
        m_f.rows(QStringLiteral("UPDATE info SET info = 'دوباره'"));
        QString again, asReadAgain;
        QCOMPARE(restore(asRead, &again, &asReadAgain), QString());
        QVERIFY2(again.contains(QStringLiteral("اكنون دوره «دوباره»")), qPrintable(again));
        QCOMPARE(call(*c, QStringLiteral("GetMandeh"), {1001, 0}).toDouble(), 12.0);

        QString none, noneAsRead;
        const QString safety = restore(asReadAgain, &none, &noneAsRead);
        QVERIFY2(QFileInfo(safety).isFile(), qPrintable(safety));
        QCOMPARE(none, QString());
        QCOMPARE(m_f.rows(QStringLiteral("SELECT info, StartDate, EndDate FROM info")),
                 (QList<QVariantList>{{QStringLiteral("test"), 14050101, 14051229}}));
        QCOMPARE(call(*c, QStringLiteral("GetMandeh"), {1001, 0}).toDouble(), 5.0);
    }

    // A backup edited outside the programs (a voucher row raised by 1,234)
    // is told, the voucher and the rule named, and replaces the period only
    // once the operator agreed after being told.
    void restoreOfBrokenBooks()
    {
        auto c = m_f.login(1);
        QCOMPARE(post(*c, 5).toInt(), 1);
        const QString backup =
            call(*c, QStringLiteral("BackUpAcc"), {folder(QStringLiteral("Bk"))}).toString();
        QCOMPARE(post(*c, 7).toInt(), 2);
        QCOMPARE(valueIn(backup, QStringLiteral("UPDATE AccDetail SET Cost = Cost + 1234 WHERE SanadNum = 1 "
                                                "AND RowNum = 1 RETURNING Cost"))
                     .toInt(),
                 1239);
        const auto restore = [&](const QString &agreed, QString *question, QString *asRead) {
            QVariantList a{backup, agreed, QString(), false, false};
            const QString safety = c->call(QStringLiteral("RestoreAcc"), a).toString();
            *asRead = a.at(1).toString();
            *question = a.at(2).toString();
            return safety;
        };
        QString question, asRead;
        QCOMPARE(restore(QString(), &question, &asRead), QString());
        QCOMPARE(question,
                 QStringLiteral("دفاتر نسخه پشتيبان %1 قواعد دفتر را نگه نمي دارد: سند شماره 1 تراز "
                                "نيست: جمع بدهكار و بستانكار آن 1,234 است، آيا با اين حال باز گردانده "
                                "شود؟")
                     .arg(QFileInfo(backup).fileName()));
        QVERIFY(QDir(folder(QStringLiteral("Bk"))).entryList({QStringLiteral("AccRestored*")}).isEmpty());
        QCOMPARE(call(*c, QStringLiteral("GetMandeh"), {1001, 0}).toDouble(), 12.0);

        QString none, noneAsRead;
        QVERIFY(!restore(asRead, &none, &noneAsRead).isEmpty());
        QCOMPARE(none, QString());
        QCOMPARE(call(*c, QStringLiteral("GetMandeh"), {1001, 0}).toDouble(), 1239.0);
    }

    // A backup file another account of the machine owns (it may have made
    // or changed it), or one without the period's identity, is restored only
    // once agreed: the first call writes nothing and asks, naming the owner
    // and what the file lacks; an agreement to the file as it was is asked
    // again once it changed; the call that carries the agreement restores.
    void restoreOfAForeignOrIdentitylessBackup_data()
    {
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<bool>("identityless");
        QTest::newRow("another account's file") << true << false;
        QTest::newRow("no period identity") << false << true;
        QTest::newRow("both") << true << true;
    }
    void restoreOfAForeignOrIdentitylessBackup()
    {
        QFETCH(bool, foreign);
        QFETCH(bool, identityless);
        const uid_t stranger = 65534;
        if (foreign && ::geteuid() != 0)
            QSKIP("giving a file to another account needs root");
        auto c = m_f.login(1);
        QCOMPARE(post(*c, 5).toInt(), 1);
        const QString backup =
            call(*c, QStringLiteral("BackUpAcc"), {folder(QStringLiteral("Bk"))}).toString();
        QCOMPARE(post(*c, 7).toInt(), 2);
        if (identityless) {
            PeriodDb db;
            QVERIFY(db.open(backup));
            QVERIFY(db.exec("UPDATE info SET PeriodID = NULL"));
        }
        if (foreign)
            QVERIFY(::chown(QFile::encodeName(backup).constData(), stranger, stranger) == 0);
        const auto restore = [&](const QString &agreed, QString *question, QString *asRead) {
            return restoreAgreeing(*c, backup, agreed, question, asRead);
        };
        QString question, asRead;
        QCOMPARE(restore(QString(), &question, &asRead), QString());
        const QString name = QFileInfo(backup).fileName();
        QStringList expected;
        if (foreign) {
            const struct passwd *account = ::getpwuid(stranger);
            expected << serverMessageText(
                ServerMessage::BackupOfAnotherAccount,
                {name, account ? QString::fromLocal8Bit(account->pw_name) : QString::number(stranger)});
        }
        if (identityless)
            expected << serverMessageText(ServerMessage::BackupWithoutIdentity,
                                          {name, QStringLiteral("«test» (1405/01/01 تا 1405/12/29)")});
        QCOMPARE(question, expected.join(QLatin1Char('\n')));
        QVERIFY(!asRead.isEmpty());
        QVERIFY(QDir(folder(QStringLiteral("Bk"))).entryList({QStringLiteral("AccRestored*")}).isEmpty());
        QCOMPARE(call(*c, QStringLiteral("GetMandeh"), {1001, 0}).toDouble(), 12.0);

        // Written again since the question: asked again.
        {
            PeriodDb db;
            QVERIFY(db.open(backup));
            QVERIFY(db.exec("CREATE TABLE Planted (x)"));
            QVERIFY(db.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        QString again, asReadAgain;
        QCOMPARE(restore(asRead, &again, &asReadAgain), QString());
        QCOMPARE(again, question);
        QVERIFY(asReadAgain != asRead);
        QCOMPARE(call(*c, QStringLiteral("GetMandeh"), {1001, 0}).toDouble(), 12.0);

        QString none, noneAsRead;
        const QString safety = restore(asReadAgain, &none, &noneAsRead);
        QVERIFY2(QFileInfo(safety).isFile(), qPrintable(safety));
        QCOMPARE(call(*c, QStringLiteral("GetMandeh"), {1001, 0}).toDouble(), 5.0);
    }

    // A backup without the period's identity (cleared by hand, or taken
    // before periods had one), restored once agreed, takes the identity of
    // the period it replaces: the safety copy the restore made and a backup
    // taken before it are still the period's own, and restore without a
    // question.
    void restoreKeepsThePeriodsIdentity_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::newRow("identity cleared") << "UPDATE info SET PeriodID = ''";
        QTest::newRow("from before identities") << "ALTER TABLE info DROP COLUMN PeriodID";
    }
    void restoreKeepsThePeriodsIdentity()
    {
        QFETCH(QString, clear);
        auto c = m_f.login(1);
        const QString identity = m_f.value(QStringLiteral("SELECT PeriodID FROM info")).toString();
        QCOMPARE(identity.size(), 36);
        QCOMPARE(post(*c, 5).toInt(), 1);
        const QString earlier =
            call(*c, QStringLiteral("BackUpAcc"), {folder(QStringLiteral("Earlier"))}).toString();
        QCOMPARE(post(*c, 7).toInt(), 2);
        const QString backup =
            call(*c, QStringLiteral("BackUpAcc"), {folder(QStringLiteral("Bk"))}).toString();
        {
            PeriodDb db;
            QVERIFY(db.open(backup));
            QVERIFY(db.exec(clear.toUtf8().constData()));
        }
        QCOMPARE(post(*c, 11).toInt(), 3);

        QString question, asRead;
        QCOMPARE(restoreAgreeing(*c, backup, QString(), &question, &asRead), QString());
        QVERIFY(question.contains(serverMessageText(
            ServerMessage::BackupWithoutIdentity,
            {QFileInfo(backup).fileName(), QStringLiteral("«test» (1405/01/01 تا 1405/12/29)")})));
        QString none, noneAsRead;
        const QString safety = restoreAgreeing(*c, backup, asRead, &none, &noneAsRead);
        QVERIFY2(QFileInfo(safety).isFile(), qPrintable(safety));
        QCOMPARE(none, QString());
        QCOMPARE(call(*c, QStringLiteral("GetMandeh"), {1001, 0}).toDouble(), 12.0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT PeriodID FROM info")).toString(), identity);

        // The way back: the safety copy, then the earlier backup, each the
        // period's own.
        for (const auto &[file, balance] : {std::pair{safety, 23.0}, std::pair{earlier, 5.0}}) {
            const QString again = restoreAgreeing(*c, file, QString(), &question, &asRead);
            QVERIFY2(QFileInfo(again).isFile(), qPrintable(file + QLatin1Char(' ') + question));
            QCOMPARE(question, QString());
            QCOMPARE(call(*c, QStringLiteral("GetMandeh"), {1001, 0}).toDouble(), balance);
            QCOMPARE(m_f.value(QStringLiteral("SELECT PeriodID FROM info")).toString(), identity);
        }
    }

    // A period file made before periods had an identity gets one when a
    // session first opens it, and keeps it; its backups carry it.
    void periodFromBeforeIdentities()
    {
        m_f.rows(QStringLiteral("ALTER TABLE info DROP COLUMN PeriodID"));
        QString identity;
        {
            auto c = m_f.login(1);
            identity = m_f.value(QStringLiteral("SELECT PeriodID FROM info")).toString();
            QCOMPARE(identity.size(), 36);
            const QString backup =
                call(*c, QStringLiteral("BackUpAcc"), {folder(QStringLiteral("Bk"))}).toString();
            QCOMPARE(valueIn(backup, QStringLiteral("SELECT PeriodID FROM info")).toString(), identity);
        }
        QVERIFY(m_f.waitForSessions());
        auto again = m_f.login(2);
        QCOMPARE(m_f.value(QStringLiteral("SELECT PeriodID FROM info")).toString(), identity);
    }

    // A restore answers whether the administrator's password changed with
    // it, and whether it is now empty, for the login that follows.
    void restoreTellsTheAdministratorsPassword_data()
    {
        QTest::addColumn<bool>("emptyAtBackup");
        QTest::addColumn<QString>("setSince");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("empty");
        QTest::newRow("unchanged") << false << QString() << false << false;
        QTest::newRow("set since the backup") << false << QStringLiteral("NEWPW") << true << false;
        QTest::newRow("none at the backup") << true << QStringLiteral("NEWPW") << true << true;
    }
    void restoreTellsTheAdministratorsPassword()
    {
        QFETCH(bool, emptyAtBackup);
        QFETCH(QString, setSince);
        QFETCH(bool, changed);
        QFETCH(bool, empty);
        auto c = m_f.login(1);
        if (emptyAtBackup)
            m_f.rows(QStringLiteral("UPDATE Operators SET Password = ? WHERE UserID = 1"),
                     {GetPassword1(QString(), QString())});
        const QString backup =
            call(*c, QStringLiteral("BackUpAcc"), {folder(QStringLiteral("Bk"))}).toString();
        if (!setSince.isEmpty())
            call(*c, QStringLiteral("SetPassword"), {1, setSince});
        QVariantList a{backup, QString(), QString(), false, false};
        QVERIFY(!c->call(QStringLiteral("RestoreAcc"), a).toString().isEmpty());
        QCOMPARE(a.at(3).toBool(), changed);
        QCOMPARE(a.at(4).toBool(), empty);
    }

    // A restore alone: the voucher posted after the backup is gone, the
    // safety copy keeps it, and the operator logs in again on the restored
    // data and goes on posting.
    void restoreBringsBackTheBackup()
    {
        auto c = m_f.login(1);
        QCOMPARE(post(*c, 100).toInt(), 1);
        // What a killed backup into the folder left goes before the next
        // backup there; a file that only looks alike stays.
        QVERIFY(QDir().mkpath(folder(QStringLiteral("Bk"))));
        const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef");
        const QString leftover = folder(QStringLiteral("Bk/BKDB14050315_9_5_0.db.tmp-")) + hex;
        const QString alike = folder(QStringLiteral("Bk/BKDB14050315_9_5_0.db.tmp-")) + hex.left(8);
        for (const QString &f : {leftover, leftover + QStringLiteral("-journal"), alike}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString backup =
            call(*c, QStringLiteral("BackUpAcc"), {folder(QStringLiteral("Bk"))}).toString();
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(!QFile::exists(leftover + QStringLiteral("-journal")));
        QVERIFY(QFile::exists(alike));
        QCOMPARE(post(*c, 7).toInt(), 2);

        QString safety;
        try {
            safety = call(*c, QStringLiteral("RestoreAcc"), {backup, QString(), QString(), false, false})
                         .toString();
        } catch (const ServerError &e) {
            QFAIL(qPrintable(e.message()));
        }
        QVERIFY2(QRegularExpression(QStringLiteral("^AccRestored14050315_\\d{1,2}_\\d{1,2}_\\d{1,2}\\.db$"))
                     .match(QFileInfo(safety).fileName())
                     .hasMatch(),
                 qPrintable(safety));
        QCOMPARE(QFileInfo(safety).absolutePath(), folder(QStringLiteral("Bk")));
        QCOMPARE(valueIn(safety, QStringLiteral("SELECT COUNT(*) FROM Account")).toInt(), 2);
        // The session reads the restored data at once.
        QCOMPARE(call(*c, QStringLiteral("GetMandeh"), {1001, 0}).toDouble(), 100.0);

        // The change of user: same mode, a new login, the restored data.
        call(*c, QStringLiteral("GotoBackUp"), {false});
        QCOMPARE(
            call(*c, QStringLiteral("Login"), {QStringLiteral("ADMIN"), QStringLiteral("secret")}).toInt(),
            1);
        QCOMPARE(call(*c, QStringLiteral("GetMandeh"), {1001, 0}).toDouble(), 100.0);
        QCOMPARE(post(*c, 9).toInt(), 2);
        c.reset();
        QVERIFY(m_f.waitForSessions());
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT SUM(Cost) FROM AccDetail WHERE MoienNo = 1001")).toLongLong(),
            109);
        QString error;
        QVERIFY2(isPeriodDatabase(m_f.dbPath(), &error), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TstBackup)
#include "tst_backup.moc"
