#pragma once

#include <QCborValue>
#include <QDateTime>
#include <QVariant>
#include <limits>
#include <optional>

namespace korvalis::wire {

// The one conversion between the values of the programs and those on the
// wire, used by both ends:
//
//   invalid or null QVariant  <-> null (undefined reads back as invalid)
//   bool                      <-> true/false
//   integers                  <-> integer (int when it fits, else qlonglong)
//   double, float             <-> float64, always, even for whole numbers
//   QString                   <-> text (money travels as the decimal text of an int64)
//   QByteArray                <-> byte string
//   QDateTime, QDate          <-> tag 0 "YYYY-MM-DDTHH:MM:SS.mmm", local time
//   QVariantList/Map          <-> array/map
//
// A null coming back is a QVariant holding std::nullptr_t (isNull() is true).
QCborValue toCbor(const QVariant &value);
QVariant fromCbor(const QCborValue &value);

// The one checked reading of a whole number that came from the peer (an
// id, a version, a size, a count, an argument): an integer, or a float with
// an integral value, within [lo, hi]. Anything else (a fraction, NaN, an
// infinity, a value out of range, another type) is nullopt, never a value
// made up by a conversion out of range.
std::optional<qint64> checkedInteger(const QCborValue &value, qint64 lo = std::numeric_limits<qint64>::min(),
                                     qint64 hi = std::numeric_limits<qint64>::max());

// "YYYY-MM-DDTHH:MM:SS.mmm" of the local time of `dt`.
QString dateTimeText(const QDateTime &dt);

} // namespace korvalis::wire
