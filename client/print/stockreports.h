#pragma once

// The printed layouts of the stock and trade reports over plain data, on
// the account reports' list layout: the title band, the column titles on
// every page, one line per row, the summary after the last row.
//
// - "MainPrint" (TMainPrintForm1): a title with the range and one of three
//   band pairs, chosen by the caller: the sales per item, the purchases per
//   party (no window prints it) or the item card.
// - "BuySelPrint" (TBuySelPrintForm1): the purchases and sales of one item
//   with the purchase and the sales totals.

#include "client/print/accountreports.h"

namespace korvalis {

struct MainPrint
{
    enum class Bands
    {
        ItemSales,      // "نام جنس", "مقدار", "مبلغ"
        PartyPurchases, // "نام طرف حساب", "مجموع خريد", "مجموع خريد باچك", "مجموع خريد نقدي"
        ItemCard        // "شماره سند", "تاريخ", "مقدار", "شرح", "مانده"
    };
    QString title, from, to;
    Bands bands = Bands::ItemCard;
    QList<QStringList> rows; // the band's texts, in its columns' order
};
AccountListReport mainPrintForm1(const MainPrint &p);

struct BuySelPrint
{
    QString title, from, to, item;
    QList<QStringList> rows; // CName, Kind1, FactNum, Num1, MidPrice1, UnitPrice1, Sood
    // The purchase and the sales totals: quantity, amount, profit.
    QString buyNum, buyAmount, buyProfit, selNum, selAmount, selProfit;
};
AccountListReport buySelPrintForm1(const BuySelPrint &p);

} // namespace korvalis
