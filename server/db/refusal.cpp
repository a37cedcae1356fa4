/*
 * Builds the exceptions that refuse a client's request and turns any exception into the failure
 * sent back to the client. A Refusal carries the text the client sees as its what(), an optional
 * shared or window message with its argument, and a detail meant only for the error log;
 * clientFailure reads these back out. Failure texts reach the error log through logFailureText,
 * which a HeldFailureLog on the same thread defers until the hold is destroyed. Holds nest, each
 * handing its texts to the one it replaced.
 */
#include "server/db/refusal.h"

#include "common/core/errorlog.h"

#include <utility>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// The innermost hold of this thread, or null when texts go to the error log at once.
thread_local HeldFailureLog *t_held = nullptr;

// When the message has no text (the default branch), the client is shown the detail itself;
// otherwise the message is shown, with ": fileName" appended when a file name is given.
std::string answerText(SharedMessage message, const QString &detail, const QString &fileName)
{
    const QString shared = sharedMessageText(message);
    if (shared.isEmpty())
        return detail.toStdString();
    return (fileName.isEmpty() ? shared : u"%1: %2"_s.arg(shared, fileName)).toStdString();
}

} // namespace

// Written to the error log now, or when the thread's hold ends.
void logFailureText(const QString &text)
{
    if (t_held)
        t_held->m_texts.append(text);
    else
        AddException(text);
}

// Makes this hold the thread's innermost and keeps the previous one, so the holds form a stack.
HeldFailureLog::HeldFailureLog() : m_outer(std::exchange(t_held, this)) {}

HeldFailureLog::~HeldFailureLog()
{
    // The outer hold is restored before the replay, so the texts go to it or to the log instead of
    // back into this hold's own list.
    t_held = m_outer;
    for (const QString &text : std::as_const(m_texts))
        logFailureText(text);
}

// Without a message the detail is what the client sees, and logsDetail stays false, so
// clientFailure handles it like any other exception.
Refusal::Refusal(const QString &detail) : std::runtime_error(detail.toStdString()), m_detail(detail) {}

// The message and file name are kept only when the message has text; otherwise the detail is shown
// and not logged separately.
Refusal::Refusal(SharedMessage message, const QString &detail, const QString &fileName)
    : std::runtime_error(answerText(message, detail, fileName)),
      m_message(sharedMessageText(message).isEmpty() ? std::nullopt : std::optional(message)),
      m_logsDetail(m_message.has_value()), m_detail(detail), m_argument(m_message ? fileName : QString())
{
}

// Whether m_window is kept depends on the message's text without the argument, so
// CannotSaveBecause keeps its number even when its argument is empty.
Refusal::Refusal(WindowText window, const QString &detail)
    : std::runtime_error((windowMessageText(window.message, window.argument).isEmpty()
                              ? detail
                              : windowMessageText(window.message, window.argument))
                             .toStdString()),
      m_window(windowMessageText(window.message).isEmpty() ? std::nullopt : std::optional(window.message)),
      m_logsDetail(m_window.has_value()), m_detail(detail), m_argument(window.argument)
{
}

// `shown` is a format whose %1 takes the file name; the detail is always logged, and no message
// number is set.
Refusal::Refusal(const FileText &file, const QString &detail)
    : std::runtime_error(file.shown.arg(file.fileName).toStdString()), m_logsDetail(true), m_detail(detail),
      m_argument(file.fileName)
{
}

QString sharedMessageText(SharedMessage message)
{
    switch (message) {
    case SharedMessage::NoAccess:
        return QStringLiteral("با توجه به سطح دسترسي شما،امكان دسترسي به اطلاعات خواسته شده وجود ندارد");
    case SharedMessage::RowExists:
        return QStringLiteral("رديف اطلاعاتي مورد نظر هم اکنون موجود است.");
    case SharedMessage::CannotDoIt:
        return QStringLiteral("امكان انجام عمليات مورد نظر وجود ندارد.");
    case SharedMessage::CannotOpenFile:
        return QStringLiteral("امکان باز کردن فايل وجود ندارد");
    case SharedMessage::BadDate:
        return QStringLiteral("تاريخ را صحيح وارد نمايد");
    case SharedMessage::BadFormat:
        return QStringLiteral("قالب اطلاعات مورد نظر معتبر نمي باشد");
    default:
        return QString();
    }
}

