#pragma once

// The closing statements without widgets: the profit-and-loss statement
// (the cost of goods sold, then the operating account down to the period's
// net profit), the balance sheet at the end date with the closing stock and
// the profit carried in, and the months of the profit chart. The amounts
// come from two grouped statements and the stock valuation; the window only
// shows and prints the lines.

#include <QList>
#include <QString>
#include <functional>

namespace korvalis {

class StatementRunner;

// An amount as the statements write it: rounded, grouped, a negative one as
// its absolute value followed by "(-)" ("1,500(-)").
QString statementAmount(double amount);

// A line of the statement: a title, an amount in the inner column (Cost1,
// "مانده بستانكار") and a subtotal in the outer one (Sum1, "مبلغ"); empty
// texts where a line has none.
struct StatementLine
{
    QString Name1, Cost1, Sum1;
    bool operator==(const StatementLine &) const = default;
};

// A group's sum over the range, or its balance at the end date.
struct GroupSum
{
    int coll = 0;
    QString name;
    int kind = 0;
    double sum = 0;
};

struct ProfitStatement
{
    QList<StatementLine> goodsSold; // StTemp
    QList<StatementLine> operating; // SoodTemp
    double costOfSales = 0;         // P
    double grossProfit = 0;         // before the other incomes
    double netProfit = 0;           // Q
};

// The statement of a range from the opening and closing stock and the sums
// by group of the range (groups 52 and 15 purchases, 53 their returns, 51
// sales, 54 their returns; kind 1 or -1 the other incomes and expenses, in
// the order given).
ProfitStatement composeProfitStatement(qint64 openingStock, qint64 closingStock,
                                       const QList<GroupSum> &range);

// A row of a balance-sheet list; the stock, the profit and the totals are
// numbered 10000 and 10001.
struct BalanceRow
{
    int Coll = 0;
    QString CollName, C1;
    bool operator==(const BalanceRow &) const = default;
};
inline constexpr int kBalanceAddedRow = 10000;
inline constexpr int kBalanceTotalRow = 10001;

struct BalanceSheet
{
    QList<BalanceRow> assets, liabilities;
};

// The balance sheet from the balances of the permanent groups at the end
// date (a debit balance is an asset, a credit one a liability), the closing
// stock and the net profit of the statement. Totals are summed as numbers.
BalanceSheet composeBalanceSheet(const QList<GroupSum> &balances, qint64 closingStock, double netProfit);

// Both, from the server: the stock at the day before `from` and at `to`
// through `stockValue`, the two grouped statements through `runner`.
struct ClosingStatements
{
    ProfitStatement profit;
    BalanceSheet balance;
    qint64 openingStock = 0, closingStock = 0;
};
ClosingStatements runClosingStatements(StatementRunner &runner, const std::function<qint64(int)> &stockValue,
                                       int from, int to);

// The months (yyyymm) of the profit chart from `first` to `last`: when the
// first month's year is before the last one's year less one, it starts a
// year before the last month (last - 100); month 12 is followed by month 1
// of the next year.
QList<int> profitChartMonths(int first, int last);

} // namespace korvalis
