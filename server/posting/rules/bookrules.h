#pragma once

#include "server/db/bookwrites.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace korvalis {

class PeriodDb;

// The books' rules: one check, in one place, over what a write transaction
// wrote (BookWrites), run by every posting inside its transaction just before
// it commits (Posting::commit), by every catalogue statement that writes
// (execStatement) and by every provider apply (applyDelta's check). A
// session's connection whose transaction wrote into the books without it
// cannot commit (PeriodDb::guardBooks). The year end's steps into the next
// period run it on their own connection to that file before they commit
// (YearEndTransfer::commit), judged on the next period's own chart.
//
//     Posting p(s, c.operation());
//     ... writers ...
//     p.commit();   // checkWrittenBooks(db): refused, nothing written, or committed
//
// A broken rule refuses the whole transaction with window message 121 ("...
// امکان ثبت وجود ندارد.") whose argument names the document and the rule in
// Persian, the figures beside it; the English detail goes to the error log.
// Nothing of the transaction is written. The check reads only the documents
// the transaction touched (a row written, changed or deleted), each as it
// stands at the commit, with every one of its rows.
//
// The order is fixed, so that the same transaction is always refused for the
// same reason: first the documents without a table of their own (noted by
// their writers: the stock documents, then the payments) in the order noted;
// then the kinds of documents in the order below, each kind's documents by
// ascending number, each document's rules in the order listed, its rows by
// RowNum (GhestNo for instalments); the vouchers last.
// "A real day" is a date yyyymmdd that exists in the Solar Hijri calendar
// (isJalaliDay: not 14041230, 14050731, 14050010, 0).
//
// Stock documents noted by their writers (BookWrites::StockNote):
//   - a transfer between storages: its destination in StName;
//   - each line: item in Storage, storage in StName; a transfer's quantity
//     > 0 and from another storage than its destination, the other
//     documents' quantity >= 0 (a line of 0 moves nothing);
//   - a transfer leaves the figure of each of its goods (Storage.Kind > 0) in
//     each source storage not below 0.
// Payments noted by their writer (BookWrites::PaymentNote):
//   - Cost > 0; |discount| <= Cost;
//   - sender and receiver are two different accounts (ledger and detail);
//   - both in the chart: the ledger account in Moien, the detail account
//     as for a voucher row (below).
// Sales invoices and pre-invoices (SelFactor, SelDet; by FactNum):
//   - rows without their header are refused;
//   - each row: its item in Storage, its storage in StName, ItemNum > 0,
//     UnitPrice >= 0;
//   - Date1 is a real day;
//   - TotalPrice >= 0;
//   - TotalPrice + Takhfif - OtherPrices = the sum over the rows of
//     ItemNum x UnitPrice, each rounded to a whole unit, halves to even;
//   - not a pre-invoice (Pre1 = 0): NaghdPrice + CheckPrice + Nesieh =
//     TotalPrice;
//   - not a pre-invoice, with a voucher (SanadNum > 0) and no instalment
//     plan on it (no Aghsat row of that SanadNum): CheckPrice = the sum of
//     Cost of the received cheques of its voucher (CheckIn.SanadNum), in any
//     state.
//   A deleted sale (its six amounts 0, no rows) passes.
// Purchases (BuyFactor, BuyDet; by FactNum): the same, without pre-invoices;
//   the cheques are the issued cheques of its voucher (CheckOut.SanadNum).
// Sales returns (SelRej, SelRejDet; by FactNum, the sale's number):
//   - rows without their header are refused;
//   - each row: item in Storage, storage in StName, RejNum > 0,
//     UnitPrice >= 0;
//   - Date1 a real day; TotalPrice >= 0;
//   - TotalPrice + Takhfif - OtherPrices = the sum of RejNum x UnitPrice,
//     each rounded;
//   - NaghdPrice + CheckPrice + Nesieh = TotalPrice;
//   - CheckPrice = the issued cheques of its voucher in hand (CheckOut of its
//     SanadNum with State <= 0) plus the customer's cheques given back (CheckIn
//     of the sale's voucher with State 3).
// Purchase returns (BuyRej; by FactNum, the purchase's number), whose rows are
//   the purchase's rows with RejNum <> 0 and whose other amounts are those its
//   voucher carries on 1604 (negated; the table keeps none):
//   - Date1 a real day; TotalPrice >= 0;
//   - TotalPrice + Kasri - other amounts = the sum of RejNum x UnitPrice,
//     each rounded;
//   - NaghdPrice + CheckPrice + Nesie = TotalPrice;
//   - CheckPrice = the received cheques of its voucher in hand (CheckIn of its
//     SanadNum with State <= 0) plus the business's cheques given back
//     (CheckOut of the purchase's voucher with State 3).
// Stock rows (StoDet; by SanadNum): their voucher in Account; each row's item
//   in Storage, its storage in StName.
// Stock figures (StorageMojudi; by ItemID and StorageNo): a figure that
//   stands names an item in Storage and a storage in StName. A figure may be
//   below 0 (a sale may take stock below 0 once the window has asked).
// Stock-takings (STGMaster, STGardani; by STGID): STGMaster.Date1 is 0 (not
//   applied yet) or a real day; each counted row's item in Storage, storage
//   in StName, ItemNum >= 0.
// Conversions (ConvertItem; by SanadNum, -UserID while pending): each row's
//   item in Storage, storage in StName.
// Instalment plans (Aghsat, AghsatDetail; by AghsatID):
//   - instalments without their plan are refused;
//   - each instalment's Date1 a real day;
//   - unless the plan's sale is deleted (no sales invoice of the plan's
//     SanadNum has rows): Cost > 0 and 0 <= Completed <= Cost (a collection
//     is never above what remains).
// Loan plan rows (LoanGhestDet; by LoanID, AghsatID): DatePay a real day,
//   GhestCost > 0.
// Loan instalments (LoanGhest; by LoanID, AghsatID): DatePay a real day,
//   PayDate 0 (not paid) or a real day.
// Guarantees (Zemanat; by ZemanatNo): Date1 a real day, ReturnDate1 and
//   ReturnDate2 0 or a real day.
// Money transfers (Havaleh; by HNO): Cost > 0; Date1 a real day; rows 1 and 2
//   of its voucher on two different accounts (ledger and detail).
// Cheques (CheckIn, CheckOut; by CheckID; not the placeholder cheque 1 of an
//   empty period): Cost > 0; PassDate (due) a real day; PDate and Date1 0 or a
//   real day.
// The chart and the master rows (Coll, Moien, Tafzili, CustGroup, Customers,
// Bank, StGroups, Storage; by their keys): a row that stands names rows that
// stand, and a row gone is named by none that stands, by these columns:
//   - Moien.Coll and CustGroup.Coll: a group in Coll;
//   - Tafzili.MoienNo, Customers.MoienNo, Bank.Moien: a ledger account in
//     Moien;
//   - Customers.CGID: a party group in CustGroup;
//   - Storage.TafziliNo: an item group in StGroups.
//   An item that stands as a service (Storage.Kind <= 0) has no stock rows in
//   StoDet and no stock on hand other than 0 in StorageMojudi.
// Vouchers (Account, AccDetail; by SanadNum):
//   - each row's ledger account in Moien; its detail account, when not 0,
//     in Tafzili under that ledger account, or, on the ledger accounts
//     whose detail accounts are item groups (1502, 1601, 1603, 5101, 5201,
//     5301, 5302, 5401), an item group of StGroups;
//   - the rows sum to 0;
//   - the header's Date1 a real day, or the day before the period's start
//     (info.StartDate - 1) for the opening voucher (1 of a new period: day 00
//     of its first month).
//
// Throws Refusal (window message 121) at the first broken rule; a failure of
// the database throws std::runtime_error.

// Runs the rules over what the guarded connection `db` wrote since the last
// check (BookWrites::take); nothing when the connection is not guarded.
// `fromPeer`: the writes came as a peer sent them (a provider apply, a
// catalogue statement), where a fraction in a column of whole numbers is
// refused too; a posting's writers may keep a fraction there (a mean cost).
void checkWrittenBooks(PeriodDb &db, bool fromPeer = false);

// Runs the rules over `written`.
void checkBooks(PeriodDb &db, const BookWrites::Written &written, bool fromPeer = false);

// Runs the rules over every document and master row the books of `db` hold
// (a file about to be restored over a period, opened on its own): the first
// broken rule as the operator is told it (the document and the rule, in
// Persian), or none when the books keep every rule. A stock-taking already
// applied is read as it stands (the rule on its rows is about changing
// them). A failure of the database throws std::runtime_error.
std::optional<QString> checkWholeBooks(PeriodDb &db);

// The time this process has spent in the check, in nanoseconds (the
// benchmark compares it with the postings it served).
qint64 bookCheckNanoseconds();

} // namespace korvalis
