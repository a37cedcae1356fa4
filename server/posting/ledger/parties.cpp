#include "server/posting/ledger/parties.h"

#include "common/core/numbers.h"
#include "platform/core/asread.h"
#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/ledger/chartaccounts.h"
#include "server/posting/masteruse.h"
#include "server/posting/posting.h"

#include <QSqlQuery>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

int intValue(PeriodDb &db, const QString &sql, const QVariantList &binds)
{
    return queryValue(db, sql, binds).toInt();
}

} // namespace

// Past every number rows still name (a party or bank account deleted from
// an older book keeps its invoices and cheques, which a new one of its
// number would take over).
int GetNextCId(PeriodDb &db)
{
    return intValue(db, nextNumberSql(Named::Party, "Customers", "CID"), {});
}

int GetNextBankNo(PeriodDb &db)
{
    return intValue(db, nextNumberSql(Named::BankAccount, "Bank", "BankNo"), {});
}

int GetCustGroupColl(PeriodDb &db, int cgid)
{
    return intValue(db, uR"(SELECT "Coll" FROM "CustGroup" WHERE "CGID" = ?)"_s, {cgid});
}

int GetBankMoien(PeriodDb &db, int bankNo)
{
    return intValue(db, uR"(SELECT "Moien" FROM "Bank" WHERE "BankNo" = ?)"_s, {bankNo});
}

int GetCustomerMoien(PeriodDb &db, int cid)
{
    return intValue(db, uR"(SELECT "MoienNo" FROM "Customers" WHERE "CID" = ?)"_s, {cid});
}

qint64 CustomerCharge(PeriodDb &db, int cid)
{
    return queryValue(db, uR"(SELECT COALESCE(SUM("Cost"), 0) FROM "AccDetail" WHERE "MoienNo" = ?)"_s,
                      {GetCustomerMoien(db, cid)})
        .toLongLong();
}

qint64 CustomerChargeToFactor(PeriodDb &db, int cid, int factNum, bool includeInvoice, bool purchase)
{
    const int sanad = intValue(db,
                               purchase ? uR"(SELECT "SanadNum" FROM "BuyFactor" WHERE "FactNum" = ?)"_s
                                        : uR"(SELECT "SanadNum" FROM "SelFactor" WHERE "FactNum" = ?)"_s,
                               {factNum});
    const QString sql = includeInvoice ? uR"(SELECT COALESCE(SUM("Cost"), 0) FROM "AccDetail"
                                  WHERE "MoienNo" = ? AND "SanadNum" <= ?)"_s
                                       : uR"(SELECT COALESCE(SUM("Cost"), 0) FROM "AccDetail"
                                  WHERE "MoienNo" = ? AND "SanadNum" < ?)"_s;
    return queryValue(db, sql, {GetCustomerMoien(db, cid), sanad}).toLongLong();
}

PartyWriter::PartyWriter(Posting &posting) : m_posting(posting) {}

namespace {

// The party's row by its columns' names, as a new party and a change both
// write it; the caller adds the party's number.
template <typename Party> QList<SqlArg> partyValues(const Party &party)
{
    return {{u"CName", party.name},      {u"Gender", party.gender},    {u"TelNo", party.tel},
            {u"Address", party.address}, {u"MName", party.introducer}, {u"ValidateNo", party.credit},
            {u"Code", party.code}};
}

// Refuses (window message 121, a Persian reason) when party loaded.cid is
// no longer as a window read it: another operator changed it since.
// Compared exactly (the columns compare letters without case), an empty
// text and a missing one alike.
void requirePartyAsRead(PeriodDb &db, const PartyChange &loaded)
{
    QSqlQuery q = runSql(db, uR"(SELECT COALESCE("CName", ''), COALESCE("Gender", 0), COALESCE("TelNo", ''),
            COALESCE("Address", ''), COALESCE("MName", ''), COALESCE("ValidateNo", 0), COALESCE("Code", '')
            FROM "Customers" WHERE "CID" = ?)"_s,
                         {loaded.cid});
    q.next();
    const bool same = q.value(0).toString() == loaded.name && q.value(1).toInt() == loaded.gender &&
                      q.value(2).toString() == loaded.tel && q.value(3).toString() == loaded.address &&
                      q.value(4).toString() == loaded.introducer &&
                      q.value(5).toLongLong() == loaded.credit && q.value(6).toString() == loaded.code;
    if (!same)
        refuseAsWindowWith(WindowMessage::CannotSaveBecause,
                           u"طرف حساب شماره %1 پس از خوانده شدن توسط كاربر ديگري تغيير كرده است؛ فهرست را "
                           u"دوباره بخوانيد،"_s.arg(loaded.cid),
                           QStringLiteral("Party %1 was changed by another operator after it was read: "
                                          "nothing is saved")
                               .arg(loaded.cid));
}

