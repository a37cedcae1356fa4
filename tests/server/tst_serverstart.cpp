// The server program's start on a home left by a server that was killed: no
// operator counts as connected, and the temporary copies of a killed backup,
// restore or new period are gone (only those). A start on a full disk says
// that the disk is full, and where, and a login is answered with it. A copy
// of a home works on its own books, its year end included; a data source
// outside the home is said at start. A second server on a served home, or
// a server on a home that lost its period file, does not start and says
// why, so does a second home whose period file is a hard link of a served
// one, and a home whose key or books another account owns. A start after a
// kill checks the period files whole. A restore onto a full or read-only
// disk says so. A home open to other accounts is closed at start; SIGTERM
// stops a server whose report never ends.

#include "common/core/home.h"
#include "platform/core/datasources.h"
#include "platform/core/handshake.h"
#include "platform/core/registry.h"
#include "platform/core/serverkey.h"
#include "platform/core/wire/client.h"
#include "server/db/refusals/refusal.h"
#include "server/session/serverstate.h"
#include "tests/support/ostravelprocess.h"
#include "tests/support/otherprogram.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"
#include "tests/support/smalldisk.h"

#include <QCborArray>
#include <QCborMap>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvalis;
using korvalis::test::serverMessage;

namespace {

const QString kPassword = QStringLiteral("start-1");
const QString kHex = QStringLiteral("0123456789abcdef0123456789abcdef");

} // namespace

class TstServerStart : public QObject
{
    Q_OBJECT

    // Starts the server on `home`; the port, 0 when it did not start (its
    // output then in *errors).
    static quint16 startServer(testing::OstravelProcess &p, const QString &home, QString *errors = nullptr)
    {
        QString error;
        const bool started = p.start(QStringLiteral(OSTRAVEL_PATH), home, &error);
        if (errors)
            *errors = error;
        return started ? p.port() : 0;
    }

    // Starts the server on `home` expecting it to refuse: true when it did
    // not start and ended with exit code 1; its output in *errors.
    static bool refusedStart(const QString &home, QString *errors)
    {
        testing::OstravelProcess server;
        if (startServer(server, home, errors) != 0)
            return false;
        if (server.process().state() != QProcess::NotRunning && !server.process().waitForFinished(30000))
            return false;
        *errors += QString::fromUtf8(server.process().readAllStandardError());
        return server.process().exitCode() == 1;
    }

    // Logs in as the administrator; the answer of Login (1, or -4 for an
    // operator counted as connected).
    int loginAdministrator(WireClient &c, quint16 port)
    {
        QString error;
        const QByteArray key = loadServerKey(serverKeyPath(), &error);
        if (key.isEmpty() || !c.connectToServer(QStringLiteral("127.0.0.1"), port, key, &error))
            return 0;
        QVariantList hello{kHandshakeValue};
        c.call(QStringLiteral("ExportAll"), hello);
        QVariantList login{QStringLiteral("ADMIN"), kPassword};
        return c.call(QStringLiteral("Login"), login).toInt();
    }

    // Every file of the folder with the hash of its content.
    static QStringList filesOf(const QString &folder)
    {
        QStringList out;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            out << QDir(folder).relativeFilePath(path) + QLatin1Char(' ') +
                       QString::fromLatin1(
                           QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
        }
        out.sort();
        return out;
    }

    // A voucher of two rows posted as the administrator; its number.
    int postVoucher(quint16 port)
    {
        WireClient c;
        if (loginAdministrator(c, port) != 1)
            return 0;
        return postOn(c);
    }

    // The same on a connection logged in already.
    static int postOn(WireClient &c)
    {
        QVariantList none;
        c.call(QStringLiteral("InitNewSanad"), none);
        QVariantList row1{1, -1, QStringLiteral("500"), 1001, 0, QStringLiteral("a")};
        c.call(QStringLiteral("AccDetailCatchAddRecord"), row1);
        QVariantList row2{2, -1, QStringLiteral("-500"), 1101, 0, QStringLiteral("b")};
        c.call(QStringLiteral("AccDetailCatchAddRecord"), row2);
        return c.call(QStringLiteral("SaveCatchSanad"), none).toInt();
    }

