/*
 * Creates, numbers and deletes the rows of the chart of accounts (groups in "Coll", ledger
 * accounts in "Moien", detail accounts in "Tafzili"), and sums the signed amounts of "AccDetail"
 * into balances and turnovers. ChartWriter reaches the database only through its Posting, so each
 * write lands in that posting's transaction. New numbers skip both rows that already exist and
 * numbers whatNames still finds, and each deletion runs requireUnnamed first. The balance
 * functions work on a PeriodDb directly, through cached statements with numbered parameters.
 */
#include "server/posting/ledger/chartaccounts.h"

#include "server/db/perioddb.h"
#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/db/statementcache.h"
#include "server/posting/masteruse.h"
#include "server/posting/posting.h"

#include <limits>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

int ComposeMoienNo(int serial, int coll)
{
    // p is the smallest power of ten above the serial, never below 100, and the group goes in
    // front of it. Serial 7 of group 10 gives p 100 and 7 + 1000 = 1007; serial 250 gives p 1000
    // and 250 + 10000 = 10250. The arithmetic is 64-bit, so an oversized result stays a true value
    // the range check can catch.
    qint64 p = 100;
    while (p <= serial)
        p *= 10;
    const qint64 number = serial + qint64(coll) * p;
    // A result above the int range, or a negative one from a negative group, becomes 0, which
    // NewMoien treats as no free number left.
    return number > std::numeric_limits<int>::max() || number < 0 ? 0 : int(number);
}

QString GetMoienName(PeriodDb &db, int moien)
{
    return queryValue(db, uR"(SELECT "MoienName" FROM "Moien" WHERE "Moien" = ?)"_s, {moien}).toString();
}

// ---- ChartWriter ------------------------------------------------------------------

ChartWriter::ChartWriter(Posting &posting) : m_posting(posting) {}

int ChartWriter::GetNextColl()
{
    PeriodDb &db = m_posting.db();
    // This is the smallest group whose successor is missing, plus one. With groups 1, 2 and 4 the
    // candidates are 2 and 4, so the result is 3; with no groups, COALESCE gives 0 + 1 = 1. The
    // loop below then climbs past existing groups it meets on the way.
    int number = queryValue(db, uR"(SELECT COALESCE(MIN("Coll"), 0) + 1 FROM "Coll"
        WHERE NOT ("Coll" + 1 IN (SELECT "Coll" FROM "Coll")))"_s)
                     .toInt();
    // Past a number that rows still name (ledger accounts or a party group
    // of a group deleted from an older book): a new group of that number
    // would take them in.
    while (queryValue(db, uR"(SELECT 1 FROM "Coll" WHERE "Coll" = ?)"_s, {number}).isValid() ||
           !whatNames(db, Named::AccountGroup, number).isEmpty())
        ++number;
    return number;
}

int ChartWriter::NewCollRecord(const QString &title, int kind, int code)
{
    // The number is chosen right before the insert, and a second call in the same posting sees
    // this row, so two groups written in one posting get different numbers.
    const int number = GetNextColl();
    runSql(m_posting.db(), uR"(INSERT INTO "Coll" ("Coll", "CollName", "Kind", "Code", "CollCode", "cvisible")
        VALUES (?, ?, ?, ?, ?, 1))"_s,
           {number, title, kind, code, QString::number(number)});
    return number;
}

int ChartWriter::NewMoien(int coll, const QString &title)
{
    PeriodDb &db = m_posting.db();
    requireNamedRow(db, u"Moien", u"Coll", coll);
    int number = 0;
    // Serials are tried from 1 upward, so the lowest usable number wins: with 1001 and 1002 taken
    // in group 10, the new account is 1003.
    for (int serial = 1;; ++serial) {
        number = ComposeMoienNo(serial, coll);
        // ComposeMoienNo returns 0 once the serial no longer fits beside the group; the search
        // then ends with a refusal naming the group.
        if (number <= 0)
            refuse(ServerMessage::NoFreeAccountNumber, {QString::number(coll)},
                   QStringLiteral("No free ledger account number in group %1").arg(coll));
        // Free, and named by no row (a ledger account deleted from an older
        // book keeps its postings; a new one of its number would take them).
        if (!queryValue(db, uR"(SELECT 1 FROM "Moien" WHERE "Moien" = ?)"_s, {number}).isValid() &&
            whatNames(db, Named::LedgerAccount, number).isEmpty())
            break;
    }
    runSql(db, uR"(INSERT INTO "Moien" ("Moien", "Coll", "MoienName", "MoienCode", "mvisible")
        VALUES (?, ?, ?, ?, 1))"_s,
           {number, coll, title, QString::number(number)});
    return number;
}

