#include "common/core/home.h"
#include "server/db/perioddb.h"
#include "server/db/sqlrun.h"
#include "server/db/template.h"
#include "server/providers/namedsql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <mutex>
#include <sqlite3.h>
#include <thread>

using namespace korvalis;

class TstPeriodDb : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_period;

    static QStringList connectionsOfOurs()
    {
        return QSqlDatabase::connectionNames().filter("korvalis-period-");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Home::setPath(m_tmp.path()));
        QString error;
        QVERIFY2(ensureFirstPeriod("test", 14030101, 14031230, "", &m_period, &error), qPrintable(error));
    }

    void connectionSetUp()
    {
        PeriodDb db;
        QString error;
        QVERIFY2(db.open(m_period, &error), qPrintable(error));
        QSqlQuery q(db.database());
        const auto pragma = [&](const char *name) {
            return q.exec(QString("PRAGMA %1").arg(name)) && q.next() ? q.value(0).toString() : QString();
        };
        QCOMPARE(pragma("journal_mode"), QString("wal"));
        QCOMPARE(pragma("synchronous"), QString("2")); // FULL
        QCOMPARE(pragma("foreign_keys"), QString("1"));
        QCOMPARE(pragma("busy_timeout"), QString::number(PeriodDb::BusyTimeoutMs));
        QCOMPARE(connectionsOfOurs(), QStringList{db.connectionName()});

        PeriodDb second;
        QVERIFY2(second.open(m_period, &error), qPrintable(error));
        QVERIFY(second.connectionName() != db.connectionName());
        q = QSqlQuery();
        db.close();
        QCOMPARE(connectionsOfOurs(), QStringList{second.connectionName()});
    }

    void connectionGoesWithItsOwner()
    {
        {
            PeriodDb db;
            QVERIFY(db.open(m_period));
        }
        QCOMPARE(connectionsOfOurs(), QStringList());
    }

    // The helper functions, on the examples of the statements that use them.
    void helperFunctions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        // Dates through Format('####/##/##').
        QTest::newRow("date") << "Format(14030105,'####/##/##')"
                              << "text"
                              << "1403/01/05";
        QTest::newRow("date as text") << "Format('14031230','####/##/##')"
                                      << "text"
                                      << "1403/12/30";
        QTest::newRow("short number") << "Format(105,'####/##/##')"
                                      << "text"
                                      << "/1/05";
        QTest::newRow("date 0") << "Format(0,'####/##/##')"
                                << "text"
                                << "//";
        // Grouped thousands; 0 prints as nothing.
        QTest::newRow("grouped") << "Format(1234567,'#,###')"
                                 << "text"
                                 << "1,234,567";
        QTest::newRow("inner zeros") << "Format(1000005,'#,###')"
                                     << "text"
                                     << "1,000,005";
        QTest::newRow("below a thousand") << "Format(999,'#,###')"
                                          << "text"
                                          << "999";
        QTest::newRow("zero") << "Format(0,'#,###')"
                              << "text"
                              << "";
        QTest::newRow("negative") << "Format(-1234,'#,###')"
                                  << "text"
                                  << "-1,234";
        QTest::newRow("largest") << "Format(9223372036854775807,'#,###')"
                                 << "text"
                                 << "9,223,372,036,854,775,807";
        QTest::newRow("smallest") << "Format(-9223372036854775807-1,'#,###')"
                                  << "text"
                                  << "-9,223,372,036,854,775,808";
        QTest::newRow("debit of a credit row") << "Format((-1500+abs(-1500))/2,'#,###')"
                                               << "text"
                                               << "";
        QTest::newRow("credit of a credit row") << "Format((abs(-1500)-(-1500))/2,'#,###')"
                                                << "text"
                                                << "1,500";
        QTest::newRow("half to even") << "Format(2.5*1001,'#,###')"
                                      << "text"
                                      << "2,502";
        QTest::newRow("half to even up") << "Format(2503.5,'#,###')"
                                         << "text"
                                         << "2,504";
        QTest::newRow("format null") << "Format(NULL,'#,###')"
                                     << "null"
                                     << "";
        QTest::newRow("format word") << "Format('abc','#,###')"
                                     << "text"
                                     << "abc";
        // Str: a blank before a number that is not negative.
        QTest::newRow("str positive") << "Str(5)"
                                      << "text"
                                      << " 5";
        QTest::newRow("str negative") << "Str(-5)"
                                      << "text"
                                      << "-5";
        QTest::newRow("str zero") << "Str(0)"
                                  << "text"
                                  << " 0";
        QTest::newRow("str quantity") << "Str(2.5)"
                                      << "text"
                                      << " 2.5";
        QTest::newRow("str fraction") << "Str(-0.5)"
                                      << "text"
                                      << "-.5";
        QTest::newRow("str shortest") << "Str(0.1+0.2)"
                                      << "text"
                                      << " .3";
        QTest::newRow("str large") << "Str(1e20)"
                                   << "text"
                                   << " 1E+20";
        QTest::newRow("date as day/month/year")
            << "Str(14030105 % 100)||'/'||Str((14030105 % 10000) / 100)||'/'||Str(14030105 / 10000)"
            << "text"
            << " 5/ 1/ 1403";
        QTest::newRow("str phone text") << "Str('02155551234')"
                                        << "text"
                                        << " 02155551234";
        QTest::newRow("str null") << "Str(NULL)"
                                  << "null"
                                  << "";
        // Int: the whole number at or below.
        QTest::newRow("int") << "Int(2.7)"
                             << "integer"
                             << "2";
        QTest::newRow("int negative") << "Int(-2.5)"
                                      << "integer"
                                      << "-3";
        QTest::newRow("int whole") << "Int(7)"
                                   << "integer"
                                   << "7";
        QTest::newRow("int text") << "Int('3.9')"
                                  << "integer"
                                  << "3";
        // Round: halves to the even neighbour, also in place of SQLite's round.
        QTest::newRow("round down") << "Round(2.5)"
                                    << "real"
                                    << "2";
        QTest::newRow("round up") << "Round(3.5)"
                                  << "real"
                                  << "4";
        QTest::newRow("round negative") << "Round(-2.5)"
                                        << "real"
                                        << "-2";
        QTest::newRow("stock 2.6") << "Round(2.6)"
                                   << "real"
                                   << "3";
        QTest::newRow("stock value") << "round(2.5*1001)"
                                     << "real"
                                     << "2502";
        QTest::newRow("decimals up") << "Round(2.675,2)"
                                     << "real"
                                     << "2.68";
        QTest::newRow("decimals even") << "Round(2.665,2)"
                                       << "real"
                                       << "2.66";
        QTest::newRow("four decimals even") << "Round(1.23465,4)"
                                            << "real"
                                            << "1.2346";
        QTest::newRow("four decimals up") << "Round(1.23475,4)"
                                          << "real"
                                          << "1.2348";
        QTest::newRow("round integer") << "Round(1234)"
                                       << "integer"
                                       << "1234";
        QTest::newRow("round null") << "Round(NULL)"
                                    << "null"
                                    << "";
        QTest::newRow("stock at new prices") << "Int(Round(1001.5)*2.5)"
                                             << "integer"
                                             << "2505";
    }

    void helperFunctions()
    {
        QFETCH(QString, expression);
        QFETCH(QString, type);
        QFETCH(QString, value);
        PeriodDb db;
        QVERIFY(db.open(m_period));
        QSqlQuery q(db.database());
        QVERIFY2(q.exec(QString("SELECT typeof(%1), %1").arg(expression)), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), type);
        if (type != "null")
            QCOMPARE(q.value(1).toString(), value);
    }

    void helperFunctionsRefuseWords()
    {
        PeriodDb db;
        QVERIFY(db.open(m_period));
        QSqlQuery q(db.database());
        for (const char *sql : {"SELECT Int('abc')", "SELECT Round('abc', 2)"}) {
            QVERIFY2(!q.exec(sql) || !q.next(), sql);
            QVERIFY(q.lastError().text().contains("not a number"));
        }
    }

    void helperFunctionsInReports()
    {
        PeriodDb db;
        QVERIFY(db.open(m_period));
        QSqlQuery q(db.database());
        QVERIFY(
            q.exec("INSERT INTO CheckIn (CheckID, CID, BankName, ShobehName, Cost, PDate, PassDate, State) "
                   "VALUES (50, 1, 'Melli', 'Markazi', 2500000, 14030105, 14030210, 0)"));
        QVERIFY(q.exec("Select Chk.BankName||' '||chk.SHobehName As NameBank, Format(Chk.PDate,'####/##/##') "
                       "As PDate1, Format(Cost,'#,###') As C From checkIn Chk Where CheckID=50"));
        QVERIFY(q.next());
        QCOMPARE(q.value("NameBank").toString(), QString("Melli Markazi"));
        QCOMPARE(q.value("PDate1").toString(), QString("1403/01/05"));
        QCOMPARE(q.value("C").toString(), QString("2,500,000"));
        QVERIFY(q.exec("DELETE FROM CheckIn WHERE CheckID = 50"));
    }

    void transactionRollsBackUnlessCommitted()
    {
        PeriodDb db;
        QVERIFY(db.open(m_period));
        const auto count = [&] {
            QSqlQuery q(db.database());
            q.exec("SELECT count(*) FROM Account WHERE SanadNum >= 700");
            q.next();
            return q.value(0).toInt();
        };
        {
            WriteTransaction tx(db);
            QVERIFY(tx.isActive());
            QSqlQuery(db.database()).exec("INSERT INTO Account (SanadNum) VALUES (700)");
            QCOMPARE(count(), 1);
            WriteTransaction nested(db);
            QVERIFY(!nested.isActive());
            QVERIFY(nested.error().contains(m_period));
        }
        QCOMPARE(count(), 0);
        {
            WriteTransaction tx(db);
            QVERIFY(QSqlQuery(db.database()).exec("INSERT INTO Account (SanadNum) VALUES (701)"));
            QString error;
            QVERIFY2(tx.commit(&error), qPrintable(error));
            QVERIFY(!tx.isActive());
        }
        QCOMPARE(count(), 1);
        QVERIFY(QSqlQuery(db.database()).exec("DELETE FROM Account WHERE SanadNum >= 700"));
    }

    // An empty text binds as text, whichever way it was made; NULL binds only
    // from a value that is absent, or a NULL read back from a column.
    void emptyTextBindsAsText()
    {
        PeriodDb db;
        QVERIFY(db.open(m_period));
        const QVariant nullRead = queryValue(db, QStringLiteral("SELECT NULL"));
        const QList<QVariant> values{QVariant(QString()), QVariant(QStringLiteral("")), QVariant(), nullRead};
        const QStringList expected{"text", "text", "null", "null"};
        QStringList viaQuery, viaStatement;
        for (const QVariant &v : values) {
            viaQuery << queryValue(db, QStringLiteral("SELECT typeof(?)"), {v}).toString();
            SqlStatement st;
            QVERIFY(st.prepare(db.handle(), QStringLiteral("SELECT typeof(?1)")));
            QVERIFY(st.bind(1, v));
            QCOMPARE(st.step(), SQLITE_ROW);
            viaStatement << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(st.handle(), 0)));
        }
        QCOMPARE(viaQuery, expected);
        QCOMPARE(viaStatement, expected);
        // So a comparison with an empty text finds the row that holds it.
        QCOMPARE(queryValue(db, QStringLiteral("SELECT '' = ?"), {QString()}).toInt(), 1);
    }

    // Two sessions drawing voucher numbers as "maximum plus one" at the same
    // time: every voucher is written once, none is lost.
    void concurrentWritersDrawDistinctNumbers()
    {
        constexpr int perThread = 150;
        std::atomic<int> failures{0};
        QStringList errors;
        std::mutex errorMutex;
        const auto writer = [&](int userId) {
            PeriodDb db;
            QString error;
            if (!db.open(m_period, &error)) {
                ++failures;
                std::lock_guard lock(errorMutex);
                errors << error;
                return;
            }
            for (int i = 0; i < perThread; ++i) {
                WriteTransaction tx(db);
                QSqlQuery next(db.database());
                QSqlQuery insert(db.database());
                insert.prepare("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (?, 14030101, ?)");
                QSqlQuery row(db.database());
                row.prepare(
                    "INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, Cost) VALUES (?, 1, 1001, 10)");
                bool ok = tx.isActive() && next.exec("SELECT Max(SanadNum) FROM Account") && next.next();
                const qint64 number = next.value(0).toLongLong() + 1;
                next.finish();
                insert.addBindValue(number);
                insert.addBindValue(userId);
                row.addBindValue(number);
                ok = ok && insert.exec() && row.exec() && tx.commit(&error);
                if (!ok) {
                    ++failures;
                    std::lock_guard lock(errorMutex);
                    errors << tx.error() + insert.lastError().text() + row.lastError().text();
                }
            }
        };
        std::thread a(writer, 2);
        std::thread b(writer, 3);
        a.join();
        b.join();
        QVERIFY2(failures == 0, qPrintable(errors.join('\n')));

        PeriodDb db;
        QVERIFY(db.open(m_period));
        QSqlQuery q(db.database());
        QVERIFY(q.exec("SELECT count(*), count(DISTINCT SanadNum), Max(SanadNum), Min(SanadNum), "
                       "sum(UserID = 2), sum(UserID = 3) FROM Account WHERE UserID IN (2, 3)"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2 * perThread);
        QCOMPARE(q.value(1).toInt(), 2 * perThread);
        QCOMPARE(q.value(3).toInt(), 1);
        QCOMPARE(q.value(2).toInt(), 2 * perThread);
        QCOMPARE(q.value(4).toInt(), perThread);
        QCOMPARE(q.value(5).toInt(), perThread);
        QVERIFY(q.exec("SELECT count(*) FROM AccDetail A JOIN Account V ON V.SanadNum = A.SanadNum "
                       "WHERE V.UserID IN (2, 3)"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2 * perThread);
        QVERIFY(q.exec("DELETE FROM AccDetail") && q.exec("DELETE FROM Account"));
    }

    void authorizerHook()
    {
        PeriodDb db;
        QVERIFY(db.open(m_period));
        QStringList seen;
        db.setAuthorizer([&](int action, const char *arg1, const char *, const char *, const char *) {
            if (action == SQLITE_ATTACH)
                return SQLITE_DENY;
            if (action == SQLITE_READ && arg1)
                seen << QString(arg1);
            return SQLITE_OK;
        });
        QSqlQuery q(db.database());
        QVERIFY(!q.exec(QString("ATTACH DATABASE '%1' AS other").arg(m_tmp.path() + "/other.db")));
        QVERIFY(!QFileInfo::exists(m_tmp.path() + "/other.db"));
        QVERIFY(q.exec("SELECT Moien FROM Moien WHERE Moien = 1001"));
        QVERIFY(seen.contains("Moien"));
        db.setAuthorizer({});
        QVERIFY2(q.exec(QString("ATTACH DATABASE '%1' AS other").arg(m_tmp.path() + "/other.db")),
                 qPrintable(q.lastError().text()));
        QVERIFY(q.exec("DETACH DATABASE other"));
    }

    // Files that are not period databases are refused by name and left as they were.
    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text file")
            << QByteArray("these are not the tables you are looking for\n").repeated(100) << true
            << "not a database";
        QTest::newRow("empty file") << QByteArray() << true << "empty";
        QTest::newRow("missing") << QByteArray() << false << "does not exist";
    }

    void badFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.path() + "/KORVALIS9.db";
        if (exists) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        PeriodDb db;
        QString error;
        QVERIFY(!db.open(path, &error));
        QVERIFY2(error.contains(path) && error.contains(reason), qPrintable(error));
        QVERIFY(!db.isOpen());
        QCOMPARE(connectionsOfOurs(), QStringList());
        const QStringList expected = exists ? QStringList{"KORVALIS9.db"} : QStringList();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), expected);
        if (exists) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);
        }
    }
};

QTEST_GUILESS_MAIN(TstPeriodDb)
#include "tst_perioddb.moc"
