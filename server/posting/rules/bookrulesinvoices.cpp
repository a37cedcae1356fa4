/*
 * Checks sales invoices, purchase invoices and their returns against the rules of the books. Most
 * checkers read the document's detail rows into DocumentRow values and its header figures into a
 * Header. checkRows then validates each row and sums the rounded row values. checkHeader requires
 * total plus discount less other costs to equal that sum, and checkSettled requires cash, cheques
 * and credit to add up to the total. checkChequePart compares the cheque figure with the cheques
 * the caller's query gathered. The purchase return instead values the RejNum rows of the original
 * purchase itself.
 */
#include "common/core/numbers.h"
#include "server/posting/rules/bookrulesbase.h"

#include <QList>
#include <limits>

namespace korvalis::bookrules {

using namespace Qt::StringLiterals;

namespace {

// One row of a document: its number, item, storage, quantity and unit price.
struct DocumentRow
{
    qint64 rowNum = 0;
    qint64 itemId = 0;
    qint64 storageNo = 0;
    // Quantities are fractional and read with real(), while unit prices are whole amounts.
    double quantity = 0;
    qint64 unitPrice = 0;
};

// The sql must select row number, item, storage, quantity and unit price in that order, with a
// single ? for the key. Rows come back in the statement's order, and the list is empty when none
// match.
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
    // The sum is kept in __int128, so adding many row amounts cannot wrap before the 64-bit range
    // check after the loop.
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
        // Written as !(quantity > 0) so that a NaN quantity fails too, since every comparison with
        // NaN is false.
        if (!(r.quantity > 0))
            broken(u"%1 رديف %2 %3 (%4) بايد بيشتر از صفر باشد،"_s.arg(quantityWord, row, document,
                                                                       quantityText(r.quantity)),
                   u"Row %1 of %2 has the quantity %3"_s.arg(row, document, quantityText(r.quantity)));
        requireQuantity(r.quantity, u"%1 رديف %2 %3"_s.arg(quantityWord, row, document));
        if (r.unitPrice < 0)
            broken(u"في رديف %1 %2 (%3) منفي است،"_s.arg(row, document, amountText(r.unitPrice)),
                   u"Row %1 of %2 has the unit price %3"_s.arg(row, document).arg(r.unitPrice));
        requireAmount(r.unitPrice, u"في رديف %1 %2"_s.arg(row, document));
        // The value is computed in double and bounded before rounding. For example, quantity 2.5
        // at unit price 1000 gives 2500.0, which is below the bound and goes through roundAmount
        // into the total.
        const double value = r.quantity * double(r.unitPrice);
        if (value > double(kAmountBound))
            broken(u"مبلغ رديف %1 %2 (%3 × %4) از حد دفتر (%5 ريال) بيرون است،"_s.arg(
                       row, document, quantityText(r.quantity), amountText(r.unitPrice),
                       amountText(kAmountBound)),
                   u"Row %1 of %2 is worth %3 x %4, beyond the bound of the books"_s.arg(
                       row, document, quantityText(r.quantity), QString::number(r.unitPrice)));
        total += roundAmount(value);
    }
    // The total is narrowed to qint64 only after this range test.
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
    qint64 other = 0;
    qint64 discount = 0;
    qint64 cash = 0;
    qint64 cheques = 0;
    qint64 credit = 0;
};

// The header read from seven columns in a row from `first`: date, total,
// other costs, discount, cash, cheques and credit.
Header readHeader(const CachedStatement &q, int first)
{
    // The caller's query must hold the seven figures in consecutive columns: the sale reads from
    // column 2, the purchase from 1 and the sale return from 0.
    return Header{.date = q.int64(first),
                  .total = q.int64(first + 1),
                  .other = q.int64(first + 2),
                  .discount = q.int64(first + 3),
                  .cash = q.int64(first + 4),
                  .cheques = q.int64(first + 5),
                  .credit = q.int64(first + 6)};
}