int ChartWriter::NewTitledMoien(int coll, const QString &title)
{
    // The title is compared only within this group, so the same title under another group does not
    // refuse.
    if (queryValue(m_posting.db(), uR"(SELECT 1 FROM "Moien" WHERE "Coll" = ? AND "MoienName" = ? LIMIT 1)"_s,
                   {coll, title})
            .isValid())
        refuse(SharedMessage::RowExists,
               QStringLiteral("Group %1 holds a ledger account titled \"%2\": no new account")
                   .arg(coll)
                   .arg(title));
    return NewMoien(coll, title);
}

void ChartWriter::NewTafzili(int moienNo, int tafziliNo, const QString &title, const QString &code)
{
    requireFreeTafzili(moienNo, tafziliNo);
    runSql(m_posting.db(),
           uR"(INSERT INTO "Tafzili" ("MoienNo", "TafziliNo", "TafziliName", "TafziliCode", "Tvisible")
        VALUES (?, ?, ?, ?, 1))"_s,
           {moienNo, tafziliNo, title, code});
}

void ChartWriter::requireFreeTafzili(int moienNo, int tafziliNo)
{
    // Detail numbers are unique only within a ledger account, since TafziliNo 1 may stand under
    // many accounts; that is why both numbers are tested.
    if (queryValue(m_posting.db(), uR"(SELECT 1 FROM "Tafzili" WHERE "MoienNo" = ? AND "TafziliNo" = ?)"_s,
                   {moienNo, tafziliNo})
            .isValid())
        refuse(ServerMessage::DetailAccountExists, {QString::number(tafziliNo), QString::number(moienNo)},
               QStringLiteral("Detail account %1/%2 exists already: not added again")
                   .arg(moienNo)
                   .arg(tafziliNo));
}

void ChartWriter::UpdateTafzili(int moienNo, int tafziliNo, const QString &title)
{
    // Only the title changes, keyed by the pair, and no presence or use check runs before it.
    runSql(m_posting.db(),
           uR"(UPDATE "Tafzili" SET "TafziliName" = ? WHERE "MoienNo" = ? AND "TafziliNo" = ?)"_s,
           {title, moienNo, tafziliNo});
}

void ChartWriter::DeleteTafzili(int moienNo, int tafziliNo)
{
    PeriodDb &db = m_posting.db();
    // The ledger account is passed along with the detail number, because a detail number alone
    // names no single row.
    requireUnnamed(db, Named::DetailAccount, tafziliNo, moienNo,
                   QStringLiteral("Detail account %1/%2").arg(moienNo).arg(tafziliNo));
    runSql(db, uR"(DELETE FROM "Tafzili" WHERE "MoienNo" = ? AND "TafziliNo" = ?)"_s, {moienNo, tafziliNo});
}

void ChartWriter::DeleteColl(int coll)
{
    PeriodDb &db = m_posting.db();
    // A group is named by its number alone, so the second key is 0; DeleteMoien does the same for
    // a ledger account.
    requireUnnamed(db, Named::AccountGroup, coll, 0, QStringLiteral("Account group %1").arg(coll));
    runSql(db, uR"(DELETE FROM "Coll" WHERE "Coll" = ?)"_s, {coll});
}

