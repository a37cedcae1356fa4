// What the year end carries besides the balances and the stock: the
// operators and their levels, the detail accounts the carried rows name, and
// the open cheques, each noted in the next period (YearEndCarried) so that a
// later run can tell what the next period changed since.

#include "common/core/errorlog.h"
#include "common/core/password.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/cheques/cheques.h"
#include "server/posting/periodlink.h"
#include "server/posting/yearend/yearend.h"
#include "server/session/menurights.h"
#include "server/session/serverstate.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace korvalis {

using namespace Qt::StringLiterals;

// Runs the statement once and reads every row into memory, each as its columns in select order; a
// statement that yields no rows gives an empty list. The whole result is held before the caller
// sees it, so the caller may write on the same connection while walking the rows.
QList<QVariantList> yearEndRows(PeriodDb &db, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = runSql(db, sql, binds);
    QList<QVariantList> rows;
    // The record is taken once: each call copies every column of the row.
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row.append(q.value(i));
        rows.append(row);
    }
    return rows;
}

namespace {

// Whether a stored password is the empty one (operator 1 of a template
// without FirstAdminPassword): a login with no password passes. A row
// without a stored form at all never logs in, and is no empty password.
bool isEmptyPassword(const QVariant &stored)
{
    return VerifyPassword1(QString(), QString(), stored.toString());
}

} // namespace

// The key ("What", "ID") allows one note per kind and per id in `to`, so a repeated carry
// overwrites its note rather than adding one. "FromID" keeps the closing period's id of what was
// carried, and the index serves lookups by that origin. The IF NOT EXISTS clauses let every step
// call this again without harm.
void ensureCarriedNotes(PeriodDb &to)
{
    runSql(to, uR"(CREATE TABLE IF NOT EXISTS "YearEndCarried" (
        "What" TEXT NOT NULL, "ID" INTEGER NOT NULL, "FromID" INTEGER NOT NULL DEFAULT 0,
        "AsCarried" TEXT NOT NULL DEFAULT '', PRIMARY KEY ("What", "ID")))"_s);
    runSql(to,
           uR"(CREATE INDEX IF NOT EXISTS "YearEndCarriedFrom" ON "YearEndCarried" ("What", "FromID"))"_s);
}

namespace {

// A digest of values as carried: it tells a later change of them, and keeps
// no password hash readable in the note.
QString digestOf(const QVariantList &values)
{
    // Each value is followed by the 0x1f byte, so ("ab", "c") and ("a", "bc") hash apart. A null
    // value is hashed as the single byte 0x01, while an empty string adds no bytes, so null and ""
    // also differ. The result is 64 hex characters.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QVariant &v : values) {
        hash.addData(v.isNull() ? QByteArrayView("\x01") : QByteArrayView(v.toString().toUtf8()));
        hash.addData(QByteArrayView("\x1f", 1));
    }
    return QString::fromLatin1(hash.result().toHex());
}

// The level's name and its two rights columns come first, then its storages prefixed "S" and its
// ledger accounts prefixed "M". Each list is sorted, so the same rights give the same digest
// whatever order the rows were written in, and the prefixes keep storage 5 apart from ledger
// account 5. A level with no rows still gives a digest, that of an empty list.
QString levelDigest(PeriodDb &db, const QVariant &id)
{
    QVariantList values;
    for (const QVariantList &row : yearEndRows(
             db, uR"(SELECT "AccessName", "Access1", "Access2" FROM "AccessLevel" WHERE "AccessLevel" = ?)"_s,
             {id}))
        values += row;
    for (const QVariantList &row : yearEndRows(
             db, uR"(SELECT 'S' || "StorageNo" FROM "StorageAccess" WHERE "AccessLevel" = ? ORDER BY 1)"_s,
             {id}))
        values += row;
    for (const QVariantList &row : yearEndRows(
             db, uR"(SELECT 'M' || "Moien" FROM "MoienAccess" WHERE "AccessLevel" = ? ORDER BY 1)"_s, {id}))
        values += row;
    return digestOf(values);
}

