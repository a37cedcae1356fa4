#pragma once

#include <QString>
#include <QStringList>

namespace korvalis {

// What the serial entry proposes, without widgets or server.

// The leading characters A and B have in common ("AB1005", "AB1009" give
// "AB100").
QString GetPrefix(const QString &A, const QString &B);

// The proposal after `added` was added when `last` was the serial added
// before it (empty: none this run, then `prefix`, the proposal the window
// opened with). When added continues the digit run of last where the two
// differ by one, the series goes on: AB1005, AB1006 give "AB1007" and
// X17-B, X18-B give "X19-B"; otherwise their common prefix: AB1005, AB1009
// give "AB100", and A0099, A0100 give "A0" (leading zeros are not
// continued).
QString SetLast(const QString &last, const QString &added, const QString &prefix);

// The proposal from the item's purchase history: the common prefix of the
// first serial and the next five (empty for none).
QString historyPrefix(const QStringList &newestFirst);

} // namespace korvalis
