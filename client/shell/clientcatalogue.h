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
// number (the shared catalogue's names: common/ui/sharedmessages.h).
namespace ClientMessage {
constexpr int CannotSave = 1;              // "امكان ثبت اطلاعات وجود ندارد"
constexpr int FillEverything = 3;          // enter every detail before saving
constexpr int SaveNamedQuestion = 4;       // question: "آيا اطلاعات " + name + " ثبت شود؟"
constexpr int SaveQuestion = 11;           // question: "آيا اطلاعات ثبت شود؟"
constexpr int AccountNumber = 32;          // "شماره حساب = " Text
constexpr int OpeningDoneQuestion = 42;    // question: every opening step done, register the end?
constexpr int PasswordNotFound = 43;       // "كلمه عبور يافت نشد"
constexpr int OperatorExists = 44;         // the operator name exists already
constexpr int PasswordsDiffer = 45;        // the two passwords differ
constexpr int NoServer = 47;               // question: no connection, go on?
constexpr int BackUpInUse = 48;            // the program works on a backup copy
constexpr int UserAlreadyActive = 57;      // "كاربر مورد نظر هم اكنون فعال است"
constexpr int StorageExists = 60;          // the storage is listed already
constexpr int DeleteRowQuestion = 70;      // question: "آيا رديف انتخاب شده حذف شود؟"
constexpr int CopyIntoQuestion = 81;       // question: save a copy into Text?
constexpr int Done = 96;                   // "عمليات مورد نظر انجام شد."
constexpr int SameNumbers = 98;            // both numbers typed are the same
constexpr int CannotHideWithBalance = 110; // a balance stands: no hiding
constexpr int NextPeriodQuestion = 118;    // question: no way back once the next period is active
constexpr int NoNextPeriod = 119;          // the next fiscal period cannot be found
} // namespace ClientMessage

} // namespace korvalis
