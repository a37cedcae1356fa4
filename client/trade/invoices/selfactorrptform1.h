#pragma once

#include "client/trade/invoices/invoicelistform.h"

namespace korvalis {

// "ليست فاكتور هاي فروش": sales invoices (returns of purchases marked), on
// SelFactorQuery1, SelDetailQuery1 and CheckIn. Resident; ShowFactor is
// reached through the registry by name.
class TSelFactorRptForm1 : public TInvoiceListForm
{
    Q_OBJECT
public:
    explicit TSelFactorRptForm1(QWidget *parent = nullptr);

protected:
    void printInvoice() override;
};

} // namespace korvalis