// Refuses (the new-party window's message 85) a code another party than
// `cid` has, in whatever digits it was stored: "۱۰" is the code "10".
void refuseTakenCode(PeriodDb &db, const QString &code, int cid)
{
    if (queryValue(db, uR"(SELECT 1 FROM "Customers"
            WHERE "Code" IN (CodeForm(?1, 0), CodeForm(?1, 1), CodeForm(?1, 2)) AND "CID" <> ?2 LIMIT 1)"_s,
                   {code, cid})
            .isValid())
        refuseAsWindow(WindowMessage::PartyCodeExists,
                       QStringLiteral("A party with the code \"%1\" exists: nothing is saved").arg(code));
}

} // namespace

int PartyWriter::NewCustomer(const NewParty &typed)
{
    PeriodDb &db = m_posting.db();
    NewParty party = typed;
    party.code = typedCode(typed.code);
    // The window asks both before it adds; asked again here, inside the write
    // transaction, two sessions adding one name at once cannot both pass.
    refuseTakenCode(db, party.code, 0);
    if (queryValue(db, uR"(SELECT 1 FROM "Customers" WHERE "CName" = ? LIMIT 1)"_s, {party.name}).isValid())
        refuseAsWindow(WindowMessage::PartyExists,
                       QStringLiteral("A party named \"%1\" exists: no new party").arg(party.name));
    // The group as the window listed it may be gone: another operator
    // deleted it meanwhile. The party would stand under no group, its
    // account under no account group.
    requireNamedRow(db, u"Customers", u"CGID", party.group);
    const int moien = ChartWriter(m_posting).NewMoien(GetCustGroupColl(db, party.group), party.name);
    const int cid = GetNextCId(db);
    runNamedSql(
        db, uR"(INSERT INTO "Customers" ("CID", "CName", "Gender", "Address", "TelNo", "MName", "ValidateNo",
            "MoienNo", "Code", "CGID", "Cvisible")
            VALUES (:CID, :CName, :Gender, :Address, :TelNo, :MName, :ValidateNo, :MoienNo, :Code,
            :CGID, 1))"_s,
        partyValues(party) << SqlArg{u"CID", cid} << SqlArg{u"MoienNo", moien}
                           << SqlArg{u"CGID", party.group});
    return cid;
}

namespace {

// Refuses (window message 121) the change of party `cid`, which is no longer
// under that number: deleted, or given another number, by another operator
// since the window read it.
[[noreturn]] void refusePartyGone(int cid)
{
    refuseAsWindowWith(WindowMessage::CannotSaveBecause,
                       u"طرف حساب شماره %1 پس از خوانده شدن توسط كاربر ديگري حذف شده است؛ فهرست را دوباره "
                       u"بخوانيد،"_s.arg(cid),
                       QStringLiteral("Party %1 does not exist: nothing is saved").arg(cid));
}

} // namespace

void PartyWriter::UpdateCustomers(const PartyChange &typed, const PartyChange &loaded)
{
    PeriodDb &db = m_posting.db();
    PartyChange party = typed;
    party.code = typedCode(typed.code);
    if (GetCustomerMoien(db, party.cid) == 0)
        refusePartyGone(party.cid);
    PartyChange read = loaded;
    read.cid = party.cid;
    requirePartyAsRead(db, read);
    // A code changed to one another party has is refused; the code read
    // stays the party's own in whatever digits it was stored.
    if (party.code != typedCode(loaded.code))
        refuseTakenCode(db, party.code, party.cid);
    runNamedSql(db, uR"(UPDATE "Customers" SET "CName" = :CName, "Gender" = :Gender, "TelNo" = :TelNo,
            "Address" = :Address, "MName" = :MName, "ValidateNo" = :ValidateNo, "Code" = :Code
            WHERE "CID" = :CID)"_s,
                partyValues(party) << SqlArg{u"CID", party.cid});
}

