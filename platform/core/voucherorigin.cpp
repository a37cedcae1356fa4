/*
 * Maps a voucher's origin code to the phrase naming its kind of document, and wraps that phrase
 * into the full message the server gives when such a voucher is to be changed.
 */
#include "platform/core/voucherorigin.h"

namespace korvalis {

QString VoucherOriginText(int code)
{
    namespace V = VoucherOriginCode;
    switch (code) {
    case V::Purchase:
        return QStringLiteral(" وابسته به فاكتور خريد ");
    case V::Sale:
        return QStringLiteral(" وابسته به فاكتور فروش ");
    case V::PurchaseReturn:
        return QStringLiteral(" وابسته به فاكتور مرجوعي خريد ");
    case V::SaleReturn:
        return QStringLiteral(" وابسته به فاكتور مرجوعي فروش ");
    case V::ReceivedCheque:
        return QStringLiteral(" وابسته به چكهاي دريافتي ");
    case V::IssuedCheque:
        return QStringLiteral(" وابسته به چكهاي پرداختي ");
    case V::Transfer:
        return QStringLiteral(" وابسته به حوالجات صادره/وارده ");
    case V::ReceivedCleared:
        return QStringLiteral(" وابسته به وصول چكهاي دريافتي ");
    case V::IssuedCleared:
        return QStringLiteral(" وابسته به وصول چكهاي پرداختي ");
    case V::ReceivedSold:
        return QStringLiteral(" وابسته به فروش چكهاي دريافتي ");
    case V::Opening:
        return QStringLiteral(" وابسته به افتتاحيه ");
    case V::SalaryPayment:
        return QStringLiteral(" وابسته به پرداخت حقوق پرسنل ");
    case V::SalaryPrepayment:
        return QStringLiteral(" وابسته به پيش پرداخت حقوق ");
    // None (0) lands here too: a manual voucher has no document to name.
    default:
        return QStringLiteral(" داراي وابستگي ناشناخته ");
    }
}

QString voucherOriginRefusal(int code)
{
    // The phrase's own blanks separate it from the fixed words on both sides, so nothing is added
    // between them; the CR CR LF is part of the shared message and is kept as it is.
    return QStringLiteral("اين سند") + VoucherOriginText(code) +
           QStringLiteral("مي باشد.\r\r\nامكان اعمال تغييرات وجود ندارد.");
}

} // namespace korvalis
