/*
 * Tests TMB's grid helpers: exporting a table view to an .xlsx workbook, sizing and striping
 * columns, sorting by a column, the print-text helpers, and loading a print form's captions and
 * fonts from an INI file. Each export test builds its own Grid, runs ExportToExcel and reads the
 * workbook's XML parts back with the unzip command. Any dialog an export raises is answered by the
 * handler given to onDialog before the call that opens it.
 */
#include "common/core/home.h"
#include "common/ui/tmb.h"
#include "tests/support/dialogdriver.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using korvalis::TMB;
using korvalis::TPrintUtil;
using namespace testing;

namespace {

// Runs `unzip -p` to print one part of the archive and returns it as UTF-8 text. A timeout after
// 30 seconds or a nonzero exit returns an empty string, so a missing file or part fails the checks
// that follow instead of stopping the test run.
QString member(const QString &file, const QString &name)
{
    QProcess unzip;
    unzip.start("unzip", {"-p", file, name});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {};
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// A grid of `columns` columns titled C1.. and two records; the first cell of
// the first record is a text that looks like a formula.
struct Grid
{
    QStandardItemModel model;
    QTableView view;
    // Cell (r, c) holds r*1000+c as its edit value. For example, row 1, column 29 holds 1029,
    // which the export writes to cell AD3 because the header takes sheet row 1. Every item is
    // created in the first loop, before the second loop dereferences model.item(r, c).
    Grid(int columns, int rows = 2) : model(rows, columns)
    {
        for (int c = 0; c < columns; ++c) {
            model.setHorizontalHeaderItem(c, new QStandardItem(QString("C%1").arg(c + 1)));
            for (int r = 0; r < rows; ++r)
                model.setItem(r, c, new QStandardItem());
        }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                model.item(r, c)->setData(r * 1000 + c, Qt::EditRole);
        // Guards against a grid with no records, such as Grid(2, 0) in columnWidths, which has no
        // item (0, 0) to overwrite.
        if (rows > 0 && columns > 0)
            model.item(0, 0)->setData(QString("=HYPERLINK(\"x\")"), Qt::EditRole);
        view.setModel(&model);
    }
};

} // namespace

class TestTmbGrid : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QGuiApplication::setApplicationDisplayName("Korvalis"); }

    void exportAllVisibleColumns()
    {
        QTemporaryDir dir;
        // With 31 columns and the last one hidden, 30 header cells are expected, and the last
        // visible column is AD, the 30th letter column.
        Grid grid(31);
        grid.view.setColumnHidden(30, true);
        TMB owner;
        // The name is given without an extension, and the workbook is then looked for as
        // report.xlsx.
        QVERIFY(owner.ExportToExcel(&grid.view, dir.filePath("report")));
        const QString file = dir.filePath("report.xlsx");
        const QString xml = member(file, "xl/worksheets/sheet1.xml");
        const QString strings = member(file, "xl/sharedStrings.xml");
        // Counts the header cells in sheet row 1 that are stored as shared strings.
        QCOMPARE(xml.count(QRegularExpression("<c r=\"[A-Z]+1\" t=\"s\"")), 30);
        QVERIFY(strings.contains("<t>C30</t>"));
        QVERIFY(!strings.contains("<t>C31</t>")); // hidden column left out
        QVERIFY(xml.contains("<c r=\"AD3\"><v>1029</v></c>"));
        // The formula-like text in the first cell must be written as a shared string, not as a
        // formula element.
        QVERIFY(!xml.contains("<f>"));
        QVERIFY(strings.contains("<t>=HYPERLINK(\"x\")</t>"));
    }

    void exportFollowsTheShownColumnOrder()
    {
        QTemporaryDir dir;
        Grid grid(3);
        // Moving logical column 2 to the front gives the shown order 2, 0, 1. Sheet row 3 then
        // reads 1002 in A and 1001 in C.
        grid.view.horizontalHeader()->moveSection(2, 0);
        TMB owner;
        QVERIFY(owner.ExportToExcel(&grid.view, dir.filePath("order.xlsx")));
        const QString xml = member(dir.filePath("order.xlsx"), "xl/worksheets/sheet1.xml");
        QVERIFY(xml.contains("<c r=\"A3\"><v>1002</v></c>"));
        QVERIFY(xml.contains("<c r=\"C3\"><v>1001</v></c>"));
    }

    void existingFile_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("no leaves it") << false;
        QTest::newRow("yes replaces it") << true;
    }
    void existingFile()
    {
        QFETCH(bool, replace);
        QTemporaryDir dir;
        // The file already exists under an upper-case extension, so the export asks before it
        // writes over it.
        const QString file = dir.filePath("old.XLSX");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        Grid grid(2);
        TMB owner;
        QString question;
        onDialog([&](TMB *d) {
            question = label(d);
            button(d, replace ? "Yes" : "No")->click();
        });
        QCOMPARE(owner.ExportToExcel(&grid.view, file), replace);
        QVERIFY(question.contains(QString::fromUtf8("آيا جايگزين شود؟")));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // After No the file still holds "old"; after Yes its content has been replaced by the
        // workbook.
        QCOMPARE(f.readAll() == "old", !replace);
    }

    void failureNamesTheProblem()
    {
        QTemporaryDir dir;
        Grid grid(2);
        TMB owner;
        QString message;
        onDialog([&](TMB *d) {
            message = label(d);
            button(d, "OK")->click();
        });
        // The target folder does not exist, so the export fails and shows a message that starts
        // with the fixed sentence and names the path.
        QVERIFY(!owner.ExportToExcel(&grid.view, dir.filePath("missing/folder/x")));
        QVERIFY(message.startsWith(QString::fromUtf8("امکان استخراج اطلاعات وجود ندارد.\n")));
        QVERIFY(message.contains("missing/folder"));
        QVERIFY(!message.contains("Excel"));
    }

    void columnWidths()
    {
        const QString longName(60, 'W');
        Grid empty(2, 0);
        empty.model.setHorizontalHeaderLabels({longName, "B"});
        TMB::SetGridColumnWidths(&empty.view);
        // Expected width for an empty grid: the header text's advance plus 10 pixels, which here
        // is above 180.
        const int nameOnly = QFontMetrics(empty.view.font()).horizontalAdvance(longName) + 10;
        QVERIFY(nameOnly > 180);
        QCOMPARE(empty.view.columnWidth(0), nameOnly); // no record: not limited

        Grid grid(3, 1);
        grid.model.item(0, 1)->setText(QString(200, 'W'));
        TMB::SetGridColumnWidths(&grid.view);
        // In a grid with a record, a short column takes 50 and the 200-character text is held to
        // 180.
        QCOMPARE(grid.view.columnWidth(2), 50);
        QCOMPARE(grid.view.columnWidth(1), 180);

        QTableView noModel;
        TMB::SetGridColumnWidths(&noModel); // nothing to do, no crash
    }

    void stripes()
    {
        Grid grid(2, 4);
        grid.view.resize(300, 200);
        TMB::artgrid(&grid.view);
        grid.view.selectionModel()->select(grid.model.index(3, 0), QItemSelectionModel::Select);
        grid.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid.view));
        // Each cell's colour is sampled from a grab of the viewport, 3 pixels in from the cell's
        // left edge at its vertical centre.
        const QImage image = grid.view.viewport()->grab().toImage();
        auto colourOf = [&](int row, int column) {
            const QRect cell = grid.view.visualRect(grid.model.index(row, column));
            return image.pixelColor(cell.left() + 3, cell.center().y());
        };
        // Records 2 and 4 (rows 1 and 3) are striped. Cell (3, 0) is selected, so it shows the
        // selection colour instead.
        QCOMPARE(colourOf(1, 0), korvalis::kStripeColour); // record 2
        QCOMPARE(colourOf(3, 1), korvalis::kStripeColour); // record 4
        QVERIFY(colourOf(0, 0) != korvalis::kStripeColour);
        QVERIFY(colourOf(2, 0) != korvalis::kStripeColour);
        QVERIFY(colourOf(3, 0) != korvalis::kStripeColour); // selected
    }

    void sortByColumn()
    {
        QStandardItemModel model(3, 2);
        model.setHorizontalHeaderLabels({"Name", "Code"});
        const QStringList names{"b", "c", "a"};
        for (int r = 0; r < 3; ++r) {
            model.setItem(r, 0, new QStandardItem(names[r]));
            model.setItem(r, 1, new QStandardItem(QString::number(3 - r)));
        }
        QTableView view;
        view.setModel(&model);

        // After this call the first row is "a" and the header of column 0 turns bold.
        TMB::SetIndexFor(&view, 0, "Code", "Code");
        QCOMPARE(model.item(0, 0)->text(), QString("a")); // by its own field
        QVERIFY(model.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());

        TMB::ClearColumnsFont(&view);
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        TMB::SetIndexFor(&view, 0, "name", "Code;Name"); // same field: the given index
        QCOMPARE(model.item(0, 1)->text(), QString("1"));

        // A computed field sorts only by the given index, and only when named.
        model.setHeaderData(0, Qt::Horizontal, true, korvalis::kFieldCalculatedRole);
        TMB::ClearColumnsFont(&view);
        TMB::SetIndexFor(&view, 0, "Other", "Name");
        QCOMPARE(model.item(0, 1)->text(), QString("1"));
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    }

    void printHelpers()
    {
        QImage page(400, 300, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        TPrintUtil util;
        // Starting at top 20, "A\rB" prints two lines, so the returned bottom is 20 plus two line
        // heights. A "\r\n" pair and a trailing "\r" also give two lines.
        const int bottom = util.TextOutLines(&painter, "A\rB", "Tahoma", 10, 5, 20);
        const int line = QFontMetrics(painter.font(), &page).height();
        QCOMPARE(bottom, 20 + 2 * line);
        QCOMPARE(util.TextOutLines(&painter, "A\r\nB\r", "Tahoma", 10, 5, 0), 2 * line);

        int left = 7;
        int top = 10;
        // Alignment 1 leaves `left` at 200 and moves `top` down by one line height plus 4.
        util.TextOutAligned(&painter, "abc", "Tahoma", 10, 200, 1, left, top, 0);
        QCOMPARE(left, 200);
        QCOMPARE(top, 10 + QFontMetrics(painter.font(), &page).height() + 4);
        left = 7;
        // With a width limit of 30, the long text is cut so that `left` ends no more than 30 past
        // its start.
        util.TextOutAligned(&painter, "a long text to cut", "Tahoma", 10, 200, 2, left, top, 30);
        QVERIFY(left <= 7 + 30);
        util.DrawRule(&painter, left, top, 100);
        // DrawRule adds 5 to `top` after the two lines of text.
        QCOMPARE(top, 10 + 2 * (QFontMetrics(painter.font(), &page).height() + 4) + 5);
    }

    void printLayoutFile()
    {
        {
            // The inner block destroys the QSettings object, which writes the values to the INI
            // file before LoadPrintFormInfo reads it.
            QSettings ini(korvalis::Home::file("PrintSetting.INI"), QSettings::IniFormat);
            ini.beginGroup("PrintForm1");
            ini.setValue("QRLabel1Caption", QString::fromUtf8("فاکتور فروش"));
            ini.setValue("QRLabel1Fontsize", 14);
            ini.setValue("QRLabel1FontStyle", 1);
            ini.setValue("QRDBText1Caption", "ignored");
            ini.setValue("QRDBText1FontStyleI", 1);
        }
        QWidget window;
        window.setObjectName("PrintForm1");
        auto *title = new QLabel("old", &window);
        title->setObjectName("QRLabel1");
        QFont italic = title->font();
        italic.setItalic(true);
        title->setFont(italic);
        auto *bound = new QLabel("value", &window);
        bound->setObjectName("QRDBText1");
        // A label with a dataField property keeps its own text. Its INI caption "ignored" is not
        // applied, but its font style still is.
        bound->setProperty("dataField", "Name");

        TMB::LoadPrintFormInfo(&window);
        QCOMPARE(title->text(), QString::fromUtf8("فاکتور فروش"));
        QCOMPARE(title->font().pointSize(), 14);
        QVERIFY(title->font().bold());
        QVERIFY(!title->font().italic()); // bold alone, then italic only when asked
        QCOMPARE(bound->text(), QString("value"));
        QVERIFY(bound->font().italic());
    }
};

QTEST_MAIN(TestTmbGrid)
#include "tst_tmb_grid.moc"
