#include "common/core/numbers.h"

#include <QLocale>
#include <QReadWriteLock>
#include <cmath>
#include <limits>

namespace korvalis {

namespace {

// Word tables. Each word carries its own blanks; "\u200F" (right-to-left mark)
// and "\u200C" (zero-width non-joiner) before the closing blank belong to the
// word as it is printed.
// clang-format off
constexpr QStringView kUnits[] = {
    u" صفر ",
    u" يك\u200F ",
    u" دو ",
    u" سه ",
    u" چهار\u200C ",
    u" پنج ",
    u" شش ",
    u" هفت ",
    u" هشت ",
    u" نه ",
    u" ده ",
    u" يازده\u200F ",
    u" دوازده ",
    u" سيزده ",
    u" چهارده\u200C ",
    u" پانزده ",
    u" شانزده ",
    u" هفده ",
    u" هجده ",
    u" نوزده ",
};
// clang-format on

// clang-format off
constexpr QStringView kTens[] = { // tens digit 2..9
    u" بيست ",
    u" سي ",
    u" چهل\u200C ",
    u" پنجاه ",
    u" شصت ",
    u" هفتاد ",
    u" هشتاد ",
    u" نود ",
};
// clang-format on

// clang-format off
constexpr QStringView kHundreds[] = { // hundreds digit 1..9
    u" يكصد\u200F ",
    u" دويست ",
    u" سيصد ",
    u" چهارصد\u200C ",
    u" پانصد ",
    u" ششصد ",
    u" هفتصد ",
    u" هشتصد ",
    u" نهصد ",
};
// clang-format on

constexpr QStringView kWordAnd = u"و";    // between the words below 1000
constexpr QStringView kGroupAnd = u" و "; // between groups of three digits
constexpr QStringView kThousand = u"هزار";
constexpr QStringView kMillion = u"ميليون";
constexpr QStringView kBillion = u"ميليارد";

constexpr QStringView kGenders[] = {u"آقاي", u"خانم", u"شركت"};

constexpr quint64 kInt64MinMagnitude = quint64(1) << 63;

struct CurrencyUnit
{
    QReadWriteLock lock;
    QString name;
};

CurrencyUnit &currencyUnit()
{
    static CurrencyUnit unit;
    return unit;
}

// Magnitude of an int64, right for INT64_MIN as well.
quint64 magnitude(qint64 value)
{
    return value < 0 ? quint64(0) - quint64(value) : quint64(value);
}

// Writes the digits of `mag` grouped by three with ",".
QString groupedDigits(quint64 mag, bool negative)
{
    char buf[32];
    int pos = int(sizeof buf);
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0)
            buf[--pos] = ',';
        buf[--pos] = char('0' + mag % 10);
        mag /= 10;
        ++digits;
    } while (mag != 0);
    if (negative)
        buf[--pos] = '-';
    return QString::fromLatin1(buf + pos, int(sizeof buf) - pos);
}

// Words of 0..999 appended to `out`: the hundreds word, "و", the tens word,
// "و", the units word, each present only when its digit says so; 10..19 are
// words of their own, and 0 alone is the word for 0.
void appendTree(QString &out, int n)
{
    if (n == 0) {
        out += kUnits[0];
        return;
    }
    const int hundreds = n / 100;
    const int r = n % 100;
    if (hundreds != 0) {
        out += kHundreds[hundreds - 1];
        if (r != 0)
            out += kWordAnd;
    }
    if (r >= 20) {
        out += kTens[r / 10 - 2];
        if (r % 10 != 0) {
            out += kWordAnd;
            out += kUnits[r % 10];
        }
    } else if (r >= 1) {
        out += kUnits[r];
    }
}

// Words of 1..999,999,999: the non-zero groups from the highest, each its
// words and scale word, joined by " و ".
void appendBelowBillion(QString &out, qint64 n)
{
    const int groups[3] = {int(n / 1000000), int(n / 1000 % 1000), int(n % 1000)};
    const QStringView scales[3] = {kMillion, kThousand, QStringView()};
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        if (groups[i] == 0)
            continue;
        if (any)
            out += kGroupAnd;
        appendTree(out, groups[i]);
        out += scales[i];
        any = true;
    }
}

