// Invoice printing against the real server program: the print options and
// their two parameter orders, the settings window, the sales invoice printed
// on each layout from the datasets, the custom strip's one instance, copies
// as jobs, and the cases that print nothing.

#include "client/print/reportprinting.h"
#include "client/shell/clientstate.h"
#include "client/shell/windowregistry.h"
#include "client/trade/printing/dynamicfactorform1.h"
#include "client/trade/printing/invoicedata.h"
#include "client/trade/printing/printfactorform1.h"
#include "client/trade/printing/printproperties.h"
#include "client/trade/printing/printpropertyform1.h"
#include "client/trade/printing/setfactorform1.h"
#include "client/trade/windows.h"
#include "platform/core/registry.h"
#include "tests/client/trade/tradefixture.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/persiankeys.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// A printer that counts its jobs and keeps the last one drawn.
class CountingPrinter : public ReportOutput
{
public:
    bool print(ReportDocument &document) override
    {
        ++jobs;
        copies = document.pageSetup().copies;
        return last.print(document);
    }
    int jobs = 0;
    int copies = 0;
    RecordingOutput last;
};

void setProperties(int kind, int width, int copies)
{
    PrintProperties p;
    p.PaperKind = kind;
    p.PaperSize = width;
    p.Copy = copies;
    QVERIFY(writePrintProperties(p));
}

QString itemText(const RecordingOutput &out, const char *name)
{
    const auto items = out.named(0, QLatin1String(name));
    return items.isEmpty() ? QString() : items.first().text;
}

} // namespace

class TstInvoicePrint : public QObject
{
    Q_OBJECT

    TradeFixture m_trade;

    void sql(const QString &statement) { QVERIFY(m_trade.client().sql(statement)); }

    // Prints sales invoice `factNum` through the registry, as the sales
    // windows do.
    static void printSale(int factNum, bool silent = true)
    {
        try {
            QVERIFY(Windows().use(u"TPrintFactorForm1"_s, [&](QDialog &w) {
                QVERIFY(
                    QMetaObject::invokeMethod(&w, "PrintFactor", Q_ARG(int, factNum), Q_ARG(bool, silent)));
            }));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }

    void setOptions(bool full, bool other)
    {
        InvoiceOptions o;
        o.FirstRow = u"Shop"_s;
        o.SecondRow = u"Addr"_s;
        o.Eghtesadi = u"021-55"_s;
        o.Hazineh = u"ساير مبالغ دريافتي"_s;
        o.UnitPrice = o.TotalPrice = o.Takhfif = o.Check = o.Pardakhti = o.Mandeh = o.MandehTo = true;
        o.Full = full;
        o.Other = other;
        storeInvoiceOptions(o);
    }

private slots:
    void initTestCase()
    {
        // No print system answers here: no printer, none the default.
        qputenv("CUPS_SERVER", QDir::tempPath().toLocal8Bit() + "/korvalis-no-cups.sock");
        QString error;
        QVERIFY2(m_trade.start(&error), qPrintable(error));
        registerTradeWindows();
        sql(u"INSERT OR IGNORE INTO StName (StorageNo, StName) VALUES (1, 'انبار')"_s);
        sql(u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, StorageNo) VALUES "
            "(501, 'كابل شبكه مسي دو متري با روكش ضخيم', 'و سوكت فلزي رنگ آبي', 'عدد', 'جعبه', 10, 1), "
            "(502, 'خودكار', 'آبي', 'عدد', '', 0, 1)"_s);
        sql(u"INSERT INTO Customers (CID, CName, Gender, Address, TelNo, Code) VALUES "
            "(801, 'علي رضايي', 0, 'قم', '0251', 'A1')"_s);
        // 12: two rows, an extra charge of 5,000; 13: under a name no party
        // has; 14: no rows.
        sql(u"INSERT INTO SelFactor (FactNum, CID, CName, Date1, TotalPrice, Takhfif, OtherPrices, "
            u"NaghdPrice) "
            "VALUES (12, 801, 'علي رضايي', 14050210, 135000, -5000, 2500, 100000), "
            "(13, 801, 'مشتري ناشناس', 14050211, 35000, 0, 0, 35000), "
            "(14, 801, 'علي رضايي', 14050212, 0, 0, 0, 0)"_s);
        sql(u"INSERT INTO SelDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, Descr) VALUES "
            "(12, 1, 501, 1, 10, 10000, 'abcd'), (12, 2, 502, 1, 7, 5000, 'pen 5'), "
            "(13, 1, 502, 1, 7, 5000, '')"_s);
        State.WorkingDate = 14050215;
        State.PaperIsA4 = false;
        State.Print.preview = false;
    }
    void cleanupTestCase()
    {
        TDynamicfactorForm1::releaseInstance();
        Windows().releaseAll();
        m_trade.stop();
    }
    void init() { DM1->SelFactorQuery1->Close(); }

