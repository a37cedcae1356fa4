/*
 * Checks the stock side of the books as a posting leaves them: the stock rows of a voucher, the
 * stored figure of one item in one storage, a stock-taking's date and counted rows, a conversion's
 * rows, and a stock document noted by the posting. Each check reads rows through CachedStatement,
 * looks item and storage numbers up in Places, and reports every fault through broken with a
 * Persian and an English text. checkStockRows also gathers each (item, storage) pair it meets into
 * the caller's set, and checkStockFigure takes one such pair at a time. checkStockNote tests all
 * of a document's lines before it reads any stock figure.
 */
#include "server/posting/rules/bookrulesbase.h"

namespace korvalis::bookrules {

using namespace Qt::StringLiterals;

void checkStockRows(PeriodDb &db, Places &places, qint64 sanad, std::set<BookWrites::Key> &placesSeen)
{
    // ORDER BY RowNum means the row named in a missing-voucher message is the lowest row number,
    // and all later messages follow row order.
    CachedStatement q(db, R"(SELECT "RowNum", "ItemID", "StorageNo" FROM "StoDet" WHERE "SanadNum" = ?
        ORDER BY "RowNum")");
    q.bind(1, sanad);
    // voucherSeen limits the Account lookup to one query per call. With no StoDet rows for `sanad`
    // the loop never runs, so nothing is checked.
    bool voucherSeen = false;
    while (q.next()) {
        const qint64 row = q.int64(0), item = q.int64(1), storage = q.int64(2);
        if (!voucherSeen) {
            // Stock rows belong to a voucher of the books: rows of a number
            // no voucher has would pass to the voucher that later takes it.
            CachedStatement voucher(db, R"(SELECT 1 FROM "Account" WHERE "SanadNum" = ?)");
            voucher.bind(1, sanad);
            if (!voucher.next())
                broken(u"رديف %1 گردش انبار بر سند شماره %2 است كه در دفتر نيست،"_s.arg(row).arg(sanad),
                       u"Stock row %1 names voucher %2, which is not in the books"_s.arg(row).arg(sanad));
            voucherSeen = true;
        }
        if (!places.item(item))
            broken(u"كالاي شماره %1 در رديف %2 گردش انبار سند شماره %3 در دفتر كالاها نيست،"_s.arg(item)
                       .arg(row)
                       .arg(sanad),
                   u"Stock row %1 of voucher %2 names item %3, which is not in the books"_s.arg(row)
                       .arg(sanad)
                       .arg(item));
        if (!places.storage(storage))
            broken(u"انبار شماره %1 در رديف %2 گردش انبار سند شماره %3 در دفتر انبارها نيست،"_s.arg(storage)
                       .arg(row)
                       .arg(sanad),
                   u"Stock row %1 of voucher %2 names storage %3, which is not in the books"_s.arg(row)
                       .arg(sanad)
                       .arg(storage));
        // Every row's pair goes into the caller's set, whether or not its checks passed. A pair
        // met on several rows is kept once.
        placesSeen.insert({item, storage});
    }
}

// Checks one (item, storage) pair's stored figure. A pair with no StorageMojudi row has nothing to
// check and returns at once, so only a figure that exists must name an item and a storage known to
// Places.
void checkStockFigure(PeriodDb &db, Places &places, const BookWrites::Key &key)
{
    const auto [item, storage] = key;
    CachedStatement q(db, R"(SELECT 1 FROM "StorageMojudi" WHERE "ItemID" = ? AND "StorageNo" = ?)");
    q.bind(1, item);
    q.bind(2, storage);
    if (!q.next())
        return;
    if (!places.item(item))
        broken(
            u"موجودي كالاي شماره %1 در انبار شماره %2 ثبت مي شود و اين كالا در دفتر كالاها نيست،"_s.arg(item)
                .arg(storage),
            u"A stock figure of item %1 in storage %2: the item is not in the books"_s.arg(item).arg(
                storage));
    if (!places.storage(storage))
        broken(u"موجودي كالاي شماره %1 در انبار شماره %2 ثبت مي شود و اين انبار در دفتر انبارها نيست،"_s
                   .arg(item)
                   .arg(storage),
               u"A stock figure of item %1 in storage %2: the storage is not in the books"_s.arg(item).arg(
                   storage));
}

// Checks a stock-taking's header date, then every counted row in RowNum order, with rowid breaking
// ties. Each row needs a known item, a known storage, a valid quantity and a count not below zero.
void checkCount(PeriodDb &db, Places &places, qint64 stgId)
{
    const QString document = u"انبارگرداني شماره %1"_s.arg(stgId);
    {
        CachedStatement q(db, R"(SELECT "Date1" FROM "STGMaster" WHERE "STGID" = ?)");
        q.bind(1, stgId);
        // A stock-taking with no STGMaster row skips the date check. Its date goes through
        // dayOrNone, not the realDay test used for vouchers and transfers.
        if (q.next() && !dayOrNone(q.int64(0)))
            broken(u"تاريخ %1 (%2) روزي از تقويم نيست،"_s.arg(document, dayText(q.int64(0))),
                   u"Stock-taking %1 is dated %2, no day of the calendar"_s.arg(stgId).arg(q.int64(0)));
    }
    CachedStatement q(db, R"(SELECT "RowNum", "ItemID", "StorageNo", "ItemNum" FROM "STGardani"
        WHERE "STGID" = ? ORDER BY "RowNum", rowid)");
    q.bind(1, stgId);
    while (q.next()) {
        const qint64 row = q.int64(0), item = q.int64(1), storage = q.int64(2);
        const double counted = q.real(3);
        if (!places.item(item))
            broken(u"كالاي شماره %1 در رديف %2 %3 در دفتر كالاها نيست،"_s.arg(item).arg(row).arg(document),
                   u"Row %1 of stock-taking %2 names item %3, which is not in the books"_s.arg(row)
                       .arg(stgId)
                       .arg(item));
        if (!places.storage(storage))
            broken(
                u"انبار شماره %1 در رديف %2 %3 در دفتر انبارها نيست،"_s.arg(storage).arg(row).arg(document),
                u"Row %1 of stock-taking %2 names storage %3, which is not in the books"_s.arg(row)
                    .arg(stgId)
                    .arg(storage));
        // requireQuantity runs before the sign test, so a count of 0 passes and only values below
        // zero reach the second message.
        requireQuantity(counted,
                        u"مقدار شمارش شده كالاي شماره %1 در رديف %2 %3"_s.arg(item).arg(row).arg(document));
        if (counted < 0)
            broken(u"مقدار شمارش شده كالاي شماره %1 در رديف %2 %3 (%4) منفي است،"_s.arg(item).arg(row).arg(
                       document, quantityText(counted)),
                   u"Row %1 of stock-taking %2 counts %3 of item %4"_s.arg(row)
                       .arg(stgId)
                       .arg(quantityText(counted))
                       .arg(item));
    }
}

// Once STGMaster marks a stock-taking with a nonzero Open1, any counted row written for it is a
// fault. A stock-taking with no master row, or with Open1 0, passes.
void checkCountRows(PeriodDb &db, qint64 stgId)
{
    CachedStatement q(db, R"(SELECT 1 FROM "STGMaster" WHERE "STGID" = ? AND "Open1" <> 0)");
    q.bind(1, stgId);
    if (q.next())
        broken(u"رديفهاي انبارگرداني شماره %1 پس از ثبت آن تغيير نمي كند،"_s.arg(stgId),
               u"The counted rows of stock-taking %1 are written after it was applied"_s.arg(stgId));
}

void checkConversion(PeriodDb &db, Places &places, qint64 sanad)
{
    // A number of 0 or below names a conversion still being entered, so the Persian text carries
    // no voucher number. OkConvert keeps such rows under SanadNum -userId until it posts them.
    const QString document =
        sanad > 0 ? u"تبديل كالاي سند شماره %1"_s.arg(sanad) : u"تبديل كالاي در حال ثبت"_s;
    CachedStatement q(
        db, R"(SELECT "ItemID", "StorageNo" FROM "ConvertItem" WHERE "SanadNum" = ? ORDER BY rowid)");
    q.bind(1, sanad);
    while (q.next()) {
        const qint64 item = q.int64(0), storage = q.int64(1);
        if (!places.item(item))
            broken(u"كالاي شماره %1 در %2 در دفتر كالاها نيست،"_s.arg(item).arg(document),
                   u"The conversion of voucher %1 names item %2, which is not in the books"_s.arg(sanad).arg(
                       item));
        if (!places.storage(storage))
            broken(
                u"انبار شماره %1 در %2 در دفتر انبارها نيست،"_s.arg(storage).arg(document),
                u"The conversion of voucher %1 names storage %2, which is not in the books"_s.arg(sanad).arg(
                    storage));
    }
}

// Gives each noted stock document its Persian name with its voucher number. A value outside the
// five cases yields an empty string.
QString stockDocumentName(const BookWrites::StockNote &n)
{
    switch (n.document) {
    case BookWrites::StockDocument::Transfer:
        return u"انتقال بين انبارها (سند شماره %1)"_s.arg(n.sanadNum);
    case BookWrites::StockDocument::Increase:
        return u"افزايش موجودي (سند شماره %1)"_s.arg(n.sanadNum);
    case BookWrites::StockDocument::ToProduction:
        return u"ارسال به واحد توليد (سند شماره %1)"_s.arg(n.sanadNum);
    case BookWrites::StockDocument::FromProduction:
        return u"دريافت از واحد توليد (سند شماره %1)"_s.arg(n.sanadNum);
    case BookWrites::StockDocument::BackFromProduction:
        return u"برگشت از واحد توليد (سند شماره %1)"_s.arg(n.sanadNum);
    }
    return QString();
}

// Checks a stock document noted through noteStockDocument: the destination, then each line's item,
// storage and quantity, then, for a transfer only, the stock each distinct source is left with.
void checkStockNote(PeriodDb &db, Places &places, const BookWrites::StockNote &n)
{
    const QString document = stockDocumentName(n);
    const bool transfer = n.document == BookWrites::StockDocument::Transfer;
    if (transfer && !places.storage(n.toStorage))
        broken(u"انبار مقصد %1 (شماره %2) در دفتر انبارها نيست،"_s.arg(document).arg(n.toStorage),
               u"%1 goes to storage %2, which is not in the books"_s.arg(document).arg(n.toStorage));
    std::set<BookWrites::Key> sources;
    for (const BookWrites::StockLine &l : n.lines) {
        if (!places.item(l.itemId))
            broken(u"كالاي شماره %1 در %2 در دفتر كالاها نيست،"_s.arg(l.itemId).arg(document),
                   u"%1 moves item %2, which is not in the books"_s.arg(document).arg(l.itemId));
        if (!places.storage(l.storageNo))
            broken(
                u"انبار شماره %1 در %2 در دفتر انبارها نيست،"_s.arg(l.storageNo).arg(document),
                u"%1 moves goods of storage %2, which is not in the books"_s.arg(document).arg(l.storageNo));
        // The tests below are written as !(q > 0) and !(q >= 0), so a NaN quantity fails them too,
        // since every comparison with NaN is false.
        requireQuantity(l.quantity, u"مقدار كالاي شماره %1 در %2"_s.arg(l.itemId).arg(document));
        // A transfer moves something; the other documents may carry a line of
        // 0, which moves nothing.
        if (transfer && !(l.quantity > 0))
            broken(u"مقدار كالاي شماره %1 در %2 (%3) بايد بيشتر از صفر باشد،"_s.arg(l.itemId).arg(
                       document, quantityText(l.quantity)),
                   u"%1 moves %2 of item %3"_s.arg(document, quantityText(l.quantity)).arg(l.itemId));
        if (!transfer && !(l.quantity >= 0))
            broken(u"مقدار كالاي شماره %1 در %2 (%3) منفي است،"_s.arg(l.itemId).arg(document,
                                                                                    quantityText(l.quantity)),
                   u"%1 moves %2 of item %3"_s.arg(document, quantityText(l.quantity)).arg(l.itemId));
        // Only a transfer has a destination to compare against; toStorage is not looked at for the
        // other documents.
        if (transfer && l.storageNo == n.toStorage)
            broken(u"در %1 كالاي شماره %2 از انبار %3 به همان انبار فرستاده مي شود،"_s.arg(document)
                       .arg(l.itemId)
                       .arg(l.storageNo),
                   u"%1 sends item %2 from storage %3 to the same storage"_s.arg(document).arg(l.itemId).arg(
                       l.storageNo));
        // Pairs are kept distinct, so several lines taking one item from one storage lead to a
        // single stock read below.
        sources.insert({l.itemId, l.storageNo});
    }
    if (!transfer)
        return;
    // The stock is read after the posting's writes, so Num is what the transfer left. The join
    // keeps only items whose Storage.Kind is above 0, and a pair with no StorageMojudi row passes.
    // Example: 5 held and 7 sent out gives Num -2, which is reported.
    for (const auto &[item, storage] : sources) {
        CachedStatement q(db,
                          R"(SELECT M."Num" FROM "StorageMojudi" M JOIN "Storage" S ON S."ItemID" = M."ItemID"
            WHERE M."ItemID" = ? AND M."StorageNo" = ? AND S."Kind" > 0)");
        q.bind(1, item);
        q.bind(2, storage);
        if (q.next() && q.real(0) < 0)
            broken(u"پس از %1 موجودي كالاي شماره %2 در انبار %3 به %4 مي رسد و منفي مي شود،"_s.arg(document)
                       .arg(item)
                       .arg(storage)
                       .arg(quantityText(q.real(0))),
                   u"%1 leaves item %2 at %3 in storage %4"_s.arg(document)
                       .arg(item)
                       .arg(quantityText(q.real(0)))
                       .arg(storage));
    }
}

} // namespace korvalis::bookrules
