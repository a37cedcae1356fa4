/*
 * Checks what one database transaction wrote against the rules of the books: invoices and returns
 * against their rows and their settlement, stock rows, counts, conversions and transfers against
 * the item and storage registers, instalments, loans, guarantees, bank transfers and cheques for
 * their dates and amounts, master rows of the chart for their links, and vouchers for balance.
 * checkWrittenBooks takes the writes gathered by the period database's BookWrites and hands them
 * to checkBooks. checkBooks runs the documents noted by their writers first, then each written key
 * by its kind, and the vouchers last. Every check reads the rows as the transaction left them and
 * stops at the first broken rule through broken(). A Places cache, shared within one checkBooks
 * call, keeps each item, storage and ledger lookup to one query, and the time spent in all calls
 * adds up in an atomic counter.
 */
#include "server/posting/bookrules.h"

#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "server/db/perioddb.h"
#include "server/db/refusal.h"
#include "server/db/statementcache.h"

#include <QElapsedTimer>
#include <QLocale>
#include <algorithm>
#include <atomic>
#include <iterator>
#include <set>
#include <stdexcept>
#include <vector>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// Nanoseconds spent in checkBooks over all its calls, read by bookCheckNanoseconds; atomic so that
// concurrent calls can add to it without a lock.
std::atomic<qint64> g_spentNs{0};

// Cheque states the rules read (server/posting/cheques.h names them all).
constexpr int kGivenBack = 3;
// The placeholder cheque every empty period holds (schema seed).
constexpr qint64 kPlaceholderCheque = 1;
// The ledger account whose rows of a purchase return carry its other amounts.
constexpr int kPurchaseCostsMoien = 1604;

// The SQL test of a detail account D."TafziliNo" under ledger account
// D."MoienNo": none (0), one of the chart, or an item group on the ledger
// accounts whose detail accounts are item groups.
#define KORVALIS_DETAIL_IN_CHART(m, t)                                                                       \
    "(" t " = 0 OR EXISTS (SELECT 1 FROM \"Tafzili\" T WHERE T.\"MoienNo\" = " m " AND T.\"TafziliNo\" = " t \
    ") OR (" m                                                                                               \
    " IN (1502, 1601, 1603, 5101, 5201, 5301, 5302, 5401) AND EXISTS (SELECT 1 FROM \"StGroups\" "           \
    "G WHERE G.\"TafziliNo\" = " t ")))"

// Never returns: refuses through refuseAsWindowWith with the Persian `reason` for the window and
// the English `detail`, to which ": nothing is written" is appended. Each check below stops at the
// first rule it finds broken, so one refusal names one fault.
[[noreturn]] void broken(const QString &reason, const QString &detail)
{
    refuseAsWindowWith(WindowMessage::CannotSaveBecause, reason, detail + u": nothing is written"_s);
}

// Amounts in the Persian texts go through IntToStr1; the English details print the plain number
// with arg().
QString amountText(qint64 amount)
{
    return IntToStr1(amount);
}

// C locale and at most 15 significant digits, so the text does not depend on the server's locale:
// 2.5 reads "2.5" and 3.0 reads "3".
QString quantityText(double quantity)
{
    return QLocale::c().toString(quantity, 'g', 15);
}

// A stored date as the Persian text shows it, through DateToStr1 on its int value.
QString dayText(qint64 date)
{
    return DateToStr1(int(date));
}

// A stored date is a real day when it lies strictly between 0 and 100000000, so at most eight
// digits, and isJalaliDay accepts it. The range test runs first, so a 64-bit value too large for
// int is refused before the narrowing cast is reached.
bool realDay(qint64 date)
{
    return date > 0 && date < 100000000 && isJalaliDay(int(date));
}

// For the optional dates, where 0 means none is set: a paid date, a guarantee's return dates, a
// cheque's other dates, a stock-taking's date.
bool dayOrNone(qint64 date)
{
    return date == 0 || realDay(date);
}

// The item and storage of a row, looked up once per transaction.
class Places
{
public:
    // The caches live as long as this object, one call of checkBooks, and so answer for the rows
    // as the checked transaction left them.
    explicit Places(PeriodDb &db) : m_db(db) {}

    // An item is in the books when the Storage table holds a row with its ItemID.
    bool item(qint64 itemId)
    {
        return known(m_items, itemId, R"(SELECT 1 FROM "Storage" WHERE "ItemID" = ?)");
    }
    // A storage is in the books when StName holds its number.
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
    // Not cached: each call runs the test of KORVALIS_DETAIL_IN_CHART. Its numbered parameters let
    // one bind serve the ledger number, used twice, and the detail number, used three times. A
    // detail number of 0 passes whatever the ledger account.
    bool detail(qint64 moien, qint64 tafzili)
    {
        CachedStatement q(m_db, "SELECT " KORVALIS_DETAIL_IN_CHART("?1", "?2"));
        q.bind(1, moien);
        q.bind(2, tafzili);
        return q.next() && q.int64(0) != 0;
    }

private:
    // Both answers are remembered as (key, found) pairs, so a key costs one query however many
    // rows name it, whether it is found or not.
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
    // One cache for each kind of lookup, since the same number may be both an item and a storage.
    std::set<std::pair<qint64, bool>> m_items, m_storages, m_ledgers;
};

// One row of a document: its number, item, storage, quantity and unit price.
struct DocumentRow
{
    qint64 rowNum = 0;
    qint64 itemId = 0;
    qint64 storageNo = 0;
    // Quantities are real numbers, so fractions of a unit are allowed; prices and all amounts are
    // integers.
    double quantity = 0;
    qint64 unitPrice = 0;
};

// `sql` must select, in this order, the row number, item, storage, quantity and unit price, with
// the document's key as its one parameter. Rows keep the statement's order, so the first broken
// row in that order is the one refused.
QList<DocumentRow> readRows(PeriodDb &db, const char *sql, qint64 key)
{
    QList<DocumentRow> rows;
    CachedStatement q(db, sql);
    q.bind(1, key);
    while (q.next())
        rows.append({q.int64(0), q.int64(1), q.int64(2), q.real(3), q.int64(4)});
    return rows;
}

