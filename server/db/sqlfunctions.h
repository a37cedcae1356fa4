#pragma once

#include <QString>
#include <QtGlobal>

struct sqlite3;

namespace korvalis {

// The helper functions the statements of the system call inside SQL, as the
// old database engine provided them. Every period-database connection
// registers them (registerSqlFunctions); the plain C++ forms below are what
// the SQL functions compute.
//
//   Format(x, pattern)  a number written by a pattern of digit placeholders:
//                       '####/##/##' shows the date 14030105 as "1403/01/05",
//                       '#,###' groups thousands (0 gives an empty text).
//   Str(x)              a number as text with a blank in front of a value that
//                       is not negative: 5 -> " 5", -5 -> "-5", 2.5 -> " 2.5".
//   Int(x)              the largest whole number not above x (Int(-2.5) = -3).
//   Round(x [, n])      x rounded to n decimals (default 0), a value exactly
//                       halfway going to the even neighbour; replaces SQLite's
//                       own round for one and two arguments.
//   printf(f, ...)      SQLite's own printf (and format with other than two
//                       arguments), except that a width or precision longer
//                       than the connection's limit of a value's length fails
//                       at once ("string or blob too big") instead of running
//                       a character at a time past every limit.
//   CodeForm(x, n)      the code x as typedCode reads it (common/core/numbers.h)
//                       for n = 0, with its digits as Persian ones for n = 1
//                       and as Arabic-Indic ones for n = 2: a code is looked
//                       up as "Code IN (CodeForm(:Code, 0), CodeForm(:Code, 1),
//                       CodeForm(:Code, 2))", so that a code stored before codes
//                       were saved in Latin digits is found, index and all.
//
// NULL in gives NULL out. A text that holds a number is read as that number
// by Format, Int and Round; Int and Round fail the statement on any other
// text, Format returns such a text unchanged. Str writes a text as it stands,
// with the blank in front unless it starts with "-", so a phone number kept as
// text keeps its leading 0.

// Rounds to `decimals` places (negative counts as 0), halves to the even
// neighbour, judged on the shortest decimal form of the value, so that
// Round(2.675, 2) is 2.68 and Round(2.665, 2) is 2.66 as written.
double roundHalfEven(double value, int decimals = 0);

// Format of a whole number given as sign and magnitude digits (no leading
// zeros; empty for 0). Placeholders are '#' (a digit, or nothing) and '0' (a
// digit, or "0"); ',' between placeholders groups all digits by three (other
// characters between the placeholders are then left out); otherwise every
// other character is written as it stands. Digits beyond the placeholders go
// in front of the first one; a negative value gets "-" in front of the text.
QString formatDigits(bool negative, const QString &digits, const QString &pattern);

// Format of a number: whole numbers as they are, other values rounded to a
// whole number by roundHalfEven first.
QString formatNumber(qint64 value, const QString &pattern);
QString formatNumber(double value, const QString &pattern);

// Str of a number: up to 15 significant digits, no "0" before the decimal
// point (0.5 -> " .5"), an exponent for very large and very small values
// (" 1E+20").
QString strNumber(qint64 value);
QString strNumber(double value);

// Registers Format, Str, Int, Round, printf and CodeForm on a connection. False (with the
// SQLite message in *error) when SQLite refuses one of them.
bool registerSqlFunctions(sqlite3 *db, QString *error = nullptr);

} // namespace korvalis
