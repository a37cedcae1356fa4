/*
 * Holds the two flavour constants and the functions that turn a search, a single invoice number or
 * a title click into named parameters for the header query. Each function only builds the list;
 * the window applies it in order with setParams, so a later entry with the same name wins. The
 * flavours are function-local statics, built on first use and shared by every window of that kind.
 */
#include "client/trade/invoices/invoicelists.h"

#include "common/core/numbers.h"

namespace korvalis {

using namespace Qt::StringLiterals;

const InvoiceListFlavour &InvoiceListFlavour::salesList()
{
    // Fields in struct order: sales, opening tab, grid heights with and without details,
    // numberOffHigh, descriptionOff, partyTitle, partyColumn and the sort keys by title index.
    static const InvoiceListFlavour f{true,
                                      DateTab,
                                      113,
                                      317,
                                      -10,
                                      u"XXXXX"_s,
                                      u"نام خريدار"_s,
                                      1,
                                      {{0, u"X1"_s}, {2, u"X2"_s}, {3, u"X3"_s}}};
    return f;
}

const InvoiceListFlavour &InvoiceListFlavour::purchaseList()
{
    // Purchases open on the description tab and also map title 4 to X4.
    static const InvoiceListFlavour f{false,
                                      DescriptionTab,
                                      126,
                                      326,
                                      -1,
                                      u"XXXXXXXX"_s,
                                      u"نام فروشنده"_s,
                                      1,
                                      {{0, u"X1"_s}, {2, u"X2"_s}, {3, u"X3"_s}, {4, u"X4"_s}}};
    return f;
}

QList<QPair<QString, QVariant>> invoiceSearchParams(const InvoiceListFlavour &flavour,
                                                    const InvoiceSearchEntry &entry)
{
    QList<QPair<QString, QVariant>> p;
    // Pre is set to false only in the sales list.
    if (flavour.sales)
        p.append({u"Pre"_s, false});
    if (entry.tab == DateTab) {
        p.append({u"D1"_s, entry.fromDate});
        p.append({u"D2"_s, entry.toDate});
    } else {
        // Every tab but the date tab sends -1 for both dates.
        p.append({u"D1"_s, -1});
        p.append({u"D2"_s, -1});
    }
    if (entry.tab == NumberTab) {
        p.append({u"FactNum1"_s, int(StrToInt1(entry.fromNumber))});
        p.append({u"FactNum2"_s, int(StrToInt1(entry.toNumber))});
    } else {
        p.append({u"FactNum1"_s, -1});
        // With the number tab off the range is -1 .. numberOffHigh: -1 .. -10 for sales and -1 ..
        // -1 for purchases.
        p.append({u"FactNum2"_s, int(flavour.numberOffHigh)});
    }
    if (entry.tab == AmountTab) {
        p.append({u"P1"_s, StrToInt1(entry.fromAmount)});
        p.append({u"P2"_s, StrToInt1(entry.toAmount)});
    } else {
        // The off amounts are qint64, like the converted ones, so P1 and P2 always carry 64-bit
        // values.
        p.append({u"P1"_s, qint64(-1)});
        p.append({u"P2"_s, flavour.numberOffHigh});
    }
    p.append({u"CName"_s, entry.tab == PartyTab ? entry.party : u"XXXXX"_s});
    p.append(
        {u"Descr"_s, entry.tab == DescriptionTab ? u'%' + entry.description + u'%' : flavour.descriptionOff});
    // A purchase search sorts by the seller's invoice number first.
    if (!flavour.sales)
        p.append({u"X2"_s, 1});
    return p;
}

QList<QPair<QString, QVariant>> oneInvoiceParams(const InvoiceListFlavour &flavour, int FactNum)
{
    // Both number bounds are FactNum and every other criterion gets a fixed value, so the number
    // range picks the invoice.
    QList<QPair<QString, QVariant>> p{
        {u"FactNum1"_s, FactNum}, {u"FactNum2"_s, FactNum},     {u"P1"_s, qint64(-1)}, {u"P2"_s, qint64(-1)},
        {u"CName"_s, u"_??%$"_s}, {u"Descr"_s, u"XXXXXXXXX"_s}, {u"D1"_s, 0},          {u"D2"_s, 0}};
    if (flavour.sales)
        p.append({u"Pre"_s, false});
    return p;
}

QList<QPair<QString, QVariant>> invoiceSortParams(const InvoiceListFlavour &flavour, int column,
                                                  bool *byParty)
{
    QList<QPair<QString, QVariant>> p;
    // party starts true and turns false once a key matches the column; sales column 2 gives X1=0,
    // X2=1, X3=0 and false, column 1 gives all 0 and true.
    bool party = true;
    for (const auto &key : flavour.sortKeys) {
        const bool on = key.first == column;
        party = party && !on;
        p.append({key.second, on ? 1 : 0});
    }
    // A null byParty is allowed; the parameter list is built either way.
    if (byParty)
        *byParty = party;
    return p;
}

} // namespace korvalis
