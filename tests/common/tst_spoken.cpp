/*
 * Checks the spoken-prompt helpers, which turn numbers, phone digits, dates and times into a list
 * of sound-file paths, each ended by ';'. When given an IPromptPlayer, they also hand that list to
 * it. The prompts helper builds expected lists from short names. RecordingPlayer keeps every list
 * it is given, so tests can check what would be played and how often. Negative numbers and empty
 * phone text give an empty list, and phone text with anything but ASCII digits is refused.
 */
#include "common/core/spoken.h"

#include <QTest>
#include <limits>

using namespace korvalis;

namespace {

// Builds a prompt list from short names: "20_1.Wav" -> ".\Snd\20_1.Wav;",
// "s:1000.Wav" -> ".\snd\1000.Wav;" (the scale words' folder spelling).
QString prompts(const QStringList &names)
{
    QString list;
    for (const QString &n : names) {
        if (n.startsWith("s:"))
            list += ".\\snd\\" + n.mid(2) + ";";
        else
            list += ".\\Snd\\" + n + ";";
    }
    return list;
}

// Stands in for a real player by keeping each call's file list in order, so tests can count calls
// and compare contents.
class RecordingPlayer : public IPromptPlayer
{
public:
    void play(const QStringList &files) override { played << files; }
    QList<QStringList> played;
};

} // namespace

class TstSpoken : public QObject
{
    Q_OBJECT
private slots:
    void playNum_data()
    {
        // A value spoken whole uses a plain file such as 20.Wav or 100.Wav. When more follows, the
        // _1 file is used, so 25 is 20_1 then 5, and 110 is 100_1 then 10. Scale words follow the
        // same rule: 1005 is 1, 1000_1, 5, while 1000 ends in the plain 1000 file.
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << prompts({"0.Wav"});
        QTest::newRow("7") << qint64(7) << prompts({"7.wav"});
        QTest::newRow("19") << qint64(19) << prompts({"19.wav"});
        QTest::newRow("20") << qint64(20) << prompts({"20.Wav"});
        QTest::newRow("25") << qint64(25) << prompts({"20_1.Wav", "5.wav"});
        QTest::newRow("100") << qint64(100) << prompts({"100.Wav"});
        QTest::newRow("110") << qint64(110) << prompts({"100_1.Wav", "10.wav"});
        QTest::newRow("999") << qint64(999) << prompts({"900_1.Wav", "90_1.Wav", "9.wav"});
        QTest::newRow("1000") << qint64(1000) << prompts({"1.wav", "s:1000.Wav"});
        QTest::newRow("1005") << qint64(1005) << prompts({"1.wav", "s:1000_1.Wav", "5.wav"});
        QTest::newRow("2000000") << qint64(2000000) << prompts({"2.wav", "s:1000000.Wav"});
        QTest::newRow("1000001000") << qint64(1000001000)
                                    << prompts({"1.wav", "s:1000000000_1.Wav", "1.wav", "s:1000.Wav"});
        QTest::newRow("999 billion") << qint64(999000000000)
                                     << prompts({"900_1.Wav", "90_1.Wav", "9.wav", "s:1000000000.Wav"});
        // A billions count that is a multiple of 1000 is said, not dropped.
        QTest::newRow("thousand billion")
            << qint64(1000000000000) << prompts({"1.wav", "s:1000.Wav", "s:1000000000.Wav"});
        QTest::newRow("thousand billion and 5")
            << qint64(1000000000005) << prompts({"1.wav", "s:1000.Wav", "s:1000000000_1.Wav", "5.wav"});
        // The billions count 1500 is spoken as 1, 1000_1, 500, then the plain billion file, since
        // nothing follows.
        QTest::newRow("1500 billion")
            << qint64(1500000000000) << prompts({"1.wav", "s:1000_1.Wav", "500.Wav", "s:1000000000.Wav"});
        // kMax is 9,223,372,036 billions plus 854,775,807, so the billions count carries its own
        // million and thousand files before the billion file.
        QTest::newRow("int64 max") << std::numeric_limits<qint64>::max()
                                   << prompts({"9.wav",
                                               "s:1000000000_1.Wav",
                                               "200_1.Wav",
                                               "20_1.Wav",
                                               "3.wav",
                                               "s:1000000_1.Wav",
                                               "300_1.Wav",
                                               "70_1.Wav",
                                               "2.wav",
                                               "s:1000_1.Wav",
                                               "30_1.Wav",
                                               "6.wav",
                                               "s:1000000000_1.Wav",
                                               "800_1.Wav",
                                               "50_1.Wav",
                                               "4.wav",
                                               "s:1000000_1.Wav",
                                               "700_1.Wav",
                                               "70_1.Wav",
                                               "5.wav",
                                               "s:1000_1.Wav",
                                               "800_1.Wav",
                                               "7.wav"});
        // Negative values, kMin included, give no prompts.
        QTest::newRow("negative") << qint64(-25) << QString();
        QTest::newRow("int64 min") << std::numeric_limits<qint64>::min() << QString();
    }
    void playNum()
    {
        QFETCH(qint64, value);
        QFETCH(QString, expected);
        QCOMPARE(PlayNum(value), expected);
    }

