/*
 * Converts values between QVariant and QCborValue in both directions, and reads whole numbers sent
 * by the peer with a range check. toCbor and fromCbor call themselves on each element of a list or
 * map, so nested containers convert one element at a time. dateTimeText is the one text form given
 * to both date types. checkedInteger takes integers, and doubles with a whole value, and refuses
 * any value that a cast would have to make up.
 */
#include "platform/core/wire/value.h"

#include <QCborArray>
#include <QCborMap>
#include <cmath>
#include <limits>

namespace korvalis::wire {

std::optional<qint64> checkedInteger(const QCborValue &value, qint64 lo, qint64 hi)
{
    qint64 n = 0;
    if (value.isInteger()) {
        n = value.toInteger();
    } else if (value.isDouble()) {
        const double d = value.toDouble();
        // -2^63 and 2^63 are exact doubles: inside them the cast is defined.
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 ||
            d >= 9223372036854775808.0)
            return std::nullopt;
        // Example: 3.0 passes and becomes 3, 3.5 fails the trunc test, and 1e19 fails the upper
        // bound before any cast runs.
        n = qint64(d);
    } else {
        return std::nullopt;
    }
    // Both paths share this check, and with the default bounds every qint64 passes.
    if (n < lo || n > hi)
        return std::nullopt;
    return n;
}

QString dateTimeText(const QDateTime &dt)
{
    // The value is turned into local time first, so a UTC QDateTime and a local one for the same
    // instant give the same text. No zone offset is written.
    return dt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QCborValue toCbor(const QVariant &value)
{
    // An invalid variant and a null one both become CBOR null, so a null QString and a default
    // QVariant arrive as the same value.
    if (!value.isValid() || value.isNull())
        return QCborValue(nullptr);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QCborValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QCborValue(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        // A value above the largest qint64 cannot be sent as a CBOR integer here, so it goes as a
        // double and loses precision: for example, the largest qulonglong arrives as about 1.8e19.
        if (n <= qulonglong(std::numeric_limits<qint64>::max()))
            return QCborValue(qint64(n));
        return QCborValue(double(n));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return QCborValue(value.toDouble());
    case QMetaType::QString:
        return QCborValue(value.toString());
    case QMetaType::QByteArray:
        return QCborValue(value.toByteArray());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return QCborValue(nullptr);
        return QCborValue(QCborKnownTags::DateTimeString, dateTimeText(dt));
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        if (!d.isValid())
            return QCborValue(nullptr);
        // A date is sent as midnight local time of that day, so fromCbor gives it back as a
        // QDateTime, not a QDate.
        return QCborValue(QCborKnownTags::DateTimeString, dateTimeText(d.startOfDay()));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QCborArray array;
        for (const QVariant &v : value.toList())
            array.append(toCbor(v));
        return array;
    }
    case QMetaType::QVariantMap: {
        QCborMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map.insert(it.key(), toCbor(it.value()));
        return map;
    }
    default:
        // Any other type goes through Qt's own conversion.
        return QCborValue::fromVariant(value);
    }
}

QVariant fromCbor(const QCborValue &value)
{
    switch (value.type()) {
    case QCborValue::Undefined:
    case QCborValue::Invalid:
        return QVariant();
    case QCborValue::Null:
        return QVariant::fromValue(nullptr);
    case QCborValue::False:
    case QCborValue::True:
        return value.toBool();
    case QCborValue::Integer: {
        const qint64 n = value.toInteger();
        // Example: 5 comes back as int, and 3000000000 comes back as qlonglong.
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return int(n);
        return qlonglong(n);
    }
    case QCborValue::Double:
        return value.toDouble();
    case QCborValue::String:
        return value.toString();
    case QCborValue::ByteArray:
        return value.toByteArray();
    case QCborValue::DateTime:
        return value.toDateTime().toLocalTime();
    case QCborValue::Array: {
        QVariantList list;
        const QCborArray array = value.toArray();
        list.reserve(array.size());
        for (const QCborValue &v : array)
            list.append(fromCbor(v));
        return list;
    }
    case QCborValue::Map: {
        QVariantMap map;
        const QCborMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map.insert(it.key().toVariant().toString(), fromCbor(it.value()));
        return map;
    }
    default:
        return value.toVariant();
    }
}

} // namespace korvalis::wire
