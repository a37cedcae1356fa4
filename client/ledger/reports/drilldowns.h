#pragma once

// What the account reports open from a row, through the window registry
// (shared message 49 while a window is not built), and the balance calls
// they share.

#include <QtGlobal>

namespace korvalis {

class ClientDataSet;
class TotalsBar;
struct TurnoverPrint;

// The sales invoice of voucher `sanad`, else its purchase invoice; with
// `cheques`, when neither exists, the received or issued cheque the voucher
// registered or cleared, as a message. Nothing when there is none.
void showInvoicesOf(int sanad, bool cheques);
// The whole voucher in the voucher viewer.
void showVoucher(int sanad);
// The turnover of one ledger account (its window's SHowReportFor).
void showTurnoverOf(int moien);
// The general ledger of one group (a window made for it and freed after).
void showGroupTurnoverOf(int coll);

// Debits and credits (credits as a positive amount) up to a date.
struct DebitCredit
{
    qint64 debit = 0, credit = 0;
};
// Of a ledger account (narrowed to a detail account when detail >= 0).
DebitCredit mandehTo(int date, int moien, int detail);
// Of every ledger account of a group.
DebitCredit collMandehTo(int date, int coll);

// "چاپ" with "فرم 1" and "فرم 2": false when cancelled, else *first tells
// whether "فرم 1" was chosen.
bool choosePrintForm(bool *first);
// What "فرم 1" of a one-account turnover prints from its dataset (the range
// and the rows) and its totals bar (Label10 to Label15); the caller sets
// the header lines and the account.
TurnoverPrint turnoverPrintOf(ClientDataSet &dataSet, const TotalsBar &totals);

} // namespace korvalis
