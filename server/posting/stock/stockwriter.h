#pragma once

#include <QString>
#include <QtGlobal>

namespace korvalis {

class PeriodDb;
class Posting;

// Values of Storage.Kind.
namespace ItemKinds {
inline constexpr int Service = 0; // never stocked, valued at 0
inline constexpr int Goods = 1;   // stocked, valued at its cost price MidBuy
} // namespace ItemKinds

// Stock is kept in the item's main unit Unit1, per item and storage, in
// StorageMojudi.Num; every movement is a signed row of StoDet under the
// voucher that made it. Every stock figure is rounded to thousandths. An
// item's unit cost is its cost price Storage.MidBuy, fixed for the period:
// no movement changes it. Services (Kind 0) and unknown items are never
// stocked and cost 0.

// A stock figure rounded to thousandths, a value exactly halfway going to the
// even neighbour (judged on its decimal form): roundStock(0.9996) is 1,
// roundStock(2.0005) is 2, roundStock(-1.23456) is -1.235.
double roundStock(double quantity);

// The reads below serve lookups outside a posting as well as the postings
// themselves (pass Posting::db()). None fails on a missing row.

// Storage.Kind of the item; 0 for an unknown item.
// Example: ItemKind(db, 7) == ItemKinds::Goods.
int ItemKind(PeriodDb &db, int itemId);

// The stock figure of the item in the storage, rounded to thousandths; 0
// when the pair has never moved. Example: after 10 in and 2.5 out, 7.5.
double GetItemMojudi(PeriodDb &db, int itemId, int storageNo);

// The item's stock in the storage summed from its journal rows under every
// voucher dated up to and including `date` (the voucher header's Date1),
// rounded to thousandths; 0 without movements. Example: 12 in on 14050110
// and 0.75 in on 14050120 give 12 for 14050115 and 12.75 for 14050120.
double GetSMandehTo(PeriodDb &db, int itemId, int storageNo, int date);

// The unit cost of a stock movement: MidBuy with its fraction dropped, for a
// stocked item; 0 for a service or an unknown item. Example: MidBuy 1234.7
// costs 1234 a unit; a service with MidBuy 500 costs 0.
qint64 GetMidBuy(PeriodDb &db, int itemId);

// The current cost price as a whole amount: MidBuy rounded to the nearest
// unit (halves to even), for a stocked item; 0 for a service or an unknown
// item. Example: MidBuy 1234.7 gives 1235, 1234.5 gives 1234.
qint64 GetMidPrice(PeriodDb &db, int itemId);

// The production unit: Storage.PNum of the item (0 for an unknown item).
// Example: 10 sent into production and 4 taken out leave 6.
double GetPItemMojudi(PeriodDb &db, int itemId);

// The stock movements of one posting: every sale, purchase, return,
// correction, transfer, stock-taking, conversion, production step and opening
// stock takes goods into or out of a storage through these methods, inside
// its own Posting, under the voucher it writes:
//
//     Posting p(session, c.operation());
//     const int sanad = VoucherWriter(p).NewSanadRecord();
//     StockWriter stock(p);
//     const qint64 unit = stock.GetMidPriceAndSubMojudi(item, storage, descr, sanad, 2.5);
//     const qint64 cost = roundAmount(unit * 2.5);   // the caller values the row
//     ...
//     p.commit();
//
// Rules every method keeps:
// - a service or an unknown item is never stocked: no StorageMojudi row is
//   created or changed and no journal row is written for it;
// - a movement of quantity 0 changes nothing and writes no journal row;
// - the stock figure is the old figure plus or minus the movement, rounded to
//   thousandths; the journal row holds the movement as given;
// - stock may go below zero: nothing here checks the quantity on hand (the
//   client checks it with GetItemMojudi before it posts);
// - no stored price changes: the unit prices handed in are for the caller's
//   own valuation only.
// A quantity that is not a finite number throws std::runtime_error, as does
// every database failure; the posting then rolls back.
class StockWriter
{
public:
    explicit StockWriter(Posting &posting);

    // Stock in (purchases, sales returns, corrections of sales, transfers in,
    // stock-taking surpluses): adds `quantity` to the pair and writes the
    // journal row +quantity. `unitPrice` (the purchase price or the current
    // cost) changes no stored price.
    // Example: stock 1 in storage 1, SetMidPriceAndAddMojudi(7, 1, "ف خريد 3", 12, 4800, 2.5)
    // leaves stock 3.5 and the journal row (12, n, 7, 1, 2.5, "ف خريد 3").
    void SetMidPriceAndAddMojudi(int itemId, int storageNo, const QString &descr, int sanadNum,
                                 qint64 unitPrice, double quantity);

    // Stock out (sales, transfers out, stock-taking shortages, production):
    // takes `quantity` from the pair, writes the journal row -quantity and
    // answers the unit cost GetMidBuy (0 for a service, which moves nothing).
    // The caller values the row as the unit cost times the quantity.
    // Example: MidBuy 1234.7, stock 1; GetMidPriceAndSubMojudi(7, 1, d, 12, 3)
    // answers 1234 and leaves stock -2 and the journal row -3.
    qint64 GetMidPriceAndSubMojudi(int itemId, int storageNo, const QString &descr, int sanadNum,
                                   double quantity);

