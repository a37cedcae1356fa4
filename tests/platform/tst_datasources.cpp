/*
 * Tests the data sources kept in an odbc.ini file, each section naming one database by its DBQ
 * line. A DataSources object is bound to one file, either given or taken from the home set by
 * Home::setPath, and reads or rewrites it on each call. The cases cover absent files, owner-only
 * permissions, paths stored relative to the file's folder, edits that keep foreign lines, how
 * setPeriodInUse moves the Veltraxon4 books, refused values and concurrent writers. All cases
 * share one temporary folder, so each uses its own file name or subfolder.
 */
#include "common/core/home.h"
#include "platform/core/datasources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <thread>
#include <vector>

using korvalis::DataSources;

class TstDataSources : public QObject
{
    Q_OBJECT
private:
    // Removed with the test object; files from earlier cases stay until then.
    QTemporaryDir m_tmp;
    QString path(const char *name) const { return m_tmp.path() + QLatin1Char('/') + QLatin1String(name); }

    // Returns an empty array when the file cannot be opened, so a file that was never written
    // compares equal to QByteArray().
    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // A file that does not exist reads as no sections rather than as an error.
    void missingSourceIsEmpty()
    {
        DataSources ds(path("none.ini"));
        QVERIFY(!ds.exists(DataSources::Main));
        QCOMPARE(ds.dbq(DataSources::Main), QString());
    }

    void setAndReadOwnerOnly()
    {
        // Sets the home for the whole process, so later default-constructed DataSources objects
        // use this folder too.
        QVERIFY(korvalis::Home::setPath(m_tmp.path() + "/home"));
        DataSources ds;
        QCOMPARE(ds.file(), m_tmp.path() + "/home/odbc.ini");
        const QString db = QString::fromUtf8("/srv/داده ها/KORVALIS 1.db");
        QString error;
        QVERIFY2(ds.setDbq(DataSources::Main, db, &error), qPrintable(error));
        QVERIFY(ds.setDbq(DataSources::BackUp, "/srv/BK/KORVALIS.db"));
        // QFile's group and other bits are 0x0070 and 0x0007, so an empty result means only the
        // owner has any access.
        QCOMPARE(QFileInfo(ds.file()).permissions() & 0x0077, QFile::Permissions());
        // A fresh object rereads the file, and the lowercase name still finds the [KORVALIS]
        // section.
        QCOMPARE(DataSources().dbq("korvalis"), db); // names ignore case
        QCOMPARE(DataSources().dbq(DataSources::BackUp), QString("/srv/BK/KORVALIS.db"));
        // Sections are written in the order they were first set, each as a header and a DBQ line,
        // with a blank line between sections.
        QCOMPARE(contents(ds.file()), (QString::fromUtf8("[KORVALIS]\nDBQ=") + db +
                                       "\n\n[KorvalisBackUp]\nDBQ=/srv/BK/KORVALIS.db\n")
                                          .toUtf8());
    }

    // A file inside the folder of odbc.ini is written relative to it and
    // read back absolute; one outside stays absolute and is listed as such,
    // as is a relative path that climbs out.
    void insideTheFolderIsRelative()
    {
        const QString dir = m_tmp.path() + "/rel";
        QVERIFY(QDir().mkpath(dir));
        DataSources ds(dir + "/odbc.ini");
        // The "../DB" detour is resolved before the path is made relative, giving
        // "DB/KORVALIS2.db".
        QVERIFY(ds.setDbq(DataSources::Main, dir + "/DB/../DB/KORVALIS2.db"));
        QVERIFY(ds.setDbq(DataSources::BackUp, dir + "-other/BK/KORVALIS.db"));
        // A relative value is stored as given; resolved against dir it climbs to m_tmp/elsewhere,
        // so it is listed as outside.
        QVERIFY(ds.setDbq(DataSources::Phone, "../elsewhere/Teldrum.db"));
        QCOMPARE(contents(ds.file()),
                 QByteArray("[KORVALIS]\nDBQ=DB/KORVALIS2.db\n\n[KorvalisBackUp]\nDBQ=") +
                     (dir + "-other/BK/KORVALIS.db").toUtf8() + "\n\n[IVR]\nDBQ=../elsewhere/Teldrum.db\n");
        // Reading turns the stored relative path back into an absolute one under the file's
        // folder.
        QCOMPARE(ds.dbq(DataSources::Main), dir + "/DB/KORVALIS2.db");
        QCOMPARE(ds.outsideFolder(), QStringList({"[KorvalisBackUp] " + dir + "-other/BK/KORVALIS.db",
                                                  "[IVR] " + m_tmp.path() + "/elsewhere/Teldrum.db"}));
    }

    // A file kept by hand or by unixODBC tools keeps its other lines.
    void updateKeepsTheRestOfTheFile()
    {
        const QString file = path("kept.ini");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Mixes CRLF and LF line ends, a lowercase section name and a "dbq = " key with spaces.
        f.write("; data sources\r\n[ivr]\r\nDriver = SQLite3\r\ndbq = /old/Teldrum.db\r\n\r\n"
                "[Veltraxon4]\nDriver=SQLite3\n");
        f.close();
        DataSources ds(file);
        QCOMPARE(ds.dbq(DataSources::Phone), QString("/old/Teldrum.db"));
        QVERIFY(ds.setDbq(DataSources::Phone, "/new/Teldrum.db"));
        QVERIFY(ds.setDbq(DataSources::Veltraxon, "/v/V4.db"));
        // Each line ending becomes LF and the old dbq line becomes DBQ= in place, while
        // Veltraxon4, which had no DBQ, gets one at the end of its section.
        QCOMPARE(contents(file), QByteArray("; data sources\n[ivr]\nDriver = SQLite3\nDBQ=/new/Teldrum.db\n\n"
                                            "[Veltraxon4]\nDriver=SQLite3\nDBQ=/v/V4.db\n"));
    }

