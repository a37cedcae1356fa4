/*
 * Registers and moves received cheques (CheckIn) and issued cheques (CheckOut), keeping the books
 * in step with them. Each ChequeWriter movement reads the stored row, checks through periodlink
 * that the cheque may move in this period, and checks its state. It then writes a two-row voucher
 * through VoucherWriter and updates the cheque row, usually with the posting's document date.
 * Corrections and deletions also compare a quote()-built snapshot of the row with the one the
 * window read. Voucher rebuilds and deletions require the voucher to be the cheque's own, by
 * kChequeOwnVoucherSql. Free functions answer lookups: duplicate numbers, sums due per bank, bank
 * shortfall warnings and the cheque of a transfer voucher.
 */
#include "server/posting/cheques/cheques.h"

#include "common/core/jalali.h"
#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/ledger/chartaccounts.h"
#include "server/posting/ledger/parties.h"
#include "server/posting/masteruse.h"
#include "server/posting/periodlink.h"
#include "server/posting/posting.h"
#include "server/session/tkorvalis.h"

#include <QSqlQuery>
#include <cmath>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// A stored received cheque as a movement reads it.
struct StoredCheckIn
{
    int CheckID = 0;
    QString CheckNum;
    qint64 Cost = 0;
    int State = 0;
    // The party the cheque was endorsed to; RejectCheck credits that party's ledger account.
    int SelCID = 0;
    int SanadNum = 0;
    // The voucher of the latest movement, undone when a deposit or a clearing is cancelled.
    int PSanadNum = 0;
    // The ledger account the cheque was deposited with, named in the deposit description; it is
    // reset to 0 when the deposit is taken back.
    int BHesabNo = 0;
};

// An issued cheque as a movement reads it; CMoien and CTafzili are the payee's accounts, which
// DirectRejectCheckOut credits.
struct StoredCheckOut
{
    int CheckID = 0;
    QString CheckNum;
    qint64 Cost = 0;
    int State = 0;
    int BankNo = 0;
    int CMoien = 0;
    int CTafzili = 0;
    int SanadNum = 0;
    int PSanadNum = 0;
};

QString stateText(int state)
{
    const QString name = chequeStateName(state);
    // A named state reads as its number followed by its name in brackets; a state without a name,
    // such as 7, reads as "7" alone.
    return name.isEmpty() ? QString::number(state) : u"%1 (%2)"_s.arg(state).arg(name);
}

StoredCheckIn readCheckIn(PeriodDb &db, int checkId)
{
    QSqlQuery q =
        prepareOrThrow(db, uR"(SELECT "CheckNum", "Cost", "State", "SelCID", "SanadNum", "PSanadNum",
        "BHesabNo" FROM "CheckIn" WHERE "CheckID" = ?)"_s);
    q.addBindValue(checkId);
    execOrThrow(q);
    // A missing row is refused here, so every movement below works only on a cheque that exists.
    if (!q.next())
        refuse(ServerMessage::ChequeMissing, {QString::number(checkId)},
               u"There is no received cheque %1"_s.arg(checkId));
    // The values go from the SELECT's column order into the struct's field order, so a column
    // added to one must be added to the other at the same place.
    return {checkId,
            q.value(0).toString(),
            q.value(1).toLongLong(),
            q.value(2).toInt(),
            q.value(3).toInt(),
            q.value(4).toInt(),
            q.value(5).toInt(),
            q.value(6).toInt()};
}

StoredCheckOut readCheckOut(PeriodDb &db, int checkId)
{
    QSqlQuery q = prepareOrThrow(db, uR"(SELECT "CheckNum", "Cost", "State", "BankNo", "CMoien", "CTafzili",
        "SanadNum", "PSanadNum" FROM "CheckOut" WHERE "CheckID" = ?)"_s);
    q.addBindValue(checkId);
    execOrThrow(q);
    if (!q.next())
        refuse(ServerMessage::ChequeMissing, {QString::number(checkId)},
               u"There is no issued cheque %1"_s.arg(checkId));
    return {checkId,
            q.value(0).toString(),
            q.value(1).toLongLong(),
            q.value(2).toInt(),
            q.value(3).toInt(),
            q.value(4).toInt(),
            q.value(5).toInt(),
            q.value(6).toInt(),
            q.value(7).toInt()};
}

// Refuses a movement from any state but the listed ones: another operator
// moved the cheque on since the window read it.
void requireState(const QString &what, int checkId, const QString &checkNum, int state,
                  std::initializer_list<int> from)
{
    // Returns at the first allowed state; an empty list refuses every state.
    for (int s : from)
        if (s == state)
            return;
    const QString name = chequeStateName(state);
    refuse(ServerMessage::ChequeStateChanged, {checkNum, name.isEmpty() ? QString::number(state) : name},
           u"Cheque %1 cannot be %2: its state is %3"_s.arg(checkId).arg(what, stateText(state)));
}

// Refuses a correction of a cheque that no longer reads as the window read
// it (kCheckInAsReadSql, kCheckOutAsReadSql). Called after the cheque was
// read, so a cheque that is gone was refused already.
void requireAsRead(PeriodDb &db, bool issued, int checkId, const QString &asRead)
{
    const QString now =
        queryNamedValue(db, QString::fromLatin1(issued ? kCheckOutAsReadSql : kCheckInAsReadSql),
                        {{u"CheckID", checkId}})
            .toString();
    // The comparison is exact text, so any column that changed, even from NULL to an empty string,
    // refuses the save.
    if (now == asRead)
        return;
    refuseAsWindowWith(WindowMessage::CannotSaveBecause,
                       u"اين چك پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ آن را دوباره باز كنيد،"_s,
                       u"%1 cheque %2 changed since the window read it: it read [%3], it reads [%4]"_s
                           .arg(issued ? u"Issued"_s : u"Received"_s)
                           .arg(checkId)
                           .arg(asRead, now));
}

