// The arithmetic of an instalment plan, without widgets or server: the
// instalments proposed, the last one taking the remainder, the bounds of the
// count and of the amount to be repaid, the due dates a month apart.

#include "client/trade/invoices/instalmentplan.h"
#include "common/core/numbers.h"

#include <QTest>

using namespace korvalis;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<qint64>)
Q_DECLARE_METATYPE(QList<int>)

class TstInstalmentPlan : public QObject
{
    Q_OBJECT
private slots:
    void plan_data()
    {
        QTest::addColumn<qint64>("finalPrice");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("firstDue");
        QTest::addColumn<QList<qint64>>("costs");
        QTest::addColumn<QList<int>>("dues");
        QTest::addRow("remainder last, over the year")
            << Q_INT64_C(1000000) << 3 << 14021115 << QList<qint64>{333333, 333333, 333334}
            << QList<int>{14021115, 14021215, 14030115};
        QTest::addRow("the worked plan")
            << Q_INT64_C(1100000) << 3 << 14031003 << QList<qint64>{366666, 366666, 366668}
            << QList<int>{14031003, 14031103, 14031203};
        QTest::addRow("day kept past a short month")
            << Q_INT64_C(10) << 2 << 14030631 << QList<qint64>{5, 5} << QList<int>{14030631, 14030731};
        QTest::addRow("count 0: one instalment")
            << Q_INT64_C(700) << 0 << 14030101 << QList<qint64>{700} << QList<int>{14030101};
        QTest::addRow("beyond 32 bits")
            << Q_INT64_C(9000000000) << 2 << 14030101 << QList<qint64>{4500000000, 4500000000}
            << QList<int>{14030101, 14030201};
    }
    void plan()
    {
        QFETCH(qint64, finalPrice);
        QFETCH(int, count);
        QFETCH(int, firstDue);
        QFETCH(QList<qint64>, costs);
        QFETCH(QList<int>, dues);
        QList<qint64> gotCosts;
        QList<int> gotDues;
        for (const PlannedInstalment &p : proposedPlan(finalPrice, count, firstDue)) {
            gotCosts << p.Cost;
            gotDues << p.Date1;
        }
        QCOMPARE(gotCosts, costs);
        QCOMPARE(gotDues, dues);
    }

    // The count typed and left; the amount to be repaid left below the
    // amount; the instalment field with an amount typed.
    void bounds()
    {
        QVERIFY(!readFigure(u"150"_s, figures::instalments));
        QVERIFY(!readFigure(u"12345678901234567890"_s, figures::instalments));
        QCOMPARE(readFigure(u"۱۰۰"_s, figures::instalments)->whole, 100);
        QCOMPARE(instalmentCountLeft(0), 1);
        QCOMPARE(instalmentCountLeft(-2), 1);
        QCOMPARE(instalmentCountLeft(7), 7);
        QCOMPARE(instalmentAmount(1000000, 0), 1000000);
        QCOMPARE(finalPriceLeft(1000000, 900000), 1000000);
        QCOMPARE(finalPriceLeft(1000000, 1100000), 1100000);
        QCOMPARE(instalmentInterest(1000000, 900000), 0);
        QCOMPARE(instalmentInterest(1000000, 1100000), 100000);
        // A typed amount stays, except on the last instalment.
        QCOMPARE(proposedInstalment(400000, 366666, 1100000, 3, 0, 0), 400000);
        QCOMPARE(proposedInstalment(400000, 366666, 1100000, 3, 2, 766666), 333334);
    }
};

QTEST_APPLESS_MAIN(TstInstalmentPlan)
#include "tst_instalmentplan.moc"
