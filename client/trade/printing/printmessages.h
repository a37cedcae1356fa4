#pragma once

// Codes of the client's message catalogue that invoice printing shows.

#include "client/shell/clientcatalogue.h"

namespace korvalis {

namespace ClientMessage {
constexpr int PrintInvoiceQuestion = 41; // "آيا فاكتور شماره " + number + " چاپ شود؟"
} // namespace ClientMessage

} // namespace korvalis
