// The cheque windows' rules without widgets or server: the checks of a
// confirmation in their order, the next cheque number, the percentage keys'
// rounding, and the printed slips' bodies character by character.

#include "client/ledger/cheques/chequeentry.h"
#include "client/ledger/cheques/chequeregister.h"
#include "client/print/payslipreport.h"
#include "common/core/numbers.h"
#include "platform/ui/fonts.h"

#include <QApplication>
#include <QTest>

using namespace korvalis;
using namespace Qt::StringLiterals;

// Registers ChequeField with Qt's meta-type system so the data table can declare a column of it
// and QFETCH can read it back; addColumn<ChequeField> needs this registration.
Q_DECLARE_METATYPE(korvalis::ChequeField)

namespace {

// A received cheque every check passes.
ChequeEntry complete(ChequeDirection direction, ChequeMode mode)
{
    // Starts from a default entry and fills every field the confirmation checks, so a data row
    // only has to empty the fields it names to move the first failure.
    ChequeEntry e;
    e.direction = direction;
    e.mode = mode;
    e.partyListHasRecord = true;
    // A non-blank bank name passes; the test blanks it with two spaces instead of clearing it, so
    // the bank check has to treat whitespace as missing.
    e.bankName = u"ملت"_s;
    e.branch = u"B"_s;
    e.accNum = u"A"_s;
    e.checkNum = u"0099"_s;
    e.dueDateValid = true;
    // Any positive amount passes, and the "amount" row sets it to 0 to fail; a small figure is
    // enough here.
    e.amount = 5;
    return e;
}

} // namespace

// QTest runs each private slot as one test. A slot named X_data fills the rows for X, and X reads
// each row's columns by name through QFETCH.
class TstChequeEntry : public QObject
{
    Q_OBJECT

private slots:
    // Each row empties fields and names the first the confirmation stops at.
    void checksInOrder_data()
    {
        // The columns are the cheque's direction, its mode, the space-separated words naming the
        // fields to empty, and the field the confirmation is expected to stop at.
        QTest::addColumn<bool>("issued");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("emptied");
        QTest::addColumn<ChequeField>("stop");
        // The mode column holds plain ints, and checksInOrder turns them back with
        // ChequeMode(mode), so ChequeMode needs no meta-type of its own.
        const int free = int(ChequeMode::Free), dep = int(ChequeMode::Dependent);
        // An empty list splits to no words, so nothing is emptied and every check passes (None).
        QTest::newRow("all there") << false << free << u""_s << ChequeField::None;
        // Party, bank and amount all emptied, but Party is reported: the party check comes before
        // the other two.
        QTest::newRow("no party first") << false << free << u"party bank amount"_s << ChequeField::Party;
        // In the dependent mode a party with no record in the list is not an error, so emptying
        // only the party gives None.
        QTest::newRow("dependent needs no party list") << false << dep << u"party"_s << ChequeField::None;
        // Each row from here empties two neighbouring fields and expects the earlier one, which
        // pins the order bank, branch, account, number, due date, amount.
        QTest::newRow("bank before branch") << false << free << u"bank branch"_s << ChequeField::Bank;
        QTest::newRow("branch before account") << false << free << u"branch account"_s << ChequeField::Branch;
        QTest::newRow("account before number") << false << free << u"account number"_s << ChequeField::AccNum;
        QTest::newRow("number before date") << false << free << u"number date"_s << ChequeField::CheckNum;
        QTest::newRow("date before amount") << false << free << u"date amount"_s << ChequeField::DueDate;
        QTest::newRow("amount last") << false << free << u"amount"_s << ChequeField::Amount;
        // An issued cheque asks for no branch or account, so emptying both still passes.
        QTest::newRow("issued: no branch or account asked")
            << true << free << u"branch account"_s << ChequeField::None;
        // On an issued cheque the bank is checked before the number.
        QTest::newRow("issued: bank before number") << true << free << u"bank number"_s << ChequeField::Bank;
        // Issued and dependent: the missing party record is skipped, so the emptied amount is what
        // is reported.
        QTest::newRow("issued dependent: no party list")
            << true << dep << u"party amount"_s << ChequeField::Amount;
    }
    void checksInOrder()
    {
        QFETCH(bool, issued);
        QFETCH(int, mode);
        QFETCH(QString, emptied);
        QFETCH(ChequeField, stop);
        ChequeEntry e =
            complete(issued ? ChequeDirection::Issued : ChequeDirection::Received, ChequeMode(mode));
        // SkipEmptyParts makes the "all there" row's empty string give an empty list instead of a
        // list with one empty word.
        const QStringList gone = emptied.split(u' ', Qt::SkipEmptyParts);
        if (gone.contains(u"party"_s))
            e.partyListHasRecord = false;
        if (gone.contains(u"bank"_s))
            e.bankName = u"  "_s;
        if (gone.contains(u"branch"_s))
            e.branch.clear();
        if (gone.contains(u"account"_s))
            e.accNum.clear();
        if (gone.contains(u"number"_s))
            e.checkNum.clear();
        if (gone.contains(u"date"_s))
            e.dueDateValid = false;
        if (gone.contains(u"amount"_s))
            e.amount = 0;
        // firstFailingCheck gives the first field that fails, or None when the entry passes every
        // check.
        QCOMPARE(firstFailingCheck(e), stop);
    }

