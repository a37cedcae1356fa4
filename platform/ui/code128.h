#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

namespace korvalis {

class PageCanvas;

// Code 128 symbols, encoded by zint and drawn by the page layer (labels) or
// as an image (the live barcode beside a barcode edit). Every symbol of the
// suite is drawn at X-dimension 10, taken as 10 mil: one module 0.254 mm.
constexpr double kCode128ModuleMm = 0.254;
// Quiet zone on each side of the bars, in modules.
constexpr int kCode128QuietModules = 10;

struct Code128Symbol
{
    struct Bar
    {
        int first = 0; // first module of the bar, from the symbol's left edge
        int width = 0; // modules
    };
    QString text;
    int modules = 0; // width of the bars, without the quiet zones
    QList<Bar> bars;
    QString error; // why the text cannot be encoded (empty when it can)
    bool isValid() const { return error.isEmpty() && modules > 0; }
};

// Encodes `text` (Latin-1 characters only; an empty text or any other
// character gives a symbol with its error set).
Code128Symbol encodeCode128(const QString &text);

// Draws the bars of `symbol` filling `bars` vertically, `moduleWidth` report
// units per module, centred horizontally in `bars`, and its text centred below
// in `font` inside `box` (the bars take the box's height less the text's).
// Returns false (drawing nothing) for an invalid symbol.
bool drawCode128(PageCanvas &canvas, const Code128Symbol &symbol, const QRectF &box, double moduleWidth,
                 const QFont &font);

// The monospaced font of a symbol's text on labels (DejaVu Sans Mono, bold).
QFont code128TextFont(qreal pointSize = 9);

// The symbol of `text` as an image `height` pixels high with `moduleWidth`
// pixels per module, quiet zones and the text below included; a white image
// of the quiet zones alone when the text cannot be encoded.
QImage code128Image(const QString &text, int height, int moduleWidth = 1);

} // namespace korvalis