// Refuses the undoing of a voucher written by another operator.
void requireOwnVoucher(Posting &p, int sanadNum, ServerMessage message)
{
    // The writer is the UserID on the voucher's Account row, and it is compared with the session's
    // operator.
    const int writer =
        queryValue(p.db(), uR"(SELECT "UserID" FROM "Account" WHERE "SanadNum" = ?)"_s, {sanadNum}).toInt();
    if (writer != p.session().UserID)
        refuse(message, {},
               u"Voucher %1 was written by operator %2, not by operator %3"_s.arg(sanadNum).arg(writer).arg(
                   p.session().UserID));
}

// The same description on both rows of a cheque's voucher.
void twoRows(VoucherWriter &v, int sanad, const QString &descr, int moien1, int tafzili1, qint64 cost1,
             int moien2, qint64 cost2)
{
    // Row 1 carries the given detail account, and row 2 always carries detail account 0. Every
    // caller in this file passes cost2 as -cost1, so each voucher balances.
    v.AccDetailAddRecord(sanad, 1, descr, cost1, tafzili1, moien1);
    v.AccDetailAddRecord(sanad, 2, descr, cost2, 0, moien2);
}

void requirePositive(qint64 cost)
{
    // Zero is refused as well as negative amounts, with one text for the window and one in
    // English.
    if (cost <= 0)
        refuseAsWindowWith(WindowMessage::CannotSaveBecause,
                           u"مبلغ چك (%1) بايد بيشتر از صفر باشد،"_s.arg(cost),
                           u"A cheque of %1 cannot be registered: its amount must be above 0"_s.arg(cost));
}

// The ledger account of a party; refuses an unknown party.
int partyMoien(PeriodDb &db, int cid)
{
    const int moien = GetCustomerMoien(db, cid);
    // A result of zero or less is taken as an unknown party.
    if (moien <= 0)
        refuse(ServerMessage::PartyMissing, {QString::number(cid)}, u"There is no party %1"_s.arg(cid));
    return moien;
}

bool voucherHasMoien(PeriodDb &db, int sanadNum, int moien)
{
    // LIMIT 1 stops at the first matching row; an empty result gives an invalid value, which reads
    // as false.
    return queryValue(db, uR"(SELECT 1 FROM "AccDetail" WHERE "SanadNum" = ? AND "MoienNo" = ? LIMIT 1)"_s,
                      {sanadNum, moien})
        .isValid();
}

// A received cheque carried into this period in collection: its deposit
// voucher is in the closing period, and this period holds its amount on 1402
// in the opening voucher (1), which the cheque names as its movement.
bool carriedInCollection(const StoredCheckIn &c)
{
    return c.State == ChequeState::InCollection && c.SanadNum == 1 && c.PSanadNum == 1;
}

QString depositDescr(PeriodDb &db, const QString &checkNum, int bhesabNo)
{
    // UnpassCheckIn rebuilds the same leading text to find the deposit voucher by prefix, so the
    // two texts must change together.
    return u"بابت  گذاشتن چك شماره "_s + checkNum + u" "_s + u"به حساب "_s + GetMoienName(db, bhesabNo);
}

} // namespace

QString chequeStateName(int state)
{
    // States not listed give an empty string, and stateText and requireState then show the bare
    // number.
    switch (state) {
    case ChequeState::InHand:
        return u"موجود"_s;
    case ChequeState::InCollection:
        return u"در جريان وصول"_s;
    case ChequeState::Cleared:
        return u"وصول شده"_s;
    case ChequeState::Endorsed:
        return u"فروخته شده"_s;
    case ChequeState::Returned:
        return u"مرجوع شده"_s;
    case ChequeState::Bounced:
        return u"برگشتي"_s;
    default:
        return {};
    }
}

// A cheque's number is a code: "۳۳۳۴۴" and "33344" are one number, stored
// in either form before numbers were saved in Latin digits.
int CheckInExist(PeriodDb &db, const QString &bankName, const QString &shobehName, const QString &checkNum)
{
    // Exact texts: the columns' NOCASE collation is not wanted here.
    return queryValue(db, uR"(SELECT COUNT(*) FROM "CheckIn" WHERE "BankName" = ?1 COLLATE BINARY
        AND "ShobehName" = ?2 COLLATE BINARY
        AND "CheckNum" COLLATE BINARY IN (CodeForm(?3, 0), CodeForm(?3, 1), CodeForm(?3, 2)))"_s,
                      {bankName, shobehName, checkNum})
        .toInt();
}

int CheckOutExist(PeriodDb &db, int bankNo, const QString &checkNum)
{
    // The numbered parameter ?2 is bound once and feeds all three CodeForm calls; the result
    // counts the bank's issued cheques that match any of the three forms.
    return queryValue(db, uR"(SELECT COUNT(*) FROM "CheckOut" WHERE "BankNo" = ?1
        AND "CheckNum" COLLATE BINARY IN (CodeForm(?2, 0), CodeForm(?2, 1), CodeForm(?2, 2)))"_s,
                      {bankNo, checkNum})
        .toInt();
}

