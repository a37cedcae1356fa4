#include "server/db/sqlfunctions.h"

#include "common/core/numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <sqlite3.h>
#include <string>
#include <system_error>

namespace korvalis {

namespace {

// The shortest decimal form that reads back as the same double:
// value = d1.d2d3... x 10^exponent, digits without a leading zero.
struct Decimal
{
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

Decimal shortestDecimal(double value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string text(buf, res.ptr);
    Decimal d;
    if (!text.empty() && text.front() == '-') {
        d.negative = true;
        text.erase(0, 1);
    }
    const auto e = text.find('e');
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.')
            d.digits += text[i];
    }
    d.exponent = std::stoi(text.substr(e + 1));
    return d;
}

// Adds one to a decimal digit string ("199" -> "200", "" -> "1").
void incrementDigits(std::string &digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

bool isPlaceholder(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('0');
}

// The digits of a whole double (no sign, no leading zeros, empty for 0).
QString wholeDigits(double whole)
{
    if (whole == 0)
        return QString();
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(whole), std::chars_format::fixed);
    if (res.ec != std::errc())
        return QString();
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

constexpr double kInt64Limit = 9223372036854775808.0; // 2^63

QString valueText(sqlite3_value *v)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return QString::fromUtf8(text, sqlite3_value_bytes(v));
}

void resultText(sqlite3_context *ctx, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void sqlFormat(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString pattern = valueText(argv[1]);
    switch (sqlite3_value_numeric_type(argv[0])) {
    case SQLITE_INTEGER:
        resultText(ctx, formatNumber(qint64(sqlite3_value_int64(argv[0])), pattern));
        break;
    case SQLITE_FLOAT:
        resultText(ctx, formatNumber(sqlite3_value_double(argv[0]), pattern));
        break;
    default: // a text that is not a number comes back as it is
        sqlite3_result_value(ctx, argv[0]);
        break;
    }
}

void sqlStr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        break;
    case SQLITE_INTEGER:
        resultText(ctx, strNumber(qint64(sqlite3_value_int64(argv[0]))));
        break;
    case SQLITE_FLOAT:
        resultText(ctx, strNumber(sqlite3_value_double(argv[0])));
        break;
    default: {
        // Texts are not read as numbers: "0912..." keeps its leading zero.
        const QString text = valueText(argv[0]);
        resultText(ctx, text.startsWith(QLatin1Char('-')) ? text : QLatin1Char(' ') + text);
        break;
    }
    }
}

void sqlCodeForm(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const int form = sqlite3_value_int(argv[1]);
    resultText(ctx, storedCodeForms(typedCode(valueText(argv[0]))).value(form < 0 || form > 2 ? 0 : form));
}

void sqlInt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_numeric_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        break;
    case SQLITE_INTEGER:
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        break;
    case SQLITE_FLOAT: {
        const double whole = std::floor(sqlite3_value_double(argv[0]));
        if (whole >= -kInt64Limit && whole < kInt64Limit)
            sqlite3_result_int64(ctx, sqlite3_int64(whole));
        else
            sqlite3_result_double(ctx, whole);
        break;
    }
    default:
        sqlite3_result_error(ctx, "Int: the value is not a number", -1);
        break;
    }
}

void sqlRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    int decimals = 0;
    if (argc == 2) {
        if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        decimals = sqlite3_value_int(argv[1]);
    }
    switch (sqlite3_value_numeric_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        break;
    case SQLITE_INTEGER: // already whole: rounding to any number of decimals keeps it
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        break;
    case SQLITE_FLOAT:
        sqlite3_result_double(ctx, roundHalfEven(sqlite3_value_double(argv[0]), decimals));
        break;
    default:
        sqlite3_result_error(ctx, "Round: the value is not a number", -1);
        break;
    }
}