// Words of a positive integer. Above the billions the number of billions is
// said by the same rule, so 10^12 is "one thousand billion" and the largest
// int64 needs no further scale word.
void appendWords(QString &out, qint64 n)
{
    constexpr qint64 billion = 1000000000;
    if (n < billion) {
        appendBelowBillion(out, n);
        return;
    }
    appendWords(out, n / billion);
    if (!out.endsWith(u' '))
        out += u' ';
    out += kBillion;
    if (n % billion != 0) {
        out += kGroupAnd;
        appendBelowBillion(out, n % billion);
    }
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Reads a text that must be an optional "-", digits and at most one "." with at
// least one digit; "." is the point whatever the locale.
double readDecimal(const QString &kept, bool *ok)
{
    int points = 0;
    int digits = 0;
    bool innerMinus = false;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const char16_t c = kept.at(i).unicode();
        if (isDigit(c))
            ++digits;
        else if (c == u'.')
            ++points;
        else if (i > 0)
            innerMinus = true;
    }
    if (digits == 0 || points > 1 || innerMinus) {
        *ok = false;
        return 0;
    }
    QString s = kept;
    if (s.endsWith(u'.'))
        s.chop(1);
    if (s.startsWith(u'.'))
        s.prepend(u'0');
    else if (s.startsWith(QLatin1String("-.")))
        s.insert(1, u'0');
    bool converted = false;
    const double v = QLocale::c().toDouble(s, &converted);
    *ok = converted;
    return converted ? v : 0;
}

// The integer part of a fixed-point text grouped by three with ",".
QString groupIntegerText(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits.at(i);
    }
    return out;
}

} // namespace

qint64 roundAmount(double value)
{
    if (std::isnan(value))
        return 0;
    double r = std::floor(value);
    const double diff = value - r;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0))
        r += 1;
    // 2^63 is exact in a double; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (r >= limit)
        return std::numeric_limits<qint64>::max();
    if (r < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(r);
}

qint64 StrToInt1(const QString &text, bool *ok)
{
    int minus = 0;
    bool reading = true;
    bool overflow = false;
    quint64 mag = 0;
    for (const QChar typed : text) {
        // Persian digits are digits, the Persian decimal separator a point;
        // a "/" stays skipped, as in a date.
        const char16_t c = typed == QChar(0x066B) ? u'.' : typed == u'/' ? u'/' : figureChar(typed).unicode();
        if (c == u'-') {
            ++minus;
        } else if (reading) {
            if (c == u'.') {
                reading = false;
            } else if (isDigit(c) && !overflow) {
                const quint64 d = c - u'0';
                if (mag > (kInt64MinMagnitude - d) / 10)
                    overflow = true;
                else
                    mag = mag * 10 + d;
            }
        }
    }
    const bool negative = minus % 2 != 0;
    if (!negative && mag == kInt64MinMagnitude)
        overflow = true;
    if (ok)
        *ok = !overflow;
    if (overflow)
        return 0;
    return negative ? qint64(quint64(0) - mag) : qint64(mag);
}

qint64 StrToInt3(const QString &text, bool *ok)
{
    return StrToInt1(text, ok);
}

QString DeCodeNum(const QString &text)
{
    QString digits;
    int minus = 0;
    bool reading = true;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'-')
            ++minus;
        else if (reading && c == u'.')
            reading = false;
        else if (reading && isDigit(c))
            digits += ch;
    }
    if (minus % 2 == 0)
        return digits;
    return digits.isEmpty() ? QStringLiteral("0") : u'-' + digits;
}

QChar figureChar(QChar c)
{
    if (c == u'/' || c == QChar(0x066B))
        return QLatin1Char('.');
    // The comma key of the Persian layout types "و"; the Arabic thousands
    // separator and the Arabic comma are the separator as typed.
    const char16_t u = c.unicode();
    if (u == 0x0648 || u == 0x066C || u == 0x060C)
        return QLatin1Char(',');
    return latinDigit(c);
}

QString figureText(const QString &typed)
{
    QString out = typed;
    for (QChar &c : out)
        c = figureChar(c);
    return out;
}

