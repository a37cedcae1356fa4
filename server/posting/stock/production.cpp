/*
 * Keeps the production side of the stock. It covers the Formule rows that say how much of each
 * component one unit of a product takes, newly created produced items, and the three documents
 * that move goods between the storages and the production unit. Formula changes are guarded by a
 * row-as-read comparison against concurrent edits. Each document opens a new voucher through
 * VoucherWriter and notes its lines to the posting's BookWrites through noteStockDocument. It then
 * moves quantities and mean costs line by line through StockWriter. All writes go through the
 * caller's Posting and its PeriodDb.
 */
#include "server/posting/stock/production.h"

#include "common/core/numbers.h"
#include "platform/core/asread.h"
#include "server/db/perioddb.h"
#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/posting.h"
#include "server/posting/rowsasread.h"
#include "server/posting/stock/stockdocuments.h"
#include "server/posting/stock/stockitems.h"
#include "server/posting/stock/stockwriter.h"

#include <QSqlQuery>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// The formula of a product, in the order stored.
QList<FormulaLine> formulaOf(PeriodDb &db, int productId)
{
    // Rows come back in rowid order; a product without rows gives an empty list.
    QList<FormulaLine> lines;
    QSqlQuery q = runSql(db, uR"(SELECT "SItemID", "Num" FROM "Formule" WHERE "ItemID" = ? ORDER BY rowid)"_s,
                         {productId});
    while (q.next())
        lines.append({q.value(0).toInt(), q.value(1).toDouble()});
    return lines;
}

// The storage of a produced item.
constexpr int kProducedStorage = 1;

} // namespace

bool ItemEnaughForProduce(PeriodDb &db, int productId, double quantity)
{
    for (const FormulaLine &f : formulaOf(db, productId)) {
        // Each component's need is rounded with roundStock before it is compared with
        // GetPItemMojudi, and the loop stops at the first short component. Example: 0.3333 per
        // unit times 3 is 0.9999, which rounds to 1.
        if (roundStock(f.quantity * quantity) > GetPItemMojudi(db, f.componentId))
            return false;
    }
    return true;
}

ProductionWriter::ProductionWriter(Posting &posting) : m_posting(posting) {}

namespace {

// Builds the key of one formula row, product and component, with the columns kFormulaAsRead
// compares. InsertFormule uses it to find an existing row; the update and the delete use it to
// compare with `asRead`.
RowsAsRead formulaLine(int productId, int componentId)
{
    return {"Formule", {{"ItemID", productId}, {"SItemID", componentId}}, kFormulaAsRead};
}

QString formulaLineText(int productId, int componentId)
{
    return u"جزء %2 فرمول توليد كالاي %1"_s.arg(productId).arg(componentId);
}

} // namespace

void ProductionWriter::InsertFormule(int productId, int componentId, double quantity)
{
    // Refused when the product already has this component, so this method never puts a component
    // into one formula twice.
    if (rowsAsRead(m_posting.db(), formulaLine(productId, componentId)))
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"%1 هم اكنون در فرمول هست (ممكن است كاربر ديگري آن را افزوده باشد)؛ فرمول را دوباره بخوانيد،"_s
                .arg(formulaLineText(productId, componentId)),
            u"Item %1's formula holds component %2 already: nothing is added"_s.arg(productId).arg(
                componentId));
    runSql(m_posting.db(), uR"(INSERT INTO "Formule" ("ItemID", "SItemID", "Num") VALUES (?, ?, ?))"_s,
           {productId, componentId, quantity});
}

void ProductionWriter::UpdateFormule(int productId, int componentId, double quantity, const QString &asRead)
{
    // The row must still match what the caller read, or the update is refused before anything is
    // written.
    requireRowsAsRead(m_posting.db(), formulaLine(productId, componentId), asRead,
                      formulaLineText(productId, componentId),
                      u"Component %2 of item %1's formula"_s.arg(productId).arg(componentId));
    runSql(m_posting.db(), uR"(UPDATE "Formule" SET "Num" = ? WHERE "ItemID" = ? AND "SItemID" = ?)"_s,
           {quantity, productId, componentId});
}

void ProductionWriter::DeleteFormule(int productId, int componentId, const QString &asRead)
{
    requireRowsAsRead(m_posting.db(), formulaLine(productId, componentId), asRead,
                      formulaLineText(productId, componentId),
                      u"Component %2 of item %1's formula"_s.arg(productId).arg(componentId));
    runSql(m_posting.db(), uR"(DELETE FROM "Formule" WHERE "ItemID" = ? AND "SItemID" = ?)"_s,
           {productId, componentId});
}