void PartyWriter::SaveCustomer(const PartyChange &party, const PartyChange &loaded)
{
    UpdateCustomers(party, loaded);
    runSql(m_posting.db(), uR"(UPDATE "Moien" SET "MoienName" = ? WHERE "Moien" = ?)"_s,
           {party.name, GetCustomerMoien(m_posting.db(), party.cid)});
}

bool PartyWriter::DeleteCustomer(int cid, const PartyChange &loaded)
{
    PeriodDb &db = m_posting.db();
    const int moien = GetCustomerMoien(db, cid);
    if (moien == 0) {
        // Gone from its number: nothing left to delete, unless the party the
        // window read stands under another number now (its name is the
        // party's own), which is not deleted by the number it had.
        if (queryValue(db, uR"(SELECT 1 FROM "Customers" WHERE "CName" = ? LIMIT 1)"_s, {loaded.name})
                .isValid())
            refusePartyGone(cid);
        return false;
    }
    PartyChange read = loaded;
    read.cid = cid;
    requirePartyAsRead(db, read);
    requireUnnamed(db, Named::Party, cid, moien, QStringLiteral("Party %1").arg(cid));
    // Its detail accounts (the deposit sub-account) and its ledger account
    // go with it, each asked what names it (kept rows of a deleted invoice's
    // voucher, the voucher editor's rows), so that no row is left on an
    // account that is gone.
    ChartWriter chart(m_posting);
    QSqlQuery details = runSql(db, uR"(SELECT "TafziliNo" FROM "Tafzili" WHERE "MoienNo" = ?)"_s, {moien});
    QList<int> numbers;
    while (details.next())
        numbers << details.value(0).toInt();
    for (const int tafzili : numbers)
        chart.DeleteTafzili(moien, tafzili);
    runSql(db, uR"(DELETE FROM "Customers" WHERE "CID" = ?)"_s, {cid});
    chart.DeleteMoien(moien);
    return true;
}

int PartyWriter::DepositAccount(int cid)
{
    PeriodDb &db = m_posting.db();
    // The sub-account goes under the party's ledger account, which must be
    // in the chart.
    requireParty(db, cid);
    const int moien = GetCustomerMoien(db, cid);
    requireLedgerAccount(db, moien);
    if (!queryValue(db, uR"(SELECT 1 FROM "Tafzili" WHERE "TafziliNo" = 1 AND "MoienNo" = ?)"_s, {moien})
             .isValid())
        runSql(db, uR"(INSERT INTO "Tafzili" ("MoienNo", "TafziliNo", "TafziliName", "TafziliCode")
                       VALUES (?, 1, ?, '1'))"_s,
               {moien, kDepositTafziliName});
    return 1;
}

