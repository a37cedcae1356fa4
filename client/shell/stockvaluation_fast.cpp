/*
 * Values the stock at a date by reading every item's stock and every receipt up to that date in
 * two statements, then walking the receipts once with a ReceiptWalk to price each item's stock.
 * The monthly profit path reads movements, dated receipts and cost prices once for all the month
 * ends it needs and values them together through valueStockAt. Both paths cache totals by the last
 * real date on or before the asked date. The cache is the innermost live StockValueReuse's table
 * on the thread, or else the instance's own, so a month end valued as one month's closing is
 * reused as the next month's opening. readStatement and DataSetStatementRunner turn a named
 * statement on a client dataset into plain rows for these reads.
 */
#include "client/shell/stockvaluation_fast.h"

#include "common/core/jalali.h"
#include "platform/core/dataset/clientdataset.h"

#include <QMap>
#include <QSet>
#include <algorithm>

namespace korvalis {

namespace {

// Gives 0 for a column past the row's end or a null value, so short rows add nothing to sums.
double real(const QVariantList &row, int column)
{
    return column < row.size() && !row[column].isNull() ? row[column].toDouble() : 0.0;
}

// The innermost live StockValueReuse on this thread; live scopes form a stack through m_outer.
thread_local StockValueReuse *t_reuse = nullptr;

} // namespace

// Pushes itself: it remembers the enclosing scope and becomes current, so a nested scope has
// values of its own.
StockValueReuse::StockValueReuse() : m_outer(t_reuse)
{
    t_reuse = this;
}

StockValueReuse::~StockValueReuse()
{
    // Restores the enclosing scope, which is right only when scopes end in reverse order of their
    // start, as automatic objects do.
    t_reuse = m_outer;
}

QHash<int, qint64> *StockValueReuse::current()
{
    return t_reuse ? &t_reuse->m_values : nullptr;
}

QList<QVariantList> readStatement(ClientDataSet &ds, const QString &statement, const QVariantMap &params)
{
    // Closes any earlier result before the command text and parameters are replaced.
    ds.Close();
    ds.setCommandText(statement);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        ds.ParamByName(it.key()).setValue(it.value());
    ds.Open();
    QList<QVariantList> rows;
    rows.reserve(ds.RecordCount());
    const QList<Field *> fields = ds.Fields();
    // A statement with no records gives an empty list.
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
    // Counted before running, so a statement that throws is counted too.
    ++m_statements;
    QList<QVariantList> rows = readStatement(m_dataSet, statement, params);
    // readStatement leaves the dataset open on its result; closing here frees it for the next
    // statement.
    m_dataSet.Close();
    return rows;
}

int FastStockValuation::lastDateUpTo(int date)
{
    // Splits yyyymmdd, e.g. 14020600 into 1402, 6 and 0.
    int year = date / 10000, month = date / 100 % 100, day = date % 100;
    // A month past 12 stands for the end of the year, e.g. 14021300 becomes 1402/12/31 before the
    // clamp below.
    if (month > 12) {
        month = 12;
        day = 31;
    }
    // Day 0 of month 1, or month 0, falls back to the previous year's last day: 14020100 gives
    // 1401/12 and its month length.
    if (month < 1 || (month == 1 && day < 1))
        return (year - 1) * 10000 + 1200 + jalaliMonthDays(year - 1, 12);
    // Day 0 means the previous month's end: 14020600 becomes 1402/05/31.
    if (day < 1) {
        --month;
        day = 31;
    }
    // Clamps to the month's real length; e.g. 14021231 gives 14021229 when month 12 of 1402 has 29
    // days.
    day = std::min(day, jalaliMonthDays(year, month));
    return year * 10000 + month * 100 + day;
}

qint64 FastStockValuation::GetStoragePriceMojudiIn(int Date)
{
    // Dates naming the same last real day, such as 14020600 and 14020531, share one cache entry.
    const int date = lastDateUpTo(Date);
    // A live StockValueReuse's table wins over this instance's own.
    QHash<int, qint64> &values = StockValueReuse::current() ? *StockValueReuse::current() : m_values;
    const auto known = values.constFind(date);
    if (known != values.constEnd())
        return *known;
    step(0, 0);
    // Columns: ItemID, MidBuy, Kind, stock.
    const QList<QVariantList> items =
        runner().run(QStringLiteral("ValuationStockAt"), {{QStringLiteral("Date"), date}});
    // Columns: ItemID, ItemNum, UnitPrice; by item, newest first.
    const QList<QVariantList> receipts =
        runner().run(QStringLiteral("ValuationReceiptsTo"), {{QStringLiteral("Date"), date}});
    qint64 total = 0;
    ReceiptWalk walk(receipts);
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Column 3 is the item's stock; one walk over all receipts serves every item in the order
        // the stock statement gives them.
        total += walk.value(items[i], real(items[i], 3));
        // Progress after every 256 items: 256, 512 and so on.
        if (i % 256 == 255)
            step(int(i) + 1, int(items.size()));
    }
    step(int(items.size()), int(items.size()));
    // A date with no items is cached as 0 too.
    values.insert(date, total);
    return total;
}