// The rules of the rows of a document: the item and storage in the books, a
// quantity above 0 (`quantityWord` names it), a price not below 0. Answers
// the rows' total, each row rounded.
qint64 checkRows(Places &places, const QList<DocumentRow> &rows, const QString &document,
                 const QString &quantityWord)
{
    // Summed in 128 bits so that many rows near the 64-bit limit cannot overflow before the range
    // test below. Each row adds roundAmount of quantity times price: 2.5 at 1000 adds 2500.
    __int128 total = 0;
    for (const DocumentRow &r : rows) {
        const QString row = QString::number(r.rowNum);
        if (!places.item(r.itemId))
            broken(
                u"كالاي شماره %1 در رديف %2 %3 در دفتر كالاها نيست،"_s.arg(r.itemId).arg(row, document),
                u"Row %1 of %2 names item %3, which is not in the books"_s.arg(row, document).arg(r.itemId));
        if (!places.storage(r.storageNo))
            broken(
                u"انبار شماره %1 در رديف %2 %3 در دفتر انبارها نيست،"_s.arg(r.storageNo).arg(row, document),
                u"Row %1 of %2 names storage %3, which is not in the books"_s.arg(row, document)
                    .arg(r.storageNo));
        // Written negated so that a NaN quantity, for which every comparison is false, is refused
        // as well.
        if (!(r.quantity > 0))
            broken(u"%1 رديف %2 %3 (%4) بايد بيشتر از صفر باشد،"_s.arg(quantityWord, row, document,
                                                                       quantityText(r.quantity)),
                   u"Row %1 of %2 has the quantity %3"_s.arg(row, document, quantityText(r.quantity)));
        // A price of 0 passes.
        if (r.unitPrice < 0)
            broken(u"في رديف %1 %2 (%3) منفي است،"_s.arg(row, document, amountText(r.unitPrice)),
                   u"Row %1 of %2 has the unit price %3"_s.arg(row, document).arg(r.unitPrice));
        total += roundAmount(r.quantity * double(r.unitPrice));
    }
    // Once this test passes, the narrowing cast below keeps the value exactly.
    if (total > std::numeric_limits<qint64>::max() || total < std::numeric_limits<qint64>::min())
        broken(u"جمع رديفهاي %1 از اندازه بيرون است،"_s.arg(document),
               u"The rows of %1 add up beyond 64 bits"_s.arg(document));
    return qint64(total);
}

// The figures of an invoice's or a return's header.
struct Header
{
    qint64 date = 0;
    qint64 total = 0;
    // Amounts charged beyond the rows; `discount` is the amount taken off them.
    qint64 other = 0;
    qint64 discount = 0;
    // `cash`, `cheques` and `credit` are the parts by which the final amount is settled.
    qint64 cash = 0;
    qint64 cheques = 0;
    qint64 credit = 0;
};

// The header's date, its sign and its agreement with the rows' total.
void checkHeader(const Header &h, qint64 rowsTotal, const QString &document, const QString &discountWord)
{
    // The header date is required: 0 fails here, unlike the optional dates that are checked with
    // dayOrNone.
    if (!realDay(h.date))
        broken(u"تاريخ %1 (%2) روزي از تقويم نيست،"_s.arg(document, dayText(h.date)),
               u"%1 is dated %2, no day of the calendar"_s.arg(document).arg(h.date));
    if (h.total < 0)
        broken(u"مبلغ تمام شده %1 (%2) منفي است،"_s.arg(document, amountText(h.total)),
               u"The final amount of %1 is %2"_s.arg(document).arg(h.total));
    // The final amount plus the discount, less the other amounts, must equal the rows' total. With
    // rows of 10000, a discount of 500 and other amounts of 200, the final amount must be 9700.
    // The sum is taken in 128 bits so that extreme header values cannot wrap into a false match.
    const __int128 fromHeader = __int128(h.total) + h.discount - h.other;
    if (fromHeader != rowsTotal)
        broken(
            u"مبلغ تمام شده %1 با رديفهاي آن نمي خواند: مبلغ تمام شده (%2) با %3 (%4) منهاي ساير هزينه ها "
            u"(%5) بايد برابر جمع رديفها (%6) باشد،"_s.arg(document, amountText(h.total), discountWord,
                                                           amountText(h.discount), amountText(h.other),
                                                           amountText(rowsTotal)),
            u"%1: the final amount %2 with the discount %3 less the other amounts %4 differs from its rows' "
            u"total %5"_s.arg(document)
                .arg(h.total)
                .arg(h.discount)
                .arg(h.other)
                .arg(rowsTotal));
}

void checkSettled(const Header &h, const QString &document)
{
    // Exact equality, with no tolerance: a final amount of 9700 settled by 5000 in cash, 3000 in
    // cheques and 1700 on credit passes, and one unit short is refused.
    const __int128 settled = __int128(h.cash) + h.cheques + h.credit;
    if (settled != h.total)
        broken(u"جمع نقد (%1)، چك (%2) و مانده (%3) %4 با مبلغ تمام شده آن (%5) برابر نيست،"_s.arg(
                   amountText(h.cash), amountText(h.cheques), amountText(h.credit), document,
                   amountText(h.total)),
               u"%1: cash %2, cheques %3 and credit %4 do not add up to the final amount %5"_s.arg(document)
                   .arg(h.cash)
                   .arg(h.cheques)
                   .arg(h.credit)
                   .arg(h.total));
}

// `registered` is summed by the caller from the cheque rows of the document's voucher, so the
// header's cheque part and the cheques actually entered must agree to the unit.
void checkChequePart(qint64 chequePart, qint64 registered, const QString &document)
{
    if (chequePart != registered)
        broken(u"مبلغ چك %1 (%2) با جمع چكهاي ثبت شده با آن (%3) برابر نيست،"_s.arg(
                   document, amountText(chequePart), amountText(registered)),
               u"%1: the cheque part %2 differs from the cheques registered with it, %3"_s.arg(document)
                   .arg(chequePart)
                   .arg(registered));
}

// ---- invoices ---------------------------------------------------------------------

void checkSale(PeriodDb &db, Places &places, qint64 factNum)
{
    // Ordered by row number and then by insertion, so that among rows with the same number the one
    // written first is the one checked first.
    const QList<DocumentRow> rows = readRows(db, R"(SELECT "RowNum", "ItemID", "StorageNo", "ItemNum",
        "UnitPrice" FROM "SelDet" WHERE "FactNum" = ? ORDER BY "RowNum", rowid)",
                                             factNum);
    // Besides the header figures, answers whether an instalment plan (Aghsat) hangs on the
    // invoice's voucher and the total of the received cheques registered on that voucher.
    CachedStatement q(db, R"(SELECT "Pre1", "SanadNum", "Date1", "TotalPrice", "OtherPrices", "Takhfif",
        "NaghdPrice", "CheckPrice", "Nesieh",
        EXISTS (SELECT 1 FROM "Aghsat" A WHERE A."SanadNum" = F."SanadNum"),
        (SELECT COALESCE(SUM(C."Cost"), 0) FROM "CheckIn" C WHERE C."SanadNum" = F."SanadNum")
        FROM "SelFactor" F WHERE "FactNum" = ?)");
    q.bind(1, factNum);
    // With no header, an invoice deleted together with all its rows passes; rows left without a
    // header are refused.
    if (!q.next()) {
        if (!rows.isEmpty())
            broken(u"رديفهاي فاكتور فروش شماره %1 بدون سربرگ آن ثبت مي شود،"_s.arg(factNum),
                   u"Sales invoice %1 has rows and no header"_s.arg(factNum));
        return;
    }
    // A set Pre1 marks a pre-invoice, which gets its own name and is checked only for its rows and
    // header.
    const bool pre = q.int64(0) != 0;
    const qint64 sanad = q.int64(1);
    const Header h{.date = q.int64(2),
                   .total = q.int64(3),
                   .other = q.int64(4),
                   .discount = q.int64(5),
                   .cash = q.int64(6),
                   .cheques = q.int64(7),
                   .credit = q.int64(8)};
    const bool instalments = q.int64(9) != 0;
    const qint64 registered = q.int64(10);
    const QString document =
        pre ? u"پيش فاكتور شماره %1"_s.arg(factNum) : u"فاكتور فروش شماره %1"_s.arg(factNum);
    const qint64 rowsTotal = checkRows(places, rows, document, u"تعداد"_s);
    checkHeader(h, rowsTotal, document, u"تخفيف"_s);
    // A pre-invoice is not settled, so its cash, cheques and credit are not compared.
    if (pre)
        return;
    checkSettled(h, document);
    // Cheques are compared only once the invoice has a voucher, a number above 0, and only when no
    // instalment plan hangs on that voucher.
    if (sanad > 0 && !instalments)
        checkChequePart(h.cheques, registered, document);
}

