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

// Names of the codes the shell itself uses.
namespace ClientMessage {
constexpr int CannotSave = 1;         // "امكان ثبت اطلاعات وجود ندارد"
constexpr int PasswordNotFound = 43;  // "كلمه عبور يافت نشد"
constexpr int NoServer = 47;          // question: no connection, go on?
constexpr int BackUpInUse = 48;       // the program works on a backup copy
constexpr int UserAlreadyActive = 57; // "كاربر مورد نظر هم اكنون فعال است"
} // namespace ClientMessage

} // namespace korvalis
