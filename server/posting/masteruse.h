#pragma once

#include <QString>

namespace korvalis {

class PeriodDb;

// What still names a party, bank account, item or storage: the first
// document found, told in Persian for the operator ("اين طرف حساب در پيش
// فاكتور شماره 5 آمده است"), or empty when nothing does. A record is deleted
// only when its answer is empty; the deletes ask inside their write
// transaction, so a document written by another session in the meantime
// keeps the record.
//
// A party is named by the voucher rows and issued cheques on its ledger
// account `moien` (0: none to look at, the party row being gone), and by its
// number in received cheques (as the payer or the one they were passed to),
// sales, purchase and return invoices, pre-invoices, instalment plans and
// transfers.
QString partyUse(PeriodDb &db, int cid, int moien);
// A bank account: voucher rows on its ledger account, its issued cheques and
// received cheques deposited to its account.
QString bankUse(PeriodDb &db, int bankNo, int moien);
// An item: invoice, pre-invoice and return rows, temporary invoices, stock
// vouchers, stock counts, conversions, formulas, and stock on hand.
QString itemUse(PeriodDb &db, int itemId);
// A storage: the same rows by their storage, and stock on hand in it.
QString storageUse(PeriodDb &db, int storageNo);

// A ledger account (the collected voucher rows, PendingVoucherWriter) or a
// party (invoice headers, received cheques, instalment plans, transfers)
// that is not in the books, deleted or never there, is refused with the
// number named, so nothing is posted on an account no window can reach.
void requireLedgerAccount(PeriodDb &db, int moien);
void requireParty(PeriodDb &db, int cid);

// A ratio between an item's two units must be a number above zero: a
// ratio of 0 books a sale of the second unit as nothing or one piece.
// Refused with message 121 and the item windows' own words for it.
void requireUnitRatio(double ratio, const QString &detail);

// Refuses a delete of a record in use: the operator is told `use` with
// "امکان ثبت وجود ندارد."; `detail` goes to the log.
[[noreturn]] void refuseDeleteInUse(const QString &use, const QString &detail);

} // namespace korvalis
