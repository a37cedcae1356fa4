// The printed invoice on its three layouts, over plain data: what each
// element prints and in which colour, the flags, the measured rows, the
// summary heights, the paper lengths, and PDFs of every layout.

#include "client/print/invoicereport.h"
#include "common/core/numbers.h"
#include "platform/ui/fonts.h"
#include "tests/support/pdfreading.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineF>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace korvalis;
using namespace Qt::StringLiterals;
using testing::comparable;
using testing::PdfPage;
using testing::pdfPages;

namespace {

InvoiceOptions allOn()
{
    InvoiceOptions o;
    o.FirstRow = u"فروشگاه نمونه"_s;
    o.SecondRow = u"تهران، خيابان آزادي"_s;
    o.Eghtesadi = u"021-55"_s;
    o.Hazineh = u"ساير مبالغ دريافتي"_s;
    o.UnitPrice = o.TotalPrice = o.Takhfif = o.Check = o.Pardakhti = o.Mandeh = o.MandehTo = o.Full =
        o.Other = true;
    return o;
}

// A sale of two rows, the first with a name long enough to wrap, a discount
// of -5,000 (an extra charge) and a party whose balance is 0.
InvoicePrint sale()
{
    InvoicePrint p;
    p.options = allOn();
    p.kind = u"فروش"_s;
    p.header = {{u"FactNum"_s, u"12"_s},      {u"Date11"_s, u"1405/02/10"_s}, {u"CName"_s, u"علي رضايي"_s},
                {u"Address"_s, u"قم"_s},      {u"TelNo"_s, u"0251"_s},        {u"Takhfif1"_s, u"5,000"_s},
                {u"Naghd1"_s, u"100,000"_s},  {u"Check1"_s, u"0"_s},          {u"Nesieh1"_s, u"30,000"_s},
                {u"Descr"_s, u"تحويل فوري"_s}};
    p.totalPrice = 135000;
    p.takhfif = -5000;
    p.otherPrices = 2500;
    p.salutation = u"آقاي"_s;
    p.balance = 0;
    p.balanceDate = 14050210;
    p.footer = u"از خريد شما سپاسگزاريم"_s;
    p.logo = QImage(40, 40, QImage::Format_RGB32);
    p.logo.fill(Qt::darkBlue);
    p.rows = {{{u"RowNo"_s, u"1"_s},
               {u"BarCode"_s, u"6260001"_s},
               {u"Name1"_s, u"كابل شبكه مسي دو متري با روكش ضخيم و سوكت فلزي رنگ آبي"_s},
               {u"Num"_s, u"1 جعبه"_s},
               {u"Num1"_s, u"10 عدد"_s},
               {u"Div1"_s, u"10"_s},
               {u"UnitPrice1"_s, u"10,000"_s},
               {u"UnitPrice2"_s, u"100,000"_s},
               {u"TotalPrice"_s, u"100,000"_s},
               {u"Descr"_s, u"abcd"_s}},
              {{u"RowNo"_s, u"2"_s},
               {u"Name1"_s, u"خودكار آبي"_s},
               {u"Num1"_s, u"7 عدد"_s},
               {u"UnitPrice1"_s, u"5,000"_s},
               {u"TotalPrice"_s, u"35,000"_s},
               {u"Descr"_s, u"pen 5"_s}}};
    return p;
}

InvoiceReport report(InvoiceLayoutKind kind, const InvoicePrint &p, double scale = 1)
{
    QList<BandElement> elements = invoiceDesign(kind);
    invoicescale::scaleElements(elements, scale);
    return InvoiceReport(kind, elements, p, scale);
}

RecordingOutput::Item only(const RecordingOutput &out, const QString &name)
{
    const auto items = out.named(0, name);
    return items.isEmpty() ? RecordingOutput::Item{} : items.first();
}

QString pdfText(const QString &file)
{
    QProcess p;
    p.start(u"pdftotext"_s, {file, u"-"_s});
    p.waitForFinished(60000);
    return comparable(QString::fromUtf8(p.readAllStandardOutput()));
}

// A sale of `count` rows: row r totals (r + 1) × 1,000 + 7, each amount a
// word of its own; invoice number 98765, paid 2,222,222.
InvoicePrint longSale(int count)
{
    InvoicePrint p = sale();
    p.header[u"FactNum"_s] = u"98765"_s;
    p.header[u"Naghd1"_s] = u"2,222,222"_s;
    p.rows.clear();
    qint64 total = 0;
    for (int r = 0; r < count; ++r) {
        const qint64 amount = (r + 1) * 1000 + 7;
        total += amount;
        p.rows.append({{u"RowNo"_s, QString::number(r + 1)},
                       {u"Name1"_s, u"كالاي نمونه"_s},
                       {u"Num1"_s, u"1 عدد"_s},
                       {u"UnitPrice1"_s, IntToStr1(amount)},
                       {u"TotalPrice"_s, IntToStr1(amount)}});
    }
    p.totalPrice = total;
    p.takhfif = 0;
    return p;
}

// Prints `document` as the operator does from the preview: the preview
// shows, its Print button is clicked, the print dialog's Print too. `chosenPaper`, when valid, is what the
// operator picks for the printer before printing.
bool printFromPreview(ReportDocument &document, QPrinter &printer, const QPageSize &chosenPaper)
{
    bool clicked = false;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // The print dialog the preview's Print opens, taken as it stands.
        if (auto *dialog = qobject_cast<QPrintDialog *>(modal); dialog && dialog->isVisible()) {
            if (auto *buttons = dialog->findChild<QDialogButtonBox *>())
                if (QPushButton *print = buttons->button(QDialogButtonBox::Ok))
                    QTimer::singleShot(0, print, [print] { QTest::mouseClick(print, Qt::LeftButton); });
            return;
        }
        auto *preview = qobject_cast<QPrintPreviewDialog *>(modal);
        if (!preview || clicked || !preview->isVisible())
            return;
        for (QToolButton *button : preview->findChildren<QToolButton *>()) {
            if (!button->defaultAction() || button->defaultAction()->text() != u"Print"_s)
                continue;
            clicked = true;
            if (chosenPaper.isValid())
                printer.setPageSize(chosenPaper);
            // Clicked outside this handler, which the file dialog needs again.
            QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
            return;
        }
    });
    driver.start();
    const bool printed = PrinterOutput(true, false, nullptr, &printer).print(document);
    driver.stop();
    return printed && clicked;
}