// Whether printf's format asks, with its arguments, for no width or
// precision of more than `limit` characters. The arguments are taken as
// SQLite's printf takes them: "*" takes the next one, every conversion but
// %% and %n one more; an unknown conversion ends the format.
bool printfWithin(int argc, sqlite3_value **argv, sqlite3_int64 limit)
{
    const unsigned char *p = argc > 0 ? sqlite3_value_text(argv[0]) : nullptr;
    if (!p)
        return true;
    int next = 1;
    const auto within = [limit](sqlite3_int64 n) { return n <= limit && n >= -limit; };
    // A width or precision: "*" (an argument) or digits.
    const auto size = [&]() {
        if (*p == '*') {
            ++p;
            return within(next < argc ? sqlite3_value_int64(argv[next++]) : 0);
        }
        sqlite3_int64 n = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            n = n * 10 + (*p - '0');
            if (!within(n))
                return false;
        }
        return true;
    };
    while (*p) {
        if (*p++ != '%')
            continue;
        while (*p && std::strchr("-+ #!0,", *p))
            ++p;
        if (!size())
            return false;
        if (*p == '.') {
            ++p;
            if (!size())
                return false;
        }
        while (*p == 'l')
            ++p;
        if (!*p || !std::strchr("dsgzqQwcoxXfeEGiuprn%", *p))
            return true;
        if (*p != '%' && *p != 'n')
            ++next;
        ++p;
    }
    return true;
}

// SQLite's own printf on a connection of this thread's own (in memory),
// which the connections' printf hands its arguments to once they are within
// bounds.
class PrintfConnection
{
public:
    ~PrintfConnection()
    {
        for (sqlite3_stmt *s : m_statements)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    // The statement "SELECT printf(?1, ..., ?N)"; null when it cannot be made.
    sqlite3_stmt *statement(int args)
    {
        if (args < 1 || args > int(m_statements.size()))
            return nullptr;
        if (!m_db && sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                     nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
            return nullptr;
        }
        sqlite3_stmt *&s = m_statements[std::size_t(args - 1)];
        if (!s) {
            std::string sql = "SELECT printf(?1";
            for (int i = 2; i <= args; ++i)
                sql += ",?" + std::to_string(i);
            sql += ")";
            sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr);
        }
        return s;
    }
    sqlite3 *db() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    std::array<sqlite3_stmt *, 127> m_statements{}; // by the number of arguments
};

thread_local PrintfConnection t_printf;

// printf (and format with other than two arguments) as SQLite's own, except
// that a width or precision longer than the connection's limit of a value
// fails the statement at once (SQLITE_TOOBIG). SQLite's own writes a
// character repeated by a precision one at a time whatever its limit, so
// "%.*c" with a precision of a billion runs for seconds in one call, past
// every look of the statement watch.
void sqlPrintf(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const int limit = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1);
    if (!printfWithin(argc, argv, limit)) {
        sqlite3_result_error_toobig(ctx);
        return;
    }
    sqlite3_stmt *s = t_printf.statement(argc);
    if (!s) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    sqlite3_limit(t_printf.db(), SQLITE_LIMIT_LENGTH, limit);
    for (int i = 0; i < argc; ++i)
        sqlite3_bind_value(s, i + 1, argv[i]);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        sqlite3_result_value(ctx, sqlite3_column_value(s, 0));
    } else {
        sqlite3_result_error(ctx, sqlite3_errmsg(t_printf.db()), -1);
        sqlite3_result_error_code(ctx, sqlite3_extended_errcode(t_printf.db()));
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
}

// SQLite calls the functions inside its own frames, which hold its mutexes:
// nothing may unwind through them. What a function allocates (its texts)
// fails as SQLite's own allocations do.
template <void (*function)(sqlite3_context *, int, sqlite3_value **)>
void guarded(sqlite3_context *ctx, int argc, sqlite3_value **argv) noexcept
{
    try {
        function(ctx, argc, argv);
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(ctx);
    } catch (...) {
        sqlite3_result_error(ctx, "a helper function failed", -1);
    }
}

} // namespace

