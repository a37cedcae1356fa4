/*
 * Writes the stock documents that are not purchases or sales: the opening stock, stock-taking,
 * transfers between storages, free increases and conversions. Helpers turn a connection's pending
 * rows into StockLine lists and note them to the posting's BookWrites. A stock-taking needs its
 * calls in order: StartSTG finds or creates the count, NewSTG adds counted rows, and NewMasterSTG
 * applies the count and sets Open1, after which requireCountOpen refuses further rows. Each
 * document writes its voucher rows through VoucherWriter and its stock rows and figures through
 * StockWriter, inside the caller's Posting.
 */
#include "server/posting/stock/stockdocuments.h"

#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "server/db/perioddb.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/posting.h"
#include "server/posting/stock/stockwriter.h"
#include "server/providers/pendingbuffer.h"

#include <QHash>
#include <QSqlQuery>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// A count confirmed already (by another window of the storage) takes no
// more rows and is not applied again: the rows would never be applied, and
// applying it again would move the stock back to what was counted before
// the documents posted since.
void requireCountOpen(PeriodDb &db, int stgId, const QString &operation)
{
    // Any nonzero Open1 counts as confirmed; a stock-taking without an STGMaster row is open.
    if (queryValue(db, uR"(SELECT 1 FROM "STGMaster" WHERE "STGID" = ? AND "Open1" <> 0)"_s, {stgId})
            .isValid())
        refuseAsWindowWith(WindowMessage::CannotSaveBecause,
                           u"اين انبارگرداني پيش از اين ثبت شده است؛ پنجره را دوباره باز كنيد،"_s,
                           u"%1 refused: stock-taking %2 was confirmed already"_s.arg(operation).arg(stgId));
}

// The ledger accounts the stock-taking and the conversion post to.
constexpr int kCountShortageMoien = 5101;
// kGainMoien is shared: it takes both a stock-taking's surplus and a conversion's positive result.
constexpr int kGainMoien = 5401;
constexpr int kConversionLossMoien = 5301;
constexpr int kConversionMoien = 1601;

// The storage the opening stock is entered for.
constexpr int kOpeningStorage = 1;

} // namespace

// Reads the pending rows of `buffer` as stock lines, one for each row not yet stored, in the order
// buffer.rows gives them.
QList<StockLine> pendingStockLines(PendingBuffer &buffer, PeriodDb &db)
{
    const qsizetype item = buffer.columnIndex(db, u"ItemID");
    const qsizetype storage = buffer.columnIndex(db, u"StorageNo");
    const qsizetype quantity = buffer.columnIndex(db, u"ItemNum");
    // Missing any of the three columns refuses the whole read instead of producing lines of zeros.
    if (item < 0 || storage < 0 || quantity < 0)
        refuse(QStringLiteral("%1 has no ItemID, StorageNo or ItemNum").arg(buffer.table()));
    QList<StockLine> lines;
    for (const PendingBuffer::Row &row : buffer.rows(db)) {
        if (row.id >= 0)
            continue; // a stored row, not one waiting here
        lines.append({row.values.value(item).toInt(), row.values.value(storage).toInt(),
                      row.values.value(quantity).toDouble()});
    }
    return lines;
}

// An empty list is refused, so no document opens a voucher that has no stock lines.
void requireStockLines(const QList<StockLine> &lines, const QString &document)
{
    if (lines.isEmpty())
        refuse(QStringLiteral("No rows are prepared for %1 (the connection's open invoice rows are empty): "
                              "nothing is written")
                   .arg(document));
}

void noteStockDocument(Posting &posting, BookWrites::StockDocument document, int sanadNum,
                       const QList<StockLine> &lines, int toStorage)
{
    // When the posting has no BookWrites nothing is noted, and the caller's stock writes go on
    // regardless.
    BookWrites *books = posting.bookWrites();
    if (!books)
        return;
    BookWrites::StockNote note{
        .document = document, .sanadNum = sanadNum, .toStorage = toStorage, .lines = {}};
    for (const StockLine &l : lines)
        note.lines.push_back({.itemId = l.itemId, .storageNo = l.storageNo, .quantity = l.quantity});
    books->noteStockDocument(std::move(note));
}

