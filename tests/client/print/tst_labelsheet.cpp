// The label sheet: labels in columns and rows, the text block by the checked
// lines, the price line, the barcode filling the rest of the row; a code
// Code 128 cannot carry prints no bars. Writes the sheet as a PDF into
// test-output/ to be looked at.

#include "client/print/printbarcodeform1.h"
#include "platform/ui/code128.h"
#include "platform/ui/fonts.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace korvalis;

class TstLabelSheet : public QObject
{
    Q_OBJECT

    static QList<LabelData> labels()
    {
        return {{QStringLiteral("6160100000042"), QStringLiteral("فروشگاه نمونه"),
                 QStringLiteral("خودكار آبي BIC"), labelPriceLine(25000, QStringLiteral("ريال"))},
                {QStringLiteral("12345"), QStringLiteral("فروشگاه نمونه"), QStringLiteral("دفتر -"),
                 labelPriceLine(0, QStringLiteral("ريال"))},
                {QStringLiteral("AB-77"), QStringLiteral("فروشگاه نمونه"), QString(),
                 labelPriceLine(0, QStringLiteral("ريال"))},
                {QStringLiteral("6160100000042"), QString(), QString(), QString()}};
    }
    static LabelSheetSettings settings(bool boxes)
    {
        LabelSheetSettings s;
        s.businessName = s.price = s.itemName = boxes;
        s.font = mappedFont(QStringLiteral("Tahoma"), 8);
        return s;
    }

private slots:
    void initTestCase() { installFonts(); }

    void priceLine()
    {
        QCOMPARE(labelPriceLine(0, QStringLiteral("ريال")), QStringLiteral("قيمت: ريال"));
        QCOMPARE(labelPriceLine(1250000, QStringLiteral("ريال")), QStringLiteral("قيمت:1,250,000 ريال"));
    }

    void layout_data()
    {
        QTest::addColumn<bool>("boxes");
        QTest::newRow("three lines") << true;
        QTest::newRow("no box checked") << false;
    }
    void layout()
    {
        QFETCH(bool, boxes);
        LabelSheet sheet(settings(boxes), labels());
        QCOMPARE(sheet.textBlockHeight(), boxes ? 8.0 * 2 * 3 : 0.0);
        RecordingOutput out;
        QVERIFY(out.print(sheet));
        QCOMPARE(out.pages.size(), 1);
        const QList<RecordingOutput::Item> codes = out.texts(0, QStringLiteral("6160100000042"));
        QCOMPARE(codes.size(), 2);
        // The first label at the left margin of the first row; the fourth
        // starts the second row.
        const double row = mmToReport(19 + 3);
        QVERIFY(codes[1].box.top() - codes[0].box.top() > row - 1e-6);
        QVERIFY(qAbs(codes[1].box.left() - codes[0].box.left()) < 1e-6);
        // The bars fill the row less the gap and the text block.
        const QList<RecordingOutput::Item> bars = out.fills(0);
        QVERIFY(!bars.isEmpty());
        const double barsHeight = bars.first().box.height() + codes[0].box.height();
        QVERIFY(qAbs(barsHeight - (row - mmToReport(3) - sheet.textBlockHeight())) < 1e-6);
        QCOMPARE(out.texts(0, QStringLiteral("قيمت: ريال")).size(), boxes ? 2 : 0);
        QCOMPARE(out.texts(0, QStringLiteral("دفتر -")).size(), boxes ? 1 : 0);
    }

    void pdf()
    {
        QDir().mkpath(QStringLiteral(TEST_OUTPUT));
        LabelSheet sheet(settings(true), labels().mid(0, 3));
        PdfOutput out(QStringLiteral(TEST_OUTPUT "/labelsheet.pdf"));
        QVERIFY(out.print(sheet));
    }

    // The printed sheet scanned back: rendered at 300 dpi, every label's
    // Code 128 decodes to exactly its code, none missing and none extra.
    void decodesEveryLabel()
    {
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (zbarimg.isEmpty() || pdftoppm.isEmpty())
            QSKIP("zbarimg or pdftoppm is missing: scripts/setup installs them (zbar-tools, poppler-utils)");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        LabelSheet sheet(settings(true), labels().mid(0, 3));
        PdfOutput out(dir.filePath(QStringLiteral("labels.pdf")));
        QVERIFY(out.print(sheet));
        QProcess render;
        render.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                QStringLiteral("-singlefile"), dir.filePath(QStringLiteral("labels.pdf")),
                                dir.filePath(QStringLiteral("labels"))});
        QVERIFY(render.waitForFinished(120000));
        QCOMPARE(render.exitCode(), 0);
        QProcess scan;
        scan.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                             QStringLiteral("-Scode128.enable"), dir.filePath(QStringLiteral("labels.png"))});
        QVERIFY(scan.waitForFinished(120000));
        QCOMPARE(scan.exitCode(), 0);
        QStringList decoded =
            QString::fromUtf8(scan.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        decoded.sort();
        QCOMPARE(decoded, (QStringList{"12345", "6160100000042", "AB-77"}));
    }
};

QTEST_MAIN(TstLabelSheet)
#include "tst_labelsheet.moc"
