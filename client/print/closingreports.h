#pragma once

// The printed closing statements (TTarazNamehPrintForm1) over plain data:
// either the balance sheet, assets beside liabilities and capital under the
// title "ترازنامه", or the two bands of the profit-and-loss statement (the
// cost of goods sold, then the operating account) with their empty amount
// cells shaded silver. The summary names the working date and the time of
// printing; "page n of m" at the foot of every page. A4 portrait (the paper the printer has, inside what it
// prints, when that differs), right to left.

#include "platform/ui/reportpage.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace korvalis {

struct TarazNamehPrint
{
    bool balanceSheet = true;
    QString businessName;
    QString toDate;     // "به تاريخ " and this, over the balance sheet
    QString rangeTitle; // the statement's title line
    // The balance sheet side by side: asset title and amount, liability
    // title and amount (empty where one side has no row left).
    QList<QStringList> sides;
    // The statement's two bands, each line its title, amount and subtotal.
    QList<QStringList> goodsSold, operating;
    QString workingDate, printTime;
};

class TarazNamehReport : public ReportDocument
{
public:
    explicit TarazNamehReport(TarazNamehPrint print) : m_print(std::move(print)) {}
    PageSetup pageSetup() const override;
    int render(PageCanvas &canvas) override;

    // The cells shaded in the last render (tests count them).
    int shadedCells() const { return m_shaded; }

private:
    TarazNamehPrint m_print;
    int m_shaded = 0;
};

} // namespace korvalis
