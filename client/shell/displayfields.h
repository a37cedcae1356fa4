#pragma once

#include <QString>

// The texts the datasets' calculated fields show: quantities to three
// decimals, month names, cheque states. Widget-free.

namespace korvalis::display {

// x rounded to three decimals (halves to even), as a number...
double q3(double x);
// ... and as the shortest text: 2.5004 -> "2.5", 3 -> "3".
QString q3Text(double x);

// The month of a yyyymmdd date as its Persian name followed at once by the
// year's digits ("اسفند ماه1403"); empty for a month outside 1..12.
QString monthOf(int date);

// The name of a cheque's state; empty for a state outside 0..4.
QString chequeState(int state);

// Minutes from the start to the end time, hours and minutes of each.
int minutesBetween(int startHour, int startMinute, int endHour, int endMinute);

} // namespace korvalis::display
