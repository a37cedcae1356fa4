#pragma once

// The voucher editor's, viewer's and chooser's rules without widgets: the
// amounts of a row, the checks of a row and of the voucher in their order,
// the totals of the rows shown, and which vouchers may be changed or chosen.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace korvalis {

// A row carries one side only: typing both sides enters their difference.
// 500 and 200 become 300 and 0; 200 and 500 become 0 and 300; equal
// amounts become 0 and 0.
struct RowAmounts
{
    qint64 debit = 0;
    qint64 credit = 0;
    bool operator==(const RowAmounts &) const = default;
};
RowAmounts normaliseAmounts(qint64 debit, qint64 credit);

// The entry row as the editor reads its controls.
struct VoucherRowEntry
{
    qint64 debit = 0;
    qint64 credit = 0;
    bool ledgerListOpen = false; // the ledger list is open and holds an account
    QString ledgerTitle;         // the title of the list's current account
    QString typedLedger;         // the text of the ledger lookup
};

// What "ثبت" does with the entry row, in the editor's order.
enum class RowStep
{
    GoToConfirm, // both amounts 0: Enter on an empty row goes on to "تاييد"
    NeedLedger,  // client message 3, focus to the ledger lookup
    Ask,         // client message 11, then the row is written
};
RowStep rowStep(const VoucherRowEntry &entry);

// The signed amount written for a row: debit positive, credit negative.
inline qint64 rowCost(const RowAmounts &a)
{
    return a.debit - a.credit;
}

// Debit and credit totals of grouped texts ("1,234" or empty), as the grids
// show them; a third column (the viewer's amount) is summed when given.
struct VoucherTotals
{
    qint64 debit = 0;
    qint64 credit = 0;
    qint64 amount = 0;
    // The balance light: lime when the totals are equal (also both 0).
    bool balanced() const { return debit == credit; }
    // "تاييد" refuses, with client message 31, totals that differ or are
    // both 0.
    bool confirmable() const { return debit == credit && debit != 0; }
};
struct ShownRow
{
    QString debit;
    QString credit;
    QString amount = QString();
};
VoucherTotals sumRows(const QList<ShownRow> &rows);

// The viewer's default range: the first day of the working date's year.
inline int firstDayOfYear(int workingDate)
{
    return workingDate / 10000 * 10000 + 101;
}

// The chooser takes a voucher without origin, and one whose only document
// is an issued cheque (a bank payment by cheque) where the window allows it.
bool chooserAccepts(int origin, bool allowIssuedCheque);

} // namespace korvalis
