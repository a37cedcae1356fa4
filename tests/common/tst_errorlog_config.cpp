/*
 * Checks the error log and the config file under a temporary home that is set once for all tests.
 * startErrorLog creates or empties an owner-only log named after the program. AddException appends
 * each entry as UTF-8 ending in "\r\r\n", whole even when many threads write at once, and a log
 * that cannot be opened makes the start fail. ReadFromConfig and SaveToConfig keep keys by section
 * in Config.Ini, with a QObject overload keyed by objectName, and FindNextCDRom steps through the
 * disc mounts of a given list.
 */
#include "common/core/config.h"
#include "common/core/errorlog.h"
#include "common/core/files.h"
#include "common/core/home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <thread>
#include <vector>

using namespace korvalis;

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TstErrorLogConfig : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(Home::setPath(m_home.path()));
    }

    void startEmptiesTheLogNamedAfterTheProgram()
    {
        // The log is the program name plus "Err.Txt" in the home folder.
        const QString path = m_home.path() + "/ostravelErr.Txt";
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Stale entries from an earlier run, which the start must discard.
        old.write("entries of the last run\r\r\n");
        old.close();

        QVERIFY(startErrorLog("ostravel"));
        QCOMPARE(errorLogPath(), path);
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(QFileInfo(path).size(), 0);
        // 0x0077 masks the group and other bits, so only the owner may read the log.
        QCOMPARE(QFileInfo(path).permissions() & 0x0077, QFile::Permissions());
    }

    void entriesAreUtf8WithCrCrLf()
    {
        QVERIFY(startErrorLog("korvalis"));
        AddException("Access violation at address 0040");
        AddException(QString::fromUtf8("خطا در ثبت سند"));
        // An empty entry still writes its terminator, giving two in a row.
        AddException(QString());
        QCOMPARE(readAll(errorLogPath()), QByteArray("Access violation at address 0040\r\r\n") +
                                              QString::fromUtf8("خطا در ثبت سند").toUtf8() + "\r\r\n\r\r\n");
    }

    void concurrentAppendsKeepEveryEntryWhole()
    {
        QVERIFY(startErrorLog("ostravel"));
        constexpr int threads = 8;
        // 8 threads of 300 entries give 2400 entries of over 200 bytes each, so an interleaved
        // write would show as a split or merged line.
        constexpr int perThread = 300;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([t] {
                for (int i = 0; i < perThread; ++i)
                    AddException(QString::fromUtf8("نخ %1 خطای %2 ").arg(t).arg(i) +
                                 QString(200, QChar('x')));
            });
        }
        for (auto &w : workers)
            w.join();

        // Splitting on '\n' leaves each entry ending in "\r\r" and one empty piece after the last
        // terminator.
        QList<QByteArray> entries = readAll(errorLogPath()).split('\n');
        QCOMPARE(entries.takeLast(), QByteArray()); // after the last terminator
        QCOMPARE(entries.size(), threads * perThread);
        QSet<QString> seen;
        for (const QByteArray &e : entries) {
            QVERIFY(e.endsWith("\r\r"));
            const QString text = QString::fromUtf8(e.chopped(2));
            // An entry that ends in the 200 x's and has no '\r' inside had no other entry spliced
            // into it.
            QVERIFY2(text.endsWith(QString(200, QChar('x'))) && !text.contains('\r'), qPrintable(text));
            seen.insert(text);
        }
        // With 2400 pieces all distinct, no entry was lost or written twice.
        QCOMPARE(seen.size(), threads * perThread);
    }

    void unopenableLogLosesTheEntryQuietly()
    {
        QVERIFY(QDir(m_home.path()).mkdir("blockedErr.Txt")); // a folder where the file would be
        // The start fails, and AddException must then neither raise nor replace the folder;
        // errorLogPath still names it.
        QVERIFY(!startErrorLog("blocked"));
        AddException("lost");
        QVERIFY(QFileInfo(errorLogPath()).isDir());
    }

    void configDefaultsAndRoundTrip()
    {
        const QString ini = m_home.path() + "/Config.Ini";
        // Removed first so the read below sees no file and is shown not to create one.
        QFile::remove(ini);
        QCOMPARE(ReadFromConfig("Login", "LoginCount", "0"), QString("0")); // no file
        QVERIFY(!QFileInfo::exists(ini));

        SaveToConfig("Login", "LoginCount", "3");
        SaveToConfig("BarcodeForm", "BarcodeFontName", QString::fromUtf8("نازنین"));
        SaveToConfig("BarcodeForm", "BarcodeFontstyle", "1");
        QCOMPARE(configPath(), ini);
        QCOMPARE(ReadFromConfig("Login", "LoginCount", "0"), QString("3"));
        QCOMPARE(ReadFromConfig("BarcodeForm", "BarcodeFontName", "x"), QString::fromUtf8("نازنین"));
        // A key is found only in its own section.
        QCOMPARE(ReadFromConfig("BarcodeForm", "LoginCount", "d"), QString("d")); // other section
        QCOMPARE(ReadFromConfig("Login", "Missing", ""), QString());
        QVERIFY(readAll(ini).contains("[Login]"));
        QVERIFY(readAll(ini).contains("LoginCount=3"));

        // Saving again overwrites the value.
        SaveToConfig("Login", "LoginCount", "4");
        QCOMPARE(ReadFromConfig("Login", "LoginCount", "0"), QString("4"));
    }

    void configSectionIsTheObjectName()
    {
        // The section comes from objectName; windowTitle is set only to show that it is not used.
        QObject form;
        form.setObjectName("BarcodeForm");
        form.setProperty("windowTitle", QString::fromUtf8("چاپ بارکد"));
        SaveToConfig(form, "BarcodeFontsize", "12");
        QCOMPARE(ReadFromConfig("BarcodeForm", "BarcodeFontsize", "8"), QString("12"));
        QCOMPARE(ReadFromConfig(form, "BarcodeFontsize", "8"), QString("12"));
    }

    void findNextCDRom()
    {
        const QList<MountPoint> mounts = {
            {"/", "/dev/sda1", "ext4"},
            {"/media/ali/USB", "/dev/sdb1", "vfat"},
            {"/run/media/ali/DISC2", "/dev/sr1", "udf"},
            {"/media/ali/DISC1", "/dev/sr0", "iso9660"},
            {"/mnt/iso", "/dev/loop0", "iso9660"}, // not under /media
        };
        // DISC1 comes first although listed after DISC2, so the answer does not follow the list's
        // order. The ext4, vfat and /mnt entries are never returned, and each result ends in '/'.
        QCOMPARE(FindNextCDRom(QString(), mounts), QString("/media/ali/DISC1/"));
        QCOMPARE(FindNextCDRom("/media/ali/DISC1/", mounts), QString("/run/media/ali/DISC2/"));
        // The current mount is matched with or without its trailing '/', and after the last disc
        // the answer is empty.
        QCOMPARE(FindNextCDRom("/run/media/ali/DISC2", mounts), QString());
        QCOMPARE(FindNextCDRom(QString(), {}), QString());
        // GetApplicationPath is the home folder with a trailing '/'.
        QCOMPARE(GetApplicationPath(), m_home.path() + "/");
    }
};

QTEST_GUILESS_MAIN(TstErrorLogConfig)
#include "tst_errorlog_config.moc"
