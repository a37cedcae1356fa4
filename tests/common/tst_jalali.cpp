/*
 * Checks the Jalali date helpers, which hold a date as one integer yyyymmdd, such as 13850512 for
 * 1385/05/12. Conversion from Gregorian is tested against each year's first day, against the old
 * table conversion over its years and against Qt's Jalali calendar. AddDate, SubDate and
 * DatesBetWeen are tested day by day over 1900..2100, and for months and days out of range they
 * are tested against a step-by-step walk. The rest covers weekday names, the text forms of a date,
 * typed dates, dates in words and the time helpers.
 */
#include "common/core/jalali.h"

#include <QCalendar>
#include <QTest>
#include <vector>

using namespace korvalis;

namespace {

// The table conversion the programs used before the official leap years:
// right for 1372/01/01..1406/12/29, which must not change.
int tableConvert(const QDate &g)
{
    // Each row maps days from..to of Gregorian month gm to Jalali month month, with day =
    // Gregorian day + add and year = Gregorian year - yearBack. For example, 1993-03-21 hits the
    // first row and gives 1372/01/01.
    struct Row
    {
        int gm, from, to, month, add, yearBack;
    };
    static const Row rows[] = {
        {3, 21, 31, 1, -20, 621},   {4, 1, 20, 1, 11, 621},    {4, 21, 30, 2, -20, 621},
        {5, 1, 21, 2, 10, 621},     {5, 22, 31, 3, -21, 621},  {6, 1, 21, 3, 10, 621},
        {6, 22, 30, 4, -21, 621},   {7, 1, 22, 4, 9, 621},     {7, 23, 31, 5, -22, 621},
        {8, 1, 22, 5, 9, 621},      {8, 23, 31, 6, -22, 621},  {9, 1, 22, 6, 9, 621},
        {9, 23, 30, 7, -22, 621},   {10, 1, 22, 7, 8, 621},    {10, 23, 31, 8, -22, 621},
        {11, 1, 21, 8, 9, 621},     {11, 22, 30, 9, -21, 621}, {12, 1, 21, 9, 9, 621},
        {12, 22, 31, 10, -21, 621}, {1, 1, 20, 10, 10, 622},   {1, 21, 31, 11, -20, 622},
        {2, 1, 19, 11, 11, 622},    {2, 20, 29, 12, -19, 622}, {3, 1, 20, 12, 9, 622},
    };
    int y = 0, m = 0, d = 0;
    for (const Row &r : rows) {
        if (r.gm == g.month() && g.day() >= r.from && g.day() <= r.to) {
            y = g.year() - r.yearBack;
            m = r.month;
            d = g.day() + r.add;
            break;
        }
    }
    // When the Gregorian year in which the Jalali year began divides by 4, the day moves one on.
    // Otherwise, in March up to the 20th of a Gregorian year that divides by 4, the day moves one
    // on too. For example, 1996-03-20 maps to 1374/12/29, and because (1374 + 622) % 4 == 0 the
    // day becomes 30, which is returned as 1375/01/01.
    if ((y + 621) % 4 == 0) {
        ++d;
    } else if ((y + 622) % 4 == 0 && g.month() == 3 && g.day() <= 20) {
        if (++d == 30)
            return (y + 1) * 10000 + 101;
    }
    // The shift can push a day past the month's end (32 in months 1..6, 31 in 7..11), and it then
    // becomes day 1 of the next month.
    if ((m <= 6 && d == 32) || (m >= 7 && m <= 11 && d == 31)) {
        ++m;
        d = 1;
    }
    return y * 10000 + m * 100 + d;
}

// The day-by-day walk of the date arithmetic, one step at a time.
struct Walk
{
    int y, m, d;
    // Unpacks yyyymmdd, so 13850512 becomes 1385, 5, 12.
    explicit Walk(int date) : y(date / 10000), m(date % 10000 / 100), d(date % 100) {}
    int date() const { return y * 10000 + m * 100 + d; }
    // Only months 1..12 roll over; in month 0 or 13 the day just keeps counting past the month's
    // end or below 1.
    bool realMonth() const { return m >= 1 && m <= 12; }
    void forward()
    {
        // 13850000 stepped forward three times stays in month 0 and gives 13850003.
        if (++d > jalaliMonthDays(y, m) && realMonth()) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
    void back()
    {
        // 13850200 stepped back once turns day 0 into -1, and since month 2 is real it becomes
        // 1385/01/31. In month 0 the day just goes negative, and 13850000 - 3 packs back to
        // 13849997.
        if (--d <= 0 && realMonth()) {
            if (--m < 1) {
                m = 12;
                --y;
            }
            d = jalaliMonthDays(y, m);
        }
    }
};

int walkAdd(int date, int days)
{
    Walk w(date);
    for (int i = 0; i < days; ++i)
        w.forward();
    return w.date();
}

int walkSub(int date, int days)
{
    Walk w(date);
    for (int i = 0; i < days; ++i)
        w.back();
    return w.date();
}

// Counts steps from the first date until the walk stands on the second or has
// left its year; the 30th of month 12 is reached as the step after the 29th.
// A walk that can never end gives 0.
int walkBetween(int first, int second)
{
    if (second < first)
        first = second;
    if (first == second)
        return 0;
    Walk target(second);
    int count = 0;
    // In a common year the walk goes from 12/29 straight to 1/1 and never stands on 12/30, so the
    // target becomes 12/29 with one step counted in advance.
    if (target.m == 12 && target.d == 30) {
        target.d = 29;
        count = 1;
    }
    Walk w(first);
    // The walk ends on the target or once past its year, as 13850101 to 13850199 stops at 13860101
    // with 365. In month 0 or 13 of the target's year it never rolls over and gives 0 once the day
    // reaches 1000.
    while (w.d < 1000) {
        if ((w.y == target.y && w.m == target.m && w.d == target.d) || w.y > target.y)
            return count;
        w.forward();
        ++count;
    }
    return 0;
}

// Dates around the leap years that changed, with days and months that do
// not exist (the arithmetic accepts any integer).
std::vector<int> probeDates()
{
    std::vector<int> out;
    // Six years, six months and six days give 216 dates, and each one is tried against every
    // other.
    for (int y : {1387, 1388, 1403, 1404, 1407, 1408})
        for (int m : {0, 1, 6, 7, 12, 13})
            for (int d : {0, 1, 29, 30, 31, 32})
                out.push_back(y * 10000 + m * 100 + d);
    return out;
}

} // namespace

class TstJalali : public QObject
{
    Q_OBJECT
private slots:
    void firstDaysOfYears_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("nowruz");
        // previousLeap says whether the year before has 366 days, so that its last day is 12/30.
        QTest::addColumn<bool>("previousLeap");
        QTest::newRow("1300") << 1300 << QDate(1921, 3, 21) << false;
        QTest::newRow("1354") << 1354 << QDate(1975, 3, 21) << false;
        QTest::newRow("1371") << 1371 << QDate(1992, 3, 21) << true;
        QTest::newRow("1372") << 1372 << QDate(1993, 3, 21) << false;
        QTest::newRow("1375") << 1375 << QDate(1996, 3, 20) << false;
        QTest::newRow("1385") << 1385 << QDate(2006, 3, 21) << false;
        QTest::newRow("1387") << 1387 << QDate(2008, 3, 20) << false;
        QTest::newRow("1388") << 1388 << QDate(2009, 3, 21) << true;
        QTest::newRow("1399") << 1399 << QDate(2020, 3, 20) << false;
        QTest::newRow("1400") << 1400 << QDate(2021, 3, 21) << true;
        QTest::newRow("1403") << 1403 << QDate(2024, 3, 20) << false;
        QTest::newRow("1404") << 1404 << QDate(2025, 3, 21) << true;
        QTest::newRow("1407") << 1407 << QDate(2028, 3, 20) << false;
        QTest::newRow("1408") << 1408 << QDate(2029, 3, 20) << false;
        QTest::newRow("1409") << 1409 << QDate(2030, 3, 21) << true;
        QTest::newRow("1437") << 1437 << QDate(2058, 3, 21) << true;
        QTest::newRow("1498") << 1498 << QDate(2119, 3, 21) << false;
    }

