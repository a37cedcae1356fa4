/*
 * Implements the register's rules as pure functions of their arguments. enabledRegisterItems turns
 * a row and the operator's menu rights into the set of context-menu item names to enable.
 * stateRanges gives the State bounds of the list query. filterAccepts and chooserAccepts test one
 * row against the register filter or a chooser's search, and the last three functions build
 * printed texts.
 */
#include "client/ledger/cheques/chequeregister.h"

namespace korvalis {

QSet<QString> enabledRegisterItems(const RegisterRow &r, const MenuOffered &offered)
{
    const bool issued = !r.received;
    QSet<QString> on;
    // Only enabled items enter the set, so a caller tests each item by membership.
    const auto put = [&on](const char *item, bool enabled) {
        if (enabled)
            on.insert(QString::fromLatin1(item));
    };
    const auto menu = [&offered](const char *item) { return offered(QString::fromLatin1(item)); };
    put("N3", r.open && menu("N66") && menu("N67"));
    put("N14", r.open && issued && r.state < 1);
    put("N15", r.open && r.received && r.state < 1);
    put("N6", r.open && menu("N81"));
    put("N12", r.open && menu("N83"));
    const bool clearable = r.open && r.state < 1;
    put("N5", clearable);
    put("N1", r.open && r.state == 1);
    put("N8", r.open && r.received && r.state < 1 && menu("N35"));
    // Enabled for an issued cheque in hand while the list is open, or for a received cheque in
    // state 2 whether or not the list is open; in both cases both menu items must be offered.
    put("N9",
        ((r.open && issued && r.state < 1) || (r.received && r.state == 2)) && menu("N36") && menu("N51"));
    put("N11", clearable);
    put("N16", r.open && r.received && r.state == 0);
    put("N17", r.open && r.received && r.state == -1);
    put("N19", true);
    // A clearable row in state -1 is still refused here, because deletion needs state 0 exactly.
    put("N21", clearable && r.state == 0 && r.ownVoucher);
    return on;
}

StateRanges stateRanges(bool received, bool collectableOnly)
{
    // Example: received with collectableOnly gives {-1, 0, -100, -100}; issued without it gives
    // {-100, -100, -10, 10}.
    const int low = collectableOnly ? -1 : -10;
    const int high = collectableOnly ? 0 : 10;
    if (received)
        return {low, high, -100, -100};
    return {-100, -100, low, high};
}

bool RegisterFilter::isEmpty() const
{
    return !returned && !cleared && !endorsed && !inCollection && name.isEmpty() && bank.isEmpty() &&
           accNum.isEmpty() && amount == 0;
}

bool filterAccepts(const RegisterFilter &f, int state, const QString &name, const QString &nameBank,
                   const QString &accNum, qint64 cost)
{
    const bool anyState = f.returned || f.cleared || f.endorsed || f.inCollection;
    // A row passes if it is in any of the ticked states; with no state ticked, every state passes.
    if (anyState && !((f.returned && (state == 3 || state == 4)) || (f.cleared && state == 1) ||
                      (f.endorsed && state == 2) || (f.inCollection && state == -1)))
        return false;
    if (!f.name.isEmpty() && !name.startsWith(f.name, Qt::CaseInsensitive))
        return false;
    if (!f.bank.isEmpty() && !nameBank.startsWith(f.bank, Qt::CaseInsensitive))
        return false;
    if (!f.accNum.isEmpty() && accNum != f.accNum)
        return false;
    return f.amount == 0 || cost == f.amount;
}

bool chooserAccepts(const QString &number, const QString &bank, qint64 amount, const QString &rowNumber,
                    const QString &rowBank, qint64 rowCost)
{
    // An empty box text is a prefix of every value, so empty boxes with an amount of 0 accept
    // every row.
    return rowNumber.startsWith(number, Qt::CaseInsensitive) &&
           rowBank.startsWith(bank, Qt::CaseInsensitive) && (amount == 0 || rowCost == amount);
}

QString registerHeaderLine(const QString &fromDate, const QString &toDate)
{
    // 39 spaces separate the two dates on the header line.
    return QStringLiteral("از تاريخ: ") + fromDate + QString(39, QLatin1Char(' ')) +
           QStringLiteral("تا تاريخ:") + toDate;
}

QString registerTitle(bool received)
{
    return received ? QStringLiteral("گزارش چكهاي دريافتي") : QStringLiteral("گزارش چكهاي پرداختي");
}

QString chequeBackLine(const QString &firstTitle, const QString &firstValue, const QString &payDate,
                       const QString &descrTitle, const QString &descr)
{
    const QString stars = QStringLiteral("**");
    return firstTitle + QLatin1Char(':') + firstValue + stars + QStringLiteral("تاريخ دريافت:") + payDate +
           stars + descrTitle + QLatin1Char(':') + descr;
}

} // namespace korvalis
