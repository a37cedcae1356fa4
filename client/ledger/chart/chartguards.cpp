/*
 * Widget-free decisions of the chart windows: which pop-up items a row offers from its totals,
 * references and visibility, the order of the new-account checks, and the period label; callers
 * gather the server data and pass it in.
 */
#include "client/ledger/chart/chartguards.h"

#include "client/shell/clientcatalogue.h"
#include "common/core/jalali.h"
#include "common/ui/sharedmessages.h"

namespace korvalis {

RowMenu collMenu(bool hasLedgers, std::optional<qint64> debit, qint64 credit, bool visible)
{
    // A missing debit counts as 0: no debit and credit 0 is quiet, so a visible group without
    // ledger accounts offers both remove and hide.
    const bool quiet = debit.value_or(0) == 0 && credit == 0;
    // Unhide is offered exactly when the row is hidden, as in the other two menus.
    return {!hasLedgers && quiet, quiet && visible, !visible};
}

RowMenu moienMenu(qint64 balance, bool referenced, bool visible)
{
    return {balance == 0 && !referenced, balance == 0 && visible, !visible};
}

RowMenu tafziliMenu(bool used, bool visible)
{
    return {!used, visible, !visible};
}

CheckMessage newMoienCheck(bool titleTaken, const QString &groupText, const QString &title)
{
    // A taken title wins over empty fields, so it is reported even when the group is blank.
    if (titleTaken)
        return SharedMessage::RowExists;
    if (groupText.isEmpty() || title.isEmpty())
        return ClientMessage::FillEverything;
    return {};
}

CheckMessage newTafziliCheck(const QString &title, bool titleTaken)
{
    if (title.isEmpty())
        return ClientMessage::FillEverything;
    if (titleTaken)
        return SharedMessage::RowExists;
    return {};
}

QString periodText(const QString &info, int startDate, int endDate)
{
    return QStringLiteral("\n") + info + QStringLiteral("\nتاريخ شروع:") + DateToStr1(startDate) +
           QStringLiteral("\nتاريخ پايان:") + DateToStr1(endDate);
}

} // namespace korvalis