    void firstDaysOfYears()
    {
        QFETCH(int, year);
        QFETCH(QDate, nowruz);
        QFETCH(bool, previousLeap);
        QCOMPARE(isJalaliLeapYear(year - 1), previousLeap);
        QCOMPARE(ConvertDate(nowruz), year * 10000 + 101);
        // The day before the year's first is 12/30 after a leap year and 12/29 otherwise.
        QCOMPARE(ConvertDate(nowruz.addDays(-1)), (year - 1) * 10000 + 1200 + (previousLeap ? 30 : 29));
        QCOMPARE(MiladiFromShamsi(year * 10000 + 101), nowruz);
        // Counts from the previous year's 1/1 to this year's.
        QCOMPARE(DatesBetWeen((year - 1) * 10000 + 101, year * 10000 + 101), previousLeap ? 366 : 365);
    }

    void conversion_data()
    {
        QTest::addColumn<QDate>("gregorian");
        QTest::addColumn<int>("date");
        QTest::newRow("2006-03-21") << QDate(2006, 3, 21) << 13850101;
        QTest::newRow("2008-03-19") << QDate(2008, 3, 19) << 13861229;
        QTest::newRow("2008-03-20") << QDate(2008, 3, 20) << 13870101;
        QTest::newRow("2008-12-31") << QDate(2008, 12, 31) << 13871011;
        QTest::newRow("2007-01-01") << QDate(2007, 1, 1) << 13851011;
        QTest::newRow("2009-03-20") << QDate(2009, 3, 20) << 13871230;
        QTest::newRow("2009-03-21") << QDate(2009, 3, 21) << 13880101;
        QTest::newRow("2029-03-19") << QDate(2029, 3, 19) << 14071229;
        QTest::newRow("2030-03-20") << QDate(2030, 3, 20) << 14081230;
        QTest::newRow("month 7") << QDate(2024, 9, 22) << 14030701;
        // An invalid QDate converts to 0.
        QTest::newRow("invalid") << QDate() << 0;
    }

