/*
 * Implements the cheque windows' rules without widgets. chequeMode looks up a direction and mode
 * in the constant table kModes. firstFailingCheck consults that row, then checks the entry's
 * fields in a fixed order. nextChequeNumber, ChequesDue and the text builders are independent
 * helpers, and chequeBankNames reads the offered banks from the registry, writing the value the
 * first time it is missing.
 */
#include "client/ledger/cheques/chequeentry.h"

#include "client/parts/banknames.h"
#include "common/core/jalali.h"
#include "platform/core/registry.h"

#include <QRegularExpression>

namespace korvalis {

namespace {

using D = ChequeDirection;
using M = ChequeMode;

// The opening mode hides "وصول چک هنگام صدور": only the free mode clears a
// cheque at entry, so a ticked box there would do nothing.
constexpr ChequeModeRow kModes[] = {
    // direction, mode, clear box, stays open, party writable, needs party list, leaf, slip
    {D::Received, M::Free, true, true, true, true, false, true},
    {D::Received, M::Opening, false, true, true, true, false, false},
    {D::Received, M::Dependent, false, false, false, false, false, false},
    {D::Received, M::Correction, false, false, true, true, false, false},
    {D::Issued, M::Free, true, true, true, true, true, true},
    {D::Issued, M::Opening, false, true, true, true, false, false},
    {D::Issued, M::Dependent, false, false, false, false, true, false},
    {D::Issued, M::Correction, false, false, false, false, false, false},
};

const QString kBankNamesKey = QStringLiteral("Korvalis\\Other");
const QString kBankNamesValue = QStringLiteral("BankNames");

} // namespace

const ChequeModeRow &chequeMode(ChequeDirection direction, ChequeMode mode)
{
    // The table holds all eight direction and mode pairs, so the fallback to the first row is
    // reached only for a value outside the enums.
    for (const ChequeModeRow &row : kModes) {
        if (row.direction == direction && row.mode == mode)
            return row;
    }
    return kModes[0];
}

ChequeField firstFailingCheck(const ChequeEntry &e)
{
    const bool received = e.direction == ChequeDirection::Received;
    if (chequeMode(e.direction, e.mode).needsPartyList && !e.partyListHasRecord)
        return ChequeField::Party;
    if (e.bankName.trimmed().isEmpty())
        return ChequeField::Bank;
    // Branch and account number are checked for received cheques only; an issued cheque goes from
    // the bank straight to the cheque number.
    if (received && e.branch.trimmed().isEmpty())
        return ChequeField::Branch;
    if (received && e.accNum.trimmed().isEmpty())
        return ChequeField::AccNum;
    if (e.checkNum.trimmed().isEmpty())
        return ChequeField::CheckNum;
    if (!e.dueDateValid)
        return ChequeField::DueDate;
    if (e.amount == 0)
        return ChequeField::Amount;
    return ChequeField::None;
}

QString nextChequeNumber(const QString &number)
{
    const QString typed = number.trimmed();
    if (typed.isEmpty())
        return QStringLiteral("1");
    // At most 18 digits, so toLongLong cannot overflow and adding one stays in range:
    // "999999999999999999" gives "1000000000000000000", while a 19-digit number is kept as typed.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    // A number that does not match is returned untrimmed, with its surrounding spaces.
    if (!digits.match(typed).hasMatch())
        return number;
    return QString::number(typed.toLongLong() + 1);
}

void ChequesDue::reset()
{
    m_amounts = 0;
    m_weighted = 0;
}

void ChequesDue::add(qint64 amount, int receiptDate, int dueDate)
{
    // The sign is dropped, so an amount of -500 counts as 500 in both sums; long double gives the
    // running sums more precision than double.
    const long double a = amount < 0 ? -static_cast<long double>(amount) : static_cast<long double>(amount);
    m_amounts += a;
    m_weighted += a * DatesBetWeen(receiptDate, dueDate);
}

double ChequesDue::days() const
{
    // The weighted sum divided by the total amount, in days; with no amount the division is
    // skipped and 0 answered.
    return m_amounts > 0 ? static_cast<double>(m_weighted / m_amounts) : 0.0;
}

QString confirmText(const QString &checkNum)
{
    return QStringLiteral(" چك شماره ") + checkNum;
}

QString descriptionLine(const QString &payerCaption, const QString &payer, const QString &dateCaption,
                        const QString &date, const QString &descrCaption, const QString &descr)
{
    const QString stars = QStringLiteral("**");
    return payerCaption + payer + stars + dateCaption + date + stars + descrCaption + descr;
}

QStringList chequeBankNames()
{
    Registry registry;
    bool ok = false;
    const QString stored = registry.readString(kBankNamesKey, kBankNamesValue, QString(), &ok);
    // A failed read writes the common names, joined by ";", into the registry and answers them; a
    // stored value is split on ";", each name trimmed and blank ones dropped.
    if (!ok) {
        registry.writeString(kBankNamesKey, kBankNamesValue, commonBankNames().join(QLatin1Char(';')));
        return commonBankNames();
    }
    QStringList names;
    for (const QString &name : stored.split(QLatin1Char(';'))) {
        if (!name.trimmed().isEmpty())
            names << name.trimmed();
    }
    return names;
}

} // namespace korvalis
