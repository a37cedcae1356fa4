/*
 * Draws the closing statements onto a PageCanvas, laid out top to bottom from a running `top` that
 * the local lambdas share: `centred` writes a full-width line, `boxes` splits the width into cells
 * from the right, `cell` writes inside one of them, and `take` starts a new page when the next
 * piece would pass the footer. The page count is fetched before drawing because every page's
 * footer prints it. `m_shaded` is reset on each render and counts the silver cells of the
 * profit-and-loss bands.
 */
#include "client/print/closingreports.h"

#include "platform/ui/fonts.h"

#include <QImage>

namespace korvalis {

namespace {

// Margin on every side, in millimetres; mmToReport turns it into report units.
constexpr double kClosingMarginMm = 10;

QFont lotus(double size, bool bold = false)
{
    QFont f = mappedFont(QStringLiteral("Lotus"), size);
    f.setBold(bold);
    return f;
}

QFont titr(double size)
{
    return mappedFont(QStringLiteral("Titr"), size);
}

double heightOf(const QFont &f)
{
    // A font's line height: the measured height of a sample text plus 6 units of room.
    return reportTextSize(f, QStringLiteral("گج1")).height() + 6;
}

} // namespace

PageSetup TarazNamehReport::pageSetup() const
{
    PageSetup s;
    s.title = m_print.balanceSheet ? QStringLiteral("ترازنامه") : QStringLiteral("صورتحساب سود و زيان");
    return s;
}

int TarazNamehReport::render(PageCanvas &canvas)
{
    // Laid out on the paper the printer has, inside what it prints.
    const double margin = mmToReport(kClosingMarginMm);
    const QRectF area = canvas.layoutArea(QMarginsF(margin, margin, margin, margin));
    const QFont plain = lotus(10), bold = lotus(10, true), small = lotus(8);
    const double line = heightOf(plain);
    // "page n of m" stands below the last line room of every page.
    const double footer = heightOf(small);
    const double left = area.left(), right = area.right(), bottom = area.bottom() - footer;
    const double width = right - left;
    // Needed before anything is drawn, since each footer prints "n of m".
    const int count = pageCountOn(*this, canvas);
    // Reset so that shadedCells() reports only this render.
    m_shaded = 0;
    int pages = 1;
    double top = area.top();
    const auto pageNumber = [&] {
        canvas.text(QRectF(left, bottom, width, footer), pageOfText(pages, count), small,
                    Qt::AlignHCenter | Qt::AlignVCenter, Qt::RightToLeft, false);
    };

    const auto centred = [&](const QString &text, const QFont &font) {
        const double h = heightOf(font);
        canvas.text(QRectF(left, top, width, h), text, font, Qt::AlignHCenter | Qt::AlignVCenter,
                    Qt::RightToLeft, false);
        top += h;
    };
    // Cells of a band: boxes from the right, each a share of the width.
    const auto boxes = [&](const QList<double> &shares) {
        QList<QRectF> out;
        // Example: shares {3, 2, 3, 2} over a width of 500 give boxes of 150, 100, 150 and 100,
        // the first ending at `right`; the boxes carry y 0, and `cell` places them at the current
        // `top`.
        double total = 0, x = right;
        for (double s : shares)
            total += s;
        for (double s : shares) {
            const double w = width * s / total;
            out << QRectF(x - w, 0, w, line);
            x -= w;
        }
        return out;
    };
    const auto cell = [&](const QRectF &box, const QString &text, const QFont &font, Qt::Alignment align) {
        // Text is kept 8 units inside each side of its box.
        canvas.text(QRectF(box.left() + 8, top, box.width() - 16, line), text, font, align | Qt::AlignVCenter,
                    Qt::RightToLeft, false);
    };
    // A piece that fits above `bottom` is left alone; otherwise the current page gets its number,
    // a new page begins, and `top` returns to the area's top.
    const auto take = [&](double h) {
        if (top + h <= bottom)
            return;
        pageNumber();
        canvas.newPage();
        ++pages;
        top = area.top();
    };
    QImage silver(1, 1, QImage::Format_RGB32);
    silver.fill(QColor(0xC0, 0xC0, 0xC0));

    if (m_print.balanceSheet) {
        centred(QStringLiteral("ترازنامه"), titr(16));
        centred(QStringLiteral("به تاريخ ") + m_print.toDate, bold);
        centred(m_print.businessName, bold);
        top += 6;
        const QList<QRectF> b = boxes({3, 2, 3, 2});
        // Since boxes run from the right, assets span the two rightmost cells and liabilities the
        // two on their left.
        const QRectF assets = b[0].united(b[1]), liabilities = b[2].united(b[3]);
        cell(assets, QStringLiteral("دارائي ها"), titr(11), Qt::AlignHCenter);
        cell(liabilities, QStringLiteral("بدهي و سرمايه"), titr(11), Qt::AlignHCenter);
        top += line;
        canvas.line(QPointF(left, top), QPointF(right, top));
        for (int c = 0; c < 4; ++c)
            cell(b[c], c % 2 == 0 ? QStringLiteral("عنوان") : QStringLiteral("مبلغ"), bold, Qt::AlignHCenter);
        top += line;
        canvas.line(QPointF(left, top), QPointF(right, top));
        for (const QStringList &row : std::as_const(m_print.sides)) {
            take(line);
            for (int side = 0; side < 2; ++side) {
                // A side whose title is exactly "جمع" prints both its title and amount in Titr 10.
                const bool total = row.value(side * 2) == QStringLiteral("جمع");
                const QFont f = total ? titr(10) : plain;
                cell(b[side * 2], row.value(side * 2), f, Qt::AlignRight);
                cell(b[side * 2 + 1], row.value(side * 2 + 1), f, Qt::AlignLeft);
            }
            top += line;
        }
        canvas.line(QPointF(left, top), QPointF(right, top));
        // The rule between the two sides starts three line heights below the area's top and runs
        // down to the last row drawn.
        canvas.line(QPointF(b[1].left(), area.top() + line * 3), QPointF(b[1].left(), top));
    } else {
        const QList<QRectF> b = boxes({5, 2, 2});
        const auto band = [&](const QString &title, const QList<QStringList> &rows) {
            // Asks for about three lines of room, so that a band's heading starts on the same page
            // as at least some of what follows it.
            take(line * 3);
            centred(title, titr(12));
            centred(m_print.businessName, bold);
            canvas.line(QPointF(left, top), QPointF(right, top));
            for (const QStringList &row : rows) {
                take(line);
                for (int c = 0; c < 3; ++c) {
                    // Only the amount and subtotal columns (1 and 2) are shaded when empty; the
                    // title column never is.
                    if (c > 0 && row.value(c).isEmpty()) {
                        canvas.image(QRectF(b[c].left(), top, b[c].width(), line), silver);
                        ++m_shaded;
                    }
                    cell(b[c], row.value(c), plain, c == 0 ? Qt::AlignRight : Qt::AlignLeft);
                }
                canvas.line(QPointF(left, top + line), QPointF(right, top + line));
                top += line;
            }
            // Leaves one blank line after each band.
            top += line;
        };
        band(QStringLiteral("بهاي تمام شده کالاي فروش رفته"), m_print.goodsSold);
        band(m_print.rangeTitle, m_print.operating);
    }
    // Makes sure the date line fits above the footer on the current page.
    take(line);
    top += 6;
    canvas.text(QRectF(left, top, width, line),
                m_print.workingDate + QStringLiteral("   ") + m_print.printTime, lotus(8),
                Qt::AlignLeft | Qt::AlignVCenter, Qt::RightToLeft, false);
    // The last page's number; earlier pages get theirs inside `take`.
    pageNumber();
    return pages;
}

} // namespace korvalis
