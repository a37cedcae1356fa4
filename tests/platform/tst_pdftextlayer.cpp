// The text layer of the PDFs the suite writes: Persian reads back as typed.
#include "platform/ui/fonts.h"
#include "platform/ui/pdftextlayer.h"
#include "platform/ui/reportpage.h"

#include <QApplication>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

using namespace korvalis;

namespace {

class LinesDocument : public ReportDocument
{
public:
    QStringList lines;
    QString family = QStringLiteral("B Zar");
    int size = 14;
    bool bold = false;
    PageSetup pageSetup() const override { return PageSetup{}; }
    int render(PageCanvas &canvas) override
    {
        double y = 40;
        for (const QString &l : lines) {
            QFont font = mappedFont(family, size);
            font.setBold(bold);
            canvas.text(QRectF(40, y, 600, 40), l, font, Qt::AlignRight, Qt::RightToLeft, false);
            y += 50;
        }
        return 1;
    }
};

// Texts in boxes side by side on one line, the first at the right, as
// the cells of a grid row.
class CellsDocument : public ReportDocument
{
public:
    QStringList cells;
    PageSetup pageSetup() const override
    {
        PageSetup setup;
        setup.landscape = true;
        return setup;
    }
    int render(PageCanvas &canvas) override
    {
        double right = 1080;
        const QFont font = mappedFont(QStringLiteral("B Zar"), 10);
        for (const QString &cell : std::as_const(cells)) {
            canvas.text(QRectF(right - 100, 40, 100, 24), cell, font, Qt::AlignLeft | Qt::AlignVCenter,
                        Qt::RightToLeft, false);
            right -= 102;
        }
        return 1;
    }
};

int countIn(const QString &text, char16_t lo, char16_t hi)
{
    int n = 0;
    for (const QChar c : text)
        n += c.unicode() >= lo && c.unicode() <= hi;
    return n;
}

// What pdftotext reads from `file` (with `options` before it): the text,
// empty when it failed or complained of damage.
QString pdftotext(const QString &file, QStringList options = {})
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), options << file << QStringLiteral("-"));
    if (!p.waitForFinished(60000) || p.exitCode() != 0 || !p.readAllStandardError().isEmpty())
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool havePdftotext()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// Whether a search finds `word` in what pdftotext read: the word stands
// between spaces, the marks pdftotext puts around the runs of each direction
// or the ends; a mark may part it before a punctuation sign ("گرديد" ".").
bool searchFinds(const QString &text, const QString &word)
{
    const QString marks = QStringLiteral("[\\x{200e}\\x{200f}\\x{202a}-\\x{202e}]");
    QString pattern = QStringLiteral("(^|\\s|") + marks + QLatin1Char(')');
    for (const QChar c : word) {
        if (c.isPunct())
            pattern += marks + QLatin1Char('*');
        pattern += QRegularExpression::escape(QString(c));
    }
    pattern += QStringLiteral("($|\\s|") + marks + QLatin1Char(')');
    return QRegularExpression(pattern).match(text).hasMatch();
}

// What the text layer stores, in the file's order: each string shown, with
// the point its text matrix puts it at and the size.
struct Shown
{
    QString text;
    double x = 0;
    double y = 0;
    double size = 0;
};

// The data of stream object `number` (its last version in the file).
QByteArray streamData(const QByteArray &pdf, int number)
{
    const QByteArray head = '\n' + QByteArray::number(number) + " 0 obj";
    const qsizetype at = pdf.lastIndexOf(head);
    const qsizetype start = pdf.indexOf("stream\n", at) + 7;
    return pdf.mid(start, pdf.indexOf("\nendstream", start) - start);
}

QByteArray objectText(const QByteArray &pdf, int number)
{
    const QByteArray head = '\n' + QByteArray::number(number) + " 0 obj";
    const qsizetype at = pdf.lastIndexOf(head);
    return pdf.mid(at, pdf.indexOf("endobj", at) - at);
}

