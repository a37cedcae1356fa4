#pragma once

// The chart window's and the new-account windows' rules without widgets:
// which pop-up items a row offers, the checks of a new ledger or detail
// account in their order, the ledger picker's group test and the period
// text.

#include "client/shell/clientcatalogue.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace korvalis {

// The items of a row's pop-up menu: "حذف", "حذف ظاهري", "انصراف از حذف ظاهري".
struct RowMenu
{
    bool remove = false;
    bool hide = false;
    bool unhide = false;
    bool operator==(const RowMenu &) const = default;
};

// A group: deleted only without ledger accounts and with debit and credit
// totals 0 (GetCollMandehTo: an empty debit is none); hidden only with
// both totals 0 (postings that net to zero still bar it).
RowMenu collMenu(bool hasLedgers, std::optional<qint64> debit, qint64 credit, bool visible);
// A ledger account: deleted only with a balance of 0 and nothing (party,
// loan, employee, fixed asset, bank, detail account) naming it; hidden
// with a balance of 0.
RowMenu moienMenu(qint64 balance, bool referenced, bool visible);
// A detail account: deleted only while no voucher row, kept row, issued
// cheque or item names it; hidden and shown again freely.
RowMenu tafziliMenu(bool used, bool visible);

// A check's answer: a message of the shared catalogue (6: the title is
// taken) or of the client's (3: something is missing), or none.
using CheckMessage = std::optional<AnyMessage>;

// New ledger account: the title taken in the group (shared 6), then an
// empty group or title (client 3).
CheckMessage newMoienCheck(bool titleTaken, const QString &groupText, const QString &title);
// New detail account: an empty title (client 3), then a title the ledger
// account has already (shared 6).
CheckMessage newTafziliCheck(const QString &title, bool titleTaken);

// The ledger picker leaves the group lookup only for a group of one of
// its two kinds.
inline bool pickerGroupAllowed(int kind, int kind1, int kind2)
{
    return kind == kind1 || kind == kind2;
}

// The new ledger window's number field while a group is chosen: "***" and
// the group's number, the pattern of the number to come.
inline QString moienNumberPattern(int coll)
{
    return QStringLiteral("***") + QString::number(coll);
}

// The chart window's period label: a line break, the period's title, a
// line break, "تاريخ شروع:" and the first day, a line break, "تاريخ پايان:"
// and the last day (dates as text).
QString periodText(const QString &info, int startDate, int endDate);

} // namespace korvalis
