/*
 * Checks the number helpers in Qt Test's data-driven style: each slot ending in _data fills a
 * table of named columns and rows, and the slot of the same name without _data runs once per row,
 * fetching those columns and comparing what the helpers return. The cases cover reading integers
 * and decimals out of loose text, comma grouping, debit and credit balance texts, half-to-even
 * rounding with clamping, number words for 0 to 999 and for whole amounts, the currency unit, and
 * small text helpers. groupRuleWords is built on GetTree and gives a separate expected result,
 * which GetNum is checked against over many random amounts below 10^12.
 */
#include "common/core/numbers.h"

#include <QRandomGenerator>
#include <QTest>
#include <limits>

using namespace korvalis;

namespace {

// These limits are the edge rows of several tables. kMin's magnitude is kMax + 1, which no qint64
// holds, so its rows check that all of its digits still come out.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Words as they are printed, marks included.
const QString yek = QString::fromUtf16(u" يك\u200F ");
const QString va = QString::fromUtf16(u"و");
// groupVa is the joining word with a blank on each side and goes between groups of three. va has
// no padding and joins hundreds, tens and units inside a group, as the wordsBelowThousand rows
// show.
const QString groupVa = QString::fromUtf16(u" و ");
const QString hezar = QString::fromUtf16(u"هزار");
const QString milyun = QString::fromUtf16(u"ميليون");
const QString milyard = QString::fromUtf16(u"ميليارد");

// Amount words by the group rule used for amounts below 10^12: groups of three
// from the lowest, " و " in front of the text already standing, scale words
// "هزار", "ميليون", "ميليارد", then one blank.
QString groupRuleWords(qint64 n)
{
    // scales[g] is the scale word for group g, counted from the lowest, so group 0 takes none and
    // group 3 takes the 10^9 word.
    const QString scales[] = {QString(), hezar, milyun, milyard};
    QString text;
    // Four groups cover values up to 999,999,999,999. Each step removes the lowest group from n,
    // and the loop ends early once n reaches 0. Example 1001: group 0 is 1, giving yek; group 1 is
    // 1, giving yek+hezar, which goes in front of groupVa+yek.
    for (int g = 0; n > 0 && g < 4; ++g, n /= 1000) {
        const int group = int(n % 1000);
        // A zero group adds neither words nor a joiner, so 1000005 gives the million group, one
        // groupVa and then the units, with nothing for its empty thousands group.
        if (group == 0)
            continue;
        if (!text.isEmpty())
            text.prepend(groupVa);
        text.prepend(GetTree(group) + scales[g]);
    }
    // The single extra blank is why 0, which has no groups, yields just " ", the same as
    // GetNum(0).
    return text + u' ';
}

} // namespace

// Qt Test finds each private slot through moc and runs it as a test function; a slot named X_data
// supplies the rows for slot X.
class TstNumbers : public QObject
{
    Q_OBJECT
private slots:
    void readIntegers_data()
    {
        // Each row gives, for one text, the value that StrToInt1 and StrToInt3 must both return,
        // the flag StrToInt1 must report, and the digit text DeCodeNum must keep. In these rows
        // the flag is false only for values outside qint64; such values read as 0 while DeCodeNum
        // still returns every digit.
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("grouped") << "1,234,567" << qint64(1234567) << true << "1234567";
        QTest::newRow("blanks and minus") << "  -1,234" << qint64(-1234) << true << "-1234";
        // Digits after the point are dropped, not rounded: 12.75 reads as 12, and a second point
        // changes nothing.
        QTest::newRow("decimals dropped") << "12.75" << qint64(12) << true << "12";
        QTest::newRow("second point") << "12.5.6" << qint64(12) << true << "12";
        QTest::newRow("empty") << "" << qint64(0) << true << "";
        // A lone minus decodes to "0", while empty and letters-only text decode to empty; all
        // three read as 0 with the flag true.
        QTest::newRow("lone minus") << "-" << qint64(0) << true << "0";
        QTest::newRow("letters") << "abc" << qint64(0) << true << "";
        // The sign is not read only from the front: two leading minus signs give +5, and one
        // trailing minus gives -5, even after dropped decimals as in 7.0-.
        QTest::newRow("two minus") << "--5" << qint64(5) << true << "5";
        QTest::newRow("trailing minus") << "5-" << qint64(-5) << true << "-5";
        QTest::newRow("minus after point") << "7.0-" << qint64(-7) << true << "-7";
        QTest::newRow("inner blank") << "12 345" << qint64(12345) << true << "12345";
        // Neither the parentheses around the minus nor the word after the digits stops the text
        // from reading as -1000.
        QTest::newRow("balance text")
            << QString::fromUtf16(u"(-)1,000 بدهكار") << qint64(-1000) << true << "-1000";
        // Twenty-two leading zeros do not count toward the range check: the text reads as 42, and
        // DeCodeNum keeps every zero.
        QTest::newRow("leading zeros")
            << "000000000000000000000042" << qint64(42) << true << "000000000000000000000042";
        QTest::newRow("int64 max") << "9,223,372,036,854,775,807" << kMax << true << "9223372036854775807";
        QTest::newRow("int64 min") << "-9,223,372,036,854,775,808" << kMin << true << "-9223372036854775808";
        QTest::newRow("max + 1") << "9223372036854775808" << qint64(0) << false << "9223372036854775808";
        QTest::newRow("min - 1") << "-9223372036854775809" << qint64(0) << false << "-9223372036854775809";
        QTest::newRow("twenty digits")
            << "12345678901234567890" << qint64(0) << false << "12345678901234567890";
    }

