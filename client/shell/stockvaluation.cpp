/*
 * Values stock and works out profit from rows fetched through a StatementRunner. The column
 * readers treat a missing or null column as zero. Two walks do the arithmetic: valueAlong values
 * the units on hand from the newest receipts down, and unitCostAlong averages the unit cost over
 * purchases from the oldest up. Methods for one item run a statement per question, while walkStock
 * and valueStockAt value every item from rows read once, using the same steps. Totals per date are
 * cached in values(), which is the live StockValueReuse's hash on this thread or else the
 * instance's own. Progress goes out through step.
 */
#include "client/shell/stockvaluation.h"

#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "platform/core/dataset/clientdataset.h"

#include <QMap>
#include <QSet>
#include <algorithm>

namespace korvalis {

namespace {

double real(const QVariantList &row, int column)
{
    // A column past the end of the row, or a null one, reads as 0, so a short row or an item with
    // no movement counts as zero.
    return column < row.size() && !row[column].isNull() ? row[column].toDouble() : 0.0;
}

int whole(const QVariantList &row, int column)
{
    return column < row.size() && !row[column].isNull() ? row[column].toInt() : 0;
}

// The innermost live StockValueReuse on this thread. Each constructor pushes itself and each
// destructor restores the outer one, so they must end in reverse order of creation, as stack
// objects do.
thread_local StockValueReuse *t_reuse = nullptr;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// The cost price of a row (MidBuy, Kind from `column`): rounded, times the
// kind (a service costs 0).
qint64 costPrice(const QVariantList &row, int column)
{
    // Traced: a MidBuy of 1234.4 rounds to 1234; a kind of 1 gives 1234 and a kind of 0 gives 0.
    return roundAmount(real(row, column)) * whole(row, column + 1);
}

// Values `rest` units along rows [from, to), newest first: each row (its
// quantity in column numColumn, its unit price in the next) covers up to its
// quantity; `rest` keeps what no row covered.
double valueAlong(const QList<QVariantList> &rows, qsizetype from, qsizetype to, int numColumn, double &rest)
{
    double value = 0.0;
    // Traced with rest 30 over rows 20 at 130 and then 20 at 100: the first row is taken whole
    // (2600, rest 10), the second gives 10 x 100 = 1000 and rest drops to 0, so the value is 3600.
    for (qsizetype i = from; i < to && rest > 0; ++i) {
        const double itemNum = real(rows[i], numColumn);
        const double unitPrice = real(rows[i], numColumn + 1);
        if (itemNum > rest) {
            value += rest * unitPrice;
            rest = 0;
        } else {
            value += itemNum * unitPrice;
            rest -= itemNum;
        }
    }
    return value;
}

// The unit cost of GetItemPriceIn: `quantity` on hand walked along the
// purchase rows [from, to) (the unit price in column priceColumn, the
// quantity in the next), oldest first, rows whose voucher (column
// sanadColumn, -1: none) is not below `sanadNum` passed over; each row's part
// rounded, the rest beyond them at `midBuy()`. `price` when nothing is on
// hand; 0 for a negative stock.
qint64 unitCostAlong(const QList<QVariantList> &rows, qsizetype from, qsizetype to, int priceColumn,
                     int sanadColumn, int sanadNum, double quantity, double price,
                     const std::function<qint64()> &midBuy)
{
    // Traced with 30 on hand over rows 20 at 100 and then 20 at 130: 2000 and rest 10, then
    // round(130 x 10) = 1300 and rest -10, which ends the loop. 3300 / 30 = 110.
    double rest = quantity;
    qint64 value = 0;
    for (qsizetype i = from; i < to && rest > 0; ++i) {
        // A sanadColumn of -1 turns this filter off. Otherwise a row on the sold voucher or any
        // later one is skipped, because one purchase list serves several vouchers.
        if (sanadColumn >= 0 && whole(rows[i], sanadColumn) >= sanadNum)
            continue;
        const double unitPrice = real(rows[i], priceColumn);
        const double itemNum = real(rows[i], priceColumn + 1);
        value += roundAmount(unitPrice * (itemNum > rest ? rest : itemNum));
        rest -= itemNum;
    }
    // midBuy is called only when the rows do not cover the quantity, so its statement runs only
    // then.
    if (rest > 0)
        value += roundAmount(double(midBuy()) * rest);
    // Checked after the walk: with a quantity of 0 the loop does not run and midBuy is not called.
    // A negative quantity also skips both, so 0 / quantity gives 0.
    if (quantity == 0)
        return roundAmount(price);
    return roundAmount(double(value) / quantity);
}

} // namespace

qint64 ReceiptWalk::value(const QVariantList &item, double quantity)
{
    const qint64 itemId = item.value(0).toLongLong();
    const auto idAt = [this](qsizetype i) { return m_receipts[i].value(0).toLongLong(); };
    // The cursor only moves forward. Receipts of items with a lower id that were never asked for
    // are passed over here.
    while (m_next < m_receipts.size() && idAt(m_next) < itemId)
        ++m_next;
    qsizetype end = m_next;
    while (end < m_receipts.size() && idAt(end) == itemId)
        ++end;
    // The walk of GetItemPriceMojudiIn, step for step.
    double rest = quantity;
    double value = valueAlong(m_receipts, m_next, end, 1, rest);
    // The cursor is left after this item's rows. Asking for the same item again would find no
    // receipts and value it all at cost price, so each item must be asked once, in ascending
    // order.
    m_next = end;
    if (rest > 0)
        value += double(costPrice(item, 1)) * rest;
    return roundAmount(value);
}

QList<qint64> valueStockAt(const QList<int> &dates, const QList<QVariantList> &stock,
                           const QList<QVariantList> &receipts, const QList<QVariantList> &costs)
{
    QList<qint64> totals(dates.size(), 0);
    // One forward cursor into stock and one into receipts. They follow the ascending ids of costs,
    // so rows of items absent from costs are passed over.
    qsizetype s = 0, r = 0;
    for (const QVariantList &item : costs) {
        const int itemId = whole(item, 0);
        while (s < stock.size() && whole(stock[s], 0) < itemId)
            ++s;
        while (r < receipts.size() && whole(receipts[r], 0) < itemId)
            ++r;
        qsizetype receiptsEnd = r;
        while (receiptsEnd < receipts.size() && whole(receipts[receiptsEnd], 0) == itemId)
            ++receiptsEnd;
        double quantity = 0;
        // The receipts dated up to the date, [first, receiptsEnd): the
        // item's newest ones passed over, fewer as the dates go on.
        qsizetype first = receiptsEnd;
        for (qsizetype d = 0; d < dates.size(); ++d) {
            const int date = dates[d];
            // The quantity adds up across the dates, which works because the dates ascend. Date
            // 14020531 gives 140205, so movements of months up to 140205 count.
            while (s < stock.size() && whole(stock[s], 0) == itemId && whole(stock[s], 1) <= date / 100)
                quantity += real(stock[s++], 2);
            // Traced over an item's receipts dated 14020610, 14020320 and 14020105, newest first:
            // for 14020531 first stops below the 14020610 row, so the two older ones count. For
            // 14020630 all three count.
            while (first > r && whole(receipts[first - 1], 3) <= date)
                --first;
            // The walk of ReceiptWalk::value, step for step.
            double rest = quantity;
            double value = valueAlong(receipts, first, receiptsEnd, 1, rest);
            if (rest > 0)
                value += double(costPrice(item, 1)) * rest;
            // Each item's value is rounded before it is added, as in GetStoragePriceMojudiIn, so
            // the totals match it.
            totals[d] += roundAmount(value);
        }
        r = receiptsEnd;
    }
    return totals;
}

StockValueReuse::StockValueReuse() : m_outer(t_reuse)
{
    // The newest one becomes current, and m_outer is restored when it ends.
    t_reuse = this;
}

StockValueReuse::~StockValueReuse()
{
    t_reuse = m_outer;
}

QHash<int, qint64> *StockValueReuse::current()
{
    return t_reuse ? &t_reuse->m_values : nullptr;
}

QList<QVariantList> readStatement(ClientDataSet &ds, const QString &statement, const QVariantMap &params)
{
    // The dataset is closed first so that a new command text can be set on it.
    ds.Close();
    ds.setCommandText(statement);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        ds.ParamByName(it.key()).setValue(it.value());
    ds.Open();
    QList<QVariantList> rows;
    // Each row holds the field values in field order, read once per record after the open.
    rows.reserve(ds.RecordCount());
    const QList<Field *> fields = ds.Fields();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QVariantList row;
        row.reserve(fields.size());
        for (const Field *f : fields)
            row.append(f->Value());
        rows.append(row);
    }
    return rows;
}