    void conversion()
    {
        QFETCH(QDate, gregorian);
        QFETCH(int, date);
        QCOMPARE(ConvertDate(gregorian), date);
        // The date-time overload gives the same packed date.
        QCOMPARE(ConvertDate(gregorian.startOfDay()), date);
    }

    void conversionKeepsTheTableYears()
    {
        // Every day from 1372/01/01 to 1406/12/29 must convert as the table did.
        for (QDate g(1993, 3, 21); g <= QDate(2028, 3, 19); g = g.addDays(1))
            QCOMPARE(ConvertDate(g), tableConvert(g));
    }

    void conversionAgreesWithQtWhereQtFollowsTheSameYears()
    {
        // Qt's arithmetic places a few leap years elsewhere outside 1277..1435.
        const QCalendar jalali(QCalendar::System::Jalali);
        // 1921-03-21 is 1300/01/01, where the comparison starts.
        for (QDate g(1921, 3, 21); g < QDate(2057, 3, 20); g = g.addDays(1)) {
            const QCalendar::YearMonthDay p = jalali.partsFromDate(g);
            QCOMPARE(ConvertDate(g), p.year * 10000 + p.month * 100 + p.day);
        }
    }

    // Every day of two centuries: conversion both ways, one day on and back,
    // day counts and weekdays against the Gregorian calendar.
    void arithmeticFollowsTheDays()
    {
        const QDate base(1900, 1, 1);
        const int baseDate = ConvertDate(base);
        int previous = baseDate;
        // Each day of 1900..2100 is checked against the day before, so any slip in a year's length
        // fails on the day it appears.
        for (QDate g = base.addDays(1); g <= QDate(2100, 12, 31); g = g.addDays(1)) {
            const int date = ConvertDate(g);
            QCOMPARE(MiladiFromShamsi(date), g);
            QCOMPARE(AddDate(previous, 1), date);
            QCOMPARE(SubDate(date, 1), previous);
            // DatesBetWeen from the base equals Qt's day count, and adding or subtracting that
            // count moves exactly between the two dates.
            QCOMPARE(qint64(DatesBetWeen(baseDate, date)), base.daysTo(g));
            QCOMPARE(AddDate(baseDate, int(base.daysTo(g))), date);
            QCOMPARE(SubDate(date, int(base.daysTo(g))), baseDate);
            // Qt numbers Monday 1 to Sunday 7, so (dayOfWeek + 2) % 7 gives Friday 0, Saturday 1
            // and Thursday 6.
            QCOMPARE(SetWeekIndex(date), (g.dayOfWeek() + 2) % 7);
            previous = date;
        }
    }