    void readIntegers()
    {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QFETCH(bool, ok);
        QFETCH(QString, decoded);
        // readOk starts as the opposite of the expected flag, so the check fails if StrToInt1
        // never writes it.
        bool readOk = !ok;
        QCOMPARE(StrToInt1(text, &readOk), value);
        QCOMPARE(readOk, ok);
        QCOMPARE(StrToInt3(text), value);
        QCOMPARE(DeCodeNum(text), decoded);
    }

    void amountText_data()
    {
        // Each row is a round trip: IntToStr1 must group the value into the text, StrToInt1 must
        // read that text back, and EnCodeNum must produce the same text from the plain digits of
        // QString::number.
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0";
        QTest::newRow("999") << qint64(999) << "999";
        QTest::newRow("1000") << qint64(1000) << "1,000";
        // 1005 and 1050 check that a lower group keeps its leading zeros, as ,005 and ,050.
        QTest::newRow("1005") << qint64(1005) << "1,005";
        QTest::newRow("1050") << qint64(1050) << "1,050";
        QTest::newRow("1000005") << qint64(1000005) << "1,000,005";
        QTest::newRow("1234567") << qint64(1234567) << "1,234,567";
        QTest::newRow("-1234") << qint64(-1234) << "-1,234";
        // -100 and -100000 have digit counts that are multiples of three, so these rows check that
        // no comma lands between the minus and the first digit.
        QTest::newRow("-100") << qint64(-100) << "-100";
        QTest::newRow("-100000") << qint64(-100000) << "-100,000";
        QTest::newRow("int64 max") << kMax << "9,223,372,036,854,775,807";
        QTest::newRow("int64 min") << kMin << "-9,223,372,036,854,775,808";
    }

    void amountText()
    {
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QCOMPARE(IntToStr1(value), text);
        QCOMPARE(StrToInt1(text), value);
        bool ok = false;
        // QString::number gives plain digits, with a leading minus for negatives; EnCodeNum groups
        // that form and reports ok for it.
        QCOMPARE(EnCodeNum(QString::number(value), &ok), text);
        QVERIFY(ok);
    }

