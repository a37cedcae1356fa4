#pragma once

#include <QString>

namespace korvalis {

// The kind of document a voucher belongs to, by the first document table
// that names it (the server's VoucherOrigin probes them in the order below).
// Vouchers of documents are changed only through their documents: the
// voucher viewer, the voucher chooser and the server refuse to delete,
// correct or reverse them by hand. 0: a manual voucher, or one written by a
// transfer window.
namespace VoucherOriginCode {
inline constexpr int None = 0;
inline constexpr int Purchase = 1000;         // BuyFactor.SanadNum
inline constexpr int Sale = 1001;             // SelFactor.SanadNum
inline constexpr int PurchaseReturn = 1002;   // BuyRej.SanadNum
inline constexpr int SaleReturn = 1003;       // SelRej.SanadNum
inline constexpr int ReceivedCheque = 2000;   // CheckIn.SanadNum
inline constexpr int IssuedCheque = 2001;     // CheckOut.SanadNum
inline constexpr int Transfer = 2002;         // Havaleh.SanadNum
inline constexpr int ReceivedCleared = 2003;  // CheckIn.PSanadNum
inline constexpr int IssuedCleared = 2004;    // CheckOut.PSanadNum
inline constexpr int ReceivedSold = 2005;     // CheckIn.SelSanadNum
inline constexpr int Opening = 3000;          // Init.L1..L11 hold the number plus one
inline constexpr int SalaryPayment = 4000;    // PersPay.SanadNum
inline constexpr int SalaryPrepayment = 4001; // PrePersPay.SanadNum
} // namespace VoucherOriginCode

// The words spliced into shared message 16 for an origin code, with a blank
// on each side: " وابسته به فاكتور فروش " for 1001, " داراي وابستگي ناشناخته "
// for a code not in the list (0 included).
QString VoucherOriginText(int code);

// Shared message 16 for an origin: "اين سند", the origin's text, "مي باشد.",
// a line break (CR CR LF) and "امكان اعمال تغييرات وجود ندارد.". The server
// refuses a change of such a voucher with this text.
QString voucherOriginRefusal(int code);

} // namespace korvalis
