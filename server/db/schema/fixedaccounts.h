#pragma once

// The fixed part of the chart of accounts. Every period database holds these
// groups and ledger accounts from its template on; the postings of the server
// and the client's reports use them by number. Their titles are data (the
// user may rename them); the numbers never change.
//
// A ledger account number is its serial inside the group written after the
// group number (serial 1 of group 14 is 1401).

namespace korvalis {

// Account groups (table Coll).
namespace FixedColl {
inline constexpr int Cash = 10;            // cash boxes; with Banks, the cash and bank accounts
inline constexpr int Parties = 11;         // debtors and creditors
inline constexpr int Expenses = 12;        // expenses, the transfer windows' expense payments
inline constexpr int Employees = 13;       // ledger accounts of new employees
inline constexpr int ChequesReceived = 14; // received cheques
inline constexpr int Stock = 15;           // stock of goods
inline constexpr int OtherIncome = 16;     // other income and costs of trade
inline constexpr int Capital = 17;         // opening balances and capital
inline constexpr int ChequesPayable = 18;  // issued cheques
inline constexpr int Banks = 40;           // ledger accounts of new bank accounts
inline constexpr int Sales = 51;           // sales
inline constexpr int Purchases = 52;       // purchases
inline constexpr int PurchaseReturns = 53; // purchase returns and discounts
inline constexpr int SalesReturns = 54;    // sales returns and discounts
inline constexpr int Loans = 60;           // ledger accounts of new loans
inline constexpr int FinancialCosts = 61;  // loan interest
} // namespace FixedColl

// Values of Coll.Kind.
namespace CollKind {
inline constexpr int Permanent = 0; // balance carried into the next period
inline constexpr int Income = 1;    // other income and expenses of the profit-and-loss statement
inline constexpr int Trade = 2;     // stock, sales and purchases: the cost-of-sales part of the statement
} // namespace CollKind

// Ledger accounts (table Moien).
namespace FixedMoien {
inline constexpr int CashBox = 1001;            // cash box of a connection until the operator's own is loaded
inline constexpr int MiscellaneousParty = 1101; // ledger account of party 1, the miscellaneous party
inline constexpr int ChequesOnHand = 1401;      // received cheques in hand
inline constexpr int ChequesInCollection = 1402;  // received cheques deposited with a bank for collection
inline constexpr int Stock = 1501;                // stock in the opening voucher of a new period
inline constexpr int StockGroups = 1502;          // item groups (detail accounts per group)
inline constexpr int InstalmentInterest = 1601;   // interest of sales; item groups; item conversions
inline constexpr int ItemGroupAdjustments = 1603; // item groups (detail accounts per group)
inline constexpr int PurchaseCosts = 1604;        // other costs of purchases
inline constexpr int SalesCosts = 1605;           // other costs of sales
inline constexpr int DefaultInterest = 1607;      // interest of an instalment sale corrected without one
inline constexpr int OpeningBalances = 1701;      // counter-account of opening balances
inline constexpr int OpeningBalance = 1702;       // balancing row of a new period's opening voucher
inline constexpr int ChequesPayable = 1801;       // issued cheques payable
inline constexpr int Sales = 5101;                // sales of goods, a detail account per item group
inline constexpr int Purchases = 5201;            // purchases of goods, a detail account per item group
inline constexpr int PurchaseReturns = 5301;      // goods given back to suppliers
inline constexpr int PurchaseDiscounts = 5302;    // purchase discounts
inline constexpr int SalesReturns = 5401;         // goods taken back from customers; stock differences
inline constexpr int SalesDiscounts = 5402;       // sales discounts
inline constexpr int LoanInterest = 6101;         // loan interest
} // namespace FixedMoien

// Other rows every period database holds from its template on.
inline constexpr int AdministratorUserId = 1;  // Operators.UserID of the first administrator
inline constexpr int AdministratorLevel = 1;   // AccessLevel of the administrators
inline constexpr int MiscellaneousPartyId = 1; // Customers.CID of the miscellaneous party
inline constexpr int DefaultPartyGroup = 1;    // CustGroup.CGID of the miscellaneous party
inline constexpr int MainStorage = 1;          // StName.StorageNo of the main storage

} // namespace korvalis
