#pragma once

#include "server/db/bookwrites.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace korvalis {

class PendingBuffer;
class PeriodDb;
class Posting;

// One row of goods a stock document moves: an item, its storage and a
// quantity in the item's main unit.
struct StockLine
{
    int itemId = 0;
    int storageNo = 0;
    double quantity = 0;
};

// The rows added to an open-invoice buffer of the connection (SelDetail,
// BuyDetail) and not yet written, in the order they were added, as the buffer
// shows them (its filter applies): ItemID, StorageNo and ItemNum of each.
// Stored rows the buffer shows are not among them. The caller discards them
// with PendingBuffer::cancelUpdates() once its posting has committed, so a
// failed posting leaves them for another try.
// Example: NewSelDet of item 7 from storage 2, 5 units -> {{7, 2, 5}}.
QList<StockLine> pendingStockLines(PendingBuffer &buffer, PeriodDb &db);

// Refuses (std::runtime_error) a stock document without lines before it
// draws a voucher: it would write a voucher header and nothing else.
// `document` names it in the answer ("the transfer to production").
void requireStockLines(const QList<StockLine> &lines, const QString &document);

// Notes a stock document that has no table of its own (a transfer between
// storages, a stock increase, the production unit's documents) for the
// books' check of the posting (server/posting/rules/bookrules.h): its voucher, its
// lines and, for a transfer, its destination.
void noteStockDocument(Posting &posting, BookWrites::StockDocument document, int sanadNum,
                       const QList<StockLine> &lines, int toStorage = 0);

// StName of the storage; empty for an unknown storage.
QString GetStorageName(PeriodDb &db, int storageNo);

// The stock documents that are not invoices, each under a voucher of its own
// whose stock movements go through StockWriter, valued at the items' cost
// price: the opening stock, the stock-taking, the transfer between storages,
// the plain stock increase and the item conversion. Only the stock-taking and
// the conversion write voucher rows. Every method works inside the caller's
// Posting and throws std::runtime_error with the reason on failure; the
// posting then rolls back.
//
//     Posting p(session, c.operation());
//     const int sanad = StockDocumentWriter(p).SendItemTo(lines, 3);
//     p.commit();
//     session.Buffers.SelDetail.cancelUpdates();
class StockDocumentWriter
{
public:
    explicit StockDocumentWriter(Posting &posting);

    // The journal texts and the voucher-row descriptions of the documents.
    static inline const QString OpeningDescription = QStringLiteral("هنگام افتتاحيه");
    static inline const QString OpeningStockVoucherDescription =
        QStringLiteral("موجودي انبار هنگام افتتاحيه");
    static inline const QString CountSurplusDescription = QStringLiteral("انبارگرداني");
    static inline const QString SentToDescription = QStringLiteral("ارسال به ");
    static inline const QString ReceivedFromDescription = QStringLiteral("دريافت از ");
    static inline const QString FreeIncreaseDescription = QStringLiteral("افزايش موجودي");
    static inline const QString ConversionDescription = QStringLiteral("تبديلات--");
    static inline const QString ConversionResultDescription = QStringLiteral("سود /زيان تبديلات");

    // The opening stock of storage 1, from each item's opening quantity
    // Storage.Num, under the voucher whose number plus 1 the opening column
    // `initColumn` of Init holds (only "L6", in any letter case, the column of
    // the opening stock; any other name is refused). The first save draws a
    // new voucher; a later save rewrites the same one. Each stocked item gets
    // one journal row of its opening quantity (none for 0), and its figure in
    // storage 1 moves by the difference from the quantity the voucher held
    // before (0 on the first save): every other movement stays counted.
    // The voucher's rows are built here from the same Storage rows, in the
    // same transaction, replacing those it held: the value of the goods
    // (Kind 1), the sum of Round(Num x MidBuy) (each product to a whole
    // unit, a half to the even neighbour), on 1501 and negated on 1701, both
    // "موجودي انبار هنگام افتتاحيه" (no rows for a value of 0). So the
    // voucher always values the stock it writes, whatever each window's list
    // showed: two windows saving the step never drop each other's items.
    // Answers the voucher and stores its number plus 1 in the column.
    // Example: opening 10, then a sale of 3 (figure 7), then the opening
    // quantity changed to 12 and saved again: the same voucher holds +12 and
    // the figure is 9; 2.5 units at 1001 are valued at 2502.
    int SaveItemSanad(const QString &initColumn);

