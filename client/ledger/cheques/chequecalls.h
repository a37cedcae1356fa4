#pragma once

// The server calls and named statements the cheque windows share, beside
// the data module's wrappers (client/shell/dm1_wrappers.cpp). Each raises
// with the server's message when the call fails.

#include <QString>
#include <QtGlobal>

namespace korvalis {

// A row of the cheque control log (CheckCtrl): received is true for a
// received cheque.
void InsertToCheckCtrl(int CheckID, int SanadNum, const QString &Descr, bool received, int date);
// The detail account of a party's row in a voucher: 0 for the cash account
// (Naghdi true).
int NaghdiOrAmaniCustomer(int CID, bool Naghdi);
// The party's ledger account.
int GetCustomerMoien(int CID);
// The voucher of the latest received cheque with that number (0 for none).
int GetSanadNumOfCheckIn(const QString &CheckNum);
// A cheque's entry voucher (received: CheckIn, else CheckOut); 0 for none.
int ChequeEntryVoucher(int CheckID, bool received);
// The voucher is the cheque's own: its two rows, no invoice and no other
// document on it (for an issued cheque neither a fixed asset, a write-off,
// a loan instalment nor a transfer). The server applies the same
// statement before it deletes a cheque or rewrites its voucher.
bool ChequeOwnsVoucher(int SanadNum, bool issued);

} // namespace korvalis
