// The text layer of the PDFs the suite writes: Persian reads back as typed.
#include "platform/ui/fonts.h"
#include "platform/ui/pdftextlayer.h"
#include "platform/ui/reportpage.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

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

} // namespace

class TestPdfTextLayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installFonts(); }

    void mapsJoinedShapesToLetters_data()
    {
        QTest::addColumn<QByteArray>("cmap");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray head = "begincmap\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        const QByteArray tail = "endcmap\n";
        // Initial sheen, final reh and a plain hah, as the PDF writer lists them.
        QTest::newRow("array range")
            << head + "1 beginbfrange\n<0001> <0003> [<FEB7> <FEAE> <062D> ]\nendbfrange\n" + tail
            << QByteArray("<0001> <0634>\n<0002> <0631>\n<0003> <062D>\n");
        // A linear range runs through presentation forms: each becomes its letter.
        QTest::newRow("linear range") << head + "1 beginbfrange\n<0004> <0005> <FE8F>\nendbfrange\n" + tail
                                      << QByteArray("<0004> <0628>\n<0005> <0628>\n");
        // The lam-alef ligature reads as two letters; Persian peh's forms too.
        QTest::newRow("ligature and peh")
            << head + "1 beginbfchar\n<0007> <FEFB>\n<0008> <FB58>\nendbfchar\n" + tail
            << QByteArray("<0007> <06440627>\n<0008> <067E>\n");
    }
    void mapsJoinedShapesToLetters()
    {
        QFETCH(QByteArray, cmap);
        QFETCH(QByteArray, expected);
        const QByteArray out = logicalToUnicodeMap(cmap);
        QVERIFY2(out.contains(expected), out.constData());
        QVERIFY(out.startsWith("begincmap\n1 begincodespacerange"));
        QVERIFY(out.trimmed().endsWith("endcmap"));
    }

    void latinMapIsLeftAlone()
    {
        const QByteArray cmap = "begincmap\n1 beginbfrange\n<0001> <0003> <0041>\nendbfrange\nendcmap\n";
        QCOMPARE(logicalToUnicodeMap(cmap), cmap);
    }

    // A real file: what pdftotext reads is the typed text, in every family
    // the reports use, and the rewritten file is still a valid PDF. (The
    // lam-alef ligature maps to lam then alef, as the unit rows show; poppler
    // itself reverses a glyph of two letters inside right-to-left text, so it
    // is left out here.)
    void writtenPdfReadsAsTyped_data()
    {
        QTest::addColumn<QString>("family");
        for (const char *f : {"B Zar", "Tahoma", "B Titr", "Lotus"})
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
        doc.lines = {QStringLiteral("شرح مقدار مبلغ"), QStringLiteral("پرداخت چك 1,250")};
        PdfOutput(file).print(doc);

        QProcess p;
        p.start(pdftotext, {file, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.readAllStandardError().isEmpty(), "pdftotext found the rewritten file damaged");
        for (const QString &word : {QStringLiteral("شرح"), QStringLiteral("مقدار"), QStringLiteral("مبلغ"),
                                    QStringLiteral("پرداخت"), QStringLiteral("چك")})
            QVERIFY2(text.contains(word), qPrintable(word + QStringLiteral(" not in: ") + text));
        QCOMPARE(countIn(text, 0xFB50, 0xFDFF) + countIn(text, 0xFE70, 0xFEFF), 0);
    }
};

QTEST_MAIN(TestPdfTextLayer)
#include "tst_pdftextlayer.moc"
