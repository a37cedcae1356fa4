#include "common/core/jalali.h"

#include "common/core/numbers.h"

#include <QStringList>
#include <utility>

namespace korvalis {

namespace {

// clang-format off
constexpr QStringView kWeekdays[] = { // by weekday count, Friday first
    u"جمعه",
    u"شنبه",
    u"يكشنبه",
    u"دوشنبه",
    u"سه شنبه",
    u"چهارشنبه",
    u"پنج شنبه",
};
// clang-format on

// clang-format off
constexpr QStringView kDays[] = { // Saturday first
    u"شنبه",
    u"يكشنبه",
    u"دوشنبه",
    u"سه شنبه",
    u"چهارشنبه",
    u"پنجشنبه",
    u"جمعه",
};
// clang-format on

// clang-format off
constexpr QStringView kDaysEn[] = {
    u"Saturday",
    u"Sunday",
    u"Monday",
    u"Tuesday",
    u"Wednesday",
    u"Thursday",
    u"Friday",
};
// clang-format on

// clang-format off
constexpr QStringView kMonths[] = {
    u"فروردين ماه",
    u"ارديبهشت ماه",
    u"خردادماه",
    u"تيرماه",
    u"مردادماه",
    u"شهريورماه",
    u"مهرماه",
    u"آبان ماه",
    u"آذرماه",
    u"دي ماه",
    u"بهمن ماه",
    u"اسفندماه",
};
// clang-format on

// Ordinal words of the days 0..20, then of 30. Like the number words they
// carry their own blanks and, for some, an invisible mark.
// clang-format off
constexpr QStringView kOrdinals[] = {
    u" صفر ",
    u" يكم\u200F ",
    u" دوم ",
    u" سوم ",
    u" چهارم\u200C ",
    u" پنجم ",
    u" ششم ",
    u" هفتم ",
    u" هشتم ",
    u" نهم ",
    u" دهم ",
    u" يازدهم\u200F ",
    u" دوازدهم ",
    u" سيزدهم ",
    u" چهاردهم\u200C ",
    u" پانزدهم ",
    u" شانزدهم ",
    u" هفدهم ",
    u" هجدهم ",
    u" نوزدهم ",
    u" بيستم ",
    u" سي ام ",
};
// clang-format on

constexpr QStringView kAnd = u"و";
constexpr QStringView kBadDate = u"از تاريخهاي مجاز هجري شمسي نمي باشد";
constexpr QStringView kDateWord = u"تاريخ ";

// 0004/01/01, the origin of the weekday count, falls on a Monday in this
// calendar's day numbering: count 3 in the Friday-first numbering.
constexpr int kWeekdayOrigin = 40101;
constexpr int kOriginWeekday = 3;

constexpr qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

constexpr bool leapYear(qint64 y)
{
    const qint64 k = 25 * y + 11;
    return k - 33 * floorDiv(k, 33) < 8;
}

constexpr int monthDays(qint64 y, int m)
{
    if (m < 1 || m > 12)
        return 0;
    if (m <= 6)
        return 31;
    if (m <= 11)
        return 30;
    return leapYear(y) ? 30 : 29;
}

// Days of the months before month m (1..12).
constexpr int daysBeforeMonth(int m)
{
    return m <= 7 ? (m - 1) * 31 : 186 + (m - 7) * 30;
}

// Consecutive day number of a date of a month 1..12; (8y + 21) div 33 is the
// number of leap years before year y.
constexpr qint64 dayNumber(qint64 y, int m, qint64 d)
{
    return 365 * y + floorDiv(8 * y + 21, 33) + daysBeforeMonth(m) + d - 1;
}

// 2024-03-20 (Julian day 2460390) was 1403/01/01.
constexpr qint64 kJulianDayOffset = 2460390 - dayNumber(1403, 1, 1);

// A date split into its parts the way the integer form is read (truncating
// division, so a negative date gives negative parts).
struct Ymd
{
    qint64 y = 0;
    int m = 0;
    qint64 d = 0;

    explicit Ymd(int date) : y(date / 10000), m(date % 10000 / 100), d(date % 100) {}
    Ymd(qint64 year, int month, qint64 day) : y(year), m(month), d(day) {}

