/*
 * Writes item master rows, item groups with their detail accounts, and barcodes, all through the
 * caller's Posting database, so every check and write of a call shares one transaction. NewItem
 * validates the item, draws its number, inserts it and then hands an optional barcode to
 * SetBarCode. InsertUpdateStGroup first checks the stored title against the one the window read.
 * It then deletes, renames or adds the group, and mirrors each change into ChartWriter for every
 * account in kGroupAccounts. SetBarCode matches a code in any of the three CodeForm forms, while
 * DelBarCode matches the exact text and removes only a non-default barcode.
 */
#include "server/posting/stock/stockitems.h"

#include "common/core/numbers.h"
#include "server/db/perioddb.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/ledger/chartaccounts.h"
#include "server/posting/masteruse.h"
#include "server/posting/posting.h"

#include <QSqlQuery>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// The ledger accounts under which every item group has a detail account of
// its own number, in the order they are written and deleted.
constexpr int kGroupAccounts[] = {FixedMoien::Purchases, FixedMoien::Sales, FixedMoien::InstalmentInterest};

} // namespace

// Past every number rows still name: an item deleted from an older book
// keeps its invoice and stock rows, which a new item of its number would
// take over.
int GetNextItemID(PeriodDb &db)
{
    // The query built by nextNumberSql reads the current rows, so the number stays unique only
    // when it is drawn inside the write transaction that inserts it.
    return queryValue(db, nextNumberSql(Named::Item, "Storage", "ItemID")).toInt();
}

// Keeps a reference, so the Posting must outlive the writer.
ItemWriter::ItemWriter(Posting &posting) : m_posting(posting) {}

// All refusals come before the insert. The barcode goes last because SetBarCode refuses an item
// that is not yet in Storage.
int ItemWriter::NewItem(const NewItemData &item)
{
    PeriodDb &db = m_posting.db();
    // The window asks before it adds; asked again inside the transaction, two
    // sessions adding one item at once cannot both pass.
    if (queryValue(db, uR"(SELECT 1 FROM "Storage" WHERE "ItemName" = ? AND "Model" = ? LIMIT 1)"_s,
                   {item.ItemName, item.Model})
            .isValid())
        refuseAsWindow(WindowMessage::ItemExists,
                       QStringLiteral("An item \"%1\" of model \"%2\" exists: no new item")
                           .arg(item.ItemName, item.Model));
    // The group as the window listed it may be gone: another operator
    // deleted it meanwhile, and its detail accounts with it.
    requireNamedRow(db, u"Storage", u"TafziliNo", item.TafziliNo);
    // Example: Div1 0 or -1 is refused; 12 passes.
    requireUnitRatio(item.Div1, QStringLiteral("Item \"%1\" of model \"%2\": unit ratio %3 is not above zero")
                                    .arg(item.ItemName, item.Model)
                                    .arg(item.Div1));
    // Drawn inside the write transaction, so two clients never draw the same
    // number.
    const int itemId = GetNextItemID(db);
    // Num, StorageNo and MidBuy start at 0 and SVisible at 1, so the item is visible with no stock
    // and no cost. Min and Max land in MinNum and MaxNum.
    runNamedSql(db, uR"(INSERT INTO "Storage" ("ItemID", "ItemName", "Model", "Unit1", "Unit2", "Div1", "Num",
            "MinNum", "MaxNum", "StorageNo", "MidBuy", "SelPrice", "CollSelPrice", "MinColl", "Kind",
            "MoienNo", "TafziliNo", "SVisible")
            VALUES (:ItemID, :ItemName, :Model, :Unit1, :Unit2, :Div1, 0, :MinNum, :MaxNum, 0, 0, :SelPrice,
            :CollSelPrice, :MinColl, :Kind, :MoienNo, :TafziliNo, 1))"_s,
                {{u"ItemID", itemId},
                 {u"ItemName", item.ItemName},
                 {u"Model", item.Model},
                 {u"Unit1", item.Unit1},
                 {u"Unit2", item.Unit2},
                 {u"Div1", item.Div1},
                 {u"MinNum", item.Min},
                 {u"MaxNum", item.Max},
                 {u"SelPrice", item.SelPrice},
                 {u"CollSelPrice", item.CollSelPrice},
                 {u"MinColl", item.MinColl},
                 {u"Kind", item.Kind},
                 {u"MoienNo", item.MoienNo},
                 {u"TafziliNo", item.TafziliNo}});
    // The item has no barcode yet, so SetBarCode would make this one the default even without
    // true. If the code is refused there, the posting rolls back and the item row goes with it.
    if (!item.BarCode.isEmpty())
        SetBarCode(item.BarCode, itemId, true, item.NumForBarCode);
    return itemId;
}