    // The dialog: a stored width that cannot be read shows 91; the key is
    // not made by reading; OK stores the five values.
    void propertiesDialog()
    {
        Registry reg;
        QVERIFY(!reg.keyExists(kPrintPropertyKey)); // a fresh home
        TPrintPropertyForm1 form;
        form.FormShow();
        QVERIFY(!Registry().keyExists(kPrintPropertyKey));
        QCOMPARE(form.properties().PaperKind, int(PrintProperties::Custom));
        QVERIFY(reg.writeString(kPrintPropertyKey, u"PaperSize"_s, u"wide"_s));
        QVERIFY(reg.writeInteger(kPrintPropertyKey, u"PaperKind"_s, 1));
        form.FormShow();
        QCOMPARE(form.properties().PaperSize, 91);
        QCOMPARE(form.properties().PaperKind, int(PrintProperties::A5));
        form.BitBtn1Click();
        PrintProperties p;
        QVERIFY(readPrintProperties(p));
        QCOMPARE(p.PaperSize, 91);
        QCOMPARE(p.PaperKind, 1);
    }

    // Typed with the program's Persian key map on, "تعداد:" and "فاصله بالاي
    // صفحه:" take Persian digits: "۲" and "۱۵" stay after Tab and are what
    // "تاييد" stores.
    void propertiesTakePersianDigits()
    {
        const PersianKeys persian;
        TPrintPropertyForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *copies = byCaption<QSpinBox>(&form, u"تعداد:"_s);
        auto *top = byCaption<QSpinBox>(&form, u"فاصله بالاي صفحه:"_s);
        for (const auto &[box, typed] : {std::pair{copies, u"۲"_s}, std::pair{top, u"۱۵"_s}}) {
            box->setFocus(Qt::MouseFocusReason);
            QTRY_VERIFY(box->hasFocus());
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            typeKeys(box, typed);
            QTest::keyClick(box, Qt::Key_Tab);
            QTRY_VERIFY(!box->hasFocus());
        }
        QCOMPARE(copies->text(), u"2"_s);
        QCOMPARE(copies->value(), 2);
        QCOMPARE(top->value(), 15);
        clickOn(child<QPushButton>(form, "BitBtn1"));
        PrintProperties p;
        QVERIFY(readPrintProperties(p));
        QCOMPARE(p.Copy, 2);
        QCOMPARE(p.Top, 15);
    }

    // The setter takes Other before Full, the getter gives Full before
    // Other; "SenondRow" as stored.
    void optionsBothOrders()
    {
        setOptions(false, false);
        QVariantList args(13);
        DM1->call(u"GetFactorProperties"_s, args);
        QCOMPARE(args.at(1).toString(), u"Addr"_s);
        QCOMPARE(args.at(10).toBool(), false); // Full
        QCOMPARE(args.at(11).toBool(), false); // Other
        QCOMPARE(Registry().readString(u"Korvalis\\Factor"_s, u"SenondRow"_s), u"Addr"_s);
        setOptions(true, false);
        const InvoiceOptions o = fetchInvoiceOptions();
        QVERIFY(o.Full);
        QVERIFY(!o.Other);
    }

    // The settings window shows what is stored, refuses a 101st character,
    // writes nothing on "انصراف" and both orders on "تاييد".
    void settingsWindow()
    {
        setOptions(false, false);
        Windows().use(u"TSetFactorForm1"_s, [&](QDialog &d) {
            auto &form = static_cast<TSetFactorForm1 &>(d);
            form.FormShow();
            QVERIFY(child<QRadioButton>(form, "RadioButton2")->isChecked());
            QVERIFY(!child<QCheckBox>(form, "CheckBox8")->isChecked());
            QVERIFY(child<QCheckBox>(form, "CheckBox1")->isChecked());
            auto *first = child<QLineEdit>(form, "Edit1");
            first->clear();
            QTest::keyClicks(first, QString(101, u'x'));
            QCOMPARE(first->text().size(), 100);
            form.BitBtn3Click(); // nothing written
            QCOMPARE(fetchInvoiceOptions().FirstRow, u"Shop"_s);
            form.FormShow();
            child<QRadioButton>(form, "RadioButton1")->setChecked(true);
            child<QLineEdit>(form, "Edit5")->setText(u"با تشكر"_s);
            form.BitBtn2Click();
            QCOMPARE(form.result(), int(QDialog::Accepted));
            QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
            form.resize(form.sizeHint());
            QVERIFY(form.grab().save(QStringLiteral(SCREENSHOT_DIR "/setfactorform1.png")));
        });
        const InvoiceOptions o = fetchInvoiceOptions();
        QVERIFY(o.Full);
        QVERIFY(!o.Other);
        QVariantList none;
        QCOMPARE(DM1->call(u"GetFactMessage"_s, none).toString(), u"با تشكر"_s);
    }

