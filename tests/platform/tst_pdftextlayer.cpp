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
    PageSetup pageSetup() const override { return PageSetup{}; }
    int render(PageCanvas &canvas) override
    {
        double y = 40;
        for (const QString &l : lines) {
            canvas.text(QRectF(40, y, 600, 40), l, mappedFont(family, 14), Qt::AlignRight, Qt::RightToLeft,
                        false);
            y += 50;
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

} // namespace

class TestPdfTextLayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installFonts(); }

    // Every code of Qt's text maps reads as nothing: lists, runs and single
    // codes alike.
    void mutesEveryCode_data()
    {
        QTest::addColumn<QByteArray>("cmap");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray head = "begincmap\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        const QByteArray tail = "endcmap\n";
        QTest::newRow("array range")
            << head + "1 beginbfrange\n<0001> <0003> [<FEB7> <FEAE> <062D> ]\nendbfrange\n" + tail
            << QByteArray("3 beginbfchar\n<0001> <>\n<0002> <>\n<0003> <>\nendbfchar\n");
        QTest::newRow("linear range") << head + "1 beginbfrange\n<0004> <0005> <0041>\nendbfrange\n" + tail
                                      << QByteArray("2 beginbfchar\n<0004> <>\n<0005> <>\nendbfchar\n");
        QTest::newRow("codes") << head + "1 beginbfchar\n<0007> <06440627>\n<0008> <FB58>\nendbfchar\n" + tail
                               << QByteArray("2 beginbfchar\n<0007> <>\n<0008> <>\nendbfchar\n");
    }
    void mutesEveryCode()
    {
        QFETCH(QByteArray, cmap);
        QFETCH(QByteArray, expected);
        const QByteArray out = mutedToUnicodeMap(cmap);
        QVERIFY2(out.contains(expected), out.constData());
        QVERIFY(out.startsWith("begincmap\n1 begincodespacerange"));
        QVERIFY(out.trimmed().endsWith("endcmap"));
        QVERIFY(!out.contains("bfrange"));
    }

    // A real file: every word drawn is found as typed by a search in what
    // pdftotext reads, in every family the reports use: the lam-alef
    // ligature in its order, Arabic and Persian kaf and yeh each as typed
    // (the fonts draw them with one glyph), figures and Latin beside
    // Persian; and the file is still a valid PDF.
    void writtenPdfReadsAsTyped_data()
    {
        QTest::addColumn<QString>("family");
        for (const char *f : {"B Zar", "Tahoma", "B Titr", "Lotus", "Arial"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void writtenPdfReadsAsTyped()
    {
        QFETCH(QString, family);
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils, installed by scripts/setup) is missing");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("lines.pdf"));
        LinesDocument doc;
        doc.family = family;
        doc.lines = {QStringLiteral("شرح مقدار مبلغ"),       QStringLiteral("پرداخت چك 1,250"),
                     QStringLiteral("فروش كالا پلاك 12"),    QStringLiteral("امضاي مشتري بيمه كلاس"),
                     QStringLiteral("کالای ایرانی یک لایه"), QStringLiteral("Total 1403/01/05 لا")};
        PdfOutput(file).print(doc);

        QProcess p;
        p.start(pdftotext, {file, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.readAllStandardError().isEmpty(), "pdftotext found the rewritten file damaged");
        for (const QString &line : std::as_const(doc.lines))
            for (const QString &word : line.split(QLatin1Char(' ')))
                QVERIFY2(searchFinds(text, word), qPrintable(word + QStringLiteral(" not in: ") + text));
        QCOMPARE(countIn(text, 0xFB50, 0xFDFF) + countIn(text, 0xFE70, 0xFEFF), 0);
    }

    // The text layer stands where the glyphs are drawn: each line's words
    // within the line's box, in reading order from the right. (pdftotext's
    // boxes list a word's letters from the left.)
    void wordsStandWhereDrawn()
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils, installed by scripts/setup) is missing");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("bbox.pdf"));
        LinesDocument doc;
        doc.lines = {QStringLiteral("فروش كالا"), QStringLiteral("امضاي مشتري")};
        PdfOutput(file).print(doc);
        QProcess p;
        p.start(pdftotext, {QStringLiteral("-bbox"), file, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(60000));
        const QString html = QString::fromUtf8(p.readAllStandardOutput());
        QRegularExpression word(
            QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                           "yMax=\"([\\d.]+)\">([^<]*)</word>"));
        QHash<QString, QRectF> boxes;
        for (const auto &m : word.globalMatch(html))
            boxes.insert(m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())));
        const double pt = 72.0 / kReportDpi;
        for (int i = 0; i < doc.lines.size(); ++i) {
            const QRectF line(40 * pt, (40 + 50 * i) * pt, 600 * pt, 40 * pt);
            const QStringList words = doc.lines[i].split(QLatin1Char(' '));
            QList<QRectF> found;
            for (const QString &w : words) {
                QString visual = w;
                std::reverse(visual.begin(), visual.end());
                QVERIFY2(boxes.contains(visual), qPrintable(w + QStringLiteral(" not in: ") + html));
                found.append(boxes.value(visual));
                QVERIFY2(line.contains(found.last().center()), qPrintable(w));
            }
            QVERIFY(found[0].left() > found[1].right());
            QVERIFY(found[0].right() > line.right() - 2);
        }
    }
};

QTEST_MAIN(TestPdfTextLayer)
#include "tst_pdftextlayer.moc"
