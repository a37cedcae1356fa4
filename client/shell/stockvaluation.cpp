#include "client/shell/stockvaluation.h"

#include "common/core/numbers.h"

namespace korvalis {

namespace {

double real(const QVariantList &row, int column)
{
    return column < row.size() && !row[column].isNull() ? row[column].toDouble() : 0.0;
}

int whole(const QVariantList &row, int column)
{
    return column < row.size() && !row[column].isNull() ? row[column].toInt() : 0;
}

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// The cost price of a row (MidBuy, Kind from `column`): rounded, times the
// kind (a service costs 0).
qint64 costPrice(const QVariantList &row, int column)
{
    return roundAmount(real(row, column)) * whole(row, column + 1);
}

// Values `rest` units along rows [from, to), newest first: each row (its
// quantity in column numColumn, its unit price in the next) covers up to its
// quantity; `rest` keeps what no row covered.
double valueAlong(const QList<QVariantList> &rows, qsizetype from, qsizetype to, int numColumn, double &rest)
{
    double value = 0.0;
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
    double rest = quantity;
    qint64 value = 0;
    for (qsizetype i = from; i < to && rest > 0; ++i) {
        if (sanadColumn >= 0 && whole(rows[i], sanadColumn) >= sanadNum)
            continue;
        const double unitPrice = real(rows[i], priceColumn);
        const double itemNum = real(rows[i], priceColumn + 1);
        value += roundAmount(unitPrice * (itemNum > rest ? rest : itemNum));
        rest -= itemNum;
    }
    if (rest > 0)
        value += roundAmount(double(midBuy()) * rest);
    if (quantity == 0)
        return roundAmount(price);
    return roundAmount(double(value) / quantity);
}

} // namespace

qint64 ReceiptWalk::value(const QVariantList &item, double quantity)
{
    const qint64 itemId = item.value(0).toLongLong();
    const auto idAt = [this](qsizetype i) { return m_receipts[i].value(0).toLongLong(); };
    while (m_next < m_receipts.size() && idAt(m_next) < itemId)
        ++m_next;
    qsizetype end = m_next;
    while (end < m_receipts.size() && idAt(end) == itemId)
        ++end;
    // The walk of GetItemPriceMojudiIn, step for step.
    double rest = quantity;
    double value = valueAlong(m_receipts, m_next, end, 1, rest);
    m_next = end;
    if (rest > 0)
        value += double(costPrice(item, 1)) * rest;
    return roundAmount(value);
}

QHash<int, ItemStockValue> valueStock(const QList<QVariantList> &stock, const QList<QVariantList> &prices,
                                      const QList<QVariantList> &costs,
                                      const std::function<void(int done, int total)> &step)
{
    QHash<int, ItemStockValue> out;
    out.reserve(costs.size());
    for (const QVariantList &row : stock)
        out[whole(row, 0)].quantity = real(row, 1);
    ReceiptWalk walk(prices);
    const int total = int(costs.size());
    for (int n = 0; n < total; ++n) {
        const QVariantList &cost = costs[n];
        ItemStockValue &item = out[whole(cost, 0)];
        item.value = walk.value(cost, item.quantity);
        if (step && (n % 1000 == 999 || n + 1 == total))
            step(n + 1, total);
    }
    return out;
}

QList<qint64> valueStockAt(const QList<int> &dates, const QList<QVariantList> &stock,
                           const QList<QVariantList> &receipts, const QList<QVariantList> &costs)
{
    QList<qint64> totals(dates.size(), 0);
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
            while (s < stock.size() && whole(stock[s], 0) == itemId && whole(stock[s], 1) <= date / 100)
                quantity += real(stock[s++], 2);
            while (first > r && whole(receipts[first - 1], 3) <= date)
                --first;
            // The walk of ReceiptWalk::value, step for step.
            double rest = quantity;
            double value = valueAlong(receipts, first, receiptsEnd, 1, rest);
            if (rest > 0)
                value += double(costPrice(item, 1)) * rest;
            totals[d] += roundAmount(value);
        }
        r = receiptsEnd;
    }
    return totals;
}

double StockValuation::sum(const QString &statement, const QVariantMap &params)
{
    const QList<QVariantList> rows = m_runner.run(statement, params);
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

qint64 StockValuation::GetStoragePriceMojudiIn(int Date)
{
    const QList<QVariantList> items = m_runner.run(QStringLiteral("GetStoragePriceMojudiIn"), {});
    qint64 total = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const int itemId = whole(items[i], 0);
        const double quantity = GetItemMojudiIn(itemId, Date);
        // The walk values nothing for stock of 0 or below.
        total += GetItemPriceMojudiIn(itemId, Date, quantity);
        step(int(i) + 1, int(items.size()));
    }
    return total;
}

QHash<int, ItemStockValue> StockValuation::StockValues(int Date)
{
    step(0, 0);
    const QVariantMap date{{key("Date"), Date}};
    const QList<QVariantList> stock = m_runner.run(QStringLiteral("StockValueMojudi"), date);
    step(0, 0);
    const QList<QVariantList> prices = m_runner.run(QStringLiteral("StockValuePrices"), date);
    step(0, 0);
    const QList<QVariantList> costs = m_runner.run(QStringLiteral("StockValueMidBuy"), {});
    return valueStock(stock, prices, costs, [this](int done, int total) { step(done, total); });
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
    sums.opening = GetStoragePriceMojudiIn(FromDate - 1);
    sums.closing = GetStoragePriceMojudiIn(ToDate);
    const auto groups = [&](int coll1, int coll2) {
        return sum(QStringLiteral("GetSoodColl"), {{key("FromDate"), FromDate},
                                                   {key("ToDate"), ToDate},
                                                   {key("Coll1"), coll1},
                                                   {key("Coll2"), coll2}});
    };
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

} // namespace korvalis
