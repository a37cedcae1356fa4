#include "client/ledger/reports/chartform1.h"

#include "client/ledger/reports/closingstatements.h"
#include "client/shell/dm1.h"
#include "client/shell/stockvaluation_fast.h"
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
    FirstMonth = months.isEmpty() ? FirstMonth_ : months.first();
    LastMonth = LastMonth_;
    Done = false;
    // The first series asks for the month's profit, the second reads the net
    // profit of that same call.
    RunQuery = [this](const QString &series, int lower, int upper) -> qint64 {
        if (series == kNet)
            return roundAmount(m_net);
        double gross = 0;
        m_net = DM1->GetSood(lower, upper, gross);
        return roundAmount(gross);
    };
    const auto done = qScopeGuard([this] { Done = true; });
    StockValueReuse reuse;
    ShowChart(kGross, kNet, QStringLiteral("نمودار سود و زيان"), QStringLiteral("سود ناخالص"),
              QStringLiteral("سود خالص"), FirstMonth, LastMonth, 100);
}

} // namespace korvalis