    // The home and every folder and file in it that other accounts have
    // any permission on, with its mode.
    static QStringList openToOthers(const QString &home)
    {
        QStringList open;
        QStringList paths{home};
        QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        for (const QString &path : paths) {
            struct stat st = {};
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISLNK(st.st_mode) &&
                (st.st_mode & 077) != 0)
                open << QStringLiteral("%1 %2").arg(path).arg(st.st_mode & 07777, 0, 8);
        }
        return open;
    }

    // Runs statements on a period file while no server has it open.
    static void onPeriodFile(const QString &file, const QStringList &statements)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("period"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const QString &st : statements)
                QVERIFY2(q.exec(st), qPrintable(st));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("period"));
    }

    // The first value a statement reads from a period file no server has open.
    static QVariant periodValue(const QString &file, const QString &statement)
    {
        QVariant value;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("read"));
            db.setDatabaseName(file);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(statement) && q.next())
                    value = q.value(0);
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("read"));
        return value;
    }

    static void touch(const QString &path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

private slots:
    // The administrator was logged in when the server was killed: the next
    // start does not count them as connected.
    void presenceMarksClearedAtStart()
    {
        QTemporaryDir home;
        QVERIFY(Home::setPath(home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        {
            testing::OstravelProcess server;
            const quint16 port = startServer(server, home.path());
            QVERIFY2(port != 0, "the server did not start");
            WireClient c;
            QCOMPARE(loginAdministrator(c, port), 1);
            server.process().kill();
            QVERIFY(server.process().waitForFinished(10000));
        }
        testing::OstravelProcess server;
        const quint16 port = startServer(server, home.path());
        QVERIFY2(port != 0, "the server did not start again");
        WireClient c;
        QCOMPARE(loginAdministrator(c, port), 1);
        server.process().terminate();
        QVERIFY(server.process().waitForFinished(10000));
    }

    // Whatever the server makes is its owner's alone from the moment it
    // exists: it runs with a umask of 077, and a backup into a folder it
    // makes leaves the folder and the copy to the owner alone.
    void serverMakesItsFilesItsOwnersAlone()
    {
        QTemporaryDir home;
        QTemporaryDir outside;
        QVERIFY(Home::setPath(home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        testing::OstravelProcess server;
        const quint16 port = startServer(server, home.path());
        QVERIFY2(port != 0, "the server did not start");
        QFile status(QStringLiteral("/proc/%1/status").arg(server.process().processId()));
        QVERIFY(status.open(QIODevice::ReadOnly));
        const QByteArray lines = status.readAll();
        QVERIFY2(lines.contains("\nUmask:\t0077\n"), lines.constData());
        WireClient c;
        QCOMPARE(loginAdministrator(c, port), 1);
        const QString folder = outside.path() + QStringLiteral("/پشتيبان");
        QVariantList args{folder};
        const QString backup = c.call(QStringLiteral("BackUpAcc"), args).toString();
        for (const auto &[path, mode] : {std::pair{folder, 0700}, std::pair{backup, 0600}}) {
            struct stat st = {};
            QVERIFY2(::stat(QFile::encodeName(path).constData(), &st) == 0, qPrintable(path));
            QCOMPARE(int(st.st_mode & 0777), mode);
        }
        server.process().terminate();
        QVERIFY(server.process().waitForFinished(10000));
    }

    // The copies a killed backup, restore or new period left go when the
    // server starts; files that only look alike stay.
    void leftoversRemovedAtStart()
    {
        QTemporaryDir home;
        QVERIFY(Home::setPath(home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        {
            testing::OstravelProcess server;
            QVERIFY(startServer(server, home.path()) != 0);
            server.process().terminate();
            QVERIFY(server.process().waitForFinished(10000));
        }
        const QString db = home.path() + QStringLiteral("/DB/");
        const QString bk = home.path() + QStringLiteral("/BK/");
        QVERIFY(QDir().mkpath(bk));
        const QStringList leftovers{
            db + QStringLiteral("KORVALIS1.db.restore.tmp-") + kHex,
            db + QStringLiteral("KORVALIS1.db.restore.tmp-") + kHex + QStringLiteral("-journal"),
            db + QStringLiteral("KORVALIS1.db.restore"),
            db + QStringLiteral(".new-period-Ab12cD"),
            db + QStringLiteral(".new-period-Ab12cD-journal"),
            bk + QStringLiteral("BKDB14050315_9_5_0.db.tmp-") + kHex,
            bk + QStringLiteral("BKDB14050315_9_5_0.db.tmp-") + kHex + QStringLiteral("-journal"),
            bk + QStringLiteral("AccRestored14050315_10_15_0.db.tmp-") + kHex,
        };
        const QStringList alike{
            bk + QStringLiteral("BKDB14050315_9_5_0.db"),
            bk + QStringLiteral("notes.db.tmp-") + kHex,
            bk + QStringLiteral("BKDB14050315_9_5_0.db.tmp-1234"),
            db + QStringLiteral(".new-period-Ab12cD7"),
            db + QStringLiteral("KORVALIS1.db.restored"),
        };
        for (const QString &f : leftovers + alike)
            touch(f);
        // The copy folder a killed restore left beside the backup it read,
        // outside the home, noted in the home while it was written; a noted
        // path that is no copy folder's is left alone.
        QTemporaryDir stick;
        const QString copyFolder =
            stick.filePath(QStringLiteral("AccRestored14050315_10_15_0.db.tmp-") + kHex);
        const QString notCopy = stick.filePath(QStringLiteral("mine"));
        QVERIFY(QDir().mkpath(copyFolder) && QDir().mkpath(notCopy));
        touch(copyFolder + QStringLiteral("/AccRestored14050315_10_15_0.db"));
        {
            QFile note(home.filePath(QStringLiteral("ostravel.copies")));
            QVERIFY(note.open(QIODevice::WriteOnly));
            note.write(QFile::encodeName(copyFolder) + '\n' + QFile::encodeName(notCopy) + '\n');
        }
        testing::OstravelProcess server;
        QVERIFY(startServer(server, home.path()) != 0);
        QVERIFY(!QFileInfo::exists(copyFolder));
        QVERIFY(QFileInfo(notCopy).isDir());
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("ostravel.copies"))));
        for (const QString &f : leftovers)
            QVERIFY2(!QFile::exists(f), qPrintable(f));
        for (const QString &f : alike)
            QVERIFY2(QFile::exists(f), qPrintable(f));
        QVERIFY(QFile::exists(db + QStringLiteral("KORVALIS1.db")));
        server.process().terminate();
        QVERIFY(server.process().waitForFinished(10000));
    }

    // odbc.ini names the period files inside the home relative to it: a
    // copy of the home (cp -a) posts into its own books, the original's stay
    // as they were.
    void copiedHomeWorksOnItsOwnBooks()
    {
        QTemporaryDir original, parent;
        const QString copy = parent.path() + QStringLiteral("/copy");
        QVERIFY(Home::setPath(original.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        {
            testing::OstravelProcess server;
            QVERIFY(startServer(server, original.path()) != 0);
            server.stop();
        }
        QFile ini(original.path() + QStringLiteral("/odbc.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QString lines = QString::fromUtf8(ini.readAll());
        QVERIFY2(lines.contains(QStringLiteral("DBQ=DB/KORVALIS1.db")), qPrintable(lines));
        QVERIFY2(!lines.contains(original.path()), qPrintable(lines));
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), original.path(), copy}), 0);
        const QStringList before = filesOf(original.path());

        QVERIFY(Home::setPath(copy));
        testing::OstravelProcess server;
        const quint16 port = startServer(server, copy);
        QVERIFY2(port != 0, "the server did not start on the copy");
        QVERIFY(postVoucher(port) > 0);
        server.stop();
        const QString errors = QString::fromUtf8(server.process().readAllStandardError());
        QVERIFY2(!errors.contains(QStringLiteral("outside the home")), qPrintable(errors));
        QCOMPARE(filesOf(original.path()), before);
        QVERIFY(filesOf(copy) != before);
        QCOMPARE(DataSources(copy + QStringLiteral("/odbc.ini")).dbq(DataSources::Main),
                 copy + QStringLiteral("/DB/KORVALIS1.db"));
    }

    // A next period made on a home, which names it by the path the server
    // gave; the home copied while the server is stopped: on the copy the
    // year end's steps find the copy's own next period (by its file name in
    // the copy's DB/), and the original stays as it was.
    void copiedHomeKeepsItsYearEnd()
    {
        QTemporaryDir original, parent;
        const QString copy = parent.path() + QStringLiteral("/copy");
        QVERIFY(Home::setPath(original.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        QString next;
        {
            testing::OstravelProcess server;
            const quint16 port = startServer(server, original.path());
            QVERIFY(port != 0);
            WireClient c;
            QCOMPARE(loginAdministrator(c, port), 1);
            next = test::makeNextPeriod(c);
            server.stop();
        }
        QVERIFY2(next.startsWith(original.path() + QStringLiteral("/DB/")), qPrintable(next));
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), original.path(), copy}), 0);
        const QStringList before = filesOf(original.path());
        const QString copiedNext = copy + QStringLiteral("/DB/") + QFileInfo(next).fileName();
        const QByteArray nextBefore = [&] {
            QFile f(copiedNext);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(!nextBefore.isEmpty());

        QVERIFY(Home::setPath(copy));
        testing::OstravelProcess server;
        const quint16 port = startServer(server, copy);
        QVERIFY(port != 0);
        WireClient c;
        QCOMPARE(loginAdministrator(c, port), 1);
        const QList<std::pair<QString, QVariantList>> steps = {{QStringLiteral("MovePrimaryData"), {}},
                                                               {QStringLiteral("MoveAccToNext"), {0.0, next}},
                                                               {QStringLiteral("MoveStoToNext"), {}}};
        for (const auto &[op, args] : steps) {
            QVariantList a = args;
            const QString refused = korvalis::test::serverMessage([&] { c.call(op, a); });
            QVERIFY2(refused.isEmpty(), qPrintable(op + QStringLiteral(": ") + refused));
        }
        server.stop();
        QCOMPARE(filesOf(original.path()), before);
        QFile f(copiedNext);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() != nextBefore);
    }

    // A second server started on a home that a server serves stops at once,
    // naming the one that runs (its process and port), and changes nothing
    // of the home; the first one serves on. The lock is the home folder's
    // own: removing the lock file (a user clearing a lock he believes stale)
    // or putting a link in its place takes nothing away from it, and a link
    // planted there before the start is never followed.
    void secondServerOnAServedHomeRefused_data()
    {
        QTest::addColumn<QString>("lockFile");
        QTest::newRow("lock file in place") << "kept";
        QTest::newRow("lock file removed") << "removed";
        QTest::newRow("lock file replaced by a link") << "link";
        QTest::newRow("link planted before the start") << "planted";
    }
    void secondServerOnAServedHomeRefused()
    {
        QFETCH(QString, lockFile);
        QTemporaryDir home;
        QTemporaryDir elsewhere;
        QVERIFY(Home::setPath(home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        const QString lock = home.filePath(QStringLiteral("ostravel.lock"));
        const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
        {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("untouched") == 9);
        }
        if (lockFile == u"planted")
            QVERIFY(QFile::link(victim, lock));
        testing::OstravelProcess first;
        const quint16 port = startServer(first, home.path());
        QVERIFY(port != 0);
        const qint64 pid = first.process().processId();
        QVERIFY(postVoucher(port) > 0);
        if (lockFile == u"removed" || lockFile == u"link")
            QVERIFY(QFile::remove(lock));
        if (lockFile == u"link")
            QVERIFY(QFile::link(victim, lock));
        const auto outsideTheLog = [&] {
            QStringList files = filesOf(home.path());
            files.removeIf([](const QString &line) { return line.startsWith(QLatin1String("ostravelErr")); });
            return files;
        };
        // The session has ended and its period let go (the WAL is gone).
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(home.path() + QStringLiteral("/DB/KORVALIS1.db-wal")),
                                 30000);
        const QStringList before = outsideTheLog();

        QString errors;
        QVERIFY2(refusedStart(home.path(), &errors), qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("Another ostravel (process %1)").arg(pid)) &&
                     errors.contains(QStringLiteral("on port %1").arg(port)) && errors.contains(home.path()),
                 qPrintable(errors));
        QCOMPARE(outsideTheLog(), before);
        QVERIFY(postVoucher(port) > 0);
        // Nothing was written through a link.
        QFile f(victim);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("untouched"));
        first.stop();

        // Once the first has stopped the home takes a server again.
        testing::OstravelProcess third;
        QVERIFY(startServer(third, home.path()) != 0);
    }

    // A second home whose DB folder is a link to a served home's DB folder
    // (or to a link to it) reaches the same period files: its server does
    // not start, naming the one that serves them and the real folder, and
    // the operator posting on the first posts on.
    void secondHomeLinkingTheBooksRefused()
    {
        QTemporaryDir home, second, links;
        QVERIFY(Home::setPath(home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        testing::OstravelProcess first;
        const quint16 port = startServer(first, home.path());
        QVERIFY(port != 0);
        QVERIFY(postVoucher(port) > 0);
        const QString books = QFileInfo(home.filePath(QStringLiteral("DB"))).canonicalFilePath();
        // Through two links: the lock is on the folder they lead to.
        QVERIFY(QFile::link(books, links.filePath(QStringLiteral("DB"))));
        QVERIFY(QFile::link(links.filePath(QStringLiteral("DB")), second.filePath(QStringLiteral("DB"))));

        QString errors;
        QVERIFY2(refusedStart(second.path(), &errors), qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("Another ostravel (process %1) serves the period files in %2")
                                     .arg(first.process().processId())
                                     .arg(books)),
                 qPrintable(errors));
        QVERIFY(postVoucher(port) > 0);
        first.stop();
        // Once the first has stopped the second home may serve them.
        testing::OstravelProcess other;
        QVERIFY(startServer(other, second.path()) != 0);
    }

    // A second home whose period file is a link to a served home's period
    // file reaches the same books by another path: its server does not
    // start, naming the one that serves them, the file and the link, and
    // the operator of the first posts on. The other way round as well: the
    // home whose file the link leads to is not served while the linking
    // home is.
    void secondHomeLinkingThePeriodFileRefused()
    {
        QTemporaryDir home, second;
        QVERIFY(Home::setPath(home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        const QString link = second.filePath(QStringLiteral("DB/KORVALIS1.db"));
        QString file;
        {
            testing::OstravelProcess first;
            const quint16 port = startServer(first, home.path());
            QVERIFY(port != 0);
            QVERIFY(postVoucher(port) > 0);
            file = QFileInfo(home.filePath(QStringLiteral("DB/KORVALIS1.db"))).canonicalFilePath();
            QVERIFY(QDir(second.path()).mkpath(QStringLiteral("DB")));
            QVERIFY(QFile::link(file, link));

            QString errors;
            QVERIFY2(refusedStart(second.path(), &errors), qPrintable(errors));
            QVERIFY2(errors.contains(QStringLiteral("Another ostravel (process %1) serves the period file %2 "
                                                    "(reached through %3, a link)")
                                         .arg(first.process().processId())
                                         .arg(file, link)),
                     qPrintable(errors));
            QVERIFY(postVoucher(port) > 0);
            first.stop();
        }

        testing::OstravelProcess linking;
        QVERIFY(startServer(linking, second.path()) != 0);
        QString errors;
        QVERIFY2(refusedStart(home.path(), &errors), qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("Another ostravel (process %1) serves the period files in %2")
                                     .arg(linking.process().processId())
                                     .arg(QFileInfo(file).absolutePath())),
                 qPrintable(errors));
    }

    // Two homes whose period files are hard links of one file: the second
    // server does not start, naming the process that serves the file and
    // the path it reaches it by; a running server whose data source is made
    // to name such a link refuses the login with the reason. The first
    // server's books stay whole and its own.
    void hardLinkedPeriodFileServedOnce()
    {
        QTemporaryDir home, second, third;
        QVERIFY(Home::setPath(home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        const QString file = home.filePath(QStringLiteral("DB/KORVALIS1.db"));
        testing::OstravelProcess first;
        const quint16 port = startServer(first, home.path());
        QVERIFY(port != 0);
        QVERIFY(postVoucher(port) > 0);
        const int vouchers = periodValue(file, QStringLiteral("SELECT COUNT(*) FROM Account")).toInt();

        QVERIFY(QDir(second.path()).mkpath(QStringLiteral("DB")));
        const QString link = second.filePath(QStringLiteral("DB/KORVALIS1.db"));
        QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
        QString errors;
        QVERIFY2(refusedStart(second.path(), &errors), qPrintable(errors));
        QVERIFY2(
            errors.contains(QStringLiteral("Another ostravel serves the period file %1 (it holds the lock "
                                           "of the file itself; open in process %2 (as %3)")
                                .arg(link)
                                .arg(first.process().processId())
                                .arg(QFileInfo(file).canonicalFilePath())),
            qPrintable(errors));

        // A server already serving a home of its own, its data source then
        // made to name a hard link of the first server's file.
        QVERIFY(Home::setPath(third.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        testing::OstravelProcess other;
        const quint16 otherPort = startServer(other, third.path());
        QVERIFY(otherPort != 0);
        const QString linked = third.filePath(QStringLiteral("DB/LINKED.db"));
        QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(linked).constData()), 0);
        QVERIFY(DataSources().setDbq(DataSources::Main, linked));
        WireClient c;
        const QString told = serverMessage([&] { loginAdministrator(c, otherPort); });
        QCOMPARE(told,
                 serverMessageText(ServerMessage::PeriodServedElsewhere, {QStringLiteral("LINKED.db")}));

        QVERIFY(Home::setPath(home.path()));
        QVERIFY(postVoucher(port) > 0);
        first.stop();
        QCOMPARE(periodValue(file, QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        QCOMPARE(periodValue(file, QStringLiteral("SELECT COUNT(*) FROM Account")).toInt(), vouchers + 1);
    }

    // A home whose key or books another account owns: the server does not
    // start, naming the file and the command that gives it back; nothing of
    // the home is used (the key is not read, no operator can log in).
    void otherAccountsFilesRefuseStart_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("server key") << "server.key";
        QTest::newRow("books") << "DB";
    }

    void otherAccountsFilesRefuseStart()
    {
        QFETCH(QString, entry);
        if (::geteuid() != 0)
            QSKIP("a file of another account is made only when the test runs as root");
        QTemporaryDir home;
        QVERIFY(Home::setPath(home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        {
            testing::OstravelProcess server;
            QVERIFY(startServer(server, home.path()) != 0);
            server.stop();
        }
        const QString path = home.filePath(entry);
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        QString errors;
        QVERIFY2(refusedStart(home.path(), &errors), qPrintable(errors));
        QVERIFY2(
            errors.contains(
                QStringLiteral("%1 belongs to another account of this machine (user id 65534)").arg(path)) &&
                errors.contains(
                    QStringLiteral("chown %1root '%2'")
                        .arg(entry == QLatin1String("DB") ? QStringLiteral("-R ") : QString(), path)),
            qPrintable(errors));
    }

    // A period file put back by hand from an older copy after a crash, the
    // WAL of the newer books still beside it: the server does not apply that
    // WAL (it keeps it aside and says so in its log) and serves the file as
    // it is. The WAL is judged with the file: by what ties it to the file
    // (the pages its index says a checkpoint copied into the file, the pages
    // of its previous generation left in it), then by SQLite's integrity
    // check, which compares every index with its table (a WAL whose pages
    // fit the older file's structure but name rows it lacks passes the
    // quick check). A file damaged in itself as well is not served: a login
    // is told that it is damaged.
    void olderCopyPutBackAfterACrash_data()
    {
        QTest::addColumn<QString>("newer");
        QTest::addColumn<QString>("caught");
        QTest::addColumn<bool>("damaged");
        // `newer`: what is written after the copy, as a killed server
        // leaves it; `caught`: what the log says of the WAL (empty: any
        // reason). A table made after the copy, written into the file, and
        // more rows of it left in the WAL:
        const QString bulk =
            QStringLiteral("CREATE TABLE Bulk (K INTEGER, Text TEXT); "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                           "INSERT INTO Bulk SELECT i % 7, hex(randomblob(250)) FROM n; ");
        QTest::newRow("older copy")
            << QString(bulk + "PRAGMA wal_checkpoint(TRUNCATE); INSERT INTO Bulk SELECT K, Text FROM Bulk;")
            << "" << false;
        QTest::newRow("older copy, damaged in itself")
            << QString(bulk + "PRAGMA wal_checkpoint(TRUNCATE); INSERT INTO Bulk SELECT K, Text FROM Bulk;")
            << "" << true;
        // The rows below change a table made before the copy, of 100 wide
        // rows (many pages) and an index (one page). A row added after the
        // copy and written into the file, then a row changed in the WAL: the
        // WAL's index page names the added row, which the copy lacks.
        QTest::newRow("an index naming a row the copy lacks")
            << "INSERT INTO Bulk VALUES (3, 'after the copy'); PRAGMA wal_checkpoint(TRUNCATE); "
               "UPDATE Bulk SET K = 3 WHERE rowid = 1;"
            << "wrong # of entries in index Bulk_K" << false;
        // Rows changed after the copy and written into the file, which the
        // WAL's pages do not touch again: applied to the copy they would
        // pass the integrity check with those changes lost.
        const QString changed = QStringLiteral(
            "UPDATE Bulk SET Text = 'after the copy' WHERE rowid <= 5; "
            "PRAGMA wal_checkpoint(TRUNCATE); UPDATE Bulk SET Text = 'later' WHERE rowid > 50; "
            "PRAGMA wal_checkpoint(PASSIVE);");
        QTest::newRow("pages a checkpoint copied into the file")
            << changed << "is not one the WAL's books had there" << false;
        QTest::newRow("the previous generation's pages")
            << QString(changed + "UPDATE Bulk SET K = 6 WHERE rowid = 1;")
            << "is not one the WAL's books had there" << false;
    }
    void olderCopyPutBackAfterACrash()
    {
        QFETCH(QString, newer);
        QFETCH(QString, caught);
        QFETCH(bool, damaged);
        QTemporaryDir home;
        QVERIFY(Home::setPath(home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        {
            testing::OstravelProcess server;
            const quint16 port = startServer(server, home.path());
            QVERIFY(port != 0);
            QVERIFY(postVoucher(port) > 0);
            server.stop();
        }
        const QString file = home.filePath(QStringLiteral("DB/KORVALIS1.db"));
        // Statements on the period file as a killed server leaves it: no
        // checkpoint when the connection closes, the WAL and its index kept.
        const auto asKilled = [&](const QString &sql) {
            sqlite3 *db = nullptr;
            if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
                SQLITE_OK)
                return QStringLiteral("cannot open");
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            char *message = nullptr;
            const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
            const QString error = rc == SQLITE_OK ? QString() : QString::fromUtf8(message);
            sqlite3_free(message);
            sqlite3_close_v2(db);
            return error;
        };
        if (!caught.isEmpty()) {
            QCOMPARE(asKilled(QStringLiteral(
                         "CREATE TABLE Bulk (K INTEGER, Text TEXT); CREATE INDEX Bulk_K ON Bulk (K); "
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                         "INSERT INTO Bulk SELECT i % 7, hex(randomblob(1000)) FROM n; "
                         "PRAGMA wal_checkpoint(TRUNCATE);")),
                     QString());
        }
        const QString older = file + QStringLiteral(".older");
        QVERIFY(QFile::copy(file, older));
        QCOMPARE(asKilled(newer), QString());
        QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() > 0);
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(older, file));
        if (damaged) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const QByteArray header = f.read(100);
            const int pageSize = (uchar(header.at(16)) << 8) | uchar(header.at(17));
            QVERIFY(f.seek(pageSize) && f.write(QByteArray(4 * pageSize, '\xff')) == 4 * pageSize);
        }
        if (caught.startsWith(QLatin1String("wrong"))) {
            // What the quick check lets through: the pair, copied, passes it.
            QTemporaryDir scratch;
            const QString pair = scratch.filePath(QStringLiteral("pair.db"));
            QVERIFY(QFile::copy(file, pair) &&
                    QFile::copy(file + QStringLiteral("-wal"), pair + QStringLiteral("-wal")));
            QCOMPARE(testing::column(pair, "PRAGMA quick_check"), QStringList{QStringLiteral("ok")});
        }

        testing::OstravelProcess server;
        const quint16 port = startServer(server, home.path());
        QVERIFY(port != 0);
        const QStringList aside =
            QDir(home.filePath(QStringLiteral("DB")))
                .entryList({QStringLiteral("KORVALIS1.db-wal.notapplied-*")}, QDir::Files);
        if (damaged) {
            WireClient c;
            QString error;
            QVERIFY(c.connectToServer(QStringLiteral("127.0.0.1"), port,
                                      loadServerKey(serverKeyPath(), &error), &error));
            QVariantList login{QStringLiteral("ADMIN"), kPassword};
            QCOMPARE(serverMessage([&] { c.call(QStringLiteral("Login"), login); }),
                     serverMessageText(ServerMessage::PeriodDamaged, {QStringLiteral("KORVALIS1.db")}));
            // The files stay as they were found, for whoever mends them.
            QVERIFY(QFileInfo::exists(file + QStringLiteral("-wal")));
            QVERIFY(aside.isEmpty());
            return;
        }
        QCOMPARE(aside.size(), 1);
        QVERIFY(postVoucher(port) > 0);
        server.stop();
        QCOMPARE(testing::column(file, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
        // The file as the copy had it: nothing of the newer books.
        QCOMPARE(testing::column(file, "SELECT count(*) FROM sqlite_master WHERE name = 'Bulk'"),
                 QStringList{caught.isEmpty() ? QStringLiteral("0") : QStringLiteral("1")});
        if (!caught.isEmpty())
            QCOMPARE(
                testing::column(file, "SELECT count(*) FROM Bulk WHERE Text IN ('after the copy', 'later')"),
                QStringList{QStringLiteral("0")});
        QFile log(home.filePath(QStringLiteral("ostravelErr.Txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY2(logged.contains(QStringLiteral("does not belong to it")) && logged.contains(aside.first()) &&
                     logged.contains(caught),
                 qPrintable(logged));
    }

    // After a kill, an older copy of the period file put back beside the
    // WAL the killed server left, then looked at with the sqlite3 shell
    // before the start: the shell applies that WAL and removes it, and the
    // file is damaged. The start after a stop that was not clean checks the
    // file whole though no WAL is beside it: a login is told it is damaged,
    // and nothing is posted into it. A clean stop leaves no such check.
    void damagedFileWithoutItsWalAfterAKill()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            QSKIP("the sqlite3 shell is not installed");
        QTemporaryDir home;
        QVERIFY(Home::setPath(home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        const QString file = home.filePath(QStringLiteral("DB/KORVALIS1.db"));
        const auto shell = [&](const QString &sql) {
            QProcess p;
            p.start(QStringLiteral("sqlite3"), {file, sql});
            return p.waitForFinished(30000) && p.exitCode() == 0;
        };
        {
            testing::OstravelProcess server;
            const quint16 port = startServer(server, home.path());
            QVERIFY(port != 0);
            QVERIFY(postVoucher(port) > 0);
            server.stop();
        }
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("ostravel.running"))));
        QVERIFY(shell(
            QStringLiteral("CREATE TABLE Bulk (K INTEGER, Text TEXT); CREATE INDEX Bulk_K ON Bulk (K); "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                           "INSERT INTO Bulk SELECT i % 7, hex(randomblob(1000)) FROM n;")));
        const QString older = file + QStringLiteral(".older");
        QVERIFY(QFile::copy(file, older));
        {
            testing::OstravelProcess server;
            const quint16 port = startServer(server, home.path());
            QVERIFY(port != 0);
            QVERIFY(postVoucher(port) > 0);
            // Rows of the newer books the killed server leaves in its WAL
            // (written by a connection as the server's are, no checkpoint).
            sqlite3 *db = nullptr;
            QCOMPARE(
                sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
                SQLITE_OK);
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            // The server may still be writing (its WAL's sync, a checkpoint).
            sqlite3_busy_timeout(db, 20000);
            QCOMPARE(sqlite3_exec(db,
                                  "INSERT INTO Bulk VALUES (3, 'after the copy'); "
                                  "PRAGMA wal_checkpoint(TRUNCATE); UPDATE Bulk SET K = 3 WHERE rowid = 1;",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            server.process().kill();
            QVERIFY(server.process().waitForFinished(10000));
            sqlite3_close_v2(db);
        }
        QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral("ostravel.running"))));
        QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() > 0);
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(older, file));
        // The administrator looks before starting the server again.
        QVERIFY(shell(QStringLiteral("SELECT count(*) FROM Account;")));
        QVERIFY(!QFileInfo::exists(file + QStringLiteral("-wal")));
        QVERIFY(testing::column(file, "PRAGMA integrity_check") != QStringList{QStringLiteral("ok")});
        const QByteArray damagedBytes = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        testing::OstravelProcess server;
        const quint16 port = startServer(server, home.path());
        QVERIFY(port != 0);
        WireClient c;
        QString error;
        QVERIFY(c.connectToServer(QStringLiteral("127.0.0.1"), port, loadServerKey(serverKeyPath(), &error),
                                  &error));
        QVariantList login{QStringLiteral("ADMIN"), kPassword};
        QCOMPARE(serverMessage([&] { c.call(QStringLiteral("Login"), login); }),
                 serverMessageText(ServerMessage::PeriodDamaged, {QStringLiteral("KORVALIS1.db")}));
        server.stop();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == damagedBytes);
        QFile log(home.filePath(QStringLiteral("ostravelErr.Txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(u"after a stop that was not clean"));
    }

    // A restore whose incoming copy meets a full or a read-only disk under
    // DB/: told as the server's disk, naming the folder, never as a backup
    // that cannot be opened nor as another program holding the period. The
    // period stays as it was and is served.
    void restoreOntoAFullOrReadOnlyDisk_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("full") << false;
        QTest::newRow("read-only") << true;
    }

    void restoreOntoAFullOrReadOnlyDisk()
    {
        QFETCH(bool, readOnly);
        QTemporaryDir home;
        QVERIFY(Home::setPath(home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        const QString books = home.filePath(QStringLiteral("DB"));
        std::optional<testing::SmallDisk> disk;
        if (!readOnly) {
            disk.emplace(books, 16 * 1024 * 1024);
            if (!disk->mounted())
                QSKIP(testing::SmallDisk::skipReason());
        }
        testing::OstravelProcess server;
        const quint16 port = startServer(server, home.path());
        QVERIFY(port != 0);
        QVERIFY(postVoucher(port) > 0);
        WireClient c;
        QCOMPARE(loginAdministrator(c, port), 1);
        QVariantList folder{home.filePath(QStringLiteral("BK"))};
        const QString backup = c.call(QStringLiteral("BackUpAcc"), folder).toString();
        QVERIFY(QFileInfo(backup).isFile());
        const QString file = books + QStringLiteral("/KORVALIS1.db");
        // The folder read-only through a mount of its own over it: the
        // server's open files stay writable, anything new there is refused.
        bool bound = false;
        const auto unbind = qScopeGuard([&] {
            if (bound)
                ::umount2(QFile::encodeName(books).constData(), MNT_DETACH);
        });
        if (readOnly) {
            const QByteArray native = QFile::encodeName(books);
            bound = ::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) == 0;
            if (!bound)
                QSKIP(testing::SmallDisk::skipReason());
            QVERIFY(::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                            nullptr) == 0);
        } else {
            QVERIFY(disk->fill());
        }
        QVariantList restore{backup, QString(), QString(), false, false};
        const QString told = serverMessage([&] { c.call(QStringLiteral("RestoreAcc"), restore); });
        QCOMPARE(told, serverMessageText(readOnly ? ServerMessage::RestoreDiskReadOnly
                                                  : ServerMessage::RestoreDiskFull,
                                         {QFileInfo(backup).fileName(), QStringLiteral("DB")}));
        if (readOnly) {
            QVERIFY(::umount2(QFile::encodeName(books).constData(), MNT_DETACH) == 0);
            bound = false;
        } else {
            QVERIFY(disk->makeRoom());
        }
        // Served as it was; the restore goes through once the disk takes it.
        QVERIFY(postOn(c) > 0);
        QVariantList retry{backup, QString(), QString(), false, false};
        QVERIFY(!c.call(QStringLiteral("RestoreAcc"), retry).toString().isEmpty());
        QVERIFY(QFileInfo(file).isFile());
        // The replaced file is let go of (its room given back), its lock too.
        const QString fds = QStringLiteral("/proc/%1/fd").arg(server.process().processId());
        for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            QVERIFY2(!QFile::symLinkTarget(fds + QLatin1Char('/') + fd).endsWith(u"(deleted)"),
                     qPrintable(fd));
    }

    // A home whose period file was deleted while the server was stopped: the
    // server does not start, says what is missing and where to restore it
    // (error output and error log), and makes no file in its place.
    void missingPeriodFileRefusesStart()
    {
        QTemporaryDir home;
        QVERIFY(Home::setPath(home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        {
            testing::OstravelProcess server;
            const quint16 port = startServer(server, home.path());
            QVERIFY(port != 0);
            QVERIFY(postVoucher(port) > 0);
            server.stop();
        }
        const QString period = home.path() + QStringLiteral("/DB/KORVALIS1.db");
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(period + suffix);
        QString errors;
        QVERIFY2(refusedStart(home.path(), &errors), qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("%1, named by the DBQ line").arg(period)) &&
                     errors.contains(QStringLiteral("is missing")) &&
                     errors.contains(QStringLiteral("the backups are in %1/BK").arg(home.path())),
                 qPrintable(errors));
        QVERIFY(!QFileInfo::exists(period));
        QVERIFY(
            QDir(home.path() + QStringLiteral("/DB")).entryList({QStringLiteral("KORVALIS*.db")}).isEmpty());
        QFile log(home.path() + QStringLiteral("/ostravelErr.Txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll())
                    .contains(QStringLiteral("%1, named by the DBQ line").arg(period)));
    }

    // An odbc.ini of an older version names the period by its absolute
    // path: it is still used, and a path outside the home is said at start,
    // on the error output and in the error log.
    void absolutePathOutsideTheHomeSaid()
    {
        QTemporaryDir original, other;
        QVERIFY(Home::setPath(original.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        {
            testing::OstravelProcess server;
            QVERIFY(startServer(server, original.path()) != 0);
            server.stop();
        }
        QCOMPARE(
            QProcess::execute(QStringLiteral("cp"),
                              {QStringLiteral("-a"), original.path() + QStringLiteral("/."), other.path()}),
            0);
        const QString originalPeriod = original.path() + QStringLiteral("/DB/KORVALIS1.db");
        QFile ini(other.path() + QStringLiteral("/odbc.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QStringLiteral("[KORVALIS]\nDBQ=%1\n\n[KorvalisBackUp]\nDBQ=%2/BK/KORVALIS.db\n")
                      .arg(originalPeriod, other.path())
                      .toUtf8());
        ini.close();
        const QStringList before = filesOf(original.path());

        QVERIFY(Home::setPath(other.path()));
        testing::OstravelProcess server;
        const quint16 port = startServer(server, other.path());
        QVERIFY2(port != 0, "the server did not start");
        QVERIFY(postVoucher(port) > 0);
        server.stop();
        const QString errors = QString::fromUtf8(server.process().readAllStandardError());
        const QString said = QStringLiteral("[KORVALIS] %1").arg(originalPeriod);
        QVERIFY2(errors.contains(said) && errors.contains(QStringLiteral("outside the home folder")),
                 qPrintable(errors));
        QVERIFY2(!errors.contains(QStringLiteral("[KorvalisBackUp]")), qPrintable(errors));
        QFile log(other.path() + QStringLiteral("/ostravelErr.Txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(said));
        // As before: the absolute path is the file the server works on.
        QVERIFY(filesOf(original.path()) != before);
    }

    // A first start on a disk without room says so, and where.
    void fullDiskSaidAsSuch()
    {
        QTemporaryDir home;
        testing::SmallDisk disk(home.path(), 256 * 1024);
        if (!disk.mounted())
            QSKIP(testing::SmallDisk::skipReason());
        QVERIFY(Home::setPath(home.path()));
        testing::OstravelProcess server;
        QString errors;
        const quint16 port = startServer(server, home.path(), &errors);
        server.stop();
        QCOMPARE(port, quint16(0));
        QVERIFY2(errors.contains(QStringLiteral("The disk holding %1/DB is full").arg(home.path())),
                 qPrintable(errors));
        QVERIFY2(!errors.contains(QStringLiteral("DBQ")), qPrintable(errors));
    }

    // A start on books whose disk filled up while the server was stopped:
    // the server starts and says that the disk is full, and where; a login
    // is answered with the full disk, in Persian and without a path; once
    // there is room a login goes through without a restart.
    void startOnAFullDisk()
    {
        QTemporaryDir home;
        testing::SmallDisk disk(home.path(), 16 * 1024 * 1024);
        if (!disk.mounted())
            QSKIP(testing::SmallDisk::skipReason());
        QVERIFY(Home::setPath(home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        {
            testing::OstravelProcess server;
            const quint16 port = startServer(server, home.path());
            QVERIFY2(port != 0, "the server did not start");
            QVERIFY(postVoucher(port) > 0);
        }
        QVERIFY(disk.fill());
        testing::OstravelProcess server;
        QString errors;
        const quint16 port = startServer(server, home.path(), &errors);
        QVERIFY2(port != 0, qPrintable(errors));
        WireClient refused;
        const QString answer = korvalis::test::serverMessage([&] { loginAdministrator(refused, port); });
        static const QRegularExpression latin(QStringLiteral("[A-Za-z/]"));
        QVERIFY2(answer.contains(QStringLiteral("روي ديسك سرويس دهنده جاي خالي نمانده است")) &&
                     !answer.contains(latin),
                 qPrintable(answer));

        QVERIFY(disk.makeRoom());
        WireClient admitted;
        QCOMPARE(loginAdministrator(admitted, port), 1);
        server.stop();
        const QString said = QString::fromUtf8(server.process().readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("The disk holding %1/DB is full").arg(home.path())),
                 qPrintable(said));
    }

    // A home opened to every account of the machine (a copy from a FAT
    // stick, chmod -R go+rwX) is closed again when the server starts: no
    // folder or file of it is left that another account could enter, read
    // or write. The start says so, and its error log names each change.
    void homeClosedToOthersAtStart()
    {
        QTemporaryDir home;
        QVERIFY(Home::setPath(home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        {
            testing::OstravelProcess server;
            QVERIFY(startServer(server, home.path()) != 0);
            server.stop();
        }
        QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/BK")));
        touch(home.path() + QStringLiteral("/BK/BKDB14050315_9_5_0.db"));
        // The books moved to another disk, the link in their place.
        QTemporaryDir disk;
        const QString books = disk.path() + QStringLiteral("/books");
        QVERIFY(QDir().rename(home.path() + QStringLiteral("/DB"), books));
        QVERIFY(QFile::link(books, home.path() + QStringLiteral("/DB")));
        for (const QString &tree : {home.path(), books})
            QCOMPARE(QProcess::execute(QStringLiteral("chmod"),
                                       {QStringLiteral("-R"), QStringLiteral("go+rwX"), tree}),
                     0);
        const QStringList opened = openToOthers(home.path());
        QVERIFY2(opened.size() >= 6, qPrintable(opened.join(QLatin1Char('\n'))));

        testing::OstravelProcess server;
        const quint16 port = startServer(server, home.path());
        QVERIFY(port != 0);
        const QStringList left = openToOthers(home.path()) + openToOthers(books);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
        WireClient c;
        QCOMPARE(loginAdministrator(c, port), 1);
        c.close();
        server.stop();
        const QString said = QString::fromUtf8(server.process().readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("open to other accounts")), qPrintable(said));
        QFile log(home.path() + QStringLiteral("/ostravelErr.Txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        for (const QString &file :
             {books + QStringLiteral("/KORVALIS1.db: "), home.path() + QStringLiteral("/server.key: "),
              home.path() + QStringLiteral("/BK: ")})
            QVERIFY2(logged.contains(QStringLiteral("Closed to other accounts: ") + file),
                     qPrintable(logged));
    }

    // A link planted in place of one of the server's own files (its error
    // log, its key) is not followed: the server does not start and names
    // it, and the file the link leads to is as it was: not emptied, not
    // written, not given another mode, not taken for the key.
    void linkedOwnFilesRefuseStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("error log") << "ostravelErr.Txt";
        QTest::newRow("server key") << "server.key";
    }

    void linkedOwnFilesRefuseStart()
    {
        QFETCH(QString, name);
        QTemporaryDir home, elsewhere;
        QVERIFY(Home::setPath(home.path()));
        {
            testing::OstravelProcess server;
            QVERIFY(startServer(server, home.path()) != 0);
            server.stop();
        }
        const QString victim = elsewhere.path() + QStringLiteral("/victim");
        const QByteArray before(32, 'v');
        {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        QVERIFY(QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                  QFile::ReadOther));
        const QString link = home.path() + QLatin1Char('/') + name;
        QFile::remove(link);
        QVERIFY(QFile::link(victim, link));

        QString errors;
        QVERIFY2(refusedStart(home.path(), &errors), qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("%1 is a symbolic link (to %2)").arg(link, victim)),
                 qPrintable(errors));
        QFile f(victim);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(f.permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::ReadGroup | QFile::ReadOther);
    }

    // SIGTERM stops a server whose client waits for a report that never
    // ends, within a few seconds: the running statement is stopped.
    void stopsPromptlyDuringAnEndlessReport()
    {
        QTemporaryDir home;
        QVERIFY(Home::setPath(home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        QVERIFY(Registry().writeInteger(ServerKeys::Server, ServerKeys::ReportSeconds, 3600));
        {
            testing::OstravelProcess server;
            QVERIFY(startServer(server, home.path()) != 0);
            server.stop();
        }
        onPeriodFile(
            home.path() + QStringLiteral("/DB/KORVALIS1.db"),
            {QStringLiteral("INSERT INTO Reports VALUES (300, 'WITH RECURSIVE r(n) AS (SELECT 1 UNION "
                            "ALL SELECT n + 1 FROM r) SELECT COUNT(*) AS N FROM r', 'x', '0')")});
        testing::OstravelProcess server;
        const quint16 port = startServer(server, home.path());
        QVERIFY(port != 0);
        WireClient c;
        QCOMPARE(loginAdministrator(c, port), 1);
        c.setTimeout(500);
        QCborMap fetch;
        fetch.insert(QLatin1String("t"), QLatin1String("fetch"));
        fetch.insert(QLatin1String("prov"), QLatin1String("RunReport"));
        QCborMap id;
        id.insert(QLatin1String("n"), QLatin1String("ReportID"));
        id.insert(QLatin1String("v"), 300);
        fetch.insert(QLatin1String("params"), QCborArray{id});
        // The client gives up waiting; its connection stays open.
        QVERIFY_THROWS_EXCEPTION(std::exception, c.request(fetch));
        server.process().terminate();
        QVERIFY2(server.process().waitForFinished(10000), "the server did not stop within 10 s of SIGTERM");
        QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
    }

    // SIGTERM while a posting waits for the period's write lock, which
    // another program holds (SQLite waits up to 20 s for it): the stop's
    // deadline ends the server within a few seconds all the same, and says
    // so; the vouchers acknowledged before are in the books.
    void stopsPromptlyWhileAPostingWaitsForALock()
    {
        QTemporaryDir home;
        QVERIFY(Home::setPath(home.path()));
        QVERIFY(Registry().writeString(ServerKeys::Server, ServerKeys::FirstAdminPassword, kPassword));
        testing::OstravelProcess server;
        const quint16 port = startServer(server, home.path());
        QVERIFY(port != 0);
        WireClient c;
        QCOMPARE(loginAdministrator(c, port), 1);
        QVariantList none;
        const auto catchVoucher = [&] {
            c.call(QStringLiteral("InitNewSanad"), none);
            QVariantList row1{1, -1, QStringLiteral("500"), 1001, 0, QStringLiteral("a")};
            c.call(QStringLiteral("AccDetailCatchAddRecord"), row1);
            QVariantList row2{2, -1, QStringLiteral("-500"), 1101, 0, QStringLiteral("b")};
            c.call(QStringLiteral("AccDetailCatchAddRecord"), row2);
        };
        catchVoucher();
        const int acknowledged = c.call(QStringLiteral("SaveCatchSanad"), none).toInt();
        QVERIFY(acknowledged > 0);
        catchVoucher();
        const QString period = home.path() + QStringLiteral("/DB/KORVALIS1.db");
        {
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(period);
            QVERIFY(other.open());
            QSqlQuery lock(other);
            QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
            // The posting waits for the lock; the client stops waiting.
            c.setTimeout(1000);
            QVERIFY_THROWS_EXCEPTION(std::exception, c.call(QStringLiteral("SaveCatchSanad"), none));
            QElapsedTimer took;
            took.start();
            server.process().terminate();
            QVERIFY2(server.process().waitForFinished(15000),
                     "the server did not end within 15 s of SIGTERM");
            QVERIFY2(took.elapsed() < 8000,
                     qPrintable(QStringLiteral("ended after %1 ms").arg(took.elapsed())));
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        const QString said = QString::fromUtf8(server.process().readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("did not finish stopping")), qPrintable(said));
        QCOMPARE(
            periodValue(period,
                        QStringLiteral("SELECT COUNT(*) FROM Account WHERE SanadNum = %1").arg(acknowledged))
                .toInt(),
            1);
    }
};

QTEST_GUILESS_MAIN(TstServerStart)
#include "tst_serverstart.moc"