// The header's date, its sign and its agreement with the rows' total.
void checkHeader(const Header &h, qint64 rowsTotal, const QString &document, const QString &discountWord)
{
    // Every figure passes requireAmount under its Persian word and the document's name, including
    // total, which is also sign-checked below.
    for (const auto &[amount, word] :
         {std::pair(h.total, u"مبلغ تمام شده"_s), std::pair(h.discount, discountWord),
          std::pair(h.other, u"ساير هزينه هاي"_s), std::pair(h.cash, u"نقد"_s),
          std::pair(h.cheques, u"مبلغ چك"_s), std::pair(h.credit, u"مانده"_s)})
        requireAmount(amount, word + u' ' + document);
    if (!realDay(h.date))
        broken(u"تاريخ %1 (%2) روزي از تقويم نيست،"_s.arg(document, dayText(h.date)),
               u"%1 is dated %2, no day of the calendar"_s.arg(document).arg(h.date));
    if (h.total < 0)
        broken(u"مبلغ تمام شده %1 (%2) منفي است،"_s.arg(document, amountText(h.total)),
               u"The final amount of %1 is %2"_s.arg(document).arg(h.total));
    // The rows' total must equal total + discount − other. For example, rows of 10000 with
    // discount 500 and other costs 1500 need a final amount of 11000, since 11000 + 500 − 1500 =
    // 10000. The sum is widened so that large qint64 figures cannot wrap.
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
    // For a total of 11000, cash 3000, cheques 5000 and credit 3000 pass. The sum is widened so
    // that three large figures cannot wrap.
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

// Registered is the sum of cheque rows that the caller's query gathered, and an exact match is
// required.
void checkChequePart(qint64 chequePart, qint64 registered, const QString &document)
{
    if (chequePart != registered)
        broken(u"مبلغ چك %1 (%2) با جمع چكهاي ثبت شده با آن (%3) برابر نيست،"_s.arg(
                   document, amountText(chequePart), amountText(registered)),
               u"%1: the cheque part %2 differs from the cheques registered with it, %3"_s.arg(document)
                   .arg(chequePart)
                   .arg(registered));
}

} // namespace

// Rows are read before the header so that rows without a header can be reported. A pre-invoice
// (Pre1 nonzero) has its rows and header checked but returns before the settlement and cheque
// rules.
void checkSale(PeriodDb &db, Places &places, qint64 factNum)
{
    const QList<DocumentRow> rows = readRows(db, R"(SELECT "RowNum", "ItemID", "StorageNo", "ItemNum",
        "UnitPrice" FROM "SelDet" WHERE "FactNum" = ? ORDER BY "RowNum", rowid)",
                                             factNum);
    // Column 9 tells whether an instalment plan shares the invoice's SanadNum. Column 10 sums the
    // received cheques filed under that number, and COALESCE makes it 0 when there are none.
    CachedStatement q(db, R"(SELECT "Pre1", "SanadNum", "Date1", "TotalPrice", "OtherPrices", "Takhfif",
        "NaghdPrice", "CheckPrice", "Nesieh",
        EXISTS (SELECT 1 FROM "Aghsat" A WHERE A."SanadNum" = F."SanadNum"),
        (SELECT COALESCE(SUM(C."Cost"), 0) FROM "CheckIn" C WHERE C."SanadNum" = F."SanadNum")
        FROM "SelFactor" F WHERE "FactNum" = ?)");
    q.bind(1, factNum);
    if (!q.next()) {
        if (!rows.isEmpty())
            broken(u"رديفهاي فاكتور فروش شماره %1 بدون سربرگ آن ثبت مي شود،"_s.arg(factNum),
                   u"Sales invoice %1 has rows and no header"_s.arg(factNum));
        return;
    }
    const bool pre = q.int64(0) != 0;
    const qint64 sanad = q.int64(1);
    const Header h = readHeader(q, 2);
    const bool instalments = q.int64(9) != 0;
    const qint64 registered = q.int64(10);
    const QString document =
        pre ? u"پيش فاكتور شماره %1"_s.arg(factNum) : u"فاكتور فروش شماره %1"_s.arg(factNum);
    const qint64 rowsTotal = checkRows(places, rows, document, u"تعداد"_s);
    checkHeader(h, rowsTotal, document, u"تخفيف"_s);
    if (pre)
        return;
    checkSettled(h, document);
    // Cheques are matched only when SanadNum is above 0 and no instalment plan shares it.
    if (sanad > 0 && !instalments)
        checkChequePart(h.cheques, registered, document);
}