QList<QVariantList> DataSetStatementRunner::run(const QString &statement, const QVariantMap &params)
{
    // The count goes up before the statement runs, so a statement that throws is counted as well.
    ++m_statements;
    QList<QVariantList> rows = readStatement(m_dataSet, statement, params);
    m_dataSet.Close();
    return rows;
}

int StockValuation::lastDateUpTo(int date)
{
    // Traced: 14020700 has day 0, so it becomes month 6 with day 31, capped at that month's
    // length. 14021300 has month 13 and becomes month 12 capped at its length. 14020100 has month
    // 1 and day 0, so it falls to the last day of 1401's twelfth month.
    int year = date / 10000, month = date / 100 % 100, day = date % 100;
    if (month > 12) {
        month = 12;
        day = 31;
    }
    if (month < 1 || (month == 1 && day < 1))
        return (year - 1) * 10000 + 1200 + jalaliMonthDays(year - 1, 12);
    if (day < 1) {
        --month;
        day = 31;
    }
    day = std::min(day, jalaliMonthDays(year, month));
    return year * 10000 + month * 100 + day;
}

double StockValuation::sum(const QString &statement, const QVariantMap &params)
{
    const QList<QVariantList> rows = m_runner.run(statement, params);
    // Only the first column of the first row is read; no rows gives 0.
    return rows.isEmpty() ? 0.0 : real(rows.first(), 0);
}

