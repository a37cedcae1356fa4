/*
 * Wrappers over the server's statements for temporary invoices: the next free number, whether any
 * unsaved invoice exists, the list of named ones and cancelling one. Sales and purchases use
 * parallel statement names, chosen by BuyMode.
 */
#include "client/trade/invoices/tempinvoices.h"

#include "client/trade/tradedata.h"
#include "platform/core/dataset/clientdataset.h"

namespace korvalis {

namespace {

constexpr int kQuickSale = -100;

} // namespace

int nextTempFactNum(int smallest)
{
    // std::min with 0 turns a positive smallest value into -1. The quick sale's number is skipped:
    // after -99 the result is -101.
    const int next = std::min(smallest, 0) - 1;
    return next == kQuickSale ? next - 1 : next;
}

int nextmfactor(bool BuyMode)
{
    const QVariant smallest =
        statementValue(BuyMode ? QStringLiteral("nextmfactorBuy") : QStringLiteral("nextmfactor"));
    // An invalid value, meaning no temporary rows, counts as 0 and gives -1.
    return nextTempFactNum(smallest.isValid() ? smallest.toInt() : 0);
}

bool seltrashEmpty()
{
    // Only whether the statement yields any valid value matters; the value itself is not read.
    return !statementValue(QStringLiteral("seltrashEmpty")).isValid();
}

bool BuytrashEmpty()
{
    return !statementValue(QStringLiteral("BuytrashEmpty")).isValid();
}

QList<TempInvoice> tempInvoicesWithNames(bool BuyMode)
{
    const QString name = BuyMode ? QStringLiteral("ProcessPreFactorBuy") : QStringLiteral("ProcessPreFactor");
    auto ds = statementDataSet(name, name);
    ds->ParamByName(QStringLiteral("BuyOrSel")).setValue(BuyMode);
    ds->Open();
    QList<TempInvoice> list;
    // The columns are read by position, the number first and the party name second, in the order
    // the statement returns them.
    for (ds->First(); !ds->Eof(); ds->Next())
        list.append({ds->Fields().at(0)->AsInteger(), ds->Fields().at(1)->AsString()});
    return list;
}

void cancelTempInvoice(bool BuyMode, int FactNum)
{
    statementExec(BuyMode ? QStringLiteral("BuytrashCancel") : QStringLiteral("seltrashCancel"),
                  {{QStringLiteral("FactNum"), FactNum}});
}

} // namespace korvalis
