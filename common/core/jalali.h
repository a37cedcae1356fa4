#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Solar Hijri dates and times.
//
// Every program stores, exchanges and compares a date as the integer
// year * 10000 + month * 100 + day of the Solar Hijri calendar (13850101 is
// the first day of 1385; 0 means no date). Months 1..6 have 31 days, 7..11
// have 30 and month 12 has 29, or 30 in a leap year. Leap years follow the
// 33-year arithmetic rule, year y being leap when (25 * y + 11) mod 33 < 8,
// which gives the official leap years of 1206..1498 (1399, 1403 and 1408
// are leap; 1404 is not).
//
// None of these functions keeps state: they may be called from any thread.

namespace korvalis {

// Whether the Solar Hijri year has a 30th day in month 12.
bool isJalaliLeapYear(int year);

// Days of the month in that year; 0 for a month outside 1..12.
int jalaliMonthDays(int year, int month);

// Whether the integer date names a day that exists: a year after 1300, a
// month 1..12 and a day within that month (1404/12/30 and 1405/07/31 do not
// exist, 1403/12/30 does). The working date, a period's dates and a
// document's date must pass; a report range may hold "yyyy/00/00".
bool isJalaliDay(int date);

// Reads a typed date as StringToDate does, then keeps it only when the day
// exists (isJalaliDay); 0 for an impossible date or a text that is no date.
// Persian and Arabic-Indic digits are read as digits ("۱۴۰۵/۰۹/۲۰" is
// 14050920); a text with any character but digits and "/" is no date.
int readRealDate(const QString &text);

// The character a date box takes for a typed one: a digit, Persian and
// Arabic-Indic ones as the Latin digit, or "/"; a null QChar for any other
// character, which every date box refuses.
QChar dateChar(QChar c);
// `typed` with every character as dateChar takes it ("۱۴۰۵/۰۹/۲۰" is
// "1405/09/20"); a null QString when one of them is refused.
QString dateText(const QString &typed);

// Gregorian to Solar Hijri. An invalid date gives 0.
int ConvertDate(const QDate &date);
int ConvertDate(const QDateTime &dateTime);

// Today's date.
int ReadDate();

// The Gregorian day of an integer date; an invalid QDate for a date that does
// not exist.
QDate MiladiFromShamsi(int date);

// The date text yyyy/mm/dd: the year (date div 10000, 1300 added below 100,
// at most four characters), the month and the day in two digits each.
// 13850512 and 850512 give "1385/05/12"; 0 gives "1300/00/00".
QString DateToStr(int date);

// DateToStr of the larger of the date and 0: the formatter every window uses.
QString DateToStr1(int date);

// The date as dd/mm/yyyy (day and month in two digits, 1300 added to a year
// below 100).
QString DateToStr2(int date);

// Result of reading a typed date.
struct DateText
{
    int date = 0;     // the integer date (0 for a bad date)
    QString text;     // the text the edit shows afterwards, in its completed form
    bool bad = false; // the text is not an acceptable date
    QString message;  // for a bad date: the text the caller shows in its message box
};

// Reads a date typed in an edit: "85/5/12", "12/5/85" and "12/05/1385" all
// give 13850512; a one- or two-digit year gets 1300 added, a three-digit year
// 1000. Month 0, day 0 and day 31 of months 7..12 are tolerated (callers use
// "yyyy/00/00" for "the whole year"). For a bad or empty text, `bad` is set,
// `message` holds the text the caller shows with ShowMessage and the date is
// 0; `text` always holds what the edit shows afterwards. The date is 0 unless
// it is greater than 13000000.
DateText StrToDate(const QString &text);

// The same reading without a message: the date of an acceptable text (even
// 13000000), else 0, and the completed text.
DateText StringToDate(const QString &text);

// The stricter reading of the telephone program: as StrToDate, but day 31 of
// months 7..12 is refused as well, and an acceptable date is returned as it is
// (13000000 included).
DateText StrToDateMonthChecked(const QString &text);

// The date so many days later (a count of 0 or less changes nothing). A day
// beyond the end of its month first moves to day 1 of the next month; a
// month outside 1..12 only counts its day on.
int AddDate(int date, qint32 days);

// The date so many days earlier (a count of 0 or less changes nothing). A day
// of 0 or less first moves to the last day of the previous month; a month
// outside 1..12 only counts its day down.
int SubDate(int date, qint32 days);

// Days from the first date to the second; 0 when the second is not later.
// The 30th of month 12 of a common year counts as the day after the 29th. A
// second date that does not exist counts up to the first day of the year
// after it.
int DatesBetWeen(int first, int second);

// Weekday count of a date: 0 Friday, 1 Saturday, ... 6 Thursday.
int SetWeekIndex(int date);

// Weekday number 1..7, Saturday 1 to Friday 7.
int GetDayNum(int date);

// The Persian weekday name of a date ("سه شنبه" for 13850101).
QString SetWeek(int date);

// Persian weekday name for 0..6, Saturday first; empty outside.
QString GetDay(int index);

// English weekday name for 0..6, Saturday first; empty outside.
QString GetDayEn(int index);

// The Persian name of a month 1..12; empty outside (the utility form then
// leaves its text as it was).
QString GetMoon(int month);

// The date in Persian words for cheques: the day's ordinal words, the month's
// name, then the words of the last two digits of the year.
QString GetDateString(int date);

// The difference of two integer dates (earlier, later) as
// years * 10000 + months * 100 + days.
int AgeFinder(int earlier, int later);

// The year, month and day of an integer date taken as a Gregorian date.
QDate GetDate(int date);

// Day number within the year.
int GetDayOfYear(int date);

// ---- times ---------------------------------------------------------------------

// The time as hour "_" minute "_" second, plain decimals (used in backup file
// names).
QString GetTimeStr();
QString GetTimeStr(const QTime &time);

// Minutes since midnight of a time.
int HHMMSS2Min_Int(const QTime &time);

// The time of a count of minutes since midnight (wrapping past midnight).
QTime Min_Int2HHMMSS(int minutes);

// Hour and minute to minutes since midnight.
int Time2Min_Int(int hour, int minute);

struct HourMinute
{
    int hour = 0;
    int minute = 0;
    QTime time;
};

// Minutes since midnight to hour, minute and time.
HourMinute Min_Int2Time(int minutes);

// Seconds since midnight of a time.
int TimeToInt(const QTime &time);

// Seconds as hours ":" minutes (minutes in two digits); "--:--" for 0 or less.
QString TimeToStr(int seconds);

// "h:mm" to minutes since midnight; -1 when the third character from the end
// is not ":".
int IsTime(const QString &text);

// "h", "h:m" or "h:m:s" to seconds since midnight.
int StrToTime(const QString &text);

} // namespace korvalis