// Follows the sale's path with issued cheques (CheckOut). There is no pre-invoice or instalment
// case, and cheque matching needs only a positive SanadNum.
void checkPurchase(PeriodDb &db, Places &places, qint64 factNum)
{
    const QList<DocumentRow> rows = readRows(db, R"(SELECT "RowNum", "ItemID", "StorageNo", "ItemNum",
        "UnitPrice" FROM "BuyDet" WHERE "FactNum" = ? ORDER BY "RowNum", rowid)",
                                             factNum);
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
    const Header h = readHeader(q, 1);
    const qint64 registered = q.int64(8);
    const qint64 rowsTotal = checkRows(places, rows, document, u"تعداد"_s);
    checkHeader(h, rowsTotal, document, u"تخفيف"_s);
    checkSettled(h, document);
    if (sanad > 0)
        checkChequePart(h.cheques, registered, document);
}

void checkSaleReturn(PeriodDb &db, Places &places, qint64 factNum)
{
    const QList<DocumentRow> rows = readRows(db, R"(SELECT "RowNum", "ItemID", "StorageNo", "RejNum",
        "UnitPrice" FROM "SelRejDet" WHERE "FactNum" = ? ORDER BY "RowNum", rowid)",
                                             factNum);
    // Registered sums two things: issued cheques under the return's own SanadNum with State <= 0,
    // and received cheques of the original sale invoice whose State equals kGivenBack, which is
    // bound first. Unlike a sale, the match is always required.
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
    const Header h = readHeader(q, 0);
    const qint64 registered = q.int64(7);
    // The returned quantity comes from the RejNum column of SelRejDet.
    const qint64 rowsTotal = checkRows(places, rows, document, u"مقدار برگشتي"_s);
    checkHeader(h, rowsTotal, document, u"كسورات"_s);
    checkSettled(h, document);
    checkChequePart(h.cheques, registered, document);
}

// The purchase return has no rows table of its own. Its goods are the BuyDet rows of the original
// purchase with a nonzero RejNum, each valued at RejNum × UnitPrice and rounded, with no item,
// storage or quantity rules. A missing header ends the check silently.
void checkPurchaseReturn(PeriodDb &db, qint64 factNum)
{
    // Column 6, used as the header's other costs, is the negated sum of AccDetail amounts under
    // the return's SanadNum on ledger kPurchaseCostsMoien. Kasri takes the discount slot.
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
    if (!q.next())
        return;
    // The Header is built by hand because these columns do not follow readHeader's order: other
    // comes from column 6, after credit.
    const Header h{.date = q.int64(0),
                   .total = q.int64(1),
                   .other = q.int64(6),
                   .discount = q.int64(2),
                   .cash = q.int64(3),
                   .cheques = q.int64(4),
                   .credit = q.int64(5)};
    const qint64 registered = q.int64(7);
    // The goods value is summed in __int128 like checkRows' total.
    __int128 goods = 0;
    {
        CachedStatement r(
            db, R"(SELECT "RejNum", "UnitPrice" FROM "BuyDet" WHERE "FactNum" = ? AND "RejNum" <> 0)");
        r.bind(1, factNum);
        while (r.next())
            goods += roundAmount(r.real(0) * double(r.int64(1)));
    }
    const QString document = u"برگشت از خريد فاكتور شماره %1"_s.arg(factNum);
    // checkHeader then requires total + Kasri − other to equal the rounded goods value.
    checkHeader(h, qint64(goods), document, u"كسورات"_s);
    checkSettled(h, document);
    checkChequePart(h.cheques, registered, document);
}

} // namespace korvalis::bookrules