QString windowMessageText(WindowMessage message, const QString &argument)
{
    switch (message) {
    case WindowMessage::ItemExists:
        return QStringLiteral("كالاي مورد نظر موجود است");
    case WindowMessage::FillEverything:
        return QStringLiteral("قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد.");
    case WindowMessage::PartyExists:
        return QStringLiteral("طرف حساب مورد نظر موجود است");
    case WindowMessage::BankAccountExists:
        return QStringLiteral("حساب مورد نظر قبلاً معرفي شده است");
    case WindowMessage::PartyCodeExists:
        return QStringLiteral("کد مورد نظر هم اکنون موجود است");
    case WindowMessage::CannotSaveBecause:
        return argument + QStringLiteral(" امکان ثبت وجود ندارد.");
    case WindowMessage::ReportTooLong:
        return QStringLiteral("اجراي گزارش بيش از زمان مجاز طول کشيد و متوقف شد.");
    case WindowMessage::NoNextPeriod:
        return QStringLiteral(
            "امکان شناسائي دوره مالي بعد وجود ندارد.\r\r\nلطفا از وجوددوره مالي جديد اطمينان حاصل کنيد.");
    default:
        return QString();
    }
}

// True at the first letter of Arabic script; that script's digits or punctuation alone do not
// count.
bool isPersianText(const QString &text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Arabic && c.isLetter())
            return true;
    return false;
}

wire::Failure clientFailure(const QString &text)
{
    wire::Failure failure;
    // Text already in the client's language passes through unlogged; any other text, such as an
    // SQLite error, is logged and replaced by the CannotDoIt message.
    if (isPersianText(text)) {
        failure.text = text;
        return failure;
    }
    logFailureText(text);
    failure.text = sharedMessageText(SharedMessage::CannotDoIt);
    failure.shared = messageNumber(SharedMessage::CannotDoIt);
    return failure;
}

wire::Failure clientFailure(const std::exception &e)
{
    const auto *refusal = dynamic_cast<const Refusal *>(&e);
    // Refusals that do not log their detail, and all other exceptions, take the text path, so text
    // outside the client's language is logged and hidden.
    if (!refusal || !refusal->logsDetail())
        return clientFailure(QString::fromUtf8(e.what()));
    logFailureText(refusal->detail());
    wire::Failure failure;
    failure.text = QString::fromUtf8(e.what());
    failure.argument = refusal->argument();
    // Checked in this order, so a refusal with a shared message sends only that number; a FileText
    // refusal sends neither.
    if (refusal->message())
        failure.shared = messageNumber(*refusal->message());
    else if (refusal->window())
        failure.window = messageNumber(*refusal->window());
    return failure;
}

void refuse(const QString &detail)
{
    throw Refusal(detail);
}

void refuse(SharedMessage message, const QString &detail)
{
    throw Refusal(message, detail);
}

void refuseAsWindow(WindowMessage windowMessage, const QString &detail)
{
    throw Refusal(Refusal::WindowText{windowMessage}, detail);
}

void refuseAsWindowWith(WindowMessage windowMessage, const QString &argument, const QString &detail)
{
    throw Refusal(Refusal::WindowText{windowMessage, argument}, detail);
}

void refuseNamingFile(SharedMessage message, const QString &fileName, const QString &detail)
{
    throw Refusal(message, detail, fileName);
}

void refuseNamingFile(const QString &shown, const QString &fileName, const QString &detail)
{
    throw Refusal(Refusal::FileText{shown, fileName}, detail);
}

} // namespace korvalis
