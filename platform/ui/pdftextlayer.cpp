#include "platform/ui/pdftextlayer.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <numeric>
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

QByteArray mutedToUnicodeMap(const QByteArray &cmap, int lastCode)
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
    // A code shown but left out of the map reads as U+FFFD in some readers:
    // every code up to the highest, and up to the font's last glyph, is
    // mapped.
    const qint64 highest = std::max<qint64>(codes.empty() ? -1 : qint64(*codes.rbegin()), lastCode);
    for (qint64 g = 0; g <= highest; ++g)
        codes.insert(uint(g));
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
        section += '<' + QByteArray::number(code, 16).rightJustified(4, '0').toUpper() + "> <0020>\n";
        if (++inSection == 100)
            flush();
    }
    flush();
    return cmap.left(sections.first().start) + entries +
           cmap.mid(sections.last().end).trimmed().prepend('\n');
}

namespace {

// The last code of a CID font's widths (/W [first [w w ...] first last w
// ...]): the subset's last glyph; -1 when the font has none.
int lastWidthCode(const QByteArray &font)
{
    const qsizetype key = font.indexOf("/W");
    qsizetype i = key < 0 ? -1 : font.indexOf('[', key);
    if (i < 0)
        return -1;
    ++i;
    const auto skipBlanks = [&] {
        while (i < font.size() && QChar::isSpace(uchar(font[i])))
            ++i;
    };
    // A number, or false when none stands here.
    const auto readNumber = [&](double &value) {
        skipBlanks();
        const qsizetype from = i;
        while (i < font.size() && (QChar::isDigit(uchar(font[i])) || font[i] == '.' || font[i] == '-'))
            ++i;
        value = font.mid(from, i - from).toDouble();
        return i > from;
    };
    int last = -1;
    double first = 0, value = 0, width = 0;
    while (readNumber(first)) {
        skipBlanks();
        if (i < font.size() && font[i] == '[') {
            ++i;
            int count = 0;
            while (readNumber(value))
                ++count;
            last = std::max(last, int(first) + count - 1);
            skipBlanks();
            ++i; // past ']'
        } else if (readNumber(value) && readNumber(width)) {
            last = std::max(last, int(value)); // first, last, one width for all
        } else {
            break;
        }
    }
    return last;
}

// The text maps of the file's composite fonts (their object numbers) with
// the last code of each font's subset.
QHash<int, int> lastCodesOfMaps(const QByteArray &pdf)
{
    static const QRegularExpression toUnicode(QStringLiteral("/ToUnicode\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression descendant(QStringLiteral("/DescendantFonts\\s*\\[\\s*(\\d+)\\s+0\\s+R"));
    QHash<int, int> last;
    for (qsizetype at = pdf.indexOf("/DescendantFonts"); at >= 0;
         at = pdf.indexOf("/DescendantFonts", at + 1)) {
        const qsizetype start = pdf.lastIndexOf(" 0 obj", at);
        const qsizetype end = pdf.indexOf("endobj", at);
        if (start < 0 || end < 0)
            continue;
        const QString font = QString::fromLatin1(pdf.mid(start, end - start));
        const auto map = toUnicode.match(font);
        const auto cid = descendant.match(font);
        if (!map.hasMatch() || !cid.hasMatch())
            continue;
        const qsizetype cidAt = pdf.indexOf('\n' + cid.captured(1).toLatin1() + " 0 obj");
        const qsizetype cidEnd = cidAt < 0 ? -1 : pdf.indexOf("endobj", cidAt);
        if (cidEnd < 0)
            continue;
        last.insert(map.captured(1).toInt(), lastWidthCode(pdf.mid(cidAt, cidEnd - cidAt)));
    }
    return last;
}

// Every uncompressed text map of the file muted (every code of its font's
// subset mapped); offsets in the cross-reference table moved to match.
QByteArray withMutedGlyphs(const QByteArray &pdf)
{
    const QHash<int, int> lastCodes = lastCodesOfMaps(pdf);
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
        // The map's object number stands before " 0 obj" ahead of its
        // dictionary.
        int mapObject = -1;
        if (const qsizetype obj = pdf.lastIndexOf(" 0 obj", dictStart); obj >= 0) {
            qsizetype from = obj;
            while (from > 0 && pdf[from - 1] >= '0' && pdf[from - 1] <= '9')
                --from;
            mapObject = pdf.mid(from, obj - from).toInt();
        }
        const QByteArray muted = mutedToUnicodeMap(cmap, lastCodes.value(mapObject, -1));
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

// The invisible fonts: up to 255 glyphs each, codes 1 onwards, every glyph
// empty. A glyph stands for one character at one width (in thousandths of
// the em); its text map gives the character.
struct LayerFont
{
    QList<QString> texts;
    QList<int> widths;
    QHash<QPair<QString, int>, int> codes;

    static constexpr int kCapacity = 255;
    bool full() const { return texts.size() == kCapacity; }
    // The glyph's code, added when the font lacks it and has room; 0 when
    // it has none.
    int code(const QString &text, int width)
    {
        const int known = codes.value({text, width});
        if (known != 0 || full())
            return known;
        texts.append(text);
        widths.append(width);
        codes.insert({text, width}, int(texts.size()));
        return int(texts.size());
    }
    // How many of these glyphs the font lacks.
    int missing(const QList<QPair<QString, int>> &glyphs) const
    {
        QSet<QPair<QString, int>> lacking;
        for (const auto &g : glyphs)
            if (!codes.contains(g))
                lacking.insert(g);
        return int(lacking.size());
    }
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

bool rightToLeft(const QString &character)
{
    const QChar::Direction d = character.at(0).direction();
    return d == QChar::DirR || d == QChar::DirAL;
}

// The text-showing operations of one page: every line's characters in
// typed order, each where it was drawn. Text space is the line's font size
// (an em) each way, each glyph as wide as its character was drawn, in
// thousandths of the em as a font's glyphs are.
//
// Characters that follow each other to the right (a number, a Latin word)
// share one string. A right-to-left letter has a string of its own: readers
// that put a line together by place (and then read right-to-left runs back
// to front, as they do with the drawing order of glyphs) find it where it
// stands, and readers that take the file's order read the word as typed.
// One string for a whole right-to-left word would be read back to front by
// the first kind.
//
// Adds the glyphs the lines need to `fonts`.
QByteArray pageLayer(const PdfPageText &lines, double pageTop, QList<LayerFont> &fonts)
{
    QByteArray text = "BT\n3 Tr\n";
    int currentFont = -1;
    for (const PdfTextLine &line : lines) {
        QList<PdfTextChar> chars;
        for (const PdfTextChar &c : line.chars)
            if (!c.text.isEmpty())
                chars.append(c);
        if (chars.isEmpty())
            continue;
        // Each drawn text ends in a space, where its last character ends:
        // readers that join the characters that follow each other in the
        // file (even across a gap) part one cell's text from the next.
        const PdfTextChar &last = chars.last();
        if (last.text != QStringLiteral(" ")) {
            const double edge = rightToLeft(last.text) ? last.left : last.right;
            chars.append(PdfTextChar{QStringLiteral(" "), edge, edge});
        }
        const double em = std::max(0.01, line.em);
        auto units = [em](double points) { return std::llround(points / em * 1000); };
        // Where each character's glyph ends. Neighbouring glyphs touch: a
        // character reaches to the left edge of the one that stands next on
        // its right when that is near, so that no rounding opens a gap a
        // reader would take for a space.
        QList<qint64> lefts, reaches;
        for (const PdfTextChar &c : std::as_const(chars)) {
            lefts.append(units(c.left));
            reaches.append(std::max(lefts.last(), units(c.right)));
        }
        QList<qsizetype> byPlace(chars.size());
        std::iota(byPlace.begin(), byPlace.end(), 0);
        std::stable_sort(byPlace.begin(), byPlace.end(),
                         [&](qsizetype a, qsizetype b) { return lefts[a] < lefts[b]; });
        for (qsizetype k = 0; k + 1 < byPlace.size(); ++k) {
            const qint64 gap = lefts[byPlace[k + 1]] - reaches[byPlace[k]];
            if (gap >= 0 && gap <= 150)
                reaches[byPlace[k]] = lefts[byPlace[k + 1]];
        }
        // A character carries on the string of the one typed before it when
        // neither is right-to-left and it stands where that one ends; a
        // glyph that ends a string reaches a hair (a thousandth of the em)
        // past its neighbour, so that the two overlap rather than part.
        QList<bool> startsString(chars.size(), true);
        QList<QPair<QString, int>> glyphs;
        for (qsizetype i = 0; i < chars.size(); ++i) {
            if (i + 1 < chars.size() && !rightToLeft(chars[i].text) && !rightToLeft(chars[i + 1].text) &&
                lefts[i + 1] == reaches[i])
                startsString[i + 1] = false;
            const bool endsString = i + 1 == chars.size() || startsString[i + 1];
            glyphs.append({chars[i].text, int(reaches[i] - lefts[i] + (endsString ? 1 : 0))});
        }
        // A line goes whole into the last font when its new glyphs fit.
        if (fonts.isEmpty() ||
            fonts.last().missing(glyphs) > LayerFont::kCapacity - fonts.last().texts.size())
            fonts.append(LayerFont());
        const QByteArray size = number(em);
        const QByteArray y = number(pageTop - line.baseline);
        bool inString = false;
        for (qsizetype i = 0; i < chars.size(); ++i) {
            const auto &[character, width] = glyphs[i];
            int code = fonts.last().code(character, width);
            if (code == 0) {
                fonts.append(LayerFont());
                code = fonts.last().code(character, width);
            }
            const bool fontChanges = int(fonts.size()) - 1 != currentFont;
            if (inString && (startsString[i] || fontChanges)) {
                text += "> Tj\n";
                inString = false;
            }
            if (fontChanges) {
                currentFont = int(fonts.size()) - 1;
                text += "/KvText" + QByteArray::number(currentFont) + " 1 Tf\n";
            }
            if (!inString) {
                text += size + " 0 0 " + size + ' ' + QByteArray::number(lefts[i] * em / 1000, 'f', 4) + ' ' +
                        y + " Tm <";
                inString = true;
            }
            text += QByteArray::number(code, 16).rightJustified(2, '0').toUpper();
        }
        text += "> Tj\n";
    }
    text += "ET";
    return text;
}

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

    // The pages' layers first: they choose the glyphs the fonts hold.
    static const QRegularExpression box(
        QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)"));
    QList<LayerFont> fonts;
    QList<QByteArray> layers(pageObjects.size());
    for (qsizetype p = 0; p < pageObjects.size() && p < pages.size(); ++p) {
        const auto media = box.match(QString::fromLatin1(objectBody(pdf, pageObjects[p])));
        if (!media.hasMatch())
            throw std::runtime_error("PDF text layer: a page cannot be read");
        layers[p] = pageLayer(pages[p], media.captured(4).toDouble(), fonts);
        if (!layers[p].contains("Tj"))
            layers[p].clear(); // no text on it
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
    // One empty glyph for each width the fonts use, as wide as the fonts say.
    QHash<int, int> glyphObjects;
    const int mGlyph = w.addStream(QByteArray(), "600 0 0 0 0 0 d1");
    for (const LayerFont &f : std::as_const(fonts))
        for (const int width : f.widths)
            if (!glyphObjects.contains(width))
                glyphObjects.insert(width,
                                    w.addStream(QByteArray(), QByteArray::number(width) + " 0 0 0 0 0 d1"));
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
        QByteArray procs;
        QSet<int> named;
        for (const int width : f.widths) {
            widths += QByteArray::number(width) + ' ';
            names += "/w" + QByteArray::number(width) + ' ';
            if (!named.contains(width)) {
                named.insert(width);
                procs += " /w" + QByteArray::number(width) + ' ' +
                         QByteArray::number(glyphObjects.value(width)) + " 0 R";
            }
        }
        // Code 0, never shown, is an "m" of the usual width: readers that
        // guess a Type 3 font's size from its "m" take the size as set.
        fontObjects.append(w.add(
            "<< /Type /Font /Subtype /Type3 /FontBBox [0 -250 1000 750] /FontMatrix [0.001 0 0 0.001 0 0]"
            " /CharProcs << /m " +
            QByteArray::number(mGlyph) + " 0 R" + procs +
            " >> /Encoding << /Type /Encoding /Differences [0 /m " + names + "] >> /FirstChar 0 /LastChar " +
            QByteArray::number(f.texts.size()) + " /Widths [600 " + widths + "] /ToUnicode " +
            QByteArray::number(toUnicode) + " 0 R /Resources << >> >>"));
    }
    QByteArray fontEntries;
    for (qsizetype i = 0; i < fontObjects.size(); ++i)
        fontEntries += " /KvText" + QByteArray::number(i) + ' ' + QByteArray::number(fontObjects[i]) + " 0 R";

    for (qsizetype p = 0; p < pageObjects.size() && p < pages.size(); ++p) {
        if (layers[p].isEmpty())
            continue;
        const int pageNumber = pageObjects[p];
        QByteArray page = objectBody(pdf, pageNumber);
        const int contents = referenceAfter(page, "/Contents");
        const int resources = referenceAfter(page, "/Resources");
        if (contents < 0 || resources < 0)
            throw std::runtime_error("PDF text layer: a page cannot be read");
        const int layer = w.addStream(QByteArray(), layers[p]);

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
