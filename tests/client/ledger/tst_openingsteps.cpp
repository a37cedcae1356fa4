// The opening checklist's rules without widgets or server: which step
// "شروع" / "ادامه" runs next, the start button's caption and the rows of the
// opening vouchers (the stock voucher is valued by the server).

#include "client/ledger/opening/openingsteps.h"

#include <QTest>

using namespace korvalis;
using namespace Qt::StringLiterals;

namespace {

// Flags set to `value` for each column named.
QHash<QString, int> flags(const QStringList &done, int value = 1)
{
    QHash<QString, int> f;
    for (const QString &name : done)
        f.insert(name, value);
    return f;
}

} // namespace

class TstOpeningSteps : public QObject
{
    Q_OBJECT

private slots:
    // The steps run in the table's order, L11 before L6, whatever is done
    // later in the list.
    void nextStep_data()
    {
        QTest::addColumn<QStringList>("done");
        QTest::addColumn<QString>("next"); // empty: every step done
        QTest::newRow("nothing done") << QStringList{} << u"L1"_s;
        QTest::newRow("L1") << QStringList{u"L1"_s} << u"L2"_s;
        QTest::newRow("a later step done first") << QStringList{u"L1"_s, u"L7"_s, u"L10"_s} << u"L2"_s;
        QTest::newRow("L1 to L5") << QStringList{u"L1"_s, u"L2"_s, u"L3"_s, u"L4"_s, u"L5"_s} << u"L11"_s;
        QTest::newRow("L6 done, L11 not")
            << QStringList{u"L1"_s, u"L2"_s, u"L3"_s, u"L4"_s, u"L5"_s, u"L6"_s} << u"L11"_s;
        QTest::newRow("up to L11") << QStringList{u"L1"_s, u"L2"_s, u"L3"_s, u"L4"_s, u"L5"_s, u"L11"_s}
                                   << u"L6"_s;
        QTest::newRow("all but L10") << QStringList{u"L1"_s,  u"L2"_s, u"L3"_s, u"L4"_s, u"L5"_s,
                                                    u"L11"_s, u"L6"_s, u"L7"_s, u"L8"_s, u"L9"_s}
                                     << u"L10"_s;
        QTest::newRow("all") << QStringList{u"L1"_s, u"L2"_s, u"L3"_s, u"L4"_s,  u"L5"_s, u"L6"_s,
                                            u"L7"_s, u"L8"_s, u"L9"_s, u"L10"_s, u"L11"_s}
                             << QString();
    }
    void nextStep()
    {
        QFETCH(QStringList, done);
        QFETCH(QString, next);
        const int i = firstUndoneStep(flags(done));
        QCOMPARE(i < 0 ? QString() : QString::fromLatin1(openingSteps().at(i).flag), next);
    }

    // A voucher flag (number + 1) counts as done like the checklist's 1;
    // the start button follows the first step alone.
    void voucherFlagsAndCaption()
    {
        QCOMPARE(firstUndoneStep(flags({u"L1"_s, u"L2"_s}, 8)), 2);
        QCOMPARE(startCaption({}), u"شروع"_s);
        QCOMPARE(startCaption(flags({u"L2"_s, u"L3"_s})), u"شروع"_s);
        QCOMPARE(startCaption(flags({u"L1"_s})), u"ادامه"_s);
        // Only the three voucher steps are left to the server.
        QStringList serverMarked;
        for (const OpeningStep &s : openingSteps())
            if (s.serverMarks)
                serverMarked << QString::fromLatin1(s.flag);
        QCOMPARE(serverMarked, (QStringList{u"L2"_s, u"L4"_s, u"L6"_s}));
    }

    // Rows numbered from 1 in order, a zero balance keeping its number, the
    // negated total last on 1701; no balances leave only the zero total.
    void voucherRows()
    {
        const QList<OpeningRow> rows =
            openingVoucherRows({{1001, 0, 200000}, {1002, 0, 0}, {4001, 0, 300000}, {4002, 0, -50000}},
                               bankRowDescr(), bankTotalDescr());
        const QList<OpeningRow> expected{{1, 200000, 1001, 0, u"موجودي هنگام افتتاحيه"_s},
                                         {2, 0, 1002, 0, u"موجودي هنگام افتتاحيه"_s},
                                         {3, 300000, 4001, 0, u"موجودي هنگام افتتاحيه"_s},
                                         {4, -50000, 4002, 0, u"موجودي هنگام افتتاحيه"_s},
                                         {5, -450000, 1701, 0, u"موجودي نقد و بانك هنگام افتتاحيه"_s}};
        QCOMPARE(rows, expected);
        QCOMPARE(openingVoucherRows({}, partyRowDescr(), partyTotalDescr()),
                 (QList<OpeningRow>{{1, 0, 1701, 0, u"موجودي طرف حسابها هنگام افتتاحيه"_s}}));
    }
};

QTEST_GUILESS_MAIN(TstOpeningSteps)
#include "tst_openingsteps.moc"
