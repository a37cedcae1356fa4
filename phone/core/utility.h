#pragma once

#include "common/core/jalali.h"

#include <QString>

// The telephone program's readings of numbers and dates. Its utility form
// reads a typed code and a typed date differently from the client's; every
// other helper it uses is the shared one.
namespace teldrum {

// The digits of the text in order, with a leading "-" only when the text
// begins with "-". A "." does not end the number (its digits are kept);
// every other character is dropped. "-" alone becomes "0"; a text without
// digits gives an empty text.
QString DeCodeNum(const QString &text);

// The 64-bit value of DeCodeNum: "12.5" is 125, "5-" is 5, "-" and "" are 0.
// A digit run beyond the 64-bit range gives 0.
qint64 StrToInt1(const QString &text);

// Today's Solar Hijri date yyyymmdd.
int ReadDate();

// The date text yyyy/mm/dd of a date as it is.
QString DateToStr1(int date);

// Reads a typed date as the shared reader does, but refuses day 31 of
// months 7..12 and returns an acceptable date as it is.
korvalis::DateText StrToDate(const QString &text);

} // namespace teldrum
