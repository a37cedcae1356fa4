#include "platform/ui/pdftextlayer.h"

#include <QFile>
#include <QList>
#include <QPrinter>
#include <QSaveFile>
#include <algorithm>
#include <map>
#include <stdexcept>

namespace korvalis {

namespace {

bool isPresentationForm(char16_t c)
{
    return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// The letters a presentation form shows; other characters stay as they are.
QString logicalText(const QString &mapped)
{
    QString out;
    for (const QChar c : mapped) {
        if (!isPresentationForm(c.unicode())) {
            out.append(c);
            continue;
        }
        const QString d = c.decomposition();
        switch (c.decompositionTag()) {
        case QChar::Initial:
        case QChar::Medial:
        case QChar::Final:
        case QChar::Isolated:
        case QChar::Compat:
            if (!d.isEmpty()) {
                // The isolated vowel marks decompose to a space and the mark;
                // the mark alone is what was typed.
                for (const QChar dc : d) {
                    if (dc != u' ')
                        out.append(dc);
                }
                break;
            }
            out.append(c);
            break;
        default:
            out.append(c);
            break;
        }
    }
    return out;
}

QString fromHexUtf16(const QByteArray &hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    QString s;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        s.append(QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1]))));
    return s;
}

QByteArray toHexUtf16(const QString &s)
{
    QByteArray out;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        out.append(char(u >> 8));
        out.append(char(u & 0xFF));
    }
    return out.toHex().toUpper();
}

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

QByteArray logicalToUnicodeMap(const QByteArray &cmap)
{
    const QList<Section> sections = mapSections(cmap);
    if (sections.isEmpty())
        return cmap;
    std::map<uint, QString> glyphText;
    for (const Section &s : sections) {
        const QList<QByteArray> t = sectionTokens(s.body);
        qsizetype i = 0;
        if (!s.range) {
            for (; i + 1 < t.size(); i += 2)
                glyphText[t[i].toUInt(nullptr, 16)] = fromHexUtf16(t[i + 1]);
            continue;
        }
        while (i + 2 < t.size()) {
            const uint lo = t[i].toUInt(nullptr, 16);
            const uint hi = t[i + 1].toUInt(nullptr, 16);
            i += 2;
            if (t[i] == "[") {
                ++i;
                for (uint g = lo; i < t.size() && t[i] != "]"; ++g, ++i)
                    glyphText[g] = fromHexUtf16(t[i]);
                ++i; // past ']'
            } else {
                QString base = fromHexUtf16(t[i]);
                ++i;
                for (uint g = lo; g <= hi && !base.isEmpty(); ++g) {
                    glyphText[g] = base;
                    base.back() = QChar(char16_t(base.back().unicode() + 1));
                }
            }
        }
    }
    bool changes = false;
    for (auto &[glyph, text] : glyphText) {
        const QString logical = logicalText(text);
        if (logical != text) {
            text = logical;
            changes = true;
        }
    }
    if (!changes)
        return cmap;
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
    for (const auto &[glyph, text] : glyphText) {
        section += '<' + QByteArray::number(glyph, 16).rightJustified(4, '0').toUpper() + "> <" +
                   toHexUtf16(text) + ">\n";
        if (++inSection == 100)
            flush();
    }
    flush();
    return cmap.left(sections.first().start) + entries +
           cmap.mid(sections.last().end).trimmed().prepend('\n');
}

QByteArray withLogicalTextLayer(const QByteArray &pdf)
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
        const QByteArray logical = logicalToUnicodeMap(cmap);
        if (logical == cmap)
            continue;
        edits.append({dictStart + numStart, numEnd - numStart, QByteArray::number(logical.size())});
        edits.append({dataStart, length, logical});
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

void fixPdfTextLayer(const QString &fileName)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read the PDF file " + fileName.toStdString() + ": " +
                                 in.errorString().toStdString());
    const QByteArray pdf = in.readAll();
    in.close();
    const QByteArray fixed = withLogicalTextLayer(pdf);
    if (fixed == pdf)
        return;
    QSaveFile outFile(fileName);
    if (!outFile.open(QIODevice::WriteOnly) || outFile.write(fixed) != fixed.size() || !outFile.commit())
        throw std::runtime_error("Cannot write the PDF file " + fileName.toStdString() + ": " +
                                 outFile.errorString().toStdString());
}

void fixPdfTextLayer(const QPrinter &printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        fixPdfTextLayer(printer.outputFileName());
}

} // namespace korvalis