double StockValuation::GetItemMojudiInsanad(int ItemID, int SanadNum)
{
    return sum(QStringLiteral("GetItemMojudiInsanad"),
               {{key("ItemID"), ItemID}, {key("SanadNum"), SanadNum}});
}

double StockValuation::GetItemMojudiIn(int ItemID, int Date)
{
    return sum(QStringLiteral("GetItemMojudiIn"), {{key("ItemID"), ItemID}, {key("Date"), Date}});
}

qint64 StockValuation::GetMidBuy(int ItemID)
{
    const QList<QVariantList> rows = m_runner.run(QStringLiteral("GetMidBuy"), {{key("ItemID"), ItemID}});
    if (rows.isEmpty())
        return 0;
    return costPrice(rows.first(), 0);
}

qint64 StockValuation::GetItemPriceIn(int ItemID, int SanadNum, double Price)
{
    // The hook runs before any statement. A call then runs two statements, plus GetMidBuy when the
    // purchases do not cover the stock.
    if (onItem)
        onItem(ItemID);
    const double quantity = GetItemMojudiInsanad(ItemID, SanadNum);
    const QList<QVariantList> rows = m_runner.run(QStringLiteral("GetItemPriceIn"),
                                                  {{key("ItemID"), ItemID}, {key("SanadNum"), SanadNum}});
    // Columns: ItemID, UnitPrice, ItemNum, Date1.
    return unitCostAlong(rows, 0, rows.size(), 1, -1, SanadNum, quantity, Price,
                         [&] { return GetMidBuy(ItemID); });
}

