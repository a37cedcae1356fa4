/*
 * Eight bank names in a fixed order, built as a new list on each call, so a caller may change its
 * copy freely.
 */
#include "client/parts/banknames.h"

namespace korvalis {

QStringList commonBankNames()
{
    return {QStringLiteral("ملي"),          QStringLiteral("صادرات"),
            QStringLiteral("ملت"),          QStringLiteral("تجارت"),
            QStringLiteral("سپه"),          QStringLiteral("كشاورزي"),
            QStringLiteral("رفاه كارگران"), QStringLiteral("قرضالحسنه بسيجيان")};
}

} // namespace korvalis
