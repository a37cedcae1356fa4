#pragma once

// Codes of the client's message catalogue (client/shell/clientcatalogue.cpp
// holds the texts) and of the shared catalogue that the cheque windows show,
// beside the names the shell and the shared catalogue give already.

#include "client/shell/clientcatalogue.h"
#include "common/ui/sharedmessages.h"

namespace korvalis {

namespace ClientMessage {
constexpr int ChequeSaveQuestion = 4; // "آيا اطلاعات " + Text + " ثبت شود؟"
constexpr int ChequeExists = 10;      // question: the cheque exists already, go on?
constexpr int EndorseQuestion = 13; // question: "آيا چك شماره " + Text + " فروخته شده است؟"
constexpr int CannotEndorse = 14; // "امكان فروش چك وجود ندارد"
constexpr int ReturnQuestion = 15; // question: "آيا چك شماره " + Text + " مرجوع شده است؟"
constexpr int CannotReturn = 16;   // "امكان برگشت چك وجود ندارد"
constexpr int ClearQuestion = 17;          // question: "آيا چك انتخاب شده وصول شود؟"
constexpr int CannotClear = 18;            // "امكان وصول چك وجود ندارد"
constexpr int UnclearQuestion = 62;        // question: give up the clearing of cheque Text?
constexpr int OnlyClearingOperator = 63;   // only the operator who cleared it
constexpr int ChequeDeleteQuestion = 70;   // question: "آيا رديف انتخاب شده حذف شود؟"
constexpr int PrintReceiptQuestion = 86;   // question: "آيا رسيد " + Text + " چاپ شود؟"
constexpr int DepositQuestion = 92;        // question: deposit the cheque with account Text?
constexpr int UndepositQuestion = 93;      // question: give up the deposit of cheque Text?
constexpr int OnlyDepositingOperator = 94; // only the operator who deposited it
constexpr int AverageDue = 99;             // the cheques' average due: Text days
} // namespace ClientMessage

namespace SharedMessage {
constexpr int PrintDescrQuestion = 39;  // question: "آيا شرح وارد شده چاپ شود؟"
constexpr int ChequeLayoutMissing = 31; // the layout is set in the menu item Text
} // namespace SharedMessage

} // namespace korvalis