qint64 StockValuation::GetItemPriceMojudiIn(int ItemID, int Date, double Quantity)
{
    step(0, 0);
    double rest = Quantity;
    const QList<QVariantList> rows =
        m_runner.run(QStringLiteral("GetItemPriceMojudiIn"), {{key("ItemID"), ItemID}, {key("Date"), Date}});
    // Columns: ItemNum, UnitPrice.
    double value = valueAlong(rows, 0, rows.size(), 0, rest);
    if (rest > 0)
        value += double(GetMidBuy(ItemID)) * rest;
    return roundAmount(value);
}

void StockValuation::walkStock(int Date, const std::function<void(int ItemID, const ItemStockValue &)> &each)
{
    step(0, 0);
    const QVariantMap date{{key("Date"), Date}};
    // Columns: ItemID, MidBuy, Kind, stock (null without a movement).
    const QList<QVariantList> items = m_runner.run(QStringLiteral("ValuationStockAt"), date);
    step(0, 0);
    // Columns: ItemID, ItemNum, UnitPrice; by item, newest first.
    const QList<QVariantList> receipts = m_runner.run(QStringLiteral("ValuationReceiptsTo"), date);
    // ReceiptWalk needs the items in ascending ItemID, the same order the receipts are grouped in.
    ReceiptWalk walk(receipts);
    const int total = int(items.size());
    for (int i = 0; i < total; ++i) {
        ItemStockValue item;
        item.quantity = real(items[i], 3);
        item.value = walk.value(items[i], item.quantity);
        each(whole(items[i], 0), item);
        // Progress is reported after every 256th item and after the last. Traced with 600 items:
        // after 256, 512 and 600.
        if (i % 256 == 255 || i + 1 == total)
            step(i + 1, total);
    }
}

QHash<int, qint64> &StockValuation::values()
{
    // The hash is chosen on each call, so a StockValueReuse opened after this instance was made is
    // still used.
    return StockValueReuse::current() ? *StockValueReuse::current() : m_values;
}

qint64 StockValuation::GetStoragePriceMojudiIn(int Date)
{
    // The cache key is the last real date, so 14020600 and 14020531 share one entry.
    const int date = lastDateUpTo(Date);
    QHash<int, qint64> &known = values();
    const auto found = known.constFind(date);
    if (found != known.constEnd())
        return *found;
    qint64 total = 0;
    walkStock(date, [&](int, const ItemStockValue &item) { total += item.value; });
    known.insert(date, total);
    return total;
}

QHash<int, ItemStockValue> StockValuation::StockValues(int Date)
{
    QHash<int, ItemStockValue> out;
    // These figures are not cached, unlike the totals.
    walkStock(Date, [&](int itemId, const ItemStockValue &item) { out.insert(itemId, item); });
    return out;
}

void StockValuation::soodOf(const QList<QVariantList> &rows, qint64 &Cost, qint64 &Sale)
{
    Cost = 0;
    Sale = 0;
    // Columns: ItemID, ItemNum, UnitPrice, SanadNum.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int itemId = whole(rows[i], 0);
        const double itemNum = real(rows[i], 1);
        const double unitPrice = real(rows[i], 2);
        // Each row runs its own GetItemPriceIn, which means two or three statements per row.
        const qint64 unitCost = GetItemPriceIn(itemId, whole(rows[i], 3), unitPrice);
        Cost += roundAmount(itemNum * double(unitCost));
        Sale += roundAmount(itemNum * unitPrice);
        step(int(i) + 1, int(rows.size()));
    }
}

void StockValuation::GetFactorsood(int FactNum, qint64 &Cost, qint64 &Sale)
{
    soodOf(m_runner.run(QStringLiteral("GetFactorsood"), {{key("FactNum"), FactNum}}), Cost, Sale);
}

