/*
 * Keeps per-item, per-storage stock figures in StorageMojudi, a signed journal of movements in
 * StoDet, and a production-unit quantity and mean cost on Storage, all through the Posting's
 * period database. The free functions only read these tables. StockWriter's storage methods funnel
 * through move and moveOfKind, which skip services and zero quantities, update the figure in one
 * upsert and, when asked, call journalRow. journalRow caches the voucher's last row number in
 * m_numbered and m_lastRow, and both delete methods clear that cache so the next row is numbered
 * from the table again.
 */
#include "server/posting/stock/stockwriter.h"

#include "common/core/numbers.h"
#include "server/db/perioddb.h"
#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/db/sqlfunctions.h"
#include "server/posting/posting.h"

#include <QSqlQuery>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// Refuses NaN and infinities before any SQL runs; callers test this before their zero test, since
// NaN == 0 is false and would otherwise slip through.
void requireFinite(double quantity)
{
    if (!std::isfinite(quantity))
        refuse(QStringLiteral("%1 is not a valid quantity").arg(quantity));
}

// MidBuy and Kind of an item; no row for an unknown item.
struct CostRow
{
    bool found = false;
    double midBuy = 0;
    int kind = 0;
};

// One query gives MidBuy and Kind; with no row the defaults stay, and kind 0 makes every caller
// treat the item as not stocked and costing 0.
CostRow costRow(PeriodDb &db, int itemId)
{
    QSqlQuery q = runSql(db, uR"(SELECT "MidBuy", "Kind" FROM "Storage" WHERE "ItemID" = ?)"_s, {itemId});
    CostRow r;
    if (q.next()) {
        r.found = true;
        r.midBuy = q.value(0).toDouble();
        r.kind = q.value(1).toInt();
    }
    return r;
}

// The whole part of a cost price, within the int64 range.
qint64 wholePart(double value)
{
    // NaN or an infinity read from the table costs 0.
    if (!std::isfinite(value))
        return 0;
    const double t = std::trunc(value);
    // Casting a double outside the int64 range is undefined, so values at or past ±9.2e18 (the
    // limit is about 9.22e18) saturate; otherwise 1234.7 truncates to 1234 and -3.9 to -3.
    if (t >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (t <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(t);
}

} // namespace

double roundStock(double quantity)
{
    return roundHalfEven(quantity, 3);
}

int ItemKind(PeriodDb &db, int itemId)
{
    // A missing row's value converts to 0 through toInt, which is how an unknown item reads as a
    // service.
    return queryValue(db, uR"(SELECT "Kind" FROM "Storage" WHERE "ItemID" = ?)"_s, {itemId}).toInt();
}

double GetItemMojudi(PeriodDb &db, int itemId, int storageNo)
{
    return roundStock(
        queryValue(db, uR"(SELECT "Num" FROM "StorageMojudi" WHERE "ItemID" = ? AND "StorageNo" = ?)"_s,
                   {itemId, storageNo})
            .toDouble());
}

double GetSMandehTo(PeriodDb &db, int itemId, int storageNo, int date)
{
    // COALESCE turns the SUM over no rows (NULL) into 0; the join takes each journal row's date
    // from its voucher header, so rows of later vouchers are left out.
    return roundStock(queryValue(db, uR"(SELECT COALESCE(SUM(D."ItemNum"), 0)
        FROM "Account" A JOIN "StoDet" D ON A."SanadNum" = D."SanadNum"
        WHERE D."ItemID" = ? AND D."StorageNo" = ? AND A."Date1" <= ?)"_s,
                                 {itemId, storageNo, date})
                          .toDouble());
}

qint64 GetMidBuy(PeriodDb &db, int itemId)
{
    const CostRow r = costRow(db, itemId);
    return r.kind > 0 ? wholePart(r.midBuy) : 0;
}

qint64 GetMidPrice(PeriodDb &db, int itemId)
{
    const CostRow r = costRow(db, itemId);
    // Unlike GetMidBuy this rounds rather than truncates.
    return r.kind > 0 ? roundAmount(r.midBuy) : 0;
}

double GetPItemMojudi(PeriodDb &db, int itemId)
{
    // No Kind check: a service's PNum is read too, as SetMidPriceAndAddPMojudi raises it for any
    // item with a row.
    return queryValue(db, uR"(SELECT "PNum" FROM "Storage" WHERE "ItemID" = ?)"_s, {itemId}).toDouble();
}

// ---- StockWriter --------------------------------------------------------------------

StockWriter::StockWriter(Posting &posting) : m_posting(posting) {}

