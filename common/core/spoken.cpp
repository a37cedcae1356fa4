/*
 * Builds prompt lists, texts of ";"-terminated recorded-word file names, for numbers, telephone
 * numbers, dates and times, and hands them to a player when one is given. Small builders each give
 * one entry: a unit, tens, hundreds or scale word. treeWords composes 0..999 from them, and
 * numWords walks an integer's groups of three from the highest down. Each public Play function
 * assembles these and passes the result through played. Inner calls made while a list is built
 * pass no player, so only the finished list reaches the player, once.
 */
#include "common/core/spoken.h"

namespace korvalis {

namespace {

const QLatin1String kSnd(".\\Snd\\");
const QLatin1String kScaleSnd(".\\snd\\");

QString entry(const QString &file)
{
    // Every entry ends with ";", even an empty name; such a ";" alone is dropped by promptFiles.
    return file + QLatin1Char(';');
}

// Hands a finished list to the player, when there is one.
QString played(const QString &list, IPromptPlayer *player)
{
    // A list made only of empty entries gives no files and is not handed to the player.
    if (player) {
        const QStringList files = promptFiles(list);
        if (!files.isEmpty())
            player->play(files);
    }
    return list;
}

QString unitWord(int value)
{
    if (value == 0)
        return entry(kSnd + QLatin1String("0.Wav"));
    if (value >= 1 && value <= 19)
        return entry(kSnd + QString::number(value) + QLatin1String(".wav"));
    return entry(QString());
}

QString tensWord(int tensDigit, bool joining)
{
    if (tensDigit < 2 || tensDigit > 9)
        return entry(QString());
    return entry(kSnd + QString::number(tensDigit * 10) +
                 (joining ? QLatin1String("_1.Wav") : QLatin1String(".Wav")));
}

QString hundredsWord(int hundredsDigit, bool joining)
{
    if (hundredsDigit < 1 || hundredsDigit > 9)
        return entry(QString());
    return entry(kSnd + QString::number(hundredsDigit * 100) +
                 (joining ? QLatin1String("_1.Wav") : QLatin1String(".Wav")));
}

QString scaleWord(const char *number, bool joining)
{
    return entry(kScaleSnd + QLatin1String(number) +
                 (joining ? QLatin1String("_1.Wav") : QLatin1String(".Wav")));
}

QString treeWords(int n)
{
    QString list;
    // For 125, the hundreds word takes its joining form because 25 remains (100_1), the tens word
    // joins because 5 follows (20_1), then 5. For 120 the list is 100_1 then 20 in its plain form.
    const int r = n % 100;
    if (n / 100 != 0)
        list += hundredsWord(n / 100, r != 0);
    if (r >= 20) {
        list += tensWord(r / 10, n % 10 != 0);
        if (n % 10 != 0)
            list += unitWord(n % 10);
    } else if (r >= 1) {
        list += unitWord(r);
    }
    // Only n == 0 says the zero word; any other n with empty groups adds nothing for them.
    if (n == 0)
        list += unitWord(0);
    return list;
}

// Level 0 says the units group, level 1 the thousands, level 2 the millions
// and level 3 the whole count of billions. `lower` is the sum of the groups
// below this level: a scale word takes its joining form when it is above 0.
void numWords(int level, qint64 value, qint64 lower, QString &list)
{
    // Zero is said only for the whole number. Higher levels are reached only with a positive rest,
    // so no zero word ever appears inside a larger number.
    if (level == 0 && value == 0) {
        list += unitWord(0);
        return;
    }
    // A negative value yields nothing, so PlayNum(-5) is an empty list.
    if (value <= 0)
        return;
    if (level >= 3) {
        // The billions count may itself exceed 999 (up to 9223372036 for the
        // largest int64): it is said as a number of its own.
        numWords(0, value, 0, list);
        // At level 3 the value is the whole count of billions. It is said from level 0 with lower
        // 0, so its own scale words join only by its own lower groups.
        list += scaleWord("1000000000", lower > 0);
        return;
    }
    const qint64 group = value % 1000;
    const qint64 rest = value / 1000;
    // Higher groups are added before this one, so the list runs from the largest scale down. For
    // 1,005,000 the million word joins because 5 thousand lies below it, while the thousand word
    // is plain because the units group is 0.
    if (rest > 0)
        numWords(level + 1, rest, lower + group, list);
    if (group > 0) {
        list += treeWords(int(group));
        if (level == 1)
            list += scaleWord("1000", lower > 0);
        else if (level == 2)
            list += scaleWord("1000000", lower > 0);
    }
}

bool allDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A group of digits said with its width: one zero word for each digit that
// the value's decimal form lacks, then the value.
QString groupWords(const QString &group, int width)
{
    const int value = group.toInt();
    QString list;
    for (int i = QString::number(value).size(); i < width; ++i)
        list += unitWord(0);
    list += value == 0 ? unitWord(0) : PlayNum(value);
    return list;
}

} // namespace

QStringList promptFiles(const QString &list)
{
    return list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString Play1nd(int value, IPromptPlayer *player)
{
    return played(unitWord(value), player);
}

QString Play2nd(int tensDigit, bool joining, IPromptPlayer *player)
{
    return played(tensWord(tensDigit, joining), player);
}

QString Play3nd(int hundredsDigit, bool joining, IPromptPlayer *player)
{
    return played(hundredsWord(hundredsDigit, joining), player);
}

QString PlayTree(int value, IPromptPlayer *player)
{
    return played(treeWords(value), player);
}

QString PlayNum(qint64 value, IPromptPlayer *player)
{
    QString list;
    numWords(0, value, 0, list);
    return played(list, player);
}

QString PlayPhone(const QString &digits, IPromptPlayer *player, bool *ok)
{
    // Set false first so that the early return below leaves it false.
    if (ok)
        *ok = false;
    if (!allDigits(digits))
        return QString();

    QString rest = digits;
    QString list;
    // Only one leading zero is said alone; further zeros fall into the groups.
    if (rest.startsWith(QLatin1Char('0'))) {
        list += unitWord(0);
        rest.remove(0, 1);
    }
    // Exactly three remaining digits make one group, but four make two groups of two. For
    // "09123456789" the groups are 912, 345, 67, 89. A two-digit group "05" is said as zero then
    // 5, and "00" as two zero words.
    while (rest.size() >= 5 || rest.size() == 3) {
        list += groupWords(rest.left(3), 3);
        rest.remove(0, 3);
    }
    while (!rest.isEmpty()) {
        list += groupWords(rest.left(2), 2);
        rest.remove(0, 2);
    }
    if (ok)
        *ok = true;
    return played(list, player);
}

QString Play1ndDate(int value, IPromptPlayer *player)
{
    if (value < 1 || value > 19)
        return played(entry(QString()), player);
    return played(entry(kSnd + QString::number(value) + QLatin1String("_2.Wav")), player);
}

QString Play2ndDate(int tensDigit, bool unitFollows, IPromptPlayer *player)
{
    if (tensDigit < 1 || tensDigit > 9)
        return played(entry(QString()), player);
    return played(entry(kSnd + QString::number(tensDigit * 10) +
                        (unitFollows ? QLatin1String("_1.Wav") : QLatin1String("_2.Wav"))),
                  player);
}

QString Play2NumOfDate(int value, IPromptPlayer *player)
{
    QString list;
    if (value < 20) {
        // Play1ndDate gives an empty entry for 0, so a day or month of 0 is silent.
        list = Play1ndDate(value);
    } else {
        // For 25 this gives 20_1 then 5_2; for 30 it gives 30_2.
        list = Play2ndDate(value / 10, value % 10 != 0);
        if (value % 10 != 0)
            list += Play1ndDate(value % 10);
    }
    return played(list, player);
}

QString PlayDate(int date, IPromptPlayer *player)
{
    const int day = date % 100;
    const int month = date / 100 % 100;
    const int year = date / 10000;
    QString list = Play2NumOfDate(day) + Play2NumOfDate(month);
    // For 14030215 this says 15, then 2, then 3. A year ending in 00 says the zero word.
    numWords(0, year % 100, 0, list);
    return played(list, player);
}

QString Play1ndTime(int value, bool minutesFollow, IPromptPlayer *player)
{
    if (value < 0 || value > 19)
        return played(entry(QString()), player);
    return played(entry(kSnd + QString::number(value) +
                        (minutesFollow ? QLatin1String("_1.Wav") : QLatin1String(".Wav"))),
                  player);
}

QString Play2NumOfTime(int hour, bool minutesFollow, IPromptPlayer *player)
{
    QString list;
    if (hour < 20) {
        list = Play1ndTime(hour, minutesFollow);
    } else if (hour % 10 != 0) {
        // A unit follows, so the tens word always joins; the unit takes the minutes form when
        // minutes follow.
        list = tensWord(hour / 10, true) + Play1ndTime(hour % 10, minutesFollow);
    } else {
        // "Twenty" with nothing after it but the minutes.
        list = tensWord(hour / 10, minutesFollow);
    }
    return played(list, player);
}

QString PlayTime(QTime time, IPromptPlayer *player)
{
    // Midnight becomes 24, said as the joining 20 followed by 4.
    const int hour = time.hour() == 0 ? 24 : time.hour();
    const int minute = time.minute();
    QString list = Play2NumOfTime(hour, minute != 0);
    if (minute != 0)
        numWords(0, minute, 0, list);
    return played(list, player);
}

} // namespace korvalis