int SelectCC(PeriodDb &db, int checkId)
{
    // Gives 0 when the cheque is missing, because the empty result converts to 0.
    return queryValue(db, uR"(SELECT "SanadNum" FROM "CheckIn" WHERE "CheckID" = ?)"_s, {checkId}).toInt();
}

int GetRowCCtrl(PeriodDb &db)
{
    // One above the highest row number in the log, or 1 when the log is empty.
    return queryValue(db, uR"(SELECT COALESCE(MAX("row"), 0) + 1 FROM "CheckCtrl")"_s).toInt();
}

bool PCheckExist(PeriodDb &db, int date)
{
    // True when any cheque in either table is in state 0 and due on that day. The day is bound
    // once per branch, and LIMIT 1 applies to the whole union.
    return queryValue(db, uR"(SELECT "CheckID" FROM "CheckIn" WHERE "State" = 0 AND "PassDate" = ?
        UNION ALL SELECT "CheckID" FROM "CheckOut" WHERE "State" = 0 AND "PassDate" = ? LIMIT 1)"_s,
                      {date, date})
        .isValid();
}

qint64 GetCheckSumTo(PeriodDb &db, int bankNo, int date)
{
    // Sums one bank's issued cheques that are still in state 0 and due on or before the date.
    return queryValue(
               db,
               uR"(SELECT COALESCE(SUM("Cost"), 0) FROM "CheckOut" WHERE "BankNo" = ? AND "PassDate" <= ? AND "State" = 0)"_s,
               {bankNo, date})
        .toLongLong();
}

QString BankWarning(PeriodDb &db, int date, int days)
{
    QSqlQuery q = prepareOrThrow(db, uR"(SELECT "BankNo", "BankName", "AccNum", "Moien" FROM "Bank"
        ORDER BY "BankNo")"_s);
    execOrThrow(q);
    // due is the day that lies days ahead of date. Each bank's issued cheques due by then are
    // compared with the balance of its ledger account on detail account 0.
    const int due = AddDate(date, days);
    QString text;
    while (q.next()) {
        const qint64 outstanding = GetCheckSumTo(db, q.value(0).toInt(), due);
        const qint64 balance = accountBalance(db, q.value(3).toInt(), 0);
        // A bank with a balance of 1000 and 1500 due gets " . ", its name and its account number
        // appended. When no bank falls short, the result is an empty string.
        if (balance < outstanding)
            text += u" . "_s + q.value(1).toString() + u" "_s + q.value(2).toString();
    }
    return text;
}

IssuedChequeInfo TelCheckInfo(PeriodDb &db, int sanadNum, const QString &table)
{
    // Only the issued table is accepted, in any letter case.
    if (table.compare(u"CheckOut"_s, Qt::CaseInsensitive) != 0)
        refuse(
            u"The cheque of a transfer is looked up among the issued cheques (CheckOut), not in \"%1\""_s.arg(
                table));
    QSqlQuery q = prepareOrThrow(
        db,
        uR"(SELECT "CheckNum", "PassDate", "BankNo" FROM "CheckOut" WHERE "SanadNum" = ? ORDER BY "CheckID")"_s);
    q.addBindValue(sanadNum);
    execOrThrow(q);
    IssuedChequeInfo info;
    // The cheque with the lowest CheckID on the voucher is taken; when there is none, found stays
    // false.
    if (q.next()) {
        info.found = true;
        info.CheckNum = q.value(0).toString();
        info.PassDate = q.value(1).toInt();
        info.BankNo = q.value(2).toInt();
    }
    return info;
}

ChequeWriter::ChequeWriter(Posting &posting) : m_posting(posting) {}

// ---- received cheques ------------------------------------------------------------

namespace {

// The cheque's row by its columns' names, as its registration and its
// correction both write it; the caller adds its voucher or its number.
QList<SqlArg> receivedValues(const ReceivedCheque &cheque)
{
    // The arguments are named, so their order does not matter to the statements that take them.
    return {{u"CID", cheque.CID},       {u"BankName", cheque.BankName}, {u"ShobehName", cheque.ShobehName},
            {u"AccNum", cheque.AccNum}, {u"CheckNum", cheque.CheckNum}, {u"Cost", cheque.Cost},
            {u"PDate", cheque.PDate},   {u"PassDate", cheque.PassDate}, {u"Descr", cheque.Descr}};
}

} // namespace

int ChequeWriter::AddCheckIn(const ReceivedCheque &cheque, int tafziliNo, bool opening)
{
    // Both checks come before any write, so a refused amount or party leaves no voucher behind.
    requirePositive(cheque.Cost);
    PeriodDb &db = m_posting.db();
    requireParty(db, cheque.CID);
    const int counter = opening ? kOpeningCheques : partyMoien(db, cheque.CID);
    VoucherWriter v(m_posting);
    const int sanad = v.NewSanadRecord();
    const QString descr = u"بابت چك شماره "_s + cheque.CheckNum + u" "_s + cheque.Descr;
    // An opening cheque credits kOpeningCheques with no detail account; otherwise the party's
    // ledger account and the given detail account are credited. A cheque of 1000 gives row 1 -1000
    // and row 2 +1000 on kChequesInHand.
    v.AccDetailAddRecord(sanad, 1, descr, -cheque.Cost, opening ? 0 : tafziliNo, counter);
    v.AccDetailAddRecord(sanad, 2, descr, cheque.Cost, 0, kChequesInHand);
    // The row starts in state 0 and points at the new voucher, whose number is also returned.
    runNamedSql(db, uR"(INSERT INTO "CheckIn" ("CID", "BankName", "ShobehName", "AccNum", "CheckNum", "Cost",
            "PDate", "PassDate", "State", "Descr", "SanadNum")
            VALUES (:CID, :BankName, :ShobehName, :AccNum, :CheckNum, :Cost, :PDate, :PassDate, 0, :Descr,
            :SanadNum))"_s,
                receivedValues(cheque) << SqlArg{u"SanadNum", sanad});
    return sanad;
}