    bool realMonth() const { return m >= 1 && m <= 12; }
    bool valid() const { return realMonth() && d >= 1 && d <= monthDays(y, m); }
    qint64 number() const { return dayNumber(y, m, d); }
    // Wraps like the 32-bit integer it is stored in.
    int toInt() const { return int(quint32(quint64(y * 10000 + m * 100 + d))); }
    bool operator==(const Ymd &o) const { return y == o.y && m == o.m && d == o.d; }

    static Ymd fromNumber(qint64 n)
    {
        qint64 y = floorDiv(n * 33, 12053);
        while (dayNumber(y + 1, 1, 1) <= n)
            ++y;
        while (dayNumber(y, 1, 1) > n)
            --y;
        qint64 r = n - dayNumber(y, 1, 1);
        int m = 1;
        while (m < 12 && r >= monthDays(y, m))
            r -= monthDays(y, m++);
        return Ymd(y, m, r + 1);
    }

    // One day later: a day beyond the end of its month becomes day 1 of the
    // next month (of the next year after month 12).
    void stepForward()
    {
        ++d;
        if (realMonth() && d > monthDays(y, m)) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }

    // One day earlier: a day of 0 or less becomes the last day of the
    // previous month (of the previous year before month 1).
    void stepBack()
    {
        --d;
        if (realMonth() && d <= 0) {
            if (--m < 1) {
                m = 12;
                --y;
            }
            d = monthDays(y, m);
        }
    }
};

QString twoDigits(qint64 value)
{
    return QString::number(value + 100).right(2);
}

QString yearText(qint64 year)
{
    if (year < 100)
        year += 1300;
    return QString::number(year).left(4);
}

// The parts of a typed date, step by step as the edit's text is read. With
// `monthChecked`, day 31 of months 7..12 is refused too.
DateText readDate(const QString &t, bool monthChecked = false)
{
    DateText out;
    QString part1;
    QString part2;
    QString part3;
    const qsizetype first = t.indexOf(u'/');
    const bool slashInFront = first >= 0 && first < 10;
    qint64 year = 0;
    qint64 month = 0;
    qint64 day = 0;
    if (!t.isEmpty()) {
        if (!slashInFront) {
            part1 = t;
        } else {
            part1 = t.left(first);
            const qsizetype second = t.indexOf(u'/', first + 1);
            if (second >= 0 && second < 12) {
                part2 = t.mid(first + 1, second - first - 1);
                part3 = t.mid(second + 1);
            } else {
                part2 = t.mid(first + 1);
                part3 = part2;
            }
        }
        QString *parts[] = {&part1, &part2, &part3};
        for (QString *p : parts) {
            p->truncate(5);
            if (p->isEmpty())
                *p = QStringLiteral("0");
        }
        // The year is the part that reads over 60 at the end, else the larger
        // of the first and the last.
        if (StrToInt1(part3) > 60 || StrToInt1(part1) < StrToInt1(part3))
            std::swap(part1, part3);
        year = StrToInt1(part1);
        month = StrToInt1(part2);
        day = StrToInt1(part3);
        if (year <= 100)
            year += 1300;
        else if (year <= 1000)
            year += 1000;
        part1 = QString::number(year);
    }
    const int date = Ymd(year, int(month), day).toInt();
    out.bad = t.isEmpty() || !slashInFront || t.size() > 10 || year < 1300 || month > 12 || day > 31 ||
              (monthChecked && month >= 7 && day > 30);
    out.date = out.bad ? 0 : date;
    out.text = DateToStr1(date);
    if (out.bad)
        out.message = kDateWord.toString() + part1 + u'/' + part2 + u'/' + part3 + u' ' + kBadDate.toString();
    return out;
}

} // namespace

bool isJalaliLeapYear(int year)
{
    return leapYear(year);
}

int jalaliMonthDays(int year, int month)
{
    return monthDays(year, month);
}

bool isJalaliDay(int date)
{
    const int year = date / 10000;
    const int month = date / 100 % 100;
    const int day = date % 100;
    return year > 1300 && month >= 1 && month <= 12 && day >= 1 && day <= monthDays(year, month);
}

int readRealDate(const QString &text)
{
    const QString typed = dateText(text.trimmed());
    if (typed.isNull())
        return 0;
    const int date = StringToDate(typed).date;
    return isJalaliDay(date) ? date : 0;
}

QChar dateChar(QChar c)
{
    const QChar digit = latinDigit(c);
    if ((digit >= QLatin1Char('0') && digit <= QLatin1Char('9')) || digit == QLatin1Char('/'))
        return digit;
    return QChar();
}

QString dateText(const QString &typed)
{
    QString text = typed;
    for (QChar &c : text) {
        c = dateChar(c);
        if (c.isNull())
            return QString();
    }
    // An empty text is a text all the same (no date yet), never null.
    return text.isNull() ? QStringLiteral("") : text;
}

int ConvertDate(const QDate &date)
{
    if (!date.isValid())
        return 0;
    return Ymd::fromNumber(date.toJulianDay() - kJulianDayOffset).toInt();
}

int ConvertDate(const QDateTime &dateTime)
{
    return ConvertDate(dateTime.date());
}

int ReadDate()
{
    return ConvertDate(QDate::currentDate());
}

QDate MiladiFromShamsi(int date)
{
    const Ymd ymd(date);
    if (!ymd.valid())
        return QDate();
    return QDate::fromJulianDay(ymd.number() + kJulianDayOffset);
}

QString DateToStr(int date)
{
    const Ymd ymd(date);
    return yearText(ymd.y) + u'/' + twoDigits(ymd.m) + u'/' + twoDigits(ymd.d);
}

QString DateToStr1(int date)
{
    return DateToStr(date > 0 ? date : 0);
}

QString DateToStr2(int date)
{
    const Ymd ymd(date);
    return twoDigits(ymd.d) + u'/' + twoDigits(ymd.m) + u'/' + yearText(ymd.y);
}

DateText StrToDate(const QString &text)
{
    DateText out = readDate(text);
    if (out.date <= 13000000)
        out.date = 0;
    return out;
}

DateText StringToDate(const QString &text)
{
    DateText out = readDate(text);
    out.message.clear();
    return out;
}

DateText StrToDateMonthChecked(const QString &text)
{
    return readDate(text, true);
}

int AddDate(int date, qint32 days)
{
    Ymd ymd(date);
    qint64 n = days;
    // A day that does not exist first walks to the next real day.
    while (n > 0 && ymd.realMonth() && !ymd.valid()) {
        ymd.stepForward();
        --n;
    }
    if (n <= 0)
        return ymd.toInt();
    if (!ymd.realMonth()) {
        ymd.d += n;
        return ymd.toInt();
    }
    return Ymd::fromNumber(ymd.number() + n).toInt();
}

int SubDate(int date, qint32 days)
{
    Ymd ymd(date);
    qint64 n = days;
    while (n > 0 && ymd.realMonth() && !ymd.valid()) {
        ymd.stepBack();
        --n;
    }
    if (n <= 0)
        return ymd.toInt();
    if (!ymd.realMonth()) {
        ymd.d -= n;
        return ymd.toInt();
    }
    return Ymd::fromNumber(ymd.number() - n).toInt();
}

int DatesBetWeen(int first, int second)
{
    if (second < first)
        first = second;
    if (first == second)
        return 0;
    // The count walks from the first date one day at a time until it stands on
    // the second or has left the second's year; the 30th of month 12 is
    // reached as the day after the 29th, which it is in a leap year.
    Ymd target(second);
    qint64 count = 0;
    if (target.m == 12 && target.d == 30) {
        target.d = 29;
        count = 1;
    }
    Ymd walk(first);
    while (!walk.valid()) {
        if (walk == target || walk.y > target.y)
            return int(count);
        if (!walk.realMonth()) {
            // Only the day moves: either it meets the target or never ends.
            if (walk.y == target.y && walk.m == target.m && target.d >= walk.d)
                return int(count + target.d - walk.d);
            return 0;
        }
        walk.stepForward();
        ++count;
    }
    if (walk.y > target.y)
        return int(count);
    if (target.valid() && target.number() >= walk.number())
        return int(count + target.number() - walk.number());
    // A target that the walk never stands on: it stops on 1/1 of the next year.
    return int(count + dayNumber(target.y + 1, 1, 1) - walk.number());
}

int SetWeekIndex(int date)
{
    const qint64 count = date < kWeekdayOrigin + 1 ? -qint64(DatesBetWeen(date, kWeekdayOrigin))
                                                   : qint64(DatesBetWeen(kWeekdayOrigin, date));
    return int(((count + kOriginWeekday) % 7 + 7) % 7);
}

int GetDayNum(int date)
{
    const int index = SetWeekIndex(date);
    return index == 0 ? 7 : index;
}

QString SetWeek(int date)
{
    return kWeekdays[SetWeekIndex(date)].toString();
}

QString GetDay(int index)
{
    return index >= 0 && index <= 6 ? kDays[index].toString() : QString();
}

QString GetDayEn(int index)
{
    return index >= 0 && index <= 6 ? kDaysEn[index].toString() : QString();
}

QString GetMoon(int month)
{
    return month >= 1 && month <= 12 ? kMonths[month - 1].toString() : QString();
}

QString GetDateString(int date)
{
    const Ymd ymd(date);
    QString text;
    if (ymd.d >= 0 && ymd.d <= 20)
        text = kOrdinals[ymd.d].toString();
    else if (ymd.d == 30)
        text = kOrdinals[21].toString();
    else if ((ymd.d >= 21 && ymd.d <= 29) || ymd.d == 31)
        text = Get2nd(int(ymd.d / 10)) + kAnd.toString() + kOrdinals[ymd.d % 10].toString();
    text += GetMoon(ymd.m);
    text += GetTree(int(ymd.y % 100));
    return text;
}

int AgeFinder(int earlier, int later)
{
    const Ymd e(earlier);
    Ymd l(later);
    qint64 days = l.d - e.d;
    if (days < 0) {
        days += l.m < 7 ? 31 : 30;
        --l.m;
    }
    qint64 months = l.m - e.m;
    if (months < 0) {
        months += 12;
        --l.y;
    }
    return Ymd(l.y - e.y, int(months), days).toInt();
}

QDate GetDate(int date)
{
    const Ymd ymd(date);
    return QDate(int(ymd.y), ymd.m, int(ymd.d));
}

int GetDayOfYear(int date)
{
    const Ymd ymd(date);
    return int(ymd.m <= 6 ? ymd.d + (ymd.m - 1) * 31 : ymd.d + ymd.m * 30 - 24);
}

QString GetTimeStr()
{
    return GetTimeStr(QTime::currentTime());
}

QString GetTimeStr(const QTime &time)
{
    return QString::number(time.hour()) + u'_' + QString::number(time.minute()) + u'_' +
           QString::number(time.second());
}

int HHMMSS2Min_Int(const QTime &time)
{
    return time.hour() * 60 + time.minute();
}

QTime Min_Int2HHMMSS(int minutes)
{
    return QTime(0, 0).addSecs(qint64(minutes) * 60 % 86400);
}

int Time2Min_Int(int hour, int minute)
{
    return hour * 60 + minute;
}

HourMinute Min_Int2Time(int minutes)
{
    HourMinute out;
    out.hour = minutes / 60;
    out.minute = minutes % 60;
    out.time = Min_Int2HHMMSS(minutes);
    return out;
}

int TimeToInt(const QTime &time)
{
    return time.msecsSinceStartOfDay() / 1000;
}

QString TimeToStr(int seconds)
{
    if (seconds <= 0)
        return QStringLiteral("--:--");
    return QString::number(seconds / 3600) + u':' + twoDigits(seconds % 3600 / 60);
}

int IsTime(const QString &text)
{
    if (text.size() < 3 || text.at(text.size() - 3) != u':')
        return -1;
    return int(StrToInt1(text.left(text.size() - 3)) * 60 + StrToInt1(text.right(2)));
}

int StrToTime(const QString &text)
{
    const QStringList parts = text.split(u':');
    qint64 seconds = 0;
    const qint64 scale[] = {3600, 60, 1};
    for (qsizetype i = 0; i < parts.size() && i < 3; ++i)
        seconds += StrToInt1(parts.at(i)) * scale[i];
    return int(seconds);
}

} // namespace korvalis
