#pragma once

#include "client/shell/baseform.h"

#include <QList>
#include <QVariantMap>
#include <functional>

class QPushButton;

namespace korvalis {

class ChartBars;

// The months of a chart: from `from` to `to` (yyyymm with scale 100), month
// 12 followed by month 1 of the next year; empty when from lies after to.
// Another scale counts plainly.
QList<int> chartPeriods(int from, int to, int scale);

// The chart window: one or two monthly sums over a range of months, one bar
// per month and series, the values on the bars.
class TDynamicChartForm : public TBaseForm
{
    Q_OBJECT
public:
    explicit TDynamicChartForm(QWidget *parent = nullptr);
    ~TDynamicChartForm() override;

    // Runs the statement for one period: its name, the lower bound (D1) and
    // the upper bound (D2); the first column of the first row is the value.
    // By default the catalogue statement on the data module's scratch
    // dataset, with Params as further named parameters.
    using Query = std::function<qint64(const QString &statement, int lower, int upper)>;
    Query RunQuery;
    QVariantMap Params;
    // False: the chart is filled but not shown (tests look at it).
    bool ShowModal = true;

    // SQL1 and SQL2 name catalogue statements taking the bounds D1 and D2
    // (SQL2 empty for one series). Fills the chart, titles it and shows it
    // modally. A failing statement reaches the caller; the window is not
    // shown then.
    void ShowChart(const QString &SQL1, const QString &SQL2, const QString &Title,
                   const QString &Series1Title, const QString &Series2Title, int FromPeriod, int ToPeriod,
                   int Scale);

    // What the chart shows: one bar per period and series.
    struct Bar
    {
        QString label;
        qint64 value = 0;
    };
    QList<Bar> series(int which) const;
    QString chartTitle() const;
    QString seriesTitle(int which) const;

public slots:
    void BitBtn1Click(); // print
private:
    std::unique_ptr<ChartBars> m_chart;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
};

} // namespace korvalis