// Turns a PDF into PNGs beside it (one per page), for a look.
void renderPng(const QString &file)
{
    if (QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty())
        return;
    QProcess p;
    p.start(u"pdftoppm"_s, {u"-r"_s, u"60"_s, u"-png"_s, file, file.chopped(4)});
    p.waitForFinished(60000);
}

} // namespace

class TstInvoiceReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installFonts(); }

    // The values every layout shares: the extra charge, the balance of 0,
    // the total and its words.
    void sharedValues_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("balance");
        QTest::newRow("A4/roll") << int(InvoiceLayoutKind::A4Roll) << u"QRLabel72"_s << u"QRLabel71"_s
                                 << u"QRLabel81"_s;
        QTest::newRow("A5") << int(InvoiceLayoutKind::A5) << u"QRLabel28"_s << u"QRLabel27"_s
                            << u"QRLabel40"_s;
        QTest::newRow("custom") << int(InvoiceLayoutKind::Custom) << u"QRLabel50"_s << u"QRLabel46"_s
                                << u"QRLabel55"_s;
    }
    void sharedValues()
    {
        QFETCH(int, kind);
        QFETCH(QString, discount);
        QFETCH(QString, total);
        QFETCH(QString, balance);
        InvoiceReport r = report(InvoiceLayoutKind(kind), sale());
        RecordingOutput out;
        QVERIFY(out.print(r));
        QCOMPARE(only(out, discount).text, u"اضافه وجه:"_s);
        QVERIFY(!out.texts(0, u"5,000"_s).isEmpty());
        QCOMPARE(only(out, total).text, u"130,000"_s);
        QCOMPARE(only(out, balance).text, u"0 بستانكار"_s);
        QCOMPARE(only(out, balance).color, QColor(Qt::black));
        QCOMPARE(out.named(0, u"QRImage1"_s).size() + out.named(0, u"QRImage2"_s).size(), 1);
    }

    // The A4/roll layout prints the balances before and after the invoice.
    void a4Balances()
    {
        InvoicePrint p = sale();
        p.balanceBefore = 20000;
        p.balanceAfter = -1500;
        InvoiceReport r = report(InvoiceLayoutKind::A4Roll, p);
        RecordingOutput out;
        QVERIFY(out.print(r));
        QCOMPARE(only(out, u"QRLabel77"_s).text, u"20,000 بدهكار"_s);
        QCOMPARE(only(out, u"QRLabel79"_s).text, u"1,500 بستانكار"_s);
        QCOMPARE(only(out, u"QRLabel9"_s).text, u"نام خريدار:آقاي"_s);
        QCOMPARE(only(out, u"QRLabel80"_s).text, u"مانده حساب تا تاريخ 1405/02/10"_s);
    }

    void namePrefixByKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("sale") << u"فروش"_s << u"نام خريدار: آقاي علي رضايي"_s;
        QTest::newRow("purchase") << u"خريد"_s << u"نام فروشنده: آقاي علي رضايي"_s;
        QTest::newRow("sales return") << u"برگشت از فروش"_s << u"نام خريدار: آقاي علي رضايي"_s;
    }
    void namePrefixByKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        InvoicePrint p = sale();
        p.kind = kind;
        InvoiceReport r = report(InvoiceLayoutKind::Custom, p);
        RecordingOutput out;
        QVERIFY(out.print(r));
        QCOMPARE(only(out, u"QRLabel36"_s).text, text);
        QCOMPARE(only(out, u"QRLabel37"_s).text, u"فاکتور "_s + kind);
    }

    // A row description of 4 characters is left out, one of 5 prints on its
    // own line; the long name wraps to three lines and the row takes their
    // height.
    void customRows()
    {
        InvoiceReport r = report(InvoiceLayoutKind::Custom, sale());
        RecordingOutput out;
        QVERIFY(out.print(r));
        QVERIFY(out.texts(0, u"abcd"_s).isEmpty());
        QCOMPARE(out.texts(0, u"pen 5"_s).size(), 1);
        QCOMPARE(r.descriptionHeight(0), 0.0);
        QVERIFY(r.descriptionHeight(1) > 0);
        const BandElement *name = findElement(r.elements(), u"QRDBText4"_s);
        const double line = std::ceil(reportTextSize(name->font(), u"ي"_s).height());
        QCOMPARE(r.rowHeight(0), (line + 2) * 3);
        QCOMPARE(r.rowHeight(1), line + 2);
        // Every cell of the row takes the row's height.
        for (const auto &cell : out.named(0, u"QRDBText7"_s))
            if (cell.kind == RecordingOutput::Item::Text && cell.text == "100,000"_L1)
                QCOMPARE(cell.box.height(), r.rowHeight(0));
    }

    // Full off whitens the header texts and titles and the frames, and
    // leaves the logo out; the amounts stay black.
    void fullOff_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("white");
        QTest::addColumn<QString>("blackTitle");
        QTest::newRow("A4/roll") << int(InvoiceLayoutKind::A4Roll)
                                 << QStringList{u"QRLabel1"_s, u"QRLabel2"_s,  u"QRLabel3"_s,
                                                u"QRLabel9"_s, u"QRLabel10"_s, u"QRLabel67"_s}
                                 << u"QRLabel11"_s;
        QTest::newRow("A5") << int(InvoiceLayoutKind::A5)
                            << QStringList{u"QRLabel16"_s, u"QRLabel17"_s, u"QRLabel37"_s,
                                           u"QRLabel36"_s, u"QRLabel19"_s, u"QRLabel23"_s}
                            << QString();
        QTest::newRow("custom") << int(InvoiceLayoutKind::Custom)
                                << QStringList{u"QRLabel16"_s, u"QRLabel17"_s, u"QRLabel37"_s,
                                               u"QRLabel33"_s, u"QRLabel19"_s, u"QRLabel20"_s}
                                << u"QRLabel23"_s;
    }
    void fullOff()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, white);
        QFETCH(QString, blackTitle);
        InvoicePrint p = sale();
        p.options.Full = false;
        InvoiceReport r = report(InvoiceLayoutKind(kind), p);
        RecordingOutput out;
        QVERIFY(out.print(r));
        for (const QString &name : white) {
            const auto items = out.named(0, name);
            QVERIFY2(!items.isEmpty(), qPrintable(name));
            for (const auto &item : items)
                QVERIFY2(item.color == QColor(Qt::white), qPrintable(name));
        }
        if (!blackTitle.isEmpty())
            QCOMPARE(only(out, blackTitle).color, QColor(Qt::black));
        for (const auto &item : out.pages.at(0))
            QVERIFY(item.kind != RecordingOutput::Item::Image);
        QCOMPARE(out.named(0, u"QRShape1"_s).size(), 0);
    }

    void flagsOff()
    {
        InvoicePrint p = sale();
        p.options.UnitPrice = p.options.Takhfif = p.options.MandehTo = false;
        p.options.Eghtesadi.clear();
        InvoiceReport r = report(InvoiceLayoutKind::Custom, p);
        RecordingOutput out;
        QVERIFY(out.print(r));
        for (const char *name :
             {"QRDBText6", "QRLabel50", "QRDBText9", "QRLabel54", "QRLabel55", "QRLabel43"})
            QCOMPARE(only(out, QLatin1String(name)).color, QColor(Qt::white));
        QCOMPARE(only(out, u"QRDBText7"_s).color, QColor(Qt::black));
        QVERIFY(out.named(0, u"QRLabel33"_s).isEmpty()); // no telephone, no caption
    }

    // With the other-costs line the A5 summary is 36.0 mm high, without it
    // 29.8 mm; the custom strip drops the line altogether.
    void otherCosts_data()
    {
        QTest::addColumn<bool>("other");
        QTest::addColumn<double>("a5Mm");
        QTest::newRow("on") << true << 36.0;
        QTest::newRow("off") << false << 29.8;
    }
    void otherCosts()
    {
        QFETCH(bool, other);
        QFETCH(double, a5Mm);
        InvoicePrint p = sale();
        p.options.Other = other;
        InvoiceReport a5 = report(InvoiceLayoutKind::A5, p);
        QVERIFY(qAbs(reportToMm(a5.bandHeight(InvoiceBand::Summary)) - a5Mm) < 0.01);
        RecordingOutput out;
        QVERIFY(out.print(a5));
        QCOMPARE(only(out, u"QRLabel44"_s).color, other ? QColor(Qt::black) : QColor(Qt::white));
        // The second rectangle lies on the first without the line.
        const auto shapes1 = out.named(0, u"QRShape1"_s);
        const auto shapes2 = out.named(0, u"QRShape2"_s);
        QVERIFY(!shapes1.isEmpty() && !shapes2.isEmpty());
        QCOMPARE(shapes1.first().box.top() == shapes2.first().box.top(), !other);

        InvoiceReport custom = report(InvoiceLayoutKind::Custom, p);
        RecordingOutput strip;
        QVERIFY(strip.print(custom));
        QCOMPARE(strip.named(0, u"QRLabel44"_s).isEmpty(), !other);
        QCOMPARE(strip.named(0, u"QRLabel45"_s).isEmpty(), !other);
        const BandElement *total = findElement(custom.elements(), u"QRLabel46"_s);
        QCOMPARE(total->rect.top() == 0, !other);
    }

    // Paper lengths: A4 when the server says so; else the A4/roll invoice is
    // as long as its bands, the strip as its bands and each printed row.
    void pageLengths()
    {
        InvoicePrint p = sale();
        p.topMm = 10;
        p.paperIsA4 = false;
        InvoiceReport a4 = report(InvoiceLayoutKind::A4Roll, p);
        const double expectedA4 =
            10 + 10 + reportToMm(a4.bandHeight(InvoiceBand::Title)) +
            reportToMm(a4.bandHeight(InvoiceBand::ColumnTitles)) +
            reportToMm(a4.bandHeight(InvoiceBand::Row) + a4.rowHeight(0) + a4.rowHeight(1)) +
            reportToMm(a4.bandHeight(InvoiceBand::Summary)) + 2;
        QVERIFY(qAbs(a4.pageLengthMm() - expectedA4) < 1e-6);
        QVERIFY(qAbs(a4.pageSetup().paperMm.height() - expectedA4) < 1e-6);

        InvoiceReport custom = report(InvoiceLayoutKind::Custom, p);
        double expected = 10 + 5 + reportToMm(custom.bandHeight(InvoiceBand::Title)) +
                          reportToMm(custom.bandHeight(InvoiceBand::ColumnTitles)) +
                          reportToMm(custom.bandHeight(InvoiceBand::Summary)) + 15 +
                          2 * (reportToMm(custom.bandHeight(InvoiceBand::Row)) + 1);
        for (int r = 0; r < 2; ++r)
            expected += reportToMm(custom.rowHeight(r)) + 12 + reportToMm(custom.descriptionHeight(r));
        QVERIFY(qAbs(custom.pageLengthMm() - expected) < 1e-6);
        // The strip's paper is as wide as the width it was scaled for; both
        // long papers go to a roll printer whole, else on A4 sheets.
        QCOMPARE(custom.pageSetup().paperMm.width(), 91.0);
        QCOMPARE(
            report(InvoiceLayoutKind::Custom, p, invoicescale::scaleForWidth(80)).pageSetup().paperMm.width(),
            80.0);
        QVERIFY(custom.pageSetup().continuous && a4.pageSetup().continuous);
        QCOMPARE(custom.pageSetup().sheetMm, QSizeF(210, 297));
        QVERIFY(!report(InvoiceLayoutKind::A5, p).pageSetup().continuous);

        p.paperIsA4 = true;
        QCOMPARE(report(InvoiceLayoutKind::A4Roll, p).pageSetup().paperMm, QSizeF(210, 297));
        QVERIFY(!report(InvoiceLayoutKind::A4Roll, p).pageSetup().continuous);
        QCOMPARE(report(InvoiceLayoutKind::Custom, p).pageLengthMm(), 297.0);
        QCOMPARE(report(InvoiceLayoutKind::A5, p).pageSetup().paperMm, QSizeF(148, 210));
    }

    // The strip at 40 mm: every text inside the strip and no font under 1 pt.
    void narrowStrip()
    {
        const double scale = invoicescale::scaleForWidth(40);
        InvoiceReport r = report(InvoiceLayoutKind::Custom, sale(), scale);
        RecordingOutput out;
        QVERIFY(out.print(r));
        const double right = mmToReport(8) + invoicescale::scaledLength(invoicescale::kStripWidth, scale);
        for (const auto &item : out.pages.at(0)) {
            if (item.kind != RecordingOutput::Item::Text)
                continue;
            QVERIFY2(item.box.right() <= right + 0.5, qPrintable(item.name));
            QVERIFY(item.font.pointSizeF() >= 1);
        }
    }

    // The A4 invoice prints a 13-digit barcode whole in "كد كالا", and no
    // text reaches a frame or line beside it: every text fits its box (a
    // text of one line too wide prints smaller) and keeps at least a unit
    // and a half off every vertical line along its height.
    void a4TextsStayInsideTheirFrames()
    {
        InvoicePrint p = sale();
        p.rows[0][u"BarCode"_s] = u"6260001234567"_s;
        p.rows[1][u"BarCode"_s] = u"62600012345678901"_s;
        p.header[u"Naghd1"_s] = u"1,234,567,890"_s;
        InvoiceReport r = report(InvoiceLayoutKind::A4Roll, p);
        RecordingOutput out;
        QVERIFY(out.print(r));
        QCOMPARE(out.texts(0, u"6260001234567"_s).size(), 1);
        QCOMPARE(out.texts(0, u"6260001234567"_s).first().font.pointSizeF(),
                 findElement(r.elements(), u"QRDBText5"_s)->font().pointSizeF());
        QCOMPARE(out.texts(0, u"62600012345678901"_s).size(), 1);
        QList<QLineF> verticals;
        for (const auto &line : out.lines(0))
            if (line.box.left() == line.box.right() && line.color == QColor(Qt::black))
                verticals.append(QLineF(line.box.topLeft(), line.box.bottomRight()));
        int checked = 0;
        for (const auto &item : out.pages.at(0)) {
            if (item.kind != RecordingOutput::Item::Text || item.text.trimmed().isEmpty() ||
                item.color != QColor(Qt::black) || item.wrap)
                continue;
            const double w = reportTextSize(item.font, item.text).width();
            QVERIFY2(w <= item.box.width() + 0.01, qPrintable(item.name + u": "_s + item.text));
            double from = item.box.left();
            if (item.alignment & Qt::AlignRight)
                from = item.box.right() - w;
            else if (item.alignment & Qt::AlignHCenter)
                from = item.box.center().x() - w / 2;
            for (const QLineF &v : std::as_const(verticals)) {
                const double top = std::min(v.y1(), v.y2()), bottom = std::max(v.y1(), v.y2());
                if (bottom <= item.box.top() || top >= item.box.bottom())
                    continue;
                QVERIFY2(v.x1() < from - 1.5 || v.x1() > from + w + 1.5,
                         qPrintable(item.name + u": "_s + item.text + u" at "_s + QString::number(v.x1())));
            }
            ++checked;
        }
        QVERIFY(checked > 30);
    }

    // A sale of 120 rows printed from the preview on a printer whose paper
    // is US Letter by default: the A4/roll and custom layouts go on A4
    // sheets (the custom strip at its 210 mm), the A5 layout on A5, or on
    // whatever paper the operator chose before printing; every row, the
    // total, the paid amount and the signatures are on the pages, nothing
    // stands off its page, and the A5 header (invoice number and party)
    // heads every page.
    void longSaleOnALetterPrinter_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("chooseLetter");
        QTest::addColumn<QSizeF>("paperMm");
        QTest::newRow("a4roll") << int(InvoiceLayoutKind::A4Roll) << 0 << false << QSizeF(210, 297);
        QTest::newRow("custom210") << int(InvoiceLayoutKind::Custom) << 210 << false << QSizeF(210, 297);
        QTest::newRow("a5") << int(InvoiceLayoutKind::A5) << 0 << false << QSizeF(148, 210);
        QTest::newRow("a4roll, Letter chosen")
            << int(InvoiceLayoutKind::A4Roll) << 0 << true << QSizeF(215.9, 279.4);
        QTest::newRow("custom210, Letter chosen")
            << int(InvoiceLayoutKind::Custom) << 210 << true << QSizeF(215.9, 279.4);
    }
    void longSaleOnALetterPrinter()
    {
        QFETCH(int, kind);
        QFETCH(int, width);
        QFETCH(bool, chooseLetter);
        QFETCH(QSizeF, paperMm);
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("pdftotext is not installed");
        const InvoicePrint p = longSale(120);
        const double scale = width ? invoicescale::scaleForWidth(width) : 1;
        InvoiceReport r = report(InvoiceLayoutKind(kind), p, scale);

        QDir().mkpath(QStringLiteral(TEST_OUTPUT));
        const QString file =
            QStringLiteral(TEST_OUTPUT "/invoice120_%1.pdf")
                .arg(QString::fromLatin1(QTest::currentDataTag()).remove(u' ').replace(u',', u'_'));
        QFile::remove(file);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPageSize(QPageSize(QPageSize::Letter)); // the locale's default paper
        QVERIFY(printFromPreview(r, printer, chooseLetter ? QPageSize(QPageSize::Letter) : QPageSize()));
        QVERIFY(QFile::exists(file));
        renderPng(file);

        const QList<PdfPage> pages = pdfPages(file);
        QVERIFY(pages.size() > 1);
        const double pt = 72 / 25.4;
        QSet<QString> words;
        for (const PdfPage &page : pages) {
            QVERIFY2(qAbs(page.size.width() - paperMm.width() * pt) < 1 &&
                         qAbs(page.size.height() - paperMm.height() * pt) < 1,
                     qPrintable(u"%1 x %2 pt"_s.arg(page.size.width()).arg(page.size.height())));
            for (const auto &[box, text] : page.words) {
                QVERIFY2(box.left() >= 0 && box.top() >= 0 && box.right() <= page.size.width() &&
                             box.bottom() <= page.size.height(),
                         qPrintable(text));
                words.insert(text);
            }
            if (InvoiceLayoutKind(kind) == InvoiceLayoutKind::A5) {
                QVERIFY2(page.text.contains(u"98765"_s), qPrintable(page.text));
                QVERIFY2(page.text.contains(comparable(u"علي رضايي"_s)), qPrintable(page.text));
            }
        }
        for (const auto &row : p.rows)
            QVERIFY2(words.contains(row.value(u"TotalPrice"_s)), qPrintable(row.value(u"TotalPrice"_s)));
        QVERIFY(words.contains(IntToStr1(p.totalPrice)));
        QVERIFY(words.contains(u"2,222,222"_s));
        const QString last = pages.last().text;
        QVERIFY2(last.contains(comparable(u"امضاء فروشنده"_s)), qPrintable(last));
        QVERIFY2(last.contains(comparable(u"امضاء خريدار"_s)), qPrintable(last));
    }

    // On paper as long as the invoice (what a roll printer is given, and a
    // PDF file written straight) the 120 rows and the summary stay one strip.
    void rollKeepsOneStrip_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("a4roll") << int(InvoiceLayoutKind::A4Roll);
        QTest::newRow("custom") << int(InvoiceLayoutKind::Custom);
    }
    void rollKeepsOneStrip()
    {
        QFETCH(int, kind);
        const InvoicePrint p = longSale(120);
        InvoiceReport r = report(InvoiceLayoutKind(kind), p);
        QVERIFY(r.pageSetup().continuous);
        RecordingOutput out;
        out.print(r);
        QCOMPARE(out.pages.size(), 1);
        const double length = out.setup.paperSize().height();
        for (const auto &row : p.rows) {
            const auto found = out.texts(0, row.value(u"TotalPrice"_s));
            QVERIFY(!found.isEmpty());
            QVERIFY(found.first().box.bottom() < length);
        }
        const auto seller = out.texts(0, u"امضاء فروشنده"_s);
        QVERIFY(!seller.isEmpty() && seller.first().box.bottom() < length);
    }

    // PDFs of every layout in the build tree's test output: the title and
    // the total in words can be read back.
    void pdfs_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("title");
        QTest::newRow("a4roll") << int(InvoiceLayoutKind::A4Roll) << 0 << u"فاكتور فروش"_s;
        QTest::newRow("a5") << int(InvoiceLayoutKind::A5) << 0 << u"فاكتور فروش"_s;
        QTest::newRow("custom80") << int(InvoiceLayoutKind::Custom) << 80 << u"فاکتور فروش"_s;
        QTest::newRow("custom210") << int(InvoiceLayoutKind::Custom) << 210 << u"فاکتور فروش"_s;
        QTest::newRow("custom40") << int(InvoiceLayoutKind::Custom) << 40 << u"فاکتور فروش"_s;
    }
    void pdfs()
    {
        QFETCH(int, kind);
        QFETCH(int, width);
        QFETCH(QString, title);
        const double scale = width ? invoicescale::scaleForWidth(width) : 1;
        InvoiceReport r = report(InvoiceLayoutKind(kind), sale(), scale);
        QDir().mkpath(QStringLiteral(TEST_OUTPUT));
        const QString file =
            QStringLiteral(TEST_OUTPUT "/invoice_%1.pdf").arg(QLatin1String(QTest::currentDataTag()));
        PdfOutput pdf(file);
        QVERIFY(pdf.print(r));
        QVERIFY(QFile(file).size() > 1000);
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("pdftotext is not installed");
        const QString text = pdfText(file);
        QVERIFY2(text.contains(comparable(title)), qPrintable(text));
        QVERIFY2(text.contains(comparable(GetNum(130000))), qPrintable(text));
    }
};

QTEST_MAIN(TstInvoiceReport)
#include "tst_invoicereport.moc"
