/*
 * Widget-free rules shared by the stock and trade reports. They decide which item-list rows a view
 * keeps, which purchase/sales rows the check boxes let through and how those rows add up. They
 * also hold the two fixed sales-per-item modes and build the profit statement's lines from
 * amounts. Callers pass field values in and get back booleans, totals or display strings; no
 * dataset or window is touched here.
 */
#include "client/trade/reports/stockreportrules.h"

#include "common/core/numbers.h"

#include <cmath>

namespace korvalis::stockreports {

// Example: stock 5, minimum 10 and maximum 50 pass Stock and Needed but not Surplus. Production
// looks only at pNum. A value outside the enum returns false.
bool itemViewAccepts(ItemView view, double mojudi, double minNum, double maxNum, double pNum)
{
    switch (view) {
    case ItemView::Stock:
        return mojudi > 0.001 || mojudi < -0.001;
    case ItemView::Needed:
        return mojudi < minNum;
    case ItemView::Surplus:
        return mojudi > maxNum;
    case ItemView::Production:
        return pNum > 0.001;
    }
    return false;
}

QString itemViewTitle(ItemView view)
{
    switch (view) {
    case ItemView::Stock:
        return QStringLiteral("موجودي انبار");
    case ItemView::Needed:
        return QStringLiteral("ليست اجناس مورد نياز");
    case ItemView::Surplus:
        return QStringLiteral("ليست اجناس مازاد");
    case ItemView::Production:
        break;
    }
    return {};
}

bool isSale(int kind)
{
    return kind == SaleRow || kind == SalesByParty;
}

// base is 0 per invoice or 2 for party totals, so only kind base or base+1 can pass. For example,
// kind 2 with perInvoice true is always rejected. With buy true, sale false and kind 2, isSale(2)
// is false, which equals sale, so the row passes.
bool buySelAccepts(bool buy, bool sale, bool perInvoice, int kind)
{
    const int base = perInvoice ? PurchaseRow : PurchasesByParty;
    if (kind != base && kind != base + 1)
        return false;
    if (buy == sale)
        return true;
    return sale == isSale(kind);
}

// Example: quantity 2.5, unit price 1000 and cost price 800 add 2500 to saleAmount and 500 to
// profit. A purchase row with the same figures adds 2500 to buyAmount only.
void BuySelTotals::add(int kind, double quantity, qint64 unitPrice, qint64 midPrice)
{
    const qint64 amount = roundAmount(quantity * double(unitPrice));
    if (isSale(kind)) {
        saleNum += quantity;
        saleAmount += amount;
        profit += roundAmount(quantity * double(unitPrice - midPrice));
    } else {
        buyNum += quantity;
        buyAmount += amount;
    }
}

// The two modes are function-local statics built once, so the returned reference stays valid for
// the program's life.
const SelItemMode &selItemMode(bool returns)
{
    static const SelItemMode sales{QStringLiteral("ميزان فروش اجناس"), "Sum11", "Price11", true, "ItemNum1"};
    static const SelItemMode taken{QStringLiteral("ميزان مرجوعي اجناس"), "Sum21", "Price21", false, "RejNum"};
    return returns ? taken : sales;
}

// Only 0 and 0 together fall back to the dates' invoices; a range with one end 0 is returned as
// given.
InvoiceRange invoiceRange(int first, int last, int firstOfDates, int lastOfDates)
{
    if (first == 0 && last == 0)
        return {firstOfDates, lastOfDates};
    return {first, last};
}

// The discount line is rounded on its own, while the profit is rounded once from the unrounded
// difference. For example, cost 1000, sales 1500 and discount 100.4 show 100 and 400.
QList<StatementLine> invoiceLines(qint64 cost, qint64 sales, double discount, bool party)
{
    const qint64 off = roundAmount(discount);
    return {
        {QStringLiteral("بهاي کالاي خريداري شده"), IntToStr1(cost), {}},
        {QStringLiteral("کسر مي شود: سهم بازارياب و تخفيفات"), IntToStr1(off), {}},
        {QStringLiteral("مبلغ کالاي فروش رفته"), IntToStr1(sales), {}},
        {party ? QStringLiteral("سود دريافتي بر اساس ميانگين قيمت خريد")
               : QStringLiteral("سود فاکتور بر اساس ميانگين قيمت خريد"),
         {},
         IntToStr1(roundAmount(double(sales - cost) - discount))},
    };
}

QList<StatementLine> itemLines(const ItemFigures &f)
{
    const qint64 purchases = roundAmount(f.purchases);
    const qint64 purchaseReturns = roundAmount(f.purchaseReturns);
    // Returns are added because purchaseReturns is negative. Example: opening 1000, purchases 500,
    // returns -100 and closing 600 give 800.
    const double cogsRaw = double(f.opening) + f.purchases + f.purchaseReturns - double(f.closing);
    const qint64 cogs = cogsRaw < 0 ? 0 : roundAmount(cogsRaw);
    const qint64 sales = roundAmount(f.sales);
    const qint64 salesReturns = roundAmount(f.salesReturns);
    // Net sales and the gross profit below come from the rounded sales figures, so the lines add
    // up as printed.
    const qint64 net = sales - salesReturns;
    return {
        {QStringLiteral("موجودي کالا در ابتداي دوره"), IntToStr1(f.opening), {}},
        {QStringLiteral("کالاي خريداري شده در طول دوره"), IntToStr1(purchases), {}},
        {QStringLiteral("کسر مي شود: برگشت از خريد "), IntToStr1(purchaseReturns), {}},
        {QStringLiteral("کسر ميشود:موجودي کالا در پايان دوره"), IntToStr1(-f.closing), {}},
        {QStringLiteral("بهاي تمام شده کالاي فروش رفته"), {}, IntToStr1(cogs)},
        {QStringLiteral("فروش ناخالص"), IntToStr1(sales), {}},
        {QStringLiteral("کسر مي شود: برگشت از فروش "), IntToStr1(-salesReturns), {}},
        {QStringLiteral("فروش خالص"), IntToStr1(net), {}},
        {QStringLiteral("سود(زيان)ناويژه"), IntToStr1(net - cogs), {}},
    };
}

} // namespace korvalis::stockreports
