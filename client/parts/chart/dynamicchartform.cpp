/*
 * Draws one or two bar series over a run of periods. ShowChart asks chartPeriods for the periods
 * and calls RunQuery once per period and series with that period's bounds. It keeps the values in
 * ChartBars for the series and title accessors, sizes the value axis, then shows the window
 * modally. RunQuery defaults to running a named statement on DM1->ClientDataSet1; tests can
 * replace it and clear ShowModal. The print button renders the chart view onto a landscape page.
 */
#include "client/parts/chart/dynamicchartform.h"

#include "client/shell/dm1.h"
#include "common/ui/tmb.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

namespace korvalis {

// The chart and what it was filled with (the values kept whole: a bar set
// holds doubles, which carry every sum below 2^53 exactly).
class ChartBars
{
public:
    QChart *chart = new QChart;
    QChartView *view = nullptr;
    QBarSeries *bars = new QBarSeries;
    QBarSet *set[2] = {new QBarSet(QStringLiteral("سود ناخالص")), new QBarSet(QStringLiteral("سود خالص"))};
    QBarCategoryAxis *months = new QBarCategoryAxis;
    QValueAxis *values = new QValueAxis;
    QList<TDynamicChartForm::Bar> filled[2];
};

// Example with scale 100 from 140211 to 140302: 140211 and 140212 are added, then 140213 ends in
// 13, so p jumps to 140301, then 140302.
QList<int> chartPeriods(int from, int to, int scale)
{
    QList<int> periods;
    // When from is greater than to, the loop never runs and the list is empty; with any scale
    // other than 100, p simply steps by one.
    for (int p = from; p <= to;) {
        periods.append(p);
        if (scale == 100 && (p + 1) % 100 > 12)
            p = (p + 1) / 100 * 100 + 101;
        else
            ++p;
    }
    return periods;
}

TDynamicChartForm::TDynamicChartForm(QWidget *parent)
    : TBaseForm(parent), m_chart(std::make_unique<ChartBars>())
{
    setObjectName(QStringLiteral("DynamicChartForm"));
    setLayoutDirection(Qt::RightToLeft);
    resize(760, 520);
    ChartBars &c = *m_chart;
    c.set[0]->setColor(Qt::red);
    c.set[1]->setColor(QColor(0, 0, 128));
    c.set[0]->setLabelColor(Qt::black);
    c.set[1]->setLabelColor(Qt::black);
    c.bars->append(c.set[0]);
    c.bars->append(c.set[1]);
    c.bars->setBarWidth(0.4);
    c.bars->setLabelsVisible(true);
    // A precision of 19 significant digits keeps large sums on the bar labels from being written
    // in exponent form.
    c.bars->setLabelsPrecision(19);
    c.bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    c.bars->setLabelsAngle(-90);
    c.chart->addSeries(c.bars);
    c.chart->setTitle(QStringLiteral("نمودار سود و زيان"));
    c.values->setLabelFormat(QStringLiteral("%.0f"));
    c.chart->addAxis(c.months, Qt::AlignBottom);
    c.chart->addAxis(c.values, Qt::AlignRight);
    c.bars->attachAxis(c.months);
    c.bars->attachAxis(c.values);
    c.chart->legend()->setAlignment(Qt::AlignTop);
    c.view = new QChartView(c.chart);
    c.view->setObjectName(QStringLiteral("Chart1"));
    c.view->setRenderHint(QPainter::Antialiasing);

    BitBtn1 = new QPushButton(QStringLiteral("چاپ"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("خروج"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(c.view, 1);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TDynamicChartForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::close);

    // Each call closes the dataset, sets the statement and D1 and D2, then every entry of Params;
    // an entry named D1 or D2 overrides the bound. An empty result or one with no columns counts
    // as 0. The dataset is closed again afterwards.
    RunQuery = [this](const QString &statement, int lower, int upper) -> qint64 {
        ClientDataSet *ds = DM1->ClientDataSet1;
        ds->Close();
        ds->setCommandText(statement);
        ds->ParamByName(QStringLiteral("D1")).setValue(lower);
        ds->ParamByName(QStringLiteral("D2")).setValue(upper);
        for (auto it = Params.cbegin(); it != Params.cend(); ++it)
            ds->ParamByName(it.key()).setValue(it.value());
        ds->Open();
        const qint64 value = ds->IsEmpty() || ds->FieldCount() == 0 ? 0 : ds->Fields().at(0)->AsInt64();
        ds->Close();
        return value;
    };
}

TDynamicChartForm::~TDynamicChartForm() = default;

void TDynamicChartForm::ShowChart(const QString &SQL1, const QString &SQL2, const QString &Title,
                                  const QString &Series1Title, const QString &Series2Title, int FromPeriod,
                                  int ToPeriod, int Scale)
{
    ChartBars &c = *m_chart;
    QStringList labels;
    QList<Bar> filled[2];
    MB->WaitMessage1(1);
    try {
        for (int p : chartPeriods(FromPeriod, ToPeriod, Scale)) {
            const QString label = QString::number(p);
            labels.append(label);
            // The bounds are the period times Scale and the next period times Scale: p 140211 with
            // scale 100 gives D1 14021100 and D2 14021200.
            filled[0].append({label, RunQuery(SQL1, p * Scale, (p + 1) * Scale)});
            if (!SQL2.isEmpty())
                filled[1].append({label, RunQuery(SQL2, p * Scale, (p + 1) * Scale)});
            // Lets the window repaint between queries while the wait message is up.
            QApplication::processEvents();
        }
    } catch (...) {
        MB->close();
        throw;
    }
    MB->close();
    qint64 top = 0, low = 0;
    for (int s = 0; s < 2; ++s) {
        // Old bars are removed before the new ones are added; with SQL2 empty, the second set is
        // left empty.
        c.filled[s] = filled[s];
        c.set[s]->remove(0, c.set[s]->count());
        for (const Bar &bar : std::as_const(filled[s])) {
            c.set[s]->append(double(bar.value));
            top = std::max(top, bar.value);
            low = std::min(low, bar.value);
        }
    }
    c.months->clear();
    c.months->append(labels);
    // Room above the tallest bar for its value, written upwards, and below
    // the deepest one (a loss) for its own.
    c.values->setRange(low < 0 ? double(low) * 1.4 : 0, top > 0 ? double(top) * 1.4 : 1);
    c.chart->setTitle(Title);
    c.set[0]->setLabel(Series1Title);
    c.set[1]->setLabel(Series2Title);
    setWindowTitle(Title);
    // With ShowModal false, the call returns as soon as the chart is filled.
    if (ShowModal)
        exec();
}

QList<TDynamicChartForm::Bar> TDynamicChartForm::series(int which) const
{
    // Series 2 selects the second set; any other number selects the first.
    return m_chart->filled[which == 2 ? 1 : 0];
}

QString TDynamicChartForm::chartTitle() const
{
    return m_chart->chart->title();
}

QString TDynamicChartForm::seriesTitle(int which) const
{
    return m_chart->set[which == 2 ? 1 : 0]->label();
}

void TDynamicChartForm::BitBtn1Click()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    // Cancelling the dialog prints nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    m_chart->view->render(&painter);
}

} // namespace korvalis
