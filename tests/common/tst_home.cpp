/*
 * Checks Home. resolve takes the folder from a "--home" argument (given apart or after '='), then
 * from KORVALIS_HOME, then from XDG_DATA_HOME plus "/korvalis". setPath creates folders that only
 * their owner may use, and file finds existing names whatever their case.
 */
#include "common/core/home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using korvalis::Home;

class TstHome : public QObject
{
    Q_OBJECT
private slots:
    void resolveOrder()
    {
        qputenv("KORVALIS_HOME", "/tmp/k-env");
        QCOMPARE(Home::resolve({"prog", "--home", "/tmp/k-arg"}), QString("/tmp/k-arg"));
        QCOMPARE(Home::resolve({"prog", "--home=/tmp/k-eq"}), QString("/tmp/k-eq"));
        QCOMPARE(Home::resolve({"prog"}), QString("/tmp/k-env"));
        // Unsetting the variable lets resolve reach the XDG step.
        qunsetenv("KORVALIS_HOME");
        qputenv("XDG_DATA_HOME", "/tmp/xdg");
        QCOMPARE(Home::resolve({"prog"}), QString("/tmp/xdg/korvalis"));
    }

    void createsPrivateFoldersAndFindsNamesWithoutCase()
    {
        QTemporaryDir tmp;
        const QString root = tmp.path() + "/home";
        QVERIFY(Home::setPath(root));
        QCOMPARE(QFileInfo(root).permissions() & 0x0077, QFile::Permissions());
        const QString db = Home::dir("DB");
        QVERIFY(QFileInfo(db).isDir());
        QVERIFY(QDir(root).mkdir("Sound"));
        QFile wav(root + "/Sound/Bye.Wav");
        QVERIFY(wav.open(QIODevice::WriteOnly));
        wav.close();
        QCOMPARE(Home::file("sound/BYE.wav"), root + "/Sound/Bye.Wav");
        // A name with no match comes back as given, joined to the home.
        QCOMPARE(Home::file("Sound/Missing.wav"), root + "/Sound/Missing.wav");
    }

    void unwritableHomeFailsWithMessage()
    {
        QString err;
        // Nothing can be created under /proc, so setPath fails and its message names the path.
        QVERIFY(!Home::setPath("/proc/korvalis-cannot", &err));
        QVERIFY(err.contains("/proc/korvalis-cannot"));
    }
};

QTEST_GUILESS_MAIN(TstHome)
#include "tst_home.moc"