    void playPhone_data()
    {
        // A leading zero is spoken alone, and the rest is grouped by length: nine digits give 0
        // then 3,3,2; seven give 3,2,2; six give 3,3; four give 2,2. A group starting with 0, or a
        // lone digit, speaks 0 and then the digit, so 10009 gives 100, 0, 9 and 7 gives 0, 7.
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("expected");
        QTest::newRow("leading zero then 3,3,2")
            << "012345678"
            << prompts({"0.Wav", "100_1.Wav", "20_1.Wav", "3.wav", "400_1.Wav", "50_1.Wav", "6.wav",
                        "70_1.Wav", "8.wav"});
        QTest::newRow("3,2,2") << "1234567"
                               << prompts({"100_1.Wav", "20_1.Wav", "3.wav", "40_1.Wav", "5.wav", "60_1.Wav",
                                           "7.wav"});
        QTest::newRow("3,3") << "123456"
                             << prompts({"100_1.Wav", "20_1.Wav", "3.wav", "400_1.Wav", "50_1.Wav", "6.wav"});
        QTest::newRow("2,2") << "1234" << prompts({"12.wav", "30_1.Wav", "4.wav"});
        QTest::newRow("05") << "05" << prompts({"0.Wav", "0.Wav", "5.wav"});
        QTest::newRow("single digit as two") << "7" << prompts({"0.Wav", "7.wav"});
        QTest::newRow("zero groups padded") << "10009" << prompts({"100.Wav", "0.Wav", "9.wav"});
        QTest::newRow("all zeros") << "000" << prompts({"0.Wav", "0.Wav", "0.Wav"});
        QTest::newRow("empty") << "" << QString();
    }
    void playPhone()
    {
        QFETCH(QString, digits);
        QFETCH(QString, expected);
        // ok must come back true for every row, empty text included.
        bool ok = false;
        QCOMPARE(PlayPhone(digits, nullptr, &ok), expected);
        QVERIFY(ok);
    }

    void playPhoneRefusesNonDigits()
    {
        RecordingPlayer player;
        // Non-ASCII digits, a sign, or a blank inside the digits each get the text refused with
        // empty output.
        for (const QString &bad : {QString("12#4"), QString("۱۲"), QString("-5"), QString("12 3")}) {
            bool ok = true;
            QCOMPARE(PlayPhone(bad, &player, &ok), QString());
            QVERIFY2(!ok, qPrintable(bad));
        }
        // No refused text reaches the player.
        QVERIFY(player.played.isEmpty());
    }

    void dates_data()
    {
        // Dates are yyyymmdd integers, spoken as day, month, then the last two digits of the year
        // as a plain number. The day and month end in their _2 files, so day 29 is 20_1 then 9_2,
        // and the year 1400 ends in 0.
        QTest::addColumn<int>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1403/01/05") << 14030105 << prompts({"5_2.Wav", "1_2.Wav", "3.wav"});
        QTest::newRow("1402/12/29") << 14021229 << prompts({"20_1.Wav", "9_2.Wav", "12_2.Wav", "2.wav"});
        QTest::newRow("1399/10/30") << 13991030 << prompts({"30_2.Wav", "10_2.Wav", "90_1.Wav", "9.wav"});
        QTest::newRow("1400/07/20") << 14000720 << prompts({"20_2.Wav", "7_2.Wav", "0.Wav"});
    }
    void dates()
    {
        QFETCH(int, date);
        QFETCH(QString, expected);
        QCOMPARE(PlayDate(date), expected);
    }

    void times_data()
    {
        // Hour 0 is said as 24, and seconds are dropped. On the hour, the hour takes its plain
        // file, as in 20.Wav; with minutes it takes the _1 form and the minutes follow, so 20:10
        // is 20_1 then 10.
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("midnight is 24") << QTime(0, 0) << prompts({"20_1.Wav", "4.Wav"});
        QTest::newRow("00:05") << QTime(0, 5) << prompts({"20_1.Wav", "4_1.Wav", "5.wav"});
        QTest::newRow("12:00") << QTime(12, 0) << prompts({"12.Wav"});
        QTest::newRow("9:45") << QTime(9, 45, 30) << prompts({"9_1.Wav", "40_1.Wav", "5.wav"});
        QTest::newRow("20:00") << QTime(20, 0) << prompts({"20.Wav"});
        QTest::newRow("20:10") << QTime(20, 10) << prompts({"20_1.Wav", "10.wav"});
        QTest::newRow("23:30") << QTime(23, 30) << prompts({"20_1.Wav", "3_1.Wav", "30.Wav"});
    }
    void times()
    {
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        QCOMPARE(PlayTime(time), expected);
    }

    void singleWordsOutOfRangeGiveEmptyName()
    {
        // Outside their tables the single-word helpers give just the ';' terminator, not empty
        // text. The bool picks the _1 file (40_1) or the plain one (300).
        QCOMPARE(Play1nd(20), QString(";"));
        QCOMPARE(Play2nd(1, false), QString(";"));
        QCOMPARE(Play3nd(10, true), QString(";"));
        QCOMPARE(Play2nd(4, true), prompts({"40_1.Wav"}));
        QCOMPARE(Play3nd(3, false), prompts({"300.Wav"}));
    }

    void playerGetsTheListInOrderOnce()
    {
        // With a player, PlayNum returns the same list as without one and calls play once, with
        // the paths in spoken order.
        RecordingPlayer player;
        const QString list = PlayNum(1005, &player);
        QCOMPARE(list, PlayNum(1005));
        QCOMPARE(player.played.size(), 1);
        QCOMPARE(player.played.first(),
                 QStringList({".\\Snd\\1.wav", ".\\snd\\1000_1.Wav", ".\\Snd\\5.wav"}));

        player.played.clear();
        PlayPhone("05", &player);
        // promptFiles turns a list into the paths the player receives.
        QCOMPARE(player.played, QList<QStringList>({promptFiles(prompts({"0.Wav", "0.Wav", "5.wav"}))}));

        player.played.clear();
        PlayNum(-1, &player); // nothing to say: the player is not called
        QVERIFY(player.played.isEmpty());
    }
};

// Builds the test main without a GUI application; the moc include provides the generated code for
// the Q_OBJECT class in this file.
QTEST_GUILESS_MAIN(TstSpoken)
#include "tst_spoken.moc"