    // Data only and no other costs: the A5 invoice has the short summary and
    // white header texts; one job of three copies.
    void a5DataOnly()
    {
        setOptions(false, false);
        setProperties(PrintProperties::A5, 210, 3);
        CountingPrinter printer;
        ReportOutputSwitch to(&printer);
        printSale(12);
        QCOMPARE(printer.jobs, 1);
        QCOMPARE(printer.copies, 3);
        const RecordingOutput &out = printer.last;
        QCOMPARE(out.named(0, u"QRLabel16"_s).first().color, QColor(Qt::white));
        QCOMPARE(out.named(0, u"QRLabel17"_s).first().color, QColor(Qt::white));
        QCOMPARE(itemText(out, "QRLabel28"), u"اضافه وجه:"_s);
        QCOMPARE(itemText(out, "QRDBText28"), u"5,000"_s);
        QCOMPARE(itemText(out, "QRLabel40"), u"0 بستانكار"_s);
        QCOMPARE(out.setup.paperMm, QSizeF(148, 210));
        QVERIFY(!DM1->SelFactorQuery1->Active()); // closed after a numbered print
    }

    // The A4/roll invoice of a name no party has prints 0 in all three
    // balances; the telephone and address come from the party.
    void a4UnknownName()
    {
        setOptions(true, true);
        setProperties(PrintProperties::A4Roll, 210, 1);
        CountingPrinter printer;
        ReportOutputSwitch to(&printer);
        printSale(13);
        QCOMPARE(printer.jobs, 1);
        for (const char *name : {"QRLabel77", "QRLabel79", "QRLabel81"})
            QCOMPARE(itemText(printer.last, name), u"0 بستانكار"_s);
        QCOMPARE(itemText(printer.last, "QRLabel62"), u"0251"_s);
        QCOMPARE(itemText(printer.last, "QRDBText3"), u"مشتري ناشناس"_s);
    }

    // The custom strip: three copies are three jobs; the same width reuses
    // the one instance, another width rebuilds it.
    void customCopiesAndInstance()
    {
        setOptions(true, true);
        TDynamicfactorForm1::releaseInstance();
        setProperties(PrintProperties::Custom, 80, 3);
        CountingPrinter printer;
        ReportOutputSwitch to(&printer);
        printSale(12);
        QCOMPARE(printer.jobs, 3);
        QCOMPARE(printer.copies, 1);
        TDynamicfactorForm1 *first = TDynamicfactorForm1::instance();
        QVERIFY(first);
        QCOMPARE(first->layoutScale(), 0.853);
        QCOMPARE(itemText(printer.last, "QRLabel37"), u"فاکتور فروش"_s);
        QCOMPARE(itemText(printer.last, "QRLabel36"), u"نام خريدار: آقاي علي رضايي"_s);
        QVERIFY(!printer.last.texts(0, u"pen 5"_s).isEmpty());
        QVERIFY(printer.last.texts(0, u"abcd"_s).isEmpty());

        printSale(12);
        QCOMPARE(TDynamicfactorForm1::instance(), first);
        setProperties(PrintProperties::Custom, 210, 1);
        printSale(12);
        QVERIFY(TDynamicfactorForm1::instance());
        QCOMPARE(TDynamicfactorForm1::instance()->layoutScale(), 2.587);
    }

    // With no usable printer (no print system answers, so no default
    // printer), the invoice's print says so in Persian and offers the
    // print dialog, where a PDF file can be chosen.
    void printerThatCannotStartIsTold()
    {
        setProperties(PrintProperties::A5, 210, 1);
        QStringList shown;
        QString offered;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (auto *d = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget())) {
                offered = QString::fromLatin1(d->metaObject()->className());
                d->reject();
            }
        });
        watch.start();
        answer({u"Yes"_s}, &shown);
        printSale(12);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        watch.stop();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(u"چاپ انجام نشد: هيچ چاپگر پيش فرضي در سيستم تعريف نشده است."_s),
                 qPrintable(shown.first()));
        QCOMPARE(offered, u"QPrintDialog"_s);
    }

    // Nothing prints for number 0 on a closed header, an invoice without
    // rows, or a cancelled print-properties dialog.
    void printsNothing()
    {
        setProperties(PrintProperties::A5, 210, 1);
        CountingPrinter printer;
        ReportOutputSwitch to(&printer);
        printSale(0);
        printSale(14);
        QTimer::singleShot(0, [] {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TPrintPropertyForm1 *>(QApplication::activeModalWidget()),
                                     20000);
            qobject_cast<TPrintPropertyForm1 *>(QApplication::activeModalWidget())->BitBtn2Click();
        });
        printSale(12, false);
        QCOMPARE(printer.jobs, 0);
    }
};

QTEST_MAIN(TstInvoicePrint)
#include "tst_invoiceprint.moc"
