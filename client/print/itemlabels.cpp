/*
 * Draws the item labels as one column at the right edge of the margined page area, each a Code 128
 * symbol with its wrapped text under it. It moves to a fresh page when the next label would cross
 * the bottom, and returns the number of pages started.
 */
#include "client/print/itemlabels.h"

#include "platform/ui/code128.h"
#include "platform/ui/fonts.h"

namespace korvalis {

namespace {

constexpr double kMarginMm = 5;
constexpr double kLabelWidthMm = 60;
constexpr double kBarcodeHeightMm = 16;
constexpr double kGapMm = 3; // between one label's text and the next symbol

} // namespace

double ItemLabels::labelWidth()
{
    return mmToReport(kLabelWidthMm);
}

double ItemLabels::barcodeHeight()
{
    return mmToReport(kBarcodeHeightMm);
}

PageSetup ItemLabels::pageSetup() const
{
    PageSetup setup;
    setup.landscape = true;
    setup.title = QStringLiteral("چاپ باركد");
    return setup;
}

int ItemLabels::render(PageCanvas &canvas)
{
    // On the paper the printer has, inside what it prints.
    const double margin = mmToReport(kMarginMm);
    const QRectF area = canvas.layoutArea(QMarginsF(margin, margin, margin, margin));
    const double bottom = area.bottom();
    const double width = labelWidth();
    const double left = area.right() - width; // labels start at the right
    const QFont textFont = mappedFont(QStringLiteral("Tahoma"), 5);
    const QFont codeFont = code128TextFont();
    const double module = mmToReport(kCode128ModuleMm);
    int pages = 1;
    double y = area.top();
    for (const ItemLabel &label : m_labels) {
        // The label's height depends on how its text wraps at the label width, so it is measured
        // before the page-break test.
        const double textHeight = reportTextSize(textFont, label.text, width).height();
        const double height = barcodeHeight() + textHeight;
        // A label moves to a new page only when something already stands on this one, so a label
        // taller than the whole area still prints, overflowing, instead of starting an empty page.
        if (y > area.top() && y + height > bottom) {
            canvas.newPage();
            ++pages;
            y = area.top();
        }
        drawCode128(canvas, encodeCode128(label.code), QRectF(left, y, width, barcodeHeight()), module,
                    codeFont);
        canvas.text(QRectF(left, y + barcodeHeight(), width, textHeight), label.text, textFont,
                    Qt::AlignHCenter | Qt::AlignTop, Qt::RightToLeft, true);
        // The gap follows every label, so the next label's break test counts it.
        y += height + mmToReport(kGapMm);
    }
    return pages;
}

} // namespace korvalis
