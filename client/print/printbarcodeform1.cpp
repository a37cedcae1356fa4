#include "client/print/printbarcodeform1.h"

#include "common/core/numbers.h"
#include "platform/ui/code128.h"

#include <algorithm>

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

namespace {

// A measure in millimetres as the operator reads it: "3", "12.7".
QString mmText(double units)
{
    QString text = QString::number(reportToMm(units), 'f', 1);
    if (text.endsWith(QStringLiteral(".0")))
        text.chop(2);
    return text;
}

} // namespace

double LabelSheet::pageBottom(const QSizeF &paper, const QRectF &printable) const
{
    return std::min(paper.height() - mmToReport(m_settings.bottomMm), printable.bottom());
}

QString LabelSheet::doesNotFit(const QSizeF &paper, const QRectF &printable) const
{
    // The labels stand where the sheet's measures put them, on the sheet of
    // labels the printer is fed; they cannot move, so every one of them
    // falls inside what the printer prints, or none is printed.
    constexpr double kSlack = 0.5; // report units
    const double left = mmToReport(m_settings.leftMm);
    const double right = mmToReport(m_settings.paperMm.width() - m_settings.rightMm);
    const QRectF across(printable.left(), 0, std::min(printable.right(), paper.width()) - printable.left(),
                        0);
    if (left < across.left() - kSlack || right > across.right() + kSlack)
        return QStringLiteral("برچسبها در عرض كاغذ چاپگر جا نمي شوند: ستونها از %1 تا %2 ميليمتري لبه چپ "
                              "كاغذ مي رسند و چاپگر از %3 تا %4 ميليمتري آن چاپ مي كند.\n"
                              "لطفا حاشيه ها يا تعداد ستونها را تغيير دهيد يا چاپگر ديگري انتخاب كنيد.")
            .arg(mmText(left), mmText(right), mmText(across.left()), mmText(across.right()));
    const double top = mmToReport(m_settings.topMm);
    const double firstRow = top + mmToReport(m_settings.heightMm);
    const double bottom = pageBottom(paper, printable);
    if (top < printable.top() - kSlack || firstRow > bottom + kSlack)
        return QStringLiteral(
                   "برچسبها در طول كاغذ چاپگر جا نمي شوند: رديف اول از %1 تا %2 ميليمتري لبه بالاي "
                   "كاغذ مي رسد و چاپگر از %3 تا %4 ميليمتري آن چاپ مي كند.\n"
                   "لطفا حاشيه بالا يا ارتفاع برچسب را تغيير دهيد يا چاپگر ديگري انتخاب كنيد.")
            .arg(mmText(top), mmText(firstRow), mmText(printable.top()), mmText(bottom));
    return {};
}

int LabelSheet::render(PageCanvas &canvas)
{
    const int columns = std::max(m_settings.columns, 1);
    const double rowHeight = mmToReport(m_settings.heightMm + m_settings.rowSpaceMm);
    // The rows break on the paper the printer has, where it stops printing.
    const double pageBottom = this->pageBottom(canvas.pageSize(), canvas.printableArea());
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
