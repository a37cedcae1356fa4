#pragma once

#include "common/ui/catalogue.h"
#include "common/ui/sharedmessages.h"

#include <QString>
#include <variant>

namespace korvalis {

// The client's own numbered catalogue of messages and yes/no questions
// (numbered apart from the shared one: message 1 here is not message 1
// there). Windows show them by name through ClientCreateError.

// Names of the client catalogue's codes: one name a code, every area's in
// this one place, in the order of the codes (the shared catalogue's names:
// common/ui/sharedmessages.h). A name says the entry's text (quoted where
// short) or what it asks; the caller's text stands as Text. A type of its
// own, so that neither a bare number nor a shared message compiles as a
// client message.
enum class ClientMessage : int
{
    CannotSave = 1,               // "امكان ثبت اطلاعات وجود ندارد"
    ItemExists = 2,               // "كالاي مورد نظر موجود است": the name and model
    FillEverything = 3,           // enter every detail before saving
    SaveNamedQuestion = 4,        // question: "آيا اطلاعات " + name + " ثبت شود؟"
    PartyExists = 5,              // "طرف حساب مورد نظر موجود است"
    BankAccountExists = 7,        // "حساب مورد نظر قبلاً معرفي شده است"
    SaveBankQuestion = 8,         // question: "آيا اطلاعات حساب " + name + " ثبت شود؟"
    UnitRatioWrong = 9,           // the two units are the same: the ratio is wrong
    ChequeExists = 10,            // question: the cheque exists already, go on?
    SaveQuestion = 11,            // question: "آيا اطلاعات ثبت شود؟"
    NotEnoughStockOrBalance = 12, // "موجودي " + Text + " كافي نيست": of an item or an account
    EndorseQuestion = 13,     // question: "آيا چك شماره " + Text + " فروخته شده است؟"
    CannotEndorse = 14,       // "امكان فروش چك وجود ندارد"
    ReturnQuestion = 15,      // question: "آيا چك شماره " + Text + " مرجوع شده است؟"
    CannotReturn = 16,        // "امكان برگشت چك وجود ندارد"
    ClearQuestion = 17,       // question: "آيا چك انتخاب شده وصول شود؟"
    CannotClear = 18,         // "امكان وصول چك وجود ندارد"
    CannotUseGroup = 19,      // "امكان استفاده از  " + Text + " وجود ندارد"
    UnknownItemQuestion = 21, // question: the item is unknown, enter its details?
    DropInvoiceQuestion = 22, // question: "آيا اطلاعات فاكتور جاري حذف شود؟"
    RowExists = 24,           // "رديف مورد نظر هم اكنون موجود است"
    FileNotFound = 27,        // "پرونده مورد نظر يافت نشد"
    InvoiceNumberTaken = 29,  // the number asked for was taken: saved under Text
    VoucherQuestion = 30,     // question: "آيا سند وارد شده ثبت شود؟"
    Unbalanced = 31,          // debits and credits differ: no voucher
    AccountNumber = 32,       // "شماره حساب = " Text
    ChangesSaved = 34,        // "تغييرات مورد نظر ثبت شد"
    DropChangesQuestion = 35, // question: "آيا كليه تغييرات انجام شده ناديده گرفته شود؟"
    SaveChangesQuestion = 36,  // question: "آيا كليه تغييرات انجام شده ثبت شود؟"
    SomeChangesRefused = 37,   // some pending changes could not be applied
    PrintInvoiceQuestion = 41, // question: "آيا فاكتور شماره " + number + " چاپ شود؟"
    OpeningDoneQuestion = 42,  // question: every opening step done, register the end?
    PasswordNotFound = 43,     // "كلمه عبور يافت نشد"
    OperatorExists = 44,       // the operator name exists already
    PasswordsDiffer = 45,      // the two passwords differ
    NoServer = 47,             // question: no connection, go on?
    BackUpInUse = 48,          // the program works on a backup copy
    UserAlreadyActive = 57,    // "كاربر مورد نظر هم اكنون فعال است"
    StorageExists = 60,        // the storage is listed already
    UnclearQuestion = 62,      // question: give up the clearing of cheque Text?
    OnlyClearingOperator = 63, // only the operator who cleared it
    NegativeStockQuestion = 67, // question: the row takes the stock of Text below zero: go on?
    CodeNotFound = 69,          // "كد مورد نظر يافت نشد"
    DeleteRowQuestion = 70,     // question: "آيا رديف انتخاب شده حذف شود؟"
    AllInstalmentsIn = 76,      // "كليه اقساط وارد شده است"
    SavePlanQuestion = 77,      // question: "آيا دفترچه اقساط ثبت شود؟"
    DeleteInvoiceQuestion = 80, // question: delete invoice Text and every document depending on it?
    CopyIntoQuestion = 81,      // question: save a copy into Text?
    InstalmentsMissing = 82,    // enter every instalment before saving
    BarcodeTaken = 83,          // "بارکد مورد نظر هم اکنون موجود است"
    InvalidCode = 84,           // "کد وارد شده معتبر نمي باشد"
    PartyCodeExists = 85,       // "کد مورد نظر هم اکنون موجود است"
    PrintReceiptQuestion = 86,  // question: "آيا رسيد " + Text + " چاپ شود؟"
    NoUnitPriceQuestion = 87,   // question: no unit price: go on?
    NotFoundGoOnQuestion = 89, // question: Text + " مورد نظر يافت نشد" ... "آيا ادامه مي دهيد؟"
    SerialsIncompleteQuestion = 90, // question: not every serial entered: leave?
    DepositQuestion = 92,           // question: deposit the cheque with account Text?
    UndepositQuestion = 93,         // question: give up the deposit of cheque Text?
    OnlyDepositingOperator = 94,    // only the operator who deposited it
    BarcodeQuestion = 95,           // question: "آيا باركد " + Text + " نسبت داده شود؟"
    Done = 96,                      // "عمليات مورد نظر انجام شد."
    CannotDeleteBecause = 97, // "امكان حذف رديف مورد نظربه دليل " + text + "وجودندارد."
    SameNumbers = 98,            // both numbers typed are the same
    ChequesDueIn = 99,           // "رأس چک ها  " + days + " روز ميباشد."
    CannotHideWithBalance = 110, // a balance stands: no hiding
    NextPeriodQuestion = 118,    // question: no way back once the next period is active
    NoNextPeriod = 119,          // the next fiscal period cannot be found
    SavedAsNumber = 120,         // "شماره رديف = " + number
    CannotSaveBecause = 121,     // Text + " امکان ثبت وجود ندارد."
    ReportTooLong = 122,         // the server stopped a report past its time limit

    // Restores and operators.
    RestoreCorrectedQuestion = 123,   // question: the server's Text on a backup of this period from
                                      // before its title or dates were corrected: restore it?
    RestoredAdminPassword = 124,      // the restore brought back the administrator's password of the backup
    RestoredEmptyAdminPassword = 125, // the restore left the administrator without a password
    OperatorNeedsLevel = 126,         // choose an access level for the operator
};

// The entry of a message, or null for a number without a row.
const CatalogueEntry *clientCatalogueEntry(ClientMessage message);

// Shows `message` with the caller's text in its place, modally: a message
// returns false; a question returns true only for "بلي". A number without a
// row shows nothing and returns false.
bool ClientCreateError(ClientMessage message, const QString &text = QString());

// A message of either catalogue: what a check answers whose refusals come
// from both (the item entries: the client's 83, the shared 27).
using AnyMessage = std::variant<ClientMessage, SharedMessage>;

// Shows `message` through its own catalogue (ClientCreateError or
// TMB::CreateError).
bool AnyCreateError(AnyMessage message, const QString &text = QString());

// Its number in its own catalogue.
int messageNumber(AnyMessage message);

} // namespace korvalis
