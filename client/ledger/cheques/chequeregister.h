#pragma once

// The cheque register's rules without widgets: which context-menu items a
// row offers, the state ranges of the list, the filter box as a predicate
// and the texts the register prints.

#include <QSet>
#include <QString>
#include <functional>

namespace korvalis {

// The row the context menu opens on.
struct RegisterRow
{
    bool open = false;       // the list is open (and holds the row)
    bool received = false;   // the chosen direction
    int state = 0;           // the row's State
    bool ownVoucher = false; // the entry voucher is the cheque's own
};

// Whether a main-menu item is enabled and visible for the operator.
using MenuOffered = std::function<bool(const QString &item)>;

// The names of the enabled items of the register's context menu ("N1",
// "N3", ...). "N21" (delete) only for a cheque in hand whose entry voucher
// is its own: an invoice's or a transfer's voucher holds more than the
// cheque.
QSet<QString> enabledRegisterItems(const RegisterRow &row, const MenuOffered &offered);

// The state ranges of the list: S1..S2 of received cheques, S3..S4 of
// issued ones; the other direction gets -100..-100 and so no row.
struct StateRanges
{
    int S1, S2, S3, S4;
};
StateRanges stateRanges(bool received, bool collectableOnly);

// The filter box: states ticked (joined by "or"), a name and a bank name
// that the row's begin with, an account number and an amount equal to the
// row's (each left out when empty or 0). Typed text is compared as text,
// quotes included.
struct RegisterFilter
{
    bool returned = false;     // states 3 and 4
    bool cleared = false;      // state 1
    bool endorsed = false;     // state 2
    bool inCollection = false; // state -1
    QString name;
    QString bank;
    QString accNum;
    qint64 amount = 0;
    bool isEmpty() const;
};
bool filterAccepts(const RegisterFilter &filter, int state, const QString &name, const QString &nameBank,
                   const QString &accNum, qint64 cost);

// The choosers' search (endorsement and return lists): the cheque number
// and the bank name begin with the boxes' texts; an amount other than 0
// must equal the cheque's.
bool chooserAccepts(const QString &number, const QString &bank, qint64 amount, const QString &rowNumber,
                    const QString &rowBank, qint64 rowCost);

// The printed list's header line and title.
QString registerHeaderLine(const QString &fromDate, const QString &toDate);
QString registerTitle(bool received);
// The line printed on the back of a received cheque (N15).
QString chequeBackLine(const QString &firstTitle, const QString &firstValue, const QString &payDate,
                       const QString &descrTitle, const QString &descr);

} // namespace korvalis
