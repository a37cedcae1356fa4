/*
 * Builds the closing statements from grouped sums. runClosingStatements values the stock before
 * and at the range, reads the range's group sums and the end-date balances through the runner,
 * then composes both statements. The profit-and-loss statement is composed first, and its net
 * profit feeds the balance sheet. The compose functions only turn sums into lines, formatting
 * every amount with statementAmount. profitChartMonths trims the chart's month range before
 * handing it to chartPeriods.
 */
#include "client/ledger/reports/closingstatements.h"

#include "client/parts/chart/dynamicchartform.h"
#include "client/shell/stockvaluation.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"

#include <cmath>

namespace korvalis {

namespace {

double number(const QVariant &v)
{
    // A null column reads as zero.
    return v.isNull() ? 0.0 : v.toDouble();
}

} // namespace

QString statementAmount(double amount)
{
    const qint64 a = roundAmount(amount);
    // Rounding happens first, so -1500.4 becomes -1500 and prints as IntToStr1 of 1500 followed by
    // (-).
    return a < 0 ? IntToStr1(-a) + QStringLiteral("(-)") : IntToStr1(a);
}

ProfitStatement composeProfitStatement(qint64 openingStock, qint64 closingStock, const QList<GroupSum> &range)
{
    // Sums every group of the range whose coll is in the list; a coll appearing twice in the range
    // is counted twice.
    const auto groups = [&range](std::initializer_list<int> colls) {
        double s = 0;
        for (const GroupSum &g : range)
            if (std::find(colls.begin(), colls.end(), g.coll) != colls.end())
                s += g.sum;
        return s;
    };
    ProfitStatement st;
    const auto cost = [](QList<StatementLine> &lines, const QString &name, double amount) {
        lines.append({name, statementAmount(amount), QString()});
    };
    const auto subtotal = [](QList<StatementLine> &lines, const QString &name, double amount) {
        lines.append({name, QString(), statementAmount(amount)});
    };

    // The cost of goods sold.
    double p = double(openingStock) - double(closingStock);
    // p accumulates opening minus closing stock plus the sums of groups 52, 15 and 53, which is
    // the cost of goods sold. Example: opening 1000, closing 400, purchases 900 and returns -100
    // give 1400.
    cost(st.goodsSold, QStringLiteral("موجودي کالا در ابتداي دوره"), double(openingStock));
    const double x52 = groups({52, 15});
    p += x52;
    cost(st.goodsSold, QStringLiteral("کالاي خريداري شده در طول دوره"), x52);
    const double x53 = groups({53});
    p += x53;
    cost(st.goodsSold, QStringLiteral("کسر مي شود: برگشت از خريد و تخفيفات"), x53);
    // The closing stock is shown negated because it is subtracted in the computation above.
    cost(st.goodsSold, QStringLiteral("کسر ميشود:موجودي کالا در پايان دوره"), -double(closingStock));
    subtotal(st.goodsSold, QStringLiteral("بهاي تمام شده کالاي فروش رفته"), p);
    st.costOfSales = p;

    // The operating account.
    const double x51 = groups({51});
    const double x54 = groups({54});
    // Sales and their returns are rounded before being combined, so net sales is a whole amount;
    // the raw sums are shown negated. Example: x51 -5000 and x54 200 give net sales 4800.
    const qint64 w = roundAmount(x51), r = roundAmount(x54);
    cost(st.operating, QStringLiteral("فروش ناخالص"), -x51);
    cost(st.operating, QStringLiteral("کسر مي شود: برگشت از فروش و تخفيفات"), -x54);
    cost(st.operating, QStringLiteral("فروش خالص"), -double(r + w));
    cost(st.operating, QStringLiteral("کسر مي شود:بهاي تمام شده کالاي فروش رفته"), -p);
    // Gross profit is net sales less the cost of sales: with net sales 4800 and p 1400, q is 3400,
    // stored before the other incomes are added.
    double q = -double(r + w) - p;
    cost(st.operating, QStringLiteral("سود(زيان)ناويژه"), q);
    st.grossProfit = q;

    st.operating.append({QStringLiteral("اضافه مي شود ساير درآمدها:"), QString(), QString()});
    // Other incomes are kind 1 or -1 groups with a negative sum, added to q as positive amounts in
    // the range's order; a zero sum is neither income nor expense and is skipped.
    for (const GroupSum &g : range)
        if ((g.kind == 1 || g.kind == -1) && g.sum < 0) {
            q -= g.sum;
            cost(st.operating, g.name, -g.sum);
        }
    subtotal(st.operating, QStringLiteral("جمع درآمد ها و سود(زيان)ناويژه"), q);
    st.operating.append({QStringLiteral("کسر مي شود: هزينه ها"), QString(), QString()});
    double expenses = 0;
    // Expenses are kind 1 or -1 groups with a positive sum, subtracted from q and shown negated,
    // so their subtotal is negative too.
    for (const GroupSum &g : range)
        if ((g.kind == 1 || g.kind == -1) && g.sum > 0) {
            q -= g.sum;
            expenses -= g.sum;
            cost(st.operating, g.name, -g.sum);
        }
    subtotal(st.operating, QStringLiteral("جمع هزينه ها"), expenses);
    subtotal(st.operating, QStringLiteral("سود(زيان)ويژه دوره عملکرد"), q);
    st.netProfit = q;
    return st;
}

BalanceSheet composeBalanceSheet(const QList<GroupSum> &balances, qint64 closingStock, double netProfit)
{
    BalanceSheet b;
    // Assets start at the closing stock, which is not among the group balances. Each balance is
    // rounded before its sign picks the side, so one that rounds to zero appears on neither side.
    qint64 assets = closingStock, liabilities = 0;
    for (const GroupSum &g : balances) {
        const qint64 s = roundAmount(g.sum);
        if (s > 0) {
            b.assets.append({g.coll, g.name, IntToStr1(s)});
            assets += s;
        } else if (s < 0) {
            b.liabilities.append({g.coll, g.name, IntToStr1(-s)});
            // Subtracting the negative rounded balance adds its size to the liabilities.
            liabilities -= s;
        }
    }
    b.assets.append({kBalanceAddedRow, QStringLiteral("موجودي کالا"), statementAmount(double(closingStock))});
    b.assets.append({kBalanceTotalRow, QStringLiteral("جمع"), statementAmount(double(assets))});
    b.liabilities.append(
        {kBalanceAddedRow, QStringLiteral("سود(زيان) دوره عملکرد"), statementAmount(netProfit)});
    // The net profit joins the liabilities rounded, as its row shows it; a loss lowers the total.
    liabilities += roundAmount(netProfit);
    b.liabilities.append({kBalanceTotalRow, QStringLiteral("جمع"), statementAmount(double(liabilities))});
    return b;
}

ClosingStatements runClosingStatements(StatementRunner &runner, const std::function<qint64(int)> &stockValue,
                                       int from, int to)
{
    ClosingStatements c;
    // The opening stock is valued at from - 1, passed to stockValue unchanged.
    c.openingStock = stockValue(from - 1);
    c.closingStock = stockValue(to);
    QList<GroupSum> range, balances;
    // Columns: Coll, CollName, Kind, the sum.
    for (const QVariantList &row : runner.run(QStringLiteral("ProfitGroupSums"),
                                              {{QStringLiteral("D1"), from}, {QStringLiteral("D2"), to}}))
        range.append(
            {row.value(0).toInt(), row.value(1).toString(), row.value(2).toInt(), number(row.value(3))});
    // Columns: Coll, CollName, the balance.
    for (const QVariantList &row :
         runner.run(QStringLiteral("BalanceGroupSums"), {{QStringLiteral("D2"), to}}))
        balances.append({row.value(0).toInt(), row.value(1).toString(), 0, number(row.value(2))});
    // The order matters because the balance sheet takes the statement's net profit as one of its
    // rows.
    c.profit = composeProfitStatement(c.openingStock, c.closingStock, range);
    c.balance = composeBalanceSheet(balances, c.closingStock, c.profit.netProfit);
    return c;
}

QList<int> profitChartMonths(int first, int last)
{
    // Only a first month whose year is before the last year less one is moved: 139905 to 140203
    // becomes 140103, while 140105 to 140203 stays as given.
    if (first / 100 < last / 100 - 1)
        first = last - 100;
    return chartPeriods(first, last, 100);
}

} // namespace korvalis
