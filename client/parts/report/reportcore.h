#pragma once

// The widget-free core of the report windows (account turnovers, trial
// balances, trade reports): default dates, balance texts, the running
// balance and the totals in one pass over a fetched dataset, marks and
// filters as one predicate, title-click sort pairs, drill-downs gated by
// the main menu's items, and the header lines printed above reports.
// Sums always come from the numbers (the Cost field), never from the
// amount texts shown in the grid.

#include "platform/core/dataset/clientdataset.h"

#include <QList>
#include <QString>
#include <functional>

namespace korvalis::report {

// ---- dates ----------------------------------------------------------------------

// The first day of a yyyymmdd date's month (14020215 → 14020201) and year
// (→ 14020101): the "from" date a report window starts with.
int firstOfMonth(int date);
int firstOfYear(int date);

// Which date of a range to fix first: 0 when both are valid dates, 1 for an
// invalid from date, 2 for an invalid to date (the from date is checked
// first). A date is valid when it is not 0 (readTypedDate gives 0 for an
// impossible one).
int invalidDate(int from, int to);

// ---- amounts --------------------------------------------------------------------

// A balance shown as a debit and a credit column: the amount on its side and
// "0" on the other; zero is "0" on both.
struct BalanceSides
{
    QString debit, credit;
};
BalanceSides balanceSides(qint64 balance);

// The turnover before a range, the sums of the range and the balance after.
struct TurnoverTotals
{
    qint64 beforeDebit = 0, beforeCredit = 0; // credit as a positive amount
    qint64 debit = 0, credit = 0;             // credit as a positive amount
    int rows = 0;
    qint64 balance() const { return beforeDebit + debit - beforeCredit - credit; }
};

// One pass over the rows the dataset's view shows (its filter applies), from
// the first: sums the positive amounts of `costField` as debits and the
// negative ones as credits, and, when `balanceField` is given, writes into
// it the balance text (balanceText) of the turnover before plus the rows so
// far. `step` runs after each row (the window lets the message loop run).
// The dataset is left on its first row.
TurnoverTotals walkTurnover(ClientDataSet &dataSet, qint64 beforeDebit, qint64 beforeCredit,
                            const QString &costField = QStringLiteral("Cost"),
                            const QString &balanceField = QString(), const std::function<void()> &step = {});

// The sums of several numeric fields over the rows the view shows, in one
// pass (rounded to whole amounts per row). The dataset is left on its first
// row.
QList<qint64> sumFields(ClientDataSet &dataSet, const QStringList &fields,
                        const std::function<void()> &step = {});

// ---- marks and filters ------------------------------------------------------------

// The mark of a row (field Selected): "*" or empty.
inline const QString kMark = QStringLiteral("*");
// Flips the mark of the dataset's current row.
void toggleMark(ClientDataSet &dataSet, const QString &markField = QStringLiteral("Selected"));

enum class MarkShow
{
    All,
    MarkedOnly,
    UnmarkedOnly
};

// What a turnover's filter lets through: one detail account (-1: any), the
// rows by their mark, and the amounts at least `atLeast` on either side and
// at most `atMost` on either side (0: no bound).
struct RowFilter
{
    int detail = -1;
    MarkShow marks = MarkShow::All;
    qint64 atLeast = 0;
    qint64 atMost = 0;

    bool isEmpty() const { return detail < 0 && marks == MarkShow::All && atLeast == 0 && atMost == 0; }
    bool accepts(qint64 cost, int detailAccount, const QString &mark) const;
};

// The filter as the dataset's predicate over the fields Cost, TafziliNo and
// Selected; the dataset's filter is switched off for an empty filter.
void applyFilter(ClientDataSet &dataSet, const RowFilter &filter);

// ---- sorting ----------------------------------------------------------------------

// A column whose text does not sort as its value sorts by another field
// (Date11 by Date1, Bed and Bes by Cost).
struct SortPair
{
    const char *column;
    const char *byField;
};
// The field that sorts a column: its pair's, else the column itself.
QString sortFieldFor(const QList<SortPair> &pairs, const QString &column);

// ---- drill-downs ----------------------------------------------------------------

// A pop-up item that leads to other windows, offered only when every
// main-menu item it stands for is offered to the operator.
struct DrillDown
{
    QString caption;
    QStringList menuItems; // "N66", "N67"
};
bool drillDownEnabled(const DrillDown &item, const std::function<bool(const QString &)> &offered);

// ---- header lines -----------------------------------------------------------------

// `lead` and the account, ten blanks, "از تاريخ:" and the from date, seven
// blanks, "تا تاريخ:" and the to date: the line above a grid print of one
// account or group over a date range (dates yyyymmdd, shown as 1402/02/01).
QString accountRangeLine(const QString &lead, const QString &account, int from, int to);
// "از تاريخ: <from>" 39 blanks "تا تاريخ:<to>", the texts as typed.
QString dateRangeLine(const QString &from, const QString &to);

} // namespace korvalis::report
