#pragma once

#include "common/ui/catalogue.h"

#include <QString>

namespace korvalis {

// The client's own numbered catalogue of messages and yes/no questions
// (numbered apart from the shared one: message 1 here is not message 1
// there). Windows show them by number through TMainForm::CreateError.

// The entry of a code, or null for a code without a row.
const CatalogueEntry *clientCatalogueEntry(int code);

// Shows entry `code` with the caller's text in its place, modally: a message
// returns false; a question returns true only for "بلي". A code without a
// row shows nothing and returns false.
bool ClientCreateError(int code, const QString &text = QString());

// Names of the client catalogue's codes, so that no window writes a bare
// number: one name a code, every area's in this one place, in the order of
// the codes (the shared catalogue's names: common/ui/sharedmessages.h). A
// name says the entry's text (quoted where short) or what it asks; the
// caller's text stands as Text.
namespace ClientMessage {
constexpr int CannotSave = 1;        // "امكان ثبت اطلاعات وجود ندارد"
constexpr int FillEverything = 3;    // enter every detail before saving
constexpr int SaveNamedQuestion = 4; // question: "آيا اطلاعات " + name + " ثبت شود؟"
constexpr int PartyExists = 5;       // "طرف حساب مورد نظر موجود است"
constexpr int BankAccountExists = 7; // "حساب مورد نظر قبلاً معرفي شده است"
constexpr int SaveBankQuestion = 8; // question: "آيا اطلاعات حساب " + name + " ثبت شود؟"
constexpr int ChequeExists = 10;    // question: the cheque exists already, go on?
constexpr int SaveQuestion = 11;    // question: "آيا اطلاعات ثبت شود؟"
constexpr int NotEnoughStockOrBalance = 12; // "موجودي " + Text + " كافي نيست": of an item or an account
constexpr int EndorseQuestion = 13; // question: "آيا چك شماره " + Text + " فروخته شده است؟"
constexpr int CannotEndorse = 14; // "امكان فروش چك وجود ندارد"
constexpr int ReturnQuestion = 15; // question: "آيا چك شماره " + Text + " مرجوع شده است؟"
constexpr int CannotReturn = 16;   // "امكان برگشت چك وجود ندارد"
constexpr int ClearQuestion = 17;       // question: "آيا چك انتخاب شده وصول شود؟"
constexpr int CannotClear = 18;         // "امكان وصول چك وجود ندارد"
constexpr int CannotUseGroup = 19;      // "امكان استفاده از  " + Text + " وجود ندارد"
constexpr int UnknownItemQuestion = 21; // question: the item is unknown, enter its details?
constexpr int DropInvoiceQuestion = 22; // question: "آيا اطلاعات فاكتور جاري حذف شود؟"
constexpr int RowExists = 24;           // "رديف مورد نظر هم اكنون موجود است"
constexpr int FileNotFound = 27;        // "پرونده مورد نظر يافت نشد"
constexpr int InvoiceNumberTaken = 29; // the number asked for was taken: saved under Text
constexpr int VoucherQuestion = 30;    // question: "آيا سند وارد شده ثبت شود؟"
constexpr int Unbalanced = 31;         // debits and credits differ: no voucher
constexpr int AccountNumber = 32;      // "شماره حساب = " Text
constexpr int ChangesSaved = 34;       // "تغييرات مورد نظر ثبت شد"
constexpr int DropChangesQuestion = 35; // question: "آيا كليه تغييرات انجام شده ناديده گرفته شود؟"
constexpr int SaveChangesQuestion = 36; // question: "آيا كليه تغييرات انجام شده ثبت شود؟"
constexpr int SomeChangesRefused = 37; // some pending changes could not be applied
constexpr int PrintInvoiceQuestion = 41; // question: "آيا فاكتور شماره " + number + " چاپ شود؟"
constexpr int OpeningDoneQuestion = 42;   // question: every opening step done, register the end?
constexpr int PasswordNotFound = 43;      // "كلمه عبور يافت نشد"
constexpr int OperatorExists = 44;        // the operator name exists already
constexpr int PasswordsDiffer = 45;       // the two passwords differ
constexpr int NoServer = 47;              // question: no connection, go on?
constexpr int BackUpInUse = 48;           // the program works on a backup copy
constexpr int UserAlreadyActive = 57;     // "كاربر مورد نظر هم اكنون فعال است"
constexpr int StorageExists = 60;         // the storage is listed already
constexpr int UnclearQuestion = 62;       // question: give up the clearing of cheque Text?
constexpr int OnlyClearingOperator = 63;  // only the operator who cleared it
constexpr int NegativeStockQuestion = 67; // question: the row takes the stock of Text below zero: go on?
constexpr int DeleteRowQuestion = 70;     // question: "آيا رديف انتخاب شده حذف شود؟"
constexpr int AllInstalmentsIn = 76;      // "كليه اقساط وارد شده است"
constexpr int SavePlanQuestion = 77;      // question: "آيا دفترچه اقساط ثبت شود؟"
constexpr int DeleteInvoiceQuestion = 80; // question: delete invoice Text and every document depending on it?
constexpr int CopyIntoQuestion = 81;      // question: save a copy into Text?
constexpr int InstalmentsMissing = 82;    // enter every instalment before saving
constexpr int PartyCodeExists = 85;       // "کد مورد نظر هم اکنون موجود است"
constexpr int PrintReceiptQuestion = 86;  // question: "آيا رسيد " + Text + " چاپ شود؟"
constexpr int NoUnitPriceQuestion = 87;   // question: no unit price: go on?
constexpr int NotFoundGoOnQuestion = 89; // question: Text + " مورد نظر يافت نشد" ... "آيا ادامه مي دهيد؟"
constexpr int SerialsIncompleteQuestion = 90; // question: not every serial entered: leave?
constexpr int DepositQuestion = 92;           // question: deposit the cheque with account Text?
constexpr int UndepositQuestion = 93;         // question: give up the deposit of cheque Text?
constexpr int OnlyDepositingOperator = 94;    // only the operator who deposited it
constexpr int Done = 96;                      // "عمليات مورد نظر انجام شد."
constexpr int CannotDeleteBecause = 97; // "امكان حذف رديف مورد نظربه دليل " + text + "وجودندارد."
constexpr int SameNumbers = 98;            // both numbers typed are the same
constexpr int ChequesDueIn = 99;           // "رأس چک ها  " + days + " روز ميباشد."
constexpr int CannotHideWithBalance = 110; // a balance stands: no hiding
constexpr int NextPeriodQuestion = 118;    // question: no way back once the next period is active
constexpr int NoNextPeriod = 119;          // the next fiscal period cannot be found
constexpr int SavedAsNumber = 120;         // "شماره رديف = " + number
constexpr int CannotSaveBecause = 121;     // Text + " امکان ثبت وجود ندارد."
} // namespace ClientMessage

} // namespace korvalis