void ChequeWriter::bhesabcheck(int checkId, int bhesabNo)
{
    PeriodDb &db = m_posting.db();
    const StoredCheckIn c = readCheckIn(db, checkId);
    periodlink::requireChequeMovableHere(m_posting, false, checkId, c.CheckNum);
    requireState(u"deposited for collection"_s, checkId, c.CheckNum, c.State, {ChequeState::InHand});
    VoucherWriter v(m_posting);
    const int sanad = v.NewSanadRecord();
    // Debits kChequesInCollection and credits kChequesInHand by the cheque's amount.
    twoRows(v, sanad, depositDescr(db, c.CheckNum, bhesabNo), kChequesInCollection, 0, c.Cost, kChequesInHand,
            -c.Cost);
    // Writes state -1, points PSanadNum at the deposit voucher so the deposit can be undone, and
    // keeps the deposit account in BHesabNo.
    runSql(db, uR"(UPDATE "CheckIn" SET "Date1" = ?, "PSanadNum" = ?, "State" = -1, "BHesabNo" = ?
        WHERE "CheckID" = ?)"_s,
           {m_posting.documentDate(), sanad, bhesabNo, checkId});
}

void ChequeWriter::unbhesabcheck(int checkId)
{
    PeriodDb &db = m_posting.db();
    const StoredCheckIn c = readCheckIn(db, checkId);
    periodlink::requireChequeMovableHere(m_posting, false, checkId, c.CheckNum);
    requireState(u"taken back from collection"_s, checkId, c.CheckNum, c.State, {ChequeState::InCollection});
    const QString descr = u"انصراف از گذاشتن چك شماره "_s + c.CheckNum + u" "_s + u"به حساب "_s +
                          GetMoienName(db, c.BHesabNo) + u" در"_s + DateToStr1(m_posting.documentDate());
    if (carriedInCollection(c)) {
        // Deposited in the closing period: a voucher of its own here takes
        // it back, and the opening voucher stays as it is.
        VoucherWriter v(m_posting);
        const int sanad = v.NewSanadRecord();
        twoRows(v, sanad, descr, kChequesInHand, 0, c.Cost, kChequesInCollection, -c.Cost);
        runSql(db, uR"(UPDATE "CheckIn" SET "State" = 0, "Date1" = ?, "BHesabNo" = 0, "PSanadNum" = ?
            WHERE "CheckID" = ?)"_s,
               {m_posting.documentDate(), sanad, checkId});
        return;
    }
    // Otherwise the deposit voucher itself is undone, which only its writer may do; PSanadNum
    // keeps pointing at that voucher.
    requireOwnVoucher(m_posting, c.PSanadNum, ServerMessage::OnlyDepositor);
    VoucherWriter(m_posting).UndoSanad(c.PSanadNum, descr);
    runSql(db, uR"(UPDATE "CheckIn" SET "State" = 0, "Date1" = ?, "BHesabNo" = 0 WHERE "CheckID" = ?)"_s,
           {m_posting.documentDate(), checkId});
}

void ChequeWriter::PassCheckIn(int checkId, int bankMoien, const QString &desr)
{
    PeriodDb &db = m_posting.db();
    const StoredCheckIn c = readCheckIn(db, checkId);
    periodlink::requireChequeMovableHere(m_posting, false, checkId, c.CheckNum);
    // A cheque can be cleared from hand or from collection. The credit goes to whichever account
    // holds the amount, and the debit goes to the given bank account.
    requireState(u"cleared"_s, checkId, c.CheckNum, c.State,
                 {ChequeState::InHand, ChequeState::InCollection});
    const bool fromCollection = c.State == ChequeState::InCollection;
    VoucherWriter v(m_posting);
    const int sanad = v.NewSanadRecord();
    twoRows(v, sanad, desr + u" "_s + u"بابت وصول چك شماره"_s + u" "_s + c.CheckNum, bankMoien, 0, c.Cost,
            fromCollection ? kChequesInCollection : kChequesInHand, -c.Cost);
    // A cheque cleared from collection keeps the bank it was deposited with:
    // cancelling the clearing puts it back in collection there.
    runSql(db, uR"(UPDATE "CheckIn" SET "Date1" = ?, "PSanadNum" = ?, "State" = 1, "BHesabNo" = ?
        WHERE "CheckID" = ?)"_s,
           {m_posting.documentDate(), sanad, fromCollection ? c.BHesabNo : 0, checkId});
}

