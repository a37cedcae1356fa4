// The grid printer: layout rules on a recording page, and the same report
// written as PDF into the build tree's test-output/ (turned to PNG when
// pdftoppm is there, for a look).

#include "client/print/generalprintform1.h"
#include "client/print/reportprinting.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"
#include "platform/ui/fonts.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/paperpdf.h"
#include "tests/support/pdfreading.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace korvalis;
using namespace testing;

namespace {

// A right-to-left window with a grid of `columns` columns (titles "C0",
// "C1", ...) and `rows` rows, each column 100 pixels wide.
struct GridWindow
{
    QWidget window;
    QTableView *grid;
    QStandardItemModel model;

    GridWindow(int columns, int rows)
    {
        window.setLayoutDirection(Qt::RightToLeft);
        grid = new QTableView(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        model.setColumnCount(columns);
        for (int c = 0; c < columns; ++c)
            model.setHeaderData(c, Qt::Horizontal, QStringLiteral("C%1").arg(c));
        for (int r = 0; r < rows; ++r) {
            QList<QStandardItem *> items;
            for (int c = 0; c < columns; ++c)
                items.append(new QStandardItem(QStringLiteral("%1-%2").arg(r).arg(c)));
            model.appendRow(items);
        }
        grid->setModel(&model);
        for (int c = 0; c < columns; ++c)
            grid->setColumnWidth(c, 100);
    }
};

GridPrintOptions plain()
{
    GridPrintOptions o;
    o.title1 = QStringLiteral("فروشگاه نمونه");
    o.title2 = QStringLiteral("دفترچه تلفن");
    return o;
}

RecordingOutput record(GridPicture picture, const GridPrintOptions &options)
{
    GridReport report(std::move(picture), options);
    RecordingOutput out;
    out.print(report);
    return out;
}

QString outputDir()
{
    const QString dir = QStringLiteral(TEST_OUTPUT);
    QDir().mkpath(dir);
    return dir;
}

// A grid of the figures the books print: each row's amounts differ, the
// widest of 11 or 12 digits, and the accounts' titles are text of several
// words. `kind`: the four-column trial balance, a ledger list, or a list of
// nine columns.
struct FigureGrid
{
    GridWindow window;
    QStringList figures; // every figure printed, each once
    GridPrintOptions options;

