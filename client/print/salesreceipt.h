#pragma once

// The narrow receipt of a sales invoice over plain data: 70 mm wide, as long
// as its rows need. The invoice number at the top left, the business's two
// header lines centred, the date and "نام خريدار:" with the buyer, the
// headings "شرح", "مقدار", "مبلغ" between rules, a line per row (the name cut
// from its end where it is wider than two thirds of the paper), the total
// of the rows' rounded amounts in the currency unit and the closing text.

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
    int render(PageCanvas &canvas) override;

    // The total printed: the sum of the rows' rounded amounts.
    qint64 total() const;

private:
    // Lays the receipt out on `canvas` (measures only when null); the
    // height it takes, in report units.
    double layout(PageCanvas *canvas) const;

    SalesReceipt m_receipt;
};

} // namespace korvalis
