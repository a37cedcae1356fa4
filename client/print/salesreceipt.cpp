#include "client/print/salesreceipt.h"

#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "platform/ui/fonts.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace korvalis {

namespace {

constexpr double kWidthMm = 70;
constexpr double kShortestMm = 120;   // a receipt without rows still tears off whole
constexpr double kEdge = 2;           // the paper's blank edge, in report units
constexpr double kGap = 1;            // below a line of text
constexpr double kRuleGap = 2;        // below a rule
constexpr double kColumnGap = 6;      // between two columns
constexpr double kNumberGap = 6;      // between the invoice number and the shop's name
constexpr double kPrinterEdgeMm = 10; // paper kept for a roll printer's own margins
constexpr double kLeastPoints = 5;    // the smallest type a text is made to fit in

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

double widthOf(const QFont &font, const QString &text)
{
    return reportTextSize(font, text).width();
}

double lineHeight(const QFont &font)
{
    return reportTextSize(font, QStringLiteral("0")).height();
}

double widest(const QFont &font, const QStringList &texts)
{
    double most = 0;
    for (const QString &text : texts)
        most = std::max(most, widthOf(font, text));
    return most;
}

// `font` a point smaller at a time, down to kLeastPoints, until every one
// of `texts` is at most `width` wide.
QFont smallerToFit(QFont font, const QStringList &texts, double width)
{
    while (font.pointSizeF() > kLeastPoints && widest(font, texts) > width)
        font.setPointSizeF(std::max(kLeastPoints, font.pointSizeF() - 1));
    return font;
}

// `text` in lines at most `width` wide: broken at spaces, and inside a word
// only where the word alone is wider.
QStringList brokenLines(const QFont &font, const QString &text, double width)
{
    const auto fits = [&](const QString &part) { return widthOf(font, part) <= width; };
    if (fits(text))
        return {text};
    QStringList lines;
    QString line;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString word : words) {
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (fits(joined)) {
            line = joined;
            continue;
        }
        if (!line.isEmpty())
            lines.append(line);
        line.clear();
        // A word wider than the line: as much of it on each line as fits.
        while (!fits(word)) {
            qsizetype n = word.size() - 1;
            while (n > 1 && !fits(word.left(n)))
                --n;
            if (n > 1 && word.at(n - 1).isHighSurrogate())
                --n;
            lines.append(word.left(n));
            word = word.mid(n);
        }
        line = word;
    }
    if (!line.isEmpty() || lines.isEmpty())
        lines.append(line);
    return lines;
}

// Texts on one line of the receipt, each in its place across the band.
struct Cell
{
    QStringList lines; // one below the other
    QFont font;
    double left = 0, width = 0; // the cell's place, from the band's left
    Qt::Alignment alignment = Qt::AlignRight;

    double height() const { return double(std::max<qsizetype>(1, lines.size())) * lineHeight(font); }
};

// Places the receipt's lines top to bottom in its band, and draws them
// when there is a canvas: a line that would pass the band's bottom begins
// the next page, `footer` drawn at the foot of each page (with its number).
// Measures only without a canvas.
class ReceiptPages
{
public:
    // The band: its left and width, the first line's top and the lowest a
    // line may reach (report units from the paper's corner).
    ReceiptPages(PageCanvas *canvas, const QRectF &band, std::function<void(int)> footer = {})
        : m_canvas(canvas), m_band(band), m_top(band.top()), m_footer(std::move(footer))
    {
    }
    // Ends the last page.
    void finish()
    {
        if (m_canvas && m_footer)
            m_footer(m_pages);
    }

    double top() const { return m_top; }
    int pages() const { return m_pages; }

    // Draws `cells` side by side on a line as high as the highest.
    void line(const QList<Cell> &cells)
    {
        double height = 0;
        for (const Cell &cell : cells)
            height = std::max(height, cell.height());
        room(height);
        if (m_canvas)
            for (const Cell &cell : cells)
                draw(cell);
        m_top += height + kGap;
    }
    // Begins the next page unless `height` more fits on this one.
    void keep(double height) { room(height); }
    void rule()
    {
        room(0);
        if (m_canvas)
            m_canvas->line(QPointF(m_band.left(), m_top), QPointF(m_band.right(), m_top));
        m_top += kRuleGap;
    }

private:
    // A new page where `height` more would pass the page's bottom and the
    // page has something on it already.
    void room(double height)
    {
        if (m_top + height <= m_band.bottom() || m_top <= m_band.top())
            return;
        if (m_canvas) {
            if (m_footer)
                m_footer(m_pages);
            m_canvas->newPage();
        }
        ++m_pages;
        m_top = m_band.top();
    }
    void draw(const Cell &cell) const
    {
        const double height = lineHeight(cell.font);
        for (qsizetype i = 0; i < cell.lines.size(); ++i) {
            const QString &text = cell.lines.at(i);
            if (text.isEmpty())
                continue;
            const double width = widthOf(cell.font, text);
            double left = cell.left;
            if (cell.alignment & Qt::AlignRight)
                left = cell.left + cell.width - width;
            else if (cell.alignment & Qt::AlignHCenter)
                left = cell.left + (cell.width - width) / 2;
            // Half a unit of room either side: what is measured here and
            // what the printer draws may differ by a fraction.
            const QRectF box(m_band.left() + left - 0.5, m_top + double(i) * height, width + 1, height);
            m_canvas->text(box, text, cell.font, cell.alignment | Qt::AlignTop, Qt::RightToLeft, false);
        }
    }