void ChequeWriter::UnpassCheckIn(int checkId)
{
    PeriodDb &db = m_posting.db();
    const StoredCheckIn c = readCheckIn(db, checkId);
    periodlink::requireChequeMovableHere(m_posting, false, checkId, c.CheckNum);
    requireState(u"uncleared"_s, checkId, c.CheckNum, c.State, {ChequeState::Cleared});
    requireOwnVoucher(m_posting, c.PSanadNum, ServerMessage::OnlyCollector);
    // The clearing voucher shows where the cheque came from: a row on kChequesInCollection means
    // it was cleared from collection.
    const bool fromCollection = voucherHasMoien(db, c.PSanadNum, kChequesInCollection);
    int deposit = c.PSanadNum;
    if (fromCollection) {
        // The deposit voucher, so that cancelling the deposit afterwards
        // undoes it: the latest voucher before the clearing that moved this
        // amount from 1401 to 1402 and is not undone yet, first among those
        // whose description names this cheque's number. A cheque carried
        // from the closing period (registered under the opening voucher 1)
        // takes only one that names it, and without one was deposited there:
        // the opening voucher holds it in collection again.
        const bool carried = c.SanadNum == 1;
        const QString prefix = u"بابت  گذاشتن چك شماره "_s + c.CheckNum + u" "_s + u"به حساب "_s;
        // A candidate must debit kChequesInCollection by the amount, credit kChequesInHand by it,
        // and have no row crediting kChequesInCollection by it. The sort puts prefix matches
        // first, then the highest voucher number.
        deposit = queryNamedValue(db, uR"(SELECT d."SanadNum" FROM "AccDetail" d
            WHERE d."SanadNum" < :Clearing AND d."MoienNo" = :InCollection AND d."Cost" = :Cost
              AND EXISTS (SELECT 1 FROM "AccDetail" e WHERE e."SanadNum" = d."SanadNum"
                          AND e."MoienNo" = :InHand AND e."Cost" = :Back)
              AND NOT EXISTS (SELECT 1 FROM "AccDetail" u WHERE u."SanadNum" = d."SanadNum"
                              AND u."MoienNo" = :InCollection AND u."Cost" = :Back)
              AND (:Carried = 0 OR substr(d."Descr", 1, length(:Prefix)) = :Prefix)
            ORDER BY substr(d."Descr", 1, length(:Prefix)) = :Prefix DESC, d."SanadNum" DESC LIMIT 1)"_s,
                                  {{u"Clearing", c.PSanadNum},
                                   {u"InCollection", kChequesInCollection},
                                   {u"InHand", kChequesInHand},
                                   {u"Cost", c.Cost},
                                   {u"Back", -c.Cost},
                                   {u"Prefix", prefix},
                                   {u"Carried", carried ? 1 : 0}})
                      .toInt();
        if (deposit <= 0 && carried)
            deposit = 1;
        // A cheque that was not carried and has no deposit voucher is refused before anything is
        // undone.
        if (deposit <= 0)
            refuse(u"The clearing of cheque %1 cannot be cancelled: its deposit voucher is not found"_s.arg(
                checkId));
    }
    VoucherWriter(m_posting).UndoSanad(c.PSanadNum, u"انصراف از وصول چك "_s + c.CheckNum + u" در"_s +
                                                        DateToStr1(m_posting.documentDate()));
    // For a cheque cleared from hand, deposit still holds the clearing voucher's number, so
    // PSanadNum stays as it was.
    runSql(db, uR"(UPDATE "CheckIn" SET "State" = ?, "Date1" = ?, "PSanadNum" = ? WHERE "CheckID" = ?)"_s,
           {fromCollection ? ChequeState::InCollection : ChequeState::InHand, m_posting.documentDate(),
            deposit, checkId});
}

void ChequeWriter::SelCheck(int cid, int checkId)
{
    PeriodDb &db = m_posting.db();
    const StoredCheckIn c = readCheckIn(db, checkId);
    periodlink::requireChequeMovableHere(m_posting, false, checkId, c.CheckNum);
    // Only a cheque in hand can be endorsed; the voucher debits the party and credits
    // kChequesInHand.
    requireState(u"endorsed"_s, checkId, c.CheckNum, c.State, {ChequeState::InHand});
    const int party = partyMoien(db, cid);
    VoucherWriter v(m_posting);
    const int sanad = v.NewSanadRecord();
    twoRows(v, sanad, u"بابت فروش چك شماره "_s + c.CheckNum, party, 0, c.Cost, kChequesInHand, -c.Cost);
    // Writes state 2 with the endorsee and the endorsement voucher; PSanadNum is not touched.
    runSql(db, uR"(UPDATE "CheckIn" SET "SelCID" = ?, "SelSanadNum" = ?, "State" = 2 WHERE "CheckID" = ?)"_s,
           {cid, sanad, checkId});
}

void ChequeWriter::RejectCheck(int checkId)
{
    PeriodDb &db = m_posting.db();
    const StoredCheckIn c = readCheckIn(db, checkId);
    periodlink::requireChequeMovableHere(m_posting, false, checkId, c.CheckNum);
    // A cheque in hand was endorsed to nobody: nobody returns it.
    if (c.State == ChequeState::InHand)
        refuse(ServerMessage::ChequeInHandNotReturned, {c.CheckNum},
               u"Cheque %1 is in hand: it was endorsed to nobody who could return it"_s.arg(checkId));
    // After the in-hand case is refused with its own message, only an endorsed cheque passes this
    // check.
    requireState(u"returned by its endorsee"_s, checkId, c.CheckNum, c.State, {ChequeState::Endorsed});
    const int party = partyMoien(db, c.SelCID);
    VoucherWriter v(m_posting);
    const int sanad = v.NewSanadRecord();
    // Reverses the endorsement by crediting the endorsee and debiting kChequesInHand. SelSanadNum
    // now names this voucher, and SelCID is kept.
    twoRows(v, sanad, u"بابت برگشت چك شماره "_s + c.CheckNum, party, 0, -c.Cost, kChequesInHand, c.Cost);
    runSql(db, uR"(UPDATE "CheckIn" SET "SelSanadNum" = ?, "State" = 0 WHERE "CheckID" = ?)"_s,
           {sanad, checkId});
}

