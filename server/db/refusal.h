#pragma once

#include "common/ui/sharedmessages.h"

#include <QString>
#include <optional>
#include <stdexcept>

namespace korvalis {

// The windows' own messages the server answers with where it repeats a
// window's check, by their numbers in the client's catalogue (which the
// server does not include).
enum class WindowMessage : int
{
    ItemExists = 2,          // an item of that name and model is listed
    FillEverything = 3,      // enter every detail (an invoice's rows) before saving
    PartyExists = 5,         // a party of that name is listed
    BankAccountExists = 7,   // that bank, branch and account number are listed
    PartyCodeExists = 85,    // a party has that code
    CannotSaveBecause = 121, // the reason (the argument) + "cannot be saved"
};

// A call the server refuses: a rule of the business, a right the operator
// lacks, a value it cannot take. Every refusal of the server's operations is
// one of these, thrown through refuse():
//
//     if (startDate > endDate)
//         refuse(SharedMessage::BadDate, u"Fiscal period starts after it ends: %1 > %2"_s.arg(...));
//     refuse(u"Invoice %1 is not a pre-invoice"_s.arg(factNum));
//
// what() is what the caller is answered with: the text of the shared message
// when the refusal names one (the client shows the same message whichever
// operation was refused), else the detail itself. The detail of a refusal
// with a shared message goes to the server's error log instead, so the log
// says which operation and which value.
class Refusal : public std::runtime_error
{
public:
    explicit Refusal(const QString &detail);
    Refusal(SharedMessage message, const QString &detail);
    // A refusal that answers with the text of a window's own message (the
    // server repeats the check the window makes), with the argument in its
    // place where the message takes one; the detail goes to the log.
    struct WindowText
    {
        WindowMessage message;
        QString argument = {};
    };
    Refusal(WindowText window, const QString &detail);

    std::optional<SharedMessage> message() const { return m_message; } // none: the detail is the answer
    bool logsDetail() const { return m_logsDetail; }
    const QString &detail() const { return m_detail; }

private:
    std::optional<SharedMessage> m_message;
    bool m_logsDetail = false;
    QString m_detail;
};

// The text of shared message `message` as the catalogue holds it; empty for a
// number the server does not answer with.
QString sharedMessageText(SharedMessage message);

// The text of window message `message`, `argument` in its place where it
// takes one; empty for a number the server does not answer with.
QString windowMessageText(WindowMessage message, const QString &argument = QString());

// The text a failed call answers with: what() of the exception. A refusal
// with a shared message writes its detail to the error log first.
QString failureText(const std::exception &e);

[[noreturn]] void refuse(const QString &detail);
[[noreturn]] void refuse(SharedMessage message, const QString &detail);
[[noreturn]] void refuseAsWindow(WindowMessage windowMessage, const QString &detail);
[[noreturn]] void refuseAsWindowWith(WindowMessage windowMessage, const QString &argument,
                                     const QString &detail);

} // namespace korvalis