    PageCanvas *m_canvas;
    QRectF m_band;
    double m_top;
    std::function<void(int)> m_footer;
    int m_pages = 1;
};

// The width the receipt is designed on: its band on 70 mm of paper.
double designWidth()
{
    return mmToReport(kWidthMm) - 4 * kEdge;
}

// Lays the receipt out in `band` (drawing on `canvas` when there is one;
// measuring only when null); the page count and the bottom of what stands
// on the last page.
struct Laid
{
    int pages = 1;
    double bottom = 0;
};

Laid layOut(const SalesReceipt &r, qint64 total, PageCanvas *canvas, const QRectF &band,
            std::function<void(int)> footer = {})
{
    const double w = band.width();
    ReceiptPages pages(canvas, band, std::move(footer));
    const auto cell = [](const QStringList &lines, const QFont &font, double left, double width,
                         Qt::Alignment alignment) {
        return Cell{lines, font, left, width, alignment};
    };
    // A text across the whole band: smaller type where it is too wide,
    // then on further lines.
    const auto across = [&](const QString &text, const QFont &design, Qt::Alignment alignment) {
        const QFont font = smallerToFit(design, {text}, w);
        return cell(brokenLines(font, text, w), font, 0, w, alignment);
    };

    // The invoice number beside the first header line, or above it where
    // the centred line would reach it.
    const QString number = QString::number(r.factNum);
    const QFont numberFont = smallerToFit(receiptFont("Tahoma", 12), {number}, w);
    const Cell numberCell = cell({number}, numberFont, 0, w, Qt::AlignLeft);
    const Cell first = across(r.firstRow, receiptFont("TITR", 11), Qt::AlignHCenter);
    const double firstLeft = (w - widest(first.font, first.lines)) / 2;
    if (first.lines.size() == 1 && firstLeft >= widthOf(numberFont, number) + kNumberGap) {
        pages.line({numberCell, first});
    } else {
        pages.line({numberCell});
        pages.line({first});
    }
    pages.line({across(r.secondRow, receiptFont("Lotus", 11), Qt::AlignHCenter)});
    pages.line({across(DateToStr1(r.date), receiptFont("Tahoma", 10), Qt::AlignLeft)});
    pages.line({across(QStringLiteral("نام خريدار:") + r.buyer, receiptFont("Tahoma", 9), Qt::AlignRight)});
    pages.rule();

    // The columns: the amounts at the left as wide as the widest amount
    // (the total too), the quantities beside them as wide as the widest
    // quantity, the names in what is left. Where that leaves the names too
    // narrow, the figures print smaller.
    QStringList quantities, amounts;
    for (const SalesReceiptRow &row : r.rows) {
        quantities << numberText(row.quantity);
        amounts << numberText(row.price);
    }
    const QString totalText = IntToStr1(total);
    const QString description = QStringLiteral("شرح"), quantityTitle = QStringLiteral("مقدار"),
                  amountTitle = QStringLiteral("مبلغ");
    QFont heading = receiptFont("Tahoma", 10), quantityFont = receiptFont("Tahoma", 9),
          priceFont = receiptFont("Tahoma", 8), sumFont = receiptFont("Tahoma", 9);
    const double leastName = std::max(w / 3, widthOf(heading, description));
    double amountWidth = 0, quantityRight = 0, nameLeft = 0;
    for (;;) {
        amountWidth = std::max(
            {w / 4, widest(priceFont, amounts), widthOf(sumFont, totalText), widthOf(heading, amountTitle)});
        const double quantityWidth =
            std::max(widest(quantityFont, quantities), widthOf(heading, quantityTitle));
        quantityRight = std::max(w / 3, amountWidth + kColumnGap + quantityWidth);
        nameLeft = quantityRight + kColumnGap;
        const bool least = heading.pointSizeF() <= kLeastPoints &&
                           quantityFont.pointSizeF() <= kLeastPoints &&
                           priceFont.pointSizeF() <= kLeastPoints && sumFont.pointSizeF() <= kLeastPoints;
        if (w - nameLeft >= leastName || least)
            break;
        for (QFont *font : {&heading, &quantityFont, &priceFont, &sumFont})
            font->setPointSizeF(std::max(kLeastPoints, font->pointSizeF() - 1));
    }
    const double nameWidth = w - nameLeft;

    const QFont titleFont = smallerToFit(heading, {description}, nameWidth);
    pages.line({cell({description}, titleFont, nameLeft, nameWidth, Qt::AlignRight),
                cell({quantityTitle}, heading, amountWidth, quantityRight - amountWidth, Qt::AlignRight),
                cell({amountTitle}, heading, 0, amountWidth, Qt::AlignHCenter)});
    pages.rule();

    // A name as far as the 70 mm receipt shows it, on further lines where
    // its column here is narrower.
    const QFont nameFont = receiptFont("Tahoma", 7);
    const double designName = designWidth() - designWidth() / 3 - kColumnGap;
    for (qsizetype i = 0; i < r.rows.size(); ++i) {
        const QString shown = reportTextFitting(nameFont, r.rows.at(i).name, designName);
        pages.line(
            {cell(brokenLines(nameFont, shown, nameWidth), nameFont, nameLeft, nameWidth, Qt::AlignRight),
             cell({quantities.at(i)}, quantityFont, amountWidth, quantityRight - amountWidth, Qt::AlignRight),
             cell({amounts.at(i)}, priceFont, 0, amountWidth, Qt::AlignHCenter)});
    }
    // The total and the closing text stand together under their rule, on
    // the last page.
    const QString sumTitle = QStringLiteral("مبلغ کل به ") + r.currencyUnit;
    const double sumTitleLeft = amountWidth + kColumnGap;
    const QFont sumTitleFont = smallerToFit(sumFont, {sumTitle}, w - sumTitleLeft);
    const QList<Cell> sum{cell(brokenLines(sumTitleFont, sumTitle, w - sumTitleLeft), sumTitleFont,
                               sumTitleLeft, w - sumTitleLeft, Qt::AlignRight),
                          cell({totalText}, sumFont, 0, amountWidth, Qt::AlignHCenter)};
    const Cell closing = across(r.closing, receiptFont("Tahoma", 7), Qt::AlignHCenter);
    pages.keep(kRuleGap + std::max(sum[0].height(), sum[1].height()) + kGap + closing.height());
    pages.rule();
    pages.line(sum);
    pages.line({closing});
    pages.finish();
    return Laid{pages.pages(), pages.top()};
}