void ChequeWriter::UpdateCheckInInfo(int checkId, const ReceivedCheque &cheque, bool rebuild, int sanadNum,
                                     const QString &asRead)
{
    PeriodDb &db = m_posting.db();
    const StoredCheckIn c = readCheckIn(db, checkId);
    periodlink::requireChequeMovableHere(m_posting, false, checkId, c.CheckNum);
    // The period, snapshot and voucher checks all run before the update, so a refusal writes
    // nothing.
    requireAsRead(db, false, checkId, asRead);
    // Only a cheque in hand whose voucher is its own has that voucher
    // rewritten: an invoice's voucher holds the invoice's rows too, and a
    // deposited cheque's deposit voucher carries the old amount.
    if (rebuild && (sanadNum <= 0 || sanadNum != c.SanadNum || c.State != ChequeState::InHand ||
                    !chequeOwnsVoucher(db, sanadNum, false)))
        refuse(u"Voucher %1 is not the registration voucher of cheque %2"_s.arg(sanadNum).arg(checkId));
    runNamedSql(db, uR"(UPDATE "CheckIn" SET "CID" = :CID, "BankName" = :BankName, "CheckNum" = :CheckNum,
            "ShobehName" = :ShobehName, "AccNum" = :AccNum, "Cost" = :Cost, "PDate" = :PDate,
            "PassDate" = :PassDate, "Descr" = :Descr
            WHERE "CheckID" = :CheckID)"_s,
                receivedValues(cheque) << SqlArg{u"CheckID", checkId});
    // Without rebuild only the row changes, and the voucher keeps its old amounts.
    if (!rebuild)
        return;
    // The counter stays kOpeningCheques when the old voucher used it; otherwise it follows the
    // party, which may be new.
    const int counter =
        voucherHasMoien(db, sanadNum, kOpeningCheques) ? kOpeningCheques : partyMoien(db, cheque.CID);
    VoucherWriter v(m_posting);
    // The voucher is trashed first, its rows are then deleted, and two new rows are written under
    // the same voucher number.
    v.SendSanadToTrash(sanadNum, 1);
    v.DeleteSanadDetail(sanadNum);
    twoRows(v, sanadNum, u"بابت چك شماره "_s + cheque.CheckNum + u" "_s + cheque.Descr, counter, 0,
            -cheque.Cost, kChequesInHand, cheque.Cost);
}

// ---- issued cheques --------------------------------------------------------------

int ChequeWriter::AddCheckOut(const IssuedCheque &cheque, int cid, int tafziliNo, bool opening)
{
    requirePositive(cheque.Cost);
    PeriodDb &db = m_posting.db();
    // The payee is looked up even for an opening cheque, so the stored CMoien is always the
    // payee's account, while the voucher row uses kOpeningCheques.
    const int payee = partyMoien(db, cid);
    VoucherWriter v(m_posting);
    const int sanad = v.NewSanadRecord();
    twoRows(v, sanad, u"بابت چك شماره "_s + cheque.CheckNum + u" "_s + cheque.Descr,
            opening ? kOpeningCheques : payee, opening ? 0 : tafziliNo, cheque.Cost, kChequesPayable,
            -cheque.Cost);
    IssuedCheque stored = cheque;
    stored.CMoien = payee;
    stored.CTafzili = opening ? 0 : tafziliNo;
    stored.SanadNum = sanad;
    // PaymentCheques writes the CheckOut row from the completed copy.
    PaymentCheques(m_posting).AddCheckOut(stored);
    return sanad;
}

void ChequeWriter::PassCheckOut(int checkId, const QString &desr)
{
    PeriodDb &db = m_posting.db();
    const StoredCheckOut c = readCheckOut(db, checkId);
    periodlink::requireChequeMovableHere(m_posting, true, checkId, c.CheckNum);
    // Only a cheque in hand clears. The bank's ledger account from GetBankMoien is credited and
    // kChequesPayable is debited.
    requireState(u"cleared"_s, checkId, c.CheckNum, c.State, {ChequeState::InHand});
    const int bank = GetBankMoien(db, c.BankNo);
    VoucherWriter v(m_posting);
    const int sanad = v.NewSanadRecord();
    twoRows(v, sanad, desr + u" "_s + u"بابت وصول چك شماره"_s + u" "_s + c.CheckNum, bank, 0, -c.Cost,
            kChequesPayable, c.Cost);
    runSql(db, uR"(UPDATE "CheckOut" SET "Date1" = ?, "PSanadNum" = ?, "State" = 1 WHERE "CheckID" = ?)"_s,
           {m_posting.documentDate(), sanad, checkId});
}

