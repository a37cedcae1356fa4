#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

// Numbers, amounts and amounts in words.
//
// Amounts of money are signed 64-bit whole currency units. They are shown as
// digit groups separated by "," and read back with the tolerant reader
// StrToInt1. Every function here is free of state except the currency unit
// name, which is guarded, so all of them may be called from any thread.

namespace korvalis {

// ---- rounding ---------------------------------------------------------------

// The one rounding of a double to an amount: the nearest integer, a value
// exactly halfway going to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// NaN gives 0; values beyond the int64 range give the nearest bound.
qint64 roundAmount(double value);

// ---- reading and writing integers ---------------------------------------------

// Tolerant integer reader of texts the program wrote (a typed figure is read
// with readFigure). The text is negative when it holds an odd number of "-"
// anywhere; its digits (Persian ones too) are read in order up to the first
// "." or "٫" (decimals are dropped); every other character is skipped. A text without
// digits gives 0. A digit run beyond the int64 range gives 0 and sets *ok to
// false (callers that must refuse such a text check it); otherwise *ok is true.
qint64 StrToInt1(const QString &text, bool *ok = nullptr);

// The same reader under the name the grid print window uses.
qint64 StrToInt3(const QString &text, bool *ok = nullptr);

// The text reduced to its sign and digits as StrToInt1 reads them: "-" and the
// digits for a negative text, else the digits; "-" alone becomes "0"; a text
// without digits gives an empty text.
QString DeCodeNum(const QString &text);

// The amount text: digits in groups of three separated by ",", a leading "-"
// for a negative value ("1,234,567", "-1,234", "0"). Right for every int64.
QString IntToStr1(qint64 value);

// The balance text of a signed amount (debit positive): IntToStr1 of it, a
// blank and "بدهكار" when it is positive, else IntToStr1 of its absolute
// value, a blank and "بستانكار" (0 is "0 بستانكار"). Some lists write the
// two words with the Persian keheh ("بدهکار", "بستانکار"): BalanceWords::Keheh.
enum class BalanceWords
{
    Kaf,
    Keheh
};
QString balanceText(qint64 amount, BalanceWords words = BalanceWords::Kaf);

// IntToStr1 of roundAmount(value).
QString IntToStr2(double value);

// Rewrites a plain decimal integer text (an optional sign and digits; empty
// counts as 0) as an amount text. Any other text, or one beyond the int64
// range, comes back unchanged with *ok false.
QString EnCodeNum(const QString &text, bool *ok = nullptr);

// ---- typed figures ---------------------------------------------------------------

// The character a typed figure is read with: the Persian digits (U+06F0 to
// U+06F9) and the Arabic-Indic ones (U+0660 to U+0669) as "0" to "9", and
// the decimal marks a Persian keyboard gives, "/" and the Persian decimal
// separator "٫" (U+066B), as the point "."; the key that types "," on a
// Latin keyboard, whatever the key map ("و", U+0648, on the Persian one),
// and the Arabic thousands separator "٬" (U+066C) and comma "،" (U+060C), as
// the comma "," (a figure's rules then take it between groups or refuse
// it); any other character unchanged.
QChar figureChar(QChar c);
// Every character of `typed` as figureChar reads it: "۲٫۵" and "2/5" are
// "2.5". For figures only: a date keeps its slashes.
QString figureText(const QString &typed);

// The one reading of a typed figure, for every field of the client that takes
// one. Digits are read as figureChar reads them (Persian and Arabic-Indic
// digits are digits); what else the text may hold depends on the field:
// - a decimal point (".", "/" or "٫") and at most six decimals where the
//   field takes fractions (percentages, quantities, ratios);
// - "," only where the field shows its figure in groups of three, and then
//   only between such groups ("1,250,000"; "3,5" and "12,50" are refused);
// - a "-" only first, and only where the field takes negative figures;
// - no figure above `most` where the field has a bound (a percentage, a
//   count of instalments): past it the text is refused, never cut down to
//   the bound.
// Blanks around the figure are ignored. Anything else is refused: the
// reading is none, never a figure made of the digits that happen to be there.
struct FigureRules
{
    bool fraction = false;
    bool groups = false;
    bool negative = false;
    // The largest figure the field takes; 0: no bound.
    qint64 most = 0;
};

// The kinds of field the client has.
namespace figures {
// Codes, numbers of documents, counts of days or rows.
inline constexpr FigureRules whole{};
// Whole numbers that may be negative (a position on a printed form).
inline constexpr FigureRules signedWhole{.fraction = false, .groups = false, .negative = true};
// Whole amounts of money, shown in groups (a "-" for a negative one).
inline constexpr FigureRules amount{.fraction = false, .groups = true, .negative = true};
// Quantities, ratios and percentages.
inline constexpr FigureRules fraction{.fraction = true, .groups = false, .negative = false};
// Percentages and rates that may be negative (a price lowered).
inline constexpr FigureRules signedFraction{.fraction = true, .groups = false, .negative = true};
// A percentage of an amount, 0 to 100 (a group's discount).
inline constexpr FigureRules percentage{.fraction = true, .groups = false, .negative = false, .most = 100};
// The number of instalments of a plan, up to 100.
inline constexpr FigureRules instalments{.fraction = false, .groups = false, .negative = false, .most = 100};
} // namespace figures

// A figure as read: its sign, its whole part and its decimals in millionths.
struct Figure
{
    bool negative = false;
    qint64 whole = 0;
    qint64 millionths = 0; // 0..999,999

