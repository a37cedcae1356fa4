#pragma once

// What the invoice layouts print, read from the client's invoice datasets
// and the server: the print options, the selection of one invoice, its
// header and rows, the party's balances and the footer.

#include "client/print/invoicereport.h"

namespace korvalis {

class ClientDataSet;

// GetFactorProperties, in its order (Full before Other); a failure raises.
InvoiceOptions fetchInvoiceOptions();
// The same, but a failure is logged and gives empty texts and every flag
// off.
InvoiceOptions loadInvoiceOptions();
// SetFactorProperties, in its order (Other before Full).
void storeInvoiceOptions(const InvoiceOptions &o);

// Puts the header dataset on invoice FactNum when it is closed: every
// criterion of its query switched off but the number (for a dataset without
// the parameter Pre the failure to set it is logged). An open dataset keeps
// its cursor. The rows are then reopened; false when the invoice has none.
bool selectInvoice(ClientDataSet &factor, ClientDataSet &detail, int FactNum);

// The invoice under the header's cursor with its rows. `a4` adds the
// balances before and after the invoice and the party's telephone and
// address of the A4/roll layout.
InvoicePrint readInvoice(ClientDataSet &factor, ClientDataSet &detail, const QString &kind, bool a4);

} // namespace korvalis