void PartyWriter::InsertUpdateCustGroup(int cgid, const QString &name, int code, bool remove,
                                        double discountPercent, const CustGroupRead &loaded)
{
    PeriodDb &db = m_posting.db();
    if (!loaded.name.isEmpty()) {
        QSqlQuery q = runSql(db, uR"(SELECT G."CGName", C."Code", G."DarsadTakhfif" FROM "CustGroup" G
            LEFT JOIN "Coll" C ON C."Coll" = G."Coll" WHERE G."CGID" = ?)"_s,
                             {cgid});
        if (!q.next())
            refuseAsWindowWith(
                WindowMessage::CannotSaveBecause,
                u"گروه طرف حساب %1 پس از خوانده شدن توسط كاربر ديگري حذف شده است؛ فهرست را دوباره "
                u"بخوانيد،"_s.arg(cgid),
                QStringLiteral("Party group %1 was deleted after it was read: nothing is saved").arg(cgid));
        if (q.value(0).toString() != loaded.name || q.value(1).toInt() != loaded.code ||
            q.value(2).toDouble() != loaded.discountPercent)
            refuseAsWindowWith(
                WindowMessage::CannotSaveBecause,
                u"گروه طرف حساب %1 پس از خوانده شدن توسط كاربر ديگري تغيير كرده است؛ فهرست را "
                u"دوباره بخوانيد،"_s.arg(cgid),
                QStringLiteral("Party group %1 was changed by another operator after it was read: "
                               "nothing is saved")
                    .arg(cgid));
    }
    if (remove) {
        const int coll = GetCustGroupColl(db, cgid);
        // The parties' ledger accounts stand under the group's account group;
        // removing the group would leave them under a group that is gone.
        if (coll != 0 &&
            queryValue(db, uR"(SELECT 1 FROM "Moien" WHERE "Coll" = ? LIMIT 1)"_s, {coll}).isValid())
            refuseDeleteInUse(
                u"طرف حسابهاي اين گروه در دفتر حساب دارند و گروه حذف نمي شود،"_s,
                QStringLiteral("The party group %1 cannot be deleted: ledger accounts stand under it")
                    .arg(cgid));
        requireUnnamed(db, Named::PartyGroup, cgid, 0, QStringLiteral("Party group %1").arg(cgid));
        runSql(db, uR"(DELETE FROM "CustGroup" WHERE "CGID" = ?)"_s, {cgid});
        if (coll != 0)
            ChartWriter(m_posting).DeleteColl(coll);
        return;
    }
    const bool exists =
        cgid >= 0 && queryValue(db, uR"(SELECT 1 FROM "CustGroup" WHERE "CGID" = ?)"_s, {cgid}).isValid();
    if (cgid < 0 || (!exists && !whatNames(db, Named::PartyGroup, cgid).isEmpty())) {
        // An add: the number is chosen here, under the write lock, so that
        // two windows adding at once each get their own group; above every
        // number a party still carries, so that a new group never takes in
        // the parties of one deleted from an older book.
        cgid = queryValue(db, nextNumberSql(Named::PartyGroup, "CustGroup", "CGID")).toInt();
    } else if (exists) {
        const int coll = GetCustGroupColl(db, cgid);
        runSql(db, uR"(UPDATE "CustGroup" SET "CGName" = ?, "DarsadTakhfif" = ? WHERE "CGID" = ?)"_s,
               {name, discountPercent, cgid});
        runSql(db, uR"(UPDATE "Coll" SET "CollName" = ?, "Code" = ? WHERE "Coll" = ?)"_s, {name, code, coll});
        return;
    }
    if (queryValue(db, uR"(SELECT 1 FROM "CustGroup" WHERE "CGName" = ? LIMIT 1)"_s, {name}).isValid())
        refuse(SharedMessage::RowExists,
               QStringLiteral("A party group named \"%1\" exists: no new group %2").arg(name).arg(cgid));
    const int coll = ChartWriter(m_posting).NewCollRecord(name, 0, code);
    runSql(db,
           uR"(INSERT INTO "CustGroup" ("CGID", "CGName", "Coll", "DarsadTakhfif") VALUES (?, ?, ?, ?))"_s,
           {cgid, name, coll, discountPercent});
}

int PartyWriter::NewBank(const QString &bankName, const QString &branch, int branchNo, const QString &accNum,
                         const QString &address)
{
    PeriodDb &db = m_posting.db();
    if (queryValue(db, uR"(SELECT 1 FROM "Bank" WHERE "BankName" = ? AND "ShobehName" = ? AND "AccNum" = ?
                           LIMIT 1)"_s,
                   {bankName, branch, accNum})
            .isValid())
        refuseAsWindow(WindowMessage::BankAccountExists,
                       QStringLiteral("Account %1 of %2, branch %3, exists: no new bank account")
                           .arg(accNum, bankName, branch));
    const int bankNo = GetNextBankNo(db);
    const int moien = ChartWriter(m_posting).NewMoien(kBankColl, bankName + accNum);
    runSql(db,
           uR"(INSERT INTO "Bank" ("BankNo", "BankName", "ShobehName", "ShobehNo", "AccNum", "BankAddress",
                                      "Moien", "Bvisible")
                   VALUES (?, ?, ?, ?, ?, ?, ?, 1))"_s,
           {bankNo, bankName, branch, QString::number(branchNo), accNum, address, moien});
    return bankNo;
}

