#pragma once

// Codes of the client's message catalogue (client/shell/clientcatalogue.cpp
// holds the texts) that the payment, transfer and cash-box windows show,
// beside the names the shell, the ledger and the cheque windows give.

#include "client/ledger/cheques/chequemessages.h"
#include "client/ledger/ledgermessages.h"

namespace korvalis::ClientMessage {
constexpr int NotEnoughBalance = 12; // "موجودي " + Text + " كافي نيست"
constexpr int CannotUseGroup = 19;   // "امكان استفاده از  " + Text + " وجود ندارد"
} // namespace korvalis::ClientMessage
