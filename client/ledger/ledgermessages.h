#pragma once

// Codes of the client's message catalogue that the ledger windows show
// (client/shell/clientcatalogue.cpp holds the texts), and of the shared
// catalogue (common/ui/catalogue.cpp) where named so, beside the names the
// shell and the shared catalogue give already.

#include "client/shell/clientcatalogue.h"
#include "common/ui/sharedmessages.h"

namespace korvalis {

namespace ClientMessage {
constexpr int VoucherQuestion = 30; // "آيا سند وارد شده ثبت شود؟"
constexpr int Unbalanced = 31;      // debits and credits differ: no voucher
} // namespace ClientMessage

namespace SharedMessage {
constexpr int CannotSaveData = 4;         // "امکان ثبت اطلاعات وجود ندارد"
constexpr int VoucherHasOrigin = 16;      // "اين سند" + origin + "مي باشد." no changes
constexpr int ReversedAlready = 17;       // "سند معكوس قبلا صادر شده است"
constexpr int DeleteVoucherQuestion = 18; // "آيا سند شماره " + number + " حذف شود؟"
constexpr int ReverseVoucherQuestion = 19; // "آيا معكوس سند شماره " + number + " صادر شود؟"
} // namespace SharedMessage

} // namespace korvalis
