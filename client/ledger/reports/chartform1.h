#pragma once

#include "client/parts/chart/dynamicchartform.h"

namespace korvalis {

// "نمودار سود و زيان": the gross profit (red) and the net profit (navy) month
// by month, one call of the data module's profit per month, each month's
// closing stock valued once for that month and the next. Made for one use.
class TChartForm1 : public TDynamicChartForm
{
    Q_OBJECT
public:
    explicit TChartForm1(QWidget *parent = nullptr);

    // First and last month (yyyymm); a first month more than a year before
    // the last one's year starts a year before the last month. Walks the
    // months, then shows the chart modally.
    Q_INVOKABLE void ShowChartFrom(int FirstMonth, int LastMonth);

    // The months of the last walk, and whether it is done.
    int FirstMonth = 0, LastMonth = 0;
    bool Done = false;

private:
    double m_net = 0; // the net profit of the month last asked for
};

} // namespace korvalis
