#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

namespace korvalis {

class ClientDataSet;

// Runs a named statement of the server's catalogue with its parameters and
// hands back every row (each its columns, in order). A failure throws.
class StatementRunner
{
public:
    virtual ~StatementRunner() = default;
    virtual QList<QVariantList> run(const QString &statement, const QVariantMap &params) = 0;
};

// Runs a named statement of the catalogue on a client dataset of a
// command-text provider and answers its rows, each its fields in order. The
// dataset is left open on the result.
QList<QVariantList> readStatement(ClientDataSet &dataSet, const QString &statement,
                                  const QVariantMap &params);

// Runs named statements of the catalogue on one client dataset of a
// command-text provider and counts them (one fetch each). The dataset is
// closed again after each statement.
class DataSetStatementRunner : public StatementRunner
{
public:
    explicit DataSetStatementRunner(ClientDataSet &dataSet) : m_dataSet(dataSet) {}
    QList<QVariantList> run(const QString &statement, const QVariantMap &params) override;
    int statements() const { return m_statements; }

private:
    ClientDataSet &m_dataSet;
    int m_statements = 0;
};

// One item's stock at a date and its value, as GetItemMojudiIn and
// GetItemPriceMojudiIn give them.
struct ItemStockValue
{
    double quantity = 0;
    qint64 value = 0;
};

// The walk of GetItemPriceMojudiIn for many items in one pass over rows
// read beforehand: `receipts` (ItemID, ItemNum, UnitPrice: purchase rows and
// production receipts, in ascending ItemID, newest first within an item).
// The items are asked in ascending ItemID; each item's receipts are walked
// once, and receipts of items never asked are passed over.
class ReceiptWalk
{
public:
    explicit ReceiptWalk(const QList<QVariantList> &receipts) : m_receipts(receipts) {}

    // The value of `quantity` units of the item of `item` (ItemID, MidBuy,
    // Kind; further columns are not read): its receipts newest first,
    // unrounded until the end, the rest at its cost price. An item with a
    // stock of 0 or below is worth 0.
    qint64 value(const QVariantList &item, double quantity);

private:
    const QList<QVariantList> &m_receipts;
    qsizetype m_next = 0;
};

// The value of the whole stock at each of `dates` (ascending, each the last
// day of its month) in one walk over rows read beforehand: `stock` (ItemID,
// yyyymm, the month's movements: by item, months ascending), `receipts`
// (ItemID, ItemNum, UnitPrice, Date1: by item, each item's newest first) and
// `costs` (ItemID, MidBuy, Kind: one row per item, ascending ItemID). Each
// item is valued at each date as ReceiptWalk values it over the receipts
// dated up to that date.
QList<qint64> valueStockAt(const QList<int> &dates, const QList<QVariantList> &stock,
                           const QList<QVariantList> &receipts, const QList<QVariantList> &costs);

// Stock valuation and profit from the stored purchases, production receipts
// and voucher rows. Widget-free: it only runs statements and reports its
// progress through the hooks.
//
// Amounts are int64; quantities and the running values inside the walks are
// doubles; every rounding is to the nearest integer, halves to the even one.
//
// The stock of a whole date is valued in two statements, not three per item:
// every item's stock at the date with its cost price and kind, and every
// purchase and production receipt up to the date, by item, each item's
// newest first, walked once. Each item is valued exactly as
// GetItemPriceMojudiIn values it (the same rows in the same order, the same
// arithmetic), so the figures equal the walk item by item.
//
// The instance keeps the value of each date it computed: the dates up to
// which the same vouchers count (1402/05/00, 1402/05/31 and 1402/06/00)
// share one value, so a walk month by month values each month's end once,
// as the closing stock of one month and the opening stock of the next. Make
// a new instance for a new walk: the values stand for the book as it was
// read.
class StockValuation
{
public:
    explicit StockValuation(StatementRunner &runner) : m_runner(runner) {}

    // Runs before an item's purchases are walked for its unit cost.
    std::function<void(int ItemID)> onItem;
    // Runs between items and invoice rows: done of total (total 0 when the
    // count is not known).
    std::function<void(int done, int total)> onStep;

