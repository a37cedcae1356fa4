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
// Invoices.
constexpr int NotEnoughStock = 12;        // "موجودي " + text + " كافي نيست"
constexpr int InvoiceNumberTaken = 29;    // the number asked for was taken: saved under Text
constexpr int PrintInvoiceQuestion = 41;  // "آيا فاكتور شماره " + number + " چاپ شود؟"
constexpr int NegativeStockQuestion = 67; // the row takes the stock of Text below zero: go on?
constexpr int NoUnitPriceQuestion = 87;   // no unit price: go on?
constexpr int ChequesDueIn = 99;          // "رأس چک ها  " + days + " روز ميباشد."
constexpr int CannotSaveBecause = 121;    // Text + " امکان ثبت وجود ندارد."
// Saved sales invoices and instalment sales.
constexpr int AllInstalmentsIn = 76;      // "كليه اقساط وارد شده است"
constexpr int SavePlanQuestion = 77;      // "آيا دفترچه اقساط ثبت شود؟"
constexpr int DeleteInvoiceQuestion = 80; // delete invoice Text and every document depending on it?
constexpr int InstalmentsMissing = 82;    // enter every instalment before saving
constexpr int SavedAsNumber = 120;        // "شماره رديف = " + number
// Pre-invoice registration.
constexpr int FileNotFound = 27; // "پرونده مورد نظر يافت نشد"
} // namespace ClientMessage

namespace SharedMessage {
constexpr int EnterField = 2;           // "لطفا  " + field + " را وارد نماييد. "
constexpr int OtherPartyName = 29;      // the name typed is not the party's: no save
constexpr int LeaveWindowQuestion = 58; // "آيا از  " + caption + "  خارج مي شويد؟"
constexpr int NoSuchRow = 23;           // "رديف اطلاعاتي مورد نظر وجود ندارد."
constexpr int HasRow = 25; // the row has Text: "رديف اطلاعاتي مورد نظر داراي " ...
constexpr int PlanSumDiffers = 32; // the instalments do not add up to the final amount
} // namespace SharedMessage

} // namespace korvalis
