#pragma once

// The opening checklist and the opening-balance windows without widgets: the
// checklist's steps as a table, which step "شروع" / "ادامه" runs next, and the
// rows of the three opening vouchers.

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace korvalis {

// How a step opens its window (through the window registry, by class name).
enum class StepOpens
{
    Nothing,       // the step only marks its flag
    Window,        // shown modally; made for the step and freed after it
    ChequeOpening, // the resident cheque window in its opening mode (NewNotDependentCheck(1))
};

// One step of the opening checklist, in the order "شروع" runs them.
struct OpeningStep
{
    const char *flag;        // its column of Init ("L1")
    const char *checkBox;    // its check box ("CheckBox1")
    const char16_t *caption; // the check box's caption
    StepOpens opens;
    const char *window; // the class opened; null when the step opens nothing
    // L2, L4 and L6 hold their voucher's number plus 1, written by the
    // server when the window saves the voucher; the checklist never writes
    // them. Every other flag is set to 1 by the checklist after its step.
    bool serverMarks;
};

// The eleven steps: L1, L2, L3, L4, L5, L11, L6, L7, L8, L9, L10.
const QList<OpeningStep> &openingSteps();

// The position in openingSteps() of the first step whose flag (by column
// name, a missing one read as 0) is 0; -1 when every step is done.
int firstUndoneStep(const QHash<QString, int> &flags);

// The start button's caption: "ادامه" once the first step is done, else "شروع".
QString startCaption(const QHash<QString, int> &flags);

// ---- the opening vouchers ------------------------------------------------------

// The ledger accounts of the opening vouchers.
constexpr int kOpeningBalanceMoien = 1701; // takes the other side of every opening voucher

// One balance entered in an opening window: a ledger account (with its
// detail account) and the amount, debit positive.
struct OpeningBalance
{
    int MoienNo = 0;
    int TafziliNo = 0;
    qint64 Cost = 0;
};

// One pending voucher row as the window sends it (AccDetailCatchAddRecord,
// voucher -1).
struct OpeningRow
{
    int RowNum = 0;
    qint64 Cost = 0;
    int MoienNo = 0;
    int TafziliNo = 0;
    QString Descr;
    bool operator==(const OpeningRow &) const = default;
};

// The rows of an opening voucher: each balance in turn numbered from 1 with
// `rowDescr` (a zero balance keeps its number: the server writes no row for
// it), then the negated total on 1701 with `totalDescr`.
// Example: (1001, 200000), (4001, 300000) -> rows 1 and 2 as given, row 3
// -500000 on 1701.
QList<OpeningRow> openingVoucherRows(const QList<OpeningBalance> &balances, const QString &rowDescr,
                                     const QString &totalDescr);

// The descriptions of the three vouchers.
const QString &bankRowDescr();    // "موجودي هنگام افتتاحيه"
const QString &bankTotalDescr();  // "موجودي نقد و بانك هنگام افتتاحيه"
const QString &partyRowDescr();   // "هنگام افتتاحيه"
const QString &partyTotalDescr(); // "موجودي طرف حسابها هنگام افتتاحيه"

} // namespace korvalis
