// The data module's stock valuation and profit: the walks of StockValuation
// over the scratch datasets. The outer loops read ClientDataSet3, the
// per-item statements ClientDataSet1 and the cost price ClientDataSet2.
// While a long walk runs, a modal box counts its items: the windows take no
// other command, so nothing else uses the scratch datasets midway.

#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/stockvaluation.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>

namespace korvalis {

namespace {

class DataSetRunner : public StatementRunner
{
public:
    explicit DataSetRunner(TDM1 &dm) : m_dm(dm) {}

    QList<QVariantList> run(const QString &statement, const QVariantMap &params) override
    {
        ClientDataSet *ds = dataSetFor(statement);
        QList<QVariantList> rows = readStatement(*ds, statement, params);
        // The cost price's dataset is closed again; the others keep their
        // last result until their next statement.
        if (ds == m_dm.ClientDataSet2)
            ds->Close();
        return rows;
    }

private:
    ClientDataSet *dataSetFor(const QString &statement) const
    {
        if (statement == QLatin1String("GetMidBuy"))
            return m_dm.ClientDataSet2;
        if (statement == QLatin1String("GetStoragePriceMojudiIn") ||
            statement == QLatin1String("GetFactorsood") || statement == QLatin1String("Getcustomersood") ||
            statement == QLatin1String("GetFactorsoodRange"))
            return m_dm.ClientDataSet3;
        return m_dm.ClientDataSet1;
    }

    TDM1 &m_dm;
};

int g_longWalks = 0;
QPointer<QProgressDialog> g_box;

// One long walk: the outermost shows the modal box, the nested ones share it.
class LongWalk
{
public:
    LongWalk()
    {
        if (g_longWalks++ > 0 || !qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        auto *box = new QProgressDialog(MainForm);
        box->setObjectName(QStringLiteral("ValuationProgress"));
        box->setLayoutDirection(Qt::RightToLeft);
        box->setWindowModality(Qt::ApplicationModal);
        box->setCancelButton(nullptr);
        box->setMinimumDuration(0);
        box->setRange(0, 0);
        box->setLabelText(QString());
        box->show();
        g_box = box;
    }
    ~LongWalk()
    {
        if (--g_longWalks == 0 && g_box)
            delete g_box.data();
    }
    LongWalk(const LongWalk &) = delete;
    LongWalk &operator=(const LongWalk &) = delete;
};

// Lets the window repaint between items. Under the modal box input to other
// windows is refused; without it, input waits until the call returns.
void pump()
{
    if (g_box)
        QCoreApplication::processEvents();
    else
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A walk over the data module, its progress shown in the box and the item
// being valued in panel 5 of the main window.
template <typename F> auto walk(TDM1 &dm, F body)
{
    DataSetRunner runner(dm);
    StockValuation v(runner);
    v.onItem = [](int itemId) {
        if (MainForm)
            MainForm->setPanelText(5, QString::number(itemId));
        pump();
    };
    v.onStep = [](int done, int total) {
        if (g_box && total > 0) {
            if (g_box->maximum() != total)
                g_box->setRange(0, total);
            g_box->setValue(done);
            g_box->setLabelText(QStringLiteral("%1 / %2").arg(done).arg(total));
        }
        pump();
    };
    return body(v);
}

} // namespace

double TDM1::GetItemMojudiInsanad(int ItemID, int SanadNum)
{
    return walk(*this, [&](StockValuation &v) { return v.GetItemMojudiInsanad(ItemID, SanadNum); });
}

double TDM1::GetItemMojudiIn(int ItemID, int Date)
{
    return walk(*this, [&](StockValuation &v) { return v.GetItemMojudiIn(ItemID, Date); });
}

qint64 TDM1::GetMidBuy(int ItemID)
{
    return walk(*this, [&](StockValuation &v) { return v.GetMidBuy(ItemID); });
}

qint64 TDM1::GetItemPriceIn(int ItemID, int SanadNum, double Price)
{
    return walk(*this, [&](StockValuation &v) { return v.GetItemPriceIn(ItemID, SanadNum, Price); });
}

qint64 TDM1::GetItemPriceMojudiIn(int ItemID, int Date, double Quantity)
{
    return walk(*this, [&](StockValuation &v) { return v.GetItemPriceMojudiIn(ItemID, Date, Quantity); });
}

qint64 TDM1::GetStoragePriceMojudiIn(int Date)
{
    LongWalk busy;
    return walk(*this, [&](StockValuation &v) { return v.GetStoragePriceMojudiIn(Date); });
}

void TDM1::GetFactorsood(int FactNum, qint64 &Cost, qint64 &Sale)
{
    LongWalk busy;
    walk(*this, [&](StockValuation &v) { v.GetFactorsood(FactNum, Cost, Sale); });
}

void TDM1::Getcustomersood(int CID, int FromDate, int ToDate, qint64 &Cost, qint64 &Sale)
{
    LongWalk busy;
    walk(*this, [&](StockValuation &v) { v.Getcustomersood(CID, FromDate, ToDate, Cost, Sale); });
}

QHash<int, ItemStockValue> TDM1::StockValues(int Date)
{
    LongWalk busy;
    return walk(*this, [&](StockValuation &v) { return v.StockValues(Date); });
}

void TDM1::GetFactorsoodRange(int First, int Last, qint64 &Cost, qint64 &Sale)
{
    LongWalk busy;
    walk(*this, [&](StockValuation &v) { v.GetFactorsoodRange(First, Last, Cost, Sale); });
}

double TDM1::GetSood(int FromDate, int ToDate, double &GrossProfit)
{
    LongWalk busy;
    return walk(*this, [&](StockValuation &v) { return v.GetSood(FromDate, ToDate, GrossProfit); });
}

QHash<int, std::pair<double, double>> TDM1::GetSoodMonths(const QList<int> &Months)
{
    LongWalk busy;
    QHash<int, std::pair<double, double>> out;
    walk(*this, [&](StockValuation &v) {
        const QHash<int, StockValuation::MonthSood> months = v.GetSoodMonths(Months);
        for (auto it = months.cbegin(); it != months.cend(); ++it)
            out.insert(it.key(), {it->net, it->gross});
    });
    return out;
}

} // namespace korvalis
