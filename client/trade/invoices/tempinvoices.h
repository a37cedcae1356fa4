#pragma once

#include <QList>
#include <QString>

namespace korvalis {

// Temporary invoices: the unsaved sales (purchases) an operator keeps open,
// their rows on the server under negative invoice numbers counting down
// from -1. -100 is the quick sale's number and is never given out.

// The number after `smallest`, the smallest temporary number in use (0 for
// none): -1 for none, -5 after -4, -101 after -99.
int nextTempFactNum(int smallest);

// The next free temporary number over every operator's rows.
int nextmfactor(bool BuyMode);
// True when no operator holds an unsaved sale (purchase) but the quick sale.
bool seltrashEmpty();
bool BuytrashEmpty();

struct TempInvoice
{
    int FactNum = 0;
    QString CName;
};
// The operator's temporary invoices that have a party name, -1 first.
QList<TempInvoice> tempInvoicesWithNames(bool BuyMode);
// Drops the operator's rows of temporary invoice FactNum.
void cancelTempInvoice(bool BuyMode, int FactNum);

} // namespace korvalis