void checkPurchase(PeriodDb &db, Places &places, qint64 factNum)
{
    const QList<DocumentRow> rows = readRows(db, R"(SELECT "RowNum", "ItemID", "StorageNo", "ItemNum",
        "UnitPrice" FROM "BuyDet" WHERE "FactNum" = ? ORDER BY "RowNum", rowid)",
                                             factNum);
    // As for a sale, except that the cheques are the issued ones (CheckOut) of the invoice's
    // voucher; a purchase has neither pre-invoices nor instalment plans.
    CachedStatement q(db, R"(SELECT "SanadNum", "Date1", "TotalPrice", "OtherPrices", "Takhfif", "NaghdPrice",
        "CheckPrice", "Nesieh",
        (SELECT COALESCE(SUM(C."Cost"), 0) FROM "CheckOut" C WHERE C."SanadNum" = F."SanadNum")
        FROM "BuyFactor" F WHERE "FactNum" = ?)");
    q.bind(1, factNum);
    const QString document = u"فاكتور خريد شماره %1"_s.arg(factNum);
    if (!q.next()) {
        if (!rows.isEmpty())
            broken(u"رديفهاي %1 بدون سربرگ آن ثبت مي شود،"_s.arg(document),
                   u"Purchase invoice %1 has rows and no header"_s.arg(factNum));
        return;
    }
    const qint64 sanad = q.int64(0);
    const Header h{.date = q.int64(1),
                   .total = q.int64(2),
                   .other = q.int64(3),
                   .discount = q.int64(4),
                   .cash = q.int64(5),
                   .cheques = q.int64(6),
                   .credit = q.int64(7)};
    const qint64 registered = q.int64(8);
    const qint64 rowsTotal = checkRows(places, rows, document, u"تعداد"_s);
    checkHeader(h, rowsTotal, document, u"تخفيف"_s);
    checkSettled(h, document);
    // With no voucher, a number of 0 or below, no cheques are compared.
    if (sanad > 0)
        checkChequePart(h.cheques, registered, document);
}

void checkSaleReturn(PeriodDb &db, Places &places, qint64 factNum)
{
    // The quantity checked is the returned one, RejNum, so a return row with 0 returned is
    // refused.
    const QList<DocumentRow> rows = readRows(db, R"(SELECT "RowNum", "ItemID", "StorageNo", "RejNum",
        "UnitPrice" FROM "SelRejDet" WHERE "FactNum" = ? ORDER BY "RowNum", rowid)",
                                             factNum);
    // A return's cheques are two sums added together: the issued cheques on the return's own
    // voucher whose state is 0 or below, and the received cheques of the original sale's voucher
    // that are in the kGivenBack state. A return can therefore be paid by handing the customer's
    // own cheques back.
    CachedStatement q(db, R"(SELECT "Date1", "TotalPrice", "OtherPrices", "Takhfif", "NaghdPrice",
        "CheckPrice", "Nesieh",
        (SELECT COALESCE(SUM(C."Cost"), 0) FROM "CheckOut" C WHERE C."SanadNum" = R."SanadNum"
           AND C."State" <= 0)
        + (SELECT COALESCE(SUM(C."Cost"), 0) FROM "CheckIn" C JOIN "SelFactor" F ON F."SanadNum" = C."SanadNum"
           WHERE F."FactNum" = R."FactNum" AND C."State" = ?)
        FROM "SelRej" R WHERE "FactNum" = ?)");
    q.bind(1, kGivenBack);
    q.bind(2, factNum);
    const QString document = u"برگشت از فروش فاكتور شماره %1"_s.arg(factNum);
    if (!q.next()) {
        if (!rows.isEmpty())
            broken(u"رديفهاي %1 بدون سربرگ آن ثبت مي شود،"_s.arg(document),
                   u"The sales return of invoice %1 has rows and no header"_s.arg(factNum));
        return;
    }
    const Header h{.date = q.int64(0),
                   .total = q.int64(1),
                   .other = q.int64(2),
                   .discount = q.int64(3),
                   .cash = q.int64(4),
                   .cheques = q.int64(5),
                   .credit = q.int64(6)};
    const qint64 registered = q.int64(7);
    const qint64 rowsTotal = checkRows(places, rows, document, u"مقدار برگشتي"_s);
    checkHeader(h, rowsTotal, document, u"كسورات"_s);
    checkSettled(h, document);
    // Compared always, with or without a voucher, unlike a sale.
    checkChequePart(h.cheques, registered, document);
}

void checkPurchaseReturn(PeriodDb &db, qint64 factNum)
{
    // A purchase return has no row table of its own: its goods are the purchase rows with a
    // returned quantity. Its other amounts are the rows of its voucher on ledger account
    // kPurchaseCostsMoien, negated. Its cheques mirror a sales return's: the received cheques on
    // its voucher, plus the purchase's issued cheques that were given back.
    CachedStatement q(db, R"(SELECT "Date1", "TotalPrice", "Kasri", "NaghdPrice", "CheckPrice", "Nesie",
        -(SELECT COALESCE(SUM(D."Cost"), 0) FROM "AccDetail" D WHERE D."SanadNum" = R."SanadNum"
           AND D."MoienNo" = ?),
        (SELECT COALESCE(SUM(C."Cost"), 0) FROM "CheckIn" C WHERE C."SanadNum" = R."SanadNum"
           AND C."State" <= 0)
        + (SELECT COALESCE(SUM(C."Cost"), 0) FROM "CheckOut" C JOIN "BuyFactor" F ON F."SanadNum" = C."SanadNum"
           WHERE F."FactNum" = R."FactNum" AND C."State" = ?)
        FROM "BuyRej" R WHERE "FactNum" = ?)");
    q.bind(1, kPurchaseCostsMoien);
    q.bind(2, kGivenBack);
    q.bind(3, factNum);
    // With no header nothing is checked, since the returned quantities stay on the purchase rows
    // themselves.
    if (!q.next())
        return;
    // The columns are read out of their order: `other` is column 6, the negated ledger sum.
    const Header h{.date = q.int64(0),
                   .total = q.int64(1),
                   .other = q.int64(6),
                   .discount = q.int64(2),
                   .cash = q.int64(3),
                   .cheques = q.int64(4),
                   .credit = q.int64(5)};
    const qint64 registered = q.int64(7);
    // The returned goods' total, each row rounded as checkRows does: 2 returned at 1500 adds 3000.
    // The items and storages of these rows are not checked here.
    __int128 goods = 0;
    {
        CachedStatement r(
            db, R"(SELECT "RejNum", "UnitPrice" FROM "BuyDet" WHERE "FactNum" = ? AND "RejNum" <> 0)");
        r.bind(1, factNum);
        while (r.next())
            goods += roundAmount(r.real(0) * double(r.int64(1)));
    }
    const QString document = u"برگشت از خريد فاكتور شماره %1"_s.arg(factNum);
    checkHeader(h, qint64(goods), document, u"كسورات"_s);
    checkSettled(h, document);
    checkChequePart(h.cheques, registered, document);
}

