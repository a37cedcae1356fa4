#pragma once

#include <QByteArray>
#include <QString>

class QPrinter;

namespace korvalis {

// Persian and Arabic letters are drawn in their joined shapes (initial,
// medial, final, ligatures). The PDF writer names each drawn shape by the
// first character the font maps to it, which for a joined shape is its
// "presentation form" (U+FB50-U+FDFF, U+FE70-U+FEFF): a reader that copies or
// searches the text then finds "ﺷﺮح" where "شرح" was typed.
//
// These functions rewrite the text maps (ToUnicode CMaps) of such a PDF so that
// every presentation form reads as the letters it shows (its compatibility
// decomposition: U+FEB7 -> U+0634, U+FEFB -> U+0644 U+0627). Nothing that is
// drawn changes; only what a reader extracts.

// The rewritten file contents; `pdf` unchanged when it holds no such map.
// Throws std::runtime_error when the file's cross-reference table cannot be
// followed.
QByteArray withLogicalTextLayer(const QByteArray &pdf);

// Rewrites the file in place (through a temporary file renamed over it).
// Throws std::runtime_error naming the file when it cannot be read or written.
void fixPdfTextLayer(const QString &fileName);

// After a document printed to a printer set to write a PDF file (the print
// dialog's "print to file"): rewrites that file as above. Does nothing for a
// real printer.
void fixPdfTextLayer(const QPrinter &printer);

// One CMap stream's text with its presentation forms replaced; exposed for
// tests.
QByteArray logicalToUnicodeMap(const QByteArray &cmap);

} // namespace korvalis
