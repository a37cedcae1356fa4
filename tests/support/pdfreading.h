#pragma once

// Reading a printed PDF back as its readers do: poppler's pdftotext (pages,
// words with their boxes, each page's text), MuPDF's mutool and pdfminer's
// pdf2txt (the whole text), and a page drawn in grey by pdftoppm, to look
// for ink.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace testing {

// A text as the PDF's text layer gives it back: the fonts draw Arabic and
// Persian yeh and kaf with one glyph, so both read as one letter here;
// direction marks and line breaks are dropped.
inline QString comparable(QString text)
{
    text.replace(QChar(0x06CC), QChar(0x064A)).replace(QChar(0x06A9), QChar(0x0643));
    static const QRegularExpression marks(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]"));
    text.remove(marks);
    return text.simplified();
}

// What a program prints on its standard output for `arguments`.
inline QString outputOf(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One page of a PDF as pdftotext reads it: its size in points, its words
// with their boxes (points from the top left), and its text.
struct PdfPage
{
    QSizeF size;
    QList<QPair<QRectF, QString>> words;
    QString text;
};

inline QList<PdfPage> pdfPages(const QString &file)
{
    const QString html =
        outputOf(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re"));
    QList<PdfPage> pages;
    for (const auto &m : tag.globalMatch(html)) {
        if (!m.captured(1).isEmpty()) {
            pages.append(PdfPage{QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}, {}});
        } else if (!pages.isEmpty()) {
            pages.last().words.append({QRectF(QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()),
                                              QPointF(m.captured(5).toDouble(), m.captured(6).toDouble())),
                                       m.captured(7)});
        }
    }
    for (int i = 0; i < pages.size(); ++i)
        pages[i].text = comparable(outputOf(
            QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(i + 1), QStringLiteral("-l"),
                                          QString::number(i + 1), file, QStringLiteral("-")}));
    return pages;
}

// Page `page` (from 1) drawn in grey at `dpi` dots to the inch; a null
// image when pdftoppm fails.
inline QImage pdfPageImage(const QString &file, int page, int dpi)
{
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), QStringLiteral("-singlefile"), file, stem});
    p.waitForFinished(60000);
    return QImage(stem + QStringLiteral(".pgm"));
}

// How many pixels of a page drawn by pdfPageImage() carry ink outside
// `area` (points from the top left): darker than near-white, a pixel's
// width of slack all round.
inline int inkOutside(const QImage &page, const QRectF &area, int dpi)
{
    const double scale = dpi / 72.0;
    const QRectF inside(area.left() * scale - 1, area.top() * scale - 1, area.width() * scale + 2,
                        area.height() * scale + 2);
    int ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (!inside.contains(QPointF(x + 0.5, y + 0.5)) && qGray(page.pixel(x, y)) < 240)
                ++ink;
    return ink;
}

inline bool havePdfReaders()
{
    for (const char *tool : {"pdftotext", "pdftoppm", "mutool", "pdf2txt"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

} // namespace testing
