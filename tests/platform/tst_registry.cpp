/*
 * Tests a Registry that keeps string, integer and boolean values under backslash-separated keys in
 * an ini file, read back with a default and an optional ok flag. Each slot builds Registry objects
 * on its own file inside the one temporary directory m_tmp. homeRegistryLivesInHome checks where a
 * default-constructed Registry puts its file once Home's path is set. roundTrip writes through one
 * object and reads through a fresh one on the same file, so the value must come from the file and
 * not from the writer's memory. The last slot has several threads, some with their own objects and
 * two sharing one, write at once and then counts every value.
 */
#include "common/core/home.h"
#include "platform/core/registry.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <thread>
#include <vector>

using korvalis::Registry;

namespace {
const QString kInfo = QStringLiteral("Korvalis\\Info");
const QString kOther = QStringLiteral("Korvalis\\Other");
} // namespace

class TstRegistry : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object, so every slot shares one directory; distinct file names
    // keep one slot's values out of another's.
    QTemporaryDir m_tmp;
    QString path(const char *name) const { return m_tmp.path() + QLatin1Char('/') + QLatin1String(name); }

private slots:
    void homeRegistryLivesInHome()
    {
        QVERIFY(korvalis::Home::setPath(m_tmp.path() + "/home"));
        Registry reg;
        QCOMPARE(reg.file(), m_tmp.path() + "/home/registry.ini");
        QVERIFY(reg.writeBool(kInfo, "Sound", false));
        // The mask 0x0077 covers every group and other permission bit, so the file must be open to
        // its owner alone.
        QCOMPARE(QFileInfo(reg.file()).permissions() & 0x0077, QFile::Permissions());
    }

    void missingReadsAsDefault()
    {
        Registry reg(path("missing.ini"));
        bool ok = true;
        QCOMPARE(reg.readString(kOther, "defaultAcc", "none", &ok), QString("none"));
        // The flag is cleared when the default is returned, even though the caller set it to true.
        QVERIFY(!ok);
        QCOMPARE(reg.readInteger(kOther, "N2", 3, &ok), 3);
        QVERIFY(!ok);
        QCOMPARE(reg.readBool(kInfo, "Sound", true), true);
        QVERIFY(!reg.keyExists(kInfo));
        QVERIFY(!QFileInfo::exists(reg.file())); // reading creates nothing
        // A key that exists but lacks the value reads as the default too.
        QVERIFY(reg.writeInteger(kOther, "N1", 1));
        QCOMPARE(reg.readInteger(kOther, "N2", 3, &ok), 3);
        QVERIFY(!ok);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text") << "s" << QVariant("C:/data/KORVALIS1.db");
        QTest::newRow("text with comma and quotes") << "s" << QVariant("a, \"b\"; c=d");
        QTest::newRow("persian") << "s" << QVariant(QString::fromUtf8("ريال ايران، تومان"));
        QTest::newRow("empty text") << "s" << QVariant(QString(""));
        QTest::newRow("negative int") << "i" << QVariant(-47211);
        QTest::newRow("int max") << "i" << QVariant(2147483647);
        QTest::newRow("true") << "b" << QVariant(true);
        QTest::newRow("false") << "b" << QVariant(false);
    }

    void roundTrip()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, value);
        const QString file = path("roundtrip.ini");
        Registry writer(file);
        bool ok = false;
        if (kind == "s") {
            QVERIFY(writer.writeString(kInfo, "Value", value.toString()));
            QCOMPARE(Registry(file).readString(kInfo, "Value", "x", &ok), value.toString());
        } else if (kind == "i") {
            QVERIFY(writer.writeInteger(kInfo, "Value", value.toInt()));
            // The default 7 differs from every written integer, so falling back to the default
            // cannot pass.
            QCOMPARE(Registry(file).readInteger(kInfo, "Value", 7, &ok), value.toInt());
        } else {
            QVERIFY(writer.writeBool(kInfo, "Value", value.toBool()));
            // The default is the opposite of the written value, so a read that fell back to the
            // default fails the comparison.
            QCOMPARE(Registry(file).readBool(kInfo, "Value", !value.toBool(), &ok), value.toBool());
        }
        QVERIFY(ok);
    }

    void persianTextIsStoredAsUtf8()
    {
        const QString file = path("utf8.ini");
        const QString text = QString::fromUtf8("فروشگاه مرکزی");
        QVERIFY(Registry(file).writeString(QStringLiteral("Korvalis\\Factor"), "FirstRow", text));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Searching the raw bytes requires the Persian text to appear as literal UTF-8, not
        // escaped.
        QVERIFY(f.readAll().contains(text.toUtf8()));
    }

    void namesIgnoreCase()
    {
        Registry reg(path("case.ini"));
        QVERIFY(reg.writeBool(kInfo, "Alarm", true));
        QVERIFY(reg.writeBool("korvalis\\INFO", "alarm", false)); // the same value
        // The first spelling, "Alarm", is kept after a write under another case.
        QCOMPARE(reg.valueNames(kInfo), QStringList{"Alarm"});
        // A forward slash and a backslash name the same key.
        QCOMPARE(reg.readBool("KORVALIS/info", "ALARM", true), false);
        QVERIFY(reg.keyExists("KORVALIS\\info"));
    }

    void keysAndValueRemoval()
    {
        Registry reg(path("keys.ini"));
        QVERIFY(!reg.keyExists(kInfo));
        QVERIFY(reg.createKey(kInfo));
        QVERIFY(reg.keyExists(kInfo));
        // Creating Korvalis\Info makes its parent Korvalis exist too.
        QVERIFY(reg.keyExists("Korvalis"));
        QVERIFY(!reg.keyExists(kOther));
        QVERIFY(reg.valueNames(kInfo).isEmpty());
        QVERIFY(!reg.valueExists(kInfo, ".key"));

        QVERIFY(reg.writeInteger(kInfo, "A", 1));
        QVERIFY(reg.writeInteger(kInfo, "B", 2));
        QCOMPARE(reg.valueNames(kInfo), (QStringList{"A", "B"}));
        // "a" removes "A" because value names ignore case.
        QVERIFY(reg.deleteValue(kInfo, "a"));
        QVERIFY(!reg.valueExists(kInfo, "A"));
        QVERIFY(reg.deleteValue(kInfo, "B"));
        // Deleting a name that was never written still reports success.
        QVERIFY(reg.deleteValue(kInfo, "NotThere"));
        // A key whose last value was deleted still exists.
        QVERIFY(reg.keyExists(kInfo));
        QVERIFY(reg.valueNames(kInfo).isEmpty());
    }

    void unreadableValuesReadAsDefault_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("integer");
        QTest::addColumn<bool>("intOk");
        QTest::addColumn<bool>("boolean");
        QTest::addColumn<bool>("boolOk");
        QTest::newRow("text") << "abc" << 9 << false << true << false;
        QTest::newRow("one") << "1" << 1 << true << true << true;
        QTest::newRow("zero") << "0" << 0 << true << false << true;
        QTest::newRow("minus one") << "-1" << -1 << true << true << true;
        QTest::newRow("true") << "True" << 9 << false << true << true;
        // 99999999999 is above the int maximum 2147483647, so the integer read falls back to 9
        // with ok false, while the boolean read takes it as true with ok true.
        QTest::newRow("too big") << "99999999999" << 9 << false << true << true;
    }

    void unreadableValuesReadAsDefault()
    {
        QFETCH(QString, stored);
        Registry reg(path("types.ini"));
        QVERIFY(reg.writeString(kOther, "V", stored));
        bool ok = false;
        QTEST(reg.readInteger(kOther, "V", 9, &ok), "integer");
        QTEST(ok, "intOk");
        QTEST(reg.readBool(kOther, "V", true, &ok), "boolean");
        QTEST(ok, "boolOk");
    }

    void serverPort()
    {
        Registry reg(path("port.ini"));
        // With no ServerPort stored, the setting reads 47211.
        QCOMPARE(korvalis::serverPortSetting(reg), quint16(47211));
        QVERIFY(reg.writeInteger(kOther, "ServerPort", 50123));
        QCOMPARE(korvalis::serverPortSetting(reg), quint16(50123));
        QVERIFY(reg.writeInteger(kOther, "ServerPort", 70000));
        // 70000 is above 65535, the largest quint16, so the setting falls back to 47211, as it
        // does for 0 below.
        QCOMPARE(korvalis::serverPortSetting(reg), quint16(47211));
        QVERIFY(reg.writeInteger(kOther, "ServerPort", 0));
        QCOMPARE(korvalis::serverPortSetting(reg), quint16(47211));
    }

    // Session threads read and write the same file at once; no write is lost.
    void concurrentWritersLoseNothing()
    {
        const QString file = path("threads.ini");
        constexpr int threads = 8;
        constexpr int writes = 40;
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            // Each thread writes 40 names of its own, T<t>_<i>, holding t*1000+i (thread 3's
            // eighth write stores 3007), and reads an earlier name, i/2, between writes.
            pool.emplace_back([file, t] {
                Registry reg(file); // one object per thread ...
                for (int i = 0; i < writes; ++i) {
                    reg.writeInteger(kOther, QStringLiteral("T%1_%2").arg(t).arg(i), t * 1000 + i);
                    reg.readInteger(kOther, QStringLiteral("T%1_%2").arg(t).arg(i / 2));
                }
            });
        }
        Registry shared(file); // ... and one shared by several
        for (int t = 0; t < 2; ++t) {
            // Captured by reference, so two threads call the same Registry object at once.
            pool.emplace_back([&shared, t] {
                for (int i = 0; i < writes; ++i)
                    shared.writeString(kInfo, QStringLiteral("S%1_%2").arg(t).arg(i),
                                       QString::fromUtf8("مقدار"));
            });
        }
        for (auto &th : pool)
            th.join();
        Registry check(file);
        // 8 threads × 40 writes gives 320 names under Other and 2 × 40 gives 80 under Info; any
        // write lost to the others would leave fewer.
        QCOMPARE(check.valueNames(kOther).size(), threads * writes);
        QCOMPARE(check.valueNames(kInfo).size(), 2 * writes);
        for (int t = 0; t < threads; ++t) {
            for (int i = 0; i < writes; ++i)
                QCOMPARE(check.readInteger(kOther, QStringLiteral("T%1_%2").arg(t).arg(i), -1), t * 1000 + i);
        }
    }
};

QTEST_GUILESS_MAIN(TstRegistry)
#include "tst_registry.moc"
