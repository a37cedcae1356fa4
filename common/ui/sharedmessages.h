#pragma once

#include "common/core/messagenumber.h"

namespace korvalis {

// Names of the shared catalogue's codes (common/ui/catalogue.cpp) that the
// programs show through TMB::CreateError, and that the server's refusals
// name: one name a code, all of them here, in the order of the codes. The
// comment gives the entry's text or what it asks. A type of its own, so that
// neither a bare number nor a name of another catalogue compiles as a shared
// message (messageNumber() gives the number where one is keyed by it). Names
// only: the server, which has no widgets, includes it too.
enum class SharedMessage : int
{
    EnterField = 2,             // "لطفا  " + field + " را وارد نماييد. "
    Saved = 3,                  // "اطلاعات ثبت شد."
    CannotSaveData = 4,         // "امکان ثبت اطلاعات وجود ندارد"
    SaveQuestion = 5,           // question: Text, save it?
    RowExists = 6,              // the row exists already
    DeleteQuestion = 7,         // question: delete the row and what depends on it?
    VoucherHasOrigin = 16,      // "اين سند" + origin + "مي باشد." no changes
    ReversedAlready = 17,       // "سند معكوس قبلا صادر شده است"
    DeleteVoucherQuestion = 18, // question: "آيا سند شماره " + number + " حذف شود؟"
    ReverseVoucherQuestion = 19, // question: "آيا معكوس سند شماره " + number + " صادر شود؟"
    NoSuchRow = 23,              // "رديف اطلاعاتي مورد نظر وجود ندارد."
    HasRow = 25,             // the row has Text: "رديف اطلاعاتي مورد نظر داراي " ...
    ShowAgainQuestion = 26,  // question: "آيا رديف انتخاب شده باز گردانده شود؟"
    TooShort = 27,           // "طول اطلاعات بايستي بزرگتر از " + Text + " باشد."
    ChangeDateQuestion = 28, // question: every operator will use the new date
    OtherPartyName = 29,     // the name typed is not the party's: no save
    PrintQuestion = 30,      // question: print Text?
    ChequeLayoutMissing = 31,   // the layout is set in the menu item Text
    PlanSumDiffers = 32,        // the instalments do not add up to the final amount
    NoServicePurchase = 33,     // "امکان خريد خدمات وجود ندارد."
    NoAccess = 34,              // the access level does not reach the data asked for
    PartyRow = 35,              // a party: change it in the parties' window
    InsertGuideDisc = 37,       // put the accounting CD in and run the help again
    PrintDescrQuestion = 39,    // question: "آيا شرح وارد شده چاپ شود؟"
    NotBuilt = 49,              // "اين بخش در وضعيت طراحي مي باشد."
    QuitQuestion = 51,          // question: "آيا از برنامه خارج مي شويد؟"
    LeaveWindowQuestion = 58,   // question: "آيا از  " + caption + "  خارج مي شويد؟"
    AddPeriodQuestion = 60,     // question: add fiscal period Text?
    AddPeriodWarning = 61,      // question: a new period cannot be removed, add Text?
    Done = 62,                  // "عمليات با موفقيت انجام شد."
    CannotDoIt = 73,            // "امكان انجام عمليات مورد نظر وجود ندارد."
    RestoredAs = 84,            // done, the restore number: Text
    CarryBalancesQuestion = 86, // question: carry the balances to the next period?
    CannotOpenFile = 93,        // "امکان باز کردن فايل وجود ندارد"
    NoServerAnswer = 101,       // "پاسخي از سرويس دهنده دريافت نگرديد."
    BadDate = 102,              // "تاريخ را صحيح وارد نمايد"
    ReplaceFileQuestion = 106,  // question: the file exists, replace it?
    DefaultsQuestion = 114,     // question: back to the default values?
    BadFormat = 116,            // "قالب اطلاعات مورد نظر معتبر نمي باشد"
};

} // namespace korvalis
