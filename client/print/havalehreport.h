#pragma once

// The printed list of money transfers "THavalehPrintForm1": the list's kind
// as title, the date range, the columns party, amount, date, bank, branch and
// description, and the total of the amounts. A4 portrait, right to left.

#include "client/print/accountreports.h"

namespace korvalis {

struct HavalehPrint
{
    QString title, from, to;
    QList<QStringList> rows; // CName, Cost1, Date2, BankName, ShobehName, Descr
    QString total;
};
AccountListReport havalehPrintForm1(const HavalehPrint &p);

} // namespace korvalis