// ---- stock ------------------------------------------------------------------------

void checkStockRows(PeriodDb &db, Places &places, qint64 sanad, std::set<BookWrites::Key> &placesSeen)
{
    // The stock rows written on one voucher; the key is the voucher's number.
    CachedStatement q(db, R"(SELECT "RowNum", "ItemID", "StorageNo" FROM "StoDet" WHERE "SanadNum" = ?
        ORDER BY "RowNum")");
    q.bind(1, sanad);
    // The voucher's existence is asked once per call, and only when the voucher has stock rows.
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
        // checkBooks skips its StockFigure check for each pair collected here, since that check
        // would test the same item and storage again.
        placesSeen.insert({item, storage});
    }
}

void checkStockFigure(PeriodDb &db, Places &places, const BookWrites::Key &key)
{
    // The key pairs an item with a storage.
    const auto [item, storage] = key;
    CachedStatement q(db, R"(SELECT 1 FROM "StorageMojudi" WHERE "ItemID" = ? AND "StorageNo" = ?)");
    q.bind(1, item);
    q.bind(2, storage);
    // A figure row that is no longer there, deleted by the transaction, leaves nothing to check.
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

void checkCount(PeriodDb &db, Places &places, qint64 stgId)
{
    const QString document = u"انبارگرداني شماره %1"_s.arg(stgId);
    {
        CachedStatement q(db, R"(SELECT "Date1" FROM "STGMaster" WHERE "STGID" = ?)");
        q.bind(1, stgId);
        // A missing header passes, and so does a date of 0; the rows are checked either way.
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
        // A count of 0 passes; only a negative count is refused.
        if (counted < 0)
            broken(u"مقدار شمارش شده كالاي شماره %1 در رديف %2 %3 (%4) منفي است،"_s.arg(item).arg(row).arg(
                       document, quantityText(counted)),
                   u"Row %1 of stock-taking %2 counts %3 of item %4"_s.arg(row)
                       .arg(stgId)
                       .arg(quantityText(counted))
                       .arg(item));
    }
}

void checkConversion(PeriodDb &db, Places &places, qint64 sanad)
{
    // A voucher number of 0 or below marks a conversion not yet posted, which is named without a
    // number. Only the item and storage of each row are checked, not the quantities.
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

// ---- instalments, loans, guarantees ------------------------------------------------

void checkPlan(PeriodDb &db, qint64 planId)
{
    const QString plan = u"طرح اقساط شماره %1"_s.arg(planId);
    // Answers one row when the plan's header exists; its column is true when the plan's voucher
    // carries no sales invoice rows.
    CachedStatement h(db, R"(SELECT NOT EXISTS (SELECT 1 FROM "SelFactor" F JOIN "SelDet" D
        ON D."FactNum" = F."FactNum" WHERE F."SanadNum" = A."SanadNum")
        FROM "Aghsat" A WHERE A."AghsatID" = ?)");
    h.bind(1, planId);
    const bool planned = h.next();
    // `emptied` is true only for a plan that exists and whose invoice has no rows left.
    const bool emptied = planned && h.int64(0) != 0;
    CachedStatement q(db, R"(SELECT "GhestNo", "Cost", "Date1", "Completed" FROM "AghsatDetail"
        WHERE "AghsatID" = ? ORDER BY "GhestNo", rowid)");
    q.bind(1, planId);
    while (q.next()) {
        const qint64 no = q.int64(0), cost = q.int64(1), date = q.int64(2), completed = q.int64(3);
        // A missing plan is a fault only while instalment rows remain; a plan deleted with all its
        // instalments passes.
        if (!planned)
            broken(u"اقساط %1 بدون طرح آن ثبت مي شود،"_s.arg(plan),
                   u"Instalments of plan %1 have no plan"_s.arg(planId));
        if (!realDay(date))
            broken(u"تاريخ قسط %1 %2 (%3) روزي از تقويم نيست،"_s.arg(no).arg(plan, dayText(date)),
                   u"Instalment %1 of plan %2 is due %3, no day of the calendar"_s.arg(no).arg(planId).arg(
                       date));
        // The dates of an emptied plan are still checked; its amounts are not.
        if (emptied)
            continue;
        if (cost <= 0)
            broken(u"مبلغ قسط %1 %2 (%3) بايد بيشتر از صفر باشد،"_s.arg(no).arg(plan, amountText(cost)),
                   u"Instalment %1 of plan %2 is of %3"_s.arg(no).arg(planId).arg(cost));
        if (completed < 0)
            broken(u"دريافتي قسط %1 %2 (%3) منفي است،"_s.arg(no).arg(plan, amountText(completed)),
                   u"Instalment %1 of plan %2 has %3 collected"_s.arg(no).arg(planId).arg(completed));
        // The amount collected must lie from 0 up to the instalment's amount: of 1000000, 400000
        // collected passes and 1200000 is refused.
        if (completed > cost)
            broken(
                u"دريافتي قسط %1 %2 (%3) از مبلغ آن (%4) بيشتر است،"_s.arg(no).arg(
                    plan, amountText(completed), amountText(cost)),
                u"Instalment %1 of plan %2 has %3 collected of %4"_s.arg(no).arg(planId).arg(completed).arg(
                    cost));
    }
}

// One row of a loan's plan, keyed by loan and instalment number; when the row is absent it was
// deleted and there is nothing to check.
void checkLoanPlanRow(PeriodDb &db, const BookWrites::Key &key)
{
    CachedStatement q(
        db, R"(SELECT "GhestCost", "DatePay" FROM "LoanGhestDet" WHERE "LoanID" = ? AND "AghsatID" = ?)");
    q.bind(1, key.first);
    q.bind(2, key.second);
    if (!q.next())
        return;
    const qint64 cost = q.int64(0), date = q.int64(1);
    if (!realDay(date))
        broken(u"تاريخ قسط %1 وام (%2) روزي از تقويم نيست،"_s.arg(key.second).arg(dayText(date)),
               u"Instalment %1 of the plan of loan %2 is due %3, no day of the calendar"_s.arg(key.second)
                   .arg(key.first)
                   .arg(date));
    if (cost <= 0)
        broken(u"مبلغ قسط %1 وام (%2) بايد بيشتر از صفر باشد،"_s.arg(key.second).arg(amountText(cost)),
               u"Instalment %1 of the plan of loan %2 is of %3"_s.arg(key.second).arg(key.first).arg(cost));
}

// Every instalment row of the pair is checked: the due date is required and the paid date may be
// 0.
void checkLoanInstalment(PeriodDb &db, const BookWrites::Key &key)
{
    CachedStatement q(
        db, R"(SELECT "DatePay", "PayDate" FROM "LoanGhest" WHERE "LoanID" = ? AND "AghsatID" = ?)");
    q.bind(1, key.first);
    q.bind(2, key.second);
    while (q.next()) {
        const qint64 due = q.int64(0), paid = q.int64(1);
        if (!realDay(due))
            broken(u"تاريخ قسط %1 وام شماره %2 (%3) روزي از تقويم نيست،"_s.arg(key.second)
                       .arg(key.first)
                       .arg(dayText(due)),
                   u"Instalment %1 of loan %2 is due %3, no day of the calendar"_s.arg(key.second)
                       .arg(key.first)
                       .arg(due));
        if (!dayOrNone(paid))
            broken(u"تاريخ پرداخت قسط %1 وام شماره %2 (%3) روزي از تقويم نيست،"_s.arg(key.second)
                       .arg(key.first)
                       .arg(dayText(paid)),
                   u"Instalment %1 of loan %2 is paid on %3, no day of the calendar"_s.arg(key.second)
                       .arg(key.first)
                       .arg(paid));
    }
}

void checkGuarantee(PeriodDb &db, qint64 number)
{
    CachedStatement q(db,
                      R"(SELECT "Date1", "ReturnDate1", "ReturnDate2" FROM "Zemanat" WHERE "ZemanatNo" = ?)");
    q.bind(1, number);
    if (!q.next())
        return;
    const QString document = u"ضمانت شماره %1"_s.arg(number);
    // The guarantee's own date is required.
    const qint64 date = q.int64(0);
    if (!realDay(date))
        broken(u"تاريخ %1 (%2) روزي از تقويم نيست،"_s.arg(document, dayText(date)),
               u"Guarantee %1 is dated %2, no day of the calendar"_s.arg(number).arg(date));
    // Columns 1 and 2, the two return dates, may each be 0.
    for (int i = 1; i <= 2; ++i) {
        if (!dayOrNone(q.int64(i)))
            broken(u"تاريخ برگشت %1 (%2) روزي از تقويم نيست،"_s.arg(document, dayText(q.int64(i))),
                   u"Guarantee %1 returns on %2, no day of the calendar"_s.arg(number).arg(q.int64(i)));
    }
}

// ---- treasury ----------------------------------------------------------------------

void checkTransfer(PeriodDb &db, qint64 hno)
{
    // The third column counts matches between rows 1 and 2 of the transfer's voucher on the same
    // ledger and detail account; any match means the money goes from an account to itself.
    CachedStatement q(db, R"(SELECT H."Cost", H."Date1",
        (SELECT COUNT(*) FROM "AccDetail" A JOIN "AccDetail" B ON B."SanadNum" = A."SanadNum"
           AND B."RowNum" = 2 AND B."MoienNo" = A."MoienNo" AND B."TafziliNo" = A."TafziliNo"
         WHERE A."SanadNum" = H."SanadNum" AND A."RowNum" = 1)
        FROM "Havaleh" H WHERE H."HNO" = ?)");
    q.bind(1, hno);
    if (!q.next())
        return;
    const QString document = u"حواله شماره %1"_s.arg(hno);
    const qint64 cost = q.int64(0), date = q.int64(1);
    if (cost <= 0)
        broken(u"مبلغ %1 (%2) بايد بيشتر از صفر باشد،"_s.arg(document, amountText(cost)),
               u"Transfer %1 is of %2"_s.arg(hno).arg(cost));
    if (!realDay(date))
        broken(u"تاريخ %1 (%2) روزي از تقويم نيست،"_s.arg(document, dayText(date)),
               u"Transfer %1 is dated %2, no day of the calendar"_s.arg(hno).arg(date));
    if (q.int64(2) != 0)
        broken(u"%1 از يك حساب به همان حساب است،"_s.arg(document),
               u"Transfer %1 moves money from an account to the same account"_s.arg(hno));
}

void checkCheque(PeriodDb &db, bool received, qint64 checkId)
{
    // The seeded placeholder cheque is never checked, whatever its figures.
    if (checkId == kPlaceholderCheque)
        return;
    CachedStatement q(
        db,
        received
            ? R"(SELECT "CheckNum", "PassDate", "PDate", "Date1", "Cost" FROM "CheckIn" WHERE "CheckID" = ?)"
            : R"(SELECT "CheckNum", "PassDate", "PDate", "Date1", "Cost" FROM "CheckOut" WHERE "CheckID" = ?)");
    q.bind(1, checkId);
    if (!q.next())
        return;
    // The window names the cheque by its printed number, the English detail by its CheckID.
    const QString document = (received ? u"چك دريافتي شماره %1"_s : u"چك پرداختي شماره %1"_s).arg(q.text(0));
    const QString which = received ? u"received"_s : u"issued"_s;
    if (q.int64(4) <= 0)
        broken(u"مبلغ %1 (%2) بايد بيشتر از صفر باشد،"_s.arg(document, amountText(q.int64(4))),
               u"The %1 cheque %2 is of %3"_s.arg(which).arg(checkId).arg(q.int64(4)));
    // The due date (PassDate) is required; PDate and Date1 below may each be 0.
    if (!realDay(q.int64(1)))
        broken(
            u"تاريخ سررسيد %1 (%2) روزي از تقويم نيست،"_s.arg(document, dayText(q.int64(1))),
            u"The %1 cheque %2 is due %3, no day of the calendar"_s.arg(which).arg(checkId).arg(q.int64(1)));
    for (int i = 2; i <= 3; ++i) {
        if (!dayOrNone(q.int64(i)))
            broken(u"تاريخ %1 (%2) روزي از تقويم نيست،"_s.arg(document, dayText(q.int64(i))),
                   u"The %1 cheque %2 is dated %3, no day of the calendar"_s.arg(which).arg(checkId).arg(
                       q.int64(i)));
    }
}

// ---- the chart and the master rows -----------------------------------------------------

// A master row of the books: its table and the columns of its key (the
// second null for a key of one column), as its writes are gathered, and how
// it is told ("%1" the key's last part).
struct Master
{
    BookWrites::Kind kind;
    // The Persian template that tells one row, with "%1" filled in by masterText.
    const char *told;
    // The table and key columns as BookWrites::watchedTables gives them, so the check and the
    // gathering of writes name the same columns.
    const char *table;
    const char *key;
    const char *second;
};

// Built once on first use from the `told` list and in its order, which is the order the `stands`
// statements are indexed by. A kind absent from watchedTables throws logic_error, so a master kind
// the check tells but whose writes are not gathered cannot pass unnoticed.
const std::vector<Master> &masters()
{
    static const std::vector<Master> all = [] {
        constexpr std::pair<BookWrites::Kind, const char *> told[] = {
            {BookWrites::AccountGroup, "حساب كل %1"},
            {BookWrites::LedgerAccount, "حساب معين %1"},
            {BookWrites::DetailAccount, "حساب تفصيلي %1"},
            {BookWrites::PartyGroup, "گروه طرف حساب شماره %1"},
            {BookWrites::Party, "طرف حساب شماره %1"},
            {BookWrites::BankAccount, "حساب بانكي شماره %1"},
            {BookWrites::ItemGroup, "گروه كالاي شماره %1"},
            {BookWrites::Item, "كالاي شماره %1"},
        };
        const std::vector<BookWrites::Watched> watched = BookWrites::watchedTables();
        std::vector<Master> out;
        for (const auto &[kind, text] : told) {
            const auto w =
                std::find_if(watched.begin(), watched.end(),
                             [kind = kind](const BookWrites::Watched &t) { return t.kind == kind; });
            if (w == watched.end())
                throw std::logic_error("a master row whose writes are not gathered");
            out.push_back({kind, text, w->table, w->first, w->second});
        }
        return out;
    }();
    return all;
}

// A column of a master row that names another master row by its key.
struct MasterLink
{
    BookWrites::Kind child;
    const char *column;
    BookWrites::Kind parent;
};

// Each link is a column of the child's table that holds the key of a parent row. A Party has two
// links, to its ledger account and to its party group. A ledger account is both a child, of an
// account group, and a parent, of detail accounts, parties and bank accounts.
constexpr MasterLink kMasterLinks[] = {
    {BookWrites::LedgerAccount, "Coll", BookWrites::AccountGroup},
    {BookWrites::DetailAccount, "MoienNo", BookWrites::LedgerAccount},
    {BookWrites::PartyGroup, "Coll", BookWrites::AccountGroup},
    {BookWrites::Party, "MoienNo", BookWrites::LedgerAccount},
    {BookWrites::Party, "CGID", BookWrites::PartyGroup},
    {BookWrites::BankAccount, "Moien", BookWrites::LedgerAccount},
    {BookWrites::Item, "TafziliNo", BookWrites::ItemGroup},
};

// A linear search over the eight master kinds. It throws for any other kind; checkBooks calls
// checkMaster only with the eight master kinds.
std::size_t masterIndex(BookWrites::Kind kind)
{
    for (std::size_t i = 0; i < masters().size(); ++i) {
        if (masters()[i].kind == kind)
            return i;
    }
    throw std::logic_error("no master row of this kind");
}

const Master &master(BookWrites::Kind kind)
{
    return masters()[masterIndex(kind)];
}

QString masterText(const Master &m, const BookWrites::Key &key)
{
    // A detail account is told by its own number; its ledger account is
    // told beside it.
    return QString::fromUtf8(m.told).arg(m.second ? key.second : key.first);
}

// The key's columns as a condition on numbered parameters, such as "K" = ?1, or "K" = ?1 AND "S" =
// ?2 for a key of two columns. Every statement built from it therefore binds the key the same way.
QString keyCondition(const Master &m)
{
    QString where = u"\"%1\" = ?1"_s.arg(QLatin1String(m.key));
    if (m.second)
        where += u" AND \"%1\" = ?2"_s.arg(QLatin1String(m.second));
    return where;
}

// The statements of the check, written once: whether a master row stands;
// by each link, the value a row names and whether that row stands (a null
// names nothing: the column left empty); the first row that names a master
// row.
struct MasterStatements
{
    std::vector<QByteArray> stands; // by masters()
    std::vector<QByteArray> named;  // by kMasterLinks
    std::vector<QByteArray> naming; // by kMasterLinks
};

const MasterStatements &masterStatements()
{
    // Built once, in the order of masters() and kMasterLinks, so that entry i of `named` and
    // `naming` belongs to link i.
    static const MasterStatements statements = [] {
        MasterStatements out;
        for (const Master &m : masters())
            out.stands.push_back(
                u"SELECT 1 FROM \"%1\" WHERE %2"_s.arg(QLatin1String(m.table), keyCondition(m)).toUtf8());
        for (const MasterLink &l : kMasterLinks) {
            const Master &child = master(l.child);
            const Master &parent = master(l.parent);
            // For link i: the child row's link column, and a flag that is true when the column is
            // null or a parent row with that value stands. The value is compared only with the
            // parent's first key column.
            out.named.push_back(u"SELECT \"%1\", C.\"%1\" IS NULL OR EXISTS (SELECT 1 FROM \"%2\" P WHERE "
                                u"P.\"%3\" = C.\"%1\") "
                                "FROM \"%4\" C WHERE %5"_s
                                    .arg(QLatin1String(l.column), QLatin1String(parent.table),
                                         QLatin1String(parent.key), QLatin1String(child.table),
                                         keyCondition(child))
                                    .toUtf8());
            // For link i: the first child row whose link column holds ?1. It answers the child's
            // key, with 0 as the second part for a key of one column, so masterText can tell it.
            out.naming.push_back(
                u"SELECT \"%1\", %2 FROM \"%3\" WHERE \"%4\" = ?1 LIMIT 1"_s
                    .arg(QLatin1String(child.key),
                         child.second ? u"\"%1\""_s.arg(QLatin1String(child.second)) : u"0"_s,
                         QLatin1String(child.table), QLatin1String(l.column))
                    .toUtf8());
        }
        return out;
    }();
    return statements;
}

// A master row that stands names, by each of its links, a row that stands;
// one gone is named by no row that stands.
void checkMaster(PeriodDb &db, BookWrites::Kind kind, const BookWrites::Key &key)
{
    const MasterStatements &sql = masterStatements();
    const std::size_t index = masterIndex(kind);
    const Master &m = masters()[index];
    CachedStatement here(db, sql.stands.at(index).constData());
    here.bind(1, key.first);
    if (m.second)
        here.bind(2, key.second);
    // Whether the written key still has its row decides which way the links are checked.
    const bool stands = here.next();
    for (std::size_t i = 0; i < std::size(kMasterLinks); ++i) {
        const MasterLink &l = kMasterLinks[i];
        // A row that stands is checked on the links where it is the child: a detail account
        // written on ledger account 9999, which is not in the chart, is refused.
        if (stands && l.child == kind) {
            const Master &parent = master(l.parent);
            CachedStatement named(db, sql.named.at(i).constData());
            named.bind(1, key.first);
            if (m.second)
                named.bind(2, key.second);
            // For a row that stands the statement finds it; a flag of 0 means the parent it names
            // is missing.
            if (named.next() && named.int64(1) == 0) {
                const qint64 value = named.int64(0);
                broken(u"%1 بر %2 است كه در دفتر نيست،"_s.arg(masterText(m, key),
                                                              masterText(parent, {value, 0})),
                       u"%1 %2 names %3 %4, which is not in the books"_s.arg(QLatin1String(m.table))
                           .arg(key.first)
                           .arg(QLatin1String(parent.table))
                           .arg(value));
            }
        }
        // A row that is gone is checked on the links where it is the parent: deleting an account
        // group that a ledger account's Coll still names is refused. Only the first part of the
        // key is matched.
        if (!stands && l.parent == kind) {
            const Master &child = master(l.child);
            CachedStatement naming(db, sql.naming.at(i).constData());
            naming.bind(1, key.first);
            if (naming.next()) {
                const BookWrites::Key childKey{naming.int64(0), naming.int64(1)};
                broken(
                    u"%1 حذف شده و %2 هنوز بر آن است،"_s.arg(masterText(m, key), masterText(child, childKey)),
                    u"%1 %2 is deleted while %3 %4 names it"_s.arg(QLatin1String(m.table))
                        .arg(key.first)
                        .arg(QLatin1String(child.table))
                        .arg(childKey.first));
            }
        }
    }
    // A service is never stocked: goods with stock rows or stock on hand stay
    // goods, or undoing their rows later would leave the figures behind.
    if (stands && kind == BookWrites::Item) {
        // ?1 binds the item in all three places.
        CachedStatement service(db, R"(SELECT 1 FROM "Storage" WHERE "ItemID" = ?1 AND "Kind" <= 0
            AND (EXISTS (SELECT 1 FROM "StoDet" WHERE "ItemID" = ?1)
                 OR EXISTS (SELECT 1 FROM "StorageMojudi" WHERE "ItemID" = ?1 AND "Num" <> 0)))");
        service.bind(1, key.first);
        if (service.next())
            broken(u"%1 در انبارها گردش دارد و خدمت نمي شود،"_s.arg(masterText(m, key)),
                   u"Item %1 has stock rows or stock on hand and is made a service"_s.arg(key.first));
    }
}

// ---- documents noted by their writers ------------------------------------------------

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
    // Reached only for a value outside the enumerators, and then the texts carry no name.
    return QString();
}