QHash<int, FastStockValuation::MonthSood> FastStockValuation::GetSoodMonths(const QList<int> &months)
{
    QHash<int, MonthSood> out;
    // No months: no statements run and the answer is empty.
    if (months.isEmpty())
        return out;
    QHash<int, qint64> &values = StockValueReuse::current() ? *StockValueReuse::current() : m_values;
    QList<int> ends;
    // Each month needs its opening, e.g. 140205 gives lastDateUpTo(14020499) = 14020431, and its
    // closing, 14020600 = 14020531; dates already cached or listed are skipped.
    for (int m : months)
        for (int date : {lastDateUpTo(m * 100 - 1), lastDateUpTo((m + 1) * 100)})
            if (!values.contains(date) && !ends.contains(date))
                ends.append(date);
    // Ascending order makes ends.last() the latest date, the one the three statements read up to.
    std::sort(ends.begin(), ends.end());
    if (!ends.isEmpty()) {
        const QVariantMap last{{QStringLiteral("Date"), ends.last()}};
        step(0, 0);
        const QList<QVariantList> stock = runner().run(QStringLiteral("ValuationStockMonths"), last);
        step(0, 0);
        const QList<QVariantList> receipts = runner().run(QStringLiteral("ValuationReceiptDates"), last);
        step(0, 0);
        const QList<QVariantList> costs = runner().run(QStringLiteral("StockValueMidBuy"), {});
        // One total per entry of ends, in the same order.
        const QList<qint64> totals = valueStockAt(ends, stock, receipts, costs);
        for (qsizetype i = 0; i < ends.size(); ++i)
            values.insert(ends[i], totals[i]);
    }
    step(0, 0);
    // Columns: Month, Day0, Coll, Kind, the sum.
    const QList<QVariantList> groups = runner().run(QStringLiteral("GetSoodMonths"),
                                                    {{QStringLiteral("FromDate"), months.first() * 100},
                                                     {QStringLiteral("ToDate"), (months.last() + 1) * 100}});
    for (int m : months) {
        // The month's dates from m * 100 to (m + 1) * 100, day 00 of the
        // next month included.
        QMap<int, double> ofColl;
        QSet<int> kindColls;
        for (const QVariantList &row : groups) {
            const int month = row.value(0).toInt();
            // Rows of the next month count only when column 1 is nonzero.
            if (month != m && !(month == m + 1 && row.value(1).toInt() != 0))
                continue;
            const int coll = row.value(2).toInt();
            ofColl[coll] += real(row, 4);
            const int kind = row.value(3).toInt();
            // Groups with kind 1 or -1 also go into kindGroups, each once.
            if (!row.value(3).isNull() && (kind == 1 || kind == -1))
                kindColls.insert(coll);
        }
        SoodSums sums;
        // Both month ends are in values by now, either from the cache or from the walk above.
        sums.opening = values.value(lastDateUpTo(m * 100 - 1));
        sums.closing = values.value(lastDateUpTo((m + 1) * 100));
        sums.coll52and15 = ofColl.value(52) + ofColl.value(15);
        sums.coll53 = ofColl.value(53);
        sums.coll51 = ofColl.value(51);
        sums.coll54 = ofColl.value(54);
        // kindGroups follows QSet order, which is unspecified.
        for (int coll : std::as_const(kindColls))
            sums.kindGroups.append(ofColl.value(coll));
        MonthSood &sood = out[m];
        sood.net = soodOf(sums, sood.gross);
    }
    return out;
}

} // namespace korvalis
