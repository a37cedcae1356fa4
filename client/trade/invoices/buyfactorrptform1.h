#pragma once

#include "client/trade/invoices/invoicelistform.h"

namespace korvalis {

// "ليست فاكتور هاي خريد": purchase invoices (returns of sales marked), on
// BuyFactorQuery1, BuyDetailQuery1 and CheckOut. Resident; ShowFactor is
// reached through the registry by name.
class TBuyFactorRptForm1 : public TInvoiceListForm
{
    Q_OBJECT
public:
    explicit TBuyFactorRptForm1(QWidget *parent = nullptr);

protected:
    void printInvoice() override;
};

} // namespace korvalis