    void arithmeticOfAnyIntegerMatchesTheWalk()
    {
        const std::vector<int> dates = probeDates();
        for (int date : dates) {
            for (int days : {1, 2, 30, 31, 366, 400}) {
                // On dates with months or days out of range, each count must give exactly what
                // walkAdd, walkSub and walkBetween give.
                QCOMPARE(AddDate(date, days), walkAdd(date, days));
                QCOMPARE(SubDate(date, days), walkSub(date, days));
            }
            for (int second : dates)
                QCOMPARE(DatesBetWeen(date, second), walkBetween(date, second));
        }
    }

    void dayArithmetic_data()
    {
        QTest::addColumn<int>("date");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("later");
        QTest::addColumn<int>("earlier");
        // later is the date plus days and earlier is the date minus days.
        QTest::newRow("12/29 of leap 1387") << 13871229 << 1 << 13871230 << 13871228;
        QTest::newRow("12/30 of leap 1387") << 13871230 << 1 << 13880101 << 13871229;
        QTest::newRow("1/1 after leap 1387") << 13880101 << 1 << 13880102 << 13871230;
        QTest::newRow("12/29 of common 1386") << 13861229 << 1 << 13870101 << 13861228;
        QTest::newRow("6/31") << 13850631 << 1 << 13850701 << 13850630;
        QTest::newRow("7/1") << 13870701 << 1 << 13870702 << 13870631;
        QTest::newRow("8/1") << 13870801 << 1 << 13870802 << 13870730;
        QTest::newRow("12/29 of leap 1403") << 14031229 << 1 << 14031230 << 14031228;
        QTest::newRow("1/1 after leap 1403") << 14040101 << 1 << 14040102 << 14031230;
        // 1407 is common, so its 12/29 is followed by 1408/01/01.
        QTest::newRow("12/29 of common 1407") << 14071229 << 1 << 14080101 << 14071228;
        QTest::newRow("1/1 after common 1407") << 14080101 << 1 << 14080102 << 14071229;
        QTest::newRow("year of common 1385") << 13850101 << 365 << 13860101 << 13840101;
        // 2192 = 6 * 365 + 2, the six years 1403..1408 with 1403 and 1408 leap.
        QTest::newRow("across 1403..1409") << 14030101 << 2192 << 14090101 << 13961229;
        QTest::newRow("count 0") << 13850512 << 0 << 13850512 << 13850512;
        // A count of 0 or below leaves the date as it is.
        QTest::newRow("negative count") << 13850512 << -5 << 13850512 << 13850512;
        QTest::newRow("accepted 7/31") << 13850731 << 1 << 13850801 << 13850730;
        // Month 0 never rolls over, so only the day moves: 13850000 - 3 is 13849997.
        QTest::newRow("month 0") << 13850000 << 3 << 13850003 << 13849997;
        QTest::newRow("day 0") << 13850200 << 1 << 13850201 << 13850131;
    }

    void dayArithmetic()
    {
        QFETCH(int, date);
        QFETCH(int, days);
        QFETCH(int, later);
        QFETCH(int, earlier);
        QCOMPARE(AddDate(date, days), later);
        QCOMPARE(SubDate(date, days), earlier);
    }

