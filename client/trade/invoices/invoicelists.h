#pragma once

// What the two invoice lists (sales, purchases) differ in, and the search
// parameters of their header query, without widgets.
//
// The header query selects every invoice that matches one of its criteria
// (joined by OR), so a search switches the criteria of the other tabs off
// with values no invoice matches.

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace korvalis {

struct InvoiceListFlavour
{
    bool sales = true;
    int openingTab = 3; // sales: dates; purchases: description
    int gridWithDetails = 113;
    int gridWithoutDetails = 317;
    qint64 numberOffHigh = -10; // the number and amount criteria off: -1 .. this
    QString descriptionOff;     // "XXXXX" or "XXXXXXXX"
    QString partyTitle;         // the party column's title
    int partyColumn = 1;
    // Title index -> sort parameter ("X1"...), the others sort by party.
    QList<QPair<int, QString>> sortKeys;

    static const InvoiceListFlavour &salesList();
    static const InvoiceListFlavour &purchaseList();
};

// The search tabs of PageControl1.
enum InvoiceSearchTab
{
    AmountTab = 0,
    PartyTab = 1,
    NumberTab = 2,
    DateTab = 3,
    DescriptionTab = 4
};

// What the operator typed, as the search reads it.
struct InvoiceSearchEntry
{
    int tab = DateTab;
    QString fromAmount, toAmount; // grouped amounts
    QString party;
    QString fromNumber, toNumber;
    int fromDate = 0, toDate = 0; // yyyymmdd, valid (the window checks them first)
    QString description;
};

// The parameters a search sets, in order (name, value). Dates are left
// out unless the date tab is searched with both dates; amounts are 64-bit.
QList<QPair<QString, QVariant>> invoiceSearchParams(const InvoiceListFlavour &flavour,
                                                    const InvoiceSearchEntry &entry);

// The parameters that put a list on one invoice (ShowFactor).
QList<QPair<QString, QVariant>> oneInvoiceParams(const InvoiceListFlavour &flavour, int FactNum);

// The sort parameters a click on title `column` sets (every key 0 but the
// clicked one), and whether it sorts by the party instead.
QList<QPair<QString, QVariant>> invoiceSortParams(const InvoiceListFlavour &flavour, int column,
                                                  bool *byParty = nullptr);

} // namespace korvalis
