#pragma once

#include "server/db/bookwrites.h"
#include "server/db/perioddb.h"
#include "server/db/statementcache.h"

#include <QString>
#include <QtGlobal>
#include <set>
#include <utility>

// What the books' rules share (server/posting/rules/bookrules.h holds the rules
// and the one entry point): how a broken rule is told, how figures and days
// are written, the places of the books looked up once per check, and the
// rules themselves, one file a kind of document:
//   bookrulesvouchers.cpp  vouchers, payments, money transfers
//   bookrulesinvoices.cpp  sales, purchases and their returns
//   bookrulesstock.cpp     stock rows, figures, counts, conversions, stock documents
//   bookrulescheques.cpp   cheques, instalment plans, loans, guarantees
//   bookrulesmasters.cpp   the chart and the master rows

namespace korvalis::bookrules {

// Cheque states the rules read (server/posting/cheques/cheques.h names them all).
constexpr int kGivenBack = 3;
// The placeholder cheque every empty period holds (schema seed).
constexpr qint64 kPlaceholderCheque = 1;
// The ledger account whose rows of a purchase return carry its other amounts.
constexpr int kPurchaseCostsMoien = 1604;

// The bounds of the figures the books take (README, "Where the books
// live"): every sum a report takes stays within 64 bits. An amount either
// way and a row's value (quantity x unit price) at most kAmountBound
// rials, a voucher's debits together at most kVoucherBound (a sale of the
// largest amount debits its cash and its cost); a quantity at most
// kQuantityBound.
constexpr qint64 kAmountBound = 1'000'000'000'000'000;
constexpr qint64 kVoucherBound = 10 * kAmountBound;
constexpr double kQuantityBound = 1e9;

// The SQL test of a detail account D."TafziliNo" under ledger account
// D."MoienNo": none (0), one of the chart, or an item group on the ledger
// accounts whose detail accounts are item groups. Those accounts are
// compared one by one: SQLite builds a temporary table for an IN list of
// more than two constants each time the statement runs.
#define KORVALIS_DETAIL_IN_CHART(m, t)                                                                       \
    "(" t " = 0 OR EXISTS (SELECT 1 FROM \"Tafzili\" T WHERE T.\"MoienNo\" = " m " AND T.\"TafziliNo\" = " t \
    ") OR ((" m " = 1502 OR " m " = 1601 OR " m " = 1603 OR " m " = 5101 OR " m " = 5201 OR " m              \
    " = 5301 OR " m " = 5302 OR " m                                                                          \
    " = 5401) AND EXISTS (SELECT 1 FROM \"StGroups\" G WHERE G.\"TafziliNo\" = " t ")))"

// Refuses the transaction: `reason` in Persian for the operator, `detail`
// for the error log.
[[noreturn]] void broken(const QString &reason, const QString &detail);

QString amountText(qint64 amount);
QString quantityText(double quantity);
QString dayText(qint64 date);
bool realDay(qint64 date);
bool dayOrNone(qint64 date);

// Refuses an amount beyond kAmountBound either way, or a quantity beyond
// kQuantityBound (or not a number); `what` names it in Persian ("مبلغ
// رديف 2 سند شماره 5").
void requireAmount(qint64 amount, const QString &what, qint64 bound = kAmountBound);
void requireQuantity(double quantity, const QString &what);
// Refuses an amount of 0 or below, or beyond kAmountBound.
void requireAboveZero(qint64 amount, const QString &what);

// The item and storage of a row, looked up once per transaction.
class Places
{
public:
    explicit Places(PeriodDb &db) : m_db(db) {}

    bool item(qint64 itemId)
    {
        return known(m_items, itemId, R"(SELECT 1 FROM "Storage" WHERE "ItemID" = ?)");
    }
    bool storage(qint64 storageNo)
    {
        return known(m_storages, storageNo, R"(SELECT 1 FROM "StName" WHERE "StorageNo" = ?)");
    }
    // Whether the ledger account, and its detail account when not 0, are in
    // the chart.
    bool ledger(qint64 moien)
    {
        return known(m_ledgers, moien, R"(SELECT 1 FROM "Moien" WHERE "Moien" = ?)");
    }
    bool detail(qint64 moien, qint64 tafzili)
    {
        CachedStatement q(m_db, "SELECT " KORVALIS_DETAIL_IN_CHART("?1", "?2"));
        q.bind(1, moien);
        q.bind(2, tafzili);
        return q.next() && q.int64(0) != 0;
    }

private:
    bool known(std::set<std::pair<qint64, bool>> &seen, qint64 key, const char *sql)
    {
        if (seen.contains({key, true}))
            return true;
        if (seen.contains({key, false}))
            return false;
        CachedStatement q(m_db, sql);
        q.bind(1, key);
        const bool found = q.next();
        seen.insert({key, found});
        return found;
    }

    PeriodDb &m_db;
    std::set<std::pair<qint64, bool>> m_items, m_storages, m_ledgers;
};

// The rules, by kind of document; each throws Refusal at its first broken
// rule.
void checkSale(PeriodDb &db, Places &places, qint64 factNum);
void checkPurchase(PeriodDb &db, Places &places, qint64 factNum);
void checkSaleReturn(PeriodDb &db, Places &places, qint64 factNum);
void checkPurchaseReturn(PeriodDb &db, qint64 factNum);

// The stock rows of voucher `sanad`; the item and storage of each row are
// added to `placesSeen`.
void checkStockRows(PeriodDb &db, Places &places, qint64 sanad, std::set<BookWrites::Key> &placesSeen);
void checkStockFigure(PeriodDb &db, Places &places, const BookWrites::Key &key);
void checkCount(PeriodDb &db, Places &places, qint64 stgId);
// The counted rows of stock-taking `stgId` were written: refused once the
// count is applied.
void checkCountRows(PeriodDb &db, qint64 stgId);
void checkConversion(PeriodDb &db, Places &places, qint64 sanad);
void checkStockNote(PeriodDb &db, Places &places, const BookWrites::StockNote &n);

void checkPlan(PeriodDb &db, qint64 planId);
void checkLoanPlanRow(PeriodDb &db, const BookWrites::Key &key);
void checkLoanInstalment(PeriodDb &db, const BookWrites::Key &key);
void checkGuarantee(PeriodDb &db, qint64 number);
void checkLoan(PeriodDb &db, qint64 loanId);
void checkCheque(PeriodDb &db, bool received, qint64 checkId);

void checkMaster(PeriodDb &db, BookWrites::Kind kind, const BookWrites::Key &key);
// A value that is not a number of its column's type.
void checkTypeFault(const BookWrites::TypeFault &fault);

void checkTransfer(PeriodDb &db, qint64 hno);
void checkPayment(Places &places, const BookWrites::PaymentNote &p);
void checkVoucher(PeriodDb &db, qint64 sanad);

} // namespace korvalis::bookrules
