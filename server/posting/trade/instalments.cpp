/*
 * Holds an instalment plan in the session's AghsatDetail buffer while a sale is entered, and
 * writes it under the plan of that sale once the sale is posted. Rows are added and removed in the
 * buffer marked with AghsatID -1. Inside a Posting the buffered rows are checked against the
 * sale's count and amounts, the Aghsat header gets the next free id, and the pending rows move
 * under that id; the buffer itself commits only after the posting does. Collecting one instalment
 * updates its row and, for most kinds, writes a balancing voucher. An item's name and model are
 * read from Storage.
 */
#include "server/posting/trade/instalments.h"

#include "common/core/numbers.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/masteruse.h"
#include "server/posting/periodlink.h"
#include "server/posting/posting.h"
#include "server/posting/trade/invoicebuffer.h"
#include "server/providers/pendingbuffer.h"
#include "server/session/tkorvalis.h"

#include <QSqlQuery>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace korvalis {

namespace {

// Column that ties a plan row to its plan; -1 in it marks a row not yet written under a plan.
const QString kAghsatID = QStringLiteral("AghsatID");

// The plan's rows wait in the buffer with AghsatID -1 and are written only
// under the AghsatID of their sale.
PendingBuffer &planBuffer(TKorvalis &session)
{
    PendingBuffer &b = session.Buffers.AghsatDetail;
    // The mark is set on every access, so each path into the buffer treats -1 as pending.
    b.setPendingMark(kAghsatID, -1);
    return b;
}

} // namespace

InstalmentPlan::InstalmentPlan(TKorvalis &session) : m_session(session) {}

PendingBuffer &InstalmentPlan::buffer()
{
    return planBuffer(m_session);
}

// The buffer is reopened filtered to AghsatID -1, so it shows only rows that belong to no written
// plan.
void InstalmentPlan::ClearAghsat()
{
    PendingBuffer &b = buffer();
    b.close();
    b.setFilter(kAghsatID, -1);
    b.setFiltered(true);
    b.open();
}

void InstalmentPlan::NewAghsatDet(const PlanInstalment &row)
{
    PendingBuffer &b = buffer();
    b.open();
    // Completed starts at Cost for an instalment already paid by cheque and at 0 otherwise;
    // planWithoutCollection treats exactly that starting value as uncollected.
    b.append(m_session.db(), {{kAghsatID, -1},
                              {u"GhestNo"_s, row.GhestNo},
                              {u"Cost"_s, row.Cost},
                              {u"Date1"_s, row.Date1},
                              {u"Checked"_s, row.Checked},
                              {u"CheckNum"_s, row.CheckNum},
                              {u"Descr"_s, row.Descr},
                              {u"SanadNum"_s, 0},
                              {u"Completed"_s, row.Checked ? row.Cost : qint64(0)}});
}

void InstalmentPlan::DelGhest(int ghestNo)
{
    PendingBuffer &b = buffer();
    // Nothing to remove when the buffer was never opened.
    if (!b.isOpen())
        return;
    PeriodDb &db = m_session.db();
    const qsizetype no = b.columnIndex(db, u"GhestNo");
    // Only the first pending row with that GhestNo is removed; any other row with the same number
    // stays.
    for (const PendingBuffer::Row &r : b.pendingRows(db)) {
        if (r.values.at(no).toInt() == ghestNo) {
            b.remove(r);
            return;
        }
    }
}

InstalmentWriter::InstalmentWriter(Posting &posting) : m_posting(posting) {}

int InstalmentWriter::GetNextAghsatNo()
{
    // MAX over an empty table is NULL, which reads as 0, so the first plan gets 1; with ids 1 to 7
    // present the next is 8.
    return queryValue(m_posting.db(), uR"(SELECT MAX("AghsatID") FROM "Aghsat")"_s).toInt() + 1;
}