    // Stock of the item over the vouchers numbered below SanadNum.
    double GetItemMojudiInsanad(int ItemID, int SanadNum);
    // Stock of the item over the vouchers dated up to Date.
    double GetItemMojudiIn(int ItemID, int Date);
    // The item's cost price rounded, times its kind (a service costs 0).
    qint64 GetMidBuy(int ItemID);
    // Average purchase cost of one unit of the stock on hand before the
    // voucher: purchases (goods taken back from customers left out) walked
    // from the oldest date, the higher voucher first within a date, each
    // row's part rounded; the rest beyond them at GetMidBuy. Price when that
    // stock is 0; 0 for a negative stock. Example: 30 on hand, bought 20 at
    // 100 and later 20 at 130: (2000 + 1300) / 30 = 110.
    qint64 GetItemPriceIn(int ItemID, int SanadNum, double Price);
    // Value of Quantity units at Date: purchases and production receipts
    // newest first, unrounded until the end; the rest at GetMidBuy. The 30
    // units above: 20 x 130 + 10 x 100 = 3600.
    qint64 GetItemPriceMojudiIn(int ItemID, int Date, double Quantity);
    // Value of the whole stock at Date (an item with stock 0 or below adds
    // 0), from two statements; a date valued before is taken as it was.
    qint64 GetStoragePriceMojudiIn(int Date);
    // Every item's stock and value at Date from the same two statements:
    // the figures of GetItemMojudiIn and GetItemPriceMojudiIn item by item.
    QHash<int, ItemStockValue> StockValues(int Date);
    // The last real date on or before a yyyymmdd date (1402/06/00 is
    // 1402/05/31, 1402/13/00 is 1402/12/29 or 30): vouchers dated up to
    // either are the same.
    static int lastDateUpTo(int date);
    // Cost (at GetItemPriceIn before its voucher, the sale price when no
    // stock was on hand) and sales amount of one sales invoice...
    void GetFactorsood(int FactNum, qint64 &Cost, qint64 &Sale);
    // ... and of a party's sales invoices dated FromDate to ToDate.
    void Getcustomersood(int CID, int FromDate, int ToDate, qint64 &Cost, qint64 &Sale);
    // ... and of the sales invoices numbered First to Last that exist, from
    // two statements (the rows with their stock before the voucher and the
    // cost price, and the purchases of the items sold) and one walk in
    // memory: the same figures as GetItemPriceIn row by row.
    void GetFactorsoodRange(int First, int Last, qint64 &Cost, qint64 &Sale);
    // Profit of the period: the credit balance of groups 51 and 54 less the
    // cost of goods sold (stock used up plus groups 15, 52 and 53), less the
    // credit balances of the groups of kind 1 or -1 (GrossProfit, rounded),
    // then less their debit balances (the result).
    double GetSood(int FromDate, int ToDate, double &GrossProfit);

    // The sums GetSood works from: the stock's value at the start and at the
    // end, the period's sums on groups 52 and 15, 53, 51, 54, and the sum of
    // each group of kind 1 or -1.
    struct SoodSums
    {
        qint64 opening = 0;
        qint64 closing = 0;
        double coll52and15 = 0;
        double coll53 = 0;
        double coll51 = 0;
        double coll54 = 0;
        QList<double> kindGroups;
    };
    // GetSood's arithmetic over those sums.
    static double soodOf(const SoodSums &sums, double &GrossProfit);

    // The profit of each month m of `months` (yyyymm, ascending) as
    // GetSood(m * 100, (m + 1) * 100) gives it, from four statements for all
    // the months: the group sums per month and group, and the stock's value
    // at every month's end in one walk (its movements per item and month,
    // the receipts with their dates, the cost prices). Month ends valued
    // before are taken as they are.
    struct MonthSood
    {
        double net = 0;
        double gross = 0;
    };
    QHash<int, MonthSood> GetSoodMonths(const QList<int> &months);

private:
    void step(int done, int total)
    {
        if (onStep)
            onStep(done, total);
    }
    double sum(const QString &statement, const QVariantMap &params);
    void soodOf(const QList<QVariantList> &rows, qint64 &Cost, qint64 &Sale);
    // The two statements of a date's valuation and their walk: `each` gets
    // every item with its stock and value.
    void walkStock(int Date, const std::function<void(int ItemID, const ItemStockValue &)> &each);
    // The values of dates kept: those of the StockValueReuse alive, else
    // this instance's own.
    QHash<int, qint64> &values();

    StatementRunner &m_runner;
    QHash<int, qint64> m_values;
};

// While one lives, every StockValuation shares its values of dates (on this
// thread): a walk that asks the data module for the profit month by month,
// each call on a valuation of its own, values each month's end once. Open
// one only around a walk during which nothing is posted.
class StockValueReuse
{
public:
    StockValueReuse();
    ~StockValueReuse();
    StockValueReuse(const StockValueReuse &) = delete;
    StockValueReuse &operator=(const StockValueReuse &) = delete;

    // The values of the innermost one alive; null when none.
    static QHash<int, qint64> *current();

private:
    QHash<int, qint64> m_values;
    StockValueReuse *m_outer;
};

} // namespace korvalis
