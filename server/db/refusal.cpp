#include "server/db/refusal.h"

#include "common/core/errorlog.h"

namespace korvalis {

namespace {

std::string answerText(SharedMessage message, const QString &detail)
{
    const QString shared = sharedMessageText(message);
    return (shared.isEmpty() ? detail : shared).toStdString();
}

} // namespace

Refusal::Refusal(const QString &detail) : std::runtime_error(detail.toStdString()), m_detail(detail) {}

Refusal::Refusal(SharedMessage message, const QString &detail)
    : std::runtime_error(answerText(message, detail)),
      m_message(sharedMessageText(message).isEmpty() ? std::nullopt : std::optional(message)),
      m_logsDetail(m_message.has_value()), m_detail(detail)
{
}

Refusal::Refusal(WindowText window, const QString &detail)
    : std::runtime_error((windowMessageText(window.message, window.argument).isEmpty()
                              ? detail
                              : windowMessageText(window.message, window.argument))
                             .toStdString()),
      m_logsDetail(!windowMessageText(window.message).isEmpty()), m_detail(detail)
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
    default:
        return QString();
    }
}

QString failureText(const std::exception &e)
{
    if (const auto *refusal = dynamic_cast<const Refusal *>(&e); refusal && refusal->logsDetail())
        AddException(refusal->detail());
    return QString::fromUtf8(e.what());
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

} // namespace korvalis