int InstalmentWriter::NewAghsat(const InstalmentSale &sale)
{
    requireParty(m_posting.db(), sale.CID);
    const int id = GetNextAghsatNo();
    runNamedSql(
        m_posting.db(),
        uR"(INSERT INTO "Aghsat" ("AghsatID", "CID", "SanadNum", "Cost", "FinCost", "AghsatNum", "GhestCost",
            "Descr", "SoodMoien")
            VALUES (:AghsatID, :CID, :SanadNum, :Cost, :FinCost, :AghsatNum, :GhestCost, :Descr,
            :SoodMoien))"_s,
        {{u"AghsatID", id},
         {u"CID", sale.CID},
         {u"SanadNum", sale.SanadNum},
         {u"Cost", sale.Cost},
         {u"FinCost", sale.FinCost},
         {u"AghsatNum", sale.AghsatNum},
         {u"GhestCost", sale.GhestCost},
         {u"Descr", sale.Descr},
         {u"SoodMoien", sale.SoodMoien}});
    return id;
}

void InstalmentWriter::checkPlan(const InstalmentSale &sale)
{
    PendingBuffer &b = planBuffer(m_posting.session());
    PeriodDb &db = m_posting.db();
    const QList<PendingBuffer::Row> rows = b.isOpen() ? b.pendingRows(db) : QList<PendingBuffer::Row>();
    // A 128-bit sum cannot overflow even when many large 64-bit costs are added, so the comparison
    // with FinCost stays exact.
    __int128 total = 0;
    if (!rows.isEmpty()) {
        const qsizetype cost = b.columnIndex(db, u"Cost");
        for (const PendingBuffer::Row &r : rows)
            total += r.values.at(cost).toLongLong();
    }
    // The tests run in this order: no rows, wrong count, wrong total, final amount below financed.
    // Example: AghsatNum 3, FinCost 1200 and Cost 1000 with rows of 400, 400 and 400 passes; the
    // same with Cost 1300 fails only at the last test.
    if (rows.isEmpty())
        refuseAsWindowWith(WindowMessage::CannotSaveBecause, u"اقساط فاکتور وارد نشده است،"_s,
                           u"The instalment sale has no instalments in its plan: nothing is posted"_s);
    if (rows.size() != sale.AghsatNum)
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause, u"تعداد اقساط وارد شده با تعداد اقساط طرح برابر نمي باشد،"_s,
            u"The plan has %1 instalments where the sale names %2: nothing is posted"_s.arg(rows.size())
                .arg(sale.AghsatNum));
    if (total != sale.FinCost)
        refuseAsWindowWith(WindowMessage::CannotSaveBecause,
                           u"جمع اقساط با مبلغ قابل پرداخت برابر نمي باشد،"_s,
                           u"The plan's instalments add up to %1, not to its final amount %2: nothing is "
                           u"posted"_s.arg(qint64(total))
                               .arg(sale.FinCost));
    if (sale.FinCost < sale.Cost)
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause, u"مبلغ قابل پرداخت از مبلغ اقساط كمتر است،"_s,
            u"The plan's final amount %1 is below the %2 financed: nothing is posted"_s.arg(sale.FinCost)
                .arg(sale.Cost));
}

qint64 InstalmentWriter::SetAghsatDetail(int aghsatId)
{
    PendingBuffer &b = planBuffer(m_posting.session());
    PeriodDb &db = m_posting.db();
    const qsizetype checked = b.columnIndex(db, u"Checked");
    const qsizetype cost = b.columnIndex(db, u"Cost");
    // open adds up the instalments not paid by cheque, read from the pending rows before they are
    // written under aghsatId. Example: one of 400 by cheque plus two of 400 answers 800.
    qint64 open = 0;
    for (const PendingBuffer::Row &r : b.pendingRows(db)) {
        if (!r.values.at(checked).toBool())
            open += r.values.at(cost).toLongLong();
    }
    b.applyUpdates(db, aghsatId);
    // The buffer's commitUpdates runs only once the posting commits.
    m_posting.afterCommit([&b] { b.commitUpdates(); });
    return open;
}