namespace {

// The bank account's fields its window shows and saves, as it reads now
// (joinAsRead); none when there is no such bank account.
std::optional<QString> bankAsRead(PeriodDb &db, int bankNo)
{
    QStringList columns;
    for (const char *name : kBankAsReadTexts)
        columns << u"COALESCE(\"%1\", '')"_s.arg(QLatin1String(name));
    for (const char *name : kBankAsReadNumbers)
        columns << u"COALESCE(\"%1\", 0)"_s.arg(QLatin1String(name));
    QSqlQuery q =
        runSql(db, u"SELECT %1 FROM \"Bank\" WHERE \"BankNo\" = ?"_s.arg(columns.join(u", ")), {bankNo});
    if (!q.next())
        return std::nullopt;
    QStringList values;
    const int texts = int(std::size(kBankAsReadTexts));
    for (int i = 0; i < columns.size(); ++i)
        values << (i < texts ? q.value(i).toString() : QString::number(q.value(i).toLongLong()));
    return joinAsRead(values);
}

[[noreturn]] void refuseBankGone(int bankNo, const QString &what)
{
    refuseAsWindowWith(
        WindowMessage::CannotSaveBecause,
        u"اين حساب بانكي ديگر وجود ندارد (كاربر ديگري آن را حذف كرده است)؛ فهرست را دوباره باز كنيد،"_s,
        u"Bank account %1 does not exist: it is not %2"_s.arg(bankNo).arg(what));
}

// Refuses a change or deletion of a bank account that is gone or reads
// otherwise than the window read it.
void requireBankAsRead(PeriodDb &db, int bankNo, const QString &asRead, const QString &what)
{
    const std::optional<QString> now = bankAsRead(db, bankNo);
    if (!now)
        refuseBankGone(bankNo, what);
    if (*now != asRead)
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"اين حساب بانكي پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ فهرست را دوباره باز كنيد،"_s,
            u"Bank account %1 changed since the window read it: it is not %2; it read [%3], it reads [%4]"_s
                .arg(bankNo)
                .arg(what, asRead, *now));
}

} // namespace

void PartyWriter::UpdateBank(int bankNo, const QString &bankName, const QString &branch,
                             const QString &branchNo, const QString &accNum, const QString &address,
                             const BankLayout &l, int moienNo, const QString &asRead)
{
    PeriodDb &db = m_posting.db();
    requireBankAsRead(db, bankNo, asRead, u"changed"_s);
    // Only the bank account's own ledger account takes its new name.
    const int own = queryValue(db, uR"(SELECT "Moien" FROM "Bank" WHERE "BankNo" = ?)"_s, {bankNo}).toInt();
    if (moienNo != own)
        refuse(
            u"Ledger account %1 is not the account of bank account %2 (%3): nothing is renamed"_s.arg(moienNo)
                .arg(bankNo)
                .arg(own));
    runNamedSql(
        db, uR"(UPDATE "Bank" SET "BankName" = :BankName, "ShobehName" = :ShobehName, "ShobehNo" = :ShobehNo,
            "AccNum" = :AccNum, "BankAddress" = :BankAddress, "Length" = :Length, "Width" = :Width,
            "Date1Top" = :Date1Top, "Date1Right" = :Date1Right, "Date2Top" = :Date2Top,
            "Date2Right" = :Date2Right, "Price1Top" = :Price1Top, "Price1Right" = :Price1Right,
            "Price2Top" = :Price2Top, "Price2Right" = :Price2Right, "CName1Top" = :CName1Top,
            "CName1Right" = :CName1Right
            WHERE "BankNo" = :BankNo)"_s,
        {{u"BankName", bankName},
         {u"ShobehName", branch},
         {u"ShobehNo", branchNo},
         {u"AccNum", accNum},
         {u"BankAddress", address},
         {u"Length", l.length},
         {u"Width", l.width},
         {u"Date1Top", l.date1Top},
         {u"Date1Right", l.date1Right},
         {u"Date2Top", l.date2Top},
         {u"Date2Right", l.date2Right},
         {u"Price1Top", l.price1Top},
         {u"Price1Right", l.price1Right},
         {u"Price2Top", l.price2Top},
         {u"Price2Right", l.price2Right},
         {u"CName1Top", l.name1Top},
         {u"CName1Right", l.name1Right},
         {u"BankNo", bankNo}});
    runSql(db, uR"(UPDATE "Moien" SET "MoienName" = ? WHERE "Moien" = ?)"_s, {bankName + accNum, moienNo});
}

void PartyWriter::DeleteBank(int bankNo, const QString &asRead)
{
    PeriodDb &db = m_posting.db();
    requireBankAsRead(db, bankNo, asRead, u"deleted"_s);
    const QVariant moien = queryValue(db, uR"(SELECT "Moien" FROM "Bank" WHERE "BankNo" = ?)"_s, {bankNo});
    requireUnnamed(db, Named::BankAccount, bankNo, moien.toInt(),
                   QStringLiteral("Bank account %1").arg(bankNo));
    runSql(db, uR"(DELETE FROM "Bank" WHERE "BankNo" = ?)"_s, {bankNo});
}

} // namespace korvalis
