// Parties (customers and suppliers), party groups and bank accounts, and
// their balances.

#include "server/db/sql/sqlrun.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/ledger/chartaccounts.h"
#include "server/posting/ledger/parties.h"
#include "server/posting/posting.h"
#include "server/session/tkorvalis.h"

namespace korvalis {

using namespace Qt::StringLiterals;

namespace ops {
namespace {

// Qualification is not needed here because the handler is named NextCID, while the lookup it calls
// is GetNextCId.
void NextCID(TKorvalis &s, CallArgs &c)
{
    c.setResult(GetNextCId(s.db()));
}

void NewCustomer(TKorvalis &s, CallArgs &c)
{
    // Sets the answer to 0 first, so a call that stops before the last line answers 0 rather than
    // leaving the answer unset.
    c.setResult(0);
    // The argument CGID fills the group field, and Addr and Moarref fill address and introducer.
    // These names differ from the ones UpdateCustomers reads.
    const NewParty party{.name = c.text(u"CName"),
                         .gender = c.integer(u"Gender"),
                         .tel = c.text(u"Tel"),
                         .address = c.text(u"Addr"),
                         .introducer = c.text(u"Moarref"),
                         .credit = c.amount(u"Cost"),
                         .code = c.text(u"Code"),
                         .group = c.integer(u"CGID")};
    // The new party id comes from the writer and is only given back after commit, overwriting the
    // 0 set above.
    Posting p(s, c.operation());
    const int cid = PartyWriter(p).NewCustomer(party);
    p.commit();
    c.setResult(cid);
}

// A party's details as the window read them, the Loaded arguments.
PartyChange loadedParty(CallArgs &c)
{
    // CID comes from the plain argument, not a Loaded one, and the party's group is not part of
    // this snapshot. The writers compare these loaded values with the stored party to detect a
    // change by another operator.
    return PartyChange{.cid = c.integer(u"CID"),
                       .name = c.text(u"LoadedCName"),
                       .gender = c.integer(u"LoadedGender"),
                       .tel = c.text(u"LoadedTel"),
                       .address = c.text(u"LoadedAddr"),
                       .introducer = c.text(u"LoadedMoarref"),
                       .credit = c.amount(u"LoadedCost"),
                       .code = c.text(u"LoadedCode")};
}

// The party's details, over the party as the caller read it.
void UpdateCustomers(TKorvalis &s, CallArgs &c)
{
    // This handler reads the arguments Tell and Moaref, while SaveCustomer reads Tel and Moarref,
    // so each window must send the names of the operation it calls.
    const PartyChange party{.cid = c.integer(u"CID"),
                            .name = c.text(u"CName"),
                            .gender = c.integer(u"Gender"),
                            .tel = c.text(u"Tell"),
                            .address = c.text(u"Addr"),
                            .introducer = c.text(u"Moaref"),
                            .credit = c.amount(u"Cost"),
                            .code = c.text(u"Code")};
    // The snapshot is taken before the Posting opens, from the same call arguments.
    const PartyChange loaded = loadedParty(c);
    Posting p(s, c.operation());
    PartyWriter(p).UpdateCustomers(party, loaded);
    p.commit();
}

// The party's details and its ledger account's name, in one transaction,
// over the party as the window read it.
void SaveCustomer(TKorvalis &s, CallArgs &c)
{
    // The fields are the same as in UpdateCustomers, but the writer's SaveCustomer also renames
    // the party's ledger account in the same transaction.
    const PartyChange party{.cid = c.integer(u"CID"),
                            .name = c.text(u"CName"),
                            .gender = c.integer(u"Gender"),
                            .tel = c.text(u"Tel"),
                            .address = c.text(u"Addr"),
                            .introducer = c.text(u"Moarref"),
                            .credit = c.amount(u"Cost"),
                            .code = c.text(u"Code")};
    // The same Loaded arguments as UpdateCustomers, built by the shared helper.
    const PartyChange loaded = loadedParty(c);
    Posting p(s, c.operation());
    PartyWriter(p).SaveCustomer(party, loaded);
    p.commit();
}

// Refused, deleting nothing, while a document names the party or when
// another operator changed it since the window read it.
void DeleteCustomer(TKorvalis &s, CallArgs &c)
{
    // Deletion needs only the loaded snapshot and the CID, and no new values are read.
    const PartyChange loaded = loadedParty(c);
    Posting p(s, c.operation());
    PartyWriter(p).DeleteCustomer(c.integer(u"CID"), loaded);
    p.commit();
}

// The number of parties of that name (a name with a quote is found too).
void CustomerNameExist(TKorvalis &s, CallArgs &c)
{
    // The name is bound as a parameter and matched exactly. No match answers 0.
    c.setResult(
        queryValue(s.db(), uR"(SELECT COUNT(*) FROM "Customers" WHERE "CName" = ?)"_s, {c.text(u"Name1")})
            .toInt());
}

void GetCID(TKorvalis &s, CallArgs &c)
{
    // When several parties share the name, ORDER BY with LIMIT 1 picks the lowest CID. With no
    // match, the query value is invalid and toInt gives 0.
    c.setResult(queryValue(s.db(),
                           uR"(SELECT "CID" FROM "Customers" WHERE "CName" = ? ORDER BY "CID" LIMIT 1)"_s,
                           {c.text(u"CName")})
                    .toInt());
}

void GetCustomerMoien(TKorvalis &s, CallArgs &c)
{
    // Qualified because this handler has the same name as the lookup it calls.
    c.setResult(korvalis::GetCustomerMoien(s.db(), c.integer(u"CID")));
}

void CustomerCharge(TKorvalis &s, CallArgs &c)
{
    // The balance is converted to double before it is set as the answer.
    c.setResult(double(korvalis::CustomerCharge(s.db(), c.integer(u"CID"))));
}

void CustomerChargeToFactor(TKorvalis &s, CallArgs &c)
{
    // The flags F and BorSel go through unchanged, and the balance is answered as a double.
    c.setResult(double(korvalis::CustomerChargeToFactor(s.db(), c.integer(u"CID"), c.integer(u"FactNum"),
                                                        c.flag(u"F"), c.flag(u"BorSel"))));
}

// Cash parties are booked on their main account (0); others on their
// deposit sub-account (1), created on first use.
void NaghdiOrAmaniCustomer(TKorvalis &s, CallArgs &c)
{
    // A cash party answers 0 and returns before any Posting is opened, so nothing is written.
    if (c.flag(u"Naghdi")) {
        c.setOut(u"CTafziliNO", 0);
        return;
    }
    // The out value 1 is set before the posting. If the account creation below fails, the caller
    // may still see 1 already set.
    c.setOut(u"CTafziliNO", 1);
    Posting p(s, c.operation());
    PartyWriter(p).DepositAccount(c.integer(u"CID"));
    p.commit();
}

void InsertUpdateCustGroup(TKorvalis &s, CallArgs &c)
{
    // The new group values are followed by the Delete flag and then the group as loaded (name,
    // code, discount percent), which the writer compares with the stored group.
    Posting p(s, c.operation());
    PartyWriter(p).InsertUpdateCustGroup(c.integer(u"CGID"), c.text(u"CGName"), c.integer(u"Code"),
                                         c.flag(u"Delete"), c.real(u"DTakhfif"),
                                         {.name = c.text(u"LoadedCGName"),
                                          .code = c.integer(u"LoadedCode"),
                                          .discountPercent = c.real(u"LoadedDTakhfif")});
    p.commit();
}

// The number of bank accounts with that bank, branch and account number.
void BankExist(TKorvalis &s, CallArgs &c)
{
    // All three of bank name, branch name and account number must match, so a second account at
    // the same branch counts separately.
    c.setResult(queryValue(s.db(), uR"(SELECT COUNT(*) FROM "Bank"
                                       WHERE "BankName" = ? AND "ShobehName" = ? AND "AccNum" = ?)"_s,
                           {c.text(u"BankName"), c.text(u"SHobehName"), c.text(u"AccNum")})
                    .toInt());
}

void NewBank(TKorvalis &s, CallArgs &c)
{
    // As in NewCustomer, the answer is set to 0 first and replaced by the new bank number only
    // after commit.
    c.setResult(0);
    Posting p(s, c.operation());
    const int bankNo = PartyWriter(p).NewBank(c.text(u"BankName"), c.text(u"SHobehName"),
                                              c.integer(u"ShobehNo"), c.text(u"AccNum"), c.text(u"Addr"));
    p.commit();
    c.setResult(bankNo);
}

void UpdateBank(TKorvalis &s, CallArgs &c)
{
    // The cheque print layout is read from short argument names: D is the date, P the price and C
    // the name, each with a top (T) and right (R) offset.
    const BankLayout layout{.length = c.integer(u"length1"),
                            .width = c.integer(u"Width"),
                            .date1Top = c.integer(u"D1T"),
                            .date1Right = c.integer(u"D1R"),
                            .date2Top = c.integer(u"D2T"),
                            .date2Right = c.integer(u"D2R"),
                            .price1Top = c.integer(u"P1T"),
                            .price1Right = c.integer(u"P1R"),
                            .price2Top = c.integer(u"P2T"),
                            .price2Right = c.integer(u"P2R"),
                            .name1Top = c.integer(u"C1T"),
                            .name1Right = c.integer(u"C2R")};
    Posting p(s, c.operation());
    // ShobehNo is read as text here, while NewBank reads it as an integer. MoienNo and AsRead go
    // to the writer with the layout.
    PartyWriter(p).UpdateBank(c.integer(u"BankNo"), c.text(u"BankName"), c.text(u"SHobehName"),
                              c.text(u"ShobehNo"), c.text(u"AccNum"), c.text(u"Addr"), layout,
                              c.integer(u"MoienNo"), c.text(u"AsRead"));
    p.commit();
}

// Refused, deleting nothing, while vouchers or issued cheques use the bank,
// or when it changed since the window read it.
void DeleteBank(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    // Only the bank number and AsRead are needed, and the writer applies the refusals listed
    // above.
    PartyWriter(p).DeleteBank(c.integer(u"BankNo"), c.text(u"AsRead"));
    p.commit();
}

// The balance of the bank's ledger account on its main detail account.
void GetBankMojudi(TKorvalis &s, CallArgs &c)
{
    // The bank's ledger account is looked up first, then its balance is read on detail account 0
    // and answered as a double.
    const int moien = GetBankMoien(s.db(), c.integer(u"BankNo"));
    c.setResult(double(accountBalance(s.db(), moien, 0)));
}

} // namespace
} // namespace ops

