#pragma once

// Codes of the client's message catalogue that the master-data windows of
// trade show (client/shell/clientcatalogue.cpp holds the texts), and of the
// shared catalogue (common/ui/catalogue.cpp) where named so, beside the
// names the shell and the shared catalogue give already.

#include "client/shell/clientcatalogue.h"
#include "common/ui/sharedmessages.h"

namespace korvalis {

namespace ClientMessage {
constexpr int PartyExists = 5;       // "طرف حساب مورد نظر موجود است"
constexpr int BankAccountExists = 7; // "حساب مورد نظر قبلاً معرفي شده است"
constexpr int SaveBankQuestion = 8;  // "آيا اطلاعات حساب " + name + " ثبت شود؟"
constexpr int ChangesSaved = 34;     // "تغييرات مورد نظر ثبت شد"
constexpr int DropChangesQuestion = 35; // "آيا كليه تغييرات انجام شده ناديده گرفته شود؟"
constexpr int SaveChangesQuestion = 36; // "آيا كليه تغييرات انجام شده ثبت شود؟"
constexpr int SomeChangesRefused = 37;  // some pending changes could not be applied
constexpr int CannotDeleteBecause = 97; // "امكان حذف رديف مورد نظربه دليل " + text + "وجودندارد."
constexpr int PartyCodeExists = 85; // "کد مورد نظر هم اکنون موجود است"
// Temporary invoices and serial numbers.
constexpr int DropInvoiceQuestion = 22; // "آيا اطلاعات فاكتور جاري حذف شود؟"
constexpr int RowExists = 24;           // "رديف مورد نظر هم اكنون موجود است"
constexpr int NotFoundGoOnQuestion = 89; // Text + " مورد نظر يافت نشد" ... "آيا ادامه مي دهيد؟"
constexpr int SerialsIncompleteQuestion = 90; // not every serial entered: leave?
} // namespace ClientMessage

namespace SharedMessage {
constexpr int EnterField = 2; // "لطفا  " + field + " را وارد نماييد. "
} // namespace SharedMessage

} // namespace korvalis
