#pragma once

#include "common/ui/sharedmessages.h"
#include "platform/core/wire/frame.h"

#include <QString>
#include <QStringList>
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
    NoNextPeriod = 119,      // the next fiscal period cannot be found or used
    CannotSaveBecause = 121, // the reason (the argument) + "cannot be saved"
    ReportTooLong = 122,     // the report ran past its time limit and was stopped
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
// says which operation and which value. A detail that is not Persian never
// reaches the client: it is logged, and the client is told shared message
// 73 (clientFailure()).
class Refusal : public std::runtime_error
{
public:
    explicit Refusal(const QString &detail);
    // `fileName`, when given, names the file the message is about (the one
    // the operator chose): it follows the message's text and travels as the
    // message's argument.
    Refusal(SharedMessage message, const QString &detail, const QString &fileName = QString());
    // A refusal that answers with the text of a window's own message (the
    // server repeats the check the window makes), with the argument in its
    // place where the message takes one; the detail goes to the log.
    struct WindowText
    {
        WindowMessage message;
        QString argument = {};
    };
    Refusal(WindowText window, const QString &detail);
    // A refusal in the server's own Persian words about a file the operator
    // chose: `shown` names it by `fileName` (its "%1"), the client is told
    // the name as the message's argument too, the detail goes to the log.
    struct FileText
    {
        QString shown;
        QString fileName;
    };
    Refusal(const FileText &file, const QString &detail);

    std::optional<SharedMessage> message() const { return m_message; } // none: the detail is the answer
    std::optional<WindowMessage> window() const { return m_window; }
    bool logsDetail() const { return m_logsDetail; }
    const QString &detail() const { return m_detail; }
    const QString &argument() const { return m_argument; }

private:
    std::optional<SharedMessage> m_message;
    std::optional<WindowMessage> m_window;
    bool m_logsDetail = false;
    QString m_detail;
    QString m_argument;
};

// The text of shared message `message` as the catalogue holds it; empty for a
// number the server does not answer with.
QString sharedMessageText(SharedMessage message);

// The text of window message `message`, `argument` in its place where it
// takes one; empty for a number the server does not answer with.
QString windowMessageText(WindowMessage message, const QString &argument = QString());

// What a client is answered when a call or request fails, in the words of a
// catalogue (Persian), never the server's English or a path of its machine:
// - a refusal naming a shared or a window message: that message, with the
//   refusal's detail in the error log;
// - a text of the server written in Persian (a refusal in the operator's
//   words, a failed period's message naming the period): as it stands;
// - anything else (SQLite's text, a file that cannot be opened, a fault of
//   the server): shared message 73 ("امكان انجام عمليات مورد نظر وجود
//   ندارد."), with the technical text in the error log.
wire::Failure clientFailure(const std::exception &e);
// The same for a failure the server holds as text (a reply's error, a row
// an apply could not write).
wire::Failure clientFailure(const QString &text);

// Holds, while it lives, the texts clientFailure writes to the error log on
// this thread, and writes them when it ends, unless dropped: a request whose
// answer is then told as a failure already logged once for the period (its
// failed sync or changed file, a full disk) adds no line of SQLite's own for
// each operator who meets it.
class HeldFailureLog
{
public:
    HeldFailureLog();
    ~HeldFailureLog();
    HeldFailureLog(const HeldFailureLog &) = delete;
    HeldFailureLog &operator=(const HeldFailureLog &) = delete;
    void drop() { m_texts.clear(); }

private:
    friend void logFailureText(const QString &text);
    QStringList m_texts;
    HeldFailureLog *m_outer = nullptr;
};
void logFailureText(const QString &text);

// Whether a text is written for the operator: it has Persian letters.
bool isPersianText(const QString &text);

[[noreturn]] void refuse(const QString &detail);
[[noreturn]] void refuse(SharedMessage message, const QString &detail);
[[noreturn]] void refuseNamingFile(SharedMessage message, const QString &fileName, const QString &detail);
[[noreturn]] void refuseAsWindow(WindowMessage windowMessage, const QString &detail);
[[noreturn]] void refuseAsWindowWith(WindowMessage windowMessage, const QString &argument,
                                     const QString &detail);
// Refuses in the server's own words naming a file by its name: `shown` is
// Persian with "%1" where the name goes ("نسخه پشتيبان %1 نوشته نشد.").
[[noreturn]] void refuseNamingFile(const QString &shown, const QString &fileName, const QString &detail);

} // namespace korvalis
