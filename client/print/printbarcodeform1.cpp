#include "client/print/printbarcodeform1.h"

#include "common/core/numbers.h"
#include "platform/ui/code128.h"

namespace korvalis {

QString labelPriceLine(qint64 price, const QString &unit)
{
    return QStringLiteral("قيمت:") + (price == 0 ? QString() : IntToStr1(price)) + QLatin1Char(' ') + unit;
}

PageSetup LabelSheet::pageSetup() const
{
    PageSetup setup;
    setup.paperMm = m_settings.paperMm;
    setup.title = QStringLiteral("چاپ بارکد");
    return setup;
}

double LabelSheet::textBlockHeight() const
{
    const int lines = int(m_settings.businessName) + int(m_settings.price) + int(m_settings.itemName);
    return m_settings.font.pointSizeF() * 2 * lines;
}

double LabelSheet::columnWidth() const
{
    const int columns = std::max(m_settings.columns, 1);
    const double usable = m_settings.paperMm.width() - m_settings.leftMm - m_settings.rightMm -
                          (columns - 1) * m_settings.colSpaceMm;
    return mmToReport(usable / columns);
}

int LabelSheet::render(PageCanvas &canvas)
{
    const int columns = std::max(m_settings.columns, 1);
    const double rowHeight = mmToReport(m_settings.heightMm + m_settings.rowSpaceMm);
    const double pageBottom = mmToReport(m_settings.paperMm.height() - m_settings.bottomMm);
    const double top = mmToReport(m_settings.topMm);
    const double width = columnWidth();
    const double block = textBlockHeight();
    const double barcodeHeight = rowHeight - mmToReport(m_settings.rowSpaceMm) - block;
    const double module = mmToReport(kCode128ModuleMm);
    const QFont codeFont = code128TextFont();
    int pages = 1;
    double y = top;
    for (int i = 0; i < m_labels.size(); ++i) {
        const int column = i % columns;
        if (i > 0 && column == 0) {
            y += rowHeight;
            if (y + rowHeight > pageBottom) {
                canvas.newPage();
                ++pages;
                y = top;
            }
        }
        const double x = mmToReport(m_settings.leftMm) + column * (width + mmToReport(m_settings.colSpaceMm));
        const LabelData &label = m_labels[i];
        QStringList lines;
        if (m_settings.businessName)
            lines << label.businessName;
        if (m_settings.itemName)
            lines << label.itemLine;
        if (m_settings.price)
            lines << label.priceLine;
        // One line per slot of font size × 2; a line taller than its slot is
        // drawn whole, and the bars start below the block so that no line
        // runs into them.
        const double slot = m_settings.font.pointSizeF() * 2;
        for (int l = 0; l < lines.size(); ++l) {
            const double natural = reportTextSize(m_settings.font, lines[l]).height();
            const double lineTop = y + 1 + l * slot + std::min(0.0, slot - natural);
            canvas.text(QRectF(x + 1, lineTop, width, std::max(slot, natural)), lines[l], m_settings.font,
                        Qt::AlignHCenter | Qt::AlignTop, Qt::RightToLeft, false);
        }
        // A label whose code Code 128 cannot carry prints its text alone.
        drawCode128(canvas, encodeCode128(label.code), QRectF(x + 1, y + 1 + block, width, barcodeHeight),
                    module, codeFont);
    }
    return pages;
}

} // namespace korvalis
