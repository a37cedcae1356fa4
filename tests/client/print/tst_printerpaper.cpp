// Every printed layout on a printer's own paper with margins, as a recording
// that stands for that printer: each report takes the paper the printer
// gives, breaks its pages there, keeps every line, fill and text inside
// what the printer prints, and loses no row. A fixed-width invoice wider
// than the printable area prints smaller; a label sheet whose labels the
// printer cannot reach is refused, with its measures.

#include "client/print/accountreports.h"
#include "client/print/closingreports.h"
#include "client/print/gridreport.h"
#include "client/print/invoicereport.h"
#include "client/print/itemlabels.h"
#include "client/print/ledgerreports.h"
#include "client/print/printbarcodeform1.h"
#include "common/core/numbers.h"
#include "platform/ui/fonts.h"
#include "tests/support/paperpdf.h"

#include <QPageLayout>
#include <QPageSize>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <memory>

using namespace korvalis;
using namespace Qt::StringLiterals;

namespace {

// A printer's paper whose least margins (what it cannot print) are 18
// points at the sides and 36 at the top and bottom, or `mm` all round.
QPageLayout printerPage(QPageSize::PageSizeId id,
                        QPageLayout::Orientation orientation = QPageLayout::Portrait)
{
    const QMarginsF margins(18, 36, 18, 36);
    return QPageLayout(QPageSize(id), orientation, margins, QPageLayout::Point, margins);
}
QPageLayout printerPageMm(QPageSize::PageSizeId id, double mm)
{
    const QMarginsF margins(mm, mm, mm, mm);
    return QPageLayout(QPageSize(id), QPageLayout::Portrait, margins, QPageLayout::Millimeter, margins);
}

InvoicePrint sale(int rows)
{
    InvoicePrint p;
    p.options.FirstRow = u"فروشگاه نمونه"_s;
    p.options.UnitPrice = p.options.TotalPrice = p.options.Takhfif = p.options.Pardakhti = p.options.Mandeh =
        p.options.MandehTo = p.options.Full = true;
    p.kind = u"فروش"_s;
    p.header = {{u"FactNum"_s, u"98765"_s}, {u"CName"_s, u"علي رضايي"_s}, {u"Naghd1"_s, u"2,222,222"_s}};
    p.balanceDate = 14050210;
    for (int r = 0; r < rows; ++r) {
        p.rows.append({{u"RowNo"_s, QString::number(r + 1)},
                       {u"Name1"_s, u"كالاي نمونه"_s},
                       {u"Num1"_s, u"2 عدد"_s},
                       {u"UnitPrice1"_s, IntToStr1((r + 1) * 1000 + 7)},
                       {u"TotalPrice"_s, IntToStr1(2 * ((r + 1) * 1000 + 7))}});
        p.totalPrice += 2 * ((r + 1) * 1000 + 7);
    }
    return p;
}

// A report and the texts of its rows, each to be printed.
struct Printed
{
    std::unique_ptr<ReportDocument> document;
    QStringList rows;
};

Printed invoice(InvoiceLayoutKind kind, int width = 0)
{
    const InvoicePrint p = sale(120);
    const double scale = width ? invoicescale::scaleForWidth(width) : 1;
    QList<BandElement> elements = invoiceDesign(kind);
    invoicescale::scaleElements(elements, scale);
    Printed out{std::make_unique<InvoiceReport>(kind, elements, p, scale), {}};
    for (const auto &row : p.rows)
        out.rows << row.value(u"TotalPrice"_s);
    out.rows << IntToStr1(p.totalPrice);
    return out;
}

Printed report(const QString &name)
{
    Printed out;
    if (name == u"grid"_s) {
        QStandardItemModel model;
        model.setHorizontalHeaderLabels({u"كد"_s, u"عنوان حساب"_s, u"بدهكار"_s, u"بستانكار"_s});
        for (int i = 0; i < 100; ++i) {
            model.appendRow({new QStandardItem(QString::number(31001 + i)),
                             new QStandardItem(u"فروش كالا شعبه %1"_s.arg(i + 1)),
                             new QStandardItem(IntToStr1(700000 + 17 * i)), new QStandardItem(u"0"_s)});
            out.rows << QString::number(31001 + i);
        }
        QTableView view;
        view.setModel(&model);
        view.setLayoutDirection(Qt::RightToLeft);
        GridPrintOptions options;
        options.title1 = u"فروشگاه نمونه"_s;
        options.sumColumns = u"2"_s;
        options.sumTexts = u"70,084,150"_s;
        out.document = std::make_unique<GridReport>(takeGrid(&view), options);
        out.rows << u"70,084,150"_s;
    } else if (name == u"statement"_s) {
        TurnoverPrint t;
        t.header1 = u"فروشگاه نمونه"_s;
        for (int i = 0; i < 120; ++i) {
            t.rows.append({u"1405/02/01"_s, u"فروش كالا"_s, u"1,013"_s, u"0"_s, IntToStr1(500000 + 1013 * i),
                           QString::number(i + 1)});
            out.rows << IntToStr1(500000 + 1013 * i);
        }
        t.balanceDebit = u"620,547"_s;
        out.document = std::make_unique<AccountListReport>(accRptForm21(t));
        out.rows << t.balanceDebit;
    } else if (name == u"vouchers"_s) {
        QList<VoucherPrint> vouchers;
        for (int n = 1; n <= 3; ++n) {
            VoucherPrint v{n, u"1405/03/01"_s, u"مدير سيستم"_s, {}, IntToStr1(n * 1000000 + 7), QString()};
            for (int r = 0; r < 40; ++r) {
                v.rows.append({u"صندوق"_s, u"دريافت"_s, IntToStr1(n * 100000 + 31 * r), QString()});
                out.rows << IntToStr1(n * 100000 + 31 * r);
            }
            out.rows << v.debitTotal;
            vouchers.append(v);
        }
        out.document = std::make_unique<VoucherReport>(u"فروشگاه نمونه"_s, vouchers);
    } else if (name == u"chart"_s) {
        QList<ChartPrintGroup> groups;
        for (int g = 1; g <= 6; ++g) {
            ChartPrintGroup group{QString::number(g), u"گروه %1"_s.arg(g), {}};
            for (int l = 1; l <= 8; ++l) {
                const QString code = QString::number(g * 100 + l);
                group.ledgers.append({code, u"حساب %1"_s.arg(code), {{u"تفصيلي"_s, code + u"01"_s}}});
                out.rows << code << code + u"01"_s;
            }
            groups.append(group);
        }
        out.document = std::make_unique<ChartReport>(u"فروشگاه نمونه"_s, groups);
    } else if (name == u"balance sheet"_s) {
        TarazNamehPrint t;
        t.businessName = u"فروشگاه نمونه"_s;
        for (int i = 0; i < 80; ++i) {
            t.sides.append(
                {u"دارايي %1"_s.arg(i), IntToStr1(9000 + i), u"بدهي %1"_s.arg(i), IntToStr1(8000 + i)});
            out.rows << IntToStr1(9000 + i) << IntToStr1(8000 + i);
        }
        t.workingDate = u"1405/12/29"_s;
        out.document = std::make_unique<TarazNamehReport>(t);
    } else if (name == u"item labels"_s) {
        QList<ItemLabel> labels;
        for (int i = 0; i < 20; ++i) {
            labels.append({QString::number(42000 + i), u"خودكار آبي"_s});
            out.rows << QString::number(42000 + i);
        }
        out.document = std::make_unique<ItemLabels>(labels);
    } else if (name == u"label sheet"_s) {
        LabelSheetSettings s;
        s.heightMm = 33;
        s.leftMm = 8;
        s.topMm = 20;
        s.font = mappedFont(u"Tahoma"_s, 8);
        QList<LabelData> labels;
        for (int i = 0; i < 30; ++i) {
            labels.append({QString::number(616010000 + i), QString(), QString(), QString()});
            out.rows << QString::number(616010000 + i);
        }
        out.document = std::make_unique<LabelSheet>(s, labels);
    }
    return out;
}

// Where an item of a recording reaches: a line's two ends, a text's or a
// fill's box.
QRectF reach(const RecordingOutput::Item &item)
{
    return item.kind == RecordingOutput::Item::Line
               ? QRectF(item.box.topLeft(), item.box.bottomRight()).normalized()
               : item.box;
}

} // namespace

