// Barcodes and labels: the suggested barcode, the label list's range rule
// with its limit, and, against the real server program, the repair of
// missing default barcodes.

#include "client/shell/dblookupframe1.h"
#include "client/trade/items/barcoderules.h"
#include "client/trade/items/setbarcode2.h"
#include "client/trade/tradedata.h"
#include "tests/client/trade/tradefixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>

using namespace korvalis;
using namespace testing;

// Finds the TDBLookupFrame1 child with the given object name and returns its Edit1, the line edit
// that the cases type into and read back.
class TstBarcodeWindows : public QObject
{
    Q_OBJECT

    TradeFixture m_f;

    static QLineEdit *frame(QWidget &w, const char *name)
    {
        return w.findChild<TDBLookupFrame1 *>(QLatin1String(name))->Edit1;
    }

private slots:
    // Starts the fixture once for all cases. If it fails, its error text becomes the failure
    // message and no test function runs.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(&error), qPrintable(error));
    }
    // Stops what initTestCase started, after the last case.
    void cleanupTestCase() { m_f.stop(); }

    // Item 42 is zero-padded to seven digits after 616010, giving 6160100000042. 9999999 fills the
    // seven digits exactly. 10000000 has eight digits and is kept whole, so the result grows to 14
    // characters instead of being cut.
    void suggested_data()
    {
        QTest::addColumn<qint64>("item");
        QTest::addColumn<QString>("barcode");
        QTest::newRow("padded") << qint64(42) << QStringLiteral("6160100000042");
        QTest::newRow("seven digits") << qint64(9999999) << QStringLiteral("6160109999999");
        QTest::newRow("eight digits unpadded") << qint64(10000000) << QStringLiteral("61601010000000");
    }
    // For each row, the barcode proposed for the item number must match the expected string
    // exactly.
    void suggested()
    {
        QFETCH(qint64, item);
        QFETCH(QString, barcode);
        QCOMPARE(suggestedBarcode(item), barcode);
    }

    // Numeric ends give every number from first to last, each repeated count times: 100..102 twice
    // gives six codes. An empty end repeats the first code count times, and a first larger than
    // the last gives nothing. 1..5000 twice is 10000 codes and still allowed. 1..5001 twice
    // (10002) sets tooMany, as do a 13-digit end, the full qint64 span and 10001 copies of one
    // code. Count 0 gives an empty list.
    void range_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("tooMany");
        const QString code = QStringLiteral("6160100000042");
        QTest::newRow("numbers, each twice")
            << QStringLiteral("100") << QStringLiteral("102") << qint64(2)
            << QStringList{"100", "100", "101", "101", "102", "102"} << false;
        QTest::newRow("barcode, empty end")
            << code << QString() << qint64(3) << QStringList{code, code, code} << false;
        QTest::newRow("text") << QStringLiteral("AB-77") << QStringLiteral("AB-79") << qint64(1)
                              << QStringList{"AB-77"} << false;
        QTest::newRow("first larger")
            << QStringLiteral("5") << QStringLiteral("4") << qint64(1) << QStringList{} << false;
        // The code list is left empty here because range() checks this row by its size and last
        // code instead of listing 10000 strings.
        QTest::newRow("exactly the limit")
            << QStringLiteral("1") << QStringLiteral("5000") << qint64(2) << QStringList{} << false;
        QTest::newRow("barcode as end") << QStringLiteral("1") << code << qint64(1) << QStringList{} << true;
        QTest::newRow("limit by count")
            << QStringLiteral("1") << QStringLiteral("5001") << qint64(2) << QStringList{} << true;
        QTest::newRow("whole 64-bit range")
            << QStringLiteral("-9223372036854775808") << QStringLiteral("9223372036854775807") << qint64(1)
            << QStringList{} << true;
        QTest::newRow("one text, too many") << code << QString() << qint64(10001) << QStringList{} << true;
        QTest::newRow("count 0") << QStringLiteral("1") << QStringLiteral("2") << qint64(0) << QStringList{}
                                 << false;
    }
    // Builds the range and checks tooMany first, then the codes. Every row that sets tooMany
    // expects an empty list.
    void range()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(qint64, count);
        QFETCH(QStringList, codes);
        QFETCH(bool, tooMany);
        const LabelRange r = labelRange(from, to, count);
        QCOMPARE(r.tooMany, tooMany);
        // The data tag picks the one row whose codes are checked by count and last element.
        if (QByteArray(QTest::currentDataTag()) == "exactly the limit") {
            QCOMPARE(r.codes.size(), 10000);
            QCOMPARE(r.codes.last(), QStringLiteral("5000"));
        } else {
            QCOMPARE(r.codes, codes);
        }
    }

    // Item 901 has barcodes but no default, item 902 has one: only the
    // lowest barcode of 901 becomes a default.
    void repairGivesOneDefaultPerItem()
    {
        // Every inserted barcode has NumForBarCode 1; only the code, the item and the default flag
        // vary per row.
        const QString insert =
            QStringLiteral("INSERT INTO BarCode (BarCode, ItemID, BarDefault, NumForBarCode) "
                           "VALUES (?, ?, ?, 1)");
        // B2 goes in before B1, so a default on B1 comes from the lowest code, not from insertion
        // order. Each insert must return no rows.
        for (const QVariantList &row : QList<QVariantList>{
                 {"B2", 901, 0}, {"B1", 901, 0}, {"C2", 902, 1}, {"C1", 902, 0}, {"B3", 901, 0}})
            QVERIFY(m_f.rows(insert, row).isEmpty());
        // The first run reports 1, because only item 901 lacked a default.
        QCOMPARE(statementExec(QStringLiteral("RepairDefaultBarcodes"), {}), 1);
        const QList<QVariantList> rows =
            m_f.rows(QStringLiteral("SELECT BarCode, BarDefault FROM BarCode WHERE ItemID IN (901, 902) "
                                    "ORDER BY BarCode"));
        // C2 keeps its default and C1 stays off, so an item that already has a default is left as
        // it was.
        QCOMPARE(rows, (QList<QVariantList>{{"B1", 1}, {"B2", 0}, {"B3", 0}, {"C1", 0}, {"C2", 1}}));
        // A second run finds nothing left to repair and reports 0.
        QCOMPARE(statementExec(QStringLiteral("RepairDefaultBarcodes"), {}), 0);
    }

    // The window: a barcode added to an item, a new default moves only
    // within its item, "حذف" only on a row that is not a default; a service
    // is refused.
    void assignBarcodes()
    {
        QVariantList none;
        // Creates two goods, Pen and Ink, each with the barcode "<name>-1". Ink is checked later
        // to show that a change to Pen's default stays within Pen.
        for (const char *name : {"Pen", "Ink"}) {
            m_f.dm->NewItem({.ItemName = QString::fromLatin1(name),
                             .Model = QStringLiteral("-"),
                             .Unit1 = QStringLiteral("عدد"),
                             .Unit2 = QStringLiteral("عدد"),
                             .Div1 = 1,
                             .Min = 1,
                             .Max = 10,
                             .SelPrice = 100,
                             .CollSelPrice = 100,
                             .MinColl = 1,
                             .BarCode = QString::fromLatin1(name) + "-1",
                             .Kind = 1,
                             .MoienNo = 1601,
                             .TafziliNo = 0,
                             .NumForBarCode = 1});
        }
        // Creates the item "Repair" with Kind 0 and no barcode; it is the item refused at the end
        // of the case.
        m_f.dm->NewItem({.ItemName = QStringLiteral("Repair"),
                         .Model = QStringLiteral("-"),
                         .Unit1 = QStringLiteral("عدد"),
                         .Unit2 = QStringLiteral("عدد"),
                         .Div1 = 1,
                         .Min = -1,
                         .Max = 1000000,
                         .SelPrice = 100,
                         .CollSelPrice = 100,
                         .MinColl = 1000000,
                         .BarCode = QString(),
                         .Kind = 0,
                         .MoienNo = 1601,
                         .TafziliNo = 0,
                         .NumForBarCode = 1});
        // Pen's ItemID, read back from Storage, is typed into the name lookup and used to filter
        // its barcodes.
        const int pen = m_f.value(QStringLiteral("SELECT ItemID FROM Storage WHERE ItemName='Pen'")).toInt();
        TSetBarCode2 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Edit2 holds 1 as soon as the window opens.
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Edit2"))->text(), QStringLiteral("1"));
        // An item's number typed where a name is looked up brings its name
        // and model.
        frame(form, "DBLookupFrame12")->setText(QString::number(pen));
        // Calls the frame's exit handler directly. This runs the lookup that replaces the typed
        // number with the item's name and fills the model frame.
        form.findChild<TDBLookupFrame1 *>(QStringLiteral("DBLookupFrame12"))->OnPanel1Exit();
        QCOMPARE(frame(form, "DBLookupFrame12")->text(), QStringLiteral("Pen"));
        QCOMPARE(frame(form, "DBLookupFrame13")->text(), QStringLiteral("-"));
        frame(form, "DBLookupFrame12")->setText(QStringLiteral("Pen"));
        frame(form, "DBLookupFrame13")->setText(QStringLiteral("-"));
        form.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("Pen-2"));
        // With this checked, the new barcode Pen-2 becomes the item's default, as the BarDefault
        // values below confirm.
        form.findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(true);
        saveShot(&form, "setbarcode2");
        QStringList shown;
        // Queues a Yes for the confirmation box and records its text into shown before the save
        // runs.
        answer({"Yes"}, &shown);
        form.BitBtn2Click();
        QCOMPARE(shown, QStringList{QStringLiteral("آيا باركد Pen-2 به جنس Pen نسبت داده شود؟")});
        // Pen-1 lost its default when Pen-2 took it, and both rows remain.
        QCOMPARE(m_f.rows(QStringLiteral(
                              "SELECT BarCode, BarDefault FROM BarCode WHERE ItemID=? ORDER BY BarCode"),
                          {pen}),
                 (QList<QVariantList>{{"Pen-1", 0}, {"Pen-2", 1}}));
        // Ink's own default is unaffected by the change to Pen.
        QCOMPARE(m_f.value(QStringLiteral("SELECT BarDefault FROM BarCode WHERE BarCode='Ink-1'")).toInt(),
                 1);

        // The grid: "حذف" disabled on a default, enabled on the other.
        QTableView *grid = form.findChild<QTableView *>(QStringLiteral("DBGrid1"));
        // Scans every cell of the grid's model for the text and makes the first match the current
        // index, which decides whether DeleteAction is enabled. Returns false when no cell
        // matches.
        const auto select = [&](const QString &barcode) {
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                for (int c = 0; c < grid->model()->columnCount(); ++c)
                    if (grid->model()->index(r, c).data().toString() == barcode) {
                        grid->setCurrentIndex(grid->model()->index(r, c));
                        return true;
                    }
            return false;
        };
        QVERIFY(select(QStringLiteral("Pen-2")));
        QVERIFY(!form.DeleteAction->isEnabled());
        QVERIFY(select(QStringLiteral("Pen-1")));
        QVERIFY(form.DeleteAction->isEnabled());
        // Deletes the selected non-default Pen-1, leaving Pen with one barcode.
        form.deleteBarcode();
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM BarCode WHERE ItemID=?"), {pen}).toInt(), 1);

        // A service takes no barcode.
        frame(form, "DBLookupFrame12")->setText(QStringLiteral("Repair"));
        form.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("RP-001"));
        shown.clear();
        answer({"OK"}, &shown);
        form.BitBtn2Click();
        QCOMPARE(shown, QStringList{QStringLiteral("امکان خريد خدمات وجود ندارد.")});
        Q_UNUSED(none);
    }
};

// The fixture starts once in initTestCase and has no per-case cleanup, so rows inserted by earlier
// slots are still present in later ones.
QTEST_MAIN(TstBarcodeWindows)
#include "tst_barcodewindows.moc"