// The receipt's band inside a layout area: as wide as the 70 mm receipt's,
// or the area where that is narrower.
QRectF bandIn(const QRectF &area)
{
    return QRectF(area.left(), area.top(), std::min(designWidth(), area.width()), area.height());
}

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
    // As long as its lines on 70 mm, and the margins a roll printer keeps
    // blank.
    const QRectF band(2 * kEdge, 2 * kEdge, designWidth(), std::numeric_limits<double>::max());
    const double length =
        reportToMm(layOut(m_receipt, total(), nullptr, band).bottom + kEdge) + kPrinterEdgeMm;
    setup.paperMm = QSizeF(kWidthMm, std::max(kShortestMm, std::ceil(length)));
    setup.continuous = true;
    setup.anyWidth = true;
    setup.sheetMm = QSizeF(); // on sheets, the printer's own paper
    setup.title = QStringLiteral("فاکتور %1").arg(m_receipt.factNum);
    setup.anyPaper = true;
    return setup;
}

double SalesReceiptReport::stripLengthMm(const QSizeF &paper, const QRectF &printable) const
{
    // Laid out on the strip's printable width, as render() lays it out; as
    // long as that and the printer's blank bottom edge.
    const QRectF area = QRectF(QPointF(0, 0), paper)
                            .marginsRemoved(QMarginsF(kEdge, kEdge, kEdge, kEdge))
                            .intersected(printable.adjusted(1, 1, -1, -1));
    QRectF band = bandIn(area);
    band.setHeight(std::numeric_limits<double>::max() / 2);
    const double bottom = layOut(m_receipt, total(), nullptr, band).bottom;
    const double blank = std::max(kEdge, paper.height() - printable.bottom() + 1);
    return std::max(kShortestMm, std::ceil(reportToMm(bottom + blank + kEdge)));
}

int SalesReceiptReport::render(PageCanvas &canvas)
{
    // The receipt's band inside what the printer prints: a printer's
    // margins move it and narrow it, never cut it.
    const QRectF area = canvas.layoutArea(QMarginsF(kEdge, kEdge, kEdge, kEdge));
    QRectF band = bandIn(area);
    if (layOut(m_receipt, total(), nullptr, band).pages == 1)
        return layOut(m_receipt, total(), &canvas, band).pages;
    // Over more than one page (of sheets): "page n of m" at the foot of
    // each, on a line the receipt's lines leave free.
    const QFont footerFont = receiptFont("Tahoma", 7);
    const double footerHeight = lineHeight(footerFont);
    band.setBottom(band.bottom() - footerHeight - kRuleGap);
    const int count = layOut(m_receipt, total(), nullptr, band).pages;
    const auto footer = [&](int page) {
        canvas.text(QRectF(band.left(), band.bottom() + kRuleGap, band.width(), footerHeight),
                    pageOfText(page, count), footerFont, Qt::AlignHCenter | Qt::AlignTop, Qt::RightToLeft,
                    false);
    };
    return layOut(m_receipt, total(), &canvas, band, footer).pages;
}

} // namespace korvalis
