#pragma once

// The narrow receipt of a sales invoice over plain data, laid out on the
// paper of the printer it prints on: 70 mm wide and as long as its rows need
// in a PDF file, on a roll a strip as wide as the roll and as long as the
// receipt laid out on it (at most 70 mm of it printed on), or as many of a
// printer's own sheets as it needs, numbered "page n of m" when more than
// one, the total and the closing text together on the last. The
// invoice number at the top left (on a line of its own where the shop's
// name would cover it), the business's two header lines centred, the date,
// "نام خريدار:" with the buyer, the headings "شرح", "مقدار", "مبلغ" between
// rules, a line per row, the total of the rows' rounded amounts in the
// currency unit and the closing text. Every text is measured on the width
// the printer prints: the amounts' and quantities' columns are as wide as
// their widest figure, a text too wide for its place prints in smaller type
// and then on further lines, so that nothing overlaps or is cut off from
// 48 mm of printable width up. A name is shown as far as the 70 mm receipt
// shows it (cut at a word where wider than two thirds of it), on further
// lines where its column is narrower.

#include "platform/ui/reportpage.h"

#include <QList>
#include <QString>

namespace korvalis {

struct SalesReceiptRow
{
    QString name;
    double quantity = 0;
    double price = 0;
};

struct SalesReceipt
{
    int factNum = 0;
    QString firstRow, secondRow; // the business's header lines
    int date = 0;                // yyyymmdd, 0 for none
    QString buyer;
    QList<SalesReceiptRow> rows;
    QString currencyUnit;
    QString closing;
};

class SalesReceiptReport : public ReportDocument
{
public:
    explicit SalesReceiptReport(SalesReceipt receipt);
    PageSetup pageSetup() const override;
    double stripLengthMm(const QSizeF &paper, const QRectF &printable) const override;
    int render(PageCanvas &canvas) override;

    // The total printed: the sum of the rows' rounded amounts.
    qint64 total() const;

private:
    SalesReceipt m_receipt;
};

} // namespace korvalis
