/*
 * Writes and checks the issued cheques (CheckOut rows) that postings put under their own vouchers,
 * always through the posting's database and so inside its transaction. AddCheckOut writes a cheque
 * in state 0. DeleteOpenCheckOuts removes a voucher's state-0 cheques with their CheckCtrl rows,
 * then hands over to requireChequesInHand, which refuses while any cheque of the voucher remains,
 * so the caller's whole posting rolls back. Both deleting and changing states first ask periodlink
 * whether the voucher's cheques may be moved in this period.
 */
#include "server/posting/cheques/payrollcheques.h"

#include "common/core/errorlog.h"
#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/periodlink.h"
#include "server/posting/posting.h"

#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

int MoienIsBank(PeriodDb &db, int moien)
{
    // A count of Bank rows rather than a yes or no: two bank accounts on one ledger account answer
    // 2, so callers test for above 0.
    return queryValue(db, uR"(SELECT COUNT(*) FROM "Bank" WHERE "Moien" = ?)"_s, {moien}).toInt();
}

int GetMoienBankNo(PeriodDb &db, int moien)
{
    // With no matching row the value is invalid and toInt gives 0.
    return queryValue(db, uR"(SELECT "BankNo" FROM "Bank" WHERE "Moien" = ? ORDER BY "BankNo" LIMIT 1)"_s,
                      {moien})
        .toInt();
}

QList<SqlArg> issuedChequeValues(const IssuedCheque &cheque)
{
    return {{u"BankNo", cheque.BankNo}, {u"Cost", cheque.Cost},         {u"CheckNum", cheque.CheckNum},
            {u"PDate", cheque.PDate},   {u"PassDate", cheque.PassDate}, {u"Descr", cheque.Descr},
            {u"CMoien", cheque.CMoien}, {u"CTafzili", cheque.CTafzili}};
}

PaymentCheques::PaymentCheques(Posting &posting) : m_posting(posting) {}

int PaymentCheques::AddCheckOut(const IssuedCheque &cheque)
{
    // Checked before the insert, so a refused cheque writes nothing.
    if (cheque.Cost <= 0)
        refuse(QStringLiteral("A cheque of %1 cannot be issued: the amount paid by cheque must be above 0")
                   .arg(cheque.Cost));
    // The shared column list gets SanadNum appended here; State is written as the literal 0.
    runNamedSql(m_posting.db(), uR"(INSERT INTO "CheckOut" ("BankNo", "Cost", "CheckNum", "PDate", "PassDate",
            "Descr", "CMoien", "CTafzili", "SanadNum", "State")
            VALUES (:BankNo, :Cost, :CheckNum, :PDate, :PassDate, :Descr, :CMoien, :CTafzili,
            :SanadNum, 0))"_s,
                issuedChequeValues(cheque) << SqlArg{u"SanadNum", cheque.SanadNum});
    // The rowid of the row just inserted on this connection, taken as the new cheque's CheckID.
    return queryValue(m_posting.db(), u"SELECT last_insert_rowid()"_s).toInt();
}

bool PaymentCheques::CheckOutPassed(int sanadNum)
{
    // Any one row in a state other than 0 is enough; isValid is true only when such a row came
    // back.
    return queryValue(m_posting.db(),
                      uR"(SELECT "CheckID" FROM "CheckOut" WHERE "SanadNum" = ? AND "State" <> 0 LIMIT 1)"_s,
                      {sanadNum})
        .isValid();
}

void PaymentCheques::DeleteOpenCheckOuts(int sanadNum)
{
    // A cheque carried into the next period that moved there stays.
    periodlink::requireVoucherChequesMovableHere(m_posting, true, sanadNum);
    // Their control log goes with them (a later cheque may be given their
    // numbers).
    runSql(m_posting.db(), uR"(DELETE FROM "CheckCtrl" WHERE "CheckIO" = 0 AND "CheckID" IN
        (SELECT "CheckID" FROM "CheckOut" WHERE "SanadNum" = ? AND "State" = 0))"_s,
           {sanadNum});
    // This must follow the CheckCtrl delete, whose subquery finds these cheques through CheckOut;
    // the other way round their control rows would stay behind.
    runSql(m_posting.db(), uR"(DELETE FROM "CheckOut" WHERE "SanadNum" = ? AND "State" = 0)"_s, {sanadNum});
    // Every cheque left under the voucher is now one in a state other than 0, so any survivor
    // refuses the posting.
    requireChequesInHand(sanadNum);
}

void PaymentCheques::requireChequesInHand(int sanadNum)
{
    // COALESCE turns a missing number into a value, so a moved cheque without a number still
    // counts as found; the lowest CheckID is the one named.
    const QVariant moved = queryValue(m_posting.db(), uR"(SELECT COALESCE("CheckNum", '') FROM "CheckOut"
        WHERE "SanadNum" = ? AND "State" <> 0 ORDER BY "CheckID" LIMIT 1)"_s,
                                      {sanadNum});
    if (!moved.isValid())
        return;
    AddException(PassedMessage);
    // The refusal names the voucher and the cheque number found above.
    refuse(ServerMessage::VoucherChequeMoved, {QString::number(sanadNum), moved.toString()}, PassedMessage);
}

void PaymentCheques::SetVoucherChequesState(int sanadNum, int state)
{
    periodlink::requireVoucherChequesMovableHere(m_posting, true, sanadNum);
    // Every cheque of the voucher is set, whatever its current state.
    runSql(m_posting.db(), uR"(UPDATE "CheckOut" SET "State" = ? WHERE "SanadNum" = ?)"_s, {state, sanadNum});
}

} // namespace korvalis
