#pragma once

#include <QString>
#include <QtGlobal>

namespace korvalis {

class PeriodDb;
class Posting;

// Parties (customers and suppliers alike) and bank accounts. Each owns a
// ledger account of its own, created in the same transaction: a party's
// under the account group of its party group, a bank's under group 40.

// The ledger account group that holds the bank accounts.
inline constexpr int kBankColl = 40;
// The name and code of a party's deposit sub-account (detail account 1).
inline const QString kDepositTafziliName = QStringLiteral("اماني");

struct NewParty
{
    QString name;
    int gender = 0;
    QString tel;
    QString address;
    QString introducer; // MName: who introduced the party
    qint64 credit = 0;  // ValidateNo
    QString code;
    int group = 0; // CGID
};

struct PartyChange
{
    int cid = 0;
    QString name;
    int gender = 0;
    QString tel;
    QString address;
    QString introducer;
    qint64 credit = 0;
    QString code;
};

// A party group as a window read it: its title, its account group's code
// and its discount. An empty title: nothing was read (an add).
struct CustGroupRead
{
    QString name;
    int code = 0;
    double discountPercent = 0; // 2.5 for 2.5 %
};

struct BankLayout
{
    int length = 0, width = 0;
    int date1Top = 0, date1Right = 0, date2Top = 0, date2Right = 0;
    int price1Top = 0, price1Right = 0, price2Top = 0, price2Right = 0;
    int name1Top = 0, name1Right = 0;
};

// Lookups; a missing party, group or bank answers 0.
int GetNextCId(PeriodDb &db);                 // highest CID plus 1 (1 for none)
int GetNextBankNo(PeriodDb &db);              // highest BankNo plus 1 (1 for none)
int GetCustGroupColl(PeriodDb &db, int cgid); // the group's account group
int GetBankMoien(PeriodDb &db, int bankNo);   // the bank's ledger account
int GetCustomerMoien(PeriodDb &db, int cid);  // the party's ledger account

// A party's balance: every voucher row on its ledger account, all detail
// accounts together (debit positive).
qint64 CustomerCharge(PeriodDb &db, int cid);
// The party's balance up to one of its invoices, by voucher number: with
// `includeInvoice` the invoice's own voucher counts; `purchase` picks
// BuyFactor instead of SelFactor. An unknown invoice counts as voucher 0.
qint64 CustomerChargeToFactor(PeriodDb &db, int cid, int factNum, bool includeInvoice, bool purchase);

// The writers, inside one posting's transaction; each throws
// std::runtime_error with the reason on failure.
class PartyWriter
{
public:
    explicit PartyWriter(Posting &posting);

    // Writes the party with a new ledger account named after it under its
    // group's account group; returns its CID. Party 1 of group 3 (account
    // group 12) gets account 1201 when 1201 is free. A code or a name that
    // another party has is refused with the new-party window's message for
    // it (85, 5), the code first; the empty code is party 1's. The code is
    // saved as typedCode reads it (Latin digits), and one another party has
    // stored in Persian or Arabic-Indic digits is taken as well.
    int NewCustomer(const NewParty &typed);

    // Changes the party's details, only over the party as its caller read
    // it (`loaded`), refused as SaveCustomer below; its ledger account keeps
    // its name. A code changed to one another party has (in any digits) is
    // refused with message 85; the code is saved in Latin digits.
    void UpdateCustomers(const PartyChange &typed, const PartyChange &loaded);

    // Changes the party's details and renames its ledger account to the new
    // name: both or neither, and only over the party as the window read it
    // (`loaded`: its details when the list was read). Party 2 renamed "Reza"
    // leaves its row and its account 1201 both named "Reza". A party another
    // operator changed or deleted since it was read is refused with window
    // message 121 and a Persian reason (read the list again), writing
    // nothing, so that no one silently undoes another's change:
    //
    //     A reads party 2 (tel "021"); B saves its tel as "026";
    //     A saves its name as "Reza" with tel "021": refused, tel stays "026".
    void SaveCustomer(const PartyChange &party, const PartyChange &loaded);

    // Deletes the party, its ledger account and the detail accounts under
    // it; refused, in the words of whatNames (masteruse.h), while a row
    // names any of them, and,
    // as SaveCustomer, when another operator changed the party since the
    // window read it (`loaded`). An unknown party (deleted meanwhile) is no
    // change: answers whether a party was deleted; the party read standing
    // under another number (renumbered meanwhile) is refused as
    // SaveCustomer refuses it.
    bool DeleteCustomer(int cid, const PartyChange &loaded);

    // Detail account 1 of the party, the deposit sub-account, created on
    // first use ("اماني", code "1"); answers 1. Refused for a party not in
    // the books or on a ledger account not in the chart.
    int DepositAccount(int cid);

    // A party group: deleted (refused while ledger accounts stand under its
    // account group), renamed with its account group, or created with a new
    // account group (kind 0, carried into the next period); a new group of
    // another group's title is refused (shared message 6). A cgid below 0
    // adds a group under the next free number, chosen inside the posting
    // (the highest plus 1), so that an add never lands on an existing group;
    // an existing cgid is a change.
    // Example: with groups 1 and 2, InsertUpdateCustGroup(-1, "عمده", 11,
    // false, 10) writes group 3.
    // A change or deletion from the group window carries the group as the
    // window read it (`loaded`, a title that is not empty); another
    // operator's change or deletion since is refused with window message
    // 121 and a Persian reason (read the list again), writing nothing.
    void InsertUpdateCustGroup(int cgid, const QString &name, int code, bool remove, double discountPercent,
                               const CustGroupRead &loaded = {});

    // Writes the bank account with its ledger account under group 40, named
    // the bank's name followed directly by the account number; returns its
    // BankNo. The same bank, branch and account number listed already are
    // refused with the new-bank window's message (7).
    int NewBank(const QString &bankName, const QString &branch, int branchNo, const QString &accNum,
                const QString &address);

    // Changes the bank's details and cheque layout and renames its ledger
    // account `moienNo` to the new name followed by the account number.
    // asRead is the bank account as the window read it (joinAsRead of the
    // fields kBankAsReadTexts and kBankAsReadNumbers, platform/core/asread.h,
    // its ledger account among them): a bank account that reads otherwise
    // now, or is gone, is refused with window message 121 and the Persian
    // reason (open the list again), writing nothing.
    void UpdateBank(int bankNo, const QString &bankName, const QString &branch, const QString &branchNo,
                    const QString &accNum, const QString &address, const BankLayout &layout, int moienNo,
                    const QString &asRead);

    // Deletes the bank account row while no document names it (whatNames,
    // masteruse.h: voucher rows on its ledger account, its issued cheques,
    // received cheques deposited to it); the ledger account stays in the
    // chart. Refused otherwise with the document named, deleting nothing:
    // clearing a cheque posts to the bank's account. asRead as for
    // UpdateBank: a bank account another operator changed or deleted since
    // the window read it is refused the same way.
    void DeleteBank(int bankNo, const QString &asRead);

private:
    Posting &m_posting;
};

} // namespace korvalis
