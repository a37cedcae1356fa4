#pragma once

#include "phone/core/dm1.h"
#include "phone/core/messages.h"

#include <QString>
#include <optional>

namespace teldrum {

// What the operator typed in the new-operator or operator-details window.
struct OperatorInput
{
    QString LastName;
    QString FirstName;
    QString NicName;
    QString Password;
    QString Repeat;
    int AccessLevel = OperatorLevel;
};

// The outcome of checking a window's input before the save question: a
// catalogue message (none when the input may be saved) and the field that
// takes the focus.
struct Check
{
    enum class Field
    {
        None,
        LastName,
        FirstName,
        NicName,
        Password, // the two password fields are emptied first
    };
    std::optional<Msg> message;
    Field focus = Field::None;

    bool ok() const { return !message; }
};

// The new-operator window, in this order: an operator of that name exists
// (44), the two passwords differ (8), last name, first name, operator name
// empty (3).
Check checkNewOperator(const TDM1 &dm, const OperatorInput &input);

// The operator-details window for the chosen operator `stored`, in this
// order: the two passwords differ (8), last name, first name, operator name
// empty (3), a new operator name without a new password (3, on the
// password), an operator name that another operator has (44). The names of
// operator 1 are not changed, so only its stored names count.
Check checkOperatorChange(const TDM1 &dm, const Operator &stored, const OperatorInput &input);

} // namespace teldrum
