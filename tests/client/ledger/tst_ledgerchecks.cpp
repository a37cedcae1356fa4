// The ledger windows' rules without widgets: the voucher editor's row
// amounts, row and voucher checks and totals, the chooser's acceptance by
// origin, the chart's pop-up guards and the new-account checks.

#include "client/ledger/chart/chartguards.h"
#include "client/ledger/vouchers/voucherentry.h"
#include "platform/core/voucherorigin.h"

#include <QTest>

using namespace korvalis;

// Registering RowMenu as a metatype lets QTest::addColumn and QFETCH carry whole menus through the
// data table; without it the RowMenu columns below would not compile.
Q_DECLARE_METATYPE(RowMenu)

class TstLedgerChecks : public QObject
{
    Q_OBJECT

private slots:
    void amounts_data()
    {
        QTest::addColumn<qint64>("debit");
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<qint64>("netDebit");
        QTest::addColumn<qint64>("netCredit");
        // Each pair is netted to one side: 500 debit against 200 credit leaves 300 debit and 0
        // credit, and equal sides leave both at zero.
        QTest::newRow("500/200") << qint64(500) << qint64(200) << qint64(300) << qint64(0);
        QTest::newRow("200/500") << qint64(200) << qint64(500) << qint64(0) << qint64(300);
        QTest::newRow("300/300") << qint64(300) << qint64(300) << qint64(0) << qint64(0);
        QTest::newRow("credit only") << qint64(0) << qint64(70) << qint64(0) << qint64(70);
    }
    void amounts()
    {
        QFETCH(qint64, debit);
        QFETCH(qint64, credit);
        QFETCH(qint64, netDebit);
        QFETCH(qint64, netCredit);
        const RowAmounts a = normaliseAmounts(debit, credit);
        QCOMPARE(a, (RowAmounts{netDebit, netCredit}));
        // The row's cost is the signed difference whichever side wins, so the 200/500 row gives
        // -300.
        QCOMPARE(rowCost(a), debit - credit);
    }

    void rowSteps_data()
    {
        QTest::addColumn<qint64>("debit");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("step");
        // A row with zero debit goes to confirmation whatever its account fields hold.
        QTest::newRow("empty row goes to confirm") << qint64(0) << false << ""
                                                   << "" << int(RowStep::GoToConfirm);
        QTest::newRow("list closed") << qint64(5) << false << "صندوق"
                                     << "صندوق" << int(RowStep::NeedLedger);
        QTest::newRow("no account") << qint64(5) << true << ""
                                    << "" << int(RowStep::NeedLedger);
        // A typed prefix of the title still needs a ledger: only text equal to the title, with the
        // list open, lets the row ask.
        QTest::newRow("typed text not the title") << qint64(5) << true << "صندوق"
                                                  << "صندو" << int(RowStep::NeedLedger);
        QTest::newRow("ready") << qint64(5) << true << "صندوق"
                               << "صندوق" << int(RowStep::Ask);
    }
    void rowSteps()
    {
        QFETCH(qint64, debit);
        QFETCH(bool, open);
        QFETCH(QString, title);
        QFETCH(QString, typed);
        QFETCH(int, step);
        // The braced row is debit, credit (0 here), list open, title and typed text; the step is
        // compared as int because the column holds int.
        QCOMPARE(int(rowStep({debit, 0, open, title, typed})), step);
    }

    // Totals of the grids' texts; the voucher is confirmed only balanced
    // and not empty, though an empty one shows the lime light.
    void totals()
    {
        // The texts carry thousands separators. Debit is 1300, credit is 1,000 + 300 = 1300, and
        // the amount sums the third texts: 1,300 + 1,000 + 300 = 2600.
        const VoucherTotals t = sumRows({{"1,300", "", "1,300"}, {"", "1,000", "1,000"}, {"", "300", "300"}});
        QCOMPARE(t.debit, 1300);
        QCOMPARE(t.credit, 1300);
        QCOMPARE(t.amount, 2600);
        QVERIFY(t.balanced() && t.confirmable());
        const VoucherTotals none = sumRows({});
        QVERIFY(none.balanced());
        QVERIFY(!none.confirmable());
        const VoucherTotals uneven = sumRows({{"300", ""}, {"", "200"}});
        QVERIFY(!uneven.balanced() && !uneven.confirmable());
        // The yyyymmdd integer keeps its year and gets month and day 01, so 14050315 becomes
        // 14050101.
        QCOMPARE(firstDayOfYear(14050315), 14050101);
    }

