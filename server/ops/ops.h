#pragma once

namespace korvalis {

class Dispatcher;

// One register function per area of the operation index, each in the file
// server/ops/<area>.cpp; it lists the area's operations with Registrar::add.
// To add an operation: write its handler as a function named after it in its
// area's file (unpack the arguments by name, call a writer of
// server/posting/, commit, answer) and add one line to the register function.
void registerServerProgram(Dispatcher &d);  // CloseDataSets, CloseDB
void registerSession(Dispatcher &d);        // handshake, login, presence, working date, messages, backup mode
void registerServerSettings(Dispatcher &d); // settings kept by the server, the connection's cash box
void registerVoucherCore(Dispatcher &d);    // manual vouchers, corrections, reversals, pending rows
void registerChartBalances(Dispatcher &d);  // chart of accounts and balances
void registerPartiesBanks(Dispatcher &d);   // parties, party groups, bank accounts
void registerInvoicePrint(Dispatcher &d);   // invoice print settings, voucher-to-invoice lookups
void registerPayroll(Dispatcher &d);        // personnel, pay, advances, leave, attendance
void registerFixedAssets(Dispatcher &d);    // fixed assets and changes of their value
void registerItems(Dispatcher &d);          // items, item groups and stock
void registerBarcodes(Dispatcher &d);       // barcodes and item lookups
void registerInvoiceBuffer(Dispatcher &d);  // temporary invoices, open-invoice buffer, pending cheques
void registerChequesIn(Dispatcher &d);      // received cheques
void registerChequesOut(Dispatcher &d);     // issued cheques
void registerFiscalPeriods(Dispatcher &d);  // period files, the active and the default period
void registerYearEnd(Dispatcher &d);        // year-end transfer into the next period
void registerStockDocuments(Dispatcher &d); // opening stock, stock-taking, transfers, conversions
void registerProduction(Dispatcher &d);     // the production unit and formulas

void registerSalesPosting(Dispatcher &d);       // the sales invoice posting
void registerPreInvoices(Dispatcher &d);        // pre-invoices and their conversion into a sale
void registerPurchasePosting(Dispatcher &d);    // the purchase invoice posting, the purchase item lookup
void registerInvoiceCorrections(Dispatcher &d); // corrections and deletions of invoices
void registerLoans(Dispatcher &d);              // loans, their instalments, guarantees
void registerInstalments(Dispatcher &d);        // instalment plans, instalment sales, collections
void registerReports(Dispatcher &d);            // stored report definitions: import and export

void registerTransfers(Dispatcher &d); // bank transfers and pooled payments
void registerReturns(Dispatcher &d);   // purchase and sales returns

} // namespace korvalis
