#pragma once

// The band models of the printed invoice, without widgets: every element of
// a layout (a text, a data-bound text, the logo) with its name, band, box,
// font and alignment, and the arithmetic that scales the custom-width strip
// and arranges its bands.
//
// Three layouts: the A4/roll invoice, the A5 invoice and the custom-width
// strip, 284 report units (75.14 mm) wide at scale 1, which is scaled to the
// width of the paper: scale = (width - 16) / 75.

#include <QFont>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace korvalis {

enum class InvoiceLayoutKind
{
    A4Roll,
    A5,
    Custom
};

// The bands of a layout, top to bottom.
enum class InvoiceBand
{
    Title,
    ColumnTitles,
    Row,
    RowDescription, // the custom strip's line under a row
    Summary
};

struct BandElement
{
    QString name; // "QRLabel16", "QRDBText4", "QRImage2"
    InvoiceBand band = InvoiceBand::Title;
    QString text;      // a label's caption
    QString dataField; // a data-bound text's field; empty for a label
    QRect rect;        // report units; x from the band's left edge, y from its top
    QString family;    // the design name of the font ("Lotus", "Titr")
    int pointSize = 8;
    bool bold = false;
    bool italic = false;
    Qt::Alignment alignment = Qt::AlignRight;
    bool framed = false; // a box around the element
    bool wrap = false;   // breaks into lines at its width
    bool image = false;  // the logo
    bool visible = true; // false: left out of the layout (not merely white)
    bool white = false;  // printed in white: keeps its place, does not show

    bool isData() const { return !dataField.isEmpty(); }
    QFont font() const; // the mapped font, at least 1 pt
};

// The design of a layout: every element at scale 1.
QList<BandElement> invoiceDesign(InvoiceLayoutKind kind);

// The element of that name; null when there is none.
BandElement *findElement(QList<BandElement> &elements, const QString &name);
const BandElement *findElement(const QList<BandElement> &elements, const QString &name);

namespace invoicescale {

// The design width of the custom strip, in report units (75.14 mm), and its
// distance from the paper's left edge and its right margin at scale 1.
constexpr int kStripWidth = 284;
constexpr double kLeftMarginMm = 8;
constexpr double kRightMarginMm = 127;

// (widthMm - 16) / 75, rounded to three decimals, halves to even:
// 210 -> 2.587, 80 -> 0.853, 91 -> 1, 40 -> 0.32.
double scaleForWidth(int widthMm);
// trunc(scale × length).
int scaledLength(int length, double scale);
// size - trunc(2 / scale) below 1, size + trunc(1.5 × scale) above 1.
int scaledFontSize(int size, double scale);
// The logo: trunc(scale × size × 2/3) above 1.5, trunc(scale × size × 3/2)
// below 1, unchanged from 1 to 1.5.
QSize scaledLogoSize(QSize size, double scale);
// The page's right margin: right + W - scale × W, W the strip's width in mm.
double rightMarginMm(double scale);

// Scales every element of the strip except "ads": Left and Width by trunc,
// fonts as above, the logo's left and size. Nothing changes at scale 1.
void scaleElements(QList<BandElement> &elements, double scale);

} // namespace invoicescale

} // namespace korvalis
