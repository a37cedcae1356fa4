#include "client/shell/stockvaluation_fast.h"

#include "common/core/jalali.h"
#include "platform/core/dataset/clientdataset.h"

namespace korvalis {

namespace {

double real(const QVariantList &row, int column)
{
    return column < row.size() && !row[column].isNull() ? row[column].toDouble() : 0.0;
}

thread_local StockValueReuse *t_reuse = nullptr;

} // namespace

StockValueReuse::StockValueReuse() : m_outer(t_reuse)
{
    t_reuse = this;
}

StockValueReuse::~StockValueReuse()
{
    t_reuse = m_outer;
}

QHash<int, qint64> *StockValueReuse::current()
{
    return t_reuse ? &t_reuse->m_values : nullptr;
}

QList<QVariantList> readStatement(ClientDataSet &ds, const QString &statement, const QVariantMap &params)
{
    ds.Close();
    ds.setCommandText(statement);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        ds.ParamByName(it.key()).setValue(it.value());
    ds.Open();
    QList<QVariantList> rows;
    rows.reserve(ds.RecordCount());
    const QList<Field *> fields = ds.Fields();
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
    ++m_statements;
    QList<QVariantList> rows = readStatement(m_dataSet, statement, params);
    m_dataSet.Close();
    return rows;
}

int FastStockValuation::lastDateUpTo(int date)
{
    int year = date / 10000, month = date / 100 % 100, day = date % 100;
    if (month > 12) {
        month = 12;
        day = 31;
    }
    if (month < 1 || (month == 1 && day < 1))
        return (year - 1) * 10000 + 1200 + jalaliMonthDays(year - 1, 12);
    if (day < 1) {
        --month;
        day = 31;
    }
    day = std::min(day, jalaliMonthDays(year, month));
    return year * 10000 + month * 100 + day;
}

qint64 FastStockValuation::GetStoragePriceMojudiIn(int Date)
{
    const int date = lastDateUpTo(Date);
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
        total += walk.value(items[i], real(items[i], 3));
        if (i % 256 == 255)
            step(int(i) + 1, int(items.size()));
    }
    step(int(items.size()), int(items.size()));
    values.insert(date, total);
    return total;
}

} // namespace korvalis
