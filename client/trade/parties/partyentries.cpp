/*
 * Holds the checks and conversions behind the party, group and bank windows, without widgets. The
 * windows pass their entries as plain values and the server lookups as callbacks. Each check
 * returns the first failing message with the field to focus, or an empty result when every check
 * passes.
 */
#include "client/trade/parties/partyentries.h"

#include "client/shell/clientcatalogue.h"
#include "common/core/numbers.h"
#include "common/ui/sharedmessages.h"

#include <limits>

namespace korvalis {

QList<QString> partyKinds()
{
    return {QStringLiteral("مرد"), QStringLiteral("زن"), QStringLiteral("شركت"), QStringLiteral("خنثي")};
}

PartyCheck firstFailingNewPartyCheck(const PartyEntry &e,
                                     const std::function<bool(const QString &)> &codeExists,
                                     const std::function<bool(const QString &)> &nameExists)
{
    // The lookups run first and in order, so an existing code is reported even when the name is
    // also empty. The name lookup runs only when the code is free.
    if (codeExists(e.Code))
        return {ClientMessage::PartyCodeExists, PartyField::Code};
    if (nameExists(e.CName))
        return {ClientMessage::PartyExists, PartyField::Name};
    return firstFailingSavedPartyCheck(e);
}

PartyCheck firstFailingSavedPartyCheck(const PartyEntry &e)
{
    if (e.CName.isEmpty())
        return {ClientMessage::FillEverything, PartyField::Name};
    if (e.Gender < 0)
        return {ClientMessage::FillEverything, PartyField::Kind};
    if (e.Addr.isEmpty())
        return {ClientMessage::FillEverything, PartyField::Address};
    return {};
}

HideShowItems hideShowItems(bool visible, qint64 balance)
{
    // A hidden account can only be shown again, whatever its balance. For example, visible with
    // balance 150 gives neither item, and visible with 0 gives only hide.
    if (!visible)
        return {false, true};
    return {balance == 0, false};
}

int custGroupCode(bool debtor)
{
    return debtor ? 11 : 21;
}

std::optional<SharedMessage> firstFailingCustGroupCheck(const CustGroupEntry &e)
{
    if (e.CGName.isEmpty())
        return SharedMessage::EnterField;
    return std::nullopt;
}

std::optional<double> discountPercent(const QString &typed)
{
    const std::optional<Figure> figure = readFigure(typed, figures::percentage);
    if (!figure)
        return std::nullopt;
    return figure->toDouble();
}

int branchNumber(const QString &typed)
{
    // An unreadable text and a typed 0 both give 0, which firstFailingNewBankCheck treats as a
    // missing branch code.
    return readNumber(typed).value_or(0);
}

BankCheck firstFailingNewBankCheck(const BankEntry &e, const std::function<bool()> &exists)
{
    if (exists())
        return {ClientMessage::BankAccountExists, BankField::AccNum};
    if (e.BankName.isEmpty())
        return {ClientMessage::FillEverything, BankField::BankName};
    if (e.ShobehName.isEmpty())
        return {ClientMessage::FillEverything, BankField::ShobehName};
    // Read through branchNumber, so "0" fails here just as an empty code does.
    if (branchNumber(e.ShobehNo) == 0)
        return {ClientMessage::FillEverything, BankField::ShobehNo};
    if (e.Addr.isEmpty())
        return {ClientMessage::FillEverything, BankField::Addr};
    return {};
}

BankCheck firstFailingBankSaveCheck(const BankEntry &e)
{
    // Pointers into e keep the five texts in the reported order. The first empty one wins, so an
    // empty bank name is reported before an empty address.
    const std::pair<const QString *, BankField> fields[] = {{&e.BankName, BankField::BankName},
                                                            {&e.ShobehName, BankField::ShobehName},
                                                            {&e.ShobehNo, BankField::ShobehNo},
                                                            {&e.AccNum, BankField::AccNum},
                                                            {&e.Addr, BankField::Addr}};
    for (const auto &[text, field] : fields) {
        if (text->isEmpty())
            return {ClientMessage::FillEverything, field};
    }
    return {};
}

std::optional<QList<int>> bankLayout(const QList<QString> &typed)
{
    // Exactly twelve texts are required; eleven or thirteen give none.
    if (typed.size() != 12)
        return std::nullopt;
    QList<int> values;
    for (const QString &t : typed) {
        // Every position is typed: an empty one is none, never 0.
        const std::optional<Figure> v =
            t.trimmed().isEmpty() ? std::nullopt : readFigure(t, figures::signedWhole);
        // A value above int's maximum is refused rather than narrowed; for example 3000000000
        // gives none.
        if (!v || v->whole > std::numeric_limits<int>::max())
            return std::nullopt;
        values.append(int(v->wholeValue()));
    }
    return values;
}

} // namespace korvalis