    // Debit positive; 0 and credits in the credit word; both spellings.
    void balanceTexts_data()
    {
        // The amount column is a signed balance. The text is the grouped magnitude, then one
        // blank, then the word, with no minus even for credits, as the -1500 row shows.
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<bool>("keheh");
        QTest::addColumn<QString>("text");
        QTest::newRow("debit") << qint64(1234567) << false << QString::fromUtf8("1,234,567 بدهكار");
        QTest::newRow("credit") << qint64(-1500) << false << QString::fromUtf8("1,500 بستانكار");
        QTest::newRow("zero") << qint64(0) << false << QString::fromUtf8("0 بستانكار");
        QTest::newRow("debit, keheh") << qint64(7) << true << QString::fromUtf8("7 بدهکار");
        QTest::newRow("credit, keheh") << qint64(-7000) << true << QString::fromUtf8("7,000 بستانکار");
        // kMin prints as 9,223,372,036,854,775,808, a magnitude above kMax, so the text cannot
        // come from negating the qint64.
        QTest::newRow("int64 min") << kMin << false
                                   << QString::fromUtf8("9,223,372,036,854,775,808 بستانكار");
    }
    void balanceTexts()
    {
        QFETCH(qint64, amount);
        QFETCH(bool, keheh);
        QFETCH(QString, text);
        // keheh picks which of the two BalanceWords spellings is used; the number part is the same
        // either way.
        QCOMPARE(balanceText(amount, keheh ? BalanceWords::Keheh : BalanceWords::Kaf), text);
    }

    void encodeRefusesOtherTexts_data()
    {
        // EnCodeNum groups only text made of an optional sign and digits that fits in qint64, and
        // reports ok for it; any other text comes back unchanged with ok false. Empty text counts
        // as 0, a plus sign is dropped and -0 gives 0. Text already grouped, text with a blank and
        // text past kMax are refused.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("ok");
        QTest::newRow("empty is 0") << ""
                                    << "0" << true;
        QTest::newRow("plus sign") << "+1000"
                                   << "1,000" << true;
        QTest::newRow("minus zero") << "-0"
                                    << "0" << true;
        QTest::newRow("letters") << "12a"
                                 << "12a" << false;
        QTest::newRow("grouped already") << "1,000"
                                         << "1,000" << false;
        QTest::newRow("blank") << " 12"
                               << " 12" << false;
        QTest::newRow("beyond int64") << "9223372036854775808"
                                      << "9223372036854775808" << false;
    }

