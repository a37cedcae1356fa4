/*
 * Builds the barcode suggested for a new item and the run of codes that one addition to the label
 * list adds, refusing any addition that would pass kMaxLabels rows.
 */
#include "client/trade/items/barcoderules.h"

namespace korvalis {

namespace {

constexpr int kListCodeLength = 20;

} // namespace

QString suggestedBarcode(qint64 itemId)
{
    // The number is padded to seven digits, so item 42 gives "6160100000042", while 12345678 is
    // left whole and gives "61601012345678".
    return QStringLiteral("616010") + QStringLiteral("%1").arg(itemId, 7, 10, QLatin1Char('0'));
}

LabelRange labelRange(const QString &from, const QString &to, qint64 count)
{
    LabelRange range;
    if (count <= 0)
        return range;
    bool fromOk = false;
    bool toOk = false;
    const qint64 first = from.trimmed().toLongLong(&fromOk);
    const qint64 last = to.trimmed().toLongLong(&toOk);
    if (fromOk && toOk) {
        if (first > last)
            return range;
        // Counted in unsigned 64 bits: last - first can exceed qint64.
        const quint64 numbers = quint64(last) - quint64(first) + 1;
        // Dividing kMaxLabels by count, not multiplying, keeps the test from overflowing. With
        // count 3, 3333 numbers pass and 3334 are refused. numbers is 0 only when the range spans
        // all 2^64 values and the sum wraps.
        if (numbers == 0 || numbers > quint64(kMaxLabels) / quint64(count)) {
            range.tooMany = true;
            return range;
        }
        // The loop stops on n == last rather than testing n <= last, so n is never incremented
        // past the largest qint64.
        for (qint64 n = first;; ++n) {
            const QString code = QString::number(n);
            for (qint64 i = 0; i < count; ++i)
                range.codes << code;
            if (n == last)
                break;
        }
        return range;
    }
    if (count > kMaxLabels) {
        range.tooMany = true;
        return range;
    }
    // A text that is not a number is repeated as typed, cut to the list's 20 characters.
    const QString code = from.left(kListCodeLength);
    for (qint64 i = 0; i < count; ++i)
        range.codes << code;
    return range;
}

} // namespace korvalis
