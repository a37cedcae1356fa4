// The invoice windows' rules without widgets or server: a line in the first
// unit, the row total, the stock check, the totals panel's rules and the
// order of the confirmation's checks.

#include "client/trade/invoices/invoicerules.h"

#include <QTest>

using namespace korvalis;

using Steps = QList<QPair<int, qint64>>;

// Registers ConfirmStop with the meta-type system so it can be a QTest column type in
// confirmOrder_data and be read back by QFETCH.
Q_DECLARE_METATYPE(korvalis::ConfirmStop)

class TstInvoiceRules : public QObject
{
    Q_OBJECT

private slots:
    // A quantity typed in the second unit is multiplied by the factor, and the price is divided by
    // it. Two boxes of 12 at 120,000 store 24 items at 10,000. A price of 25 over a factor of 2
    // gives 12.5, which rounds half to even to 12. A factor of 0 leaves both values unchanged, as
    // a factor of 1 would.
    void firstUnit_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<double>("factor");
        QTest::addColumn<bool>("secondUnit");
        QTest::addColumn<double>("itemNum");
        QTest::addColumn<qint64>("unitPrice");
        QTest::newRow("2 boxes of 12") << 2.0 << qint64(120000) << 12.0 << true << 24.0 << qint64(10000);
        QTest::newRow("first unit") << 2.0 << qint64(120000) << 12.0 << false << 2.0 << qint64(120000);
        QTest::newRow("price rounded to even") << 1.0 << qint64(25) << 2.0 << true << 2.0 << qint64(12);
        QTest::newRow("factor 0 counts as 1") << 3.0 << qint64(5000) << 0.0 << true << 3.0 << qint64(5000);
    }
    // Each row is converted by toFirstUnit, and both stored fields are checked, so a wrong price
    // cannot hide behind a right count.
    void firstUnit()
    {
        QFETCH(double, quantity);
        QFETCH(qint64, price);
        QFETCH(double, factor);
        QFETCH(bool, secondUnit);
        const StoredRow r = toFirstUnit(quantity, price, factor, secondUnit);
        QFETCH(double, itemNum);
        QCOMPARE(r.ItemNum, itemNum);
        QFETCH(qint64, unitPrice);
        QCOMPARE(r.UnitPrice, unitPrice);
    }

    // rowTotal rounds exact halves to the even neighbour: 2.5 × 3,333 = 8,332.5 gives 8,332, while
    // 1.5 × 3,333 = 4,999.5 gives 5,000. stockCovers compares to thousandths, so 6.4999 fits in
    // 6.5, and 0.1 + 0.2, which is not exactly 0.3 as a double, still covers 0.3.
    void rowTotalAndStock()
    {
        QCOMPARE(rowTotal(2.5, 3333), qint64(8332)); // 8,332.5 to the even neighbour
        QCOMPARE(rowTotal(3, 8500), qint64(25500));
        QCOMPARE(rowTotal(1.5, 3333), qint64(5000)); // 4,999.5 up to the even 5,000
        QVERIFY(stockCovers(30, 24));
        QVERIFY(!stockCovers(30, 36));
        QVERIFY(stockCovers(6.5, 6.4999)); // thousandths
        QVERIFY(stockCovers(0.1 + 0.2, 0.3));
    }

    // Each case sets fields in turn (the name of the field and the value)
    // on the rules of the sales window and reads the panel.
    void totals_data()
    {
        QTest::addColumn<int>("percent");
        // When set, any amount not paid goes to credit. Otherwise it goes to cash, as the rows
        // with credit false show.
        QTest::addColumn<bool>("credit");
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QList<qint64>>("expected"); // total, final, adjustment, cash, cheque, credit
        QTest::addColumn<bool>("surcharge");
        using S = Steps;
        // The fields are stored as plain ints because Steps holds int pairs. totals() casts them
        // back to TotalsField.
        const int rows = int(TotalsField::RowsTotal), other = int(TotalsField::Other),
                  final = int(TotalsField::Final), cash = int(TotalsField::Cash),
                  cheque = int(TotalsField::Cheque);
        // The final is 90 % of 1,000,005, which is 900,004.5 and rounds to the even 900,004. The
        // adjustment is what remains, 100,001. It is a discount, so Surcharge stays false.
        QTest::newRow("group discount 10 %") << 10 << false << S{{rows, 1000005}}
                                             << QList<qint64>{1000005, 900004, 100001, 900004, 0, 0} << false;
        // A final above the total stores the positive difference, 200, with Surcharge set.
        QTest::newRow("final above total") << 0 << false << S{{rows, 1000}, {final, 1200}}
                                           << QList<qint64>{1000, 1200, 200, 1200, 0, 0} << true;
        // The rows in this table with a final equal to the total also set Surcharge, with an
        // adjustment of 0.
        QTest::newRow("final equal: surcharge 0")
            << 0 << false << S{{rows, 1000}} << QList<qint64>{1000, 1000, 0, 1000, 0, 0} << true;
        // Cash of 5,000 is cut back to 700, which is the final minus the 300 already in cheque.
        QTest::newRow("cash over final cut back")
            << 0 << false << S{{rows, 1000}, {cash, 200}, {cheque, 300}, {cash, 5000}}
            << QList<qint64>{1000, 1000, 0, 700, 300, 0} << true;
        // The cheque of 900 is cut to 600, which is what the 400 in cash leaves of the final.
        QTest::newRow("cheque over what cash leaves")
            << 0 << false << S{{rows, 1000}, {cash, 400}, {cheque, 900}}
            << QList<qint64>{1000, 1000, 0, 400, 600, 0} << true;
        QTest::newRow("credit by default")
            << 0 << true << S{{rows, 1000}} << QList<qint64>{1000, 1000, 0, 0, 0, 1000} << true;
        // The total is the rows plus other costs, 33,832 + 1,500 = 35,332. A final of 34,000 makes
        // a discount of 1,332. Credit is 34,000 − 12,000 − 16,000 = 6,000.
        QTest::newRow("the worked sale")
            << 0 << false << S{{rows, 33832}, {other, 1500}, {final, 34000}, {cash, 12000}, {cheque, 16000}}
            << QList<qint64>{35332, 34000, 1332, 12000, 16000, 6000} << false;
    }
    // The steps are applied in order because setting one field can clamp the others, as the cash
    // and cheque rows show. The label and the sign of discount() then follow Surcharge: discount()
    // is negative for a surcharge.
    void totals()
    {
        QFETCH(int, percent);
        QFETCH(bool, credit);
        QFETCH(Steps, steps);
        QFETCH(QList<qint64>, expected);
        const TotalsOptions o{double(percent), credit};
        InvoiceTotals t;
        for (const auto &[field, value] : steps)
            setTotalsField(t, TotalsField(field), value, o);
        QCOMPARE((QList<qint64>{t.Total, t.Final, t.Adjustment, t.Cash, t.Cheque, t.Credit}), expected);
        QFETCH(bool, surcharge);
        QCOMPARE(t.Surcharge, surcharge);
        QCOMPARE(t.adjustmentLabel(), t.Surcharge ? QStringLiteral("اضافه وجه:") : QStringLiteral("تخفيف:"));
        QCOMPARE(t.discount(), t.Surcharge ? -t.Adjustment : t.Adjustment);
    }

    // The first amount minus the second, never below zero: 1,000 against 1,200 leaves 0.
    void chequeDue()
    {
        QCOMPARE(chequeStillDue(1000, 600), qint64(400));
        QCOMPARE(chequeStillDue(1000, 900), qint64(100));
        QCOMPARE(chequeStillDue(1000, 1200), qint64(0));
        QCOMPARE(chequeStillDue(0, 0), qint64(0));
    }

    // A party added at confirmation: the typed figures stand unless its
    // group's discount proposes another final amount, which then keeps the
    // cheques and the cash typed as far as it covers them.
    void addedParty_data()
    {
        // The party's group discount percentage before and after it is added.
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<qint64>("cash");
        QTest::addColumn<qint64>("cheque");
        QTest::addColumn<QList<qint64>>("expected"); // final, discount, cash, cheque, credit
        using L = QList<qint64>;
        QTest::newRow("same discount") << 0 << 0 << qint64(0) << qint64(0) << L{395000, 6500, 0, 0, 395000};
        QTest::newRow("same proposal")
            << 5 << 5 << qint64(100000) << qint64(0) << L{395000, 6500, 100000, 0, 295000};
        // 90 % of 401,500 is 361,350, so the discount becomes 40,150. With nothing paid, all of it
        // goes to credit.
        QTest::newRow("group of 10 %, on credit")
            << 0 << 10 << qint64(0) << qint64(0) << L{361350, 40150, 0, 0, 361350};
        QTest::newRow("cash kept") << 0 << 10 << qint64(100000) << qint64(50000)
                                   << L{361350, 40150, 100000, 50000, 211350};
        // Cheques of 90,000 leave 271,350 of the final for cash, so the typed 300,000 is cut to
        // that and credit is 0.
        QTest::newRow("cash cut to what cheques leave")
            << 0 << 10 << qint64(300000) << qint64(90000) << L{361350, 40150, 271350, 90000, 0};
        // A 90 % discount makes the final 40,150. Cheques of 90,000 are cut to it, and cash drops
        // to 0.
        QTest::newRow("cheques cut to the final")
            << 0 << 90 << qint64(20000) << qint64(90000) << L{40150, 361350, 0, 40150, 0};
    }
    // Credit is typed as the final minus what was paid. The result equals the typed totals exactly
    // when the final is unchanged, and its total and Surcharge never change.
    void addedParty()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(qint64, cash);
        QFETCH(qint64, cheque);
        QFETCH(QList<qint64>, expected);
        InvoiceTotals typed;
        typed.RowsTotal = typed.Total = 401500;
        typed.Final = 395000;
        typed.Adjustment = 6500;
        typed.Cash = cash;
        typed.Cheque = cheque;
        typed.Credit = typed.Final - cash - cheque;
        const InvoiceTotals t = totalsForAddedParty(typed, before, after);
        QCOMPARE((QList<qint64>{t.Final, t.Adjustment, t.Cash, t.Cheque, t.Credit}), expected);
        QCOMPARE(t.Total, 401500);
        QVERIFY(!t.Surcharge);
        QCOMPARE(t == typed, expected.first() == typed.Final);
    }

    void confirmOrder_data()
    {
        QTest::addColumn<int>("curFactNum");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("cid");
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<bool>("dateValid");
        QTest::addColumn<QString>("total");
        QTest::addColumn<ConfirmStop>("stop");
        const QString n = QStringLiteral("رضايي");
        // Every later row changes one or two of these values away from this passing case.
        QTest::newRow("passes") << -1 << 2 << n << true << 31 << qint64(6000) << true << "35,332"
                                << ConfirmStop::None;
        // No rows stops first, even though the date is bad and the party is empty here.
        QTest::newRow("no rows before all")
            << -1 << 0 << QString() << false << 1 << qint64(5) << false << "0" << ConfirmStop::NoRows;
        // A CurFactNum of 57 instead of -1 lets an invoice with no rows pass the row check.
        QTest::newRow("a correction without rows goes on")
            << 57 << 0 << n << true << 31 << qint64(0) << true << "10" << ConfirmStop::None;
        // The new-party stop comes before the bad date.
        QTest::newRow("unknown name with credit") << -1 << 1 << QStringLiteral("تازه") << false << 1
                                                  << qint64(10) << false << "10" << ConfirmStop::NewParty;
        // With no credit, an unknown name does not need a new party.
        QTest::newRow("unknown name paid in cash") << -1 << 1 << QStringLiteral("تازه") << false << 1
                                                   << qint64(0) << true << "10" << ConfirmStop::None;
        QTest::newRow("bad date") << -1 << 1 << n << true << 31 << qint64(0) << false << "10"
                                  << ConfirmStop::BadDate;
        QTest::newRow("empty party") << -1 << 1 << QString() << false << 1 << qint64(0) << true << "10"
                                     << ConfirmStop::NoParty;
        // A known party number with a name that does not match it.
        QTest::newRow("other name on a known party") << -1 << 1 << QStringLiteral("ديگري") << false << 31
                                                     << qint64(0) << true << "10" << ConfirmStop::OtherParty;
        // The total is checked as its displayed text, and "0" stops.
        QTest::newRow("zero total") << -1 << 1 << n << true << 31 << qint64(0) << true << "0"
                                    << ConfirmStop::ZeroTotal;
    }
    // After the table's expected stop, Instalment is set, and every row, including "passes", must
    // then stop.
    void confirmOrder()
    {
        InvoiceConfirmEntry e;
        QFETCH(int, curFactNum);
        e.CurFactNum = curFactNum;
        QFETCH(int, rows);
        e.Rows = rows;
        QFETCH(QString, typed);
        e.TypedName = typed;
        QFETCH(bool, known);
        e.PartyKnown = known;
        QFETCH(int, cid);
        e.PartyCid = cid;
        QFETCH(qint64, credit);
        e.Credit = credit;
        QFETCH(bool, dateValid);
        e.DateValid = dateValid;
        QFETCH(QString, total);
        e.TotalText = total;
        QFETCH(ConfirmStop, stop);
        QCOMPARE(firstFailingCheck(e), stop);
        e.Instalment = true;
        if (firstFailingCheck(e) == ConfirmStop::None)
            QFAIL("the instalment deal type must stop the confirmation");
    }
    // A purchase without the supplier's number stops after the new party
    // and the date, before the party and the total.
    void missingNumber()
    {
        // The total text "0" and the empty name would stop later checks, so NoNumber shows it
        // comes before them. Making the date bad, then adding credit, shows BadDate and then
        // NewParty taking precedence.
        InvoiceConfirmEntry e;
        e.CurFactNum = -1;
        e.Rows = 1;
        e.PartyCid = 1;
        e.DateValid = true;
        e.TotalText = QStringLiteral("0");
        e.NumberMissing = true;
        QCOMPARE(firstFailingCheck(e), ConfirmStop::NoNumber);
        e.DateValid = false;
        QCOMPARE(firstFailingCheck(e), ConfirmStop::BadDate);
        e.Credit = 10;
        QCOMPARE(firstFailingCheck(e), ConfirmStop::NewParty);
    }
};

// No application object is created, since these rules use no widgets or event loop.
QTEST_APPLESS_MAIN(TstInvoiceRules)
#include "tst_invoicerules.moc"
