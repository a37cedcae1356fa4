#pragma once

// The ledger's printed layouts over plain data: the vouchers (one band per
// voucher with its rows and totals) and the chart of accounts (a band per
// group, its ledger accounts under it, their detail accounts under them).
// A4 portrait (the paper the printer has, inside what it prints, when that
// differs; on a roll only the printer's margins); "page n of m" at the foot
// of every page. A voucher's and the chart's texts are measured by what they print
// (tablelayout.h): amounts whole on one line, titles and descriptions
// wrapped, smaller type down to 6 points, then the amounts under the texts.

#include "client/print/tablelayout.h"
#include "platform/ui/reportpage.h"

#include <QList>
#include <QString>

namespace korvalis {

struct VoucherPrintRow
{
    QString moienName, descr, bed, bes;
};

struct VoucherPrint
{
    int sanadNum = 0;
    QString date, userName;
    QList<VoucherPrintRow> rows;
    QString debitTotal, creditTotal;
};

// The vouchers' report: "سند حسابداري" under the business's header line, then
// per voucher its number, date and operator, the column titles, its rows
// and "مبلغ کل:" with its debit and credit totals and "محل امضاء مديران:".
// A voucher that runs onto a further page has its number, date, operator
// and column titles again at that page's top.
class VoucherReport : public ReportDocument
{
public:
    VoucherReport(QString header, QList<VoucherPrint> vouchers);
    PageSetup pageSetup() const override;
    int render(PageCanvas &canvas) override;
    QString doesNotFit(const QSizeF &paper, const QRectF &printable) const override;

private:
    // The rows' columns and the vouchers' heads, every text measured.
    TableLayout table() const;
    TableLayout heads() const;

    QString m_header;
    QList<VoucherPrint> m_vouchers;
};

struct ChartPrintDetail
{
    QString title, code;
};
struct ChartPrintLedger
{
    QString code, title;
    QList<ChartPrintDetail> details;
};
struct ChartPrintGroup
{
    QString code, title;
    QList<ChartPrintLedger> ledgers;
};

// The chart's report: the business name and the column titles "عنوان حساب"
// and "شماره حساب" on every page; each group's code and title, under it each
// ledger account's, under that each detail account's title and code, each
// level standing further in (a ledger account without detail accounts has
// no detail line). Its titles and codes are measured by what they print
// (tablelayout.h): a code whole on one line, a title wrapped between its
// words; a paper that cannot hold them even so is refused (doesNotFit).
class ChartReport : public ReportDocument
{
public:
    ChartReport(QString businessName, QList<ChartPrintGroup> groups);
    PageSetup pageSetup() const override;
    int render(PageCanvas &canvas) override;
    QString doesNotFit(const QSizeF &paper, const QRectF &printable) const override;

private:
    // The columns with every title and code measured.
    TableLayout table() const;

    QString m_name;
    QList<ChartPrintGroup> m_groups;
};

} // namespace korvalis