namespace {

// The parts of a typed figure, checked against its rules as far as it goes.
// `complete`: whether the text must be a whole figure, not a beginning.
struct FigureParts
{
    Figure figure;
    int digits = 0;   // before the point
    int decimals = 0; // after it
    bool ok = false;
};

FigureParts figureParts(const QString &typed, FigureRules rules, bool complete)
{
    FigureParts p;
    const QString text = figureText(typed.trimmed());
    qsizetype i = 0;
    if (rules.negative && text.startsWith(QLatin1Char('-'))) {
        p.figure.negative = true;
        ++i;
    }
    bool point = false;
    int group = 0;        // digits since the last comma (or the start)
    bool grouped = false; // a comma was met
    static constexpr qint64 kPlaces[] = {100000, 10000, 1000, 100, 10, 1};
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            const int digit = c.unicode() - u'0';
            if (point) {
                if (p.decimals == 6)
                    return p;
                p.figure.millionths += digit * kPlaces[p.decimals++];
            } else {
                if (p.figure.whole > (std::numeric_limits<qint64>::max() - digit) / 10 ||
                    (grouped && group == 3))
                    return p;
                p.figure.whole = p.figure.whole * 10 + digit;
                ++p.digits;
                ++group;
            }
        } else if (c == QLatin1Char('.') && rules.fraction && !point) {
            if (grouped && group != 3)
                return p;
            point = true;
        } else if (c == QLatin1Char(',') && rules.groups && !point) {
            // The first group holds one to three digits, every later one three.
            if (group == 0 || group > 3 || (grouped && group != 3))
                return p;
            grouped = true;
            group = 0;
        } else {
            return p;
        }
    }
    if (complete) {
        if (grouped && group != 3)
            return p;
        // A sign or a point alone is no figure; an empty text is 0.
        if (!text.isEmpty() && p.digits == 0 && p.decimals == 0)
            return p;
    }
    // Typing on never brings a figure past the bound back under it.
    if (rules.most > 0 &&
        (p.figure.whole > rules.most || (p.figure.whole == rules.most && p.figure.millionths > 0)))
        return p;
    p.ok = true;
    return p;
}

} // namespace

double Figure::toDouble() const
{
    const double value = double(whole) + double(millionths) / 1e6;
    return negative ? -value : value;
}

std::optional<Figure> readFigure(const QString &typed, FigureRules rules)
{
    const FigureParts p = figureParts(typed, rules, true);
    if (!p.ok)
        return std::nullopt;
    return p.figure;
}

std::optional<int> readNumber(const QString &typed)
{
    const std::optional<Figure> figure = readFigure(typed, figures::whole);
    if (!figure || figure->whole > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(figure->whole);
}

QChar latinDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x06F0 && u <= 0x06F9)
        return QChar(u'0' + (u - 0x06F0));
    if (u >= 0x0660 && u <= 0x0669)
        return QChar(u'0' + (u - 0x0660));
    return c;
}

QString latinDigits(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        c = latinDigit(c);
    return out;
}

QString typedCode(const QString &typed)
{
    return latinDigits(typed.trimmed());
}

QStringList storedCodeForms(const QString &code)
{
    QStringList forms{code};
    for (const char16_t zero : {char16_t(0x06F0), char16_t(0x0660)}) {
        QString form = code;
        for (QChar &c : form) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                c = QChar(char16_t(zero + (c.unicode() - u'0')));
        }
        forms << form;
    }
    return forms;
}

bool figureBegun(const QString &typed, FigureRules rules)
{
    return figureParts(typed, rules, false).ok;
}