void ChequeWriter::UnpassCheckOut(int checkId)
{
    PeriodDb &db = m_posting.db();
    const StoredCheckOut c = readCheckOut(db, checkId);
    periodlink::requireChequeMovableHere(m_posting, true, checkId, c.CheckNum);
    requireState(u"uncleared"_s, checkId, c.CheckNum, c.State, {ChequeState::Cleared});
    requireOwnVoucher(m_posting, c.PSanadNum, ServerMessage::OnlyCollector);
    // The undone voucher stays in PSanadNum, and the state goes back to 0.
    VoucherWriter(m_posting).UndoSanad(c.PSanadNum, u"انصراف از وصول چك "_s + c.CheckNum + u" در"_s +
                                                        DateToStr1(m_posting.documentDate()));
    runSql(db, uR"(UPDATE "CheckOut" SET "State" = 0, "Date1" = ? WHERE "CheckID" = ?)"_s,
           {m_posting.documentDate(), checkId});
}

void ChequeWriter::DirectRejectCheckOut(int checkId)
{
    PeriodDb &db = m_posting.db();
    const StoredCheckOut c = readCheckOut(db, checkId);
    periodlink::requireChequeMovableHere(m_posting, true, checkId, c.CheckNum);
    requireState(u"returned"_s, checkId, c.CheckNum, c.State, {ChequeState::InHand});
    VoucherWriter v(m_posting);
    const int sanad = v.NewSanadRecord();
    // The payee's accounts are credited and kChequesPayable is debited; state 4 is written without
    // changing Date1 or PSanadNum.
    twoRows(v, sanad, u"بابت برگشت چك شماره "_s + c.CheckNum, c.CMoien, c.CTafzili, -c.Cost, kChequesPayable,
            c.Cost);
    runSql(db, uR"(UPDATE "CheckOut" SET "State" = 4 WHERE "CheckID" = ?)"_s, {checkId});
}

void ChequeWriter::ModifyCheckOut(int checkId, const IssuedCheque &cheque, bool rebuild, int sanadNum,
                                  const QString &asRead)
{
    PeriodDb &db = m_posting.db();
    const StoredCheckOut c = readCheckOut(db, checkId);
    periodlink::requireChequeMovableHere(m_posting, true, checkId, c.CheckNum);
    requireAsRead(db, true, checkId, asRead);
    // A rebuild needs the cheque's own registration voucher while the cheque is in hand; this is
    // checked before the row is updated.
    if (rebuild && (sanadNum <= 0 || sanadNum != c.SanadNum || c.State != ChequeState::InHand ||
                    !chequeOwnsVoucher(db, sanadNum, true)))
        refuse(u"Voucher %1 is not the voucher of issued cheque %2"_s.arg(sanadNum).arg(checkId));
    runNamedSql(db, uR"(UPDATE "CheckOut" SET "BankNo" = :BankNo, "Cost" = :Cost, "CheckNum" = :CheckNum,
            "PDate" = :PDate, "PassDate" = :PassDate, "Descr" = :Descr, "CMoien" = :CMoien,
            "CTafzili" = :CTafzili
            WHERE "CheckID" = :CheckID)"_s,
                issuedChequeValues(cheque) << SqlArg{u"CheckID", checkId});
    if (!rebuild)
        return;
    // An opening cheque's counter-row stays on the opening account without a
    // detail account, as AddCheckOut wrote it: the payee's detail account is
    // not one of that ledger account's.
    const bool opening = voucherHasMoien(db, sanadNum, kOpeningCheques);
    VoucherWriter v(m_posting);
    v.SendSanadToTrash(sanadNum, 1);
    v.DeleteSanadDetail(sanadNum);
    twoRows(v, sanadNum, u"بابت چك شماره "_s + cheque.CheckNum, opening ? kOpeningCheques : cheque.CMoien,
            opening ? 0 : cheque.CTafzili, cheque.Cost, kChequesPayable, -cheque.Cost);
}

// ---- both ------------------------------------------------------------------------

void ChequeWriter::Deletecheck(int checkId, const QString &table, int sanadNum, const QString &asRead)
{
    PeriodDb &db = m_posting.db();
    // The table name is matched in any letter case; any other name is refused.
    const bool received = table.compare(u"CheckIn"_s, Qt::CaseInsensitive) == 0;
    if (!received && table.compare(u"CheckOut"_s, Qt::CaseInsensitive) != 0)
        refuse(u"\"%1\" is not a table of cheques (CheckIn or CheckOut)"_s.arg(table));
    int state = 0, own = 0;
    QString checkNum;
    if (received) {
        const StoredCheckIn c = readCheckIn(db, checkId);
        state = c.State;
        own = c.SanadNum;
        checkNum = c.CheckNum;
    } else {
        const StoredCheckOut c = readCheckOut(db, checkId);
        state = c.State;
        own = c.SanadNum;
        checkNum = c.CheckNum;
    }
    // A cheque carried into this period stands in its opening voucher; one
    // carried into the next period that moved there stays.
    periodlink::refuseDeletingCarriedCheque(db, !received, checkId, checkNum);
    periodlink::requireChequeMovableHere(m_posting, !received, checkId, checkNum);
    // The order is: carry and period checks, then state, then snapshot, then voucher ownership,
    // and all of them come before the first write.
    requireState(u"deleted"_s, checkId, checkNum, state, {ChequeState::InHand});
    requireAsRead(db, !received, checkId, asRead);
    // The voucher must be the cheque's own: its registration, with the
    // cheque's two rows, belonging to no invoice or other document.
    const bool ownVoucher = sanadNum > 0 && sanadNum == own && chequeOwnsVoucher(db, sanadNum, !received);
    if (!ownVoucher)
        refuse(
            u"Cheque %1 cannot be deleted with voucher %2: the voucher is not the cheque's own"_s.arg(checkId)
                .arg(sanadNum));
    // The voucher is trashed and its rows deleted before the cheque row and its log rows are
    // removed.
    VoucherWriter v(m_posting);
    v.SendSanadToTrash(sanadNum, 1);
    v.DeleteSanadDetail(sanadNum);
    runSql(db,
           received ? uR"(DELETE FROM "CheckIn" WHERE "CheckID" = ?)"_s
                    : uR"(DELETE FROM "CheckOut" WHERE "CheckID" = ?)"_s,
           {checkId}); // The cheque's control log goes with it: a later cheque may be given
    // its number and must not show this one's history.
    runSql(db, uR"(DELETE FROM "CheckCtrl" WHERE "CheckID" = ? AND "CheckIO" = ?)"_s, {checkId, received});
}