QString GetStorageName(PeriodDb &db, int storageNo)
{
    return queryValue(db, uR"(SELECT "StName" FROM "StName" WHERE "StorageNo" = ?)"_s, {storageNo})
        .toString();
}

StockDocumentWriter::StockDocumentWriter(Posting &posting) : m_posting(posting) {}

// Writes or rewrites the opening stock voucher. Init.L6 holds that voucher's number plus one, or 0
// when there is none. Example: L6 is 0, so a new voucher, say 40, is written and L6 becomes 41. A
// later call reads 41, reuses voucher 40, clears its rows and writes them again.
int StockDocumentWriter::SaveItemSanad(const QString &initColumn)
{
    if (initColumn.compare(u"L6", Qt::CaseInsensitive) != 0)
        refuse(QStringLiteral("%1 is not the column of the opening stock (L6)").arg(initColumn));
    PeriodDb &db = m_posting.db();
    const QVariant stored = queryValue(db, uR"(SELECT "L6" FROM "Init" LIMIT 1)"_s);
    if (!stored.isValid())
        refuse(QStringLiteral("The Init table has no row"));
    StockWriter stock(m_posting);
    int sanad = stored.toInt() - 1;
    // What the voucher held before, per item: the figures move by the
    // difference only, so whatever moved since stays counted.
    QHash<int, double> before;
    if (sanad < 0) {
        sanad = VoucherWriter(m_posting).NewSanadRecord();
    } else {
        // The quantities the voucher entered before, per item in kOpeningStorage, are read before
        // its rows are deleted; finish releases the query first.
        QSqlQuery q = runSql(db, uR"(SELECT "ItemID", SUM("ItemNum") FROM "StoDet"
            WHERE "SanadNum" = ? AND "StorageNo" = ? GROUP BY "ItemID")"_s,
                             {sanad, kOpeningStorage});
        while (q.next())
            before.insert(q.value(0).toInt(), q.value(1).toDouble());
        q.finish();
        stock.DeleteStoDetail(sanad);
        VoucherWriter(m_posting).DeleteSanadDetail(sanad);
    }
    struct Opening
    {
        int item;
        double quantity;
    };
    QList<Opening> items;
    qint64 value = 0;
    {
        QSqlQuery q =
            runSql(db, uR"(SELECT "ItemID", "Num", "MidBuy", "Kind" FROM "Storage" ORDER BY "ItemID")"_s);
        while (q.next()) {
            items.append({q.value(0).toInt(), q.value(1).toDouble()});
            // Only items of Kind 1 add to the value, each as Num times MidBuy, rounded. Items of
            // other kinds still get a stock row.
            if (q.value(3).toInt() == 1)
                value += roundAmount(q.value(1).toDouble() * double(q.value(2).toLongLong()));
        }
    }
    for (const Opening &o : items) {
        // The figure moves by the difference from the previous opening entry. Example: Num 10 with
        // 8 entered before adds 2, and an item absent before adds 10.
        stock.AddItemMojudi(o.item, kOpeningStorage, o.quantity - before.value(o.item));
        stock.StoDetailAddRecord(sanad, o.item, OpeningDescription, o.quantity, kOpeningStorage);
    }
    // A zero value writes no voucher rows. Otherwise row 1 puts value on FixedMoien::Stock and row
    // 2 puts -value on FixedMoien::OpeningBalances, so the voucher balances.
    if (value != 0) {
        VoucherWriter v(m_posting);
        v.AccDetailAddRecord(sanad, 1, OpeningStockVoucherDescription, value, 0, FixedMoien::Stock);
        v.AccDetailAddRecord(sanad, 2, OpeningStockVoucherDescription, -value, 0,
                             FixedMoien::OpeningBalances);
    }
    runSql(db, uR"(UPDATE "Init" SET "L6" = ?)"_s, {sanad + 1});
    return sanad;
}