// Each operation name maps to the handler with the same name. SaveCustomer and DeleteBank are
// registered last.
void registerPartiesBanks(Dispatcher &d)
{
    Registrar r(d, Area::PartiesBanks);
    r.add(u"NextCID", ops::NextCID);
    r.add(u"NewCustomer", ops::NewCustomer);
    r.add(u"UpdateCustomers", ops::UpdateCustomers);
    r.add(u"DeleteCustomer", ops::DeleteCustomer);
    r.add(u"CustomerNameExist", ops::CustomerNameExist);
    r.add(u"GetCID", ops::GetCID);
    r.add(u"GetCustomerMoien", ops::GetCustomerMoien);
    r.add(u"CustomerCharge", ops::CustomerCharge);
    r.add(u"CustomerChargeToFactor", ops::CustomerChargeToFactor);
    r.add(u"NaghdiOrAmaniCustomer", ops::NaghdiOrAmaniCustomer);
    r.add(u"InsertUpdateCustGroup", ops::InsertUpdateCustGroup);
    r.add(u"BankExist", ops::BankExist);
    r.add(u"NewBank", ops::NewBank);
    r.add(u"UpdateBank", ops::UpdateBank);
    r.add(u"GetBankMojudi", ops::GetBankMojudi);
    r.add(u"SaveCustomer", ops::SaveCustomer);
    r.add(u"DeleteBank", ops::DeleteBank);
}

} // namespace korvalis
