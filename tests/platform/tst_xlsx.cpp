/*
 * Tests writeXlsx. Each test fills an XlsxSheet with headers, a rowCount and a cell callback
 * called per row and column, and writes it into a temporary folder. The sheet and shared-string
 * XML are then read back out of the zip with unzip, and cells are picked out with a regular
 * expression. The tests cover cell types, the right-to-left sheet, text that must never become a
 * formula, replacing an existing file only after a write succeeds while keeping its permissions,
 * and failing with no files left behind.
 */
#include "platform/ui/xlsxexport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using korvalis::writeXlsx;
using korvalis::XlsxSheet;

namespace {

// One member of the .xlsx (a zip) as text, through Debian's unzip.
QString member(const QString &file, const QString &name)
{
    // An empty result means failure: unzip could not run, took over 30 s, or exited nonzero, for
    // example when the member is absent. Callers then see empty XML.
    QProcess unzip;
    unzip.start("unzip", {"-p", file, name});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {};
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The XML of one cell ("<c r=\"B2\" ...>...</c>"), empty when absent.
QString cellXml(const QString &sheetXml, const QString &ref)
{
    // The r value must match up to its closing quote, so "A2" never matches "A20". The lazy .*?
    // stops at the first </c>, so a match never takes in the next cell, and self-closing cells
    // match through "/>".
    const QRegularExpression re(QStringLiteral("<c r=\"%1\"[^>]*(/>|>.*?</c>)").arg(ref));
    return re.match(sheetXml).captured(0);
}

} // namespace

class TestXlsx : public QObject
{
    Q_OBJECT
private slots:
    void typedCells()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.xlsx");
        XlsxSheet sheet;
        for (int c = 1; c <= 30; ++c)
            sheet.headers << QString::fromUtf8("ستون %1").arg(c);
        // Callback row 0 lands on sheet row 2, because row 1 holds the headers.
        const QList<QVariant> first = {42,
                                       2.5,
                                       QString("=SUM(A1:A2)"),
                                       QString("+98 21 555"),
                                       qlonglong(1) << 60,
                                       QVariant(),
                                       QString::fromUtf8("کالای یک"),
                                       true};
        sheet.rowCount = 2;
        sheet.cell = [&](int row, int column) -> QVariant {
            if (row == 0 && column < first.size())
                return first.at(column);
            // Cells past the eight values are row * 100 + column; for example, row 1, column 29
            // gives 129, checked as AD3.
            return row * 100 + column;
        };
        QString error;
        QVERIFY2(writeXlsx(path, sheet, &error), qPrintable(error));

        const QString xml = member(path, "xl/worksheets/sheet1.xml");
        const QString strings = member(path, "xl/sharedStrings.xml");
        QVERIFY(!xml.isEmpty());
        QVERIFY(xml.contains("rightToLeft=\"1\""));
        // Title row: all 30 columns, each a text cell.
        QCOMPARE(xml.count(QRegularExpression("<c r=\"[A-Z]+1\" t=\"s\"")), 30);
        QVERIFY(!cellXml(xml, "AD1").isEmpty());
        QVERIFY(strings.contains(QString::fromUtf8("ستون 30")));
        // Numbers are numbers, text is text and never a formula.
        QCOMPARE(cellXml(xml, "A2"), QString("<c r=\"A2\"><v>42</v></c>"));
        QCOMPARE(cellXml(xml, "B2"), QString("<c r=\"B2\"><v>2.5</v></c>"));
        QVERIFY(cellXml(xml, "C2").contains("t=\"s\""));
        QVERIFY(!xml.contains("<f>"));
        QVERIFY(strings.contains("=SUM(A1:A2)"));
        QVERIFY(strings.contains("+98 21 555"));
        // A whole number a spreadsheet cannot hold exactly keeps its digits.
        QVERIFY(cellXml(xml, "E2").contains("t=\"s\""));
        QVERIFY(strings.contains("1152921504606846976"));
        // The invalid QVariant in column F writes no cell element at all.
        QVERIFY(cellXml(xml, "F2").isEmpty());
        QVERIFY(strings.contains(QString::fromUtf8("کالای یک")));
        QVERIFY(cellXml(xml, "H2").contains("t=\"b\""));
        QCOMPARE(cellXml(xml, "AD3"), QString("<c r=\"AD3\"><v>129</v></c>"));
        // Nothing but the file is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.xlsx"});
    }

    void replacesOnlyAfterSuccess()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("old.xlsx");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old contents");
        }
        // Unusual permissions are set so the later successful write can be checked to keep them.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);

        XlsxSheet tooBig;
        tooBig.headers << "a";
        tooBig.rowCount = 1048576; // one more than a sheet holds with its title row
        QString error;
        // The failed write must leave both the old contents and the file in place.
        QVERIFY(!writeXlsx(path, tooBig, &error));
        QVERIFY(!error.isEmpty());
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old contents"));
        old.close();

        XlsxSheet small;
        small.headers << "a";
        small.rowCount = 1;
        small.cell = [](int, int) { return QVariant(7); };
        QVERIFY2(writeXlsx(path, small, &error), qPrintable(error));
        QVERIFY(member(path, "xl/worksheets/sheet1.xml").contains("<v>7</v>"));
        // The mask 0x7077 covers the owner, group and other bits and leaves out the user bits.
        QCOMPARE(QFile::permissions(path) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        // Only the target remains, so no temporary file from the write is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.xlsx"});
    }

    void missingFolderFails()
    {
        QTemporaryDir dir;
        XlsxSheet sheet;
        sheet.headers << "a";
        QString error;
        QVERIFY(!writeXlsx(dir.filePath("no/such/folder/x.xlsx"), sheet, &error));
        QVERIFY(!error.isEmpty());
        // The missing folders are not created along the way.
        QVERIFY(!QFile::exists(dir.filePath("no")));
    }
};

QTEST_GUILESS_MAIN(TestXlsx)
#include "tst_xlsx.moc"
