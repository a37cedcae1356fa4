#pragma once

#include <QByteArray>
#include <QList>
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
// So the glyphs Qt writes are muted (their text maps give each a space: an
// empty destination some readers turn into U+FFFD, and a space is what every
// reader drops between words) and each
// page gets a text layer of its own: every character drawn, as typed, in
// invisible text at the place where its glyph stands. What is printed does
// not change; readers and searches find the characters that were drawn.
//
// The layer keeps each drawn line's characters in typed order, and ends each
// with a space, so that no reader runs two drawn texts into one word. Readers
// that take the file's order (text extractors that read the content as it
// is stored) read Persian words as typed; readers that put a line together
// from the characters' places (and read a right-to-left string back to
// front, as they must with the drawing order of glyphs) find each
// character where it stands, as every right-to-left letter is a string of
// its own. Figures and Latin words are whole strings.

// One character (or a pair of surrogates) where it was drawn: its left and
// right edges in points from the page's left edge.
struct PdfTextChar
{
    QString text;
    double left = 0;
    double right = 0;
};

// One drawn line: its characters in typed order, its baseline in points
// from the page's top and the size of its font in points.
struct PdfTextLine
{
    QList<PdfTextChar> chars;
    double baseline = 0;
    double em = 0;
};
using PdfPageText = QList<PdfTextLine>;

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

// One text map (ToUnicode CMap) with every code it maps mapped to a space,
// and every code up to `lastCode` too (the font's last glyph: a glyph Qt
// reaches only through the font's shaping, as Nazli's and Noto Naskh's
// isolated lam-alef, has no text of its own in the map, and one past the
// highest code mapped would read as U+FFFD); exposed for tests.
QByteArray mutedToUnicodeMap(const QByteArray &cmap, int lastCode = -1);

} // namespace korvalis
