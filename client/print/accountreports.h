#pragma once

// The printed layouts of the account reports over plain data: a title band
// on the first page, the column titles on every page (a rule above them),
// one line per row, the summary after the last row (a rule above it) and
// "page n of m" at the foot of every page. A4 portrait, right to left;
// on the paper the printer has, inside what it prints, when that differs.
// Every cell is measured by what it prints: amounts and codes whole on one
// line, descriptions and titles wrapped within their column (tablelayout.h).

#include "client/print/tablelayout.h"
#include "platform/ui/reportpage.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace korvalis {

struct AccountReportColumn
{
    QString title;
    double share = 1; // of the band's width
    Qt::Alignment alignment = Qt::AlignRight;
};

// A summary line: its caption (in the column `captionColumn`) and texts
// under the columns of `columns`, in that order.
struct AccountReportSummary
{
    QString caption;
    QStringList texts;
};

struct AccountReportTitle
{
    QString text;
    double size = 10;
    bool bold = false;
    bool italic = false;
};

class AccountListReport : public ReportDocument
{
public:
    QString jobTitle;
    QList<AccountReportTitle> titles;
    QList<AccountReportColumn> columns;
    QList<QStringList> rows;
    int captionColumn = 1;
    QList<int> summaryColumns;
    QList<AccountReportSummary> summary;

    PageSetup pageSetup() const override;
    int render(PageCanvas &canvas) override;
    QString doesNotFit(const QSizeF &paper, const QRectF &printable) const override;

private:
    // The columns with every text they print measured.
    TableLayout table() const;
    // A summary line as a row: its caption and texts under their columns.
    QStringList summaryRow(const AccountReportSummary &s) const;
};

// The one-account turnover "وضعيت گردش يك حساب" (TAccRptForm21): rows of
// date, description, debit, credit, running balance and voucher; the
// turnover before the range, the totals and the balance, each as a debit and
// a credit text.
struct TurnoverPrint
{
    QString header1, header2, account, from, to;
    QList<QStringList> rows; // Date11, Descr, Bed, Bes, Mandeh, SanadNum
    QString beforeDebit, beforeCredit, debit, credit, balanceDebit, balanceCredit;
};
AccountListReport accRptForm21(const TurnoverPrint &p);

// The general ledger "وضعيت گردش يك حساب" of a group (TAccRptForm51): rows of
// date, ledger account, description, debit, credit and voucher.
struct GroupTurnoverPrint
{
    QString header1, group, from, to;
    QList<QStringList> rows; // Date11, MoienName, Descr, Bed, Bes, SanadNum
    QString beforeDebit, beforeCredit, debit, credit, balanceDebit, balanceCredit;
};
AccountListReport accRptForm51(const GroupTurnoverPrint &p);

// The journal "وضعيت گردش كليه حسابها" (TAccRptForm31): rows of voucher, date,
// account, description, debit and credit; the range by dates or by voucher
// numbers; the totals and the balance.
struct JournalPrint
{
    QString header1, fromCaption, toCaption, from, to;
    QList<QStringList> rows; // SanadNum, Date11, MoienName, Descr, Bed, Bes
    QString debit, credit, balanceDebit, balanceCredit;
};
AccountListReport accRptForm31(const JournalPrint &p);

// The account list "گزارش" (TBedBesForm11): a title, the range, rows of code,
// title and amount, and the total.
struct AccountListPrint
{
    QString title, from, to, total;
    QList<QStringList> rows; // code, MoienName, S1
};
AccountListReport bedBesForm11(const AccountListPrint &p);

} // namespace korvalis