// Resumes or begins a count for a storage. An open count is the lowest STGID that has STGardani
// rows for the storage and whose master is missing or has Open1 0. A master with no rows yet is
// not found, so a second call before any row is written starts another id.
int StockDocumentWriter::StartSTG(int storageNo)
{
    PeriodDb &db = m_posting.db();
    const QVariant open = queryValue(db, uR"(SELECT MIN(T."STGID") FROM "STGardani" T
        LEFT JOIN "STGMaster" M ON M."STGID" = T."STGID"
        WHERE T."StorageNo" = ? AND COALESCE(M."Open1", 0) = 0)"_s,
                                     {storageNo});
    if (!open.isNull() && open.isValid())
        return open.toInt();
    // A new id is one above the highest in either table. Example: STGMaster max 4 and STGardani
    // max 6 give 7, and two empty tables give 1. The new master starts with date, voucher and
    // Open1 all 0.
    const int stgId = queryValue(db, uR"(SELECT MAX(COALESCE((SELECT MAX("STGID") FROM "STGMaster"), 0),
        COALESCE((SELECT MAX("STGID") FROM "STGardani"), 0)) + 1)"_s)
                          .toInt();
    runSql(db, uR"(INSERT INTO "STGMaster" ("STGID", "Date1", "SanadNum", "Open1") VALUES (?, 0, 0, 0))"_s,
           {stgId});
    return stgId;
}

// Rows with the same count, item, storage and description merge: the quantity is added and the
// given rowNum is ignored. Example: 3 and then 2 under one description leave one row of 5.
void StockDocumentWriter::NewSTG(int stgId, int itemId, int storageNo, int rowNum, double itemNum,
                                 const QString &descr)
{
    PeriodDb &db = m_posting.db();
    requireCountOpen(db, stgId, u"NewSTG"_s);
    const QVariantList key{stgId, itemId, storageNo, descr};
    const QVariant found = queryValue(db, uR"(SELECT "RowNum" FROM "STGardani"
        WHERE "STGID" = ? AND "ItemID" = ? AND "StorageNo" = ? AND "Descr" = ?)"_s,
                                      key);
    if (found.isValid()) {
        runSql(db, uR"(UPDATE "STGardani" SET "ItemNum" = "ItemNum" + ?
            WHERE "STGID" = ? AND "ItemID" = ? AND "StorageNo" = ? AND "Descr" = ?)"_s,
               QVariantList{itemNum} + key);
    } else {
        runSql(db, uR"(INSERT INTO "STGardani" ("STGID", "RowNum", "ItemID", "StorageNo", "ItemNum", "Descr")
            VALUES (?, ?, ?, ?, ?, ?))"_s,
               {stgId, rowNum, itemId, storageNo, itemNum, descr});
    }
}