// There is no note when the query yields no value. Because "AsCarried" is NOT NULL, a note always
// has a string, possibly an empty one.
std::optional<QString> carriedNote(PeriodDb &to, const QString &what, const QVariant &id)
{
    const QVariant v = queryValue(
        to, uR"(SELECT "AsCarried" FROM "YearEndCarried" WHERE "What" = ? AND "ID" = ?)"_s, {what, id});
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// INSERT OR REPLACE on the ("What", "ID") key makes a repeated carry rewrite the note, both its
// origin and its as-carried text.
void noteCarried(PeriodDb &to, const QString &what, const QVariant &id, const QVariant &fromId,
                 const QString &asCarried)
{
    runSql(to, uR"(INSERT OR REPLACE INTO "YearEndCarried" ("What", "ID", "FromID", "AsCarried")
                   VALUES (?, ?, ?, ?))"_s,
           {what, id, fromId, asCarried});
}

const QString kOperatorNote = u"Operator"_s;
const QString kLevelNote = u"AccessLevel"_s;

} // namespace

// Levels are carried before operators, so an operator written below names a level that `to`
// already holds whenever `from` has that level. Everything runs on `to`'s connection inside the
// caller's transaction.
void carryOperators(PeriodDb &from, PeriodDb &to, OperatorCarry how)
{
    ensureCarriedNotes(to);
    const bool replace = how == OperatorCarry::Replace;
    const bool refresh = how == OperatorCarry::Refresh;
    // "Held" means the statement gives back a value, that is, a matching row exists in `to`.
    const auto held = [&to](const QString &sql, const QVariantList &binds) {
        return queryValue(to, sql, binds).isValid();
    };
    // Whether `to` still holds what was carried into it, unchanged by its
    // own operators.
    const auto unchangedSince = [&to](const QString &what, const QVariant &id, const QString &now) {
        const std::optional<QString> note = carriedNote(to, what, id);
        return note && *note == now;
    };
    for (const QVariantList &level : yearEndRows(
             from, uR"(SELECT "AccessLevel", "AccessName", "Access1", "Access2" FROM "AccessLevel")"_s)) {
        const QVariant id = level.at(0);
        // In AddMissing a level `to` already holds is always skipped. In Refresh it is rewritten
        // only when its digest in `to` still equals the note: a note of D1 with D1 now means it is
        // overwritten, while an edit in `to` (D2) or a level with no note keeps `to`'s version. In
        // Replace no level is ever skipped.
        if (!replace && held(uR"(SELECT 1 FROM "AccessLevel" WHERE "AccessLevel" = ?)"_s, {id}) &&
            !(refresh && unchangedSince(kLevelNote, id, levelDigest(to, id))))
            continue;
        // With Replace or Refresh, INSERT OR REPLACE puts this row in place of `to`'s level of the
        // same number.
        runSql(to,
               uR"(INSERT OR REPLACE INTO "AccessLevel" ("AccessLevel", "AccessName", "Access1", "Access2")
                       VALUES (?, ?, ?, ?))"_s,
               {id, boundValue(level.at(1)), boundValue(level.at(2)), boundValue(level.at(3))});
        // The level's rights come with it, and only with it.
        for (const auto &[table, column] :
             {std::pair{u"StorageAccess"_s, u"StorageNo"_s}, std::pair{u"MoienAccess"_s, u"Moien"_s}}) {
            // `to`'s rights for this level are cleared first, so a right that `from` no longer
            // grants does not survive the carry.
            runSql(to, uR"(DELETE FROM "%1" WHERE "AccessLevel" = ?)"_s.arg(table), {id});
            for (const QVariantList &right : yearEndRows(
                     from, uR"(SELECT "%2" FROM "%1" WHERE "AccessLevel" = ?)"_s.arg(table, column), {id}))
                runSql(
                    to,
                    uR"(INSERT OR IGNORE INTO "%1" ("AccessLevel", "%2") VALUES (?, ?))"_s.arg(table, column),
                    {id, right.at(0)});
        }
        // The digest is read back from `to` after the writes, so it matches what unchangedSince
        // will compute on a later Refresh.
        noteCarried(to, kLevelNote, id, id, levelDigest(to, id));
    }
    const periodlink::CarriedMasters masters(to);
    // Operators are read in UserID order. When two operators of `from` share a user name that
    // differs only in case, the lower UserID is inserted first, and the name check below then
    // leaves the higher one out.
    for (const QVariantList &op : yearEndRows(from, uR"(SELECT "UserID", "NicName", "Password", "FirstName",
            "LastName", "Gender", "AccessLevel", "LastHesab", "LastTafzili" FROM "Operators" ORDER BY "UserID")"_s)) {
        const QVariant id = op.at(0);
        const bool administrator = id.toInt() == AdministratorUserId;
        QSqlQuery there =
            runSql(to, uR"(SELECT "Password", "AccessLevel" FROM "Operators" WHERE "UserID" = ?)"_s, {id});
        const bool exists = there.next();
        const QVariant heldPassword = exists ? there.value(0) : QVariant();
        const QVariant heldLevel = exists ? there.value(1) : QVariant();
        // The read is finished before the writes that follow on the same connection.
        there.finish();
        QVariant password = op.at(2);
        // An operator `to` already holds is never inserted again in AddMissing or Refresh; at most
        // one of the two updates below touches it.
        if (exists && !replace) {
            // This path is taken only when `to`'s password and level still digest to the note.
            // Both then take `from`'s values, except that operator 1 keeps a set password of `to`
            // against an empty one in `from`.
            if (refresh && unchangedSince(kOperatorNote, id, digestOf({heldPassword, heldLevel}))) {
                if (administrator && isEmptyPassword(password) && !isEmptyPassword(heldPassword))
                    password = heldPassword;
                runSql(to,
                       uR"(UPDATE "Operators" SET "Password" = ?, "AccessLevel" = ? WHERE "UserID" = ?)"_s,
                       {password, op.at(6), id});
                noteCarried(to, kOperatorNote, id, id, digestOf({password, op.at(6)}));
            } else if (administrator && isEmptyPassword(heldPassword) && !isEmptyPassword(password)) {
                runSql(to, uR"(UPDATE "Operators" SET "Password" = ? WHERE "UserID" = ?)"_s, {password, id});
                noteCarried(to, kOperatorNote, id, id, digestOf({password, heldLevel}));
            }
            continue;
        }
        // The user-name check ignores case and excludes the operator's own UserID, so with Replace
        // a template operator of the same id does not block the carry.
        if (held(uR"(SELECT 1 FROM "Operators" WHERE "NicName" = ? COLLATE NOCASE AND "UserID" <> ?)"_s,
                 {boundValue(op.at(1)), id})) {
            AddException(
                QStringLiteral("Operator %1 (\"%2\") not carried: another operator of %3 has that name")
                    .arg(id.toString(), op.at(1).toString(), to.path()));
            continue;
        }
        // This applies only with Replace, the one mode that reaches here with `exists` true. A set
        // template password of operator 1 survives an empty one in `from`.
        if (exists && administrator && isEmptyPassword(password) && !isEmptyPassword(heldPassword))
            password = heldPassword;
        // The operator keeps the cash box the closing period gives it, under
        // its numbers in the next period.
        const int box = op.at(7).toInt() > 0 ? masters.ledger(op.at(7).toInt()) : FixedMoien::CashBox;
        int boxDetail = op.at(7).toInt() > 0 ? op.at(8).toInt() : 0;
        // The detail account is remapped only when it is non-zero and the mapping gives a positive
        // number; otherwise it keeps `from`'s number.
        if (const int carried = masters.detail(box, boxDetail); boxDetail != 0 && carried > 0)
            boxDetail = carried;
        // The row is written as if never connected, with ConnectTime NULL, an empty message and
        // the main storage. A null Gender is stored as 0. With Replace this row overwrites the
        // template's operator of the same UserID.
        runSql(to, uR"(INSERT OR REPLACE INTO "Operators" ("UserID", "NicName", "Password", "FirstName",
                       "LastName", "Gender", "AccessLevel", "LastStorage", "LastHesab", "LastTafzili",
                       "Connected", "ConnectTime", "UseMessage") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, NULL, ''))"_s,
               {id, boundValue(op.at(1)), password, boundValue(op.at(3)), boundValue(op.at(4)),
                op.at(5).isNull() ? QVariant(0) : op.at(5), op.at(6), MainStorage, box, boxDetail});
        // The note digests the password and level as written, which is what a later Refresh
        // compares against.
        noteCarried(to, kOperatorNote, id, id, digestOf({password, op.at(6)}));
    }
}

