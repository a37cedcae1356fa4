#pragma once

#include "client/shell/stockvaluation.h"

#include <QHash>

namespace korvalis {

class ClientDataSet;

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

// The stock valuation of a whole date in two statements instead of three per
// item: the stock of every item at the date with its cost price and kind,
// and every purchase and production receipt up to the date, by item, each
// item's newest first, walked once. Each item is valued exactly as
// StockValuation::GetItemPriceMojudiIn values it (the same rows in the same
// order, the same arithmetic), so the totals are equal.
//
// The instance keeps the value of each date it computed: the dates up to
// which the same vouchers count (1402/05/00, 1402/05/31 and 1402/06/00)
// share one value, so a walk month by month values each month's end once,
// as the closing stock of one month and the opening stock of the next.
// Profit (GetSood) inherits the period's walk with this valuation. Make a
// new instance for a new walk: the values stand for the book as it was read.
class FastStockValuation : public StockValuation
{
public:
    explicit FastStockValuation(StatementRunner &runner) : StockValuation(runner) {}

    qint64 GetStoragePriceMojudiIn(int Date) override;

    // The last real date on or before a yyyymmdd date (1402/06/00 is
    // 1402/05/31, 1402/13/00 is 1402/12/29 or 30): vouchers dated up to
    // either are the same.
    static int lastDateUpTo(int date);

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
    QHash<int, qint64> m_values;
};

// While one lives, every FastStockValuation shares its values of dates (on
// this thread): a walk that asks the data module for the profit month by
// month, each call on a valuation of its own, values each month's end once.
// Open one only around a walk during which nothing is posted.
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