void StockValuation::GetFactorsoodRange(int First, int Last, qint64 &Cost, qint64 &Sale)
{
    Cost = 0;
    Sale = 0;
    const QVariantMap range{{key("First1"), First}, {key("Last1"), Last}};
    step(0, 0);
    // Columns: ItemID, ItemNum, UnitPrice, SanadNum, stock before the
    // voucher, MidBuy, Kind.
    const QList<QVariantList> rows = m_runner.run(QStringLiteral("FactorsoodRangeStock"), range);
    step(0, 0);
    // Columns: ItemID, UnitPrice, ItemNum, SanadNum; by item, oldest first.
    const QList<QVariantList> purchases = m_runner.run(QStringLiteral("FactorsoodRangePurchases"), range);
    // Each item's purchases must be contiguous. A second run of rows for the same item would
    // replace the first run's range.
    QHash<int, std::pair<qsizetype, qsizetype>> ofItem;
    for (qsizetype i = 0; i < purchases.size();) {
        const int itemId = whole(purchases[i], 0);
        qsizetype end = i;
        while (end < purchases.size() && whole(purchases[end], 0) == itemId)
            ++end;
        ofItem.insert(itemId, {i, end});
        i = end;
    }
    // Each row costed as GetItemPriceIn costs it, from the rows read.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantList &row = rows[i];
        const double itemNum = real(row, 1);
        const double unitPrice = real(row, 2);
        // An item with no purchases gets the empty range 0 to 0, so its whole stock before the
        // voucher is costed at the row's MidBuy and Kind in columns 5 and 6.
        const auto [from, to] = ofItem.value(whole(row, 0), {0, 0});
        const qint64 unitCost = unitCostAlong(purchases, from, to, 1, 3, whole(row, 3), real(row, 4),
                                              unitPrice, [&] { return costPrice(row, 5); });
        Cost += roundAmount(itemNum * double(unitCost));
        Sale += roundAmount(itemNum * unitPrice);
        if (i % 256 == 255 || i + 1 == rows.size())
            step(int(i) + 1, int(rows.size()));
    }
}

void StockValuation::Getcustomersood(int CID, int FromDate, int ToDate, qint64 &Cost, qint64 &Sale)
{
    soodOf(m_runner.run(QStringLiteral("Getcustomersood"),
                        {{key("CID"), CID}, {key("FromDate"), FromDate}, {key("ToDate"), ToDate}}),
           Cost, Sale);
}

double StockValuation::soodOf(const SoodSums &sums, double &GrossProfit)
{
    // Traced: opening 1000, closing 400 and coll52and15 200 give a cost of 800. coll51 -5000 and
    // coll54 0 give a profit of 5000 - 800 = 4200. With kind groups -300 and 100, the negative one
    // lifts it to 4500 (the gross), and the positive one brings it to 4400, which is returned
    // unrounded.
    double cost = double(sums.opening) - double(sums.closing);
    cost += sums.coll52and15;
    cost += sums.coll53;
    const qint64 s51 = roundAmount(sums.coll51);
    const qint64 s54 = roundAmount(sums.coll54);
    double profit = -double(s51 + s54) - cost;
    for (double sum : sums.kindGroups)
        if (sum < 0)
            profit -= sum;
    GrossProfit = double(roundAmount(profit));
    for (double sum : sums.kindGroups)
        if (sum > 0)
            profit -= sum;
    return profit;
}

double StockValuation::GetSood(int FromDate, int ToDate, double &GrossProfit)
{
    step(0, 0);
    SoodSums sums;
    // The day before the period: 14020501 - 1 = 14020500, which lastDateUpTo turns into the last
    // day of month 4.
    sums.opening = GetStoragePriceMojudiIn(FromDate - 1);
    sums.closing = GetStoragePriceMojudiIn(ToDate);
    const auto groups = [&](int coll1, int coll2) {
        return sum(QStringLiteral("GetSoodColl"), {{key("FromDate"), FromDate},
                                                   {key("ToDate"), ToDate},
                                                   {key("Coll1"), coll1},
                                                   {key("Coll2"), coll2}});
    };
    // Groups 52 and 15 go through one statement as Coll1 and Coll2; each other group is passed as
    // both.
    sums.coll52and15 = groups(52, 15);
    sums.coll53 = groups(53, 53);
    sums.coll51 = groups(51, 51);
    sums.coll54 = groups(54, 54);
    const QList<QVariantList> rows =
        m_runner.run(QStringLiteral("GetSoodGroups"), {{key("FromDate"), FromDate}, {key("ToDate"), ToDate}});
    // Columns: Coll, CollName, the group's sum.
    for (const QVariantList &row : rows)
        sums.kindGroups.append(real(row, 2));
    return soodOf(sums, GrossProfit);
}

