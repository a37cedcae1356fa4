#include "platform/ui/pdftextlayer.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <set>
#include <stdexcept>

namespace korvalis {

namespace {

// Tokens of a bfrange/bfchar section: hex strings, '[' and ']'.
QList<QByteArray> sectionTokens(const QByteArray &body)
{
    QList<QByteArray> tokens;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '[' || c == ']') {
            tokens.append(QByteArray(1, c));
        } else if (c == '<') {
            const qsizetype end = body.indexOf('>', i);
            if (end < 0)
                break;
            tokens.append(body.mid(i + 1, end - i - 1));
            i = end;
        }
    }
    return tokens;
}

struct Section
{
    qsizetype start = 0; // where its count begins
    qsizetype end = 0;   // just after its closing keyword
    bool range = false;
    QByteArray body;
};

// Finds "<n> beginbfrange ... endbfrange" and "<n> beginbfchar ... endbfchar".
QList<Section> mapSections(const QByteArray &cmap)
{
    QList<Section> sections;
    qsizetype from = 0;
    while (true) {
        const qsizetype r = cmap.indexOf("beginbfrange", from);
        const qsizetype c = cmap.indexOf("beginbfchar", from);
        if (r < 0 && c < 0)
            break;
        Section s;
        s.range = r >= 0 && (c < 0 || r < c);
        const qsizetype kw = s.range ? r : c;
        const QByteArray open = s.range ? "beginbfrange" : "beginbfchar";
        const QByteArray close = s.range ? "endbfrange" : "endbfchar";
        const qsizetype bodyStart = kw + open.size();
        const qsizetype closeAt = cmap.indexOf(close, bodyStart);
        if (closeAt < 0)
            break;
        // The count before the keyword belongs to the section.
        qsizetype start = kw;
        while (start > 0 && (cmap[start - 1] == ' ' || cmap[start - 1] == '\n' || cmap[start - 1] == '\r'))
            --start;
        while (start > 0 && cmap[start - 1] >= '0' && cmap[start - 1] <= '9')
            --start;
        s.start = start;
        s.end = closeAt + close.size();
        s.body = cmap.mid(bodyStart, closeAt - bodyStart);
        sections.append(s);
        from = s.end;
    }
    return sections;
}

} // namespace

QByteArray mutedToUnicodeMap(const QByteArray &cmap)
{
    const QList<Section> sections = mapSections(cmap);
    if (sections.isEmpty())
        return cmap;
    std::set<uint> codes;
    for (const Section &s : sections) {
        const QList<QByteArray> t = sectionTokens(s.body);
        qsizetype i = 0;
        if (!s.range) {
            for (; i + 1 < t.size(); i += 2)
                codes.insert(t[i].toUInt(nullptr, 16));
            continue;
        }
        while (i + 2 < t.size()) {
            const uint lo = t[i].toUInt(nullptr, 16);
            const uint hi = std::min(t[i + 1].toUInt(nullptr, 16), lo + 0xFFFF);
            i += 2;
            for (uint g = lo; g <= hi; ++g)
                codes.insert(g);
            if (t[i] == "[") {
                while (i < t.size() && t[i] != "]")
                    ++i;
            }
            ++i; // past the destination or ']'
        }
    }
    QByteArray entries;
    int inSection = 0;
    QByteArray section;
    auto flush = [&] {
        if (inSection == 0)
            return;
        entries += QByteArray::number(inSection) + " beginbfchar\n" + section + "endbfchar\n";
        section.clear();
        inSection = 0;
    };
    for (const uint code : codes) {
        section += '<' + QByteArray::number(code, 16).rightJustified(4, '0').toUpper() + "> <>\n";
        if (++inSection == 100)
            flush();
    }
    flush();
    return cmap.left(sections.first().start) + entries +
           cmap.mid(sections.last().end).trimmed().prepend('\n');
}

