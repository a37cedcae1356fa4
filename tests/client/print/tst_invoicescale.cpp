// The custom-width invoice strip's arithmetic: the scale of a paper width,
// what scaling does to the elements, and the print-layout file applied after
// scaling through the labels that carry the layout.

#include "client/print/invoicebands.h"
#include "client/print/invoicelabels.h"
#include "common/core/home.h"
#include "common/ui/tmb.h"
#include "platform/ui/fonts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace korvalis;
using namespace Qt::StringLiterals;

class TstInvoiceScale : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(Home::setPath(m_home.path()));
        installFonts();
    }

    void scaleOfWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::newRow("A4 width") << 210 << 2.587;
        QTest::newRow("80 mm roll") << 80 << 0.853;
        QTest::newRow("design width") << 91 << 1.0;
        QTest::newRow("narrowest") << 40 << 0.32;
    }
    void scaleOfWidth()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QCOMPARE(invoicescale::scaleForWidth(width), scale);
    }

    // Left and Width scale by trunc, fonts grow or shrink by a step of the
    // scale, the credit line "ads" keeps its design; at scale 1 nothing moves.
    void scaledElements_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("fontStep");
        QTest::newRow("2.587 grows by 3") << 2.587 << 3;
        QTest::newRow("0.853 shrinks by 2") << 0.853 << -2;
        QTest::newRow("0.32 shrinks by 6") << 0.32 << -6;
        QTest::newRow("1 keeps") << 1.0 << 0;
    }
    void scaledElements()
    {
        QFETCH(double, scale);
        QFETCH(int, fontStep);
        const QList<BandElement> design = invoiceDesign(InvoiceLayoutKind::Custom);
        QList<BandElement> scaled = design;
        invoicescale::scaleElements(scaled, scale);
        for (int i = 0; i < design.size(); ++i) {
            const BandElement &d = design.at(i);
            const BandElement &s = scaled.at(i);
            if (d.name == "ads"_L1) {
                QCOMPARE(s.rect, d.rect);
                QCOMPARE(s.pointSize, d.pointSize);
                continue;
            }
            QCOMPARE(s.rect.left(), int(scale * d.rect.left()));
            if (d.image) {
                QVERIFY(scale != 2.587 || s.rect.width() == int(scale * d.rect.width() * 2 / 3));
                continue;
            }
            QCOMPARE(s.rect.width(), int(scale * d.rect.width()));
            QCOMPARE(s.rect.top(), d.rect.top());
            QCOMPARE(s.pointSize, d.pointSize + fontStep);
        }
    }

    void logoSize_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("size");
        QTest::newRow("above 1.5: two thirds") << 2.587 << QSize(68, 68);
        QTest::newRow("1.2 keeps") << 1.2 << QSize(40, 40);
        QTest::newRow("below 1: three halves") << 0.853 << QSize(51, 51);
    }
    void logoSize()
    {
        QFETCH(double, scale);
        QFETCH(QSize, size);
        QCOMPARE(invoicescale::scaledLogoSize(QSize(40, 40), scale), size);
    }

    // The strip widens to the right: the right margin shrinks by what the
    // strip gains, so the page stays A4-wide.
    void rightMargin()
    {
        QCOMPARE(invoicescale::rightMarginMm(1), 127.0);
        QVERIFY(qAbs(invoicescale::rightMarginMm(2.587) - (127 + 75.1417 - 2.587 * 75.1417)) < 0.01);
    }

    // A key of "PrintSetting.INI" written in other letter case applies, after
    // the scaling; its font size is absolute.
    void layoutFileAfterScaling()
    {
        {
            QFile ini(Home::file(u"PrintSetting.INI"_s));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[dynamicfactorform1]\n"
                      "qrlabel17CAPTION=Second\n"
                      "QRLABEL17fontsize=9\n"
                      "qrdbtext4FontSize=12\n"
                      "qrdbtext4caption=ignored\n");
        }
        QWidget form;
        form.setObjectName(u"DynamicfactorForm1"_s);
        QList<BandElement> elements = invoiceDesign(InvoiceLayoutKind::Custom);
        QWidget *bands = createBandLabels(&form, u"QuickRep2"_s, elements);
        invoicescale::scaleElements(elements, 2.587);
        writeBandLabels(bands, elements);
        TMB::LoadPrintFormInfo(&form);
        const QList<BandElement> now = readBandLabels(bands, elements);
        const BandElement *second = findElement(now, u"QRLabel17"_s);
        QCOMPARE(second->text, u"Second"_s);
        QCOMPARE(second->pointSize, 9); // not 9 + 3
        QCOMPARE(second->rect.width(), int(2.587 * 196));
        const BandElement *name = findElement(now, u"QRDBText4"_s);
        QCOMPARE(name->pointSize, 12);
        QCOMPARE(name->dataField, u"Name1"_s);
        QCOMPARE(findElement(now, u"QRLabel16"_s)->pointSize, 13); // untouched by the file: 10 + 3
    }
};

QTEST_MAIN(TstInvoiceScale)
#include "tst_invoicescale.moc"
