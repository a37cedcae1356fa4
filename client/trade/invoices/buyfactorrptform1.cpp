#include "client/trade/invoices/buyfactorrptform1.h"

#include "client/shell/clientcatalogue.h"
#include "client/shell/dm1.h"
#include "client/trade/printing/dynamicfactorform1.h"
#include "common/core/errorlog.h"

#include <exception>

namespace korvalis {

using namespace Qt::StringLiterals;

TBuyFactorRptForm1::TBuyFactorRptForm1(QWidget *parent)
    : TInvoiceListForm(InvoiceListFlavour::purchaseList(), DM1->BuyFactorQuery1, DM1->BuyDetailQuery1,
                       DM1->CheckOut, parent)
{
    setObjectName(u"BuyFactorRptForm1"_s);
}

// After the question, the invoice on a fresh custom strip at 2.587: one
// copy, 5 mm from the top, the default printer; the strip is freed after,
// and the list is empty until the next search (the header closes after a
// numbered print).
void TBuyFactorRptForm1::printInvoice()
{
    const int factNum = m_headers->FieldByName(u"FactNum"_s).AsInteger();
    if (!ClientCreateError(ClientMessage::PrintInvoiceQuestion, QString::number(factNum)))
        return;
    const QString kind = m_headers->FieldByName(u"Rej"_s).AsBoolean() ? u"برگشت از فروش"_s : u"خريد"_s;
    try {
        TDynamicfactorForm1::releaseInstance();
        TDynamicfactorForm1::instanceOr(2.587).PrintFactor(factNum, 1, 5, -1, m_headers, m_rows, kind);
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    TDynamicfactorForm1::releaseInstance();
}

} // namespace korvalis