    FigureGrid(const QString &kind, int rows)
        : window(kind == u"trial balance" ? 6
                 : kind == u"ledger"      ? 5
                                          : 9,
                 rows)
    {
        QStandardItemModel &m = window.model;
        const int columns = m.columnCount();
        const int firstAmount = 2;
        options.title1 = QStringLiteral("فروشگاه نمونه");
        options.title2 = kind;
        const qint64 big = kind == u"ledger" ? Q_INT64_C(987654321012) : Q_INT64_C(98765432100);
        for (int c = 0; c < columns; ++c) {
            m.setHeaderData(c, Qt::Horizontal,
                            c < firstAmount ? QStringLiteral("عنوان حساب") : QStringLiteral("مانده بدهكار"));
            window.grid->setColumnWidth(c, c == 1 ? 220 : c == 0 ? 60 : 90);
        }
        for (int r = 0; r < rows; ++r) {
            m.item(r, 0)->setText(QString::number(31001 + r));
            figures << QString::number(31001 + r);
            m.item(r, 1)->setText(QStringLiteral("بدهكاران و بستانكاران شعبه مركزي %1").arg(r + 1));
            for (int c = firstAmount; c < columns; ++c) {
                // The first row carries the widest amounts.
                const qint64 amount = r == 0 ? big + 1000 * c : 1206150 + 1000 * r + c;
                const QString text = IntToStr1(amount);
                m.item(r, c)->setText(text);
                m.item(r, c)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                figures << text;
            }
        }
        QStringList sums;
        for (int c = firstAmount; c < columns; ++c) {
            options.sumColumns += QChar(u'0' + c);
            sums << IntToStr1(big + 1206150 * 7 + 10000 * c);
        }
        options.sumTexts = sums.join(u';');
        figures << sums;
    }
};

} // namespace

class TestGridPrinter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        installFonts();
        createMB();
    }
    void cleanupTestCase() { destroyMB(); }

    // The size typed in the size box is one from 6 to 14: past them the box
    // refuses it and stays (then No prints nothing); No prints nothing.
    void fontSizeFromTheBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("printedAt");
        QTest::newRow("20") << "20" << true << 0;
        QTest::newRow("3") << "3" << true << 0;
        QTest::newRow("9") << "9" << true << 9;
        QTest::newRow("no") << "12" << false << 0;
    }
    void fontSizeFromTheBox()
    {
        QFETCH(QString, typed);
        QFETCH(bool, yes);
        QFETCH(int, printedAt);
        GridWindow w(3, 2);
        RecordingOutput out;
        ReportOutputSwitch toRecording(&out);
        TGeneralPrintForm1 printer;
        bool stayed = false;
        onDialog([&](TMB *d) {
            edit(d)->setText(typed);
            button(d, yes ? "Yes" : "No")->click();
            stayed = d->isVisible();
            if (stayed)
                button(d, "No")->click();
        });
        printer.CreateQuickRep(w.grid, 10, false, false, {}, {}, "t1", "t2", {}, false);
        QCOMPARE(stayed, yes && printedAt == 0);
        QCOMPARE(printer.printedFontSize(), printedAt);
        QCOMPARE(out.pages.isEmpty(), printedAt == 0);
        if (printedAt != 0)
            QCOMPARE(out.texts(0, "0-0").value(0).font.pointSize(), printedAt);
    }

    // More than ten visible columns turn the page; hidden ones do not count
    // and take no space.
    void orientation_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("hidden");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("10") << 10 << 0 << false;
        QTest::newRow("11") << 11 << 0 << true;
        QTest::newRow("12, one hidden") << 12 << 1 << true;
        QTest::newRow("11, one hidden") << 11 << 1 << false;
    }
    void orientation()
    {
        QFETCH(int, columns);
        QFETCH(int, hidden);
        QFETCH(bool, landscape);
        GridWindow w(columns, 1);
        for (int c = 0; c < hidden; ++c)
            w.grid->setColumnHidden(c, true);
        const RecordingOutput out = record(takeGrid(w.grid), plain());
        QCOMPARE(out.setup.landscape, landscape);
        const QSizeF paper = out.setup.paperSize();
        QCOMPARE(paper.width() > paper.height(), landscape);
        QVERIFY(out.texts(0, "C0").isEmpty() == (hidden > 0));
    }

    // The printed columns share the band in proportion to their screen
    // widths, the grid's last column at the left; a hidden one takes no space.
    void columnsShareTheBand()
    {
        GridWindow w(4, 1);
        w.grid->setColumnWidth(0, 200);
        w.grid->setColumnHidden(2, true);
        GridReport report(takeGrid(w.grid), plain());
        const auto &cells = report.cells();
        QCOMPARE(cells.size(), 3);
        QCOMPARE(cells[0].column, 3);
        QCOMPARE(cells[1].column, 1);
        QCOMPARE(cells[2].column, 0);
        QCOMPARE(cells[1].left, cells[0].left + cells[0].width + 2);
        // Column 0 is twice as wide on screen and on paper (within a unit of
        // the truncation).
        QVERIFY(qAbs((cells[2].width + 2) - 2 * (cells[1].width + 2)) <= 1.0);
        // The columns fill the band but for the frame's inset on each side.
        const double band = mmToReport(190);
        QVERIFY(cells[0].left < 10);
        QVERIFY(cells[2].left + cells[2].width <= band - cells[0].left);
        QVERIFY(cells[2].left + cells[2].width > band - cells[0].left - 6);
    }

    // A total's text is picked by the position of its column's digit in
    // SumColumns, not by the column index.
    void totalsStandUnderTheirColumns()
    {
        GridWindow w(7, 2);
        GridPrintOptions o = plain();
        o.sumColumns = QStringLiteral("53");
        o.sumTexts = QStringLiteral("A;B;");
        GridReport report(takeGrid(w.grid), o);
        RecordingOutput out;
        out.print(report);
        const auto a = out.texts(0, "A");
        const auto b = out.texts(0, "B");
        QCOMPARE(a.size(), 1);
        QCOMPARE(b.size(), 1);
        const auto c5 = out.texts(0, "1-5").value(0);
        const auto c3 = out.texts(0, "1-3").value(0);
        QCOMPARE(a[0].box.left(), c5.box.left());
        QCOMPARE(b[0].box.left(), c3.box.left());
        QCOMPARE(a[0].box.width(), c5.box.width() + 3);
        QVERIFY(a[0].box.top() > out.texts(0, "1-5").value(0).box.bottom());
    }

    // The signature caption stands at the summary's left and never on a
    // total: beside the totals when the leftmost columns have none, on its
    // own line below them when the leftmost column (the grid's last) or one
    // reaching under the caption is totalled. The summary still ends above
    // the footer.
    void signatureStaysOffTheTotals_data()
    {
        QTest::addColumn<QString>("sumColumns");
        QTest::addColumn<int>("width3");
        QTest::addColumn<bool>("ownLine");
        QTest::newRow("leftmost totalled") << "35" << 400 << true;
        QTest::newRow("narrow leftmost") << "2" << 30 << true;
        QTest::newRow("others totalled") << "15" << 400 << false;
        QTest::newRow("no totals") << "" << 400 << false;
    }
    void signatureStaysOffTheTotals()
    {
        QFETCH(QString, sumColumns);
        QFETCH(int, width3);
        QFETCH(bool, ownLine);
        GridWindow w(4, 2);
        for (int c = 0; c < 3; ++c)
            w.grid->setColumnWidth(c, 400);
        w.grid->setColumnWidth(3, width3);
        GridPrintOptions o = plain();
        o.rowLines = true;
        o.sumColumns = sumColumns;
        o.sumTexts = QStringLiteral("2,840,138;1,250;");
        const RecordingOutput out = record(takeGrid(w.grid), o);
        const auto signature = out.texts(0, QStringLiteral("امضاء"));
        QCOMPARE(signature.size(), 1);
        const QRectF caption = signature[0].box;
        const QRectF lastRow = out.texts(0, "1-0").value(0).box;
        QVERIFY(caption.top() > lastRow.bottom());
        QCOMPARE(caption.left(), out.texts(0, "1-3").value(0).box.left());
        double totalsBottom = lastRow.bottom();
        for (const QString &total : {QStringLiteral("2,840,138"), QStringLiteral("1,250")}) {
            for (const auto &t : out.texts(0, total)) {
                QVERIFY2(!t.box.intersects(caption), qPrintable(total));
                totalsBottom = std::max(totalsBottom, t.box.bottom());
                if (!ownLine)
                    QCOMPARE(caption.top(), t.box.top() + 1);
            }
        }
        if (ownLine)
            QVERIFY(caption.top() >= totalsBottom);
        const QRectF footer = out.texts(0, pageOfText(1, 1)).value(0).box;
        QVERIFY(caption.bottom() <= footer.top());
    }

    // No text comes within 4 points of the frame's sides: the outer column
    // titles and cells, their totals, the signature caption, the titles and
    // the page number, in either direction and orientation.
    void textStandsClearOfTheFrame_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("portrait rtl") << 6 << true;
        QTest::newRow("portrait ltr") << 6 << false;
        QTest::newRow("landscape rtl") << 12 << true;
    }
    void textStandsClearOfTheFrame()
    {
        QFETCH(int, columns);
        QFETCH(bool, rightToLeft);
        GridWindow w(columns, 2);
        w.window.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        w.model.setHeaderData(0, Qt::Horizontal, QStringLiteral("شماره حساب"));
        w.model.item(0, 0)->setText(QStringLiteral("دفتر مرکزی فروش و پخش کالای شهر تهران خیابان انقلاب"));
        w.model.item(1, columns - 1)->setText(QStringLiteral("1,250,000"));
        for (int c = 0; c < columns; ++c)
            w.model.setHeaderData(c, Qt::Horizontal, int(c % 2 ? Qt::AlignLeft : Qt::AlignRight),
                                  Qt::TextAlignmentRole);
        GridPrintOptions o = plain();
        o.rowLines = true;
        o.columnLines = true;
        // The outer columns totalled: the grid's first and last.
        o.sumColumns = QString(QChar(u'0')) + QChar(u'0' + columns - 1);
        o.sumTexts = QStringLiteral("2,840,138;1,250,000");
        const RecordingOutput out = record(takeGrid(w.grid), o);
        const double margin = mmToReport(10);
        const QSizeF paper = out.setup.paperSize();
        const QRectF frame(margin, margin, paper.width() - 2 * margin, paper.height() - 2 * margin);
        const double clear = 4 * kReportDpi / 72;
        QVERIFY(!out.texts(0, QStringLiteral("امضاء")).isEmpty());
        int texts = 0;
        for (const auto &page : out.pages) {
            for (const auto &item : page) {
                if (item.kind != RecordingOutput::Item::Text || item.text.isEmpty())
                    continue;
                // Where the text's glyphs stand in its box.
                const double width = std::min(item.box.width(), reportTextSize(item.font, item.text).width());
                double left = item.box.left();
                if (item.alignment & Qt::AlignRight)
                    left = item.box.right() - width;
                else if (item.alignment & Qt::AlignHCenter)
                    left = item.box.center().x() - width / 2;
                QVERIFY2(left >= frame.left() + clear, qPrintable(item.text));
                QVERIFY2(left + width <= frame.right() - clear, qPrintable(item.text));
                ++texts;
            }
        }
        QVERIFY(texts > 3 * columns);
    }

    // Empty titles print nothing and the ones below move up.
    void emptyTitlesMoveTheOthersUp()
    {
        GridWindow w(2, 1);
        GridPrintOptions o = plain();
        o.title3 = QStringLiteral("از 1403/01/01");
        const RecordingOutput all = record(takeGrid(w.grid), o);
        o.title1.clear();
        const RecordingOutput shifted = record(takeGrid(w.grid), o);
        const double top = mmToReport(10);
        QCOMPARE(all.texts(0, o.title2).value(0).box.top() > top, true);
        QCOMPARE(shifted.texts(0, o.title2).value(0).box.top(), top);
        QVERIFY(shifted.texts(0, "C0").value(0).box.top() < all.texts(0, "C0").value(0).box.top());
        QCOMPARE(shifted.texts(0, QString()).size(), 0);
    }

    // Rules follow the two options; with both off only the page frame, the
    // header's and the summary's top lines and the framed footer are drawn.
    // Column rules stand at the cells' left edges in a right-to-left report,
    // at their right edges in a left-to-right one.
    void rulesFollowTheOptions_data()
    {
        QTest::addColumn<bool>("columnLines");
        QTest::addColumn<bool>("rowLines");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<int>("lines");
        // frame 4 + header top 1 + summary top 1 + footer frame 4
        QTest::newRow("none") << false << false << true << 10;
        // + two band sides for header and 3 rows, + 3 row bottoms
        QTest::newRow("rows") << false << true << true << 10 + 8 + 3;
        // + band sides, + 2 column rules in header and each of 3 rows
        QTest::newRow("columns rtl") << true << false << true << 10 + 8 + 8;
        QTest::newRow("columns ltr") << true << false << false << 10 + 8 + 8;
    }
    void rulesFollowTheOptions()
    {
        QFETCH(bool, columnLines);
        QFETCH(bool, rowLines);
        QFETCH(bool, rightToLeft);
        QFETCH(int, lines);
        GridWindow w(3, 3);
        w.window.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        GridPrintOptions o = plain();
        o.columnLines = columnLines;
        o.rowLines = rowLines;
        GridReport report(takeGrid(w.grid), o);
        RecordingOutput out;
        out.print(report);
        QCOMPARE(out.lines(0).size(), lines);
        if (columnLines) {
            const auto cell = [&](int c) { return out.texts(0, QStringLiteral("0-%1").arg(c)).value(0).box; };
            int onEdges = 0;
            for (const auto &line : out.lines(0)) {
                const double x = line.box.left();
                if (line.box.left() != line.box.right())
                    continue;
                // A cell's text stands 2 units inside its cell.
                for (int c = 0; c < 3; ++c)
                    if (x == (rightToLeft ? cell(c).left() - 2 : cell(c).right() + 2))
                        ++onEdges;
            }
            // Rules at every printed column but the grid's last (rtl) or
            // first (ltr): header and three rows.
            QCOMPARE(onEdges, 2 * 4);
        }
        for (const auto &text : out.pages[0])
            if (text.kind == RecordingOutput::Item::Text)
                QCOMPARE(text.direction, rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    }

    // A row is as tall as its tallest cell, with column rules or without,
    // and every cell of the row takes that height: a text is never cut.
    void rowTakesItsTallestCell()
    {
        GridWindow w(3, 2);
        w.model.item(0, 1)->setText(QStringLiteral("متن بلند ").repeated(20));
        for (bool columnLines : {false, true}) {
            GridPrintOptions o = plain();
            o.columnLines = columnLines;
            const RecordingOutput out = record(takeGrid(w.grid), o);
            const auto tall = out.texts(0, "0-0").value(0).box;
            const auto next = out.texts(0, "1-0").value(0).box;
            const auto single = out.texts(0, "1-2").value(0).box;
            QCOMPARE(out.texts(0, "0-2").value(0).box.height(), tall.height());
            QVERIFY(tall.height() > 2 * single.height());
            QCOMPARE(next.top(), tall.bottom() + 1);
        }
    }

    // A row taller than a page runs on over the pages line by line, every
    // word of it printed once, and a row that does not fit what is left of
    // a page starts the next one: no text reaches the footer.
    void rowTallerThanAPageRunsOn()
    {
        GridWindow w(3, 4);
        const QString tall = QStringLiteral("متن بلند گزارش ").repeated(400).trimmed();
        w.model.item(1, 1)->setText(tall);
        const RecordingOutput out = record(takeGrid(w.grid), plain());
        QVERIFY(out.pages.size() > 1);
        int words = 0, lastTall = -1;
        for (int p = 0; p < out.pages.size(); ++p) {
            const auto footer = out.texts(p, pageOfText(p + 1, int(out.pages.size())));
            QCOMPARE(footer.size(), 1);
            for (const auto &item : out.pages[p]) {
                if (item.kind != RecordingOutput::Item::Text || item.text == footer.first().text)
                    continue;
                QVERIFY2(item.box.bottom() <= footer.first().box.top(), qPrintable(item.text.left(40)));
                if (item.text.startsWith(QStringLiteral("متن")) ||
                    item.text.startsWith(QStringLiteral("بلند")) ||
                    item.text.startsWith(QStringLiteral("گزارش"))) {
                    QVERIFY(reportTextSize(item.font, item.text).width() <= item.box.width() + 0.5);
                    words += int(item.text.split(u' ', Qt::SkipEmptyParts).size());
                    lastTall = p;
                }
            }
        }
        QCOMPARE(words, 1200);
        // The rows after it follow it.
        int after = -1;
        for (int p = 0; p < out.pages.size(); ++p)
            if (!out.texts(p, "3-0").isEmpty())
                after = p;
        QVERIFY(after >= lastTall);
    }

    // A long grid runs over pages, titles and column titles on each; the
    // PDF has as many pages as the recording and keeps the orientation.
    void pdfPages_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("name");
        QTest::newRow("portrait") << 6 << "grid-portrait";
        QTest::newRow("landscape") << 12 << "grid-landscape";
    }
    void pdfPages()
    {
        QFETCH(int, columns);
        QFETCH(QString, name);
        GridWindow w(columns, 90);
        w.model.item(0, 0)->setText(QStringLiteral("علی رضایی"));
        w.model.item(1, 0)->setText(QStringLiteral("دفتر مرکزی فروش و پخش کالای شهر تهران خیابان انقلاب"));
        GridPrintOptions o = plain();
        o.columnLines = true;
        o.rowLines = true;
        o.title3 = QStringLiteral("از 1403/01/01 تا 1403/12/29");
        o.sumColumns = QStringLiteral("1");
        o.sumTexts = QStringLiteral("جمع: 1,234,567");
        GridReport report(takeGrid(w.grid), o);
        RecordingOutput out;
        out.print(report);
        QVERIFY(out.pages.size() > 1);
        for (int p = 0; p < out.pages.size(); ++p) {
            QCOMPARE(out.texts(p, o.title1).size(), 1);
            QCOMPARE(out.texts(p, "C0").size(), 1);
            QCOMPARE(out.texts(p, pageOfText(p + 1, int(out.pages.size()))).size(), 1);
        }
        const QString file = outputDir() + QLatin1Char('/') + name + QStringLiteral(".pdf");
        QFile::remove(file);
        PdfOutput pdf(file);
        QVERIFY(pdf.print(report));
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {file});
        if (!info.waitForFinished(20000) || info.exitCode() != 0)
            QSKIP("pdfinfo is not installed");
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(out.pages.size()))),
                 qPrintable(text));
        // Page size in points: A4 is 595 x 842.
        const bool wide = columns > 10;
        QVERIFY2(text.contains(wide ? QStringLiteral("842") : QStringLiteral("595")), qPrintable(text));
        QRegularExpression size(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)"));
        const auto m = size.match(text);
        QVERIFY(m.hasMatch());
        QCOMPARE(m.captured(1).toDouble() > m.captured(2).toDouble(), wide);
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                           QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                           QStringLiteral("1"), file, outputDir() + QLatin1Char('/') + name});
    }

    // The four-column trial balance, a ledger list and a list of nine
    // columns with amounts of 11 and 12 digits, on A4, A5, Letter and an
    // 80 mm roll with 4 mm margins, read back from the PDF: every figure and
    // every total is a word of its own, whole, once, inside the paper; no
    // two totals touch; every page says "page n of m".
    void figuresPrintWhole_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("paper");
        for (const char *kind : {"trial balance", "ledger", "nine columns"})
            for (const char *paper : {"A4", "A5", "Letter", "roll80"})
                QTest::addRow("%s, %s", kind, paper)
                    << QString::fromLatin1(kind) << QString::fromLatin1(paper);
    }
    void figuresPrintWhole()
    {
        QFETCH(QString, kind);
        QFETCH(QString, paper);
        if (!havePdfReaders())
            QSKIP("pdftotext, pdftoppm, mutool or pdf2txt is missing: scripts/setup installs them");
        FigureGrid g(kind, 60);
        GridReport report(takeGrid(g.window.grid), g.options);
        const QPageLayout layout = paper == u"A4"   ? printerPaper(QPageSize(QPageSize::A4), 0)
                                   : paper == u"A5" ? printerPaper(QPageSize(QPageSize::A5), 0)
                                   : paper == u"Letter"
                                       ? printerPaper(QPageSize(QPageSize::Letter), 6.35)
                                       : printerPaper(QPageSize(QSizeF(80, 297), QPageSize::Millimeter), 4);
        const QString name =
            QStringLiteral("grid-figures-%1-%2").arg(QString(kind).replace(u' ', u'-'), paper);
        const QString file = outputDir() + u'/' + name + QStringLiteral(".pdf");
        QVERIFY(printOnPaper(report, layout, file));
        const QList<PdfPage> pages = testing::pdfPages(file);
        QVERIFY(!pages.isEmpty());
        QHash<QString, int> words;
        for (const PdfPage &page : pages)
            for (const auto &[box, text] : page.words) {
                ++words[text];
                QVERIFY2(box.left() >= 0 && box.right() <= page.size.width(), qPrintable(text));
            }
        for (const QString &figure : std::as_const(g.figures))
            QVERIFY2(words.value(figure) == 1, qPrintable(figure + QStringLiteral(" printed as a word ") +
                                                          QString::number(words.value(figure))));
        // The totals on the last page, apart from each other.
        const QStringList sums = g.options.sumTexts.split(u';');
        QList<QRectF> boxes;
        for (const auto &[box, text] : pages.last().words)
            if (sums.contains(text))
                boxes << box;
        QCOMPARE(boxes.size(), sums.size());
        for (qsizetype i = 0; i < boxes.size(); ++i)
            for (qsizetype j = i + 1; j < boxes.size(); ++j)
                QVERIFY2(!boxes[i].adjusted(-1, 0, 1, 0).intersects(boxes[j]),
                         qPrintable(QStringLiteral("totals %1 and %2 touch").arg(i).arg(j)));
        for (int p = 0; p < pages.size(); ++p)
            QVERIFY2(pages[p].text.contains(comparable(QStringLiteral("صفحه"))) &&
                         pages[p].text.contains(QString::number(pages.size())),
                     qPrintable(pages[p].text.right(80)));
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("90"),
                           QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                           QStringLiteral("1"), file, outputDir() + u'/' + name});
    }

    // A grid whose figures are too wide for an upright A4 at the size asked
    // for turns the page when that prints them larger; the recording's
    // cells keep every figure on one line, none cut, and "page n of m" in
    // every footer.
    void wideFiguresTurnThePage()
    {
        FigureGrid g(QStringLiteral("nine columns"), 40);
        g.options.fontSize = 14;
        GridReport report(takeGrid(g.window.grid), g.options);
        RecordingOutput out;
        QVERIFY(out.print(report));
        QVERIFY(out.setup.landscape);
        for (int p = 0; p < out.pages.size(); ++p) {
            QCOMPARE(out.texts(p, pageOfText(p + 1, int(out.pages.size()))).size(), 1);
            for (const auto &item : out.pages[p]) {
                if (item.kind != RecordingOutput::Item::Text || !g.figures.contains(item.text))
                    continue;
                QVERIFY2(!item.wrap, qPrintable(item.text));
                QVERIFY2(reportTextSize(item.font, item.text).width() <= item.box.width(),
                         qPrintable(item.text));
            }
        }
    }

    // A PDF into a folder that does not exist fails with the file's name.
    void pdfIntoAMissingFolderFails()
    {
        GridWindow w(2, 1);
        GridReport report(takeGrid(w.grid), plain());
        PdfOutput pdf(QStringLiteral("/nonexistent-folder/x.pdf"));
        try {
            pdf.print(report);
            QFAIL("no error");
        } catch (const std::runtime_error &e) {
            QVERIFY(QString::fromUtf8(e.what()).contains("/nonexistent-folder/x.pdf"));
        }
    }
};

QTEST_MAIN(TestGridPrinter)
#include "tst_gridprinter.moc"