    // The stock-taking a window of storage `storageNo` works on: the lowest
    // count holding rows of that storage and not yet applied, else a new
    // number above every count's, held by an STGMaster row (Open1 0, no date
    // nor voucher) so that a window opened at the same time on another
    // storage draws the next one. Answers the count's number.
    // Example: counts 1-4 applied, storage 2's rows under 5 -> storage 2
    // gets 5, storage 1 gets 6 and then 7 in a second window.
    int StartSTG(int storageNo);

    // Adds a counted row to stock-taking `stgId`: a row of the same item,
    // storage and description takes the quantity on top of its own, else a
    // row numbered `rowNum` is added. A count already confirmed (another
    // window of the storage confirmed it) is refused.
    // Example: 4 and then 3 of item 7 in storage 1, "قفسه 1" -> one row of 7.
    void NewSTG(int stgId, int itemId, int storageNo, int rowNum, double itemNum, const QString &descr);

    // Applies stock-taking `stgId` to storage `storageNo` under a new voucher:
    // every item counted in that storage (rows of another storage under the
    // same number are left to their own count), in the order of its first row, gets its figure in that
    // storage set to the sum of its counted rows, one difference an item. A shortage leaves at the cost
    // (GetMidBuy, journal text empty), a surplus arrives at the current cost price (GetMidPrice) with the
    // text "انبارگرداني"; an equal count moves nothing. The difference in value goes as row 1 to 5101 (a net
    // shortage) or 5401 (a net surplus) and as row 2, negated, to `moienNo`; none when it is 0. The
    // stock-taking's STGMaster row (written with the date and voucher the first time) ends with Open1 set.
    // Answers the voucher. A storage not on file or a date that does not exist (14031399) is refused before
    // anything is written. Example: stock 10, counted 7, cost 100 -> journal -3, rows -300 on 5101 and 300 on
    // moienNo; counted as 3 "S1" and 4 "S2", the same.
    int NewMasterSTG(int storageNo, int stgId, int date1, int moienNo);

    // Moves every line from its storage to `toStorage` under a new voucher:
    // out with "ارسال به " and the destination's name, in with "دريافت از "
    // and the source's name, both at the cost price. Services move nothing.
    // Answers the voucher.
    // Example: 5 of item 7 from storage 2 to 3 -> journal rows -5 in 2 and +5
    // in 3.
    int SendItemTo(const QList<StockLine> &lines, int toStorage);

    // Adds every line to its storage under a new voucher, with the text
    // "افزايش موجودي", at the current cost price. Answers the voucher.
    int AddFreeItem(const QList<StockLine> &lines);

    // Posts the conversion rows (ConvertItem) that operator `userId` has
    // pending (SanadNum = -userId): under a new voucher when `sanadNum` is
    // negative, else in place of the earlier state of conversion voucher
    // `sanadNum` (its voucher rows, its ConvertItem rows and its stock
    // movements are taken back first; an unknown voucher is refused). Each row
    // moves its signed quantity (+ produced, - consumed) with "تبديلات--" and
    // its description; the sum of quantity x UnitPrice, each rounded, goes as
    // row 1 to 5401 (a gain) or 5301 (a loss or nothing) and as row 2, negated,
    // to 1601, "سود /زيان تبديلات"; none when it is 0. Answers the voucher.
    // Example: -2 at 1000 and +1 at 2500 -> rows 500 on 5401, -500 on 1601.
    int OkConvert(int sanadNum, int userId);

private:
    Posting &m_posting;
};

} // namespace korvalis
