#pragma once

// The widget-free rules of the payment, receipt, transfer and cash-box
// windows: the face the transfer window takes for the arguments of Pay, the
// forecast of the new balances it asks about before posting, the order of
// the checks of the payment and receipt windows, the order of the transfer
// list and the cash box's texts.

#include <QString>
#include <QtGlobal>

namespace korvalis::payments {

// ---- the transfer window's faces -------------------------------------------------

// The arguments of TPayForm3::Pay: the destination (upper row) and the source
// (lower row), each a group, a fixed ledger account (0: chosen by the
// operator) and its detail account, their labels, the caption and whether a
// cheque may be written.
struct PayArgs
{
    int receiverColl = 0, senderColl = 0;
    int receiverMoien = 0, senderMoien = 0;
    int receiverTafzili = 0, senderTafzili = 0;
    QString toLabel, fromLabel, caption;
    bool allowCheque = false;
};

// What the window shows for a set of arguments.
struct PayFace
{
    bool destinationEnabled = true; // no fixed destination account
    bool sourceEnabled = true;      // no fixed source account
    bool fixedAccount = false;      // one of the two accounts is fixed
    bool chequePanel = false;       // cheque number and date offered
};

// The face: a fixed account's lookup is disabled; the cheque panel shows
// when cheques are allowed and the source is a bank's account (the fixed
// source account is one, `fixedSourceIsBank`, or no source is fixed and the
// source group is the banks', 40).
PayFace payFace(const PayArgs &args, bool fixedSourceIsBank);

// ---- the forecast ----------------------------------------------------------------

// One side of a transfer as the forecast sees it: whether its balance is
// announced (a cash box or bank group, 10 or 40, or a party's ledger
// account), its title, its group and its balance after the posting.
struct ForecastSide
{
    bool announced = false;
    QString title;
    int coll = 0;
    qint64 newBalance = 0;
};

// A new balance as the forecast writes it: for cash boxes and banks (groups
// 10, 40) the plain grouped number; otherwise a debit as the number and
// " بدهکار ", anything else as the absolute value and " بستانکار ".
QString forecastBalance(int coll, qint64 balance);

// The text asked before a transfer posts, to which the question "آيا اطلاعات
// ثبت شود؟" is appended: "با ثبت اين سند مانده <destination> <balance>", then,
// unless the cheque panel shows, the source ("و" on a line of its own
// between the two), then " خواهد شد." and two line ends. Empty when neither
// side is announced.
//
//     payForecast({true, "PN", 11, 1000000}, {}, false)
//         == "با ثبت اين سند مانده PN 1,000,000 بدهکار  خواهد شد.\n\n"
QString payForecast(const ForecastSide &destination, const ForecastSide &source, bool chequePanel);

// ---- the payment and receipt windows' checks -----------------------------------

// The entries of the payment window (TPayForm1) or receipt window (TGetForm1)
// that its confirmation checks, read from its controls.
struct PayEntry
{
    bool receipt = false; // TGetForm1
    qint64 amount = 0;
    // The counter-party's group lookup: its text, whether its list has rows,
    // the current row's title.
    QString collText, collCurrent;
    bool collListEmpty = true;
    // The counter-party's ledger lookup likewise.
    QString moienText, moienCurrent;
    bool moienListEmpty = true;
    int counterColl = 0; // the group of the counter-party's ledger account
    // The cash-or-bank lookup likewise.
    QString cashText, cashCurrent;
    bool cashListEmpty = true;
    bool cashIsBank = false;
    qint64 shownBalance = 0; // the balance the window shows for it
    // The cheque fields (payment window): enabled, the number, the date
    // valid.
    bool chequeEnabled = false;
    QString chequeNum;
    bool chequeDateValid = false;
};

// The first check that fails, in the windows' order.
enum class PayField
{
    None,
    Amount,     // the amount is 0 (message 3)
    Coll,       // the group (message 3)
    Moien,      // the ledger account (message 3)
    Cash,       // the cash box or bank (message 3)
    ChequeNum,  // an enabled cheque number is empty (message 3)
    ChequeDate, // an enabled cheque date is invalid (no message)
    Balance,    // payment: a cash box holds less than the amount (message 12)
    BankPayer,  // receipt: the payer is a bank's account (message 19)
};
PayField firstFailingCheck(const PayEntry &e);

// ---- the money transfer windows -----------------------------------------------

// The entries of the incoming or outgoing money transfer window that its
// confirmation checks.
struct HavalehEntry
{
    bool outgoing = false;
    bool partyListEmpty = true;
    bool dateValid = false;
    qint64 amount = 0;
    QString bankName, branch, accountText;
    // Outgoing: the cheque fields, whether the account is a bank's and the
    // balance shown for it.
    bool chequeEnabled = false;
    QString chequeNum;
    bool chequeDateValid = false;
    bool accountIsBank = false;
    qint64 shownBalance = 0;
};

enum class HavalehField
{
    None,
    Party,      // message 3
    Date,       // no message
    Amount,     // message 3
    Bank,       // message 3
    Branch,     // message 3
    Account,    // message 3
    ChequeNum,  // message 3
    ChequeDate, // no message
    Balance,    // a cash box holds less than the amount (message 12)
};
HavalehField firstFailingCheck(const HavalehEntry &e);

// ---- the transfer list -----------------------------------------------------------

// The order of the transfer list after a click on the title of a column
// (0 party, 1 amount, 2 date, then bank, branch, description): the provider's
// parameters D (by date) and C (by amount), both 0 ordering by the party's
// name; and the column highlighted afterwards (the name column for a click
// on the bank, branch or description).
struct HavalehOrder
{
    int D = 0, C = 0;
    int highlighted = 0;
};
HavalehOrder havalehOrder(int column);

} // namespace korvalis::payments
