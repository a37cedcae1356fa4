// Fiscal periods over the socket: new period files from the template, the
// list of period files, switching a session to another period, the default
// period, and the paths a client may name.

#include "common/core/password.h"
#include "platform/core/registry.h"
#include "server/session/menurights.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

#include <QCborArray>
#include <QCborMap>
#include <QDir>

using namespace korvalis;
using namespace korvalis::test;

class TstFiscalPeriods : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    static QString dbDir() { return Home::dir(QStringLiteral("DB")); }

    // Rows of one statement on any file.
    static QList<QVariantList> rowsOf(const QString &file, const QString &sql)
    {
        PeriodDb db;
        QString error;
        if (!db.open(file, &error))
            qFatal("open: %s", qPrintable(error));
        QSqlQuery q(db.database());
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        QList<QVariantList> result;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row.append(q.value(i));
            result.append(row);
        }
        return result;
    }

    // A new period made by the administrator; its path.
    QString newPeriod(WireClient &c, const QString &title, int start, int end)
    {
        QVariantList a{title, QString(), start, end};
        if (!c.call(QStringLiteral("NewAcc"), a).toBool())
            qFatal("NewAcc failed");
        return a.at(1).toString();
    }

    void removePeriodFiles(const QStringList &names)
    {
        for (const QString &n : names) {
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(dbDir() + QLatin1Char('/') + n + QLatin1String(suffix));
        }
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(3, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }

    void init()
    {
        QVERIFY(m_f.freshDb());
        // Operator 3 is no administrator.
        m_f.rows(
            QStringLiteral("INSERT INTO AccessLevel (AccessLevel, Access1, Access2) VALUES (2, '', '')"));
        m_f.rows(QStringLiteral("UPDATE Operators SET AccessLevel = 2 WHERE UserID = 3"));
    }
    void cleanup()
    {
        QVERIFY(m_f.waitForSessions());
        Registry().deleteValue(QStringLiteral("Korvalis\\Other"), QStringLiteral("defaultAcc"));
        removePeriodFiles({QStringLiteral("KORVALIS2.db"), QStringLiteral("KORVALIS3.db"),
                           QStringLiteral("korvalis7.db"), QStringLiteral("KORVALIS9.db"),
                           QStringLiteral("Archive.db")});
    }

    void newPeriodFromTemplate()
    {
        auto c = m_f.login(1);
        // KORVALIS1.db and the fixture's KORVALIS10x.db are taken.
        const QString second = newPeriod(*c, QStringLiteral("سال 1406"), 14060101, 14061229);
        QCOMPARE(second, dbDir() + QStringLiteral("/KORVALIS2.db"));
        QCOMPARE(rowsOf(second, QStringLiteral("SELECT info, StartDate, EndDate, NextAcc FROM info")),
                 (QList<QVariantList>{{QStringLiteral("سال 1406"), 14060101, 14061229, QString()}}));
        // A copy of the template: the fixed chart, no voucher but the
        // opening voucher's header (voucher 1, kept for the carry-over); the operators
        // of the period it follows (nextPeriodKeepsTheOperators). A period
        // of its own: an identity of its own.
        QCOMPARE(rowsOf(second, QStringLiteral("SELECT COUNT(*) FROM Coll WHERE Coll IN (10, 11, 15, 17)")),
                 (QList<QVariantList>{{4}}));
        QCOMPARE(rowsOf(second, QStringLiteral("SELECT UserID, NicName FROM Operators ORDER BY UserID")),
                 m_f.rows(QStringLiteral("SELECT UserID, NicName FROM Operators ORDER BY UserID")));
        QCOMPARE(rowsOf(second, QStringLiteral("SELECT SanadNum, UserID FROM Account")),
                 (QList<QVariantList>{{1, 1}}));
        QCOMPARE(rowsOf(second, QStringLiteral("SELECT COUNT(*) FROM AccDetail")),
                 (QList<QVariantList>{{0}}));
        const QVariant identity =
            rowsOf(second, QStringLiteral("SELECT PeriodID FROM info")).value(0).value(0);
        QCOMPARE(identity.toString().size(), 36);
        QVERIFY(identity != m_f.value(QStringLiteral("SELECT PeriodID FROM info")));

        // The period names it as its next one; with that link dropped, the
        // lowest free number, also when an earlier one was removed.
        QCOMPARE(m_f.value(QStringLiteral("SELECT NextAcc FROM info")).toString(), second);
        m_f.rows(QStringLiteral("UPDATE info SET NextAcc = ''"));
        QCOMPARE(newPeriod(*c, QStringLiteral("b"), 14070101, 14071229),
                 dbDir() + QStringLiteral("/KORVALIS3.db"));
        removePeriodFiles({QStringLiteral("KORVALIS2.db")});
        m_f.rows(QStringLiteral("UPDATE info SET NextAcc = ''"));
        QCOMPARE(newPeriod(*c, QStringLiteral("c"), 14080101, 14081229),
                 dbDir() + QStringLiteral("/KORVALIS2.db"));
        QCOMPARE(rowsOf(second, QStringLiteral("SELECT info FROM info")),
                 (QList<QVariantList>{{QStringLiteral("c")}}));
    }

    // The next period opens to the operators of the period it follows, with
    // their passwords and levels (a level's storages and hidden accounts
    // with it), nobody counted as present: the year end's calls as the
    // period menu sends them, then logins from new connections. The
    // administrator's password is never left empty where one side has one:
    // the template's stays when the period's is empty.
    void nextPeriodKeepsTheOperators_data()
    {
        QTest::addColumn<QString>("password"); // operator 1's; empty: none (the template's is "secret")
        QTest::addColumn<QString>("kept");     // what operator 1 logs in with in the next period
        QTest::newRow("a password set") << QStringLiteral("NEW1") << QStringLiteral("NEW1");
        QTest::newRow("none in the period") << QString() << QStringLiteral("secret");
    }
    void nextPeriodKeepsTheOperators()
    {
        QFETCH(QString, password);
        QFETCH(QString, kept);
        m_f.rows(QStringLiteral("UPDATE AccessLevel SET AccessName = 'فروش', Access1 = '00220023' "
                                "WHERE AccessLevel = 2"));
        m_f.rows(QStringLiteral("INSERT INTO StorageAccess (AccessLevel, StorageNo) VALUES (2, 1), (2, 3)"));
        m_f.rows(QStringLiteral("INSERT INTO MoienAccess (AccessLevel, Moien) VALUES (2, 1001)"));
        m_f.rows(QStringLiteral("UPDATE AccessLevel SET AccessName = 'مديران' WHERE AccessLevel = 1"));
        auto c = m_f.login(1);
        if (password.isEmpty())
            m_f.rows(QStringLiteral("UPDATE Operators SET Password = ? WHERE UserID = 1"),
                     {GetPassword1(QString(), QString())});
        else
            call(*c, QStringLiteral("SetPassword"), {1, password});
        // Operator 3 is working in the period.
        auto three = m_f.login(3);
        const QString old = m_f.dbPath();
        const QString next = newPeriod(*c, QStringLiteral("سال 1406"), 14060101, 14061229);
        call(*c, QStringLiteral("SetActiveAcc"), {next});
        QCOMPARE(DataSources().dbq(DataSources::Main), next);

        for (const char *table : {"AccessLevel", "StorageAccess", "MoienAccess"})
            QCOMPARE(rowsOf(next, QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QLatin1String(table))),
                     rowsOf(old, QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QLatin1String(table))));
        const QString operators = QStringLiteral(
            "SELECT UserID, NicName, FirstName, LastName, AccessLevel, Password FROM Operators "
            "WHERE UserID > 1 ORDER BY UserID");
        QCOMPARE(rowsOf(next, operators), rowsOf(old, operators));
        QCOMPARE(rowsOf(next, QStringLiteral("SELECT COUNT(*) FROM Operators WHERE Connected <> 0")),
                 (QList<QVariantList>{{0}}));

        // The login's answer from a new connection, and the period it works in.
        const auto loginAnew = [&](const QString &user, const QString &typed) {
            auto n = m_f.connect();
            QVariantList a{user, typed};
            const int id = n->call(QStringLiteral("Login"), a).toInt();
            if (id > 0 && call(*n, QStringLiteral("GetActiveAcc")).toString() != next)
                return 0;
            return id;
        };
        QCOMPARE(loginAnew(QStringLiteral("admin"), QString()), -1);
        QCOMPARE(loginAnew(QStringLiteral("admin"), kept), 1);
        QCOMPARE(loginAnew(QStringLiteral("OP3"), QStringLiteral("PW3")), 3);
        three.reset();
    }

    void newPeriodNeedsAdministrator()
    {
        auto c = m_f.login(3);
        QVariantList a{QStringLiteral("x"), QString(), 14060101, 14061229};
        QCOMPARE(serverDetail([&] { c->call(QStringLiteral("NewAcc"), a); }), menuRightRefusal());
        QVERIFY(!QFileInfo::exists(dbDir() + QStringLiteral("/KORVALIS2.db")));
    }

    // A period that could never be logged into is not made: dates that name
    // no day, or an end before the start.
    void newPeriodWithImpossibleDates_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("end before start") << 14060101 << 14050601;
        QTest::newRow("no dates") << 0 << 0;
        QTest::newRow("Esfand 30 of a common year") << 14040101 << 14041230;
        QTest::newRow("Mehr 31") << 14050731 << 14060630;
    }
    void newPeriodWithImpossibleDates()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        auto c = m_f.login(1);
        QVariantList a{QStringLiteral("x"), QString(), start, end};
        QCOMPARE(serverMessage([&] { c->call(QStringLiteral("NewAcc"), a); }),
                 QStringLiteral("تاريخ را صحيح وارد نمايد"));
        QVERIFY(!QFileInfo::exists(dbDir() + QStringLiteral("/KORVALIS2.db")));
    }

    void periodList()
    {
        auto c = m_f.login(1);
        const QString second = newPeriod(*c, QStringLiteral("دوم"), 14060101, 14061229);
        QVERIFY(QFile::copy(second, dbDir() + QStringLiteral("/korvalis7.db")));
        // A file that is no database is listed without a title.
        QFile bad(dbDir() + QStringLiteral("/KORVALIS9.db"));
        QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write("not a database") > 0);
        bad.close();
        // Files of other names are not period files.
        QVERIFY(QFile::copy(second, dbDir() + QStringLiteral("/Archive.db")));

        call(*c, QStringLiteral("LoadInfo"));
        QCborMap r;
        r.insert(QLatin1String("t"), QLatin1String("fetch"));
        r.insert(QLatin1String("prov"), QLatin1String("InfoDSP"));
        r.insert(QLatin1String("params"), QCborArray());
        QList<QStringList> listed;
        for (const QCborValue row : c->request(r).value(QLatin1String("rows")).toArray())
            listed.append(
                {QFileInfo(row.toArray().at(0).toString()).fileName(), row.toArray().at(1).toString()});
        // By serial number; the fixture's own periods (KORVALIS101.db, ...)
        // come last.
        QCOMPARE(listed.mid(0, 4),
                 (QList<QStringList>{{QStringLiteral("KORVALIS1.db"), QStringLiteral("test")},
                                     {QStringLiteral("KORVALIS2.db"), QStringLiteral("دوم")},
                                     {QStringLiteral("korvalis7.db"), QStringLiteral("دوم")},
                                     {QStringLiteral("KORVALIS9.db"), QString()}}));
        QVERIFY(listed.contains(QStringList{QFileInfo(m_f.dbPath()).fileName(), QStringLiteral("test")}));
        for (const QStringList &entry : listed.mid(4))
            QVERIFY2(entry.at(0).startsWith(QLatin1String("KORVALIS1")) && entry.at(0).size() == 14,
                     qPrintable(entry.at(0)));
    }

    void switchActivePeriod()
    {
        auto a = m_f.login(1);
        auto b = m_f.login(2);
        const QString old = m_f.dbPath();
        QCOMPARE(call(*a, QStringLiteral("GetActiveAcc")).toString(), old);
        const QString next = newPeriod(*a, QStringLiteral("next"), 14060101, 14061229);

        // An empty text changes nothing: still logged in, same period.
        call(*a, QStringLiteral("SetActiveAcc"), {QString()});
        QCOMPARE(call(*a, QStringLiteral("GetActiveAcc")).toString(), old);

        call(*a, QStringLiteral("SetActiveAcc"), {next});
        // The operator is logged out and marked so in the old period.
        QCOMPARE(serverDetail([&] { call(*a, QStringLiteral("GetActiveAcc")); }),
                 QStringLiteral("Not logged in"));
        QCOMPARE(m_f.value(QStringLiteral("SELECT Connected FROM Operators WHERE UserID = 1")).toInt(), 0);
        // The other session still has the old file open: it is not compacted.
        QVERIFY(!QFileInfo::exists(old + QStringLiteral("BK")));
        QVariantList login{QStringLiteral("ADMIN"), QStringLiteral("secret")};
        QCOMPARE(a->call(QStringLiteral("Login"), login).toInt(), 1);
        QCOMPARE(call(*a, QStringLiteral("GetActiveAcc")).toString(), next);
        // Sessions that start later open it; the other session stays.
        QCOMPARE(DataSources().dbq(DataSources::Main), next);
        QCOMPARE(call(*b, QStringLiteral("GetActiveAcc")).toString(), old);

        // Each session posts into its own period.
        m_f.scratchRow(2, 1, 1001, 0, 10, QStringLiteral("old"));
        m_f.scratchRow(2, 2, 1101, 0, -10, QStringLiteral("old"));
        call(*b, QStringLiteral("SaveTrashSanad"));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account")).toInt(), 1);
        QCOMPARE(rowsOf(next, QStringLiteral("SELECT COUNT(*) FROM Account WHERE SanadNum > 1")),
                 (QList<QVariantList>{{0}}));
        QCOMPARE(rowsOf(next, QStringLiteral("SELECT Connected FROM Operators WHERE UserID = 1")),
                 (QList<QVariantList>{{1}}));
    }

    void switchRefusesOtherPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("other folder")
            << QStringLiteral("%home/KORVALIS2.db") << QStringLiteral("it lies in another folder");
        QTest::newRow("other name") << QStringLiteral("%db/Archive.db")
                                    << QStringLiteral(
                                           "the name is not KORVALIS followed by a number and .db");
        QTest::newRow("missing file")
            << QStringLiteral("%db/KORVALIS3.db") << QStringLiteral("the file does not exist");
        QTest::newRow("climbing out")
            << QStringLiteral("%db/../KORVALIS2.db") << QStringLiteral("it lies in another folder");
    }
    void switchRefusesOtherPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QFile::remove(Home::path() + QStringLiteral("/KORVALIS2.db"));
        QVERIFY(QFile::copy(m_f.dbPath(), Home::path() + QStringLiteral("/KORVALIS2.db")));
        QVERIFY(QFile::copy(m_f.dbPath(), dbDir() + QStringLiteral("/Archive.db")));
        path.replace(QStringLiteral("%home"), Home::path()).replace(QStringLiteral("%db"), dbDir());

        auto c = m_f.login(2);
        for (const QString &op : {QStringLiteral("SetActiveAcc"), QStringLiteral("SetDefaultAcc")}) {
            const QString message = serverDetail([&] { call(*c, op, {path}); });
            QVERIFY2(message.endsWith(reason), qPrintable(message));
        }
        // Nothing changed: still logged in, same period, no default.
        QCOMPARE(call(*c, QStringLiteral("GetActiveAcc")).toString(), m_f.dbPath());
        QCOMPARE(call(*c, QStringLiteral("GetDefaultAcc")).toString(), QString());
        QCOMPARE(DataSources().dbq(DataSources::Main), m_f.dbPath());
    }

    void defaultPeriod()
    {
        auto a = m_f.login(1);
        QCOMPARE(call(*a, QStringLiteral("GetDefaultAcc")).toString(), QString());
        const QString next = newPeriod(*a, QStringLiteral("next"), 14060101, 14061229);
        // Any operator sets it, by a bare file name too.
        auto b = m_f.login(3);
        call(*b, QStringLiteral("SetDefaultAcc"), {QStringLiteral("korvalis2.DB")});
        QCOMPARE(call(*a, QStringLiteral("GetDefaultAcc")).toString(), next);

        // A new session starts on the default period.
        auto c = m_f.connect();
        QVariantList login{QStringLiteral("ADMIN"), QStringLiteral("secret")};
        QCOMPARE(c->call(QStringLiteral("Login"), login).toInt(), 1);
        QCOMPARE(call(*c, QStringLiteral("GetActiveAcc")).toString(), next);
        QCOMPARE(call(*a, QStringLiteral("GetActiveAcc")).toString(), m_f.dbPath());

        // An empty text clears it; sessions then start where the data source
        // points.
        call(*b, QStringLiteral("SetDefaultAcc"), {QString()});
        QCOMPARE(call(*a, QStringLiteral("GetDefaultAcc")).toString(), QString());
    }

    // A default period the client wrote into the settings itself is opened
    // only when it is a period file of DB/.
    void defaultOutsideFolderIgnored()
    {
        const QString outside = Home::path() + QStringLiteral("/KORVALIS5.db");
        QFile::remove(outside);
        QVERIFY(QFile::copy(m_f.dbPath(), outside));
        Registry().writeString(QStringLiteral("Korvalis\\Other"), QStringLiteral("defaultAcc"), outside);
        auto c = m_f.login(2);
        QCOMPARE(call(*c, QStringLiteral("GetActiveAcc")).toString(), m_f.dbPath());
        QFile::remove(outside);
    }
};

QTEST_GUILESS_MAIN(TstFiscalPeriods)
#include "tst_fiscalperiods.moc"
