#pragma once

// The widget-free rules of the stock and trade reports: the item list's
// views, the purchase and sales report's row kinds and totals, the modes of
// the sales-per-item report, and the lines of the profit statement.

#include <QList>
#include <QString>

namespace korvalis::stockreports {

// ---- item list ----------------------------------------------------------------------

enum class ItemView
{
    Stock,     // "موجودي انبار": stock above 0.001 or below -0.001
    Needed,    // "ليست اجناس مورد نياز": stock below the minimum
    Surplus,   // "ليست اجناس مازاد": stock above the maximum
    Production // "موجودي واحد توليد": stock at the production unit above 0.001
};
bool itemViewAccepts(ItemView view, double mojudi, double minNum, double maxNum, double pNum);
// The printed title of a view; empty for the production unit (not printed).
QString itemViewTitle(ItemView view);

// ---- purchases and sales ------------------------------------------------------------

// Row kinds of BuySelQuery1 (Expr1004).
enum RowKind
{
    PurchaseRow = 0,
    SaleRow = 1,
    PurchasesByParty = 2,
    SalesByParty = 3
};
bool isSale(int kind);
// The rows the check boxes "خريد" (buy) and "فروش" (sale) and the choice
// "فاكتور به فاكتور" (perInvoice, else "كلي") let through: both boxes or
// neither list purchases and sales.
bool buySelAccepts(bool buy, bool sale, bool perInvoice, int kind);

struct BuySelTotals
{
    double buyNum = 0, saleNum = 0;
    qint64 buyAmount = 0, saleAmount = 0, profit = 0;
    // A row: its quantity, unit price and cost price (a purchase row's
    // profit is not counted).
    void add(int kind, double quantity, qint64 unitPrice, qint64 midPrice);
};

// ---- sales per item ------------------------------------------------------------------

struct SelItemMode
{
    QString caption;
    const char *quantityField; // "Sum11" / "Sum21"
    const char *amountField;   // "Price11" / "Price21"
    bool profitVisible;
    const char *filterField; // the rows shown: this field above 0.001
};
const SelItemMode &selItemMode(bool returns);

// ---- profit statement ------------------------------------------------------------------

// A line: its title and an amount in one of the two columns.
struct StatementLine
{
    QString Name1, Cost1, Sum1;
};

// The invoice range as the window reads it: 0 and 0 take the dates' first
// and last sales invoice (firstOfDates, lastOfDates; 0 when none).
struct InvoiceRange
{
    int first = 0, last = 0;
};
InvoiceRange invoiceRange(int first, int last, int firstOfDates, int lastOfDates);

// Cost, sales and discounts of invoices (party false) or of a party's
// invoices (party true): four lines.
QList<StatementLine> invoiceLines(qint64 cost, qint64 sales, double discount, bool party);

// One item over a period.
struct ItemFigures
{
    qint64 opening = 0, closing = 0; // stock values at the day before and at the end
    double purchases = 0;            // purchase invoices
    double purchaseReturns = 0;      // goods returned to suppliers, negative
    double sales = 0;                // sales invoices
    double salesReturns = 0;         // goods taken back from customers
};
// Nine lines; the cost of goods sold is 0 when it comes out negative.
QList<StatementLine> itemLines(const ItemFigures &f);

} // namespace korvalis::stockreports
