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
    const PageSetup setup = pageSetup();
    const double margin = mmToReport(kMarginMm);
    const double bottom = setup.paperSize().height() - margin;
    const double width = labelWidth();
    const double left = setup.paperSize().width() - margin - width; // labels start at the right
    const QFont textFont = mappedFont(QStringLiteral("Tahoma"), 5);
    const QFont codeFont = code128TextFont();
    const double module = mmToReport(kCode128ModuleMm);
    int pages = 1;
    double y = margin;
    for (const ItemLabel &label : m_labels) {
        const double textHeight = reportTextSize(textFont, label.text, width).height();
        const double height = barcodeHeight() + textHeight;
        if (y > margin && y + height > bottom) {
            canvas.newPage();
            ++pages;
            y = margin;
        }
        drawCode128(canvas, encodeCode128(label.code), QRectF(left, y, width, barcodeHeight()), module,
                    codeFont);
        canvas.text(QRectF(left, y + barcodeHeight(), width, textHeight), label.text, textFont,
                    Qt::AlignHCenter | Qt::AlignTop, Qt::RightToLeft, true);
        y += height + mmToReport(kGapMm);
    }
    return pages;
}

} // namespace korvalis