    void daysBetween_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("days");
        // A second date before the first gives 0, not a negative count.
        QTest::newRow("second earlier") << 13850105 << 13850101 << 0;
        QTest::newRow("same day") << 13850512 << 13850512 << 0;
        QTest::newRow("same 12/30") << 13871230 << 13871230 << 0;
        QTest::newRow("to 12/30 of leap") << 13871229 << 13871230 << 1;
        QTest::newRow("to 12/30 of common") << 14041229 << 14041230 << 1;
        QTest::newRow("common 1385") << 13850101 << 13860101 << 365;
        QTest::newRow("leap 1387") << 13870101 << 13880101 << 366;
        QTest::newRow("common 1407") << 14070101 << 14080101 << 365;
        QTest::newRow("leap 1408") << 14080101 << 14090101 << 366;
        // Day 99 is never reached, so the count runs to the end of 1385: 365 days.
        QTest::newRow("to a day that does not exist") << 13850101 << 13850199 << 365;
    }

    void daysBetween()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, days);
        QCOMPARE(DatesBetWeen(first, second), days);
    }

    void weekdays_data()
    {
        QTest::addColumn<int>("date");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("dayNum");
        // dayNum runs from 1 for Saturday to 7 for Friday.
        QTest::newRow("1385/01/01 Tuesday") << 13850101 << QString::fromUtf16(u"سه شنبه") << 4;
        QTest::newRow("1403/01/01 Wednesday") << 14030101 << QString::fromUtf16(u"چهارشنبه") << 5;
        QTest::newRow("1403/01/03 Friday") << 14030103 << QString::fromUtf16(u"جمعه") << 7;
        QTest::newRow("1403/01/04 Saturday") << 14030104 << QString::fromUtf16(u"شنبه") << 1;
        QTest::newRow("1403/01/05 Sunday") << 14030105 << QString::fromUtf16(u"يكشنبه") << 2;
        QTest::newRow("1403/01/06 Monday") << 14030106 << QString::fromUtf16(u"دوشنبه") << 3;
        QTest::newRow("1403/01/09 Thursday") << 14030109 << QString::fromUtf16(u"پنج شنبه") << 6;
        QTest::newRow("1408/01/01 Tuesday") << 14080101 << QString::fromUtf16(u"سه شنبه") << 4;
    }

    void weekdays()
    {
        QFETCH(int, date);
        QFETCH(QString, name);
        QFETCH(int, dayNum);
        QCOMPARE(SetWeek(date), name);
        QCOMPARE(GetDayNum(date), dayNum);
        // GetDay takes a 0-based index, and for dayNum 6 its spelling differs from SetWeek's.
        QCOMPARE(GetDay(dayNum - 1), dayNum == 6 ? QString::fromUtf16(u"پنجشنبه") : name);
    }

    void dateText_data()
    {
        QTest::addColumn<int>("date");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("text1");
        QTest::addColumn<QString>("text2");
        QTest::newRow("full") << 13850512 << "1385/05/12"
                              << "1385/05/12"
                              << "12/05/1385";
        // A two-digit year gets 1300 added, so 850512 reads as 1385/05/12.
        QTest::newRow("short year") << 850512 << "1385/05/12"
                                    << "1385/05/12"
                                    << "12/05/1385";
        QTest::newRow("0") << 0 << "1300/00/00"
                           << "1300/00/00"
                           << "00/00/1300";
        // A negative date shows its day digits in DateToStr and DateToStr2 but 00 in DateToStr1.
        QTest::newRow("negative") << -5 << "1300/00/95"
                                  << "1300/00/00"
                                  << "95/00/1300";
        QTest::newRow("whole year") << 13850000 << "1385/00/00"
                                    << "1385/00/00"
                                    << "00/00/1385";
        QTest::newRow("five-digit year") << 138500000 << "1385/00/00"
                                         << "1385/00/00"
                                         << "00/00/1385";
    }

    void dateText()
    {
        QFETCH(int, date);
        QFETCH(QString, text);
        QFETCH(QString, text1);
        QFETCH(QString, text2);
        QCOMPARE(DateToStr(date), text);
        QCOMPARE(DateToStr1(date), text1);
        QCOMPARE(DateToStr2(date), text2);
    }

    void typedDates_data()
    {
        const QString notValid = QString::fromUtf16(u" از تاريخهاي مجاز هجري شمسي نمي باشد");
        const QString dateWord = QString::fromUtf16(u"تاريخ ");
        // typed is what was typed, date and shown are the parsed value and its text, and message
        // is the warning StrToDate builds. The warning is empty for a good date; otherwise it
        // joins the date word, the date as read and the not-valid text.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("date");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        // The year may come first or last, and short years are filled out, so 85 and 385 both read
        // as 1385.
        QTest::newRow("yy/m/dd") << "85/5/12" << 13850512 << "1385/05/12" << QString();
        QTest::newRow("dd/m/yy") << "12/5/85" << 13850512 << "1385/05/12" << QString();
        QTest::newRow("dd/mm/yyyy") << "12/05/1385" << 13850512 << "1385/05/12" << QString();
        QTest::newRow("three-digit year") << "385/1/1" << 13850101 << "1385/01/01" << QString();
        // In 5/12/30 the last part, 30, is read as the year 1330, so the date is 1330/12/05.
        QTest::newRow("small year last") << "5/12/30" << 13301205 << "1330/12/05" << QString();
        // With no day given, the month fills the day too: 1385/5 reads as 1385/05/05.
        QTest::newRow("year and month") << "1385/5" << 13850505 << "1385/05/05" << QString();
        QTest::newRow("whole year") << "1385/0/0" << 13850000 << "1385/00/00" << QString();
        QTest::newRow("7/31 accepted") << "1385/07/31" << 13850731 << "1385/07/31" << QString();
        // 1300/00/00 parses without a message but counts as no date: StrToDate gives 0 and
        // StringToDate gives 13000000.
        QTest::newRow("1300/00/00 is no date") << "1300/00/00" << 0 << "1300/00/00" << QString();
        QTest::newRow("empty") << "" << 0 << "1300/00/00" << dateWord + "//" + notValid;
        // Without a slash the text is not split into parts, and the message shows the date as it
        // was read.
        QTest::newRow("no slash") << "13850512" << 0 << "1385/00/00" << dateWord + "13850/0/0" + notValid;
        QTest::newRow("month 13") << "1385/13/40" << 0 << "1385/13/40" << dateWord + "1385/13/40" + notValid;
        QTest::newRow("too long") << "1385/01/012" << 0 << "1385/01/12"
                                  << dateWord + "1385/01/012" + notValid;
        QTest::newRow("slash too late")
            << "00000000001/1/1" << 0 << "1300/00/00" << dateWord + "1300/0/0" + notValid;
        QTest::newRow("letters") << "abc" << 0 << "1300/00/00" << dateWord + "1300/0/0" + notValid;
    }

    void typedDates()
    {
        QFETCH(QString, typed);
        QFETCH(int, date);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        const DateText read = StrToDate(typed);
        QCOMPARE(read.date, date);
        QCOMPARE(read.text, shown);
        QCOMPARE(read.bad, !message.isEmpty());
        QCOMPARE(read.message, message);

        // StringToDate matches StrToDate in text and flag but never builds a message.
        const DateText quiet = StringToDate(typed);
        QCOMPARE(quiet.text, shown);
        QCOMPARE(quiet.bad, !message.isEmpty());
        QVERIFY(quiet.message.isEmpty());
        if (typed == "1300/00/00")
            QCOMPARE(quiet.date, 13000000);
        else
            QCOMPARE(quiet.date, date);
    }

    void dateInWords_data()
    {
        QTest::addColumn<int>("date");
        QTest::addColumn<QString>("words");
        QTest::newRow("1385/05/21") << 13850521
                                    << QString::fromUtf16(u" بيست "
                                                          u"و"
                                                          u" يكم\u200F "
                                                          u"مردادماه"
                                                          u" هشتاد "
                                                          u"و"
                                                          u" پنج ");
        QTest::newRow("1400/01/01") << 14000101
                                    << QString::fromUtf16(u" يكم\u200F "
                                                          u"فروردين ماه"
                                                          u" صفر ");
        QTest::newRow("1387/12/30") << 13871230
                                    << QString::fromUtf16(u" سي ام "
                                                          u"اسفندماه"
                                                          u" هشتاد "
                                                          u"و"
                                                          u" هفت ");
        QTest::newRow("1391/07/14") << 13910714
                                    << QString::fromUtf16(u" چهاردهم\u200C "
                                                          u"مهرماه"
                                                          u" نود "
                                                          u"و"
                                                          u" يك\u200F ");
        QTest::newRow("1390/06/31") << 13900631
                                    << QString::fromUtf16(u" سي "
                                                          u"و"
                                                          u" يكم\u200F "
                                                          u"شهريورماه"
                                                          u" نود ");
        QTest::newRow("1311/08/11") << 13110811
                                    << QString::fromUtf16(u" يازدهم\u200F "
                                                          u"آبان ماه"
                                                          u" يازده\u200F ");
        // Day 0 and month 0 put no month name into the words.
        QTest::newRow("day 0, month 0") << 13850000
                                        << QString::fromUtf16(u" صفر "
                                                              u" هشتاد "
                                                              u"و"
                                                              u" پنج ");
    }

    void dateInWords()
    {
        QFETCH(int, date);
        QFETCH(QString, words);
        QCOMPARE(GetDateString(date), words);
    }

    void namesOutsideTables()
    {
        // GetMoon knows months 1..12 only, GetDay indexes 0..6, and GetDayEn starts with Saturday
        // at 0.
        QCOMPARE(GetMoon(0), QString());
        QCOMPARE(GetMoon(13), QString());
        QCOMPARE(GetMoon(10), QString::fromUtf16(u"دي ماه"));
        QCOMPARE(GetDay(7), QString());
        QCOMPARE(GetDayEn(0), "Saturday");
        QCOMPARE(GetDayEn(6), "Friday");
    }

    void smallHelpers()
    {
        QCOMPARE(AgeFinder(13800515, 13850310), 40926);
        QCOMPARE(AgeFinder(13800101, 13850801), 50700);
        QCOMPARE(GetDayOfYear(13850101), 1);
        // 187 = 6 * 31 + 1, and 12/29 gives 6 * 31 + 5 * 30 + 29 = 365.
        QCOMPARE(GetDayOfYear(13850701), 187);
        QCOMPARE(GetDayOfYear(13851229), 365);
        // GetDate unpacks a Gregorian yyyymmdd.
        QCOMPARE(GetDate(20240320), QDate(2024, 3, 20));
        // 1404 is common, so 1404/12/30 has no Gregorian day.
        QVERIFY(!MiladiFromShamsi(14041230).isValid());
        // Hour, minute and second are joined with '_' and have no leading zeros.
        QCOMPARE(GetTimeStr(QTime(9, 5, 7)), "9_5_7");
        // Minutes of the day with seconds dropped: 13 * 60 + 45 = 825.
        QCOMPARE(HHMMSS2Min_Int(QTime(13, 45, 59)), 825);
        QCOMPARE(Min_Int2HHMMSS(825), QTime(13, 45));
        QCOMPARE(Time2Min_Int(13, 45), 825);
        const HourMinute hm = Min_Int2Time(825);
        QCOMPARE(hm.hour, 13);
        QCOMPARE(hm.minute, 45);
        // Seconds of the day: 3600 + 2 * 60 + 3 = 3723. TimeToStr shows such a count as hours and
        // minutes, and shows 0 as "--:--".
        QCOMPARE(TimeToInt(QTime(1, 2, 3)), 3723);
        QCOMPARE(TimeToStr(3725), "1:02");
        QCOMPARE(TimeToStr(0), "--:--");
        // IsTime needs a colon: "12:30" gives 750 minutes and "1230" gives -1. StrToTime reads a
        // lone number as hours, so "2" gives 7200 seconds.
        QCOMPARE(IsTime("12:30"), 750);
        QCOMPARE(IsTime("1230"), -1);
        QCOMPARE(StrToTime("1:02:03"), 3723);
        QCOMPARE(StrToTime("2"), 7200);
    }
};

QTEST_GUILESS_MAIN(TstJalali)
#include "tst_jalali.moc"