double StockWriter::ensurePair(int itemId, int storageNo)
{
    PeriodDb &db = m_posting.db();
    // INSERT OR IGNORE leaves an existing row untouched, so the SELECT that follows finds a row
    // and returns either the old figure or 0.
    runSql(db, uR"(INSERT OR IGNORE INTO "StorageMojudi" ("ItemID", "StorageNo", "Num") VALUES (?, ?, 0))"_s,
           {itemId, storageNo});
    return queryValue(db, uR"(SELECT "Num" FROM "StorageMojudi" WHERE "ItemID" = ? AND "StorageNo" = ?)"_s,
                      {itemId, storageNo})
        .toDouble();
}

void StockWriter::writeFigure(int itemId, int storageNo, double quantity)
{
    // Overwrites the figure rather than adding to it; SetMojudi calls ensurePair first so the
    // UPDATE has a row to hit.
    runSql(m_posting.db(),
           uR"(UPDATE "StorageMojudi" SET "Num" = ? WHERE "ItemID" = ? AND "StorageNo" = ?)"_s,
           {roundStock(quantity), itemId, storageNo});
}

void StockWriter::move(int itemId, int storageNo, double quantity, int sanadNum, const QString &descr,
                       bool journal)
{
    requireFinite(quantity);
    if (quantity == 0)
        return;
    // Kind is read here; GetMidPriceAndSubMojudi already holds it and goes to moveOfKind directly.
    moveOfKind(ItemKind(m_posting.db(), itemId), itemId, storageNo, quantity, sanadNum, descr, journal);
}

void StockWriter::moveOfKind(int kind, int itemId, int storageNo, double quantity, int sanadNum,
                             const QString &descr, bool journal)
{
    // The zero check is repeated because GetMidPriceAndSubMojudi reaches here without move.
    if (quantity == 0 || kind <= 0)
        return;
    // The pair's figure plus the quantity, rounded to thousandths, its row
    // made when missing: one statement.
    runSql(m_posting.db(), uR"(INSERT INTO "StorageMojudi" ("ItemID", "StorageNo", "Num")
        VALUES (?1, ?2, Round(?3, 3))
        ON CONFLICT ("ItemID", "StorageNo") DO UPDATE SET "Num" = Round(COALESCE("Num", 0) + ?3, 3))"_s,
           {itemId, storageNo, quantity});
    // The journal row holds the unrounded quantity while the figure is rounded, so GetSMandehTo
    // rounds its sum again on read.
    if (journal)
        journalRow(sanadNum, itemId, descr, quantity, storageNo);
}

void StockWriter::SetMidPriceAndAddMojudi(int itemId, int storageNo, const QString &descr, int sanadNum,
                                          qint64 unitPrice, double quantity)
{
    Q_UNUSED(unitPrice);
    move(itemId, storageNo, quantity, sanadNum, descr, true);
}

qint64 StockWriter::GetMidPriceAndSubMojudi(int itemId, int storageNo, const QString &descr, int sanadNum,
                                            double quantity)
{
    requireFinite(quantity);
    // One read of the item gives its cost and its kind.
    const CostRow item = costRow(m_posting.db(), itemId);
    // Negated so the upsert subtracts: stock 1 minus 3 leaves -2, with no check against going
    // below zero.
    moveOfKind(item.kind, itemId, storageNo, -quantity, sanadNum, descr, true);
    return item.kind > 0 ? wholePart(item.midBuy) : 0;
}

void StockWriter::ReSetMidPriceAndSubMojudi(int itemId, int storageNo, const QString &descr, int sanadNum,
                                            qint64 unitPrice, double quantity)
{
    Q_UNUSED(unitPrice);
    requireFinite(quantity);
    move(itemId, storageNo, -quantity, sanadNum, descr, true);
}

void StockWriter::AddItemMojudi(int itemId, int storageNo, double quantity)
{
    // sanadNum 0 and no journal: only the figure changes, which DeleteStoDetailAndUndo relies on
    // to reverse rows without writing new ones.
    move(itemId, storageNo, quantity, 0, QString(), false);
}

void StockWriter::AddSubMojudi(int itemId, int storageNo, double quantity, int sanadNum, const QString &descr)
{
    move(itemId, storageNo, quantity, sanadNum, descr, true);
}

void StockWriter::SetMojudi(int itemId, int storageNo, double quantity)
{
    requireFinite(quantity);
    // Services and unknown items get no row at all, not even one set to 0.
    if (ItemKind(m_posting.db(), itemId) <= 0)
        return;
    // The returned figure is discarded; the call only creates the row writeFigure needs.
    ensurePair(itemId, storageNo);
    writeFigure(itemId, storageNo, quantity);
}

void StockWriter::StoDetailAddRecord(int sanadNum, int itemId, const QString &descr, double quantity,
                                     int storageNo)
{
    requireFinite(quantity);
    // Only the journal is written here, so the stock figure must be set separately, as SetMojudi
    // does for the opening stock.
    if (quantity == 0 || ItemKind(m_posting.db(), itemId) <= 0)
        return;
    journalRow(sanadNum, itemId, descr, quantity, storageNo);
}

