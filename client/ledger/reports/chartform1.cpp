/*
 * Draws the monthly gross and net profit chart. ShowChartFrom trims the month range and fetches
 * every month's profit pair in one data-module call. It then gives the base chart a query closure
 * that looks each month up in that prefetched table instead of querying per point. Done is false
 * only while ShowChartFrom runs.
 */
#include "client/ledger/reports/chartform1.h"

#include "client/ledger/reports/closingstatements.h"
#include "client/shell/dm1.h"
#include "common/core/numbers.h"

#include <QScopeGuard>

namespace korvalis {

namespace {

const QString kGross = QStringLiteral("GetSood:gross");
const QString kNet = QStringLiteral("GetSood:net");

} // namespace

TChartForm1::TChartForm1(QWidget *parent) : TDynamicChartForm(parent)
{
    setObjectName(QStringLiteral("ChartForm1"));
    setWindowTitle(QStringLiteral("نمودار سود و زيان"));
}

void TChartForm1::ShowChartFrom(int FirstMonth_, int LastMonth_)
{
    const QList<int> months = profitChartMonths(FirstMonth_, LastMonth_);
    // FirstMonth records the start after profitChartMonths may have moved it, for example 140001
    // to 140203 starting at 140103; an empty list keeps the caller's value.
    FirstMonth = months.isEmpty() ? FirstMonth_ : months.first();
    LastMonth = LastMonth_;
    Done = false;
    // The guard sets Done back to true whenever ShowChartFrom leaves, by return or by exception.
    const auto done = qScopeGuard([this] { Done = true; });
    // Every month's profit at once; the series read it month by month.
    const QHash<int, std::pair<double, double>> profit = DM1->GetSoodMonths(months);
    RunQuery = [profit](const QString &series, int lower, int) -> qint64 {
        // The table is keyed by lower / 100; a month missing from it reads as a pair of zeros. The
        // first member is returned for the net series and the second for any other series.
        const std::pair<double, double> month = profit.value(lower / 100);
        return roundAmount(series == kNet ? month.first : month.second);
    };
    ShowChart(kGross, kNet, QStringLiteral("نمودار سود و زيان"), QStringLiteral("سود ناخالص"),
              QStringLiteral("سود خالص"), FirstMonth, LastMonth, 100);
}

} // namespace korvalis
