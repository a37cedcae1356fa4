#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>
#include <QtGlobal>

namespace korvalis {

class PeriodDb;

// What a record of the books is named by. Each kind has its number and, for
// some, a second number:
enum class Named
{
    Party,         // CID; second: the party's ledger account (0: none to look at)
    BankAccount,   // BankNo; second: the bank account's ledger account (0: none)
    Item,          // ItemID
    Storage,       // StorageNo
    AccountGroup,  // Coll
    LedgerAccount, // Moien
    DetailAccount, // TafziliNo; second: the ledger account it stands under
    Operator,      // UserID
    PartyGroup,    // CGID
};

// What still names a record: the first row found, told in Persian for the
// operator ("اين طرف حساب در پيش فاكتور شماره 5 آمده است و حذف نمي شود،"),
// or empty when nothing does. A record is deleted only when its answer is
// empty; every delete asks inside its write transaction, so a row written
// by another session in the meantime keeps the record. One table in
// masteruse.cpp lists, for every kind, the tables and columns that name it:
//
// - a party: voucher rows and issued cheques on its ledger account, its
//   received cheques (as the payer or the one they were passed to), sales,
//   purchase and return invoices, pre-invoices, instalment plans, transfers;
// - a bank account: voucher rows on its ledger account, its issued cheques,
//   received cheques deposited to its account;
// - an item or a storage: invoice, pre-invoice and return rows, every
//   operator's temporary invoices, stock vouchers, counts, conversions,
//   formulas (an item), stock on hand;
// - an account group: the ledger accounts under it, a party group whose
//   account group it is;
// - a ledger account: voucher rows, kept rows of changed and deleted
//   vouchers, the voucher editor's scratch rows, the detail accounts under
//   it, parties, banks, employees, loans, fixed assets, items, cheques,
//   invoices and instalment plans that carry it, an operator's cash box;
// - a detail account: voucher, kept and scratch rows, issued cheques,
//   items, an operator's cash box, sales invoices paid into it, the item
//   group that owns it (under 5201, 5101 and 1601);
// - an operator: the vouchers he wrote, kept rows, his scratch rows and
//   temporary invoices;
// - a party group: the parties of the group;
// - besides the tables, the documents connections hold in memory alone
//   (OpenDocuments, opendocuments.h): the rows of a pre-invoice or a
//   transfer being entered name their items and storages, the collected
//   voucher rows their ledger and detail accounts (and so a party or a bank
//   account by its ledger account).
QString whatNames(PeriodDb &db, Named kind, qint64 number, qint64 second = 0);

// The same rule as one statement for a window's menu: a row (1) when
// something names the record, none otherwise. `numberParam` and
// `secondParam` name the statement's parameters (":Moien", ...).
// Example: whatNamesProbeSql(Named::LedgerAccount, "Moien").
QString whatNamesProbeSql(Named kind, const char *numberParam, const char *secondParam = nullptr);

// The highest number of the kind each table of naming rows holds (under
// `secondParam`, for a detail account), one a row, as a statement to take
// the highest of: a new number is drawn above them, so that it never lands
// on a number rows still name (a detail account deleted from an older book
// keeps its postings, a party its invoices; a new one of its number would
// take them over).
QString namedNumbersSql(Named kind, const char *secondParam = nullptr);

// The next number of a kind as one statement with one row, N: one above
// the highest `column` of `table` and every number rows still name.
// Example: nextNumberSql(Named::Party, "Customers", "CID").
QString nextNumberSql(Named kind, const char *table, const char *column);

// Refuses a delete of a record in use: the operator is told `use` with
// "امکان ثبت وجود ندارد."; `detail` goes to the log.
[[noreturn]] void refuseDeleteInUse(const QString &use, const QString &detail);
// Refuses, the same way, when whatNames finds a row that names the record,
// and when the next period holds it as carried from this one
// (periodlink::requireNotHeldAsCarried); `what` describes the record for
// the log ("Detail account 1605/2").
void requireUnnamed(PeriodDb &db, Named kind, qint64 number, qint64 second, const QString &what);

// A ledger account (the collected voucher rows, PendingVoucherWriter) or a
// party (invoice headers, received cheques, instalment plans, transfers)
// that is not in the books, deleted or never there, is refused with the
// number named, so nothing is posted on an account no window can reach.
void requireLedgerAccount(PeriodDb &db, int moien);
void requireParty(PeriodDb &db, int cid);

// What a new or changed row names must be in the books: the account group
// of a ledger account, the ledger account of a detail account, the party
// group of a party, the item group of an item. `table` and `column` name
// the row's column ("Customers", "CGID"); a column that names nothing is
// no rule. Refused with message 121 naming the record that is missing
// ("گروه طرف حساب شماره 2 در دفتر نيست،"): a party added to a group another
// operator deleted meanwhile would stand outside the chart.
void requireNamedRow(PeriodDb &db, QStringView table, QStringView column, const QVariant &value);

// A ratio between an item's two units must be a number above zero: a
// ratio of 0 books a sale of the second unit as nothing or one piece.
// Refused with message 121 and the item windows' own words for it.
void requireUnitRatio(double ratio, const QString &detail);

} // namespace korvalis
