/*
 * Turns a text into Code 128 bars with zint and draws them on a report canvas or into a QImage.
 * encodeCode128 is the shared first step: it checks the text, has zint lay out a vector symbol
 * with no quiet zone, border or text, and turns zint's rectangles into module positions sorted
 * left to right. drawCode128 and code128Image then scale those modules by a module width, and only
 * the image adds quiet zones. An invalid symbol makes drawCode128 return false and gives a white
 * image.
 */
#include "platform/ui/code128.h"

#include "platform/ui/reportpage.h"

#include <QPainter>
#include <cmath>
#include <zint.h>

namespace korvalis {

Code128Symbol encodeCode128(const QString &text)
{
    Code128Symbol symbol;
    symbol.text = text;
    if (text.isEmpty()) {
        symbol.error = QStringLiteral("empty text");
        return symbol;
    }
    // Characters below a space or above 0xFF are refused before zint runs, so the later toLatin1
    // keeps each character as one byte.
    for (const QChar c : text) {
        if (c.unicode() > 0xFF || c.unicode() < 0x20) {
            symbol.error = QStringLiteral("character outside Code 128: ") + c;
            return symbol;
        }
    }
    zint_symbol *z = ZBarcode_Create();
    if (!z) {
        symbol.error = QStringLiteral("out of memory");
        return symbol;
    }
    z->symbology = BARCODE_CODE128;
    z->input_mode = DATA_MODE;
    z->show_hrt = 0;
    z->whitespace_width = 0;
    z->border_width = 0;
    z->scale = 1.0f;
    const QByteArray data = text.toLatin1();
    int rc = ZBarcode_Encode(z, reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
    // zint results below ZINT_ERROR are warnings; only then is the vector laid out.
    if (rc < ZINT_ERROR)
        rc = ZBarcode_Buffer_Vector(z, 0);
    if (rc >= ZINT_ERROR || !z->vector || z->width <= 0) {
        symbol.error = QString::fromLatin1(z->errtxt);
        if (symbol.error.isEmpty())
            symbol.error = QStringLiteral("cannot encode");
        ZBarcode_Delete(z);
        return symbol;
    }
    symbol.modules = z->width;
    // The vector is measured in its own units; its width covers exactly the
    // symbol's modules (no quiet zone, no border, no text).
    const double unit = double(z->vector->width) / double(z->width);
    for (const zint_vector_rect *r = z->vector->rectangles; r; r = r->next) {
        Code128Symbol::Bar bar;
        bar.first = int(std::lround(r->x / unit));
        bar.width = int(std::lround(r->width / unit));
        // Rounding can give a width of 0; such a rectangle is dropped.
        if (bar.width > 0)
            symbol.bars.append(bar);
    }
    ZBarcode_Delete(z);
    // Sorting by first module puts the bars left to right whatever order zint's list had.
    std::sort(symbol.bars.begin(), symbol.bars.end(),
              [](const Code128Symbol::Bar &a, const Code128Symbol::Bar &b) { return a.first < b.first; });
    return symbol;
}

QFont code128TextFont(qreal pointSize)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSizeF(pointSize);
    font.setBold(true);
    font.setStyleHint(QFont::Monospace);
    return font;
}

bool drawCode128(PageCanvas &canvas, const Code128Symbol &symbol, const QRectF &box, double moduleWidth,
                 const QFont &font)
{
    if (!symbol.isValid() || moduleWidth <= 0)
        return false;
    const double textHeight = reportTextSize(font, symbol.text).height();
    const double barsHeight = box.height() - textHeight;
    // The bars get the box's height less the text's; a box no taller than the text draws nothing.
    if (barsHeight <= 0)
        return false;
    const double left = box.x() + (box.width() - symbol.modules * moduleWidth) / 2;
    for (const Code128Symbol::Bar &bar : symbol.bars)
        canvas.fillRect(QRectF(left + bar.first * moduleWidth, box.y(), bar.width * moduleWidth, barsHeight));
    canvas.text(QRectF(box.x(), box.y() + barsHeight, box.width(), textHeight), symbol.text, font,
                Qt::AlignHCenter | Qt::AlignTop, Qt::LeftToRight, false);
    return true;
}

QImage code128Image(const QString &text, int height, int moduleWidth)
{
    const Code128Symbol symbol = encodeCode128(text);
    const int quiet = kCode128QuietModules * moduleWidth;
    // Example: 40 modules at moduleWidth 2 give quiet 20 and width 2*20 + 80 = 120; an invalid
    // symbol has 0 modules, so only the quiet zones remain.
    const int width = 2 * quiet + symbol.modules * moduleWidth;
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!symbol.isValid())
        return image;
    QPainter painter(&image);
    QFont font = code128TextFont(8);
    painter.setFont(font);
    const int textHeight = painter.fontMetrics().height();
    // At least one pixel row of bars, even when the height is below the text's.
    const int barsHeight = std::max(height - textHeight, 1);
    for (const Code128Symbol::Bar &bar : symbol.bars)
        painter.fillRect(quiet + bar.first * moduleWidth, 0, bar.width * moduleWidth, barsHeight, Qt::black);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, barsHeight, width, textHeight), Qt::AlignHCenter | Qt::AlignTop, text);
    return image;
}

} // namespace korvalis