    // The telephone program's books follow the period in use unless they
    // were pointed elsewhere by hand; every other line stays.
    void periodInUseCarriesTheBooks_data()
    {
        // An empty "before" means the case starts with no file at all.
        QTest::addColumn<QByteArray>("before"); // odbc.ini; empty: no file
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("a new home")
            << QByteArray()
            << QByteArray("[KORVALIS]\nDBQ=DB/KORVALIS2.db\n\n[Veltraxon4]\nDBQ=DB/KORVALIS2.db\n");
        QTest::newRow("the books named the period before")
            << QByteArray(
                   "[KORVALIS]\nDBQ=DB/KORVALIS1.db\n[Veltraxon4]\nDriver=SQLite3\nDBQ=DB/KORVALIS1.db\n")
            << QByteArray(
                   "[KORVALIS]\nDBQ=DB/KORVALIS2.db\n[Veltraxon4]\nDriver=SQLite3\nDBQ=DB/KORVALIS2.db\n");
        // The placeholder is replaced with the case's folder, so the books point at the previous
        // period's file through a different path.
        QTest::newRow("the same file written another way")
            << QByteArray("[KORVALIS]\nDBQ=DB/KORVALIS1.db\n[Veltraxon4]\nDBQ=%1/DB/../DB/KORVALIS1.db\n")
            << QByteArray("[KORVALIS]\nDBQ=DB/KORVALIS2.db\n[Veltraxon4]\nDBQ=DB/KORVALIS2.db\n");
        QTest::newRow("a section without its DBQ")
            << QByteArray("[KORVALIS]\nDBQ=DB/KORVALIS1.db\n[Veltraxon4]\nDriver=SQLite3\n")
            << QByteArray(
                   "[KORVALIS]\nDBQ=DB/KORVALIS2.db\n[Veltraxon4]\nDriver=SQLite3\nDBQ=DB/KORVALIS2.db\n");
        QTest::newRow("books named by hand stay")
            << QByteArray("[KORVALIS]\nDBQ=DB/KORVALIS1.db\n[Veltraxon4]\nDBQ=/srv/old/KORVALIS1.db\n")
            << QByteArray("[KORVALIS]\nDBQ=DB/KORVALIS2.db\n[Veltraxon4]\nDBQ=/srv/old/KORVALIS1.db\n");
        // With no [KORVALIS] section there is no previous period to compare against, so the
        // hand-set books stay and [KORVALIS] is appended.
        QTest::newRow("books named by hand before any period")
            << QByteArray("[Veltraxon4]\nDBQ=/srv/old/KORVALIS1.db\n")
            << QByteArray("[Veltraxon4]\nDBQ=/srv/old/KORVALIS1.db\n\n[KORVALIS]\nDBQ=DB/KORVALIS2.db\n");
    }

    void periodInUseCarriesTheBooks()
    {
        QFETCH(QByteArray, before);
        // The data tag names the folder, so each row starts with its own odbc.ini.
        const QString dir = m_tmp.path() + "/" + QTest::currentDataTag();
        QVERIFY(QDir().mkpath(dir));
        const QString file = dir + "/odbc.ini";
        if (!before.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QString::fromUtf8(before).replace(QStringLiteral("%1"), dir).toUtf8());
        }
        QString error;
        // The new period is given as an absolute path and is stored relative to the file's folder.
        QVERIFY2(DataSources(file).setPeriodInUse(dir + "/DB/KORVALIS2.db", &error), qPrintable(error));
        QTEST(contents(file), "after");
    }

    void refusesValuesThatBreakTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("dbq");
        // A line break would inject a second [KORVALIS] section that overrides the first.
        QTest::newRow("line break in path") << "KORVALIS"
                                            << "/a.db\n[KORVALIS]\nDBQ=/evil.db";
        QTest::newRow("carriage return") << "KORVALIS"
                                         << "/a.db\r";
        QTest::newRow("bracket in name") << "X]"
                                         << "/a.db";
        // A name of one space counts as empty.
        QTest::newRow("empty name") << " "
                                    << "/a.db";
    }

    void refusesValuesThatBreakTheFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, dbq);
        DataSources ds(path("refused.ini"));
        QString error;
        QVERIFY(!ds.setDbq(name, dbq, &error));
        QVERIFY(!error.isEmpty());
        // A refused value fails before anything is written, so the file is never created.
        QVERIFY(!QFileInfo::exists(ds.file()));
    }

    // Each thread owns its own DataSources on the same file and sets only its own section. A
    // thread that wrote back a copy read before another thread's write would lose that section, so
    // every name must end with its 25th value.
    void concurrentWritersLoseNothing()
    {
        const QString file = path("threads.ini");
        const QStringList names{DataSources::Main, DataSources::BackUp, DataSources::Veltraxon,
                                DataSources::Phone};
        std::vector<std::thread> pool;
        for (const QString &name : names) {
            pool.emplace_back([file, name] {
                DataSources ds(file);
                for (int i = 0; i < 25; ++i)
                    ds.setDbq(name, QStringLiteral("/db/%1-%2.db").arg(name).arg(i));
            });
        }
        for (auto &th : pool)
            th.join();
        DataSources ds(file);
        for (const QString &name : names)
            QCOMPARE(ds.dbq(name), QStringLiteral("/db/%1-24.db").arg(name));
    }
};

QTEST_GUILESS_MAIN(TstDataSources)
#include "tst_datasources.moc"