// Each pair is carried at most once, so that a pair named by several rows never reaches the INSERT
// twice for the same ledger and target number.
void YearEndTransfer::carryDetailAccounts(const QList<std::pair<int, int>> &pairs)
{
    const periodlink::CarriedMasters masters(m_next);
    QSet<std::pair<int, int>> done;
    for (const auto &[moien, tafzili] : pairs) {
        if (done.contains({moien, tafzili}))
            continue;
        done.insert({moien, tafzili});
        const QList<QVariantList> there =
            yearEndRows(m_active, uR"(SELECT "TafziliName", "TafziliCode", "Tvisible" FROM "Tafzili"
                                  WHERE "MoienNo" = ? AND "TafziliNo" = ?)"_s,
                        {moien, tafzili});
        // A pair the closing period's chart lacks (an item group, or broken
        // books) is judged by the books' rules in the next period.
        if (there.isEmpty())
            continue;
        const QVariantList &own = there.first();
        // The ledger account number is mapped into the next period; the closing period's number
        // stays in `moien` for the lookups below.
        const int ledger = masters.ledger(moien);
        const QString held =
            uR"(SELECT "TafziliName" FROM "Tafzili" WHERE "MoienNo" = ? AND "TafziliNo" = ?)"_s;
        // Carried before (under its own number or another): it stays the one
        // it was carried as, named as carriedName says.
        const int noted = masters.detail(ledger, tafzili);
        int target = noted > 0 ? noted : tafzili;
        const QList<QVariantList> next = yearEndRows(m_next, held, {ledger, target});
        // When `target` already holds a row in the next period, and either it was carried before
        // or sameDetail takes it for the same account, only its name may change. An empty name
        // from carriedName leaves it as it is.
        if (!next.isEmpty() &&
            (noted > 0 || periodlink::sameDetail(m_next, ledger, target, next.first().at(0).toString(),
                                                 own.at(0).toString()))) {
            const QString name = periodlink::carriedName(m_next, periodlink::detailNote(ledger), target,
                                                         next.first().at(0).toString(), own.at(0).toString(),
                                                         u"حساب تفصيلي %1/%2"_s.arg(ledger).arg(target));
            if (!name.isEmpty())
                runSql(m_next,
                       uR"(UPDATE "Tafzili" SET "TafziliName" = ? WHERE "MoienNo" = ? AND "TafziliNo" = ?)"_s,
                       {name, ledger, target});
            continue;
        }
        // New to the next period: under its own number where that is free
        // there; where the next period gave it to a detail account of its
        // own, under the next number free in both periods.
        if (!next.isEmpty()) {
            target =
                queryValue(m_next, uR"(SELECT MAX(N) + 1 FROM (SELECT MAX("TafziliNo") AS N FROM "Tafzili"
                                        WHERE "MoienNo" = ? UNION ALL SELECT MAX("TafziliNo") FROM "AccDetail"
                                        WHERE "MoienNo" = ?))"_s,
                           {ledger, ledger})
                    .toInt();
            target = qMax(target, queryValue(m_active, uR"(SELECT COALESCE(MAX("TafziliNo"), 0) + 1 FROM
                                                           "Tafzili" WHERE "MoienNo" = ?)"_s,
                                             {moien})
                                      .toInt());
            AddException(QStringLiteral("Detail account %1/%2 of %3 is carried into %4 as %5/%6: the number "
                                        "is another's there")
                             .arg(moien)
                             .arg(tafzili)
                             .arg(m_active.path(), m_next.path())
                             .arg(ledger)
                             .arg(target));
        }
        // TafziliCode is kept only when the number is unchanged; under a new number the code is
        // that number as text. A null Tvisible is stored as 0.
        runSql(m_next, uR"(INSERT INTO "Tafzili" ("MoienNo", "TafziliNo", "TafziliName", "TafziliCode",
                           "Tvisible") VALUES (?, ?, ?, ?, ?))"_s,
               {ledger, target, boundValue(own.at(0)),
                target == tafzili ? boundValue(own.at(1)) : QVariant(QString::number(target)),
                own.at(2).isNull() ? QVariant(0) : own.at(2)});
        // The new number is recorded against the old one, so a later run finds it through
        // masters.detail and keeps it on the same account.
        periodlink::noteCarriedDetail(m_next, ledger, target, tafzili, own.at(0).toString());
    }
}