namespace {

// Every uncompressed text map of the file muted; offsets in the
// cross-reference table moved to match.
QByteArray withMutedGlyphs(const QByteArray &pdf)
{
    static const QByteArray kCMapStart = "/CIDInit /ProcSet findresource begin";
    struct Edit
    {
        qsizetype pos;
        qsizetype oldLength;
        QByteArray replacement;
    };
    QList<Edit> edits;
    for (qsizetype at = pdf.indexOf(kCMapStart); at >= 0; at = pdf.indexOf(kCMapStart, at + 1)) {
        const qsizetype streamKw = pdf.lastIndexOf("stream", at);
        const qsizetype dictStart = pdf.lastIndexOf("<<", streamKw);
        if (streamKw < 0 || dictStart < 0)
            continue;
        const QByteArray dict = pdf.mid(dictStart, streamKw - dictStart);
        if (dict.contains("/Filter"))
            continue; // a compressed map is left as it is
        const qsizetype lengthKey = dict.indexOf("/Length");
        if (lengthKey < 0)
            continue;
        qsizetype numStart = lengthKey + 7;
        while (numStart < dict.size() && dict[numStart] == ' ')
            ++numStart;
        qsizetype numEnd = numStart;
        while (numEnd < dict.size() && dict[numEnd] >= '0' && dict[numEnd] <= '9')
            ++numEnd;
        // A length given by reference ("12 0 R") is not rewritten here.
        qsizetype after = numEnd;
        while (after < dict.size() && dict[after] == ' ')
            ++after;
        if (numEnd == numStart || (after < dict.size() && dict[after] >= '0' && dict[after] <= '9'))
            continue;
        const qsizetype length = dict.mid(numStart, numEnd - numStart).toLongLong();
        const qsizetype dataStart = at;
        if (dataStart + length > pdf.size())
            continue;
        const QByteArray cmap = pdf.mid(dataStart, length);
        const QByteArray muted = mutedToUnicodeMap(cmap);
        if (muted == cmap)
            continue;
        edits.append({dictStart + numStart, numEnd - numStart, QByteArray::number(muted.size())});
        edits.append({dataStart, length, muted});
    }
    if (edits.isEmpty())
        return pdf;

    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.pos < b.pos; });
    auto moved = [&edits](qsizetype oldPos) {
        qsizetype shift = 0;
        for (const Edit &e : edits) {
            if (e.pos < oldPos)
                shift += e.replacement.size() - e.oldLength;
        }
        return oldPos + shift;
    };

    const qsizetype startxrefAt = pdf.lastIndexOf("startxref");
    if (startxrefAt < 0)
        throw std::runtime_error("PDF text layer: the file has no cross-reference table");
    const qsizetype xrefAt = pdf.mid(startxrefAt + 9).trimmed().split('\n').value(0).trimmed().toLongLong();
    if (xrefAt <= 0 || xrefAt >= startxrefAt || !pdf.mid(xrefAt).startsWith("xref"))
        throw std::runtime_error("PDF text layer: the cross-reference table is not where the file says");

    QByteArray out;
    out.reserve(pdf.size() + 4096);
    qsizetype copied = 0;
    for (const Edit &e : edits) {
        out += pdf.mid(copied, e.pos - copied);
        out += e.replacement;
        copied = e.pos + e.oldLength;
    }
    out += pdf.mid(copied, xrefAt - copied);

    // The table: "xref", then subsections "<first> <count>" with entries of
    // "oooooooooo ggggg n" lines.
    const QList<QByteArray> lines = pdf.mid(xrefAt, startxrefAt - xrefAt).split('\n');
    QByteArray table;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QByteArray &raw = lines[k];
        if (k == lines.size() - 1 && raw.isEmpty())
            break;
        const QByteArray line = raw.trimmed();
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 3 && f[2] == "n" && f[0].size() == 10) {
            const qsizetype newOffset = moved(f[0].toLongLong());
            table += QByteArray::number(newOffset).rightJustified(10, '0') + ' ' + f[1] + " n \n";
        } else if (f.size() == 3 && f[2] == "f" && f[0].size() == 10) {
            table += line + " \n";
        } else {
            table += raw + '\n';
        }
    }
    out += table;
    if (!out.endsWith('\n'))
        out += '\n';
    out += "startxref\n" + QByteArray::number(moved(xrefAt)) + "\n%%EOF\n";
    return out;
}

// ---- the text layer -------------------------------------------------------------------

// One object of the file: its number and the text between "obj" and
// "endobj"; empty when the file has no such object.
QByteArray objectBody(const QByteArray &pdf, int number)
{
    const QByteArray head = '\n' + QByteArray::number(number) + " 0 obj";
    qsizetype at = pdf.lastIndexOf(head);
    if (at < 0)
        return {};
    at += head.size();
    const qsizetype end = pdf.indexOf("endobj", at);
    return end < 0 ? QByteArray() : pdf.mid(at, end - at).trimmed();
}

int referenceAfter(const QByteArray &dict, const QByteArray &key)
{
    static const QRegularExpression ref(QStringLiteral("^\\s*(\\d+)\\s+0\\s+R"));
    const qsizetype at = dict.indexOf(key);
    if (at < 0)
        return -1;
    const auto m = ref.match(QString::fromLatin1(dict.mid(at + key.size(), 40)));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QByteArray number(double v)
{
    return QByteArray::number(v, 'f', 3);
}

QByteArray hexCode(int code)
{
    return '<' + QByteArray::number(code, 16).rightJustified(2, '0').toUpper() + '>';
}

QByteArray hexUtf16(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return '<' + bytes.toHex().toUpper() + '>';
}

// The invisible fonts: each of up to 255 characters, code 1 onwards, every
// glyph empty and one unit wide; its text map gives the character.
struct LayerFont
{
    QList<QString> texts;
};

struct LayerWriter
{
    QByteArray out;
    QList<QPair<int, qsizetype>> offsets;
    int next = 0;

    int add(const QByteArray &body, int numberToUse = -1)
    {
        const int n = numberToUse >= 0 ? numberToUse : next++;
        offsets.append({n, out.size()});
        out += QByteArray::number(n) + " 0 obj\n" + body + "\nendobj\n";
        return n;
    }
    int addStream(const QByteArray &dict, const QByteArray &data)
    {
        return add("<<" + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
                   "\nendstream");
    }
};

} // namespace