int InstalmentWriter::GetGhest(const InstalmentCollection &g)
{
    PeriodDb &db = m_posting.db();
    // The instalment stands while its plan's sale does: a deleted sale keeps
    // its plan's rows at 0, with nothing left to collect.
    if (!queryValue(db, uR"(SELECT 1 FROM "AghsatDetail" D JOIN "Aghsat" A ON A."AghsatID" = D."AghsatID"
            WHERE D."AghsatID" = ? AND D."GhestNo" = ? AND EXISTS (SELECT 1 FROM "SelFactor" F
              JOIN "SelDet" S ON S."FactNum" = F."FactNum" WHERE F."SanadNum" = A."SanadNum"))"_s,
                    {g.AghsatID, g.GhestNo})
             .isValid()) {
        // A plan of the period this one follows stayed there: the year end
        // carries no instalment plan.
        if (const QString earlier = periodlink::previousPeriodHolding(
                db, uR"(SELECT 1 FROM "AghsatDetail" WHERE "AghsatID" = ? AND "GhestNo" = ?)"_s,
                {g.AghsatID, g.GhestNo});
            !earlier.isEmpty())
            refuse(ServerMessage::InstalmentPlanStayed,
                   {QString::number(g.GhestNo), periodlink::periodTitle(earlier)},
                   QStringLiteral("Instalment %1 of plan %2 stayed in %3")
                       .arg(g.GhestNo)
                       .arg(g.AghsatID)
                       .arg(earlier));
        refuse(ServerMessage::InstalmentMissing, {QString::number(g.GhestNo)},
               QStringLiteral("Instalment %1 of plan %2 does not exist or its sale is deleted")
                   .arg(g.GhestNo)
                   .arg(g.AghsatID));
    }
    // The rounded amount is both posted and added to Completed.
    const qint64 amount = roundAmount(g.Cost);
    int sanad = 0;
    // GetKind 2 writes no voucher and leaves sanad 0. Any other kind writes four rows that sum to
    // zero: -amount and +amount, then +DelayCost on CMoien and -DelayCost on DelaySood. Kind 0
    // puts the amount on STafzili and SMoien; any other puts it on the cheques-on-hand account and
    // records the pending cheques against the voucher.
    if (g.GetKind != 2) {
        VoucherWriter v(m_posting);
        sanad = v.NewSanadRecord();
        v.AccDetailAddRecord(sanad, 1, g.Descr, -amount, 0, g.CMoien);
        if (g.GetKind == 0) {
            v.AccDetailAddRecord(sanad, 2, g.Descr, amount, g.STafzili, g.SMoien);
        } else {
            v.AccDetailAddRecord(sanad, 2, g.Descr, amount, 0, FixedMoien::ChequesOnHand);
            PendingChequeWriter(m_posting).SetCheckInValues(sanad);
        }
        v.AccDetailAddRecord(sanad, 3, g.Descr, g.DelayCost, 0, g.CMoien);
        v.AccDetailAddRecord(sanad, 4, g.Descr, -g.DelayCost, 0, g.DelaySood);
    }
    // Completed grows by the amount, so a second collection adds to the first, while SanadNum,
    // Delay and DelayCost are overwritten. Any of these changes, even a nonzero amount under
    // GetKind 2, makes planWithoutCollection refuse to undo the sale.
    runSql(db, uR"(UPDATE "AghsatDetail" SET "Completed" = "Completed" + ?, "SanadNum" = ?, "Delay" = ?,
"DelayCost" = ? WHERE "AghsatID" = ? AND "GhestNo" = ?)"_s,
           {amount, sanad, g.Delay, g.DelayCost, g.AghsatID, g.GhestNo});
    // Answers 0 for GetKind 2.
    return sanad;
}

ItemNameModel GetNameModel(PeriodDb &db, int itemId)
{
    // Only the first Storage row of the item is read; when there is none, the name and model come
    // back empty.
    QSqlQuery q = runSql(db, uR"(SELECT "ItemName", "Model" FROM "Storage" WHERE "ItemID" = ?)"_s, {itemId});
    if (!q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString()};
}

} // namespace korvalis