void StockWriter::journalRow(int sanadNum, int itemId, const QString &descr, double quantity, int storageNo)
{
    PeriodDb &db = m_posting.db();
    // The voucher's last row is read once; the rows this writer adds to it
    // after that follow on (a sale's rows one after another).
    if (m_numbered != sanadNum || m_lastRow <= 0) {
        // An empty voucher reads 0, so its first row is 1; the next call sees m_lastRow 1 and uses
        // the cache. A voucher with rows 1 and 2 reads 2, then writes 3 and 4 without further
        // queries.
        m_lastRow =
            queryValue(db, uR"(SELECT COALESCE(MAX("RowNum"), 0) FROM "StoDet" WHERE "SanadNum" = ?)"_s,
                       {sanadNum})
                .toInt();
        m_numbered = sanadNum;
    }
    runSql(db, uR"(INSERT INTO "StoDet" ("SanadNum", "RowNum", "ItemID", "StorageNo", "ItemNum", "Descr")
        VALUES (?, ?, ?, ?, ?, ?))"_s,
           {sanadNum, m_lastRow + 1, itemId, storageNo, quantity, descr});
    // Incremented only after the INSERT succeeds, so a failed insert leaves the cache at the last
    // row actually written.
    ++m_lastRow;
}

void StockWriter::DeleteStoDetail(int sanadNum)
{
    // Clearing the cache makes the next journalRow read MAX again, which is 0 once the rows are
    // gone, so numbering restarts at 1.
    m_numbered = 0;
    runSql(m_posting.db(), uR"(DELETE FROM "StoDet" WHERE "SanadNum" = ?)"_s, {sanadNum});
}

void StockWriter::DeleteStoDetailAndUndo(int sanadNum)
{
    m_numbered = 0;
    struct Row
    {
        int item;
        int storage;
        double quantity;
    };
    QList<Row> rows;
    {
        // Rows are collected and the query closed at the end of this block before any stock
        // changes, so the SELECT is not still stepping while StorageMojudi is updated.
        QSqlQuery q = runSql(m_posting.db(), uR"(SELECT "ItemID", "StorageNo", "ItemNum" FROM "StoDet"
            WHERE "SanadNum" = ? ORDER BY "RowNum")"_s,
                             {sanadNum});
        while (q.next())
            rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble()});
    }
    // Each row is negated: +5 of item 7 becomes -5 on its pair; rows of items whose Kind is now 0
    // or less are skipped by moveOfKind.
    for (const Row &r : rows)
        AddItemMojudi(r.item, r.storage, -r.quantity);
    DeleteStoDetail(sanadNum);
}

// ---- the production unit ------------------------------------------------------------

void StockWriter::SetMidPriceAndAddPMojudi(int itemId, qint64 unitPrice, double quantity)
{
    requireFinite(quantity);
    if (quantity == 0)
        return;
    PeriodDb &db = m_posting.db();
    // An unknown item has no row and changes nothing; Kind is not checked, so services are counted
    // too.
    QSqlQuery q = runSql(db, uR"(SELECT "MidP", "PNum" FROM "Storage" WHERE "ItemID" = ?)"_s, {itemId});
    if (!q.next())
        return;
    const double mean = q.value(0).toDouble();
    const double held = q.value(1).toDouble();
    // finish() releases the SELECT before the UPDATE on the same Storage row runs.
    q.finish();
    const double total = held + quantity;
    // Nothing held against what arrives (say -5 held, 5 arriving): there is
    // no mean to take, and the one the unit had stays.
    const double newMean =
        total == 0 ? mean : double(roundAmount((mean * held + double(unitPrice) * quantity) / total));
    runSql(db, uR"(UPDATE "Storage" SET "MidP" = ?, "PNum" = ? WHERE "ItemID" = ?)"_s,
           {newMean, roundStock(total), itemId});
}

qint64 StockWriter::GetMidPriceAndSubPMojudi(int itemId, double quantity)
{
    requireFinite(quantity);
    PeriodDb &db = m_posting.db();
    // Kind is checked before MidP is read, so a service answers 0 even with a nonzero mean, and
    // its PNum stays.
    if (ItemKind(db, itemId) <= 0)
        return 0;
    QSqlQuery q = runSql(db, uR"(SELECT "MidP", "PNum" FROM "Storage" WHERE "ItemID" = ?)"_s, {itemId});
    if (!q.next())
        return 0;
    const qint64 mean = wholePart(q.value(0).toDouble());
    const double held = q.value(1).toDouble();
    q.finish();
    // Example: PNum 20 and quantity 4.25 write 15.75; the mean is answered either way.
    if (quantity != 0)
        runSql(db, uR"(UPDATE "Storage" SET "PNum" = ? WHERE "ItemID" = ?)"_s,
               {roundStock(held - quantity), itemId});
    return mean;
}

} // namespace korvalis