// Applies a count. It refuses a date that does not convert, an unknown storage or a confirmed
// count. It then writes a voucher that brings each counted item's stock in the storage to its
// count and posts the value of the difference.
int StockDocumentWriter::NewMasterSTG(int storageNo, int stgId, int date1, int moienNo)
{
    PeriodDb &db = m_posting.db();
    if (!MiladiFromShamsi(date1).isValid())
        refuse(SharedMessage::BadDate,
               QStringLiteral("NewMasterSTG refused: stock-taking %1 dated %2, a date that does not exist")
                   .arg(stgId)
                   .arg(date1));
    if (!queryValue(db, uR"(SELECT 1 FROM "StName" WHERE "StorageNo" = ?)"_s, {storageNo}).isValid())
        refuseAsWindowWith(WindowMessage::CannotSaveBecause,
                           u"انبار شماره %1 در دفتر انبارها نيست،"_s.arg(storageNo),
                           QStringLiteral("NewMasterSTG refused: storage %1 does not exist").arg(storageNo));
    requireCountOpen(db, stgId, u"NewMasterSTG"_s);
    VoucherWriter voucher(m_posting);
    StockWriter stock(m_posting);
    // The voucher number is taken first so the STGMaster write can record it. On conflict, a
    // master whose SanadNum is already nonzero keeps that voucher and its date.
    const int sanad = voucher.NewSanadRecord();
    // The stock-taking's row takes the date and voucher it is applied with
    // (the row StartSTG wrote when the count began, or a new one).
    runSql(db, uR"(INSERT INTO "STGMaster" ("STGID", "Date1", "SanadNum", "Open1") VALUES (?, ?, ?, 0)
        ON CONFLICT ("STGID") DO UPDATE SET "Open1" = 1,
          "Date1" = CASE WHEN "SanadNum" = 0 THEN "excluded"."Date1" ELSE "Date1" END,
          "SanadNum" = CASE WHEN "SanadNum" = 0 THEN "excluded"."SanadNum" ELSE "SanadNum" END)"_s,
           {stgId, date1, sanad});
    struct Counted
    {
        int item;
        double quantity;
    };
    QList<Counted> counted;
    {
        // Rows of one item differ by description (a serial number a row):
        // the item's count is their sum, applied once.
        QSqlQuery q = runSql(db, uR"(SELECT "ItemID", SUM("ItemNum") FROM "STGardani"
            WHERE "STGID" = ? AND "StorageNo" = ?
            GROUP BY "ItemID" ORDER BY MIN("RowNum"), MIN(rowid))"_s,
                             {stgId, storageNo});
        while (q.next())
            counted.append({q.value(0).toInt(), q.value(1).toDouble()});
    }
    qint64 total = 0;
    for (const Counted &c : counted) {
        // diff is stock minus count, rounded; a diff of 0 takes the first branch and moves
        // nothing. Example: 10 held and 7 counted at mean 50 takes out 3 and adds -150 to total; 4
        // held and 6 counted at mean 20 enters 2 at 20 and adds 40.
        const double diff = roundStock(GetItemMojudi(db, c.item, storageNo) - c.quantity);
        if (diff >= 0) {
            const qint64 unit = stock.GetMidPriceAndSubMojudi(c.item, storageNo, QString(), sanad, diff);
            total -= roundAmount(double(unit) * diff);
        } else {
            const qint64 unit = GetMidPrice(db, c.item);
            stock.SetMidPriceAndAddMojudi(c.item, storageNo, CountSurplusDescription, sanad, unit, -diff);
            total += roundAmount(-diff * double(unit));
        }
    }
    const QString descr =
        QStringLiteral("طي سند شماره") + QString::number(sanad) + QStringLiteral(" انبارگرداني");
    // The sign of total picks row 1's account: kCountShortageMoien below zero, kGainMoien
    // otherwise. Row 2 books the opposite amount on moienNo, so both rows are written even when
    // total is 0.
    voucher.AccDetailAddRecord(sanad, 1, descr, total, 0, total < 0 ? kCountShortageMoien : kGainMoien);
    voucher.AccDetailAddRecord(sanad, 2, descr, -total, 0, moienNo);
    // Sets Open1 on a master this call inserted with 0. From here on requireCountOpen refuses
    // further rows and a second application.
    runSql(db, uR"(UPDATE "STGMaster" SET "Open1" = 1 WHERE "STGID" = ?)"_s, {stgId});
    return sanad;
}

int StockDocumentWriter::SendItemTo(const QList<StockLine> &lines, int toStorage)
{
    PeriodDb &db = m_posting.db();
    requireStockLines(lines, u"the transfer between storages"_s);
    StockWriter stock(m_posting);
    const int sanad = VoucherWriter(m_posting).NewSanadRecord();
    noteStockDocument(m_posting, BookWrites::StockDocument::Transfer, sanad, lines, toStorage);
    // Each line leaves its storage at its mean cost and enters toStorage at that same unit cost;
    // each description carries the other storage's name.
    const QString sentTo = SentToDescription + GetStorageName(db, toStorage);
    for (const StockLine &l : lines) {
        const qint64 unit = stock.GetMidPriceAndSubMojudi(l.itemId, l.storageNo, sentTo, sanad, l.quantity);
        stock.SetMidPriceAndAddMojudi(l.itemId, toStorage,
                                      ReceivedFromDescription + GetStorageName(db, l.storageNo), sanad, unit,
                                      l.quantity);
    }
    return sanad;
}

