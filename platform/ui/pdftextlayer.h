#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

class QPrinter;

namespace korvalis {

// The text a reader finds in the PDFs the suite writes.
//
// Qt's PDF writer names each drawn glyph by the first character the font
// maps to it: a joined Persian letter reads as its presentation form, a
// glyph shared by two letters (kaf and keheh, Arabic and Persian yeh) as
// one of them whichever was typed, the lam-alef ligature comes back with
// its letters swapped, and a glyph the font reaches only through its
// shaping rules (Noto Naskh's lam-alef) reads as nothing. A search for a
// typed word then misses it.
//
// So the glyphs Qt writes are muted (their text maps give no text) and each
// page gets a text layer of its own: every character drawn, as typed, in
// invisible text at the place where its glyph stands. What is printed does
// not change; readers and searches find the characters that were drawn.

// One character (or a pair of surrogates) where it was drawn: its box in
// points from the page's top-left corner, and its baseline.
struct PdfTextChar
{
    QString text;
    QRectF box;
    double baseline = 0;
};
using PdfPageText = QList<PdfTextChar>;

// The file with Qt's glyphs muted and a text layer for every page (pages
// beyond `pages` get none). Throws std::runtime_error when the file's
// structure cannot be followed.
QByteArray withTextLayer(const QByteArray &pdf, const QList<PdfPageText> &pages);

// Rewrites the file in place (through a temporary file renamed over it).
// Throws std::runtime_error naming the file when it cannot be read or written.
void addPdfTextLayer(const QString &fileName, const QList<PdfPageText> &pages);

// After a document printed to a printer set to write a PDF file (the print
// dialog's "print to file"): rewrites that file as above. Does nothing for a
// real printer.
void addPdfTextLayer(const QPrinter &printer, const QList<PdfPageText> &pages);

// One text map (ToUnicode CMap) with every code it maps mapped to no text;
// exposed for tests.
QByteArray mutedToUnicodeMap(const QByteArray &cmap);

} // namespace korvalis
