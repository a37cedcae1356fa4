/*
 * Converts call arguments between their CBOR wire form and the typed QVariants that handlers read
 * and write. coerceArgument works inward and argumentToCbor outward, and both pick their rule from
 * the parameter's ArgType. The file-local helpers integralValue, boolValue and variantInteger hold
 * the range and text checks that both directions share. decimalText prints doubles so that no
 * exponent ever reaches the wire.
 */
#include "server/dispatch/coercion.h"

#include "platform/core/metatypes.h"
#include "platform/core/wire/value.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <limits>

namespace korvalis {

namespace {

// An integral value within [lo, hi] from an integer, an integral float or a
// decimal text.
std::optional<qint64> integralValue(const QCborValue &v, qint64 lo, qint64 hi)
{
    // Only the text branch uses n: the numeric branch returns whatever wire::checkedInteger
    // decides for the same bounds.
    qint64 n = 0;
    if (v.isInteger() || v.isDouble()) {
        return wire::checkedInteger(v, lo, hi);
    } else if (v.isString()) {
        const QString s = v.toString();
        // Only a leading "-" is allowed, so "+5" is refused, and a lone "-" leaves nothing after
        // start and is refused too.
        const qsizetype start = s.startsWith(u'-') ? 1 : 0;
        if (s.size() == start)
            return std::nullopt;
        for (qsizetype i = start; i < s.size(); ++i) {
            if (s.at(i) < u'0' || s.at(i) > u'9')
                return std::nullopt;
        }
        bool ok = false;
        // The digit loop has already run, so ok is false here only when the digits overflow
        // qint64; a value in qint64 but outside [lo, hi] is caught below.
        n = s.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (n < lo || n > hi)
        return std::nullopt;
    return n;
}

std::optional<bool> boolValue(const QCborValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isInteger())
        return v.toInteger() != 0;
    if (v.isString()) {
        const QString s = v.toString();
        // "-1" counts as true as well as "True", so a client that sends booleans as -1/0 is
        // accepted.
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("-1"))
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0"))
            return false;
    }
    return std::nullopt;
}

// An integer-typed QVariant as qint64 (nullopt when an unsigned value exceeds it).
std::optional<qint64> variantInteger(const QVariant &v)
{
    const int typeId = v.metaType().id();
    // Only the unsigned long types can exceed qint64; every other type goes through toLongLong
    // unchanged.
    if (typeId == QMetaType::ULongLong || typeId == QMetaType::ULong) {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    return v.toLongLong();
}

} // namespace

QString decimalText(double value)
{
    // -0.0 compares equal to 0, so it prints as "0" instead of "-0".
    if (value == 0)
        return QStringLiteral("0"); // also for -0.0
    // With 'f' and FloatingPointShortest the text has the fewest digits that read back to the same
    // double and no exponent: 1e10 gives "10000000000".
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

std::optional<QVariant> coerceArgument(const QCborValue &v, ArgType type, ParamDir dir)
{
    if (v.isNull() || v.isUndefined()) {
        // An out parameter may arrive without a value; the handler then sees an invalid QVariant
        // that it can fill with setOut.
        if (dir == ParamDir::In)
            return std::nullopt;
        return QVariant();
    }
    switch (type) {
    case ArgType::Int:
        if (const auto n =
                integralValue(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()))
            return QVariant(int(*n));
        return std::nullopt;
    case ArgType::Int8:
        if (const auto n =
                integralValue(v, std::numeric_limits<qint8>::min(), std::numeric_limits<qint8>::max()))
            return QVariant::fromValue(qint8(*n));
        return std::nullopt;
    case ArgType::Float:
        if (v.isDouble()) {
            const double d = v.toDouble();
            // NaN and infinities are refused, so a handler reading real() gets only finite
            // doubles.
            if (!std::isfinite(d))
                return std::nullopt;
            return QVariant(d);
        }
        if (v.isInteger())
            return QVariant(double(v.toInteger()));
        return std::nullopt;
    case ArgType::Text:
        if (v.isString())
            return QVariant(v.toString());
        if (v.isInteger())
            return QVariant(QString::number(v.toInteger()));
        if (v.isDouble() && std::isfinite(v.toDouble()))
            return QVariant(decimalText(v.toDouble()));
        return std::nullopt;
    case ArgType::Bool:
        if (const auto b = boolValue(v))
            return QVariant(*b);
        return std::nullopt;
    case ArgType::DateTime:
        // A tag 0 text that is a valid date-time is decoded as such; anything else is refused.
        if (v.isDateTime()) {
            const QDateTime dt = v.toDateTime();
            // An invalid decoded date-time falls through to refusal, and a valid one is converted
            // to local time, the form that handlers compare against.
            if (dt.isValid())
                return QVariant(dt.toLocalTime());
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QCborValue> argumentToCbor(const QVariant &value, ArgType type)
{
    if (!value.isValid())
        return QCborValue(QCborValue::Null);
    const int typeId = value.metaType().id();
    const bool integer = isIntegerMetaType(typeId);
    const bool floating = typeId == QMetaType::Double || typeId == QMetaType::Float;
    switch (type) {
    case ArgType::Int:
    case ArgType::Int8: {
        std::optional<qint64> n;
        if (integer) {
            n = variantInteger(value);
        } else if (floating) {
            const double d = value.toDouble();
            // Checking |d| <= 2^31 keeps the qint64 cast defined. 2147483648.0 passes here and is
            // refused by the hi check below, while 3.5 fails the trunc test.
            if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) <= 2147483648.0)
                n = qint64(d);
        }
        // Int8 uses literal bounds -128..127, the qint8 range.
        const qint64 lo = type == ArgType::Int ? std::numeric_limits<qint32>::min() : -128;
        const qint64 hi = type == ArgType::Int ? std::numeric_limits<qint32>::max() : 127;
        if (!n || *n < lo || *n > hi)
            return std::nullopt;
        return QCborValue(*n);
    }
    case ArgType::Float:
        if (integer || floating)
            return QCborValue(value.toDouble());
        return std::nullopt;
    case ArgType::Text:
        if (typeId == QMetaType::QString)
            return QCborValue(value.toString());
        if (integer) {
            if (const auto n = variantInteger(value))
                return QCborValue(QString::number(*n));
            // An unsigned value above qint64 max is printed from its unsigned form, so no digits
            // are lost.
            return QCborValue(QString::number(value.toULongLong()));
        }
        if (floating && std::isfinite(value.toDouble()))
            return QCborValue(decimalText(value.toDouble()));
        return std::nullopt;
    case ArgType::Bool:
        if (typeId == QMetaType::Bool)
            return QCborValue(value.toBool());
        if (integer)
            return QCborValue(value.toULongLong() != 0);
        return std::nullopt;
    case ArgType::DateTime: {
        if (typeId != QMetaType::QDateTime)
            return std::nullopt;
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return QCborValue(QCborValue::Null);
        return QCborValue(QCborKnownTags::DateTimeString,
                          QCborValue(dt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))));
    }
    }
    return std::nullopt;
}

} // namespace korvalis