int StockDocumentWriter::AddFreeItem(const QList<StockLine> &lines)
{
    requireStockLines(lines, u"the stock increase"_s);
    StockWriter stock(m_posting);
    const int sanad = VoucherWriter(m_posting).NewSanadRecord();
    noteStockDocument(m_posting, BookWrites::StockDocument::Increase, sanad, lines);
    // Each line enters at the item's current GetMidPrice.
    for (const StockLine &l : lines)
        stock.SetMidPriceAndAddMojudi(l.itemId, l.storageNo, FreeIncreaseDescription, sanad,
                                      GetMidPrice(m_posting.db(), l.itemId), l.quantity);
    return sanad;
}

// Posts the conversion rows the user prepared, kept in ConvertItem under SanadNum -userId. A
// sanadNum below 0 takes a new voucher. Otherwise it must be an existing conversion's voucher,
// whose voucher rows, conversion lines and stock entries are removed first.
int StockDocumentWriter::OkConvert(int sanadNum, int userId)
{
    PeriodDb &db = m_posting.db();
    VoucherWriter voucher(m_posting);
    StockWriter stock(m_posting);
    int sanad = sanadNum;
    if (sanadNum < 0) {
        sanad = voucher.NewSanadRecord();
    } else {
        if (!queryValue(db, uR"(SELECT 1 FROM "Account" WHERE "SanadNum" = ?)"_s, {sanad}).isValid())
            refuse(ServerMessage::VoucherMissing, {QString::number(sanad)},
                   QStringLiteral("Voucher %1 does not exist").arg(sanad));
        // Only a conversion is replaced: another document's voucher (a
        // purchase's, a transfer's) would lose its rows and its stock.
        if (!queryValue(db, uR"(SELECT 1 FROM "ConvertItem" WHERE "SanadNum" = ? LIMIT 1)"_s, {sanad})
                 .isValid())
            refuseAsWindowWith(
                WindowMessage::CannotSaveBecause, u"سند شماره %1 سند تبديل كالا نيست،"_s.arg(sanad),
                QStringLiteral("Voucher %1 is not a conversion's; it is not replaced").arg(sanad));
        voucher.DeleteSanadDetail(sanad);
        runSql(db, uR"(DELETE FROM "ConvertItem" WHERE "SanadNum" = ?)"_s, {sanad});
        stock.DeleteStoDetailAndUndo(sanad);
    }
    // Moves the pending rows to the voucher. When a voucher is replaced, its old ConvertItem rows
    // are already gone, so only the new set remains. Example: userId 3 moves the rows under -3.
    runSql(db, uR"(UPDATE "ConvertItem" SET "SanadNum" = ? WHERE "SanadNum" = ?)"_s, {sanad, -userId});
    struct Line
    {
        int item;
        int storage;
        double quantity;
        qint64 unitPrice;
        QString descr;
    };
    QList<Line> lines;
    {
        QSqlQuery q = runSql(db, uR"(SELECT "ItemID", "StorageNo", "ItemNum", "UnitPrice", "Descr"
            FROM "ConvertItem" WHERE "SanadNum" = ? ORDER BY rowid)"_s,
                             {sanad});
        while (q.next())
            lines.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble(),
                          q.value(3).toLongLong(), q.value(4).toString()});
    }
    qint64 total = 0;
    // Each line's quantity goes to AddSubMojudi, and quantity times UnitPrice, rounded, is added
    // to total. Example: -2 at 100 and 1 at 250 give a total of 50.
    for (const Line &l : lines) {
        stock.AddSubMojudi(l.item, l.storage, l.quantity, sanad, ConversionDescription + l.descr);
        total += roundAmount(l.quantity * double(l.unitPrice));
    }
    // A positive total books row 1 to kGainMoien, and zero or below to kConversionLossMoien. Row 2
    // books -total to kConversionMoien.
    voucher.AccDetailAddRecord(sanad, 1, ConversionResultDescription, total, 0,
                               total > 0 ? kGainMoien : kConversionLossMoien);
    voucher.AccDetailAddRecord(sanad, 2, ConversionResultDescription, -total, 0, kConversionMoien);
    return sanad;
}

} // namespace korvalis
