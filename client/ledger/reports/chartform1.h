#pragma once

#include "client/parts/chart/dynamicchartform.h"

namespace korvalis {

// "نمودار سود و زيان": the gross profit (red) and the net profit (navy) month
// by month, every month's profit computed in one pass by the data module
// before the chart is drawn. Made for one use.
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
};

} // namespace korvalis
