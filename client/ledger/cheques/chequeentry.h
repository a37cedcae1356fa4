#pragma once

// The received and issued cheque windows' rules without widgets: the modes
// as a table, the checks of a confirmation in their order, the next cheque
// number, the bank names offered and the texts the windows build.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace korvalis {

enum class ChequeDirection
{
    Received, // TCheckInForm1: a party gives the business a cheque
    Issued,   // TCheckOutForm1: the business draws a cheque on its bank account
};

enum class ChequeMode
{
    Free,       // the main menu: posted at once with its own voucher
    Opening,    // the opening checklist: posted against the opening balances
    Dependent,  // an invoice window: a pending cheque of the invoice being saved
    Correction, // the register: a received cheque's details corrected
};

// What a mode does, one row per mode and direction.
struct ChequeModeRow
{
    ChequeDirection direction;
    ChequeMode mode;
    bool clearBoxShown;  // "وصول چک هنگام صدور" offered
    bool staysOpen;      // confirming keeps the window open for the next cheque
    bool payerWritable;  // the party box can be typed in
    bool needsPartyList; // the confirmation needs a party in the party list
    bool offersLeaf;     // the cheque leaf is offered on the bank's layout
    bool offersSlip;     // client message 86 offers the printed slip
};
const ChequeModeRow &chequeMode(ChequeDirection direction, ChequeMode mode);

// The controls of a cheque window as a confirmation reads them.
struct ChequeEntry
{
    ChequeDirection direction = ChequeDirection::Received;
    ChequeMode mode = ChequeMode::Free;
    bool partyListHasRecord = false; // the data set behind the party box holds a record
    QString bankName;                // received: typed; issued: the bank list's text
    QString branch;                  // received only
    QString accNum;                  // received only
    QString checkNum;
    bool dueDateValid = false;
    qint64 amount = 0;
};

// The field a check stops at. DueDate stops without client message 3: the
// date edit has shown shared message 102 itself.
enum class ChequeField
{
    None,
    Party,
    Bank,
    Branch,
    AccNum,
    CheckNum,
    DueDate,
    Amount,
};
// The first check that fails, in the windows' order; None when all pass.
ChequeField firstFailingCheck(const ChequeEntry &entry);

// The cheque number the next cheque of a series proposes: a whole number
// raised by one and written as plain digits ("0099" gives "100"); an empty
// number gives "1". A number with letters or signs is kept as typed.
QString nextChequeNumber(const QString &number);

// The average due of the cheques entered since the last reset: the days
// from each cheque's receipt date to its due date (0 for a cheque due on or
// before it is received), weighted by its amount. The invoice windows tell
// it with client message 99 ("رأس چک ها") once their cheques are in.
// Two cheques of 1,000 due in 30 days and 3,000 due in 10 days give 15.
class ChequesDue
{
public:
    void reset();
    void add(qint64 amount, int receiptDate, int dueDate);
    // 0 before any cheque with an amount.
    double days() const;

private:
    long double m_amounts = 0;
    long double m_weighted = 0; // amount times days, summed
};

// The widest cheque number the database keeps (CheckIn/CheckOut.CheckNum).
inline constexpr int kChequeNumberWidth = 15;

// The question of client message 4 and the cheque leaf's question suffix.
QString confirmText(const QString &checkNum);

// The line printed on the back of a received cheque when shared message 39
// is answered Yes: captions and values run together, parts joined by "**".
QString descriptionLine(const QString &payerCaption, const QString &payer, const QString &dateCaption,
                        const QString &date, const QString &descrCaption, const QString &descr);

// The completing description of a clearing: its prompt, caption and kind.
inline const QString kClearingPrompt = QStringLiteral("شرح تکميلي هنگام وصول چک");
inline const QString kClearingCaption = QStringLiteral("شرح تکميلي:");
// The log text of a clearing (CheckCtrl.descr).
inline const QString kClearingLog = QStringLiteral("وصول چك");

// The bank names the received cheque window offers: the value "BankNames" of
// "Korvalis\Other" (names separated by ";"), written with the usual names
// (commonBankNames) when it is missing so that it can be edited there.
QStringList chequeBankNames();

} // namespace korvalis
