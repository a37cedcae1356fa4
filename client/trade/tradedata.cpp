/*
 * Builds datasets over named catalogue statements on the data module's connection. Three wrappers
 * use them: one reads a single value, one fetches an item's name and model, and one runs a write
 * statement. Each wrapper call creates a fresh dataset that is destroyed when the call returns.
 */
#include "client/trade/tradedata.h"

#include "client/shell/dm1.h"
#include "platform/core/dataset/clientdataset.h"

namespace korvalis {

namespace {

std::unique_ptr<ClientDataSet> withParams(const QString &statement, const StatementParams &params)
{
    // The statement doubles as the dataset name, and parameters are set in list order, so a
    // repeated name ends with its last value.
    auto ds = statementDataSet(statement, statement);
    for (const auto &[name, value] : params)
        ds->ParamByName(name).setValue(value);
    return ds;
}

} // namespace

std::unique_ptr<ClientDataSet> statementDataSet(const QString &name, const QString &statement,
                                                QObject *parent)
{
    auto ds = std::make_unique<ClientDataSet>(name, parent);
    ds->setRemoteServer(&DM1->DCom1);
    ds->setProviderName(QStringLiteral("DSP1"));
    ds->setCommandText(statement);
    return ds;
}

bool itemNameAndModel(int itemId, QString &name, QString &model)
{
    // An id of 0 or below answers false without a server call.
    if (itemId <= 0)
        return false;
    auto ds = withParams(QStringLiteral("ItemNameAndModel"), {{QStringLiteral("ItemID"), itemId}});
    ds->Open();
    if (ds->IsEmpty())
        return false;
    name = ds->FieldByName(QStringLiteral("ItemName")).AsString();
    model = ds->FieldByName(QStringLiteral("Model")).AsString();
    return true;
}

QVariant statementValue(const QString &statement, const StatementParams &params)
{
    auto ds = withParams(statement, params);
    ds->Open();
    // A null first value is answered like no row, as an invalid QVariant, so callers cannot tell
    // the two apart.
    if (ds->IsEmpty() || ds->FieldCount() == 0)
        return QVariant();
    const QVariant v = ds->Fields().at(0)->Value();
    return v.isNull() ? QVariant() : v;
}

int statementExec(const QString &statement, const StatementParams &params)
{
    return withParams(statement, params)->Execute();
}

} // namespace korvalis