int ProductionWriter::NewProduceItem(const ProducedItemData &item, const QList<FormulaLine> &formula)
{
    PeriodDb &db = m_posting.db();
    // The id is taken before the insert. Num, MidBuy, MoienNo and TafziliNo start at 0 and
    // SVisible at 1, and the item goes into kProducedStorage.
    const int itemId = GetNextItemID(db);
    runNamedSql(db, uR"(INSERT INTO "Storage" ("ItemID", "ItemName", "Model", "Unit1", "Unit2", "Div1", "Num",
            "MinNum", "MaxNum", "StorageNo", "MidBuy", "SelPrice", "CollSelPrice", "MinColl", "Kind",
            "MoienNo", "TafziliNo", "SVisible")
            VALUES (:ItemID, :ItemName, :Model, :Unit1, :Unit2, :Div1, 0, :MinNum, :MaxNum, :StorageNo, 0,
            :SelPrice, :CollSelPrice, :MinColl, :Kind, 0, 0, 1))"_s,
                {{u"ItemID", itemId},
                 {u"ItemName", item.ItemName},
                 {u"Model", item.Model},
                 {u"Unit1", item.Unit1},
                 {u"Unit2", item.Unit2},
                 {u"Div1", item.Div1},
                 {u"MinNum", item.Min},
                 {u"MaxNum", item.Max},
                 {u"StorageNo", kProducedStorage},
                 {u"SelPrice", item.SelPrice},
                 {u"CollSelPrice", item.CollSelPrice},
                 {u"MinColl", item.MinColl},
                 {u"Kind", ItemKinds::Goods}});
    // Formula rows go through InsertFormule, so a component repeated in `formula` is refused as a
    // duplicate. The posting's rollback then removes the item written above as well.
    for (const FormulaLine &f : formula)
        InsertFormule(itemId, f.componentId, f.quantity);
    return itemId;
}

int ProductionWriter::SendToProduce(const QList<StockLine> &lines)
{
    requireStockLines(lines, u"the transfer to production"_s);
    StockWriter stock(m_posting);
    const int sanad = VoucherWriter(m_posting).NewSanadRecord();
    // The lines are noted under the new voucher number before any stock moves.
    noteStockDocument(m_posting, BookWrites::StockDocument::ToProduction, sanad, lines);
    for (const StockLine &l : lines) {
        // The unit cost taken out of the storage is the same cost entered into the production
        // unit, so the goods move at cost on both sides.
        const qint64 unit =
            stock.GetMidPriceAndSubMojudi(l.itemId, l.storageNo, SentDescription, sanad, l.quantity);
        stock.SetMidPriceAndAddPMojudi(l.itemId, unit, l.quantity);
    }
    return sanad;
}

int ProductionWriter::GetFromProduce(const QList<StockLine> &lines)
{
    requireStockLines(lines, u"the receipt from production"_s);
    StockWriter stock(m_posting);
    const int sanad = VoucherWriter(m_posting).NewSanadRecord();
    noteStockDocument(m_posting, BookWrites::StockDocument::FromProduction, sanad, lines);
    for (const StockLine &l : lines) {
        qint64 unitCost = 0;
        // unitCost is the cost of one unit of the product. Example: a formula of 2 of A at mean
        // 100 and 0.5 of B at mean 30 gives 200 + 15 = 215, and receiving 3 consumes 6 of A and
        // 1.5 of B.
        for (const FormulaLine &f : formulaOf(m_posting.db(), l.itemId)) {
            const qint64 mean =
                stock.GetMidPriceAndSubPMojudi(f.componentId, roundStock(f.quantity * l.quantity));
            unitCost += roundAmount(double(mean) * roundStock(f.quantity));
        }
        stock.SetMidPriceAndAddMojudi(l.itemId, l.storageNo, ReceivedDescription, sanad, unitCost,
                                      l.quantity);
    }
    return sanad;
}

int ProductionWriter::RejectFromProduce(const QList<StockLine> &lines)
{
    requireStockLines(lines, u"the return from production"_s);
    StockWriter stock(m_posting);
    const int sanad = VoucherWriter(m_posting).NewSanadRecord();
    noteStockDocument(m_posting, BookWrites::StockDocument::BackFromProduction, sanad, lines);
    for (const StockLine &l : lines) {
        // The production unit's mean cost is the price at which the goods re-enter their storage.
        const qint64 unit = stock.GetMidPriceAndSubPMojudi(l.itemId, l.quantity);
        stock.SetMidPriceAndAddMojudi(l.itemId, l.storageNo, ReturnedDescription, sanad, unit, l.quantity);
    }
    return sanad;
}

} // namespace korvalis
