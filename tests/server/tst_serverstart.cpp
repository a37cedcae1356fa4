// The server program's start on a home left by a server that was killed: no
// operator counts as connected, and the temporary copies of a killed backup,
// restore or new period are gone (only those). A start on a full disk says
// that the disk is full, and where.

#include "common/core/home.h"
#include "platform/core/handshake.h"
#include "platform/core/registry.h"
#include "platform/core/serverkey.h"
#include "platform/core/wire/client.h"
#include "server/session/serverstate.h"
#include "tests/support/ostravelprocess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/mount.h>

using namespace korvalis;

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
        testing::OstravelProcess server;
        QVERIFY(startServer(server, home.path()) != 0);
        for (const QString &f : leftovers)
            QVERIFY2(!QFile::exists(f), qPrintable(f));
        for (const QString &f : alike)
            QVERIFY2(QFile::exists(f), qPrintable(f));
        QVERIFY(QFile::exists(db + QStringLiteral("KORVALIS1.db")));
        server.process().terminate();
        QVERIFY(server.process().waitForFinished(10000));
    }

    // A first start on a disk without room says so, and where.
    void fullDiskSaidAsSuch()
    {
        QTemporaryDir home;
        if (::mount("tmpfs", QFile::encodeName(home.path()).constData(), "tmpfs", 0, "size=256k") != 0)
            QSKIP("a small file system cannot be mounted here (needs the right to mount)");
        QVERIFY(Home::setPath(home.path()));
        testing::OstravelProcess server;
        QString errors;
        const quint16 port = startServer(server, home.path(), &errors);
        server.stop();
        ::umount(QFile::encodeName(home.path()).constData());
        QCOMPARE(port, quint16(0));
        QVERIFY2(errors.contains(QStringLiteral("The disk holding %1/DB is full").arg(home.path())),
                 qPrintable(errors));
        QVERIFY2(!errors.contains(QStringLiteral("DBQ")), qPrintable(errors));
    }
};

QTEST_GUILESS_MAIN(TstServerStart)
#include "tst_serverstart.moc"