namespace {

// One table of cheques as the year end carries it: the columns copied from
// the closing period, in order; the carried row's vouchers are voucher 1.
struct ChequeTable
{
    QString table;
    bool issued;
    // These are in the order of the SELECT, the UPDATE assignments and the INSERT placeholders, so
    // each value binds to its own column. "CMoien" precedes "CTafzili", which lets the detail
    // mapping read the ledger account already mapped.
    QStringList columns;
};

// The list is built on first call and then shared by every call.
const QList<ChequeTable> &chequeTables()
{
    static const QList<ChequeTable> tables = {
        {u"CheckOut"_s,
         true,
         {u"BankNo"_s, u"Cost"_s, u"PDate"_s, u"CheckNum"_s, u"PassDate"_s, u"Date1"_s, u"CMoien"_s,
          u"CTafzili"_s, u"Descr"_s, u"State"_s}},
        {u"CheckIn"_s,
         false,
         {u"CID"_s, u"BankName"_s, u"ShobehName"_s, u"CheckNum"_s, u"AccNum"_s, u"Cost"_s, u"PDate"_s,
          u"PassDate"_s, u"Date1"_s, u"State"_s, u"Descr"_s, u"SelCID"_s, u"BHesabNo"_s}},
    };
    return tables;
}

// This is the voucher the carried cheques are placed under. The UPDATE and INSERT strings below
// write 1 themselves, so this value and those strings must agree.
constexpr int kCarryOpeningVoucher = 1;

} // namespace