void checkStockNote(PeriodDb &db, Places &places, const BookWrites::StockNote &n)
{
    const QString document = stockDocumentName(n);
    // Only a transfer has a destination, needs quantities above 0 and has its source stock
    // checked.
    const bool transfer = n.document == BookWrites::StockDocument::Transfer;
    if (transfer && !places.storage(n.toStorage))
        broken(u"انبار مقصد %1 (شماره %2) در دفتر انبارها نيست،"_s.arg(document).arg(n.toStorage),
               u"%1 goes to storage %2, which is not in the books"_s.arg(document).arg(n.toStorage));
    // Distinct (item, source storage) pairs, so several lines moving one item out of one storage
    // check its stock once.
    std::set<BookWrites::Key> sources;
    for (const BookWrites::StockLine &l : n.lines) {
        if (!places.item(l.itemId))
            broken(u"كالاي شماره %1 در %2 در دفتر كالاها نيست،"_s.arg(l.itemId).arg(document),
                   u"%1 moves item %2, which is not in the books"_s.arg(document).arg(l.itemId));
        if (!places.storage(l.storageNo))
            broken(
                u"انبار شماره %1 در %2 در دفتر انبارها نيست،"_s.arg(l.storageNo).arg(document),
                u"%1 moves goods of storage %2, which is not in the books"_s.arg(document).arg(l.storageNo));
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
        // Compared line by line: any line whose source storage is the destination is refused, even
        // when the other lines differ.
        if (transfer && l.storageNo == n.toStorage)
            broken(u"در %1 كالاي شماره %2 از انبار %3 به همان انبار فرستاده مي شود،"_s.arg(document)
                       .arg(l.itemId)
                       .arg(l.storageNo),
                   u"%1 sends item %2 from storage %3 to the same storage"_s.arg(document).arg(l.itemId).arg(
                       l.storageNo));
        sources.insert({l.itemId, l.storageNo});
    }
    if (!transfer)
        return;
    // The source figures, as the transaction left them, must not be below 0. Only goods
    // (Storage.Kind above 0) are checked, and a pair with no figure row passes. With 5 on hand,
    // two lines of 3 and 4 leave -2 and are refused, though each line alone would fit.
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

void checkPayment(Places &places, const BookWrites::PaymentNote &p)
{
    const QString document = u"پرداخت (سند شماره %1)"_s.arg(p.sanadNum);
    // A payment must move an amount above 0.
    if (p.cost <= 0)
        broken(u"مبلغ %1 (%2) بايد بيشتر از صفر باشد،"_s.arg(document, amountText(p.cost)),
               u"The payment of voucher %1 is of %2"_s.arg(p.sanadNum).arg(p.cost));
    // The discount may have either sign but no greater size than the amount: with a cost of 1000
    // it may lie from -1000 to 1000.
    if (p.discount > p.cost || p.discount < -p.cost)
        broken(u"تخفيف %1 (%2) از مبلغ آن (%3) بيشتر است،"_s.arg(document, amountText(p.discount),
                                                                 amountText(p.cost)),
               u"The payment of voucher %1 of %2 carries the discount %3"_s.arg(p.sanadNum)
                   .arg(p.cost)
                   .arg(p.discount));
    // Only the same ledger account together with the same detail account is refused; a payment
    // between two detail accounts of one ledger account passes.
    if (p.senderMoien == p.receiverMoien && p.senderTafzili == p.receiverTafzili)
        broken(u"در %1 حساب پرداخت كننده و دريافت كننده يكي است (معين %2، تفصيلي %3)،"_s.arg(document)
                   .arg(p.senderMoien)
                   .arg(p.senderTafzili),
               u"The payment of voucher %1 pays account %2/%3 to itself"_s.arg(p.sanadNum)
                   .arg(p.senderMoien)
                   .arg(p.senderTafzili));
    // Both sides are checked alike; the ledger lookups are cached, the detail tests are not.
    for (const auto &[moien, tafzili] :
         {std::pair(p.senderMoien, p.senderTafzili), std::pair(p.receiverMoien, p.receiverTafzili)}) {
        if (!places.ledger(moien))
            broken(u"حساب معين %1 %2 در دفتر حسابها نيست،"_s.arg(moien).arg(document),
                   u"The payment of voucher %1 names ledger account %2, which is not in the chart"_s
                       .arg(p.sanadNum)
                       .arg(moien));
        if (!places.detail(moien, tafzili))
            broken(
                u"حساب تفصيلي %1 از معين %2 %3 در دفتر حسابها نيست،"_s.arg(tafzili).arg(moien).arg(document),
                u"The payment of voucher %1 names detail account %2 of %3, which is not in the chart"_s
                    .arg(p.sanadNum)
                    .arg(tafzili)
                    .arg(moien));
    }
}

// ---- vouchers ----------------------------------------------------------------------

void checkVoucher(PeriodDb &db, qint64 sanad)
{
    const QString document = u"سند شماره %1"_s.arg(sanad);
    __int128 sum = 0;
    {
        // Each row comes with two flags: whether its ledger account is in the Moien chart, and
        // whether its detail account passes KORVALIS_DETAIL_IN_CHART. One statement thus checks
        // every row.
        CachedStatement q(db,
                          "SELECT \"RowNum\", \"MoienNo\", \"TafziliNo\", \"Cost\", EXISTS (SELECT 1 FROM "
                          "\"Moien\" M WHERE M.\"Moien\" = D.\"MoienNo\"), " KORVALIS_DETAIL_IN_CHART(
                              "D.\"MoienNo\"", "D.\"TafziliNo\"") " FROM \"AccDetail\" D WHERE "
                                                                  "D.\"SanadNum\" = ? ORDER BY \"RowNum\"");
        q.bind(1, sanad);
        while (q.next()) {
            const qint64 row = q.int64(0), moien = q.int64(1), tafzili = q.int64(2);
            if (q.int64(4) == 0)
                broken(u"رديف %1 %2 بر حساب معين %3 است كه در دفتر حسابها نيست،"_s.arg(row).arg(document).arg(
                           moien),
                       u"Row %1 of voucher %2 is on ledger account %3, which is not in the chart"_s.arg(row)
                           .arg(sanad)
                           .arg(moien));
            if (q.int64(5) == 0)
                broken(u"رديف %1 %2 بر حساب تفصيلي %3 از معين %4 است كه در دفتر حسابها نيست،"_s.arg(row)
                           .arg(document)
                           .arg(tafzili)
                           .arg(moien),
                       u"Row %1 of voucher %2 is on detail account %3 of %4, which is not in the chart"_s
                           .arg(row)
                           .arg(sanad)
                           .arg(tafzili)
                           .arg(moien));
            // Amounts are signed and must cancel out exactly: rows of +500, -300 and -200 pass,
            // and a remainder of 1 is refused.
            sum += q.int64(3);
        }
    }
    if (sum != 0)
        broken(u"%1 تراز نيست: جمع بدهكار و بستانكار آن %2 است،"_s.arg(document, amountText(qint64(sum))),
               u"Voucher %1 sums to %2"_s.arg(sanad).arg(qint64(sum)));
    // The voucher's date, together with the period's StartDate from info.
    CachedStatement h(db, R"(SELECT A."Date1", (SELECT "StartDate" FROM "info" LIMIT 1) FROM "Account" A
        WHERE A."SanadNum" = ?)");
    h.bind(1, sanad);
    // With no header the date is not checked; the rows above have been checked all the same.
    if (!h.next())
        return;
    const qint64 date = h.int64(0);
    // The date must be a real day, or lie exactly one below the period's start date when that
    // start is itself a real day. A date of StartDate - 1 therefore passes even though it is no
    // day of the calendar.
    if (!realDay(date) && !(date + 1 == h.int64(1) && realDay(date + 1)))
        broken(u"تاريخ %1 (%2) روزي از تقويم نيست،"_s.arg(document, dayText(date)),
               u"Voucher %1 is dated %2, no day of the calendar"_s.arg(sanad).arg(date));
}

} // namespace

