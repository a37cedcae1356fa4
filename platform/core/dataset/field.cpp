/*
 * Converts values between the forms a client dataset stores and the forms callers read and write.
 * fieldTypeFromWire maps a packet's column type names to FieldType. The variantAs readers turn any
 * QVariant into one C++ type, read NULL as an empty or zero value, and throw DataSetError through
 * notValid for values that do not convert. coerceValue picks a reader by FieldType and prefixes
 * any error with the name it is given. Field's value members hold no value; every read and write
 * goes to the owning ClientDataSet.
 */
#include "platform/core/dataset/field.h"

#include "platform/core/dataset/clientdataset.h"
#include "platform/core/metatypes.h"

#include <cmath>
#include <limits>

namespace korvalis {

// The match is exact and case-sensitive. Any other name, an empty one included, gives Unknown, so
// that column keeps its values as they come.
FieldType fieldTypeFromWire(QStringView name)
{
    if (name == u"i32")
        return FieldType::Integer;
    if (name == u"str")
        return FieldType::String;
    if (name == u"i64")
        return FieldType::LargeInt;
    if (name == u"f64")
        return FieldType::Float;
    if (name == u"bool")
        return FieldType::Boolean;
    if (name == u"i16")
        return FieldType::SmallInt;
    if (name == u"memo")
        return FieldType::Memo;
    if (name == u"dt")
        return FieldType::DateTime;
    if (name == u"blob")
        return FieldType::Blob;
    return FieldType::Unknown;
}

namespace {

// Both an invalid QVariant and a valid one holding a null value count as NULL for every reader
// below.
bool isNullValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Being noreturn lets the readers end a switch or function with this call and no return after it;
// the message quotes the value's toString form.
[[noreturn]] void notValid(const QVariant &value, const char *kind)
{
    throw DataSetError(
        QStringLiteral("'%1' is not a valid %2 value").arg(value.toString(), QLatin1String(kind)));
}

// Whole numbers from text: an optional sign and decimal digits, blanks around
// allowed; an empty text reads as 0.
qint64 textToInt64(const QVariant &value)
{
    // Trimming first lets " 42 " read as 42; toLongLong then refuses anything else, so "4.5" or
    // "42x" throws.
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok)
        notValid(value, "integer");
    return n;
}

double textToFloat(const QVariant &value)
{
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok)
        notValid(value, "floating point");
    return d;
}

// Half-to-even, as the client rounds everywhere.
qint64 roundToInt64(double d, const QVariant &value)
{
    const double r = std::nearbyint(d);
    // NaN, infinities and anything at or beyond 2^63 in size are rejected before the cast, where
    // converting would be undefined.
    if (!std::isfinite(r) || r < -9.2233720368547758e18 || r >= 9.2233720368547758e18)
        notValid(value, "integer");
    return qint64(r);
}

} // namespace

// Booleans give "True" or "False", doubles up to 15 significant digits (0.1 gives "0.1"),
// date-times one fixed pattern, byte arrays their UTF-8 text; other types use QVariant::toString.
QString variantAsString(const QVariant &value)
{
    if (isNullValue(value))
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

// Doubles round half to even, so 2.5 reads 2. Strings go through textToInt64 and other numeric
// types through toLongLong; any other type throws.
qint64 variantAsInt64(const QVariant &value)
{
    if (isNullValue(value))
        return 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return roundToInt64(value.toDouble(), value);
    case QMetaType::QString:
        return textToInt64(value);
    default:
        if (isNumberMetaType(value.typeId()))
            return value.toLongLong();
        notValid(value, "integer");
    }
}

int variantAsInteger(const QVariant &value)
{
    // Narrows the 64-bit reading: 3000000000 passes variantAsInt64 but throws here as beyond int.
    const qint64 n = variantAsInt64(value);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        notValid(value, "integer");
    return int(n);
}

// Unlike the integer readers, a double is returned unrounded; text that is no number, such as
// "abc", throws.
double variantAsFloat(const QVariant &value)
{
    if (isNullValue(value))
        return 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QString:
        return textToFloat(value);
    default:
        if (isNumberMetaType(value.typeId()))
            return value.toDouble();
        notValid(value, "floating point");
    }
}

bool variantAsBoolean(const QVariant &value)
{
    if (isNullValue(value))
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Text is matched against true and false case-insensitively before numbers: "TRUE" is true,
    // "0" false, "2.5" true, and "yes" throws through textToFloat.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text.isEmpty())
            return false;
        return textToFloat(value) != 0;
    }
    if (isNumberMetaType(value.typeId()))
        return value.toDouble() != 0;
    notValid(value, "Boolean");
}

// A date alone becomes its start of day. Text is tried as ISO with milliseconds, then in the
// pattern variantAsString writes, so that reader's output reads back; anything else throws.
QDateTime variantAsDateTime(const QVariant &value)
{
    if (isNullValue(value))
        return QDateTime();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    if (value.typeId() == QMetaType::QString) {
        QDateTime dt = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(value.toString().trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (dt.isValid())
            return dt;
    }
    notValid(value, "date and time");
}

QVariant coerceValue(const QVariant &value, FieldType type, const QString &what)
{
    if (isNullValue(value))
        return QVariant();
    try {
        switch (type) {
        case FieldType::Unknown:
            return value;
        case FieldType::SmallInt: {
            // SmallInt is stored as int but checked against the qint16 range: 300 is kept, 40000
            // throws.
            const int n = variantAsInteger(value);
            if (n < std::numeric_limits<qint16>::min() || n > std::numeric_limits<qint16>::max())
                notValid(value, "small integer");
            return n;
        }
        case FieldType::Integer:
            return variantAsInteger(value);
        case FieldType::LargeInt:
            return variantAsInt64(value);
        case FieldType::Float:
            return variantAsFloat(value);
        case FieldType::String:
        case FieldType::Memo:
            return variantAsString(value);
        case FieldType::Boolean:
            return variantAsBoolean(value);
        case FieldType::DateTime:
            return variantAsDateTime(value);
        case FieldType::Blob:
            // A value that is no byte array is stored as the UTF-8 bytes of its text.
            return value.typeId() == QMetaType::QByteArray ? value : QVariant(value.toString().toUtf8());
        }
    } catch (const DataSetError &e) {
        // The reader's message is rewrapped with `what` in front, so the error names the field or
        // parameter.
        throw DataSetError(QStringLiteral("%1: %2").arg(what, e.message()));
    }
    return value;
}

void Field::setDisplayLabel(const QString &label)
{
    m_label = label;
    // The dataset is told only after the label is stored, so a DisplayLabel read during that call
    // already gives the new title.
    m_dataSet->fieldLabelChanged(*this);
}

QVariant Field::Value() const
{
    // The field holds no value of its own; the dataset answers from its active record.
    return m_dataSet->fieldValue(*this);
}

bool Field::IsNull() const
{
    return isNullValue(Value());
}

void Field::setValue(const QVariant &value)
{
    // Every setAs writer and Clear ends here; the dataset does the rest.
    m_dataSet->setFieldValue(*this, value);
}

} // namespace korvalis