    void nextNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("next");
        // "0099" becomes "100", not "0100": the number is read as an integer and incremented, and
        // its leading zeros are not put back.
        QTest::newRow("leading zeros dropped") << u"0099"_s << u"100"_s;
        // An empty number starts the series at 1.
        QTest::newRow("empty") << u""_s << u"1"_s;
        QTest::newRow("plain") << u"5001"_s << u"5002"_s;
        // A number with letters or a dash is not a figure; it comes back as typed, not
        // incremented.
        QTest::newRow("letters kept as typed") << u"AB-12"_s << u"AB-12"_s;
        // Twenty-two digits do not fit in a signed 64-bit integer; the number comes back unchanged
        // instead of wrapping or being cut.
        QTest::newRow("beyond 64 bits kept") << u"1234567890123456789012"_s << u"1234567890123456789012"_s;
    }
    void nextNumber()
    {
        QFETCH(QString, number);
        QFETCH(QString, next);
        QCOMPARE(nextChequeNumber(number), next);
    }

    // Round(A +- A*p/100), halves to the even neighbour, exact for large
    // amounts; the percentage as typed, its decimal mark in any of the
    // keyboard's forms.
    void percentKeys_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<bool>("raise");
        QTest::addColumn<qint64>("result");
        // 1,000,000 − 10% is exactly 900,000; no rounding is involved.
        QTest::newRow("-10% of 1,000,000") << qint64(1000000) << "10" << false << qint64(900000);
        // 1015 + 101.5 = 1116.5; the half goes to the even neighbour, 1116.
        QTest::newRow("+10% of 1,015: 1116.5 to even") << qint64(1015) << "10" << true << qint64(1116);
        // 1005 + 100.5 = 1105.5; the even neighbour this time is above, 1106.
        QTest::newRow("+10% of 1,005: 1105.5 to even") << qint64(1005) << "10" << true << qint64(1106);
        // 1005 − 100.5 = 904.5, down to the even 904.
        QTest::newRow("-10% of 1,005: 904.5 to even") << qint64(1005) << "10" << false << qint64(904);
        QTest::newRow("-2.5% of 100,000") << qint64(100000) << "2.5" << false << qint64(97500);
        // The slash is taken as the decimal mark: "2/5" reads as 2.5, and 100,000 − 2,500 =
        // 97,500.
        QTest::newRow("-2/5% of 100,000") << qint64(100000) << "2/5" << false << qint64(97500);
        // Persian digits with the Arabic decimal separator read the same as "2.5".
        QTest::newRow("-2٫5% in Persian digits")
            << qint64(100000) << QString::fromUtf8("۲٫۵") << false << qint64(97500);
        // 1004 × 0.125 / 100 = 1.255, so 1005.255, and the fraction rounds down to 1005.
        QTest::newRow("+0.125% of 1,004: 1005.255") << qint64(1004) << "0.125" << true << qint64(1005);
        // 100000000000000001 is above 2^53, so a double cannot hold it; 1% of it added gives
        // 101000000000000001.01, and getting …001 needs exact integer arithmetic.
        QTest::newRow("+1% of 10^17, no double rounding")
            << qint64(100000000000000001) << "1" << true << qint64(101000000000000001);
        // qint64's maximum plus 50% overflows; the result stays at the maximum rather than
        // wrapping to a negative number.
        QTest::newRow("ceiling of int64")
            << std::numeric_limits<qint64>::max() << "50" << true << std::numeric_limits<qint64>::max();
    }
    void percentKeys()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, percent);
        QFETCH(bool, raise);
        QFETCH(qint64, result);
        // readPercent gives an empty optional for text that is not a percentage; QVERIFY(read)
        // makes every row here one that must parse.
        const std::optional<Percent> read = readPercent(percent);
        QVERIFY(read);
        QCOMPARE(percentChanged(amount, *read, raise), result);
    }

    // What is not a percentage reads as none, never as a figure.
    void notPercentages()
    {
        // The empty string, a lone dot, a comma as decimal mark (unlike "/"), a ten-digit figure
        // and letters must all give no percentage; qPrintable names the failing text.
        for (const QString &typed : {QString(), u"."_s, u"2,5"_s, u"1234567890"_s, u"abc"_s})
            QVERIFY2(!readPercent(typed), qPrintable(typed));
    }

    // The modes' table: only the free mode clears at entry, only the free
    // and dependent issued cheques offer the leaf, only free cheques the slip.
    void modes()
    {
        using D = ChequeDirection;
        using M = ChequeMode;
        // clearBoxShown: only the received free mode shows the clear-at-entry box; opening mode
        // hides it in both directions.
        QVERIFY(chequeMode(D::Received, M::Free).clearBoxShown);
        QVERIFY(!chequeMode(D::Received, M::Opening).clearBoxShown);
        QVERIFY(!chequeMode(D::Issued, M::Opening).clearBoxShown);
        // offersLeaf is true for issued free and dependent cheques, false for issued opening ones.
        QVERIFY(chequeMode(D::Issued, M::Free).offersLeaf && chequeMode(D::Issued, M::Dependent).offersLeaf);
        QVERIFY(!chequeMode(D::Issued, M::Opening).offersLeaf);
        // staysOpen: a received dependent cheque closes its window after saving, a received
        // opening one keeps it open.
        QVERIFY(!chequeMode(D::Received, M::Dependent).staysOpen &&
                chequeMode(D::Received, M::Opening).staysOpen);
    }

    // The register's context menu, as one table: direction, state, the
    // operator's menu rights and whether the entry voucher is the cheque's
    // own give the enabled items.
    void registerMenu_data()
    {
        // The columns are the direction, the cheque's state number, whether the operator has menu
        // rights, whether the entry voucher is the cheque's own, and the enabled item names sorted
        // by number.
        QTest::addColumn<bool>("received");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("rights");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("enabled");
        // Beside the row after it, this shows N21 is enabled only when the voucher is the cheque's
        // own.
        QTest::newRow("received in hand, own")
            << true << 0 << true << true << u"N3 N5 N6 N8 N11 N12 N15 N16 N19 N21"_s;
        QTest::newRow("received in hand, invoice's")
            << true << 0 << true << false << u"N3 N5 N6 N8 N11 N12 N15 N16 N19"_s;
        // Without rights N3, N6, N8 and N12 go, while N5, N11, N15, N16, N19 and N21 do not depend
        // on the rights callback.
        QTest::newRow("received in hand, no rights")
            << true << 0 << false << true << u"N5 N11 N15 N16 N19 N21"_s;
        // State −1: N16 is replaced by N17, and N21 is not offered.
        QTest::newRow("received in collection")
            << true << -1 << true << true << u"N3 N5 N6 N8 N11 N12 N15 N17 N19"_s;
        QTest::newRow("received cleared") << true << 1 << true << true << u"N1 N3 N6 N12 N19"_s;
        QTest::newRow("received endorsed") << true << 2 << true << true << u"N3 N6 N9 N12 N19"_s;
        // An endorsed received cheque without rights keeps only N19.
        QTest::newRow("received endorsed, no rights") << true << 2 << false << true << u"N19"_s;
        // An outstanding issued cheque has N9 and N14, which received cheques in hand do not.
        QTest::newRow("issued outstanding, own")
            << false << 0 << true << true << u"N3 N5 N6 N9 N11 N12 N14 N19 N21"_s;
        QTest::newRow("issued cleared") << false << 1 << true << true << u"N1 N3 N6 N12 N19"_s;
        // State 4 keeps only N3, N6, N12 and N19.
        QTest::newRow("issued bounced") << false << 4 << true << true << u"N3 N6 N12 N19"_s;
    }
    void registerMenu()
    {
        QFETCH(bool, received);
        QFETCH(int, state);
        QFETCH(bool, rights);
        QFETCH(bool, own);
        QFETCH(QString, enabled);
        // The first field true marks an open list; the callback answers every rights question with
        // the row's rights, whatever item it is asked about.
        const QSet<QString> on =
            enabledRegisterItems({true, received, state, own}, [rights](const QString &) { return rights; });
        // The set has no order; the names are sorted by the number after "N" so "N8" comes before
        // "N11", which string order would not give.
        QStringList names(on.cbegin(), on.cend());
        std::sort(names.begin(), names.end(),
                  [](const QString &a, const QString &b) { return a.mid(1).toInt() < b.mid(1).toInt(); });
        QCOMPARE(names.join(u' '), enabled);
        // A closed list offers only the history.
        QCOMPARE(
            enabledRegisterItems({false, received, state, own}, [](const QString &) { return true; }).size(),
            received && state == 2 ? 2 : 1);
    }

    // The filter box: states joined by "or", the texts as typed (quotes
    // included), an amount of 0 left out.
    void registerFilter_data()
    {
        // set holds words: "returned", "cleared", "endorsed" and "name=<text>"; the state, name
        // and accepted columns are the row tested and the expected answer.
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("cleared or endorsed: cleared") << u"cleared endorsed"_s << 1 << u"PN"_s << true;
        QTest::newRow("cleared or endorsed: endorsed") << u"cleared endorsed"_s << 2 << u"PN"_s << true;
        // Cleared or endorsed do not include state 0.
        QTest::newRow("cleared or endorsed: in hand") << u"cleared endorsed"_s << 0 << u"PN"_s << false;
        // "returned" takes both state 3 and state 4; the row uses 4.
        QTest::newRow("returned takes 3 and 4") << u"returned"_s << 4 << u"PN"_s << true;
        QTest::newRow("name begins with") << u"name=P"_s << 0 << u"PN"_s << true;
        QTest::newRow("other name") << u"name=R"_s << 0 << u"PN"_s << false;
        // The quote is passed on as typed, and "O'B" still matches the start of "O'Brien".
        QTest::newRow("a quote in the name") << u"name=O'B"_s << 0 << u"O'Brien"_s << true;
        // The state matches but the name does not, so both conditions must hold.
        QTest::newRow("cleared of one party only") << u"cleared name=R"_s << 1 << u"PN"_s << false;
    }
    void registerFilter()
    {
        QFETCH(QString, set);
        QFETCH(int, state);
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        RegisterFilter f;
        // Each word sets its flag with |=, so a flag is never cleared by a later word; mid(5)
        // drops the "name=" prefix.
        for (const QString &part : set.split(u' ')) {
            f.returned |= part == u"returned"_s;
            f.cleared |= part == u"cleared"_s;
            f.endorsed |= part == u"endorsed"_s;
            if (part.startsWith(u"name="_s))
                f.name = part.mid(5);
        }
        // First call: amount 0 and no account number in the filter, so neither narrows the result.
        QCOMPARE(filterAccepts(f, state, name, u"ملت B"_s, u"12"_s, 500), accepted);
        // The amount and account set to the row's own values, so the answer must not change.
        f.amount = 500;
        f.accNum = u"12"_s;
        QCOMPARE(filterAccepts(f, state, name, u"ملت B"_s, u"12"_s, 500), accepted);
        // An amount one over the row's excludes the row whatever the state and name.
        f.amount = 501;
        QVERIFY(!filterAccepts(f, state, name, u"ملت B"_s, u"12"_s, 500));
    }

    // The printed list's header: 39 blanks between the two dates.
    void registerTexts()
    {
        // 39 blanks separate the end of the first date from the second label, and the second label
        // has no space before its date.
        QCOMPARE(registerHeaderLine(u"1402/01/01"_s, u"1402/12/29"_s),
                 u"از تاريخ: 1402/01/01                                       تا تاريخ:1402/12/29"_s);
        // Pins the S1, S3 and S4 bounds stateRanges returns for two flag pairs.
        QCOMPARE(stateRanges(true, true).S1, -1);
        QCOMPARE(stateRanges(true, true).S3, -100);
        QCOMPARE(stateRanges(false, false).S4, 10);
    }

    // The bodies as the slips print them, compared character by character.
    void slipBodies_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        // The currency unit passed to each body builder.
        const QString rial = u"ريال"_s;
        // The empty fourth argument (cheque number) leaves out the cheque clause; the sixth
        // argument true gives the payment wording.
        QTest::newRow("payment without cheque")
            << paymentSlipBody(u"1,000"_s, u"X"_s, u"PN"_s, QString(), u"1402/05/10"_s, true, rial)
            << u" مبلغ 1,000 ريال به آقاي/خانم/شرکت PN  بابت  X پرداخت گرديد."_s;
        // With a cheque number the clause with that number and the date is included; false gives
        // the receipt wording.
        QTest::newRow("receipt with cheque")
            << paymentSlipBody(u"1,000"_s, u"X"_s, u"PN"_s, u"12"_s, u"1402/05/10"_s, false, rial)
            << u" مبلغ 1,000 ريال از آقاي/خانم/شرکت PN  طي چک شماره 12 به تاريخ 1402/05/10  بابت  X دريافت گرديد."_s;
        // The boolean before the unit chooses the direction: false for a received cheque.
        QTest::newRow("received cheque")
            << chequeSlipBody(u"0099"_s, u"5,000,000"_s, u"ملت"_s, u"B"_s, u"A"_s, u"PN"_s, u"1402/05/10"_s,
                              u"1402/03/15"_s, u"D"_s, false, rial)
            << u" چک به شماره 0099   بانک ملت شعبه B شماره حساب A  مبلغ 5,000,000  ريال   از آقاي/خانم/شرکت "
               u"PN  "
               u"بابت  D  تاريخ سررسيد  1402/05/10  تاريخ دريافت  1402/03/15 دريافت گرديد."_s;
        // An empty description leaves its blanks around it in place, so the spacing of the slip is
        // the same with or without one.
        QTest::newRow("issued cheque")
            << chequeSlipBody(u"5001"_s, u"3,000,000"_s, u"BK"_s, u"S"_s, u"111"_s, u"R"_s, u"1402/05/10"_s,
                              u"1402/03/15"_s, u""_s, true, rial)
            << u" چک به شماره 5001   بانک BK شعبه S شماره حساب 111  مبلغ 3,000,000  ريال   به آقاي/خانم/شرکت "
               u"R  "
               u"بابت    تاريخ سررسيد  1402/05/10  تاريخ پرداخت  1402/03/15 پرداخت گرديد."_s;
        // purchaseSlipBody gives one string per printed line; joining with '|' lets one row
        // compare all three.
        QTest::newRow("purchase")
            << purchaseSlipBody(u"7,000"_s, u"OP"_s, u"10:00:00"_s, u"D"_s, rial).join(u'|')
            << u" مبلغ فاکتور 7,000  ريال  |نام اپراتور :  OP     ساعت: 10:00:00|D"_s;
    }
    void slipBodies()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        // Comparing lengths first fails on any extra or missing character and lets the loop index
        // both strings safely.
        QCOMPARE(body.size(), expected.size());
        for (qsizetype i = 0; i < body.size(); ++i)
            QVERIFY2(body.at(i) == expected.at(i), qPrintable(u"code point %1 differs"_s.arg(i)));
    }

    // A5 portrait; the framed title band of 387 x 223 units inside the
    // 10 mm margins; the purchase slip unframed.
    void slipLayout()
    {
        // Fonts are installed before any report is laid out.
        installFonts();
        PaySlip slip;
        slip.title = chequeSlipTitle(false);
        slip.date = u"1402/03/15"_s;
        slip.body = {u"x"_s};
        // RecordingOutput keeps the printed pages and what was set up, so the layout can be
        // checked without a printer.
        RecordingOutput out;
        PaySlipReport framed(slip);
        QVERIFY(out.print(framed));
        // 148 × 210 mm is A5, portrait.
        QCOMPARE(out.setup.paperMm, QSizeF(148, 210));
        QVERIFY(!out.setup.landscape);
        const QRectF band = PaySlipReport::titleBand();
        QCOMPARE(band.size(), QSizeF(387, 223));
        // 138 mm is the 148 mm width less the 10 mm right margin; the band lies between the two
        // margins.
        QVERIFY(band.left() >= mmToReport(10) && band.right() <= mmToReport(138));
        // Four lines on page 0 framed, none when unframed: the lines are the frame.
        QCOMPARE(out.lines(0).size(), 4);
        QCOMPARE(out.texts(0, u"1402/03/15"_s).size(), 1);
        slip.framed = false;
        PaySlipReport open(slip);
        out.print(open);
        // The same RecordingOutput prints again, and its page 0 now holds the unframed slip.
        QCOMPARE(out.lines(0).size(), 0);
    }
};

// QTEST_MAIN supplies main() and runs the slots; the .moc include gives the meta-object code for a
// QObject class declared in a .cpp file.
QTEST_MAIN(TstChequeEntry)
#include "tst_chequeentry.moc"
