#pragma once

#include "platform/core/operationindex.h"

#include <QCborValue>
#include <QVariant>
#include <optional>

namespace korvalis {

// The message of a refused argument.
inline constexpr char kConvertError[] = "Could not convert variant";

// Converts one argument of a call to the typed value of its parameter:
//   i  int32: integers in range, floats with an integral value, texts of an optional "-" and digits;
//   c  int8 (as qint8): the same rules, range -128..127;
//   f  double: floats (finite) and integers;
//   t  QString: texts; numbers are printed in decimal (never with an exponent);
//   b  bool: true/false, integers (non-zero is true), texts "True"/"False" (any case), "-1", "0";
//   d  QDateTime in local time: CBOR date-time (tag 0).
// Null and undefined stand for "no value": accepted for out and in-out parameters
// (they become an invalid QVariant), refused for in-parameters.
// Returns nullopt when the value is refused.
std::optional<QVariant> coerceArgument(const QCborValue &value, ArgType type, ParamDir dir = ParamDir::In);

// Converts a value a handler produced for a parameter or result of that type
// to its wire form: integers for i and c, float for f (also when integral),
// text for t (integers and doubles printed in decimal), bool for b, tag 0 text
// "yyyy-MM-ddTHH:mm:ss.zzz" in local time for d. An invalid QVariant (and an
// invalid date-time) is null. Returns nullopt when the value does not fit the type.
std::optional<QCborValue> argumentToCbor(const QVariant &value, ArgType type);

// The decimal text of a double without exponent ("10000000000", "1.5").
QString decimalText(double value);

} // namespace korvalis