// Reads the text layer of a file's pages as a reader that takes the file's
// order does: the layer is each page's last content stream, its fonts'
// text maps give each code's characters.
QList<QList<Shown>> storedLayer(const QByteArray &pdf)
{
    QHash<QByteArray, QHash<int, QString>> maps; // font name, code, text
    static const QRegularExpression fontRef(QStringLiteral("/(KvText\\d+) (\\d+) 0 R"));
    static const QRegularExpression mapRef(QStringLiteral("/ToUnicode (\\d+) 0 R"));
    static const QRegularExpression entry(QStringLiteral("<([0-9A-F]{2})> <([0-9A-F]*)>"));
    for (const auto &m : fontRef.globalMatch(QString::fromLatin1(pdf))) {
        const QByteArray name = m.captured(1).toLatin1();
        if (maps.contains(name))
            continue;
        const auto ref = mapRef.match(QString::fromLatin1(objectText(pdf, m.captured(2).toInt())));
        QHash<int, QString> &codes = maps[name];
        for (const auto &e :
             entry.globalMatch(QString::fromLatin1(streamData(pdf, ref.captured(1).toInt())))) {
            const QByteArray utf16 = QByteArray::fromHex(e.captured(2).toLatin1());
            QString text;
            for (qsizetype i = 0; i + 1 < utf16.size(); i += 2)
                text += QChar(char16_t((uchar(utf16[i]) << 8) | uchar(utf16[i + 1])));
            codes.insert(e.captured(1).toInt(nullptr, 16), text);
        }
    }
    QList<QList<Shown>> pages;
    static const QRegularExpression contents(QStringLiteral("/Contents \\[[^\\]]* (\\d+) 0 R\\]"));
    for (const auto &page : contents.globalMatch(QString::fromLatin1(pdf))) {
        const QList<QByteArray> tokens = streamData(pdf, page.captured(1).toInt()).simplified().split(' ');
        QList<Shown> shown;
        QByteArray font;
        Shown at;
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            if (tokens[i] == "Tf")
                font = tokens[i - 2].mid(1);
            else if (tokens[i] == "Tm")
                at = Shown{QString(), tokens[i - 2].toDouble(), tokens[i - 1].toDouble(),
                           tokens[i - 3].toDouble()};
            else if (tokens[i] == "Tj") {
                const QByteArray codes = QByteArray::fromHex(tokens[i - 1].mid(1, tokens[i - 1].size() - 2));
                at.text.clear();
                for (const char c : codes)
                    at.text += maps.value(font).value(uchar(c));
                shown.append(at);
            }
        }
        pages.append(shown);
    }
    return pages;
}

bool hasRightToLeft(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.direction() == QChar::DirR || c.direction() == QChar::DirAL; });
}

} // namespace

class TestPdfTextLayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installFonts(); }

    // Every code of Qt's text maps, and every code below the highest or up
    // to the font's last glyph (a code shown but not mapped reads as U+FFFD
    // in some readers), reads as a space: lists, runs and single codes
    // alike; no destination is empty.
    void mutesEveryCode_data()
    {
        QTest::addColumn<QByteArray>("cmap");
        QTest::addColumn<int>("lastGlyph");
        QTest::addColumn<int>("highest");
        const QByteArray head = "begincmap\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        const QByteArray tail = "endcmap\n";
        QTest::newRow("array range")
            << head + "1 beginbfrange\n<0001> <0003> [<FEB7> <FEAE> <062D> ]\nendbfrange\n" + tail << -1 << 3;
        QTest::newRow("linear range")
            << head + "1 beginbfrange\n<0004> <0005> <0041>\nendbfrange\n" + tail << -1 << 5;
        QTest::newRow("codes") << head + "1 beginbfchar\n<0007> <06440627>\n<0008> <FB58>\nendbfchar\n" + tail
                               << -1 << 8;
        QTest::newRow("empty destinations")
            << head + "1 beginbfchar\n<0002> <>\nendbfchar\n" + tail << -1 << 2;
        QTest::newRow("glyphs past the map")
            << head + "1 beginbfchar\n<0005> <0644>\nendbfchar\n" + tail << 7 << 7;
    }
    void mutesEveryCode()
    {
        QFETCH(QByteArray, cmap);
        QFETCH(int, lastGlyph);
        QFETCH(int, highest);
        const QByteArray out = mutedToUnicodeMap(cmap, lastGlyph);
        for (int code = 0; code <= highest; ++code) {
            const QByteArray entry = '<' + QByteArray::number(code, 16).rightJustified(4, '0') + "> <0020>\n";
            QVERIFY2(out.contains(entry), out.constData());
        }
        QCOMPARE(out.count("<0020>"), highest + 1);
        QVERIFY2(!out.contains("<>"), out.constData());
        QVERIFY(out.startsWith("begincmap\n1 begincodespacerange"));
        QVERIFY(out.trimmed().endsWith("endcmap"));
        QVERIFY(!out.contains("bfrange"));
    }

    // Texts drawn side by side on one line (the cells of a totals line, of
    // an invoice row) come apart as words for a reader that joins what
    // follows in the file unless a space stands between (as MuPDF does with
    // a forward gap), stored in typed order; and no text map of the file,
    // Qt's or the layer's, has an empty destination, which such a reader
    // reads as U+FFFD.
    void cellsAreWordsOfTheirOwn()
    {
        const QStringList cells = {QStringLiteral("12,840,138"), QStringLiteral("12,840,138"),
                                   QStringLiteral("13,507,138"), QStringLiteral("13,507,138"),
                                   QStringLiteral("0"),          QStringLiteral("8 عدد"),
                                   QStringLiteral("4,600"),      QStringLiteral("36,800"),
                                   QStringLiteral("شماره حساب"), QStringLiteral("عنوان حساب")};
        CellsDocument doc;
        doc.cells = cells;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("cells.pdf"));
        PdfOutput(file).print(doc);
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray pdf = in.readAll();

        const QList<QList<Shown>> pages = storedLayer(pdf);
        QCOMPARE(pages.size(), 1);
        QString joined;
        for (const Shown &s : pages.first())
            joined += s.text;
        QCOMPARE(joined, cells.join(QLatin1Char(' ')) + QLatin1Char(' '));
        const QStringList words = joined.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &cell : cells)
            for (const QString &word : cell.split(QLatin1Char(' ')))
                QVERIFY2(words.contains(word), qPrintable(word + QStringLiteral(" in ") + joined));

        static const QRegularExpression emptyDestination(QStringLiteral("<[0-9A-Fa-f]+>\\s*<>"));
        QVERIFY(pdf.count("/ToUnicode") > 1);
        QVERIFY(!QString::fromLatin1(pdf).contains(emptyDestination));
        QVERIFY(!pdf.contains("beginbfrange"));
    }

    // A real file: every word drawn is found as typed by a search in what
    // pdftotext reads, in every family the reports use: the lam-alef
    // ligature in its order, Arabic and Persian kaf and yeh each as typed
    // (the fonts draw them with one glyph), figures and Latin beside
    // Persian, a word alone on its line whole (no gap between its letters
    // read as a space, at a grid's title size in bold too); and the file is
    // still a valid PDF.
    void writtenPdfReadsAsTyped_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("bold");
        for (const char *f : {"B Zar", "Tahoma", "B Titr", "Lotus", "Arial"}) {
            QTest::newRow(f) << QString::fromLatin1(f) << 14 << false;
            QTest::addRow("%s 11 bold", f) << QString::fromLatin1(f) << 11 << true;
        }
    }
    void writtenPdfReadsAsTyped()
    {
        QFETCH(QString, family);
        QFETCH(int, size);
        QFETCH(bool, bold);
        if (!havePdftotext())
            QSKIP("pdftotext (poppler-utils, installed by scripts/setup) is missing");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("lines.pdf"));
        LinesDocument doc;
        doc.family = family;
        doc.size = size;
        doc.bold = bold;
        doc.lines = {QStringLiteral("شرح مقدار مبلغ"),
                     QStringLiteral("پرداخت چك 1,250"),
                     QStringLiteral("فروش كالا پلاك 12"),
                     QStringLiteral("امضاي مشتري بيمه كلاس"),
                     QStringLiteral("کالای ایرانی یک لایه"),
                     QStringLiteral("Total 1403/01/05 لا"),
                     QStringLiteral("آدرس"),
                     QStringLiteral("نام")};
        PdfOutput(file).print(doc);

        const QString text = pdftotext(file);
        QVERIFY2(!text.isEmpty(), "pdftotext found the rewritten file damaged");
        for (const QString &line : std::as_const(doc.lines))
            for (const QString &word : line.split(QLatin1Char(' ')))
                QVERIFY2(searchFinds(text, word), qPrintable(word + QStringLiteral(" not in: ") + text));
        QCOMPARE(countIn(text, 0xFB50, 0xFDFF) + countIn(text, 0xFE70, 0xFEFF), 0);
    }

    // A glyph Qt's subset reaches only through the font's shaping has no
    // text in Qt's map (Nazli's and Noto Naskh's isolated lam-alef, two
    // glyphs each): where it is the subset's last, MuPDF reads U+FFFD and
    // pdfminer an unmapped glyph. Each family draws a line ending in one.
    void isolatedLamAlefReadsInEveryReader_data()
    {
        QTest::addColumn<QString>("family");
        for (const char *f : {"Lotus", "B Zar", "Tahoma", "B Titr"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void isolatedLamAlefReadsInEveryReader()
    {
        QFETCH(QString, family);
        const QString mutool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
        const QString pdf2txt = QStandardPaths::findExecutable(QStringLiteral("pdf2txt"));
        if (mutool.isEmpty() || pdf2txt.isEmpty())
            QSKIP("mutool or pdf2txt is missing: scripts/setup installs mupdf-tools and python3-pdfminer");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("lamalef.pdf"));
        LinesDocument doc;
        doc.family = family;
        doc.lines = {QStringLiteral("آب طولا")};
        PdfOutput(file).print(doc);
        const auto read = [&file](const QString &program, const QStringList &arguments) {
            QProcess p;
            p.start(program, arguments + QStringList{file});
            p.waitForFinished(60000);
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        const QString mupdf = read(mutool, {QStringLiteral("draw"), QStringLiteral("-q"),
                                            QStringLiteral("-F"), QStringLiteral("txt")});
        const QString pdfminer = read(pdf2txt, {});
        QVERIFY2(mupdf.contains(QStringLiteral("طولا")) && !mupdf.contains(QChar(0xFFFD)), qPrintable(mupdf));
        QVERIFY2(pdfminer.contains(QStringLiteral("طولا")) && !pdfminer.contains(QStringLiteral("(cid:")),
                 qPrintable(pdfminer));
    }

    // A reader that takes the file's order reads every line as typed: the
    // layer stores each line's characters in typed order, a number or a
    // Latin word within one string, and the letters of a right-to-left word
    // each where it stands, right to left.
    void storedOrderIsTyped_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("word") << QStringLiteral("فروشگاه");
        QTest::newRow("figures inside") << QStringLiteral("پرداخت چك 1,250 ريال");
        QTest::newRow("ligature") << QStringLiteral("كلاس لا");
        QTest::newRow("Latin first") << QStringLiteral("Total 1403/01/05 لا");
        QTest::newRow("brackets") << QStringLiteral("مبلغ (ريال) 12,500 براي ABC دو");
    }
    void storedOrderIsTyped()
    {
        QFETCH(QString, line);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("stored.pdf"));
        LinesDocument doc;
        doc.lines = {line};
        PdfOutput(file).print(doc);
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QList<QList<Shown>> pages = storedLayer(in.readAll());
        QCOMPARE(pages.size(), 1);
        const QList<Shown> &shown = pages.first();

        QString stored;
        for (const Shown &s : shown)
            stored += s.text;
        QCOMPARE(stored, line + QLatin1Char(' '));
        for (const QString &word : line.split(QLatin1Char(' '))) {
            if (hasRightToLeft(word))
                continue;
            QVERIFY2(std::any_of(shown.begin(), shown.end(),
                                 [&](const Shown &s) { return s.text.contains(word); }),
                     qPrintable(word + QStringLiteral(" is not in one string")));
        }
        for (qsizetype i = 1; i < shown.size(); ++i) {
            if (hasRightToLeft(shown[i - 1].text) && hasRightToLeft(shown[i].text))
                QVERIFY2(shown[i].x < shown[i - 1].x, qPrintable(shown[i - 1].text + shown[i].text));
        }
    }

    // A line needing more glyphs than one font holds goes on in the next
    // font, still in typed order, and the file stays readable.
    void linesOverflowingAFont()
    {
        if (!havePdftotext())
            QSKIP("pdftotext (poppler-utils, installed by scripts/setup) is missing");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("many.pdf"));
        LinesDocument empty;
        PdfOutput(file).print(empty);
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray plain = in.readAll();
        in.close();

        // 600 different characters, twice, each 5 points wide.
        PdfTextLine line;
        line.em = 10;
        QString typed;
        for (int i = 0; i < 600; ++i) {
            const QString c(QChar(char16_t(0x4E00 + i)));
            typed += c;
            line.chars.append(PdfTextChar{c, 10 + i * 0.9, 10 + (i + 1) * 0.9});
        }
        PdfPageText page{line, line};
        page[0].baseline = 100;
        page[1].baseline = 200;
        const QByteArray pdf = withTextLayer(plain, {page});
        QString stored;
        for (const Shown &s : storedLayer(pdf).value(0))
            stored += s.text;
        QCOMPARE(stored, typed + QLatin1Char(' ') + typed + QLatin1Char(' '));

        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(pdf);
        out.close();
        QCOMPARE(pdftotext(file).count(typed), 2);
    }

    // The text layer stands where the glyphs are drawn: a reader that puts
    // the characters together by place finds each line's letters within the
    // line's box, right to left in typed order, the first at the line's
    // right edge.
    void lettersStandWhereDrawn()
    {
        if (!havePdftotext())
            QSKIP("pdftotext (poppler-utils, installed by scripts/setup) is missing");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("bbox.pdf"));
        LinesDocument doc;
        doc.lines = {QStringLiteral("فروش كالا"), QStringLiteral("امضاي مشتري")};
        PdfOutput(file).print(doc);
        const QString html = pdftotext(file, {QStringLiteral("-bbox")});
        QRegularExpression word(
            QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                           "yMax=\"([\\d.]+)\">([^<]*)</word>"));
        const double pt = 72.0 / kReportDpi;
        QList<QList<QPair<QRectF, QString>>> found(doc.lines.size());
        for (const auto &m : word.globalMatch(html)) {
            const QRectF box(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
            const int i = int((box.center().y() / pt - 40) / 50);
            QVERIFY2(i >= 0 && i < doc.lines.size(), qPrintable(m.captured(5)));
            found[i].append({box, m.captured(5)});
        }
        for (int i = 0; i < doc.lines.size(); ++i) {
            const QRectF line(40 * pt, (40 + 50 * i) * pt, 600 * pt, 40 * pt);
            std::sort(found[i].begin(), found[i].end(),
                      [](const auto &a, const auto &b) { return a.first.right() > b.first.right(); });
            QString read;
            for (const auto &[box, text] : std::as_const(found[i])) {
                QVERIFY2(line.contains(box.center()), qPrintable(text));
                read += text;
            }
            QCOMPARE(read, QString(doc.lines[i]).remove(QLatin1Char(' ')));
            QVERIFY(found[i].first().first.right() > line.right() - 2);
        }
    }
};

QTEST_MAIN(TestPdfTextLayer)
#include "tst_pdftextlayer.moc"
