// The font map: each name the windows and reports use resolves to its
// mapped family, and that family is installed (scripts/setup), so Qt draws
// with it rather than falling back to another font.

#include "platform/ui/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTest>

using namespace korvalis;

class TstFonts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installFonts(); }

    void mappedAndInstalled_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::newRow("Tahoma") << "Tahoma"
                                << "Noto Sans Arabic";
        QTest::newRow("B Zar") << "B Zar"
                               << "Noto Naskh Arabic";
        QTest::newRow("Lotus") << "Lotus"
                               << "Nazli";
        QTest::newRow("Arial") << "Arial"
                               << "DejaVu Sans";
        QTest::newRow("Courier New, other case") << "courier new"
                                                 << "DejaVu Sans Mono";
        QTest::newRow("unknown name unchanged") << "Vazir"
                                                << "Vazir";
    }
    void mappedAndInstalled()
    {
        QFETCH(QString, name);
        QFETCH(QString, family);
        QCOMPARE(fontFamily(name), family);
        if (name == QLatin1String("Vazir"))
            return;
        QVERIFY2(QFontDatabase::families().contains(family), qPrintable(family + " is not installed"));
        QCOMPARE(QFontInfo(mappedFont(name, 10)).family(), family);
        // A font made by its design name resolves through the substitution.
        QCOMPARE(QFontInfo(QFont(name)).family(), family);
    }
};

QTEST_MAIN(TstFonts)
#include "tst_fonts.moc"