    void chooser_data()
    {
        QTest::addColumn<int>("origin");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<bool>("accepted");
        // Origin 0 is accepted even when allow is false; allow admits origin 2001 but not origin
        // 1001.
        QTest::newRow("manual") << 0 << false << true;
        QTest::newRow("bank cheque payment, allowed") << 2001 << true << true;
        QTest::newRow("bank cheque payment, not allowed") << 2001 << false << false;
        QTest::newRow("sale, allowed cheques") << 1001 << true << false;
    }
    void chooser()
    {
        QFETCH(int, origin);
        QFETCH(bool, allow);
        QFETCH(bool, accepted);
        QCOMPARE(chooserAccepts(origin, allow), accepted);
    }

    void originTexts()
    {
        QCOMPARE(VoucherOriginText(1001), QStringLiteral(" وابسته به فاكتور فروش "));
        QCOMPARE(VoucherOriginText(4001), QStringLiteral(" وابسته به پيش پرداخت حقوق "));
        // An origin with no text of its own, such as 7, gets the fallback text.
        QCOMPARE(VoucherOriginText(7), QStringLiteral(" داراي وابستگي ناشناخته "));
        QCOMPARE(
            voucherOriginRefusal(1001),
            QStringLiteral("اين سند وابسته به فاكتور فروش مي باشد.\r\r\nامكان اعمال تغييرات وجود ندارد."));
    }

    // The pop-up guards of the three levels of the chart, as one table:
    // remove, hide, unhide.
    void chartGuards_data()
    {
        QTest::addColumn<RowMenu>("menu");
        // Each RowMenu is compared field by field as remove, hide, unhide.
        QTest::addColumn<RowMenu>("expected");
        const std::optional<qint64> none;
        QTest::newRow("group, empty") << collMenu(false, none, 0, true) << RowMenu{true, true, false};
        QTest::newRow("group with a ledger account")
            << collMenu(true, none, 0, true) << RowMenu{false, true, false};
        // A group whose figures net to zero still disables all three entries.
        QTest::newRow("group netting to zero")
            << collMenu(false, 500, 500, true) << RowMenu{false, false, false};
        QTest::newRow("group hidden") << collMenu(false, none, 0, false) << RowMenu{true, false, true};
        QTest::newRow("ledger, free") << moienMenu(0, false, true) << RowMenu{true, true, false};
        QTest::newRow("ledger with a bank, party or detail account")
            << moienMenu(0, true, true) << RowMenu{false, true, false};
        QTest::newRow("ledger with a balance") << moienMenu(-3, false, true) << RowMenu{false, false, false};
        QTest::newRow("ledger hidden") << moienMenu(0, false, false) << RowMenu{true, false, true};
        QTest::newRow("detail, free") << tafziliMenu(false, true) << RowMenu{true, true, false};
        QTest::newRow("detail of a cheque or item") << tafziliMenu(true, true) << RowMenu{false, true, false};
        // A hidden detail that has a link can be unhidden but still not removed.
        QTest::newRow("detail hidden") << tafziliMenu(true, false) << RowMenu{false, false, true};
    }
    void chartGuards()
    {
        QFETCH(RowMenu, menu);
        QFETCH(RowMenu, expected);
        QCOMPARE(menu, expected);
    }

    void newAccountChecks()
    {
        // The leading flag is checked before the empty names, so message 6 wins over message 3.
        QVERIFY(newMoienCheck(true, "", "") == CheckMessage(SharedMessage{6}));
        QVERIFY(newMoienCheck(false, "هزينه ها", "") == CheckMessage(ClientMessage{3}));
        QVERIFY(newMoienCheck(false, "", "اجاره") == CheckMessage(ClientMessage{3}));
        // With the flag off and both texts given, the check yields nothing, which tests false.
        QVERIFY(!newMoienCheck(false, "هزينه ها", "اجاره"));
        // For details the empty text is checked first: message 3 comes even with the flag on, and
        // message 6 comes only once the text is filled.
        QVERIFY(newTafziliCheck("", true) == CheckMessage(ClientMessage{3}));
        QVERIFY(newTafziliCheck("x", true) == CheckMessage(SharedMessage{6}));
        QVERIFY(!newTafziliCheck("x", false));
        QVERIFY(pickerGroupAllowed(1, 1, -1));
        QVERIFY(!pickerGroupAllowed(0, 1, -1));
        QCOMPARE(moienNumberPattern(12), QStringLiteral("***12"));
        // Each date is written as yyyy/mm/dd, so 14050101 becomes 1405/01/01, and every part
        // starts on a new line.
        QCOMPARE(periodText("سال 1405", 14050101, 14051229),
                 QStringLiteral("\nسال 1405\nتاريخ شروع:1405/01/01\nتاريخ پايان:1405/12/29"));
    }
};

// QTEST_GUILESS_MAIN runs these checks without a widget application, since none of them builds a
// window.
QTEST_GUILESS_MAIN(TstLedgerChecks)
#include "tst_ledgerchecks.moc"
