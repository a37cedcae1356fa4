/*
 * Formats calculated-field values: thousandths-rounded quantities, a date's month and year, a
 * cheque state's name and a span of minutes; no state is kept.
 */
#include "client/shell/displayfields.h"

#include "common/core/numbers.h"

namespace korvalis::display {

double q3(double x)
{
    return double(roundAmount(x * 1000)) / 1000;
}

QString q3Text(double x)
{
    return QString::number(q3(x), 'g', 15);
}

QString monthOf(int date)
{
    static const char16_t *const kMonths[] = {u"فروردين ماه", u"ارديبهشت ماه", u"خرداد ماه", u"تير ماه",
                                              u"مرداد ماه",   u"شهريور ماه",   u"مهر ماه",   u"آبان ماه",
                                              u"آذر ماه",     u"دي ماه",       u"بهمن ماه",  u"اسفند ماه"};
    // The two digits after the year: date / 100 drops the day and % 100 drops the year, while date
    // / 10000 below keeps only the year.
    const int month = date / 100 % 100;
    if (month < 1 || month > 12)
        return QString();
    return QString::fromUtf16(kMonths[month - 1]) + QString::number(date / 10000);
}

QString chequeState(int state)
{
    static const char16_t *const kStates[] = {u"موجود", u"وصول شده", u"فروخته شده", u"مرجوع شده", u"برگشتي"};
    return state >= 0 && state <= 4 ? QString::fromUtf16(kStates[state]) : QString();
}

int minutesBetween(int startHour, int startMinute, int endHour, int endMinute)
{
    // Negative when the end is before the start: 9:45 to 8:30 gives -60 + 30 - 45 = -75.
    return (endHour - startHour) * 60 + endMinute - startMinute;
}

} // namespace korvalis::display