QByteArray withTextLayer(const QByteArray &source, const QList<PdfPageText> &pages)
{
    const QByteArray pdf = withMutedGlyphs(source);

    const qsizetype startxrefAt = pdf.lastIndexOf("startxref");
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    if (startxrefAt < 0 || trailerAt < 0 || trailerAt > startxrefAt)
        throw std::runtime_error("PDF text layer: the file has no trailer");
    const QByteArray trailer = pdf.mid(trailerAt, startxrefAt - trailerAt);
    const qsizetype xrefAt = pdf.mid(startxrefAt + 9).trimmed().split('\n').value(0).trimmed().toLongLong();
    const int root = referenceAfter(trailer, "/Root");
    const int info = referenceAfter(trailer, "/Info");
    const qsizetype sizeAt = trailer.indexOf("/Size");
    const int size =
        sizeAt < 0 ? -1
                   : trailer.mid(sizeAt + 5, 20).trimmed().split(' ').value(0).split('\n').value(0).toInt();
    if (root < 0 || size <= 0 || xrefAt <= 0)
        throw std::runtime_error("PDF text layer: the trailer cannot be read");

    // The pages in order, from the page tree's root (the writer keeps one
    // level of pages).
    const int pagesObject = referenceAfter(objectBody(pdf, root), "/Pages");
    const QByteArray pageTree = objectBody(pdf, pagesObject);
    const qsizetype kidsAt = pageTree.indexOf("/Kids");
    const qsizetype kidsOpen = pageTree.indexOf('[', kidsAt);
    const qsizetype kidsClose = pageTree.indexOf(']', kidsOpen);
    if (kidsAt < 0 || kidsOpen < 0 || kidsClose < 0)
        throw std::runtime_error("PDF text layer: the page tree cannot be read");
    QList<int> pageObjects;
    static const QRegularExpression kid(QStringLiteral("(\\d+)\\s+0\\s+R"));
    for (const auto &m : kid.globalMatch(QString::fromLatin1(pageTree.mid(kidsOpen, kidsClose - kidsOpen))))
        pageObjects.append(m.captured(1).toInt());

    // The characters, in fonts of 255.
    QList<LayerFont> fonts;
    QHash<QString, QPair<int, int>> codeOf; // font, code
    for (const PdfPageText &page : pages) {
        for (const PdfTextChar &c : page) {
            if (c.text.isEmpty() || codeOf.contains(c.text))
                continue;
            if (fonts.isEmpty() || fonts.last().texts.size() == 255)
                fonts.append(LayerFont());
            fonts.last().texts.append(c.text);
            codeOf.insert(c.text, {int(fonts.size() - 1), int(fonts.last().texts.size())});
        }
    }
    if (fonts.isEmpty())
        return pdf;

    LayerWriter w;
    w.next = size;
    // The page's own drawing runs between these two, so that the layer
    // starts from the page's plain coordinates (points from the bottom left).
    const int save = w.addStream(QByteArray(), "q");
    const int restore = w.addStream(QByteArray(), "Q");
    QList<int> fontObjects;
    const int emptyGlyph = w.addStream(QByteArray(), "1000 0 0 0 0 0 d1");
    for (const LayerFont &f : std::as_const(fonts)) {
        QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                         "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
        for (qsizetype from = 0; from < f.texts.size(); from += 100) {
            const qsizetype count = std::min<qsizetype>(100, f.texts.size() - from);
            map += QByteArray::number(count) + " beginbfchar\n";
            for (qsizetype i = from; i < from + count; ++i)
                map += hexCode(int(i) + 1) + ' ' + hexUtf16(f.texts[i]) + '\n';
            map += "endbfchar\n";
        }
        map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
        const int toUnicode = w.addStream(QByteArray(), map);
        QByteArray widths;
        QByteArray names;
        for (qsizetype i = 0; i < f.texts.size(); ++i) {
            widths += "1000 ";
            names += "/g ";
        }
        fontObjects.append(w.add(
            "<< /Type /Font /Subtype /Type3 /FontBBox [0 -250 1000 750] /FontMatrix [0.001 0 0 0.001 0 0]"
            " /CharProcs << /g " +
            QByteArray::number(emptyGlyph) + " 0 R >> /Encoding << /Type /Encoding /Differences [1 " + names +
            "] >> /FirstChar 1 /LastChar " + QByteArray::number(f.texts.size()) + " /Widths [" + widths +
            "] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R /Resources << >> >>"));
    }
    QByteArray fontEntries;
    for (qsizetype i = 0; i < fontObjects.size(); ++i)
        fontEntries += " /KvText" + QByteArray::number(i) + ' ' + QByteArray::number(fontObjects[i]) + " 0 R";

    for (qsizetype p = 0; p < pageObjects.size() && p < pages.size(); ++p) {
        if (pages[p].isEmpty())
            continue;
        const int pageNumber = pageObjects[p];
        QByteArray page = objectBody(pdf, pageNumber);
        static const QRegularExpression box(
            QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)"));
        const auto media = box.match(QString::fromLatin1(page));
        const int contents = referenceAfter(page, "/Contents");
        const int resources = referenceAfter(page, "/Resources");
        if (!media.hasMatch() || contents < 0 || resources < 0)
            throw std::runtime_error("PDF text layer: a page cannot be read");
        const double top = media.captured(4).toDouble();

        // Each character in the invisible rendering mode, its glyph stretched
        // over its box.
        QByteArray text = "BT\n3 Tr\n";
        int font = -1;
        for (const PdfTextChar &c : pages[p]) {
            const auto code = codeOf.value(c.text, {-1, 0});
            if (code.first < 0)
                continue;
            if (code.first != font) {
                font = code.first;
                text += "/KvText" + QByteArray::number(font) + " 1 Tf\n";
            }
            // The glyph's height is the font's em, as a text of that size.
            const double h = std::max(0.01, c.box.height());
            const double wd = std::max(0.01, c.box.width());
            text += number(wd) + " 0 0 " + number(h) + ' ' + number(c.box.left()) + ' ' +
                    number(top - c.baseline) + " Tm " + hexCode(code.second) + " Tj\n";
        }
        text += "ET";
        const int layer = w.addStream(QByteArray(), text);

        QByteArray res = objectBody(pdf, resources);
        const qsizetype fontDict = res.indexOf("/Font");
        if (fontDict >= 0) {
            const qsizetype open = res.indexOf("<<", fontDict);
            if (open < 0)
                throw std::runtime_error("PDF text layer: a page's fonts cannot be read");
            res.insert(open + 2, fontEntries + ' ');
        } else {
            const qsizetype open = res.indexOf("<<");
            if (open < 0)
                throw std::runtime_error("PDF text layer: a page's resources cannot be read");
            res.insert(open + 2, " /Font <<" + fontEntries + " >> ");
        }
        w.add(res, resources);
        const QByteArray oldContents = "/Contents " + QByteArray::number(contents) + " 0 R";
        page.replace(oldContents, "/Contents [" + QByteArray::number(save) + " 0 R " +
                                      QByteArray::number(contents) + " 0 R " + QByteArray::number(restore) +
                                      " 0 R " + QByteArray::number(layer) + " 0 R]");
        w.add(page, pageNumber);
    }

    // An update at the end of the file: the new objects, the pages and
    // resources written anew, their table and a trailer pointing back.
    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    const qsizetype base = out.size();
    out += w.out;
    const qsizetype table = out.size();
    out += "xref\n";
    for (const auto &[n, offset] : std::as_const(w.offsets))
        out += QByteArray::number(n) + " 1\n" + QByteArray::number(base + offset).rightJustified(10, '0') +
               " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(w.next) + " /Root " + QByteArray::number(root) + " 0 R";
    if (info >= 0)
        out += " /Info " + QByteArray::number(info) + " 0 R";
    out +=
        " /Prev " + QByteArray::number(xrefAt) + " >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return out;
}

void addPdfTextLayer(const QString &fileName, const QList<PdfPageText> &pages)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read the PDF file " + fileName.toStdString() + ": " +
                                 in.errorString().toStdString());
    const QByteArray pdf = in.readAll();
    in.close();
    const QByteArray fixed = withTextLayer(pdf, pages);
    if (fixed == pdf)
        return;
    QSaveFile outFile(fileName);
    if (!outFile.open(QIODevice::WriteOnly) || outFile.write(fixed) != fixed.size() || !outFile.commit())
        throw std::runtime_error("Cannot write the PDF file " + fileName.toStdString() + ": " +
                                 outFile.errorString().toStdString());
}

void addPdfTextLayer(const QPrinter &printer, const QList<PdfPageText> &pages)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        addPdfTextLayer(printer.outputFileName(), pages);
}

} // namespace korvalis