    // Stock out of a return to a supplier: as GetMidPriceAndSubMojudi, but
    // answers nothing; `unitPrice` changes no stored price.
    // Example: stock 5, ReSetMidPriceAndSubMojudi(7, 1, "مرجوعي ف خ 4", 31, 4800, 1.5)
    // leaves stock 3.5 and the journal row -1.5; MidBuy stays as it was.
    void ReSetMidPriceAndSubMojudi(int itemId, int storageNo, const QString &descr, int sanadNum,
                                   qint64 unitPrice, double quantity);

    // Adds a signed quantity to the pair's stock without a journal row.
    // Example: stock 5, AddItemMojudi(7, 1, -0.0004) leaves 5 (4.9996
    // rounded to thousandths).
    void AddItemMojudi(int itemId, int storageNo, double quantity);

    // Adds a signed quantity to the pair's stock and writes it as a journal
    // row of the voucher (conversions of items).
    // Example: AddSubMojudi(7, 2, -4, 30, "تبديلات--x") takes 4 out of
    // storage 2 under voucher 30.
    void AddSubMojudi(int itemId, int storageNo, double quantity, int sanadNum, const QString &descr);

    // Sets the pair's stock figure to `quantity` rounded to thousandths
    // (the opening stock). Example: SetMojudi(7, 1, 12.5) -> stock 12.5.
    void SetMojudi(int itemId, int storageNo, double quantity);

    // Appends a journal row to the voucher, numbered after its highest row
    // (1 for the first), without touching the stock figure; nothing for a
    // quantity of 0 or an item that is not stocked.
    // Example: a voucher with rows 1 and 2 gets row 3.
    void StoDetailAddRecord(int sanadNum, int itemId, const QString &descr, double quantity, int storageNo);

    // Deletes the voucher's journal rows; the stock figures stay (the caller
    // reverses them itself, or writes them anew). Example: the opening stock
    // posted again deletes its voucher's rows first, then sets each figure
    // with SetMojudi and writes its row with StoDetailAddRecord.
    void DeleteStoDetail(int sanadNum);

    // Undoes the voucher's movements: every journal row's quantity is taken
    // back from its pair's stock, then the rows are deleted.
    // Example: rows +5 of item 7 and -2 of item 8 under voucher 30 take 5
    // from item 7 and give 2 back to item 8.
    void DeleteStoDetailAndUndo(int sanadNum);

    // ---- the production unit ------------------------------------------------------
    // Beside the storages each item has one quantity at the production unit,
    // Storage.PNum (rounded to thousandths like every stock figure), and its
    // mean cost there, Storage.MidP (a whole amount). Only goods arriving
    // change the mean cost; nothing is journalled, since the movements of the
    // storages on the other side carry the voucher's journal rows. The
    // production quantity may go below zero: nothing checks what it holds.

    // Goods arrive at the production unit at `unitPrice` a unit: the mean cost
    // becomes the quantity-weighted mean of what it held and what arrives,
    // rounded to a whole amount (halves to even), and the quantity rises by
    // `quantity`. A service raises its quantity too. A quantity of 0 changes
    // nothing; when the quantity held plus the arriving one is 0 the mean
    // cost stays as it was.
    // Example: empty, 10 at 100 -> PNum 10, MidP 100; then 10 at 130 ->
    // PNum 20, MidP 115.
    void SetMidPriceAndAddPMojudi(int itemId, qint64 unitPrice, double quantity);

    // Goods leave the production unit: the quantity falls by `quantity` and
    // the mean cost (its whole part) is answered; the mean cost stays. A
    // service or an unknown item answers 0 and changes nothing; a quantity of
    // 0 answers the mean cost and changes nothing.
    // Example: PNum 20, MidP 115; GetMidPriceAndSubPMojudi(7, 4) answers 115
    // and leaves PNum 16, MidP 115.
    qint64 GetMidPriceAndSubPMojudi(int itemId, double quantity);

private:
    // The pair's current figure, its row created with 0 when missing.
    double ensurePair(int itemId, int storageNo);
    void writeFigure(int itemId, int storageNo, double quantity);
    // Moves a stocked item: the figure plus `quantity`, and the journal row
    // when `journal` is set.
    void move(int itemId, int storageNo, double quantity, int sanadNum, const QString &descr, bool journal);
    // The same for an item whose Kind the caller has read (`kind`).
    void moveOfKind(int kind, int itemId, int storageNo, double quantity, int sanadNum, const QString &descr,
                    bool journal);
    // The journal row of a movement of a stocked item, numbered after the
    // voucher's last.
    void journalRow(int sanadNum, int itemId, const QString &descr, double quantity, int storageNo);

    Posting &m_posting;
    // The voucher whose last journal row this writer knows (0: none), and
    // that row's number.
    int m_numbered = 0;
    int m_lastRow = 0;
};

} // namespace korvalis