class TstPrinterPaper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installFonts(); }

    void insideWhatThePrinterPrints_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QPageLayout>("page");
        QTest::newRow("invoice a4roll") << u"a4roll"_s << printerPage(QPageSize::Letter);
        QTest::newRow("invoice a5") << u"a5"_s << printerPage(QPageSize::A5);
        QTest::newRow("invoice custom210") << u"custom210"_s << printerPage(QPageSize::Letter);
        QTest::newRow("invoice a4roll, 20 mm margins") << u"a4roll"_s << printerPageMm(QPageSize::A4, 20);
        QTest::newRow("grid") << u"grid"_s << printerPage(QPageSize::Letter);
        QTest::newRow("statement") << u"statement"_s << printerPage(QPageSize::Letter);
        QTest::newRow("vouchers") << u"vouchers"_s << printerPage(QPageSize::Letter);
        QTest::newRow("chart") << u"chart"_s << printerPage(QPageSize::Letter);
        QTest::newRow("balance sheet") << u"balance sheet"_s << printerPage(QPageSize::Letter);
        QTest::newRow("item labels") << u"item labels"_s
                                     << printerPage(QPageSize::Letter, QPageLayout::Landscape);
        QTest::newRow("label sheet") << u"label sheet"_s << printerPage(QPageSize::Letter);
        // Margins of 30 mm chosen in the print dialog on a printer whose
        // own are 4 mm: left empty.
        for (const QString &name : {u"grid"_s, u"statement"_s, u"vouchers"_s, u"balance sheet"_s, u"a5"_s})
            QTest::addRow("%s, 30 mm margins chosen", qPrintable(name))
                << name << testing::printerPaper(QPageSize(QPageSize::A5), 4, 30);
    }
    void insideWhatThePrinterPrints()
    {
        QFETCH(QString, report);
        QFETCH(QPageLayout, page);
        Printed printed = report == u"a4roll"_s      ? invoice(InvoiceLayoutKind::A4Roll)
                          : report == u"a5"_s        ? invoice(InvoiceLayoutKind::A5)
                          : report == u"custom210"_s ? invoice(InvoiceLayoutKind::Custom, 210)
                                                     : ::report(report);
        RecordingOutput out;
        out.printerPage = page;
        QVERIFY(out.print(*printed.document));
        QVERIFY(out.pages.size() > 1);
        const QRectF area = out.printableArea().adjusted(-0.01, -0.01, 0.01, 0.01);
        QVERIFY(area.top() > 1 && area.left() > 1);
        // The margins chosen on the printer's page are the least.
        const QMarginsF chosen = page.margins(QPageLayout::Millimeter);
        QVERIFY(area.left() >= mmToReport(chosen.left()) - 0.02 &&
                area.top() >= mmToReport(chosen.top()) - 0.02);
        QVERIFY(area.right() <= out.pageSize().width() - mmToReport(chosen.right()) + 0.02);
        QVERIFY(area.bottom() <= out.pageSize().height() - mmToReport(chosen.bottom()) + 0.02);
        QMap<QString, int> shown;
        for (int p = 0; p < out.pages.size(); ++p)
            for (const RecordingOutput::Item &item : std::as_const(out.pages.at(p))) {
                if (item.color == QColor(Qt::white))
                    continue; // a switched-off element keeps its place unseen
                const QRectF r = reach(item);
                QVERIFY2(area.contains(r.topLeft()) && area.contains(r.bottomRight()),
                         qPrintable(u"page %1: %2 %3 at %4,%5 %6x%7"_s.arg(p + 1)
                                        .arg(item.name, item.text)
                                        .arg(reach(item).left())
                                        .arg(reach(item).top())
                                        .arg(reach(item).width())
                                        .arg(reach(item).height())));
                if (item.kind == RecordingOutput::Item::Text)
                    ++shown[item.text];
            }
        for (const QString &row : std::as_const(printed.rows))
            QVERIFY2(shown.value(row) >= 1, qPrintable(row));
        // Every page of a report numbers itself "page n of m".
        if (report == u"grid"_s || report == u"statement"_s || report == u"vouchers"_s ||
            report == u"chart"_s || report == u"balance sheet"_s)
            for (int p = 0; p < out.pages.size(); ++p)
                QVERIFY2(shown.contains(pageOfText(p + 1, int(out.pages.size()))),
                         qPrintable(pageOfText(p + 1, int(out.pages.size()))));
    }

    // Labels stand where the sheet puts them: a column or the first row the
    // printer cannot reach refuses the sheet with its measures; nothing is
    // recorded.
    void labelSheetBeyondThePrintableArea_data()
    {
        QTest::addColumn<double>("leftMm");
        QTest::addColumn<double>("topMm");
        QTest::addColumn<double>("heightMm");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("fits") << 8.0 << 20.0 << 19.0 << QString();
        QTest::newRow("left margin")
            << 3.0 << 20.0 << 19.0 << u"برچسبها در عرض كاغذ چاپگر جا نمي شوند: ستونها از 3 تا 200 ميليمتري"_s;
        QTest::newRow("top margin")
            << 8.0 << 3.0 << 19.0 << u"برچسبها در طول كاغذ چاپگر جا نمي شوند: رديف اول از 3 تا 22 ميليمتري"_s;
        QTest::newRow("taller than the page")
            << 8.0 << 20.0 << 260.0 << u"برچسبها در طول كاغذ چاپگر جا نمي شوند: رديف اول از 20 تا 280"_s;
    }
    void labelSheetBeyondThePrintableArea()
    {
        QFETCH(double, leftMm);
        QFETCH(double, topMm);
        QFETCH(double, heightMm);
        QFETCH(QString, refusal);
        LabelSheetSettings s;
        s.leftMm = leftMm;
        s.topMm = topMm;
        s.heightMm = heightMm;
        s.font = mappedFont(u"Tahoma"_s, 8);
        LabelSheet sheet(s, {{u"616010000"_s, QString(), QString(), QString()}});
        RecordingOutput out;
        out.printerPage = printerPage(QPageSize::Letter);
        QString refused;
        try {
            out.print(sheet);
        } catch (const ReportDoesNotFit &e) {
            refused = e.text();
        }
        if (refusal.isEmpty()) {
            QCOMPARE(refused, QString());
            QCOMPARE(out.pages.size(), 1);
        } else {
            QVERIFY2(refused.startsWith(refusal), qPrintable(refused));
            QVERIFY(out.pages.isEmpty());
        }
    }
};

QTEST_MAIN(TstPrinterPaper)
#include "tst_printerpaper.moc"