void ItemWriter::InsertUpdateStGroup(int tafziliNo, const QString &groupName, bool remove,
                                     const QString &loadedName)
{
    PeriodDb &db = m_posting.db();
    ChartWriter chart(m_posting);
    // A missing row gives an invalid QVariant, which means the group was deleted. A NULL name
    // reads as '', which never equals a non-empty loadedName.
    if (!loadedName.isEmpty()) {
        const QVariant now = queryValue(
            db, uR"(SELECT COALESCE("GroupName", '') FROM "StGroups" WHERE "TafziliNo" = ?)"_s, {tafziliNo});
        if (!now.isValid())
            refuseAsWindowWith(
                WindowMessage::CannotSaveBecause,
                u"گروه كالاي %1 پس از خوانده شدن توسط كاربر ديگري حذف شده است؛ فهرست را دوباره "
                u"بخوانيد،"_s.arg(tafziliNo),
                QStringLiteral("Item group %1 was deleted after it was read: nothing is saved")
                    .arg(tafziliNo));
        if (now.toString() != loadedName)
            refuseAsWindowWith(
                WindowMessage::CannotSaveBecause,
                u"گروه كالاي %1 پس از خوانده شدن توسط كاربر ديگري تغيير كرده است؛ فهرست را دوباره "
                u"بخوانيد،"_s.arg(tafziliNo),
                QStringLiteral("Item group %1 was renamed by another operator after it was read: "
                               "nothing is saved")
                    .arg(tafziliNo));
    }
    // Order of checks: group 0, then items naming the group, then voucher rows on its detail
    // accounts. Only when all pass are StGroups and the three detail accounts deleted.
    if (remove) {
        // Items and vouchers keep the group's number: a group in use stays.
        if (tafziliNo == 0)
            refuse(
                QStringLiteral("Item group 0 cannot be deleted: it is the group of every item without one"));
        if (queryValue(db, uR"(SELECT 1 FROM "Storage" WHERE "TafziliNo" = ? LIMIT 1)"_s, {tafziliNo})
                .isValid())
            refuseDeleteInUse(
                u"كالاهايي در اين گروه هستند و گروه حذف نمي شود،"_s,
                QStringLiteral("Item group %1 cannot be deleted: items belong to it").arg(tafziliNo));
        // The three placeholders take the kGroupAccounts entries in order.
        if (queryValue(db, uR"(SELECT 1 FROM "AccDetail" WHERE "TafziliNo" = ? AND "MoienNo" IN (?, ?, ?)
                                LIMIT 1)"_s,
                       {tafziliNo, kGroupAccounts[0], kGroupAccounts[1], kGroupAccounts[2]})
                .isValid())
            refuseDeleteInUse(
                u"اسنادي بر حسابهاي تفصيلي اين گروه ثبت شده است و گروه حذف نمي شود،"_s,
                QStringLiteral("Item group %1 cannot be deleted: vouchers have rows on its detail accounts")
                    .arg(tafziliNo));
        runSql(db, uR"(DELETE FROM "StGroups" WHERE "TafziliNo" = ?)"_s, {tafziliNo});
        for (const int moien : kGroupAccounts)
            chart.DeleteTafzili(moien, tafziliNo);
        return;
    }
    // Example: the highest numbers are 8 in Tafzili under the listed accounts, 5 in StGroups and 9
    // in Storage, giving 10. With all three empty, MAX yields NULL and COALESCE gives 1. The new
    // number then runs through the add checks below.
    if (tafziliNo < 0) {
        // An add: the number is chosen here, under the write lock, as the
        // windows' NextStGroupNo reads it (free under every ledger account
        // whose detail accounts carry group numbers, in StGroups, and above
        // every group an item still names).
        tafziliNo = queryValue(db, uR"(SELECT COALESCE(MAX(N), 0) + 1 FROM (
SELECT MAX("TafziliNo") AS N FROM "Tafzili" WHERE "MoienNo" IN (5201, 5101, 1502, 1601, 5302, 1603)
UNION ALL SELECT MAX("TafziliNo") FROM "StGroups" UNION ALL SELECT MAX("TafziliNo") FROM "Storage"))"_s)
                        .toInt();
    } else if (queryValue(db, uR"(SELECT 1 FROM "StGroups" WHERE "TafziliNo" = ?)"_s, {tafziliNo})
                   .isValid()) {
        // A rename skips the duplicate-title check the add path makes. A non-negative number
        // absent from StGroups falls through to the add path under that number.
        runSql(db, uR"(UPDATE "StGroups" SET "GroupName" = ? WHERE "TafziliNo" = ?)"_s,
               {groupName, tafziliNo});
        for (const int moien : kGroupAccounts)
            chart.UpdateTafzili(moien, tafziliNo, groupName);
        return;
    }
    if (queryValue(db, uR"(SELECT 1 FROM "StGroups" WHERE "GroupName" = ? LIMIT 1)"_s, {groupName}).isValid())
        refuse(SharedMessage::RowExists, QStringLiteral("An item group named \"%1\" exists: no new group %2")
                                             .arg(groupName)
                                             .arg(tafziliNo));
    // Each detail number is checked free before anything is inserted, so a taken number refuses
    // without a partial write.
    for (const int moien : kGroupAccounts)
        chart.requireFreeTafzili(moien, tafziliNo);
    runSql(db, uR"(INSERT INTO "StGroups" ("TafziliNo", "GroupName") VALUES (?, ?))"_s,
           {tafziliNo, groupName});
    // The group number is passed again as text as the last argument.
    for (const int moien : kGroupAccounts)
        chart.NewTafzili(moien, tafziliNo, groupName, QString::number(tafziliNo));
}