QHash<int, StockValuation::MonthSood> StockValuation::GetSoodMonths(const QList<int> &months)
{
    QHash<int, MonthSood> out;
    if (months.isEmpty())
        return out;
    QHash<int, qint64> &values = this->values();
    QList<int> ends;
    for (int m : months)
        for (int date : {lastDateUpTo(m * 100 - 1), lastDateUpTo((m + 1) * 100)})
            if (!values.contains(date) && !ends.contains(date))
                ends.append(date);
    // valueStockAt needs the dates in ascending order. The last date bounds what the stock and
    // receipt statements read.
    std::sort(ends.begin(), ends.end());
    if (!ends.isEmpty()) {
        const QVariantMap last{{QStringLiteral("Date"), ends.last()}};
        step(0, 0);
        const QList<QVariantList> stock = m_runner.run(QStringLiteral("ValuationStockMonths"), last);
        step(0, 0);
        const QList<QVariantList> receipts = m_runner.run(QStringLiteral("ValuationReceiptDates"), last);
        step(0, 0);
        const QList<QVariantList> costs = m_runner.run(QStringLiteral("StockValueMidBuy"), {});
        const QList<qint64> totals = valueStockAt(ends, stock, receipts, costs);
        for (qsizetype i = 0; i < ends.size(); ++i)
            values.insert(ends[i], totals[i]);
    }
    step(0, 0);
    // Columns: Month, Day0, Coll, Kind, the sum.
    const QList<QVariantList> groups = m_runner.run(QStringLiteral("GetSoodMonths"),
                                                    {{QStringLiteral("FromDate"), months.first() * 100},
                                                     {QStringLiteral("ToDate"), (months.last() + 1) * 100}});
    for (int m : months) {
        // The month's dates from m * 100 to (m + 1) * 100, day 00 of the
        // next month included.
        QMap<int, double> ofColl;
        QSet<int> kindColls;
        for (const QVariantList &row : groups) {
            const int month = row.value(0).toInt();
            // A row of month m counts, and so does a row of month m + 1 whose Day0 column is
            // non-zero.
            if (month != m && !(month == m + 1 && row.value(1).toInt() != 0))
                continue;
            const int coll = row.value(2).toInt();
            ofColl[coll] += real(row, 4);
            const int kind = row.value(3).toInt();
            // A group enters kindColls only for a non-null kind of 1 or -1. Being a set, it adds
            // each group's sum once, however many rows the group has.
            if (!row.value(3).isNull() && (kind == 1 || kind == -1))
                kindColls.insert(coll);
        }
        SoodSums sums;
        sums.opening = values.value(lastDateUpTo(m * 100 - 1));
        // Every date read here was either cached before or inserted above.
        sums.closing = values.value(lastDateUpTo((m + 1) * 100));
        sums.coll52and15 = ofColl.value(52) + ofColl.value(15);
        sums.coll53 = ofColl.value(53);
        sums.coll51 = ofColl.value(51);
        sums.coll54 = ofColl.value(54);
        for (int coll : std::as_const(kindColls))
            sums.kindGroups.append(ofColl.value(coll));
        MonthSood &sood = out[m];
        sood.net = soodOf(sums, sood.gross);
    }
    return out;
}

} // namespace korvalis
