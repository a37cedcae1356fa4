#pragma once

#include "client/print/gridreport.h"

#include <QString>

class QTableView;
class QWidget;

namespace korvalis {

// The generic grid printer: prints or previews what a grid shows.
class TGeneralPrintForm1
{
public:
    explicit TGeneralPrintForm1(QWidget *parent = nullptr) : m_parent(parent) {}

    // Ask for the font size first and show the printer dialog before
    // printing without preview.
    bool AskFontSize = true;
    // More than ten visible columns print across a landscape page.
    bool LandscapeOverTen = true;

    // Builds the report of the grid and prints or previews it through
    // printReport(). A cancelled font-size box prints nothing. Printer errors
    // reach the caller.
    void CreateQuickRep(const QTableView *Grid, int FontSize, bool ColumnLines, bool RowLines,
                        const QString &SumColumns, const QString &SumTexts, const QString &Title1,
                        const QString &Title2, const QString &Title3, bool Preview);

    // The font size the last report was built with; 0 when none was built.
    int printedFontSize() const { return m_printedFontSize; }

private:
    QWidget *m_parent;
    int m_printedFontSize = 0;
};

} // namespace korvalis
