// The report windows' widget-free core: dates, balance texts, the running
// balance and totals in one pass over a turnover fetched from the real
// server, marks and filters as one predicate, sort pairs and drill-downs.

#include "client/parts/report/reportcore.h"
#include "client/shell/dm1.h"
#include "tests/support/clientfixture.h"

#include <QTest>

using namespace korvalis;
using namespace korvalis::report;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {
// Ledger id used three ways: as the Moien row made in initTestCase, as each voucher row's MoienNo,
// and as the dataset's Moien parameter in open().
constexpr int kLedger = 9001;            // ledger M of the cases
// Equals 10^13 + 1. The trailing 1 makes any loss of precision show in the last digit. Three of
// these sum to 30,000,000,000,003.
constexpr qint64 kHuge = 10000000000001; // above 10^13
} // namespace

// Runs against a real server. initTestCase writes the period, the ledger and eight vouchers before
// the server starts, then logs in. Every test slot reopens the same AccRoundRpt dataset through
// open().
class TstReportCore : public QObject
{
    Q_OBJECT

    ClientFixture m_client;

    // One voucher of one row on ledger M.
    void voucher(int sanad, int date, qint64 cost, int detail = 0)
    {
        // Writes the voucher header, then its single row (RowNum 1). A positive cost counts as
        // debit and a negative one as credit in the totals below. A detail of 0 means no detail
        // ledger; 1 is the Tafzili row made in initTestCase.
        QVERIFY(m_client.sql(
            u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (%1, %2, 1)"_s.arg(sanad).arg(date)));
        QVERIFY(m_client.sql(u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) "
                             "VALUES (%1, 1, %2, %3, %4, 'رديف %1')"_s.arg(sanad)
                                 .arg(kLedger)
                                 .arg(detail)
                                 .arg(cost)));
    }

    // The turnover of ledger M over a range, opened as the report opens it.
    ClientDataSet &open(int from, int to)
    {
        // Reuses the shared dataset, so the internal fields added in initTestCase are still
        // present. Close() comes first so that the new parameters take effect on Open().
        ClientDataSet &ds = *m_client.dm().AccRoundRpt;
        ds.Close();
        ds.ParamByName(u"Moien"_s).setValue(kLedger);
        ds.ParamByName(u"D1"_s).setValue(from);
        ds.ParamByName(u"D2"_s).setValue(to);
        ds.Open();
        return ds;
    }

    QStringList column(ClientDataSet &ds, const QString &field)
    {
        QStringList out;
        // Reads every row of the field as text.
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(field).AsString();
        // Leaves the cursor on the first record; runningBalanceAndTotalsInOnePass relies on this
        // when it checks RecNo() is 1.
        ds.First();
        return out;
    }

private slots:
    void initTestCase()
    {
        QString error;
        // The period must exist before any rows are inserted and before the server starts.
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1402"_s, 14020101, 14021229, &error), qPrintable(error));
        // Builds the chain group 901, then ledger 9001 under it, then detail 1 under the ledger.
        QVERIFY(m_client.sql(
            u"INSERT INTO Coll (Coll, CollName, Kind, CollCode, cvisible) VALUES (901, 'گروه آزمون', 0, '901', 1)"_s));
        QVERIFY(m_client.sql(
            u"INSERT INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) VALUES (%1, 901, 'حساب م', '9001', 1)"_s
                .arg(kLedger)));
        QVERIFY(m_client.sql(
            u"INSERT INTO Tafzili (MoienNo, TafziliNo, TafziliName, TafziliCode, Tvisible) VALUES (%1, 1, 'تفضيلي يك', '1', 1)"_s
                .arg(kLedger)));
        // Farvardin gives +5000 and -2000, which is the opening 5,000 debit and 2,000 credit for
        // Ordibehesht. Ordibehesht gives +1000 and -4000 (detail 1). Khordad gives three huge
        // debits and one huge credit.
        voucher(1, 14020110, 5000);
        voucher(2, 14020120, -2000);
        voucher(3, 14020205, 1000);
        voucher(4, 14020210, -4000, 1);
        voucher(5, 14020305, kHuge);
        voucher(6, 14020306, kHuge);
        voucher(7, 14020307, kHuge, 1);
        voucher(8, 14020308, -kHuge);
        // Started only after the data is in place.
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        QCOMPARE(m_client.login(u"ADMIN"_s, {}), 1);
        ClientDataSet &ds = *m_client.dm().AccRoundRpt;
        // 25 characters is exactly "30,000,000,000,003 بدهكار": 18 digits and commas, a space and
        // 6 letters. The fields are added once here and kept across every reopen.
        ds.addInternalField(u"Mandeh"_s, FieldType::String, 25);
        ds.addInternalField(u"Selected"_s, FieldType::String, 2);
    }
    void cleanupTestCase() { m_client.stop(); }

    void dates_data()
    {
        QTest::addColumn<int>("date");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        // Both functions replace the trailing parts with 01. For example, 14020215 gives 14020201
        // for the month and 14020101 for the year.
        QTest::newRow("mid-year") << 14020215 << 14020201 << 14020101;
        QTest::newRow("year end") << 14021229 << 14021201 << 14020101;
        QTest::newRow("first day") << 14030101 << 14030101 << 14030101;
    }
    void dates()
    {
        QFETCH(int, date);
        QFETCH(int, month);
        QFETCH(int, year);
        QCOMPARE(firstOfMonth(date), month);
        QCOMPARE(firstOfYear(date), year);
    }

    // The from date is checked before the to date.
    void invalidDatesInOrder()
    {
        // Returns 0 when both dates are good, 1 for a bad from date and 2 for a bad to date. With
        // (0, 0) it returns 1, because the from date is checked first.
        QCOMPARE(invalidDate(14020101, 14020131), 0);
        QCOMPARE(invalidDate(0, 0), 1);
        QCOMPARE(invalidDate(14020101, 0), 2);
    }

    void sides_data()
    {
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<QString>("debit");
        QTest::addColumn<QString>("credit");
        // A positive balance fills the debit side and a negative one fills the credit side as a
        // magnitude; the other side reads "0". Zero gives "0" on both sides.
        QTest::newRow("debit") << qint64(4000) << u"4,000"_s << u"0"_s;
        QTest::newRow("credit") << qint64(-1234567) << u"0"_s << u"1,234,567"_s;
        QTest::newRow("zero") << qint64(0) << u"0"_s << u"0"_s;
        QTest::newRow("10^13") << 3 * kHuge << u"30,000,000,000,003"_s << u"0"_s;
    }
    void sides()
    {
        QFETCH(qint64, balance);
        const BalanceSides s = balanceSides(balance);
        QTEST(s.debit, "debit");
        QTEST(s.credit, "credit");
    }

    // Ledger M over 1402/02/01-1402/02/31: the balance before is 5,000
    // debit and 2,000 credit; the rows' running balance ends at 0.
    void runningBalanceAndTotalsInOnePass()
    {
        // Walking the two rows: 5000 - 2000 = 3000, then +1000 gives 4,000 debit, then -4000 gives
        // 0. The totals cover only the rows (1000 and 4000). Yet balance() is 0 rather than -3000,
        // so it also counts the opening amounts.
        ClientDataSet &ds = open(14020201, 14020231);
        int steps = 0;
        const TurnoverTotals t = walkTurnover(ds, 5000, 2000, u"Cost"_s, u"Mandeh"_s, [&] { ++steps; });
        QCOMPARE(steps, 2);
        QCOMPARE(t.rows, 2);
        QCOMPARE(t.debit, 1000);
        QCOMPARE(t.credit, 4000);
        QCOMPARE(t.balance(), 0);
        QCOMPARE(column(ds, u"Mandeh"_s), (QStringList{u"4,000 بدهكار"_s, u"0 بستانكار"_s}));
        QCOMPARE(ds.RecNo(), 1);
        // Closing forgets the balances: a new run starts clean.
        ds.Close();
        // Reopening brings back empty Mandeh texts.
        ds.Open();
        QCOMPARE(column(ds, u"Mandeh"_s), (QStringList{QString(), QString()}));
    }

    // Amounts beyond 10^13 add up exactly and their texts are never cut.
    void hugeAmountsExact()
    {
        // Running balances are k, 2k, 3k, 2k, so row 2 holds 3k debit. The Bed column of row 0
        // shows the first huge debit. sumFields adds signed costs: k + k + k - k = 2k.
        ClientDataSet &ds = open(14020301, 14020331);
        const TurnoverTotals t = walkTurnover(ds, 0, 0, u"Cost"_s, u"Mandeh"_s);
        QCOMPARE(t.debit, 3 * kHuge);
        QCOMPARE(t.credit, kHuge);
        QCOMPARE(column(ds, u"Mandeh"_s).at(2), u"30,000,000,000,003 بدهكار"_s);
        QCOMPARE(column(ds, u"Bed"_s).at(0), u"10,000,000,000,001"_s);
        QCOMPARE(sumFields(ds, {u"Cost"_s}), QList<qint64>{2 * kHuge});
    }

    void filters_data()
    {
        QTest::addColumn<int>("detail");
        QTest::addColumn<int>("marks");
        QTest::addColumn<qint64>("atLeast");
        QTest::addColumn<qint64>("atMost");
        QTest::addColumn<QStringList>("costs");
        // The book 1402/01/01-1402/02/31: 5000, -2000, 1000, -4000 (detail 1);
        // the rows of -2000 and -4000 are marked.
        QTest::newRow("none") << -1 << 0 << qint64(0) << qint64(0)
                              << QStringList{u"5000"_s, u"-2000"_s, u"1000"_s, u"-4000"_s};
        QTest::newRow("detail 0") << 0 << 0 << qint64(0) << qint64(0)
                                  << QStringList{u"5000"_s, u"-2000"_s, u"1000"_s};
        QTest::newRow("detail 1") << 1 << 0 << qint64(0) << qint64(0) << QStringList{u"-4000"_s};
        QTest::newRow("marked") << -1 << 1 << qint64(0) << qint64(0) << QStringList{u"-2000"_s, u"-4000"_s};
        QTest::newRow("unmarked") << -1 << 2 << qint64(0) << qint64(0) << QStringList{u"5000"_s, u"1000"_s};
        QTest::newRow("at least 2000, either side")
            << -1 << 0 << qint64(2000) << qint64(0) << QStringList{u"5000"_s, u"-2000"_s, u"-4000"_s};
        QTest::newRow("at most 2000, either side")
            << -1 << 0 << qint64(0) << qint64(2000) << QStringList{u"-2000"_s, u"1000"_s};
        QTest::newRow("between") << -1 << 0 << qint64(2000) << qint64(4000)
                                 << QStringList{u"-2000"_s, u"-4000"_s};
        QTest::newRow("marked detail 0") << 0 << 1 << qint64(0) << qint64(0) << QStringList{u"-2000"_s};
    }
    // Every filter is one predicate on the dataset; the totals of the last
    // run stay as they were.
    void filters()
    {
        QFETCH(int, detail);
        QFETCH(int, marks);
        QFETCH(qint64, atLeast);
        QFETCH(qint64, atMost);
        // Covers four rows. The walk gives 6000 debit (5000 + 1000) and 6000 credit (2000 + 4000).
        // Filtering afterwards must not change these.
        ClientDataSet &ds = open(14020101, 14020231);
        const TurnoverTotals before = walkTurnover(ds, 0, 0, u"Cost"_s, u"Mandeh"_s);
        for (ds.First(); !ds.Eof(); ds.Next())
            if (ds.FieldByName(u"Cost"_s).AsInt64() < 0)
                toggleMark(ds);
        // Row 1 is toggled twice, so only the rows that were already marked stay marked.
        ds.setRecNo(1);
        toggleMark(ds); // on and off again
        toggleMark(ds);
        // A detail of -1 means any detail. Marks 0, 1 and 2 mean all, marked and unmarked rows.
        // The bounds compare the amount regardless of sign, and 0 means no bound: "at most 2000"
        // keeps -2000 and 1000.
        applyFilter(ds, RowFilter{detail, MarkShow(marks), atLeast, atMost});
        QTEST(column(ds, u"Cost"_s), "costs");
        QCOMPARE(before.debit, 6000);
        QCOMPARE(before.credit, 6000);
        // An empty filter lifts filtering: all four rows return and Filtered() is false.
        applyFilter(ds, RowFilter{});
        QCOMPARE(ds.RecordCount(), 4);
        QVERIFY(!ds.Filtered());
    }

    void sortPairs()
    {
        // The column name is looked up case-insensitively ("date11" finds Date1). A name with no
        // pair is returned unchanged.
        const QList<SortPair> pairs{{"Date11", "Date1"}, {"Bed", "Cost"}, {"Bes", "Cost"}};
        QCOMPARE(sortFieldFor(pairs, u"date11"_s), u"Date1"_s);
        QCOMPARE(sortFieldFor(pairs, u"Bes"_s), u"Cost"_s);
        QCOMPARE(sortFieldFor(pairs, u"Descr"_s), u"Descr"_s);
    }

    void drillDowns()
    {
        // Enabled only while every listed item is offered. Removing N67 disables it, and an empty
        // predicate gives false.
        const DrillDown invoices{u"مشاهده فاكتورهاي مرتبط"_s, {u"N66"_s, u"N67"_s}};
        QStringList offered{u"N66"_s, u"N67"_s};
        const auto isOffered = [&](const QString &item) { return offered.contains(item); };
        QVERIFY(drillDownEnabled(invoices, isOffered));
        offered.removeAll(u"N67"_s);
        QVERIFY(!drillDownEnabled(invoices, isOffered));
        QVERIFY(!drillDownEnabled(invoices, {}));
    }

    void headerLines()
    {
        // The comparison pins the exact spacing. The caption keeps its own trailing spaces, and
        // dateRangeLine puts 39 spaces between its two parts.
        QCOMPARE(accountRangeLine(u"وضعيت گردش   "_s, u"صندوق"_s, 14020201, 14020231),
                 u"وضعيت گردش   صندوق          از تاريخ:1402/02/01       تا تاريخ:1402/02/31"_s);
        QCOMPARE(dateRangeLine(u"1402/01/01"_s, u"1402/12/29"_s),
                 u"از تاريخ: 1402/01/01"_s + QString(39, u' ') + u"تا تاريخ:1402/12/29"_s);
    }
};

QTEST_MAIN(TstReportCore)
#include "tst_reportcore.moc"
