/*
 * Checks the server key store: a key made on first use, readable only by its owner and never
 * replaced; plain loading that refuses a missing file or one of the wrong size; error text that
 * names a path that cannot be written; and a comparison that matches only whole equal keys.
 * Home::setPath runs first because serverKeyPath is expected to lie inside the home folder set
 * there.
 */
#include "common/core/home.h"
#include "platform/core/serverkey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TstServerKey : public QObject
{
    Q_OBJECT
private:
    // Every file of these tests lives here and goes when the test object is destroyed, so a second
    // key file in this folder stands for a fresh installation.
    QTemporaryDir m_tmp;

private slots:
    void createdOnceOwnerOnly()
    {
        QVERIFY(korvalis::Home::setPath(m_tmp.path() + "/home"));
        const QString file = korvalis::serverKeyPath();
        QCOMPARE(file, m_tmp.path() + "/home/server.key");
        QString error;
        const QByteArray key = korvalis::loadOrCreateServerKey(file, &error);
        QVERIFY2(!key.isEmpty(), qPrintable(error));
        QCOMPARE(key.size(), korvalis::kServerKeySize);
        QCOMPARE(QFileInfo(file).size(), qint64(korvalis::kServerKeySize));
        // 0x0077 covers the group and other bits of QFile::Permissions, so an empty result means
        // only the owner may read or write the key.
        QCOMPARE(QFileInfo(file).permissions() & 0x0077, QFile::Permissions());
        // The file exists by now, so this call must load it rather than create one; equal bytes
        // show the first key was kept.
        QCOMPARE(korvalis::loadOrCreateServerKey(file), key); // never replaced
        QCOMPARE(korvalis::loadServerKey(file), key);
        // No temporary file is left beside it.
        QCOMPARE(QDir(m_tmp.path() + "/home").entryList(QDir::Files), QStringList{"server.key"});
        // Another installation gets another key.
        QVERIFY(korvalis::loadOrCreateServerKey(m_tmp.path() + "/other.key") != key);
    }

    void failuresAreReported_data()
    {
        QTest::addColumn<QByteArray>("stored"); // empty: no file
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("message");
        QTest::newRow("client, no file") << QByteArray() << false << "Cannot read";
        // Neither 5 nor 40 bytes is the key size. The short file goes to loadOrCreate and the long
        // one to plain load; both must be reported as damaged, and the later size check shows
        // loadOrCreate did not overwrite the file.
        QTest::newRow("server, short file") << QByteArray(5, 'x') << true << "damaged";
        QTest::newRow("client, long file") << QByteArray(40, 'x') << false << "damaged";
    }

    void failuresAreReported()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, create);
        QFETCH(QString, message);
        // The data tag names the file, so each row gets its own path in the shared folder and
        // never sees another row's file.
        const QString file = m_tmp.path() + "/" + QTest::currentDataTag() + ".key";
        if (!stored.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(stored);
        }
        QString error;
        const QByteArray key =
            create ? korvalis::loadOrCreateServerKey(file, &error) : korvalis::loadServerKey(file, &error);
        QVERIFY(key.isEmpty());
        QVERIFY2(error.contains(message), qPrintable(error));
        QCOMPARE(QFileInfo(file).size(), qint64(stored.size())); // a damaged key is left as it is
    }

    void unwritableFolder()
    {
        QString error;
        // No folder can be made under /proc, so creating the key must fail, and the error must
        // name the full path it tried.
        QVERIFY(korvalis::loadOrCreateServerKey("/proc/korvalis/server.key", &error).isEmpty());
        QVERIFY(error.contains("/proc/korvalis/server.key"));
    }

    // Only keys of equal length with equal bytes match: a shared prefix or one different last byte
    // is not enough.
    void sameKeyComparesWholeKeys()
    {
        QVERIFY(korvalis::sameKey("abc", "abc"));
        QVERIFY(!korvalis::sameKey("abc", "abd"));
        QVERIFY(!korvalis::sameKey("abc", "ab"));
        QVERIFY(!korvalis::sameKey(QByteArray(), QByteArray(32, '\0')));
    }
};

QTEST_GUILESS_MAIN(TstServerKey)
#include "tst_serverkey.moc"