double roundHalfEven(double value, int decimals)
{
    if (!std::isfinite(value) || value == 0)
        return value == 0 ? 0.0 : value;
    if (decimals < 0)
        decimals = 0;
    const Decimal d = shortestDecimal(value);
    // Number of leading digits that stay: those before the rounding position.
    const long keep = long(d.exponent) + 1 + decimals;
    if (keep >= long(d.digits.size()))
        return value; // no digit beyond the requested decimals
    if (keep < 0)
        return 0.0; // below half of the last kept place
    std::string kept = d.digits.substr(0, std::size_t(keep));
    const int dropped = d.digits[std::size_t(keep)] - '0';
    bool restNonZero = false;
    for (std::size_t i = std::size_t(keep) + 1; i < d.digits.size(); ++i)
        restNonZero = restNonZero || d.digits[i] != '0';
    const bool lastOdd = !kept.empty() && (kept.back() - '0') % 2 == 1;
    if (dropped > 5 || (dropped == 5 && (restNonZero || lastOdd)))
        incrementDigits(kept);
    if (kept.empty())
        return 0.0;
    const std::string text = kept + "e" + std::to_string(-decimals);
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    if (result == 0)
        return 0.0;
    return d.negative ? -result : result;
}

QString formatDigits(bool negative, const QString &digits, const QString &pattern)
{
    int first = -1;
    int last = -1;
    for (int i = 0; i < pattern.size(); ++i) {
        if (isPlaceholder(pattern.at(i))) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    const QString sign = negative && !digits.isEmpty() ? QStringLiteral("-") : QString();
    if (first < 0)
        return sign + pattern;

    bool grouped = false;
    int zeros = 0;
    for (int i = first; i <= last; ++i) {
        grouped = grouped || pattern.at(i) == QLatin1Char(',');
        zeros += pattern.at(i) == QLatin1Char('0') ? 1 : 0;
    }

    QString body;
    if (grouped) {
        QString d = digits;
        while (d.size() < zeros)
            d.prepend(QLatin1Char('0'));
        for (int i = 0; i < d.size(); ++i) {
            if (i > 0 && (d.size() - i) % 3 == 0)
                body += QLatin1Char(',');
            body += d.at(i);
        }
    } else {
        // Digits fill the placeholders from the right; what is left over goes
        // in front of the first placeholder.
        int next = int(digits.size()) - 1;
        for (int i = last; i >= first; --i) {
            const QChar c = pattern.at(i);
            if (!isPlaceholder(c)) {
                body.prepend(c);
                continue;
            }
            if (next >= 0)
                body.prepend(digits.at(next--));
            else if (c == QLatin1Char('0'))
                body.prepend(QLatin1Char('0'));
            if (i == first && next >= 0)
                body.prepend(digits.left(next + 1));
        }
    }
    return sign + pattern.left(first) + body + pattern.mid(last + 1);
}

QString formatNumber(qint64 value, const QString &pattern)
{
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    return formatDigits(value < 0, magnitude == 0 ? QString() : QString::number(magnitude), pattern);
}

QString formatNumber(double value, const QString &pattern)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const double whole = roundHalfEven(value, 0);
    return formatDigits(whole < 0, wholeDigits(whole), pattern);
}

QString strNumber(qint64 value)
{
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

QString strNumber(double value)
{
    if (value == 0)
        return QStringLiteral(" 0");
    if (!std::isfinite(value))
        return QString::number(value);
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    QString text = QString::fromLatin1(buf, int(res.ptr - buf));
    text.replace(QLatin1Char('e'), QLatin1Char('E'));
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return value < 0 ? text : QLatin1Char(' ') + text;
}

bool registerSqlFunctions(sqlite3 *db, QString *error)
{
    struct Function
    {
        const char *name;
        int args;
        void (*call)(sqlite3_context *, int, sqlite3_value **);
    };
    static const Function functions[] = {
        {"Format", 2, guarded<sqlFormat>},  {"Str", 1, guarded<sqlStr>},
        {"Int", 1, guarded<sqlInt>},        {"Round", 1, guarded<sqlRound>},
        {"Round", 2, guarded<sqlRound>},    {"printf", -1, guarded<sqlPrintf>},
        {"format", -1, guarded<sqlPrintf>}, {"CodeForm", 2, guarded<sqlCodeForm>},
    };
    for (const Function &f : functions) {
        const int rc = sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                                  nullptr, f.call, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            if (error)
                *error = QStringLiteral("Cannot register the SQL function %1: %2")
                             .arg(QLatin1String(f.name), QString::fromUtf8(sqlite3_errstr(rc)));
            return false;
        }
    }
    return true;
}

} // namespace korvalis