// Gives 1 only when the voucher number is positive, the voucher has exactly two detail rows, no
// SelFactor or BuyFactor row names it, and exactly one cheque across both tables names it. For an
// issued cheque, ConstProperty, Destroy, LoanGhest and Havaleh must not name it either.
const char *const kChequeOwnVoucherSql =
    "SELECT CASE WHEN :SanadNum > 0 "
    "AND (SELECT COUNT(*) FROM AccDetail WHERE SanadNum=:SanadNum)=2 "
    "AND (SELECT COUNT(*) FROM SelFactor WHERE SanadNum=:SanadNum)=0 "
    "AND (SELECT COUNT(*) FROM BuyFactor WHERE SanadNum=:SanadNum)=0 "
    "AND (SELECT COUNT(*) FROM CheckIn WHERE SanadNum=:SanadNum)"
    "+(SELECT COUNT(*) FROM CheckOut WHERE SanadNum=:SanadNum)=1 "
    "AND (:Issued=0 OR ((SELECT COUNT(*) FROM ConstProperty WHERE SanadNum=:SanadNum)=0 "
    "AND (SELECT COUNT(*) FROM Destroy WHERE SanadNum=:SanadNum)=0 "
    "AND (SELECT COUNT(*) FROM LoanGhest WHERE SanadNum=:SanadNum)=0 "
    "AND (SELECT COUNT(*) FROM Havaleh WHERE SanadNum=:SanadNum)=0)) "
    "THEN 1 ELSE 0 END AS Own";

// quote() tells NULL from '' and a number from its text.
const char *const kCheckInAsReadSql =
    "SELECT quote(CheckID)||','||quote(CID)||','||quote(BankName)||','||quote(ShobehName)||','||"
    "quote(AccNum)||','||quote(CheckNum)||','||quote(Cost)||','||quote(PDate)||','||quote(PassDate)||','||"
    "quote(Date1)||','||quote(State)||','||quote(Descr)||','||quote(SelCID)||','||quote(SelSanadNum)||','||"
    "quote(SanadNum)||','||quote(PSanadNum)||','||quote(BHesabNo) FROM CheckIn WHERE CheckID=:CheckID";

// The same snapshot for issued cheques. The window must keep the string built from this column
// list, or every correction is refused.
const char *const kCheckOutAsReadSql =
    "SELECT "
    "quote(CheckID)||','||quote(BankNo)||','||quote(CheckNum)||','||quote(Cost)||','||quote(PDate)||','||"
    "quote(PassDate)||','||quote(Date1)||','||quote(CMoien)||','||quote(CTafzili)||','||quote(Descr)||','||"
    "quote(State)||','||quote(SanadNum)||','||quote(PSanadNum) FROM CheckOut WHERE CheckID=:CheckID";

QString chequeAsReadOfRowSql(bool issued, const QString &alias)
{
    // Inside the subquery the cheque table has no alias of its own, so the
    // list's alias names the outer row.
    return QString::fromLatin1(issued ? kCheckOutAsReadSql : kCheckInAsReadSql)
        .replace(u":CheckID"_s, alias + u".CheckID"_s);
}

bool chequeOwnsVoucher(PeriodDb &db, int sanadNum, bool issued)
{
    // Any result other than 1, including no value, reads as false.
    return queryValue(db, QString::fromLatin1(kChequeOwnVoucherSql), {sanadNum, issued ? 1 : 0}).toInt() == 1;
}

void ChequeWriter::InsertToCheckCtrl(int checkId, int sanadNum, const QString &descr, bool checkIO, int date)
{
    PeriodDb &db = m_posting.db();
    // checkIO true means the received table, and the same flag is stored in the log's CheckIO
    // column.
    if (!queryValue(db,
                    checkIO ? uR"(SELECT 1 FROM "CheckIn" WHERE "CheckID" = ?)"_s
                            : uR"(SELECT 1 FROM "CheckOut" WHERE "CheckID" = ?)"_s,
                    {checkId})
             .isValid())
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            (checkIO ? u"چك دريافتي شماره %1 در دفتر نيست،"_s : u"چك پرداختي شماره %1 در دفتر نيست،"_s)
                .arg(checkId),
            u"No log row for cheque %1: it is not in the books"_s.arg(checkId));
    // The row number comes from GetRowCCtrl at the moment of the insert.
    runSql(db, uR"(INSERT INTO "CheckCtrl" ("CheckID", "row", "descr", "SanadNum", "CheckIO", "dateflow")
        VALUES (?, ?, ?, ?, ?, ?))"_s,
           {checkId, GetRowCCtrl(db), descr, sanadNum, checkIO, date});
}

} // namespace korvalis
