#include "client/print/salesreceipt.h"

#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "platform/ui/fonts.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace korvalis {

namespace {

constexpr double kWidthMm = 70;
constexpr double kShortestMm = 120;   // a receipt without rows still tears off whole
constexpr double kEdge = 2;           // the paper's blank edge, in report units
constexpr double kGap = 1;            // below a line of text
constexpr double kRuleGap = 2;        // below a rule
constexpr double kColumnGap = 6;      // between a cut name and the quantity
constexpr double kPrinterEdgeMm = 10; // paper kept for a roll printer's own margins

// A quantity or amount as the receipt writes it: no grouping, no trailing
// zeros ("1.5", "3").
QString numberText(double value)
{
    return QLocale::c().toString(value, 'g', 15);
}

QFont receiptFont(const char *name, int size)
{
    return mappedFont(QString::fromLatin1(name), size);
}

// Draws (when there is a canvas) and measures the receipt's lines, top to
// bottom.
class Lines
{
public:
    // The receipt's band: `width` wide from `left`, its first line at `top`
    // (report units from the paper's corner).
    Lines(PageCanvas *canvas, double left, double top, double width)
        : m_canvas(canvas), m_left(left), m_width(width), m_top(top)
    {
    }

    double top() const { return m_top; }
    double width() const { return m_width; }
    void setTop(double top) { m_top = top; }

    // A text whose right edge stands at `right`, cut from its end to fit
    // `maxWidth` (0: as wide as it is); the line's height.
    double right(const QString &text, const QFont &font, double right, double maxWidth = 0)
    {
        const QString shown = maxWidth > 0 ? reportTextFitting(font, text, maxWidth) : text;
        const QSizeF size = reportTextSize(font, shown);
        draw(QRectF(right - size.width(), m_top, size.width(), size.height()), shown, font, Qt::AlignRight);
        return size.height();
    }
    // A text centred in the band from the left edge to `areaWidth`.
    double centred(const QString &text, const QFont &font, double areaWidth)
    {
        const QSizeF size = reportTextSize(font, text);
        draw(QRectF((areaWidth - size.width()) / 2, m_top, size.width(), size.height()), text, font,
             Qt::AlignHCenter);
        return size.height();
    }
    // A text at the left edge.
    double left(const QString &text, const QFont &font)
    {
        const QSizeF size = reportTextSize(font, text);
        draw(QRectF(kEdge, m_top, size.width(), size.height()), text, font, Qt::AlignLeft);
        return size.height();
    }
    void next(double height) { m_top += height + kGap; }
    void rule()
    {
        if (m_canvas)
            m_canvas->line(QPointF(m_left + kEdge, m_top), QPointF(m_left + m_width - kEdge, m_top));
        m_top += kRuleGap;
    }

private:
    void draw(const QRectF &box, const QString &text, const QFont &font, Qt::Alignment alignment)
    {
        if (m_canvas && !text.isEmpty())
            m_canvas->text(box.translated(m_left, 0), text, font, alignment | Qt::AlignTop, Qt::RightToLeft,
                           false);
    }

    PageCanvas *m_canvas;
    double m_left;
    double m_width;
    double m_top;
};

} // namespace

SalesReceiptReport::SalesReceiptReport(SalesReceipt receipt) : m_receipt(std::move(receipt)) {}

qint64 SalesReceiptReport::total() const
{
    qint64 total = 0;
    for (const SalesReceiptRow &row : m_receipt.rows)
        total += roundAmount(row.price);
    return total;
}

PageSetup SalesReceiptReport::pageSetup() const
{
    PageSetup setup;
    // As long as its lines, and the margins a roll printer keeps blank.
    const double length = reportToMm(layout(nullptr) + kEdge) + kPrinterEdgeMm;
    setup.paperMm = QSizeF(kWidthMm, std::max(kShortestMm, std::ceil(length)));
    setup.title = QStringLiteral("فاکتور %1").arg(m_receipt.factNum);
    setup.anyPaper = true;
    return setup;
}

int SalesReceiptReport::render(PageCanvas &canvas)
{
    layout(&canvas);
    return 1;
}

double SalesReceiptReport::layout(PageCanvas *canvas) const
{
    // The receipt's band inside what the printer prints: a printer's
    // margins move it and narrow it, never cut it.
    const QRectF area = canvas ? canvas->layoutArea(QMarginsF(kEdge, kEdge, kEdge, kEdge))
                               : QRectF(kEdge, kEdge, mmToReport(kWidthMm) - 2 * kEdge, 0);
    const double w = std::min(mmToReport(kWidthMm), area.width() + 2 * kEdge);
    Lines lines(canvas, area.left() - kEdge, area.top(), w);
    const QFont number = receiptFont("Tahoma", 12);
    const QFont titr = receiptFont("TITR", 11), lotus = receiptFont("Lotus", 11);
    const QFont date = receiptFont("Tahoma", 10), buyer = receiptFont("Tahoma", 9);
    const QFont heading = receiptFont("Tahoma", 10), name = receiptFont("Tahoma", 7);
    const QFont quantity = receiptFont("Tahoma", 9), price = receiptFont("Tahoma", 8);
    const QFont sum = receiptFont("Tahoma", 9), closing = receiptFont("Tahoma", 7);
    const double nameRight = w - kEdge * 2; // the description's column
    const double quantityRight = w / 3;     // the quantities' right edge
    const double amountArea = w / 4;        // the amounts, centred at the left

    // The number beside the first header line.
    lines.left(QString::number(m_receipt.factNum), number);
    lines.next(lines.centred(m_receipt.firstRow, titr, w));
    lines.next(lines.centred(m_receipt.secondRow, lotus, w));
    lines.next(lines.left(DateToStr1(m_receipt.date), date));
    lines.next(lines.right(QStringLiteral("نام خريدار:") + m_receipt.buyer, buyer, w - kEdge));
    lines.rule();

    double height = lines.right(QStringLiteral("شرح"), heading, nameRight);
    height = std::max(height, lines.right(QStringLiteral("مقدار"), heading, quantityRight));
    height = std::max(height, lines.centred(QStringLiteral("مبلغ"), heading, amountArea));
    lines.next(height);
    lines.rule();

    for (const SalesReceiptRow &row : m_receipt.rows) {
        height = lines.right(row.name, name, nameRight, nameRight - quantityRight - kColumnGap);
        height = std::max(height, lines.right(numberText(row.quantity), quantity, quantityRight));
        height = std::max(height, lines.centred(numberText(row.price), price, amountArea));
        lines.next(height);
    }
    lines.rule();

    height = lines.right(QStringLiteral("مبلغ کل به ") + m_receipt.currencyUnit, sum, nameRight);
    height = std::max(height, lines.centred(IntToStr1(total()), sum, amountArea));
    lines.next(height);
    lines.next(lines.centred(m_receipt.closing, closing, w));
    return lines.top();
}

} // namespace korvalis