// Steps: normalize and validate, then look up the code on other items and on this item, then
// insert or refuse. The final update of the default flag runs only when an existing own barcode,
// or a new non-first one, is to become the default.
void ItemWriter::SetBarCode(const QString &typed, int itemId, bool isDefault, double numForBarCode)
{
    PeriodDb &db = m_posting.db();
    // Saved in Latin digits; a barcode stored before in Persian or
    // Arabic-Indic digits is the same barcode.
    const QString barCode = typedCode(typed);
    if (barCode.isEmpty())
        refuse(QStringLiteral("The barcode is empty"));
    if (!queryValue(db, uR"(SELECT 1 FROM "Storage" WHERE "ItemID" = ?)"_s, {itemId}).isValid())
        refuse(ServerMessage::ItemMissing, {QString::number(itemId)},
               QStringLiteral("Item %1 does not exist").arg(itemId));

    // Takes the earliest row by rowid of any other item carrying any CodeForm form of the code.
    const QVariant other = queryValue(
        db,
        uR"(SELECT "ItemID" FROM "BarCode" WHERE "BarCode" IN (CodeForm(?1, 0), CodeForm(?1, 1), CodeForm(?1, 2))
            AND "ItemID" <> ?2 ORDER BY rowid LIMIT 1)"_s,
        {barCode, itemId});
    const bool own =
        queryValue(
            db,
            uR"(SELECT 1 FROM "BarCode" WHERE "BarCode" IN (CodeForm(?1, 0), CodeForm(?1, 1), CodeForm(?1, 2))
            AND "ItemID" = ?2)"_s,
            {barCode, itemId})
            .isValid();
    if (own) {
        // An own barcode without isDefault is refused; with isDefault it falls through to the
        // default update.
        if (!isDefault)
            refuse(ServerMessage::BarcodeOfThisItem, {barCode},
                   QStringLiteral("Barcode %1 is already a barcode of item %2").arg(barCode).arg(itemId));
    } else {
        // The refusal names the other item as its name and model joined and trimmed; a NULL model
        // leaves just the name.
        if (other.isValid())
            refuse(
                ServerMessage::BarcodeOfAnotherItem,
                {barCode, queryValue(db, uR"(SELECT TRIM("ItemName" || ' ' || COALESCE("Model", ''))
                                            FROM "Storage" WHERE "ItemID" = ?)"_s,
                                     {other})
                              .toString()},
                QStringLiteral("Barcode %1 is already a barcode of item %2").arg(barCode, other.toString()));
        // Computed before the insert. Example: an item with no barcodes, called with isDefault
        // false, still gets BarDefault true and returns.
        const bool first =
            !queryValue(db, uR"(SELECT 1 FROM "BarCode" WHERE "ItemID" = ?)"_s, {itemId}).isValid();
        runSql(db, uR"(INSERT INTO "BarCode" ("BarCode", "ItemID", "BarDefault", "NumForBarCode")
            VALUES (?, ?, ?, ?))"_s,
               {barCode, itemId, first, numForBarCode});
        // A first barcode is already the default, and a non-default request needs no flag change.
        if (first || !isDefault)
            return;
    }
    // The item's default moves to this barcode; other items keep theirs.
    runSql(
        db,
        uR"(UPDATE "BarCode" SET "BarDefault" = ("BarCode" IN (CodeForm(?1, 0), CodeForm(?1, 1), CodeForm(?1, 2)))
            WHERE "ItemID" = ?2)"_s,
        {barCode, itemId});
}

// Matches the stored text exactly, without CodeForm, so a code stored in another digit form is not
// found and is refused as gone.
void ItemWriter::DelBarCode(const QString &barCode, int itemId)
{
    PeriodDb &db = m_posting.db();
    const QVariant isDefault = queryValue(
        db, uR"(SELECT "BarDefault" FROM "BarCode" WHERE "BarCode" = ? AND "ItemID" = ? LIMIT 1)"_s,
        {barCode, itemId});
    if (!isDefault.isValid())
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"باركد %1 ديگر باركد اين كالا نيست (كاربر ديگري آن را حذف كرده يا به كالاي ديگري داده "
            u"است)؛ فهرست را دوباره بخوانيد،"_s.arg(barCode),
            u"Barcode %1 is no longer a barcode of item %2: nothing is deleted"_s.arg(barCode).arg(itemId));
    if (isDefault.toBool())
        refuseAsWindowWith(
            WindowMessage::CannotSaveBecause,
            u"باركد %1 پس از خوانده شدن، باركد پيش فرض كالا شده است و حذف نمي شود،"_s.arg(barCode),
            u"Barcode %1 became item %2's default after it was read: nothing is deleted"_s.arg(barCode).arg(
                itemId));
    // NOT "BarDefault" repeats the check in the statement itself, so a default row is never
    // deleted here.
    runSql(db, uR"(DELETE FROM "BarCode" WHERE "BarCode" = ? AND "ItemID" = ? AND NOT "BarDefault")"_s,
           {barCode, itemId});
}

} // namespace korvalis
