/*
 * Report helpers that work without widgets. Date helpers do integer arithmetic on yyyymmdd values.
 * The pass helpers walk the dataset's visible rows from First to Eof and return it to the first
 * row. Filters are built as one predicate closure installed on the dataset.
 */
#include "client/parts/report/reportcore.h"

#include "common/core/jalali.h"
#include "common/core/numbers.h"

namespace korvalis::report {

int firstOfMonth(int date)
{
    // Integer division drops the day: 14020215 / 100 * 100 is 14020200, plus 1 gives 14020201.
    return date / 100 * 100 + 1;
}

int firstOfYear(int date)
{
    // 14020215 / 10000 * 10000 is 14020000; adding 101 sets month 01 and day 01.
    return date / 10000 * 10000 + 101;
}

int invalidDate(int from, int to)
{
    if (from == 0)
        return 1;
    if (to == 0)
        return 2;
    return 0;
}

BalanceSides balanceSides(qint64 balance)
{
    // A debit balance goes in the first text; a credit balance is negated, so both sides show a
    // positive amount.
    if (balance > 0)
        return {IntToStr1(balance), QStringLiteral("0")};
    if (balance < 0)
        return {QStringLiteral("0"), IntToStr1(-balance)};
    return {QStringLiteral("0"), QStringLiteral("0")};
}

TurnoverTotals walkTurnover(ClientDataSet &dataSet, qint64 beforeDebit, qint64 beforeCredit,
                            const QString &costField, const QString &balanceField,
                            const std::function<void()> &step)
{
    TurnoverTotals t;
    t.beforeDebit = beforeDebit;
    t.beforeCredit = beforeCredit;
    // With the dataset closed, the totals hold only the amounts before the range, and rows is 0.
    if (!dataSet.Active())
        return t;
    Field &cost = dataSet.FieldByName(costField);
    Field *balance = balanceField.isEmpty() ? nullptr : &dataSet.FieldByName(balanceField);
    dataSet.First();
    while (!dataSet.Eof()) {
        // A zero amount goes to the credit branch and adds nothing, but it still counts as a row.
        const qint64 c = roundAmount(cost.AsFloat());
        if (c > 0)
            t.debit += c;
        else
            t.credit -= c;
        ++t.rows;
        // The balance is written after its own row is added: with 100 before, rows of +50 and -30
        // read 150 and 120.
        if (balance)
            balance->setValue(balanceText(t.balance()));
        if (step)
            step();
        dataSet.Next();
    }
    dataSet.First();
    return t;
}

QList<qint64> sumFields(ClientDataSet &dataSet, const QStringList &fields, const std::function<void()> &step)
{
    QList<qint64> sums(fields.size(), 0);
    if (!dataSet.Active())
        return sums;
    QList<Field *> f;
    // Fields are looked up once, before the pass, not on every row.
    for (const QString &name : fields)
        f << &dataSet.FieldByName(name);
    dataSet.First();
    while (!dataSet.Eof()) {
        for (qsizetype i = 0; i < f.size(); ++i)
            sums[i] += roundAmount(f.at(i)->AsFloat());
        if (step)
            step();
        dataSet.Next();
    }
    dataSet.First();
    return sums;
}

void toggleMark(ClientDataSet &dataSet, const QString &markField)
{
    if (!dataSet.Active() || dataSet.IsEmpty())
        return;
    Field &mark = dataSet.FieldByName(markField);
    // Any text other than the mark, not only an empty one, becomes the mark.
    mark.setValue(mark.AsString() == kMark ? QString() : kMark);
}

bool RowFilter::accepts(qint64 cost, int detailAccount, const QString &mark) const
{
    if (detail >= 0 && detailAccount != detail)
        return false;
    if (marks == MarkShow::MarkedOnly && mark != kMark)
        return false;
    if (marks == MarkShow::UnmarkedOnly && mark == kMark)
        return false;
    // Bounds compare the magnitude: with atLeast 1000, a cost of -1500 passes and 500 fails; with
    // atMost 1000, -1500 fails.
    if (atLeast != 0 && !(cost >= atLeast || cost <= -atLeast))
        return false;
    if (atMost != 0 && !(cost <= atMost && cost >= -atMost))
        return false;
    return true;
}

void applyFilter(ClientDataSet &dataSet, const RowFilter &filter)
{
    if (filter.isEmpty()) {
        dataSet.setFiltered(false);
        dataSet.setFilter({});
        return;
    }
    // The filter is copied into the predicate, so later changes to the caller's filter do not
    // affect it. A missing TafziliNo reads as detail 0, and a missing Selected reads as unmarked.
    dataSet.setFilter([filter](ClientDataSet &d) {
        const Field *detail = d.FindField(QStringLiteral("TafziliNo"));
        const Field *mark = d.FindField(QStringLiteral("Selected"));
        return filter.accepts(roundAmount(d.FieldByName(QStringLiteral("Cost")).AsFloat()),
                              detail ? detail->AsInteger() : 0, mark ? mark->AsString() : QString());
    });
    dataSet.setFiltered(true);
}

QString sortFieldFor(const QList<SortPair> &pairs, const QString &column)
{
    // Column names match case-insensitively, and the first matching pair wins.
    for (const SortPair &p : pairs)
        if (column.compare(QLatin1String(p.column), Qt::CaseInsensitive) == 0)
            return QLatin1String(p.byField);
    return column;
}

bool drillDownEnabled(const DrillDown &item, const std::function<bool(const QString &)> &offered)
{
    // With no offered function, any listed item disables the drill-down; an empty list always
    // enables it.
    for (const QString &menuItem : item.menuItems)
        if (!offered || !offered(menuItem))
            return false;
    return true;
}

QString accountRangeLine(const QString &lead, const QString &account, int from, int to)
{
    return lead + account + QString(10, QLatin1Char(' ')) + QStringLiteral("از تاريخ:") + DateToStr1(from) +
           QString(7, QLatin1Char(' ')) + QStringLiteral("تا تاريخ:") + DateToStr1(to);
}

QString dateRangeLine(const QString &from, const QString &to)
{
    return QStringLiteral("از تاريخ: ") + from + QString(39, QLatin1Char(' ')) + QStringLiteral("تا تاريخ:") +
           to;
}

} // namespace korvalis::report
