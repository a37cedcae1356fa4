#pragma once

#include <QString>
#include <QStringList>

namespace korvalis {

// The barcode an item of number `itemId` is offered: "616010" and the number
// padded on the left with zeros to seven digits (a longer number unpadded).
// No check digit.
QString suggestedBarcode(qint64 itemId);

// The most labels one addition to the label list may add: a range typed with
// a barcode as its end would otherwise make billions of rows.
constexpr qint64 kMaxLabels = 10000;

struct LabelRange
{
    QStringList codes;    // in order, each repeated `count` times
    bool tooMany = false; // more than kMaxLabels: nothing added
};

// The codes "اضافه به ليست" adds: when `from` and `to` are both 64-bit whole
// numbers, each number from the first to the second (none when the first is
// larger); otherwise the text of `from` itself. Each `count` times; a code is
// kept to the list's 20 characters.
LabelRange labelRange(const QString &from, const QString &to, qint64 count);

} // namespace korvalis
