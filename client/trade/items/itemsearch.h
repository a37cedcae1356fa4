#pragma once

#include <QString>

namespace korvalis {

// The LIKE patterns of the item search, "%" around what was typed (an
// empty field stands for "*"): "*" becomes "%" and "?" or "؟" becomes "_";
// in the name "×" (the Persian keyboard's "*") is a "%" as well, in the
// model it is searched as it stands. "PEN*" gives "%PEN%%".
QString itemNamePattern(const QString &typed);
QString itemModelPattern(const QString &typed);

} // namespace korvalis