QString figureShown(const Figure &figure, FigureRules rules)
{
    QString text = rules.groups ? IntToStr1(figure.whole) : QString::number(figure.whole);
    if (figure.millionths > 0) {
        QString decimals = QStringLiteral("%1").arg(figure.millionths, 6, 10, QLatin1Char('0'));
        while (decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
        text += QLatin1Char('.') + decimals;
    }
    if (figure.negative && (figure.whole != 0 || figure.millionths != 0))
        text.prepend(QLatin1Char('-'));
    return text;
}

std::optional<Percent> readPercent(const QString &typed)
{
    const FigureParts p = figureParts(typed, figures::signedFraction, true);
    if (!p.ok || p.digits > 9 || (p.digits == 0 && p.decimals == 0))
        return std::nullopt;
    const qint64 millionths = p.figure.whole * Percent::kScale + p.figure.millionths;
    return Percent{p.figure.negative ? -millionths : millionths};
}

qint64 percentChanged(qint64 amount, Percent percent, bool raise)
{
    // A*(100*S +- p) / (100*S), S the scale, rounded half to even, in
    // 128-bit integers.
    const __int128 hundred = __int128(100) * Percent::kScale;
    const __int128 scaled =
        static_cast<__int128>(amount) * (raise ? hundred + percent.millionths : hundred - percent.millionths);
    __int128 whole = scaled / hundred;
    const __int128 rest = scaled % hundred;
    const __int128 twice = (rest < 0 ? -rest : rest) * 2;
    if (twice > hundred || (twice == hundred && whole % 2 != 0))
        whole += scaled < 0 ? -1 : 1;
    if (whole > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    if (whole < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(whole);
}

QString IntToStr1(qint64 value)
{
    return groupedDigits(magnitude(value), value < 0);
}

QString balanceText(qint64 amount, BalanceWords words)
{
    const bool keheh = words == BalanceWords::Keheh;
    if (amount > 0)
        return IntToStr1(amount) + (keheh ? QStringLiteral(" بدهکار") : QStringLiteral(" بدهكار"));
    return groupedDigits(magnitude(amount), false) +
           (keheh ? QStringLiteral(" بستانکار") : QStringLiteral(" بستانكار"));
}

QString IntToStr2(double value)
{
    return IntToStr1(roundAmount(value));
}

QString EnCodeNum(const QString &text, bool *ok)
{
    qint64 value = 0;
    bool converted = true;
    if (!text.isEmpty()) {
        // Only an optional sign and digits: no blanks, no other bases.
        const qsizetype start = (text.startsWith(u'-') || text.startsWith(u'+')) ? 1 : 0;
        converted = text.size() > start;
        for (qsizetype i = start; converted && i < text.size(); ++i)
            converted = isDigit(text.at(i).unicode());
        if (converted)
            value = text.toLongLong(&converted, 10);
    }
    if (ok)
        *ok = converted;
    return converted ? IntToStr1(value) : text;
}

double StrToFloat1(const QString &text, QString *error)
{
    QString kept;
    for (const QChar ch : text) {
        if (isDigit(ch.unicode()) || ch == u'.' || ch == u'-')
            kept += ch;
    }
    bool ok = false;
    const double v = readDecimal(kept, &ok);
    if (!ok && error)
        *error = QStringLiteral("'%1' is not a valid floating point value").arg(kept);
    return v;
}

double DeCodeFloat(const QString &text, bool *ok)
{
    QString kept;
    if (text.startsWith(u'-'))
        kept += u'-';
    for (const QChar ch : text) {
        if (isDigit(ch.unicode()) || ch == u'.')
            kept += ch;
    }
    bool converted = false;
    const double v = readDecimal(kept, &converted);
    if (ok)
        *ok = converted;
    return v;
}

QString FloatToStr1(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    QString s = QString::number(std::fabs(value), 'f', 2);
    const bool zero = s == QLatin1String("0.00");
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    s += u'0';
    if (value < 0 && !zero)
        s.prepend(u'-');
    return s;
}

QString CostToStr(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    QString s = QString::number(std::fabs(value), 'f', 3);
    const qsizetype point = s.indexOf(u'.');
    QString integer = s.left(point);
    QString fraction = s.mid(point + 1);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (integer == QLatin1String("0"))
        integer.clear();
    if (integer.isEmpty() && fraction.isEmpty())
        return QString();
    QString out = groupIntegerText(integer);
    if (!fraction.isEmpty())
        out += u'.' + fraction;
    if (value < 0)
        out.prepend(u'-');
    return out;
}

double GetMax(double a, double b)
{
    return a > b ? a : b;
}

void setCurrencyUnitName(const QString &name)
{
    CurrencyUnit &unit = currencyUnit();
    QWriteLocker locker(&unit.lock);
    unit.name = name;
}

QString currencyUnitName()
{
    CurrencyUnit &unit = currencyUnit();
    QReadLocker locker(&unit.lock);
    return unit.name;
}

QString GetNum(qint64 value)
{
    QString out;
    out.reserve(256);
    if (value > 0)
        appendWords(out, value);
    out += u' ';
    out += currencyUnitName();
    return out;
}

QString GetTree(int n)
{
    if (n < 0 || n > 999)
        return QString();
    QString text;
    appendTree(text, n);
    return text;
}

QString Get1nd(int value)
{
    return value >= 0 && value <= 19 ? kUnits[value].toString() : QString();
}

QString Get2nd(int value)
{
    return value >= 2 && value <= 9 ? kTens[value - 2].toString() : QString();
}

QString Get3nd(int value)
{
    return value >= 1 && value <= 9 ? kHundreds[value - 1].toString() : QString();
}

QString GetGender(int code)
{
    return code >= 0 && code <= 2 ? kGenders[code].toString() : QString();
}

QString ReplaceChar(const QString &text, QChar from, QChar to)
{
    QString out = text;
    out.replace(from, to);
    return out;
}

bool InStr(const QString &text, const QString &part)
{
    return text.contains(part, Qt::CaseInsensitive);
}

QString GetPart(const QString &text, int n)
{
    if (n < 0)
        return QString();
    int index = 0;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (!end && text.at(i) == u'"')
            quoted = !quoted;
        if (end || (!quoted && text.at(i) == u';')) {
            if (index == n)
                return text.mid(start, i - start);
            ++index;
            start = i + 1;
        }
    }
    return QString();
}

int GetPartCount(const QString &text)
{
    return int(text.count(u';')) + 1;
}

} // namespace korvalis
