// Code 128 symbols: the bars zint encodes (start and stop patterns, width by
// the symbol's code sets), refusal of what Code 128 cannot carry, and the
// bars and text the page layer draws.
#include "platform/ui/code128.h"
#include "platform/ui/fonts.h"
#include "platform/ui/reportpage.h"

#include <QApplication>
#include <QtTest>

using namespace korvalis;

class TstCode128 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installFonts(); }

    void encodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modules");
        // start + one symbol per character (set B) or per digit pair (set C)
        // + check symbol, 11 modules each, and the 13-module stop.
        QTest::newRow("set B") << QStringLiteral("AB-77") << 11 + 5 * 11 + 11 + 13;
        QTest::newRow("digits in pairs") << QStringLiteral("6160100000042") << -1;
        QTest::newRow("short digits") << QStringLiteral("12345") << -1;
    }
    void encodes()
    {
        QFETCH(QString, text);
        QFETCH(int, modules);
        const Code128Symbol s = encodeCode128(text);
        QVERIFY2(s.isValid(), qPrintable(s.error));
        if (modules > 0)
            QCOMPARE(s.modules, modules);
        // Symbols of 11 modules and the stop of 13.
        QCOMPARE((s.modules - 13) % 11, 0);
        // Every start pattern opens with a bar 2 modules wide; the stop
        // pattern 2331112 closes with one of 2.
        QCOMPARE(s.bars.first().first, 0);
        QCOMPARE(s.bars.first().width, 2);
        QCOMPARE(s.bars.last().first + s.bars.last().width, s.modules);
        QCOMPARE(s.bars.last().width, 2);
        int dark = 0;
        for (int i = 0; i < s.bars.size(); ++i) {
            dark += s.bars[i].width;
            if (i > 0)
                QVERIFY(s.bars[i].first > s.bars[i - 1].first + s.bars[i - 1].width - 1);
        }
        // Each symbol of 11 modules has 3 bars and 3 spaces; the bars of
        // every symbol but the stop take an even number of modules.
        QCOMPARE(s.bars.size(), (s.modules - 13) / 11 * 3 + 4);
        QVERIFY(dark < s.modules);
    }

    void refuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("Persian") << QStringLiteral("كالا");
        QTest::newRow("control") << QStringLiteral("A\tB");
    }
    void refuses()
    {
        QFETCH(QString, text);
        const Code128Symbol s = encodeCode128(text);
        QVERIFY(!s.isValid());
        QVERIFY(!s.error.isEmpty());
        RecordingOutput out;
        out.newPage();
        QVERIFY(!drawCode128(out, s, QRectF(0, 0, 200, 60), 1, code128TextFont()));
        QVERIFY(out.pages.first().isEmpty());
    }

    void drawsBarsAndTextBelow()
    {
        const Code128Symbol s = encodeCode128(QStringLiteral("6160100000042"));
        RecordingOutput out;
        out.newPage();
        const double module = mmToReport(kCode128ModuleMm);
        const QRectF box(100, 50, 300, 80);
        QVERIFY(drawCode128(out, s, box, module, code128TextFont()));
        const QList<RecordingOutput::Item> bars = out.fills(0);
        QCOMPARE(bars.size(), s.bars.size());
        const double left = bars.first().box.left();
        const double right = bars.last().box.right();
        QVERIFY(qAbs((right - left) - s.modules * module) < 1e-6);
        QVERIFY(qAbs((left - box.left()) - (box.right() - right)) < 1e-6); // centred
        const QList<RecordingOutput::Item> text = out.texts(0, s.text);
        QCOMPARE(text.size(), 1);
        QVERIFY(qAbs(text.first().box.top() - bars.first().box.bottom()) < 1e-6);
        QVERIFY(text.first().box.bottom() <= box.bottom() + 1e-6);
        QCOMPARE(text.first().direction, Qt::LeftToRight);
    }

    void imageHasQuietZones()
    {
        const QImage image = code128Image(QStringLiteral("12345"), 40, 2);
        const Code128Symbol s = encodeCode128(QStringLiteral("12345"));
        QCOMPARE(image.width(), (s.modules + 2 * kCode128QuietModules) * 2);
        QCOMPARE(image.pixelColor(2 * kCode128QuietModules - 1, 0), QColor(Qt::white));
        QCOMPARE(image.pixelColor(2 * kCode128QuietModules, 0), QColor(Qt::black));
    }
};

QTEST_MAIN(TstCode128)
#include "tst_code128.moc"
