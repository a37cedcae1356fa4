// Statements with ":Name" parameters (runNamedSql): values bound by name,
// and a name that does not match the text refused before anything runs. A
// statement run with its values (runSql) binds them as given, and a value
// bound through its query afterwards replaces only its own place.

#include "common/core/home.h"
#include "server/db/perioddb.h"
#include "server/db/schema/template.h"
#include "server/db/sql/sqlrun.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

using namespace korvalis;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(SqlArg)

class TstSqlRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_period;

private slots:
    void initTestCase()
    {
        QVERIFY(Home::setPath(m_tmp.path()));
        QString error;
        QVERIFY2(ensureFirstPeriod("test", 14030101, 14031230, "", &m_period, &error), qPrintable(error));
    }

    // The order of the values does not matter; every occurrence of a name
    // takes its value, whatever the letter case; an empty text binds as
    // text, as runSql binds it.
    void bindsByName()
    {
        PeriodDb db;
        QVERIFY(db.open(m_period));
        QSqlQuery q = runNamedSql(db, "SELECT :A, :b, :a, typeof(:Text), :B || :TEXT",
                                  {{u"Text", QString()}, {u"B", 2}, {u"a", 1}});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toInt(), 2);
        QCOMPARE(q.value(2).toInt(), 1);
        QCOMPARE(q.value(3).toString(), QStringLiteral("text"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("2"));
        QCOMPARE(queryNamedValue(db, "SELECT :X * 3", {{u"X", 14}}).toInt(), 42);
        QVERIFY(!queryNamedValue(db, "SELECT 1 WHERE :X = 0", {{u"X", 14}}).isValid());
    }

    // A null text binds as '', an absent value as NULL; run again with one
    // value bound anew, the others stay as runSql bound them.
    void valuesBoundInOrder()
    {
        PeriodDb db;
        QVERIFY(db.open(m_period));
        QSqlQuery q = runSql(db, "SELECT ?, typeof(?), typeof(?), ?", {7, QString(), QVariant(), u"x"_s});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 7);
        QCOMPARE(q.value(1).toString(), QStringLiteral("text"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("null"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("x"));
        q.bindValue(0, 8);
        QVERIFY(q.exec());
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 8);
        QCOMPARE(q.value(1).toString(), QStringLiteral("text"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("x"));
    }

    void mismatchRefused_data()
    {
        QTest::addColumn<QList<SqlArg>>("args");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QList<SqlArg>{{u"Descr", u"d"_s}} << "Parameter :Cost has no value";
        QTest::newRow("unknown") << QList<SqlArg>{{u"Cost", 5}, {u"Descr", u"d"_s}, {u"Coast", 6}}
                                 << "The statement has no parameter :Coast";
        QTest::newRow("twice") << QList<SqlArg>{{u"Cost", 5}, {u"Descr", u"d"_s}, {u"cost", 6}}
                               << "Parameter :cost is given twice";
    }

    void mismatchRefused()
    {
        QFETCH(QList<SqlArg>, args);
        QFETCH(QString, reason);
        PeriodDb db;
        QVERIFY(db.open(m_period));
        runSql(db, "CREATE TEMP TABLE Rows (Cost INTEGER, Descr TEXT)");
        try {
            runNamedSql(db, "INSERT INTO Rows (Cost, Descr) VALUES (:Cost, :Descr)", args);
            QFAIL("no failure");
        } catch (const std::logic_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), reason);
        }
        QCOMPARE(queryValue(db, "SELECT COUNT(*) FROM Rows").toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TstSqlRun)
#include "tst_sqlrun.moc"