void checkBooks(PeriodDb &db, const BookWrites::Written &written)
{
    QElapsedTimer timer;
    timer.start();
    // The guard adds the elapsed time to g_spentNs whenever checkBooks leaves, both on return and
    // on a refusal that leaves by an exception.
    struct Spent
    {
        QElapsedTimer &timer;
        ~Spent() { g_spentNs += timer.nsecsElapsed(); }
    } spent{timer};

    // When gathering could not note everything, the whole transaction is refused, since a check of
    // only part of the writes could pass what the rest breaks.
    if (written.incomplete)
        refuseAsWindowWith(WindowMessage::CannotSaveBecause,
                           u"حافظه سرويس دهنده براي بررسي اين سند كافي نبود،"_s,
                           u"Not everything the transaction wrote could be noted for the books' check"_s);
    Places places(db);
    // The documents noted by their writers first: their rows (stock rows, a
    // voucher) follow from them.
    for (const BookWrites::StockNote &n : written.stock)
        checkStockNote(db, places, n);
    for (const BookWrites::PaymentNote &p : written.payments)
        checkPayment(places, p);
    // The places the stock rows named, checked there already.
    std::set<BookWrites::Key> stockPlaces;
    // Kinds numbered below Voucher are visited in their numeric order, and vouchers after all of
    // them, so a document's own refusal, naming the document, comes before any refusal of its
    // voucher's balance. The StockFigure skip works only if StockRows is numbered below
    // StockFigure.
    for (int kind = 0; kind < BookWrites::Voucher; ++kind) {
        for (const BookWrites::Key &key : written.keys.at(kind)) {
            switch (BookWrites::Kind(kind)) {
            case BookWrites::Sale:
                checkSale(db, places, key.first);
                break;
            case BookWrites::Purchase:
                checkPurchase(db, places, key.first);
                break;
            case BookWrites::SaleReturn:
                checkSaleReturn(db, places, key.first);
                break;
            case BookWrites::PurchaseReturn:
                checkPurchaseReturn(db, key.first);
                break;
            case BookWrites::StockRows:
                checkStockRows(db, places, key.first, stockPlaces);
                break;
            case BookWrites::StockFigure:
                // Pairs already checked by checkStockRows are not asked again.
                if (!stockPlaces.contains(key))
                    checkStockFigure(db, places, key);
                break;
            case BookWrites::Count:
                checkCount(db, places, key.first);
                break;
            case BookWrites::Conversion:
                checkConversion(db, places, key.first);
                break;
            case BookWrites::Plan:
                checkPlan(db, key.first);
                break;
            case BookWrites::LoanPlan:
                checkLoanPlanRow(db, key);
                break;
            case BookWrites::LoanInstalment:
                checkLoanInstalment(db, key);
                break;
            case BookWrites::Guarantee:
                checkGuarantee(db, key.first);
                break;
            case BookWrites::Transfer:
                checkTransfer(db, key.first);
                break;
            case BookWrites::ChequeIn:
                checkCheque(db, true, key.first);
                break;
            case BookWrites::ChequeOut:
                checkCheque(db, false, key.first);
                break;
            case BookWrites::AccountGroup:
            case BookWrites::LedgerAccount:
            case BookWrites::DetailAccount:
            case BookWrites::PartyGroup:
            case BookWrites::Party:
            case BookWrites::BankAccount:
            case BookWrites::ItemGroup:
            case BookWrites::Item:
                checkMaster(db, BookWrites::Kind(kind), key);
                break;
            // Never reached by this loop; listed so that every enumerator has a case.
            case BookWrites::Voucher:
            case BookWrites::KindCount:
                break;
            }
        }
    }
    for (const BookWrites::Key &key : written.keys.at(BookWrites::Voucher))
        checkVoucher(db, key.first);
}

// When the database has no gatherer or nothing was gathered, nothing is checked; otherwise the
// writes are handed over with take() and checked.
void checkWrittenBooks(PeriodDb &db)
{
    BookWrites *books = db.bookWrites();
    if (!books || books->isEmpty())
        return;
    checkBooks(db, books->take());
}

// The running total in nanoseconds; nothing in this code resets it.
qint64 bookCheckNanoseconds()
{
    return g_spentNs.load();
}

} // namespace korvalis
