#pragma once

#include "client/shell/clientcatalogue.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace korvalis {

// The entries of the party, party-group and bank windows as plain values,
// and their checks in the order the windows make them: each check answers
// the catalogue message to show and the field to focus, or nothing.

// The kinds of party, by index (Customers.Gender).
QList<QString> partyKinds(); // "مرد", "زن", "شركت", "خنثي"

enum class PartyField
{
    None,
    Code,
    Name,
    Kind,
    Address
};

struct PartyEntry
{
    QString Code;
    QString CName;
    int Gender = -1; // index in partyKinds(); -1 when none is chosen
    QString Tel;
    QString Addr;
    QString Moarref;
    qint64 Cost = 0; // credit limit
    int CGID = 0;
};

struct PartyCheck
{
    std::optional<ClientMessage> message; // none when every check passed
    PartyField field = PartyField::None;
    explicit operator bool() const { return message.has_value(); }
};

// A new party: the code of another party (85), the name of another party
// (5), then an empty name, kind or address (3 each). The lookups are asked
// in that order and only as far as needed.
PartyCheck firstFailingNewPartyCheck(const PartyEntry &e,
                                     const std::function<bool(const QString &)> &codeExists,
                                     const std::function<bool(const QString &)> &nameExists);

// A changed party before its permanent save: an empty name, kind or
// address (3 each).
PartyCheck firstFailingSavedPartyCheck(const PartyEntry &e);

// The pop-up items that hide and show a party or bank account again, from
// its visibility and the balance of its ledger account on detail account 0:
// hiding only a visible account at a zero balance, showing only a hidden one.
struct HideShowItems
{
    bool hide = false;
    bool show = false;
};
HideShowItems hideShowItems(bool visible, qint64 balance);

// A party group as the entry panel holds it.
struct CustGroupEntry
{
    int CGID = 0;
    QString CGName;
    bool debtor = false;   // "بدهكار"; else "بستانكار"
    QString DarsadTakhfif; // discount percent as typed ("2/5" is 2.5)
};

// The group account's kind code: 11 for a debtor group, 21 for a creditor.
int custGroupCode(bool debtor);
// Shared message 2 (with the field "عنوان گروه") for an empty title, else
// none.
std::optional<SharedMessage> firstFailingCustGroupCheck(const CustGroupEntry &e);
// The discount percent as the server takes it (2.5 for "2/5", "2٫5" or
// "۲٫۵"; 0 for an empty text); none for a text that is no figure and for
// one past 100.
std::optional<double> discountPercent(const QString &typed);

enum class BankField
{
    None,
    BankName,
    ShobehName,
    ShobehNo,
    AccNum,
    Addr
};

struct BankEntry
{
    QString BankName;
    QString ShobehName;
    QString ShobehNo; // branch code as typed
    QString AccNum;
    QString Addr;
};

struct BankCheck
{
    std::optional<ClientMessage> message;
    BankField field = BankField::None;
    explicit operator bool() const { return message.has_value(); }
};

// The branch code as a whole number, read as every typed figure is
// (readNumber: "12-34", "3/5" and "۱۲/۵" are none); 0 when it reads as none,
// as 0 or beyond the 32-bit range.
int branchNumber(const QString &typed);

// A new bank account: the same bank, branch and account number exist (7, on
// the account number); then an empty bank name, empty branch name, a branch
// code that reads as no non-zero integer, an empty address (3 each).
BankCheck firstFailingNewBankCheck(const BankEntry &e, const std::function<bool()> &exists);

// A changed bank account: an empty bank name, branch name, branch code,
// account number or address (3 each, in that order).
BankCheck firstFailingBankSaveCheck(const BankEntry &e);

// The twelve cheque-layout values in the order UpdateBank takes them
// (Length, Width, Date1Top, Date1Right, Date2Top, Date2Right, Price1Top,
// Price1Right, Price2Top, Price2Right, CName1Top, CName1Right), each an
// integer as typed; nothing when one is not ("1x", "").
std::optional<QList<int>> bankLayout(const QList<QString> &typed);

} // namespace korvalis
