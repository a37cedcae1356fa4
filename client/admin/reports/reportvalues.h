#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

namespace korvalis {

// Widget-free rules of the stored-report runner.

// The kinds of a report parameter (ReportParam.ParamType).
enum class ReportParamType
{
    Lookup = 0,  // a drop-down list fed by its own query
    Integer = 1, // digits only
    Text = 2,
    Date = 3, // typed as a date, sent as the integer yyyymmdd
    Price = 4 // typed as a grouped amount, sent as its decimal digits
};

// The pre-filled values of a runner ("Date1=1405/03/01;S1=7"): the text is
// split at ";", each part at its first "=" into a name and a value; parts
// without "=" are skipped. Names keep their letter case (the runner compares
// them without regard to it).
QList<std::pair<QString, QString>> parseParamValues(const QString &text);

// The value a typed field sends: an empty text sends 0 for every kind but
// text; a date sends the integer date of its text (0 when it is no date); a
// price sends the decimal digits of its amount as text; an integer and a text
// send the text.
QVariant paramValue(ReportParamType type, const QString &text);

// The number a cell's text adds to its column's total: the text reduced to
// its digits, "." and "-". *ok is false when what is left is no number (it
// then adds 0).
double totalValue(const QString &text, bool *ok);

// A total as shown: grouped as an integer when it is whole, else in decimal form.
QString totalText(double total);

// The columns a report totals, in the order of the digits of CalcFields
// ("03": columns 0 and 3); characters that are not digits are skipped.
QList<int> totalledColumns(const QString &calcFields);

// Whether a cell's text consists only of digits and the characters of
// `others` (and is not empty).
bool onlyDigitsAnd(const QString &text, QStringView others);

} // namespace korvalis