// Each table is handled in three passes. First the cheques open now in the closing period are read
// with their numbers mapped. Then each noted cheque is refreshed, kept, removed or refused.
// Finally unnoted rows under voucher 1 are cleared and the open cheques not yet carried are
// inserted.
void YearEndTransfer::carryCheques()
{
    ensureCarriedNotes(m_next);
    const periodlink::CarriedMasters masters(m_next);
    for (const ChequeTable &t : chequeTables()) {
        const QString what = t.table;
        const qsizetype stateAt = t.columns.indexOf(u"State"_s);
        const qsizetype costAt = t.columns.indexOf(u"Cost"_s);
        const qsizetype numberAt = t.columns.indexOf(u"CheckNum"_s);
        // The cheques open in the closing period now, by their number there.
        // Their parties and ledger accounts under their numbers in the next
        // period.
        QList<qint64> order;
        QHash<qint64, QVariantList> open;
        for (const QVariantList &row :
             yearEndRows(m_active, uR"(SELECT "CheckID", "%1" FROM "%2" WHERE "State" = 0 OR "State" = -1
                                     ORDER BY "CheckID")"_s.arg(t.columns.join(u"\", \""_s), t.table))) {
            order.append(row.at(0).toLongLong());
            // The CheckID is dropped, so the values line up with t.columns and with the binds of
            // the update and insert.
            QVariantList values = row.mid(1);
            for (qsizetype i = 0; i < t.columns.size(); ++i) {
                const QString &column = t.columns.at(i);
                if (values.at(i).isNull())
                    continue;
                if (column == u"CID"_s || column == u"SelCID"_s)
                    values[i] = masters.party(values.at(i).toInt());
                else if (column == u"BankNo"_s)
                    values[i] = masters.bank(values.at(i).toInt());
                else if (column == u"CMoien"_s || column == u"BHesabNo"_s)
                    values[i] = masters.ledger(values.at(i).toInt());
                else if (column == u"CTafzili"_s && values.at(i).toInt() != 0) {
                    // The payee's detail account, under its ledger account
                    // (mapped above) in the next period.
                    const int carried = masters.detail(values.at(t.columns.indexOf(u"CMoien"_s)).toInt(),
                                                       values.at(i).toInt());
                    // Only a positive mapped number replaces the payee's detail account; otherwise
                    // it stays as the closing period numbers it.
                    if (carried > 0)
                        values[i] = carried;
                }
            }
            open.insert(row.at(0).toLongLong(), values);
        }
        QStringList assignments;
        for (const QString &c : t.columns)
            assignments.append(u"\"%1\" = ?"_s.arg(c));
        // The binds are every column in order and then the CheckID. The row's vouchers become
        // voucher 1, and a received cheque's SelSanadNum is set to 0.
        assignments.append(u"\"SanadNum\" = 1, \"PSanadNum\" = 1"_s);
        if (!t.issued)
            assignments.append(u"\"SelSanadNum\" = 0"_s);
        const QString update =
            uR"(UPDATE "%1" SET %2 WHERE "CheckID" = ?)"_s.arg(t.table, assignments.join(u", "_s));

        // These are closing-period CheckIDs already present in the next period; the insert pass
        // skips them.
        QSet<qint64> carried;
        for (const QVariantList &note : yearEndRows(
                 m_next, uR"(SELECT "ID", "FromID", "AsCarried" FROM "YearEndCarried" WHERE "What" = ?)"_s,
                 {what})) {
            const qint64 id = note.at(0).toLongLong();
            const qint64 from = note.at(1).toLongLong();
            const QString asCarried = note.at(2).toString();
            // For issued cheques the constant 0 stands in the third column, so cur.at(2) exists
            // for both tables.
            const QList<QVariantList> now = yearEndRows(
                m_next,
                uR"(SELECT "State", "PSanadNum", %1, "SanadNum", "CheckNum" FROM "%2" WHERE "CheckID" = ?)"_s
                    .arg(t.issued ? u"0"_s : u"\"SelSanadNum\""_s, t.table),
                {id});
            // When the noted row is gone or no longer under voucher 1, only the note is dropped.
            // The cheque is not counted as carried.
            if (now.isEmpty() || now.first().at(3).toInt() != kCarryOpeningVoucher) {
                runSql(m_next, uR"(DELETE FROM "YearEndCarried" WHERE "What" = ? AND "ID" = ?)"_s,
                       {what, id});
                continue;
            }
            const QVariantList &cur = now.first();
            // A cheque that moved in the next period has a voucher there of
            // its own, or another state than it was carried in.
            const bool moved = periodlink::carriedChequeMoved(cur.at(0), cur.at(1), cur.at(2), asCarried);
            const auto it = open.constFind(from);
            if (!moved) {
                // A cheque unmoved in the next period but no longer open in the closing period is
                // removed, together with its note.
                if (it == open.constEnd()) {
                    runSql(m_next, uR"(DELETE FROM "%1" WHERE "CheckID" = ?)"_s.arg(t.table), {id});
                    runSql(m_next, uR"(DELETE FROM "YearEndCarried" WHERE "What" = ? AND "ID" = ?)"_s,
                           {what, id});
                    continue;
                }
                QVariantList binds;
                for (const QVariant &v : *it)
                    binds.append(boundValue(v));
                binds.append(id);
                // An unmoved cheque still open takes the closing period's current values, and its
                // note is rewritten with the new state and amount.
                runSql(m_next, update, binds);
                noteCarried(m_next, what, id, from,
                            periodlink::chequeAsCarried(it->at(stateAt), it->at(costAt)));
                carried.insert(from);
                continue;
            }
            // One carried from a cheque a restore of the closing period
            // took away: what moved stays as the next period has it.
            if (from <= 0)
                continue;
            // What moved stays as the next period has it, as long as the
            // closing period still has the cheque open as it was carried.
            if (it != open.constEnd() &&
                periodlink::chequeAsCarried(it->at(stateAt), it->at(costAt)) == asCarried) {
                carried.insert(from);
                continue;
            }
            const QString number = cur.at(4).toString();
            refuseAsWindowWith(
                WindowMessage::CannotSaveBecause,
                (t.issued
                     ? u"چك پرداختي شماره %1 در دوره بعد گردش دارد و در اين دوره پس از انتقال تغيير كرده است،"_s
                     : u"چك دريافتي شماره %1 در دوره بعد گردش دارد و در اين دوره پس از انتقال تغيير كرده است،"_s)
                    .arg(number),
                QStringLiteral("%1 %2 (number %3) moved in %4 after it was carried as [%5], and %6 no longer "
                               "has it open so")
                    .arg(t.table)
                    .arg(id)
                    .arg(number, m_next.path(), asCarried, m_active.path()));
        }
        // Cheques an earlier version carried, without a note, go as they
        // always went.
        runSql(m_next, uR"(DELETE FROM "%1" WHERE "SanadNum" = ? AND "CheckID" > 1 AND "CheckID" NOT IN
                           (SELECT "ID" FROM "YearEndCarried" WHERE "What" = ?))"_s.arg(t.table),
               {kCarryOpeningVoucher, what});

        QStringList quoted = t.columns;
        for (QString &c : quoted)
            c = u"\""_s + c + u"\""_s;
        QStringList marks(t.columns.size(), u"?"_s);
        // The received table adds "SelSanadNum" set to 0; the issued table has no such column
        // here.
        const QString insert =
            uR"(INSERT INTO "%1" (%2, "SanadNum", "PSanadNum"%3) VALUES (%4, 1, 1%5))"_s.arg(
                t.table, quoted.join(u", "_s), t.issued ? QString() : u", \"SelSanadNum\""_s,
                marks.join(u", "_s), t.issued ? QString() : u", 0"_s);
        // New cheques are inserted in closing-period CheckID order. The next period assigns each
        // one its own CheckID, which the note ties back to the closing one through "FromID".
        for (const qint64 from : std::as_const(order)) {
            if (carried.contains(from))
                continue;
            const QVariantList &values = open.value(from);
            QVariantList binds;
            for (const QVariant &v : values)
                binds.append(boundValue(v));
            QSqlQuery q = runSql(m_next, insert, binds);
            const QVariant id = q.lastInsertId();
            // Without the new CheckID no note can be written, and a later run could not tell this
            // cheque apart, so the step is refused.
            if (!id.isValid())
                refuseAsWindowWith(WindowMessage::CannotSaveBecause,
                                   (t.issued ? u"چك پرداختي شماره %1 در دوره بعد ثبت نشد،"_s
                                             : u"چك دريافتي شماره %1 در دوره بعد ثبت نشد،"_s)
                                       .arg(values.at(numberAt).toString()),
                                   QStringLiteral("%1 %2 (number %3) of %4: no number in %5")
                                       .arg(t.table)
                                       .arg(from)
                                       .arg(values.at(numberAt).toString(), m_active.path(), m_next.path()));
            noteCarried(m_next, what, id, from,
                        periodlink::chequeAsCarried(values.at(stateAt), values.at(costAt)));
        }
    }
}

} // namespace korvalis
