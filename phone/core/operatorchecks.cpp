/*
 * Checks what the operator typed in the new-operator and operator-details windows before the save
 * question. Each check returns the first failing Check in a fixed order, or an empty Check when
 * the input may be saved. Both checks share emptyNames, which tests the last name, then the first
 * name, then the operator name. The database is consulted only through the data module's
 * nicNameExists.
 */
#include "phone/core/operatorchecks.h"

#include "phone/core/messages.h"

namespace teldrum {

namespace {

using Field = Check::Field;

Check emptyNames(const QString &last, const QString &first, const QString &nic)
{
    if (last.isEmpty())
        return {Msg::FillAllDetails, Field::LastName};
    if (first.isEmpty())
        return {Msg::FillAllDetails, Field::FirstName};
    if (nic.isEmpty())
        return {Msg::FillAllDetails, Field::NicName};
    return {};
}

} // namespace

Check checkNewOperator(const TDM1 &dm, const OperatorInput &in)
{
    // An empty operator name skips the duplicate test, so it falls through to emptyNames and gives
    // message 3 rather than 44.
    if (!in.NicName.isEmpty() && dm.nicNameExists(in.NicName))
        return {Msg::DuplicateName, Field::NicName};
    if (in.Password != in.Repeat)
        return {Msg::PasswordsDiffer, Field::Password};
    return emptyNames(in.LastName, in.FirstName, in.NicName);
}

Check checkOperatorChange(const TDM1 &dm, const Operator &stored, const OperatorInput &in)
{
    // Operator 1 keeps its stored names whatever was typed, so its names never count as a rename
    // and never trigger the password rule.
    const bool first = stored.UserID == TDM1::kFirstUserID;
    const QString last = first ? stored.LastName : in.LastName;
    const QString given = first ? stored.FirstName : in.FirstName;
    const QString nic = first ? stored.NicName : in.NicName;
    if (in.Password != in.Repeat)
        return {Msg::PasswordsDiffer, Field::Password};
    if (const Check c = emptyNames(last, given, nic); !c.ok())
        return c;
    // The comparison is case-sensitive while nicNameExists ignores case: renaming "ali" to "ALI"
    // with empty password fields is refused here, yet passes the duplicate test below.
    if (nic != stored.NicName && in.Password.isEmpty())
        return {Msg::FillAllDetails, Field::Password};
    // Passing the operator's own UserID keeps its unchanged name from counting as a duplicate.
    if (dm.nicNameExists(nic, stored.UserID))
        return {Msg::DuplicateName, Field::NicName};
    return {};
}

} // namespace teldrum
