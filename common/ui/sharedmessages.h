#pragma once

namespace korvalis {

// Names of the shared catalogue's codes (common/ui/catalogue.cpp) that the
// programs show through TMB::CreateError, and that the server's refusals
// name, so that no caller writes a bare number: one name a code, all of them
// here, in the order of the codes. The comment gives the entry's text or what
// it asks. Names only: the server, which has no widgets, includes it too.
namespace SharedMessage {
constexpr int EnterField = 2;             // "لطفا  " + field + " را وارد نماييد. "
constexpr int Saved = 3;                  // "اطلاعات ثبت شد."
constexpr int CannotSaveData = 4;         // "امکان ثبت اطلاعات وجود ندارد"
constexpr int SaveQuestion = 5;           // question: Text, save it?
constexpr int RowExists = 6;              // the row exists already
constexpr int DeleteQuestion = 7;         // question: delete the row and what depends on it?
constexpr int VoucherHasOrigin = 16;      // "اين سند" + origin + "مي باشد." no changes
constexpr int ReversedAlready = 17;       // "سند معكوس قبلا صادر شده است"
constexpr int DeleteVoucherQuestion = 18; // question: "آيا سند شماره " + number + " حذف شود؟"
constexpr int ReverseVoucherQuestion = 19; // question: "آيا معكوس سند شماره " + number + " صادر شود؟"
constexpr int NoSuchRow = 23; // "رديف اطلاعاتي مورد نظر وجود ندارد."
constexpr int HasRow = 25;    // the row has Text: "رديف اطلاعاتي مورد نظر داراي " ...
constexpr int ChangeDateQuestion = 28;  // question: every operator will use the new date
constexpr int OtherPartyName = 29;      // the name typed is not the party's: no save
constexpr int PrintQuestion = 30;       // question: print Text?
constexpr int ChequeLayoutMissing = 31; // the layout is set in the menu item Text
constexpr int PlanSumDiffers = 32;      // the instalments do not add up to the final amount
constexpr int NoAccess = 34;            // the access level does not reach the data asked for
constexpr int PartyRow = 35;            // a party: change it in the parties' window
constexpr int InsertGuideDisc = 37;     // put the accounting CD in and run the help again
constexpr int PrintDescrQuestion = 39;  // question: "آيا شرح وارد شده چاپ شود؟"
constexpr int NotBuilt = 49;            // "اين بخش در وضعيت طراحي مي باشد."
constexpr int LeaveWindowQuestion = 58; // question: "آيا از  " + caption + "  خارج مي شويد؟"
constexpr int AddPeriodQuestion = 60;   // question: add fiscal period Text?
constexpr int AddPeriodWarning = 61;    // question: a new period cannot be removed, add Text?
constexpr int Done = 62;                // "عمليات با موفقيت انجام شد."
constexpr int CannotDoIt = 73; // "امكان انجام عمليات مورد نظر وجود ندارد."
constexpr int RestoredAs = 84; // done, the restore number: Text
constexpr int CarryBalancesQuestion = 86; // question: carry the balances to the next period?
constexpr int CannotOpenFile = 93;        // "امکان باز کردن فايل وجود ندارد"
constexpr int NoServerAnswer = 101;      // "پاسخي از سرويس دهنده دريافت نگرديد."
constexpr int BadDate = 102;             // "تاريخ را صحيح وارد نمايد"
constexpr int ReplaceFileQuestion = 106; // question: the file exists, replace it?
constexpr int DefaultsQuestion = 114;    // question: back to the default values?
constexpr int BadFormat = 116; // "قالب اطلاعات مورد نظر معتبر نمي باشد"
} // namespace SharedMessage

} // namespace korvalis
