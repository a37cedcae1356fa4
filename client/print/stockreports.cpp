/*
 * Builds the account-list report descriptions for two stock printouts from their plain input
 * structs. Each function sets the job title, a title band of the report title plus the date range,
 * and the column headers with their relative widths and alignments, then copies the caller's rows
 * unchanged. mainPrintForm1 picks one of three column sets by the caller's band choice.
 * buySelPrintForm1 adds the item line and a three-row summary of purchase and sales totals.
 */
#include "client/print/stockreports.h"

namespace korvalis {

namespace {

constexpr auto kCentre = Qt::AlignHCenter;

// Two title entries: the report title, which carries the extra true flag, then one line that puts
// both range ends between their fixed labels.
QList<AccountReportTitle> rangeTitles(const QString &title, const QString &from, const QString &to)
{
    return {{title, 13, true},
            {QStringLiteral("از تاريخ: ") + from + QStringLiteral("    تا تاريخ: ") + to, 10}};
}

} // namespace

AccountListReport mainPrintForm1(const MainPrint &p)
{
    AccountListReport r;
    r.jobTitle = p.title;
    r.titles = rangeTitles(p.title, p.from, p.to);
    // Only the column headers differ between the cases, and the rows are copied as given, so each
    // row's texts must follow the chosen case's column order; a value outside the three cases
    // leaves the columns empty.
    switch (p.bands) {
    case MainPrint::Bands::ItemSales:
        r.columns = {{QStringLiteral("نام جنس"), 3.4},
                     {QStringLiteral("مقدار"), 1.6, kCentre},
                     {QStringLiteral("مبلغ"), 1.8, kCentre}};
        break;
    case MainPrint::Bands::PartyPurchases:
        r.columns = {{QStringLiteral("نام طرف حساب"), 3.0},
                     {QStringLiteral("مجموع خريد"), 1.6, kCentre},
                     {QStringLiteral("مجموع خريد باچك"), 1.6, kCentre},
                     {QStringLiteral("مجموع خريد نقدي"), 1.6, kCentre}};
        break;
    case MainPrint::Bands::ItemCard:
        r.columns = {{QStringLiteral("شماره سند"), 0.9, kCentre},
                     {QStringLiteral("تاريخ"), 1.1, kCentre},
                     {QStringLiteral("مقدار"), 1.4, kCentre},
                     {QStringLiteral("شرح"), 3.0},
                     {QStringLiteral("مانده"), 1.3, kCentre}};
        break;
    }
    r.rows = p.rows;
    return r;
}

AccountListReport buySelPrintForm1(const BuySelPrint &p)
{
    AccountListReport r;
    r.jobTitle = p.title;
    r.titles = rangeTitles(p.title, p.from, p.to);
    // Appended after the two range lines, so the item is the third title line.
    r.titles.append({p.item, 11, true});
    r.columns = {{QStringLiteral("نام طرف حساب"), 2.4},          {QStringLiteral("نوع عمليات"), 1.0, kCentre},
                 {QStringLiteral("شماره فاكتور"), 1.0, kCentre}, {QStringLiteral("مقدار"), 1.1, kCentre},
                 {QStringLiteral("قيمت خريد"), 1.4, kCentre},    {QStringLiteral("قيمت فروش"), 1.4, kCentre},
                 {QStringLiteral("سود"), 1.4, kCentre}};
    r.rows = p.rows;
    // "مجموع" over the quantity, amount and profit of the purchases and the sales.
    r.captionColumn = 2;
    // The summary values line up under the Num1, UnitPrice1 and Sood positions of each row; every
    // summary entry is a caption followed by three values in that order.
    r.summaryColumns = {3, 5, 6};
    r.summary = {
        {QStringLiteral("مجموع"), {QStringLiteral("مقدار"), QStringLiteral("مبلغ"), QStringLiteral("سود")}},
        {QStringLiteral("خريد"), {p.buyNum, p.buyAmount, p.buyProfit}},
        {QStringLiteral("فروش"), {p.selNum, p.selAmount, p.selProfit}}};
    return r;
}

} // namespace korvalis