void ChartWriter::DeleteMoien(int moien)
{
    PeriodDb &db = m_posting.db();
    requireUnnamed(db, Named::LedgerAccount, moien, 0, QStringLiteral("Ledger account %1").arg(moien));
    runSql(db, uR"(DELETE FROM "Moien" WHERE "Moien" = ?)"_s, {moien});
}

// ---- balances ------------------------------------------------------------------------
//
// Each balance is one statement, prepared once per connection, that the
// index "AccDetail_Balance" (account, detail account, voucher, amount)
// answers without reading the voucher rows themselves: debits and credits
// come from one pass (SUM over CASE), and the voucher header is read only
// for its date.

qint64 accountBalance(PeriodDb &db, int moien, int tafzili)
{
    // Debits are stored positive and credits negative, so the plain sum is the balance. COALESCE
    // makes an account with no rows 0 rather than NULL.
    CachedStatement q(db, R"(SELECT COALESCE(SUM("Cost"), 0) FROM "AccDetail" )"
                          R"(WHERE "MoienNo" = ?1 AND "TafziliNo" = ?2)");
    q.bind(1, moien);
    q.bind(2, tafzili);
    return q.next() ? q.int64(0) : 0;
}

namespace {

// Reads {debit sum or NULL, credit sum} from a statement's one row.
DebitCredit turnoverOf(CachedStatement &q)
{
    // SUM over a CASE with no ELSE is NULL when no row matches, so debit stays empty for an
    // account with only credits. Credit is negated into a positive total: rows +500, +200 and −300
    // give debit 700 and credit 300.
    DebitCredit result;
    if (!q.next())
        return result;
    if (!q.isNull(0))
        result.debit = q.int64(0);
    result.credit = -q.int64(1);
    return result;
}

} // namespace

DebitCredit accountTurnoverTo(PeriodDb &db, int date, int moien, int tafzili)
{
    // A detail account of 0 or more filters on both numbers, while a negative one drops the detail
    // filter and covers every detail account of the ledger account. Each case keeps its own cached
    // statement and parameter list.
    if (tafzili >= 0) {
        CachedStatement q(db, R"(SELECT SUM(CASE WHEN D."Cost" > 0 THEN D."Cost" END), )"
                              R"(COALESCE(SUM(CASE WHEN D."Cost" < 0 THEN D."Cost" END), 0) )"
                              R"(FROM "AccDetail" D JOIN "Account" A ON A."SanadNum" = D."SanadNum" )"
                              R"(WHERE D."MoienNo" = ?1 AND D."TafziliNo" = ?2 AND A."Date1" <= ?3)");
        q.bind(1, moien);
        q.bind(2, tafzili);
        q.bind(3, date);
        return turnoverOf(q);
    }
    CachedStatement q(db, R"(SELECT SUM(CASE WHEN D."Cost" > 0 THEN D."Cost" END), )"
                          R"(COALESCE(SUM(CASE WHEN D."Cost" < 0 THEN D."Cost" END), 0) )"
                          R"(FROM "AccDetail" D JOIN "Account" A ON A."SanadNum" = D."SanadNum" )"
                          R"(WHERE D."MoienNo" = ?1 AND A."Date1" <= ?2)");
    q.bind(1, moien);
    q.bind(2, date);
    return turnoverOf(q);
}

DebitCredit groupTurnoverTo(PeriodDb &db, int date, int coll)
{
    // A detail row counts when its ledger account stands under the group and its voucher header is
    // dated on or before the date.
    CachedStatement q(db, R"(SELECT SUM(CASE WHEN D."Cost" > 0 THEN D."Cost" END), )"
                          R"(COALESCE(SUM(CASE WHEN D."Cost" < 0 THEN D."Cost" END), 0) )"
                          R"(FROM "Moien" M JOIN "AccDetail" D ON D."MoienNo" = M."Moien" )"
                          R"(JOIN "Account" A ON A."SanadNum" = D."SanadNum" )"
                          R"(WHERE M."Coll" = ?1 AND A."Date1" <= ?2)");
    q.bind(1, coll);
    q.bind(2, date);
    return turnoverOf(q);
}

} // namespace korvalis
