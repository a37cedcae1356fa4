/*
 * Reads a grid through takeGrid, builds a GridReport from the caller's options, and passes it to
 * printReport, optionally asking for the font size first.
 */
#include "client/print/generalprintform1.h"

#include "client/print/reportprinting.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"

#include <algorithm>

namespace korvalis {

void TGeneralPrintForm1::CreateQuickRep(const QTableView *Grid, int FontSize, bool ColumnLines, bool RowLines,
                                        const QString &SumColumns, const QString &SumTexts,
                                        const QString &Title1, const QString &Title2, const QString &Title3,
                                        bool Preview)
{
    // Stays 0 if the prompt is cancelled and nothing is built.
    m_printedFontSize = 0;
    if (AskFontSize) {
        // A size past 6 to 14 is refused in the prompt, never brought to
        // the bound.
        qint64 size = std::clamp(FontSize, 6, 14);
        if (!MB->ReadCompleteNumber(size, QStringLiteral("سايز فونت"),
                                    QStringLiteral("لطفا سايز فونت را مشخص نمائيد"), 6, 14))
            return;
        FontSize = int(size);
    }
    // Without the prompt, the size passed in is brought within 6 to 14; for example, 20 becomes
    // 14.
    FontSize = std::clamp(FontSize, 6, 14);

    GridPrintOptions options;
    options.fontSize = FontSize;
    options.columnLines = ColumnLines;
    options.rowLines = RowLines;
    options.sumColumns = SumColumns;
    options.sumTexts = SumTexts;
    options.title1 = Title1;
    options.title2 = Title2;
    options.title3 = Title3;
    options.landscapeOverTen = LandscapeOverTen;
    GridReport report(takeGrid(Grid), options);
    // Recorded before printing, so it is already set even when printReport fails.
    m_printedFontSize = FontSize;
    printReport(report, Preview, AskFontSize, m_parent);
}

} // namespace korvalis