    void encodeRefusesOtherTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QFETCH(bool, ok);
        // encoded starts as the opposite of the expected flag, so EnCodeNum must write it for the
        // check to pass.
        bool encoded = !ok;
        QCOMPARE(EnCodeNum(text, &encoded), result);
        QCOMPARE(encoded, ok);
    }

    void roundingIsHalfToEven_data()
    {
        // Exact halves go to the even neighbour in either sign, so 0.5 and -0.5 both give 0 and
        // 2.5 gives 2. Values off the half, such as 2.5001, round to the nearer integer. Doubles
        // past the qint64 range, and infinity, clamp to kMax or kMin, and NaN gives 0.
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("rounded");
        QTest::newRow("0.5") << 0.5 << qint64(0);
        QTest::newRow("1.5") << 1.5 << qint64(2);
        QTest::newRow("2.5") << 2.5 << qint64(2);
        QTest::newRow("3.5") << 3.5 << qint64(4);
        QTest::newRow("-0.5") << -0.5 << qint64(0);
        QTest::newRow("-2.5") << -2.5 << qint64(-2);
        QTest::newRow("-3.5") << -3.5 << qint64(-4);
        QTest::newRow("2.4999") << 2.4999 << qint64(2);
        QTest::newRow("2.5001") << 2.5001 << qint64(3);
        QTest::newRow("-2.5001") << -2.5001 << qint64(-3);
        // 3.0 * 1234.5 is exactly 3703.5 as a double, a half whose even neighbour is 3704, so it
        // rounds up.
        QTest::newRow("qty x price") << 3.0 * 1234.5 << qint64(3704); // 3703.5
        // 2^53 + 2 is exactly representable, so this row checks that large whole values convert
        // without loss.
        QTest::newRow("2^53 + 2") << 9007199254740994.0 << qint64(9007199254740994);
        QTest::newRow("huge") << 1e300 << kMax;
        // The double 2^63 is one past kMax and clamps to it, while -2^63 equals kMin exactly.
        QTest::newRow("2^63") << 9223372036854775808.0 << kMax;
        QTest::newRow("-2^63") << -9223372036854775808.0 << kMin;
        QTest::newRow("-huge") << -1e300 << kMin;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << kMax;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    }

    void roundingIsHalfToEven()
    {
        QFETCH(double, value);
        QFETCH(qint64, rounded);
        QCOMPARE(roundAmount(value), rounded);
        // IntToStr2 takes the double and must match rounding first and then grouping with
        // IntToStr1, so it rounds half to even as well.
        QCOMPARE(IntToStr2(value), IntToStr1(rounded));
    }

    void readDecimals_data()
    {
        // DeCodeFloat and StrToFloat1 must agree on every row: words around the number are
        // skipped, grouping commas are dropped, and a point may start or end the number. Empty
        // text, a second point or a lone minus counts as a failure with value 0.
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("failed");
        QTest::newRow("grouped") << "1,234.5" << 1234.5 << false;
        QTest::newRow("negative") << "-12.25" << -12.25 << false;
        QTest::newRow("point first") << ".5" << 0.5 << false;
        QTest::newRow("point last") << "5." << 5.0 << false;
        QTest::newRow("letters around") << "abc 7 kg" << 7.0 << false;
        QTest::newRow("empty") << "" << 0.0 << true;
        QTest::newRow("two points") << "1.2.3" << 0.0 << true;
        QTest::newRow("minus only") << "-" << 0.0 << true;
    }

    void readDecimals()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(bool, failed);
        // StrToFloat1 signals failure by filling error, while DeCodeFloat signals it through ok.
        QString error;
        QCOMPARE(StrToFloat1(text, &error), value);
        QCOMPARE(!error.isEmpty(), failed);
        // ok starts as the opposite of what a correct call leaves, so DeCodeFloat must write it.
        bool ok = failed;
        QCOMPARE(DeCodeFloat(text, &ok), value);
        QCOMPARE(ok, !failed);
    }

    void decodeFloatKeepsOnlyLeadingMinus()
    {
        // For DeCodeFloat a minus counts only as the first character: after a letter it is
        // dropped, giving 1.5, and a trailing minus after the number is ignored.
        bool ok = false;
        QCOMPARE(DeCodeFloat("x-1.5", &ok), 1.5);
        QVERIFY(ok);
        QCOMPARE(DeCodeFloat("-1.5-", &ok), -1.5);
        QVERIFY(ok);
        QCOMPARE(StrToFloat1("-1.5-"), 0.0); // the other reader keeps both
    }

    void decimalTexts_data()
    {
        // In every row FloatToStr1 gives three decimals without grouping and drops the zero before
        // the point. CostToStr groups the whole part, keeps only the decimals needed, and gives
        // empty text for zero and for 0.0004.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("floatText");
        QTest::addColumn<QString>("costText");
        QTest::newRow("1.5") << 1.5 << "1.500"
                             << "1.5";
        QTest::newRow("0.25") << 0.25 << ".250"
                              << ".25";
        QTest::newRow("0") << 0.0 << ".000"
                           << "";
        QTest::newRow("-1.5") << -1.5 << "-1.500"
                              << "-1.5";
        QTest::newRow("1234567.125") << 1234567.125 << "1234567.130"
                                     << "1,234,567.125";
        QTest::newRow("-1000") << -1000.0 << "-1000.000"
                               << "-1,000";
        QTest::newRow("0.0004") << 0.0004 << ".000"
                                << "";
    }

    void decimalTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, floatText);
        QFETCH(QString, costText);
        QCOMPARE(FloatToStr1(value), floatText);
        QCOMPARE(CostToStr(value), costText);
    }

    void wordsBelowThousand_data()
    {
        // GetTree spells 0 to 999 and gives empty text for anything outside that range. Each word
        // has a blank on each side, some with U+200F or U+200C before the last blank. The parts
        // come as hundreds, tens and units joined by va, with zero parts left out: 105 has no tens
        // word and 990 has no units word.
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("words");
        // Zero has a word of its own here, unlike GetNum, which gives only a blank for 0.
        QTest::newRow("0") << 0 << QString::fromUtf16(u" صفر ");
        QTest::newRow("1") << 1 << yek;
        QTest::newRow("4") << 4 << QString::fromUtf16(u" چهار\u200C ");
        QTest::newRow("11") << 11 << QString::fromUtf16(u" يازده\u200F ");
        QTest::newRow("14") << 14 << QString::fromUtf16(u" چهارده\u200C ");
        QTest::newRow("19") << 19 << QString::fromUtf16(u" نوزده ");
        QTest::newRow("20") << 20 << QString::fromUtf16(u" بيست ");
        QTest::newRow("41") << 41 << QString::fromUtf16(u" چهل\u200C ") + va + yek;
        QTest::newRow("100") << 100 << QString::fromUtf16(u" يكصد\u200F ");
        QTest::newRow("105") << 105
                             << QString::fromUtf16(u" يكصد\u200F ") + va + QString::fromUtf16(u" پنج ");
        QTest::newRow("125") << 125
                             << QString::fromUtf16(u" يكصد\u200F ") + va + QString::fromUtf16(u" بيست ") +
                                    va + QString::fromUtf16(u" پنج ");
        QTest::newRow("400") << 400 << QString::fromUtf16(u" چهارصد\u200C ");
        QTest::newRow("990") << 990 << QString::fromUtf16(u" نهصد ") + va + QString::fromUtf16(u" نود ");
        QTest::newRow("1000 is outside") << 1000 << QString();
        QTest::newRow("-1 is outside") << -1 << QString();
    }

    void wordsBelowThousand()
    {
        QFETCH(int, n);
        QFETCH(QString, words);
        QCOMPARE(GetTree(n), words);
    }

    void wordTablesAndGenders()
    {
        // Each table helper gives empty text outside its entries: 20 for Get1nd, 1 for Get2nd, and
        // 0 or 10 for Get3nd. GetGender has entries for 0, 1 and 2 but none for 3.
        QCOMPARE(Get1nd(20), QString());
        QCOMPARE(Get2nd(1), QString());
        QCOMPARE(Get2nd(9), QString::fromUtf16(u" نود "));
        QCOMPARE(Get3nd(0), QString());
        QCOMPARE(Get3nd(10), QString());
        QCOMPARE(GetGender(0), QString::fromUtf16(u"آقاي"));
        QCOMPARE(GetGender(1), QString::fromUtf16(u"خانم"));
        QCOMPARE(GetGender(2), QString::fromUtf16(u"شركت"));
        QCOMPARE(GetGender(3), QString());
    }

    void amountInWords_data()
    {
        // GetNum gives one blank for zero and for every negative row, kMin included. From 10^12
        // up, the count of billions is spelled by the same group rule and followed by the 10^9
        // word. Where the count's words end in a scale word, a blank comes between them, as for
        // 10^12; otherwise the last word runs straight into it, as for 1001 x 10^9.
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("words");
        const QString nine = QString::fromUtf16(u" نه ");
        QTest::newRow("0") << qint64(0) << " ";
        QTest::newRow("negative") << qint64(-5) << " ";
        QTest::newRow("int64 min") << kMin << " ";
        QTest::newRow("1") << qint64(1) << yek + " ";
        QTest::newRow("1000") << qint64(1000) << yek + hezar + " ";
        QTest::newRow("1001") << qint64(1001) << yek + hezar + groupVa + yek + " ";
        QTest::newRow("1000001") << qint64(1000001) << yek + milyun + groupVa + yek + " ";
        QTest::newRow("10^9") << qint64(1000000000) << yek + milyard + " ";
        QTest::newRow("10^12") << qint64(1000000000000) << yek + hezar + " " + milyard + " ";
        QTest::newRow("10^12 + 1") << qint64(1000000000001)
                                   << yek + hezar + " " + milyard + groupVa + yek + " ";
        QTest::newRow("1001 x 10^9") << qint64(1001000000000) << yek + hezar + groupVa + yek + milyard + " ";
        QTest::newRow("10^15") << qint64(1000000000000000) << yek + milyun + " " + milyard + " ";
        QTest::newRow("10^18") << qint64(1000000000000000000) << yek + milyard + " " + milyard + " ";
        QTest::newRow("9 x 10^18") << qint64(9000000000000000000) << nine + milyard + " " + milyard + " ";
        const QString max =
            nine + milyard + groupVa + QString::fromUtf16(u" دويست ") + va + QString::fromUtf16(u" بيست ") +
            va + QString::fromUtf16(u" سه ") + milyun + groupVa + QString::fromUtf16(u" سيصد ") + va +
            QString::fromUtf16(u" هفتاد ") + va + QString::fromUtf16(u" دو ") + hezar + groupVa +
            QString::fromUtf16(u" سي ") + va + QString::fromUtf16(u" شش ") + milyard + groupVa +
            QString::fromUtf16(u" هشتصد ") + va + QString::fromUtf16(u" پنجاه ") + va +
            QString::fromUtf16(u" چهار\u200C ") + milyun + groupVa + QString::fromUtf16(u" هفتصد ") + va +
            QString::fromUtf16(u" هفتاد ") + va + QString::fromUtf16(u" پنج ") + hezar + groupVa +
            QString::fromUtf16(u" هشتصد ") + va + QString::fromUtf16(u" هفت ") + " ";
        // kMax splits into 9,223,372,036 billions and 854,775,807. The count is spelled as nine,
        // the 10^9 word, then 223 millions, 372 thousands and 36; the 10^9 word and the lower
        // three groups follow.
        QTest::newRow("int64 max") << kMax << max;
    }

    void amountInWords()
    {
        QFETCH(qint64, value);
        QFETCH(QString, words);
        QCOMPARE(GetNum(value), words);
    }

    // Below 10^12 the words are exactly those of the group rule.
    void amountInWordsBelowTrillionFollowsGroupRule()
    {
        // The fixed seed makes every run draw the same 20000 values, so a failure repeats.
        QRandomGenerator rng(1385);
        for (int i = 0; i < 20000; ++i) {
            // Spread over every magnitude, with zero groups in between.
            qint64 n = rng.bounded(qint64(1000000000000));
            // Rounding n down to a multiple of 1, 10, 1000, 10^6 or 10^9 (1 is twice as likely)
            // makes zero groups common. For example, 456789123456 cut by 10^6 gives 456789000000,
            // which has two empty groups.
            n -= n % [&] {
                const qint64 cut[] = {1, 1, 10, 1000, 1000000, 1000000000};
                return cut[rng.bounded(6)];
            }();
            QCOMPARE(GetNum(n), groupRuleWords(n));
        }
        // The largest value below 10^12, with every group at 999, is checked outright because the
        // random draws may miss it.
        QCOMPARE(GetNum(999999999999), groupRuleWords(999999999999));
    }

    void currencyUnitFollowsTheWords()
    {
        // GetNum reads the unit name on later calls, so the test sets it back to empty before it
        // ends.
        setCurrencyUnitName(QString::fromUtf16(u"ريال"));
        QCOMPARE(currencyUnitName(), QString::fromUtf16(u"ريال"));
        QCOMPARE(GetNum(1000), yek + hezar + " " + QString::fromUtf16(u"ريال"));
        // The unit follows the words' trailing blank, and zero still gets its blank before the
        // unit.
        QCOMPARE(GetNum(0), " " + QString::fromUtf16(u"ريال"));
        setCurrencyUnitName(QString());
        QCOMPARE(GetNum(1000), yek + hezar + " ");
    }

    void textHelpers()
    {
        // GetPart splits at ';' and counts parts from 0. A quoted part stays whole with its quotes
        // even if it holds a ';'. An index past the end, or an empty part, gives empty text.
        QCOMPARE(GetPart("a;b;c", 0), "a");
        QCOMPARE(GetPart("a;b;c", 2), "c");
        QCOMPARE(GetPart("a;\"b;c\";d", 1), "\"b;c\"");
        QCOMPARE(GetPart("a;\"b;c\";d", 2), "d");
        QCOMPARE(GetPart("a;b", 2), QString());
        QCOMPARE(GetPart("a;;b", 1), QString());
        // GetPartCount counts every ';', quoted ones included, plus one, so empty text has one
        // part.
        QCOMPARE(GetPartCount("a;\"b;c\""), 3);
        QCOMPARE(GetPartCount(""), 1);
        // InStr matches regardless of case.
        QVERIFY(InStr("Korvalis Server", "SERVER"));
        QVERIFY(!InStr("Korvalis", "Ostravel"));
        QCOMPARE(ReplaceChar("1/2/3", '/', '-'), "1-2-3");
        QCOMPARE(GetMax(-1.5, -2.5), -1.5);
    }
};

// QTEST_GUILESS_MAIN makes a main that runs this test object without a GUI application; the moc
// include supplies the generated code for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TstNumbers)
#include "tst_numbers.moc"