    // The whole part with its sign (the decimals dropped).
    qint64 wholeValue() const { return negative ? -whole : whole; }
    double toDouble() const;
};

// The figure `typed` holds under `rules`; an empty text (or blanks) is 0.
// None for anything else the rules refuse, or for a whole part beyond the
// int64 range.
std::optional<Figure> readFigure(const QString &typed, FigureRules rules);

// A whole number as typed (figures::whole) that an int holds: a code, the
// number of a document, a count. None for anything readFigure refuses and
// for a number beyond the int range; an empty text is 0.
std::optional<int> readNumber(const QString &typed);

// A Persian (U+06F0 to U+06F9) or Arabic-Indic (U+0660 to U+0669) digit as
// the Latin digit "0" to "9"; any other character unchanged.
QChar latinDigit(QChar c);
// Every character of `text` as latinDigit reads it ("۱۵" is "15").
QString latinDigits(const QString &text);

// The one reading of a code: an item's code or barcode, a party's, a general,
// ledger or detail account's. Every window and every request saves and looks
// a code up as this text: the blanks around it dropped and its Persian and
// Arabic-Indic digits as Latin ones ("۰۱۲" is "012", "AB-۱۲" is "AB-12"),
// every other character as typed. So "۱۰" and "10" are one code.
QString typedCode(const QString &typed);

// The three texts a code read by typedCode may have been stored as before
// every code was saved in Latin digits, in this order: the code itself, its
// digits written as Persian ones, and as Arabic-Indic ones (the three alike
// for a code without digits). A lookup, or a check that a code is free,
// compares the stored code with each (the server's SQL function CodeForm).
QStringList storedCodeForms(const QString &code);

// Whether `typed` is a figure under `rules` or could become one by typing
// on at its end ("-", "2.", "1,25"): what a field shows while the user types.
bool figureBegun(const QString &typed, FigureRules rules);

// The text of a figure as a field under `rules` shows it: digits with "."
// for the point, in groups where the rules show groups ("1,250,000",
// "2.5", "-3").
QString figureShown(const Figure &figure, FigureRules rules);

// ---- percentages ----------------------------------------------------------------

// A percentage as typed, read by readFigure as a fraction that may be
// negative, held exactly in millionths of a percent ("2.5" and "2/5" are
// 2,500,000; "10" is 10,000,000).
struct Percent
{
    static constexpr qint64 kScale = 1000000;
    qint64 millionths = 0;

    static constexpr Percent whole(qint64 percent) { return Percent{percent * kScale}; }
};
// The percentage a text holds, as the percentage boxes give it ("2.5",
// "-3", "۱۲"); none when readFigure refuses it, when it holds no digit, or
// more than nine digits before the point.
std::optional<Percent> readPercent(const QString &typed);

// The amount raised (raise) or lowered by a percentage:
// Round(A + A*p/100) or Round(A - A*p/100) in exact integers, a half going
// to the even neighbour (1,015 +10 % is 1,116; 1,005 +10 % is 1,106;
// 100,000 -2.5 % is 97,500).
qint64 percentChanged(qint64 amount, Percent percent, bool raise);

// ---- decimals -----------------------------------------------------------------

// Tolerant decimal reader: keeps the digits, "." and "-" of the whole text, in
// order, and reads the result with "." as the point. When that fails (empty,
// two points, a "-" that is not first) the result is 0 and *error receives
// the message that the caller appends to the program's error log.
double StrToFloat1(const QString &text, QString *error = nullptr);

// Decimal reader that keeps a "-" only as the first character, then every
// digit and every ".". A text that is then not a number gives 0 with *ok false
// (the caller treats that as its own error).
double DeCodeFloat(const QString &text, bool *ok = nullptr);

// Two decimals followed by a literal "0", no digit before the point when the
// integer part is 0: 1.5 -> "1.500", 0.25 -> ".250", -1.5 -> "-1.500".
QString FloatToStr1(double value);

// Grouped thousands and up to three decimals without trailing zeros, no digit
// before the point when the integer part is 0, and an empty text for a value
// that rounds to 0: 1234.5 -> "1,234.5", 0.25 -> ".25".
QString CostToStr(double value);

// The larger of two doubles.
double GetMax(double a, double b);

// ---- amounts in words -----------------------------------------------------------

// The currency unit name appended to amounts in words (empty until set). The
// client sets it from the server's setting at each session start.
void setCurrencyUnitName(const QString &name);
QString currencyUnitName();

// The Persian words of an integer, then one blank and the currency unit name.
// Group words are joined by " و " with the scale words "هزار", "ميليون" and
// "ميليارد"; above the billions the billions count is itself said in words
// (10^12 reads " يك هزار ميليارد "). 0 and negative values give no words, so
// the result is the blank and the unit name alone.
QString GetNum(qint64 value);

// The Persian words of 0..999 (" صفر " for 0); empty outside that range.
QString GetTree(int n);

// One word of the units (0..19), tens (2..9) and hundreds (1..9) tables. Each
// word carries a blank on both sides and, for some, an invisible mark before
// the closing blank. An empty result means the value is outside the table
// (the utility form then leaves its text as it was).
QString Get1nd(int value);
QString Get2nd(int value);
QString Get3nd(int value);

// The form of address of a party: 0 "آقاي", 1 "خانم", 2 "شركت"; empty for any
// other code (the utility form then leaves its text as it was).
QString GetGender(int code);

// ---- small text helpers ---------------------------------------------------------

// The text with every `from` replaced by `to`.
QString ReplaceChar(const QString &text, QChar from, QChar to);

// Whether `text` contains `part`, letter case ignored.
bool InStr(const QString &text, const QString &part);

// The n-th (from 0) part of a text whose parts are separated by ";"; a ";"
// between double quotes does not separate. Empty when there is no such part.
QString GetPart(const QString &text, int n);

// The number of ";" in the text plus 1.
int GetPartCount(const QString &text);

} // namespace korvalis
