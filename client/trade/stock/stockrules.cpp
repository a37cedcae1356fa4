/*
 * Holds the plain rules of the stock windows: the factor of the unit chosen, the transfer-row
 * checks in a fixed order, and the storage desk's label text.
 */
#include "client/trade/stock/stockrules.h"

namespace korvalis {

double unitFactor(int unitIndex, double div1)
{
    return unitIndex == 1 ? div1 : 1.0;
}

std::optional<ClientMessage> firstFailingTransferCheck(const TransferRow &row)
{
    // The order decides: a listed row reports RowExists even with quantity 0.
    if (row.listed)
        return ClientMessage::RowExists;
    if (row.quantity == 0)
        return ClientMessage::FillEverything;
    if (row.quantity > row.stock)
        return ClientMessage::NotEnoughStockOrBalance;
    return std::nullopt;
}

QString activeStorageLabel(const QString &storageName)
{
    return QStringLiteral("\r\n  انبار فعال:  \r\r\n") + QString(11, QLatin1Char(' ')) + storageName;
}

} // namespace korvalis
