// The label window against the real server program: the list a range adds
// (and refuses), the settings under the registry key "BarCode" and the
// label font of "Config.Ini", what each label prints beside its code, a
// setting that is not a number, and the printed sheet.

#include "client/shell/clientstate.h"
#include "client/trade/items/barcodeform.h"
#include "common/core/config.h"
#include "platform/core/registry.h"
#include "platform/ui/reportpage.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QTest>
#include <stdexcept>

using namespace korvalis;
using namespace testing;

class TstBarcodeForm : public QObject
{
    Q_OBJECT

    ClientFixture m_client;

    static QLineEdit *edit(TBarcodeForm &form, const char *name) { return child<QLineEdit>(&form, name); }
    static void fillSheet(TBarcodeForm &form)
    {
        const std::pair<const char *, const char *> values[] = {
            {"Edit1", "3"},  {"Edit2", "19"}, {"Edit6", "3"},  {"Edit7", "3"},
            {"Edit8", "10"}, {"Edit9", "3"},  {"Edit10", "3"}, {"Edit11", "5"}};
        for (const auto &[name, value] : values)
            edit(form, name)->setText(QString::fromLatin1(value));
    }
    static void add(TBarcodeForm &form, const QString &from, const QString &to, const QString &count)
    {
        edit(form, "Edit3")->setText(from);
        edit(form, "Edit4")->setText(to);
        edit(form, "Edit5")->setText(count);
        form.BitBtn1Click();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(QStringLiteral("سال مالي 1405"), 14050101, 14051229, &error),
                 qPrintable(error));
        QVERIFY(m_client.sql(QStringLiteral(
            "INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, SelPrice, CollSelPrice, Kind, "
            "SVisible) VALUES (42, 'خودكار', 'آبي', 'عدد', 'عدد', 1, 25000, 25000, 1, 1), "
            "(43, 'دفتر', '-', 'عدد', 'عدد', 1, 0, 0, 1, 1)")));
        QVERIFY(
            m_client.sql(QStringLiteral("INSERT INTO BarCode (BarCode, ItemID, BarDefault, NumForBarCode) "
                                        "VALUES ('6160100000042', 42, 1, 1), ('12345', 43, 1, 1)")));
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        QCOMPARE(m_client.login(QStringLiteral("ADMIN"), QString()), 1);
        State.CurrencyUnitName = QStringLiteral("ريال");
    }
    void cleanupTestCase() { m_client.stop(); }

    // A range of numbers, each repeated; a code alone; a range of more than
    // 10,000 labels refused with message 84, the list unchanged.
    void addToList()
    {
        TBarcodeForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        add(form, QStringLiteral("100"), QStringLiteral("102"), QStringLiteral("2"));
        QCOMPARE(form.codes(), (QStringList{"100", "100", "101", "101", "102", "102"}));
        QCOMPARE(form.focusWidget(), edit(form, "Edit3"));
        form.BitBtn4Click();
        add(form, QStringLiteral("6160100000042"), QString(), QStringLiteral("3"));
        QCOMPARE(form.codes(), QStringList(3, QStringLiteral("6160100000042")));
        QString shown;
        onDialog([&shown](TMB *d) {
            shown = label(d);
            button(d, "OK")->click();
        });
        add(form, QStringLiteral("1"), QStringLiteral("6160100000042"), QStringLiteral("1"));
        QCOMPARE(shown, QStringLiteral("کد وارد شده معتبر نمي باشد"));
        QCOMPARE(form.codes().size(), 3);
        QCOMPARE(form.focusWidget(), edit(form, "Edit4"));
        edit(form, "Edit5")->setText(QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, form.BitBtn1Click());
    }

    // Nothing stored: the eleven edits come up empty. Printing stores them
    // with the paper and the boxes; the next window reads them back. A paper
    // kind that cannot be read stops the reading before the boxes.
    void settingsInTheRegistry()
    {
        {
            TBarcodeForm form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QCOMPARE(edit(form, "Edit11")->text(), QString());
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, form.sheetSettings());
            fillSheet(form);
            child<QComboBox>(&form, "ComboBox1")->setCurrentIndex(2);
            child<QCheckBox>(&form, "CheckBox2")->setChecked(true);
            RecordingOutput out;
            QVERIFY(form.printTo(out));
        }
        Registry registry;
        QCOMPARE(registry.readString(QStringLiteral("BarCode"), QStringLiteral("BottomM")),
                 QStringLiteral("5"));
        {
            TBarcodeForm form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QCOMPARE(edit(form, "Edit11")->text(), QStringLiteral("5"));
            QCOMPARE(child<QComboBox>(&form, "ComboBox1")->currentIndex(), 2);
            QVERIFY(child<QCheckBox>(&form, "CheckBox2")->isChecked());
            QCOMPARE(form.sheetSettings().paperMm, QSizeF(297, 420));
        }
        QVERIFY(
            registry.writeString(QStringLiteral("BarCode"), QStringLiteral("PKind"), QStringLiteral("x")));
        TBarcodeForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(edit(form, "Edit1")->text(), QStringLiteral("3"));
        QVERIFY(!child<QCheckBox>(&form, "CheckBox2")->isChecked());
    }

    // Each label: the business name, "name model" and the price line of
    // the item the code is a barcode of; a price of 0 and a code of no item
    // print "قيمت:" and the unit. The sheet as a PDF to be looked at.
    void labels()
    {
        TBarcodeForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        fillSheet(form);
        edit(form, "Edit2")->setText(QStringLiteral("30"));
        for (QCheckBox *box : form.findChildren<QCheckBox *>())
            box->setChecked(true);
        for (const char *code : {"6160100000042", "12345", "AB-77"})
            add(form, QString::fromLatin1(code), QString(), QStringLiteral("1"));
        const QList<LabelData> data = form.labelData();
        QCOMPARE(data.size(), 3);
        QCOMPARE(data[0].itemLine, QStringLiteral("خودكار آبي"));
        QCOMPARE(data[0].priceLine, QStringLiteral("قيمت:25,000 ريال"));
        QCOMPARE(data[1].priceLine, QStringLiteral("قيمت: ريال"));
        QCOMPARE(data[2].itemLine, QString());
        QCOMPARE(data[2].priceLine, QStringLiteral("قيمت: ريال"));
        QCOMPARE(data[0].businessName, data[2].businessName);
        ClientFixture::screenshot(&form, "barcodeform");
        QDir().mkpath(QStringLiteral(TEST_OUTPUT));
        PdfOutput pdf(QStringLiteral(TEST_OUTPUT "/barcodeform.pdf"));
        QVERIFY(form.printTo(pdf));
    }

    // A sheet whose labels start where the printer prints nothing (3 mm
    // from the edge; a printer with margins of 18 points at the sides and
    // 36 at the top) is refused with the measures, the printer and its
    // paper before anything is printed; one that keeps to what it prints
    // is printed.
    void sheetBeyondWhatThePrinterPrints()
    {
        TBarcodeForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        fillSheet(form);
        add(form, QStringLiteral("6160100000042"), QString(), QStringLiteral("4"));
        const QMarginsF margins(18, 36, 18, 36);
        RecordingOutput out;
        out.printerPage = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins,
                                      QPageLayout::Point, margins);
        out.printerName = QStringLiteral("F58");
        QString shown;
        onDialog([&shown](TMB *d) {
            shown = label(d);
            button(d, "OK")->click();
        });
        QVERIFY(!form.printTo(out));
        // The printer chosen and its paper are named.
        QVERIFY2(shown.contains(QStringLiteral("روي كاغذ 210 × 297 ميليمتري چاپگر «F58» جا نمي شود")),
                 qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("برچسبها در عرض كاغذ چاپگر جا نمي شوند: ستونها از 3 تا 200")),
                 qPrintable(shown));
        QVERIFY(out.pages.isEmpty());
        edit(form, "Edit9")->setText(QStringLiteral("8"));
        edit(form, "Edit10")->setText(QStringLiteral("13"));
        QVERIFY(form.printTo(out));
        QCOMPARE(out.texts(0, QStringLiteral("6160100000042")).size(), 4);
    }

    // The label font of "Config.Ini": family mapped, size, bold.
    void labelFont()
    {
        SaveToConfig(QStringLiteral("BarcodeForm"), QStringLiteral("BarcodeFontName"),
                     QStringLiteral("B Zar"));
        SaveToConfig(QStringLiteral("BarcodeForm"), QStringLiteral("BarcodeFontsize"), QStringLiteral("12"));
        SaveToConfig(QStringLiteral("BarcodeForm"), QStringLiteral("BarcodeFontstyle"), QStringLiteral("1"));
        TBarcodeForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.labelFont().family(), QStringLiteral("Noto Naskh Arabic"));
        QCOMPARE(form.labelFont().pointSizeF(), 12.0);
        QVERIFY(form.labelFont().bold());
    }
};

QTEST_MAIN(TstBarcodeForm)
#include "tst_barcodeform.moc"
