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
#include "client/print/tablelayout.h"
#include "common/core/numbers.h"
#include "platform/ui/fonts.h"
#include "tests/support/paperpdf.h"
#include "tests/support/pdfreading.h"
#include "tests/support/printsamples.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QProcess>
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
    // Margins run in the order left, top, right, bottom, in points. The same values are given as
    // both the chosen and the minimum margins, so the chosen margins are exactly the printer's
    // least.
    const QMarginsF margins(18, 36, 18, 36);
    return QPageLayout(QPageSize(id), orientation, margins, QPageLayout::Point, margins);
}
QPageLayout printerPageMm(QPageSize::PageSizeId id, double mm)
{
    // This is the same as printerPage, but in millimetres and equal on all sides.
    const QMarginsF margins(mm, mm, mm, mm);
    return QPageLayout(QPageSize(id), QPageLayout::Portrait, margins, QPageLayout::Millimeter, margins);
}

// Row r sells 2 units at (r + 1)·1000 + 7, so r = 0 costs 1007 and totals 2014. Each row total is
// added to totalPrice.
InvoicePrint sale(int rows)
{
    InvoicePrint p;
    p.options.FirstRow = u"فروشگاه نمونه"_s;
    p.options.UnitPrice = p.options.TotalPrice = p.options.Takhfif = p.options.Pardakhti = p.options.Mandeh =
        p.options.MandehTo = p.options.Full = true;
    p.kind = u"فروش"_s;
    p.header = {{u"FactNum"_s, u"98765"_s}, {u"CName"_s, u"علي رضايي"_s}, {u"Naghd1"_s, u"2,222,222"_s}};
    p.balanceDate = 14050210;
    // With 120 rows, the sale overflows an invoice page, so page breaks get tested.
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
    // The report is owned here. rows lists texts that must each be drawn at least once across all
    // pages.
    std::unique_ptr<ReportDocument> document;
    QStringList rows;
};

// A non-zero width picks a scale from scaleForWidth and applies it both to the design elements and
// to the report. Width 0 keeps scale 1. The expected rows are every row's TotalPrice plus the
// grand total.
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

// Each branch builds one fixture and records the texts a lost row would miss. Names other than
// these leave the document null.
Printed report(const QString &name)
{
    Printed out;
    if (name == u"grid"_s) {
        // The model and view are locals, so takeGrid runs while both still exist.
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
        // The sum of the debit column at index 2 is 100 × 700000 + 17 × (0 + … + 99) = 70,000,000
        // + 84,150 = 70,084,150.
        options.sumTexts = u"70,084,150"_s;
        out.document = std::make_unique<GridReport>(takeGrid(&view), options);
        out.rows << u"70,084,150"_s;
    } else if (name == u"statement"_s) {
        TurnoverPrint t;
        t.header1 = u"فروشگاه نمونه"_s;
        // The running balance is 500000 + 1013·i, so the last row (i = 119) gives 620,547, the
        // same as balanceDebit.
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
            // The fifth field is the debit total, n·1000000 + 7, expected among the drawn texts.
            // The sixth is left empty.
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
        // There are 6 groups of 8 ledgers, each with one detail. The ledger code is g·100 + l and
        // the detail code adds "01", so g = 3 and l = 5 give 305 and 30501.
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
        // There are 80 asset and liability pairs, with amounts 9000 + i and 8000 + i, each
        // expected on some page.
        for (int i = 0; i < 80; ++i) {
            t.sides.append(
                {u"دارايي %1"_s.arg(i), IntToStr1(9000 + i), u"بدهي %1"_s.arg(i), IntToStr1(8000 + i)});
            out.rows << IntToStr1(9000 + i) << IntToStr1(8000 + i);
        }
        t.workingDate = u"1405/12/29"_s;
        out.document = std::make_unique<TarazNamehReport>(t);
    } else if (name == u"item labels"_s) {
        QList<ItemLabel> labels;
        // Twenty item labels are coded 42000 to 42019. They are printed on landscape Letter in the
        // data rows.
        for (int i = 0; i < 20; ++i) {
            labels.append({QString::number(42000 + i), u"خودكار آبي"_s});
            out.rows << QString::number(42000 + i);
        }
        out.document = std::make_unique<ItemLabels>(labels);
    } else if (name == u"label sheet"_s) {
        LabelSheetSettings s;
        // Labels are 33 mm tall, 8 mm from the left and 20 mm from the top. Their thirty codes run
        // from 616010000 to 616010029.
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
    // A line keeps its two ends in the box's corners, so its box may have negative width or
    // height. Normalizing orders the corners so the contains() checks below work.
    return item.kind == RecordingOutput::Item::Line
               ? QRectF(item.box.topLeft(), item.box.bottomRight()).normalized()
               : item.box;
}

// The papers of the print queues: a printer's paper and its least margins
// (what it cannot print), in millimetres.
QPageLayout queuePaper(const QString &name)
{
    // printerPaper takes the paper and its least margin in millimetres.
    if (name == u"A4"_s)
        return testing::printerPaper(QPageSize(QPageSize::A4), 4);
    if (name == u"A5"_s)
        return testing::printerPaper(QPageSize(QPageSize::A5), 4);
    if (name == u"Letter"_s) {
        // Uneven least margins: 25 mm at the sides, 5 at the top and bottom.
        const QMarginsF least(25, 5, 25, 5);
        QPageLayout layout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, least,
                           QPageLayout::Millimeter, least);
        // The least margins here are uneven, and they are also given as the layout's own margins.
        layout.setMode(QPageLayout::FullPageMode);
        return layout;
    }
    if (name == u"A5 laser"_s) {
        // The least margins of an A5 laser: 10 mm at the sides, 15 at the top and bottom.
        const QMarginsF least(10, 15, 10, 15);
        QPageLayout layout(QPageSize(QPageSize::A5), QPageLayout::Portrait, least, QPageLayout::Millimeter,
                           least);
        layout.setMode(QPageLayout::FullPageMode);
        return layout;
    }
    if (name == u"roll80"_s)
        return testing::printerPaper(QPageSize(QSizeF(80, 297), QPageSize::Millimeter), 4);
    // Any other name, such as roll58, gets a 58 mm roll with 5 mm least margins.
    return testing::printerPaper(QPageSize(QSizeF(58, 297), QPageSize::Millimeter), 5);
}

// A report of the books' widest texts and what of it must read back whole:
// figures (each a word of the text layer) and Persian texts (column titles,
// amounts in words), each of whose words the pages' text says.
struct WholePrint
{
    // figures must each read back as one word of the text layer, after testing::comparable. Every
    // word of texts must read back at least as many times as it occurs in them.
    std::unique_ptr<ReportDocument> document;
    QStringList figures, texts;
};

WholePrint wholePrint(const QString &name)
{
    WholePrint out;
    // This is a 15-digit amount, the widest figure these fixtures print.
    const qint64 big = Q_INT64_C(987654321098765);
    if (name == u"trial balance"_s) {
        // "وضعيت گردش حسابهاي معين": the turnover before the range is a
        // figure with its word.
        QList<QStringList> rows;
        for (int i = 0; i < 40; ++i) {
            // Row 0 prints the 15-digit amount with its word, row 1 prints a 14-digit one, and the
            // other rows print 1000000 + 7·i.
            const QString before = i == 0   ? IntToStr1(big) + u" بدهكار"_s
                                   : i == 1 ? IntToStr1(Q_INT64_C(98765432109876)) + u" بستانكار"_s
                                            : IntToStr1(1000000 + 7 * i) + u" بدهكار"_s;
            rows.append({QString::number(1101 + i), u"حسابهاي دريافتني تجاري شعبه %1"_s.arg(i + 1), before,
                         IntToStr1(big - i), IntToStr1(i == 2 ? big : 4500 + i), IntToStr1(big - 2 * i),
                         u"0"_s});
        }
        // big − 39 is the debit figure of the last row, i = 39.
        out.figures << IntToStr1(big) << IntToStr1(Q_INT64_C(98765432109876)) << IntToStr1(big - 39);
        out.texts << u"شماره حساب"_s << u"گردش از قبل"_s;
        const QStringList sums{IntToStr1(big) + u" بدهكار"_s, IntToStr1(big - 1), IntToStr1(big - 2),
                               IntToStr1(big - 3), u"0"_s};
        // gridOf gets the titles, their widths, the rows, a sum-column string of five digits and
        // five sum texts.
        out.document = testing::gridOf({u"شماره حساب"_s, u"عنوان حساب"_s, u"گردش از قبل"_s, u"بدهكار"_s,
                                        u"بستانكار"_s, u"مانده بدهكار"_s, u"مانده بستانكار"_s},
                                       {110, 220, 160, 130, 130, 130, 130}, rows, u"23456"_s, sums);
    } else if (name == u"statement form 2"_s) {
        // The party statement as the grid prints it: each running balance a
        // figure with its word.
        QList<QStringList> rows;
        for (int i = 0; i < 60; ++i) {
            // The balance carries its word, but the figure alone is expected. The number must
            // therefore read back apart from "بدهكار".
            const QString balance = IntToStr1(Q_INT64_C(4123456789012) + 1013 * i) + u" بدهكار"_s;
            rows.append({u"1405/02/%1"_s.arg(i % 28 + 1, 2, 10, QChar(u'0')), u"فروش كالا طبق فاكتور"_s,
                         IntToStr1(1013 + i), u"0"_s, balance, QString::number(i + 1)});
            out.figures << IntToStr1(Q_INT64_C(4123456789012) + 1013 * i);
        }
        out.document =
            testing::gridOf({u"تاريخ"_s, u"شرح"_s, u"بدهكار"_s, u"بستانكار"_s, u"مانده"_s, u"سند"_s},
                            {80, 200, 120, 120, 170, 50}, rows, u"23"_s, {u"62,568"_s, u"0"_s});
    } else if (name == u"voucher"_s) {
        VoucherPrint v{4321, u"1405/03/01"_s, u"مدير سيستم"_s, {}, IntToStr1(big), IntToStr1(big)};
        for (int r = 0; r < 30; ++r) {
            const QString amount = IntToStr1(big - r);
            // Even rows put the amount on the debit side and odd rows on the credit side, counting
            // down from the 15-digit amount.
            v.rows.append({u"بدهكاران و بستانكاران تجاري"_s, u"دريافت بابت فاكتور فروش"_s,
                           r % 2 ? QString() : amount, r % 2 ? amount : QString()});
            out.figures << amount;
        }
        out.figures << IntToStr1(big);
        out.document = std::make_unique<VoucherReport>(u"شركت بازرگاني نمونه"_s, QList<VoucherPrint>{v});
    } else if (name == u"grid of long names"_s) {
        QList<QStringList> rows;
        for (int i = 0; i < 200; ++i) {
            // There are 200 rows whose names are far wider than their 300-wide column, with
            // 6-digit codes and 11-digit balances.
            rows.append(
                {QString::number(310001 + i),
                 u"شركت توليدي و بازرگاني پارس الكتريك نماينده انحصاري شمال كشور شعبه %1"_s.arg(i + 1),
                 IntToStr1(Q_INT64_C(12345678901) + i)});
            out.figures << QString::number(310001 + i) << IntToStr1(Q_INT64_C(12345678901) + i);
        }
        out.document = testing::gridOf({u"كد"_s, u"نام طرف حساب"_s, u"مانده"_s}, {80, 300, 120}, rows);
    } else if (name == u"invoice A5"_s) {
        InvoicePrint p = sale(30);
        // These values replace the total and balance that sale(30) computed, so the A5 layout must
        // fit 15-digit figures.
        p.totalPrice = Q_INT64_C(197902691375696);
        p.balance = Q_INT64_C(-98765432109876);
        // GetNum gives the total's amount in words and the balance's magnitude in words, and every
        // word of both must read back.
        out.texts << GetNum(p.totalPrice) << GetNum(98765432109876);
        out.figures << IntToStr1(p.totalPrice);
        QList<BandElement> elements = invoiceDesign(InvoiceLayoutKind::A5);
        out.document = std::make_unique<InvoiceReport>(InvoiceLayoutKind::A5, elements, p, 1);
    } else if (name == u"invoice A4"_s || name == u"invoice custom"_s) {
        // The amount in words of the A4/roll layout (wrapped under its
        // caption) and of the 80 mm strip.
        const bool a4 = name == u"invoice A4"_s;
        InvoicePrint p = sale(30);
        p.totalPrice = Q_INT64_C(777777777777777);
        p.balance = Q_INT64_C(-197902691375696);
        out.texts << GetNum(p.totalPrice);
        out.figures << IntToStr1(p.totalPrice);
        const InvoiceLayoutKind kind = a4 ? InvoiceLayoutKind::A4Roll : InvoiceLayoutKind::Custom;
        // The custom layout is scaled to an 80 mm strip, while A4 keeps scale 1.
        const double scale = a4 ? 1 : invoicescale::scaleForWidth(80);
        QList<BandElement> elements = invoiceDesign(kind);
        invoicescale::scaleElements(elements, scale);
        out.document = std::make_unique<InvoiceReport>(kind, elements, p, scale);
    } else if (name == u"chart"_s) {
        out.document = testing::chartOf(3, 4, 8, &out.figures);
        // chartOf fills figures itself. The loop expects one long detail title per 3 × 4 × 8 = 96
        // details, so each of its words must read back 96 times.
        for (int i = 0; i < 3 * 4 * 8; ++i)
            out.texts << testing::longDetailTitle();
        out.texts << u"عنوان حساب"_s << u"شماره حساب"_s;
    } else if (name == u"stock value"_s) {
        QList<QStringList> rows;
        for (int i = 0; i < 120; ++i) {
            // There are 120 rows; the barcodes P3001 to P3120 are the figures checked.
            rows.append({u"لامپ كم مصرف ۲۰ وات مهتابي"_s, QString::number(10 + i),
                         IntToStr1(Q_INT64_C(4500000000) + i), IntToStr1(52000 + i),
                         IntToStr1(Q_INT64_C(5200000000) + i), u"روشنايي"_s, u"P%1"_s.arg(3001 + i)});
            out.figures << u"P%1"_s.arg(3001 + i);
        }
        out.texts << u"موجودي"_s << u"مجموع قيمت خريد"_s << u"قيمت فروش"_s << u"باركد"_s;
        out.document =
            testing::gridOf({u"نام جنس"_s, u"موجودي"_s, u"مجموع قيمت خريد"_s, u"قيمت فروش"_s, u"مجموع"_s,
                             u"گروه"_s, u"باركد"_s},
                            {240, 80, 94, 90, 110, 110, 110}, rows, u"24"_s,
                            {IntToStr1(Q_INT64_C(540000007140)), IntToStr1(Q_INT64_C(624000007140))});
    }
    return out;
}

// This creates TEST_OUTPUT if needed and returns the file path inside it, adding no extension.
QString outputPath(const QString &name)
{
    const QString dir = QStringLiteral(TEST_OUTPUT);
    QDir().mkpath(dir);
    return dir + u'/' + name;
}
} // namespace

class TstPrinterPaper : public QObject
{
    Q_OBJECT

private slots:
    // This runs once before the other slots, so installFonts() has run before any report is
    // measured or drawn.
    void initTestCase() { installFonts(); }

    void insideWhatThePrinterPrints_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QPageLayout>("page");
        // Most rows use printerPage's 18 and 36 point least margins. One invoice row uses 20 mm on
        // A4, and the item labels use landscape Letter.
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
        // ::report names the fixture builder, because the QString called report hides it here.
        Printed printed = report == u"a4roll"_s      ? invoice(InvoiceLayoutKind::A4Roll)
                          : report == u"a5"_s        ? invoice(InvoiceLayoutKind::A5)
                          : report == u"custom210"_s ? invoice(InvoiceLayoutKind::Custom, 210)
                                                     : ::report(report);
        RecordingOutput out;
        out.printerPage = page;
        QVERIFY(out.print(*printed.document));
        // Every fixture must run past one page, so page breaks are exercised.
        QVERIFY(out.pages.size() > 1);
        // The area is widened by 0.01 on each side to absorb rounding. Its top-left must lie over
        // one unit from the paper's edge.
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
                // Items drawn in white are skipped. Every other item must lie wholly within the
                // area.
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
                // shown counts every drawn text across all pages, for the row and page-number
                // checks.
                if (item.kind == RecordingOutput::Item::Text)
                    ++shown[item.text];
            }
        // Every expected row must have been drawn at least once, so no row is lost at a page
        // break.
        for (const QString &row : std::as_const(printed.rows))
            QVERIFY2(shown.value(row) >= 1, qPrintable(row));
        // Every page of a report numbers itself "page n of m".
        if (report == u"grid"_s || report == u"statement"_s || report == u"vouchers"_s ||
            report == u"chart"_s || report == u"balance sheet"_s)
            for (int p = 0; p < out.pages.size(); ++p)
                QVERIFY2(shown.contains(pageOfText(p + 1, int(out.pages.size()))),
                         qPrintable(pageOfText(p + 1, int(out.pages.size()))));
    }

    // The widest texts of the books on every paper of the queues, read back
    // from the PDF's text layer: every figure (a 15-digit turnover with its
    // word, a statement's running balances, a voucher's amounts, codes) is a
    // word of its own, whole; titles and amounts in words read whole; every
    // page says "page n of m" on its last line, under every other text, and
    // no text falls outside what the printer prints.
    void printsWholeOnEveryPaper_data()
    {
        // Nine reports on six papers make 54 rows.
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("paper");
        for (const char *report : {"trial balance", "statement form 2", "voucher", "grid of long names",
                                   "invoice A5", "stock value", "chart", "invoice A4", "invoice custom"})
            for (const char *paper : {"A4", "A5", "A5 laser", "Letter", "roll80", "roll58"})
                QTest::addRow("%s, %s", report, paper)
                    << QString::fromLatin1(report) << QString::fromLatin1(paper);
    }
    void printsWholeOnEveryPaper()
    {
        QFETCH(QString, report);
        QFETCH(QString, paper);
        if (!testing::havePdfReaders())
            QSKIP("pdftotext, pdftoppm, mutool or pdf2txt is missing: scripts/setup installs them");
        WholePrint printed = wholePrint(report);
        const QPageLayout layout = queuePaper(paper);
        // Spaces in the report name become hyphens, so "invoice A4" on A4 writes
        // whole-invoice-A4-A4.pdf. The copy leaves the fetched name unchanged.
        const QString name = u"whole-%1-%2"_s.arg(QString(report).replace(u' ', u'-'), paper);
        const QString file = outputPath(name + u".pdf"_s);
        QVERIFY(testing::printOnPaper(*printed.document, layout, file));
        const QList<testing::PdfPage> pages = testing::pdfPages(file);
        QVERIFY(!pages.isEmpty());
        // What the printer prints: the paper less its least margins, in points.
        const QRectF printable = layout.fullRect(QPageLayout::Point)
                                     .marginsRemoved(layout.minimumMargins() * 72 / 25.4)
                                     .adjusted(-0.5, -0.5, 0.5, 0.5);
        QHash<QString, int> words;
        for (int p = 0; p < pages.size(); ++p) {
            const testing::PdfPage &page = pages.at(p);
            // The largest word centre on a page is taken as its last line.
            double lastLine = 0;
            for (const auto &[box, text] : page.words)
                lastLine = std::max(lastLine, box.center().y());
            double footerTop = page.size.height();
            QStringList footer;
            for (const auto &[box, text] : page.words) {
                // Words are counted in their comparable form across every page, for the figure
                // check after the loop.
                ++words[testing::comparable(text)];
                QVERIFY2(printable.contains(box),
                         qPrintable(u"page %1: %2 outside the printable area"_s.arg(p + 1).arg(text)));
                // Words whose centres lie within 2 of the last line form the footer. footerTop is
                // the highest top among them.
                if (std::abs(box.center().y() - lastLine) < 2) {
                    footer << testing::comparable(text);
                    footerTop = std::min(footerTop, box.top());
                }
            }
            // Only prints of more than one page must carry "صفحه" and the page index and count on
            // their footer.
            if (pages.size() > 1) {
                // Persian words read back from the page's text; its numbers
                // from its last line.
                QVERIFY2(page.text.contains(testing::comparable(u"صفحه"_s)),
                         qPrintable(u"page %1"_s.arg(p + 1)));
                for (const QString &word : {QString::number(p + 1), QString::number(pages.size())})
                    QVERIFY2(footer.contains(word),
                             qPrintable(u"page %1's foot: %2"_s.arg(p + 1).arg(footer.join(u' '))));
                // Every word off the footer line must end above the footer's top, within 0.5.
                for (const auto &[box, text] : page.words)
                    if (std::abs(box.center().y() - lastLine) >= 2)
                        QVERIFY2(box.bottom() <= footerTop + 0.5,
                                 qPrintable(u"page %1: %2 on the footer"_s.arg(p + 1).arg(text)));
            }
        }
        // A figure split into pieces, for example by a line break, is not found whole and fails
        // here.
        for (const QString &figure : std::as_const(printed.figures))
            QVERIFY2(words.value(figure) >= 1, qPrintable(figure + u" not whole"_s));
        // Every word of the texts, as often as they say it (the reader
        // may order a line's right-to-left words otherwise, and glues a
        // caption's colon to the word after it).
        const auto wordsOf = [](const QString &text) {
            QHash<QString, int> count;
            for (const QString &word : testing::comparable(text)
                                           .remove(QChar(0x200C))
                                           .replace(u':', u' ')
                                           .split(u' ', Qt::SkipEmptyParts))
                ++count[word];
            return count;
        };
        QString all;
        for (const testing::PdfPage &page : pages)
            all += page.text + u' ';
        const QHash<QString, int> said = wordsOf(all);
        const QHash<QString, int> expected = wordsOf(printed.texts.join(u' '));
        // Each expected word must occur at least as often as it is expected. For the chart, that
        // means the long title's words 96 times each.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(said.value(it.key()) >= it.value(), qPrintable(u"\"%1\" not whole"_s.arg(it.key())));
        // Only pages 1 and 2 are rendered, at 60 dpi, for looking at. The exit status is ignored.
        QProcess::execute(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"60"_s, u"-f"_s, u"1"_s, u"-l"_s, u"2"_s, file,
                                          outputPath(name)});
    }

    // A figure too wide for the roll even at the least size, in bands of
    // one column each, is refused before anything is drawn, with the
    // printer's name, never printed cut.
    void tooWideForThePaperIsRefused_data()
    {
        QTest::addColumn<QString>("report");
        QTest::newRow("grid") << u"grid"_s;
        QTest::newRow("statement form 1") << u"statement"_s;
        QTest::newRow("voucher") << u"voucher"_s;
        QTest::newRow("chart") << u"chart"_s;
    }
    void tooWideForThePaperIsRefused()
    {
        QFETCH(QString, report);
        // This 70-digit code of nines is wider than a 58 mm roll can hold at any font size.
        const QString code(70, u'9');
        std::unique_ptr<ReportDocument> document;
        if (report == u"grid"_s) {
            document = testing::gridOf({u"كد"_s, u"شرح"_s}, {100, 200}, {{code, u"فروش"_s}});
        } else if (report == u"voucher"_s) {
            VoucherPrint v{
                1,    u"1405/03/01"_s, u"مدير سيستم"_s, {{u"صندوق"_s, u"دريافت"_s, code, QString()}},
                code, QString()};
            document = std::make_unique<VoucherReport>(u"فروشگاه نمونه"_s, QList<VoucherPrint>{v});
        } else if (report == u"chart"_s) {
            document = std::make_unique<ChartReport>(u"فروشگاه نمونه"_s,
                                                     QList<ChartPrintGroup>{{code, u"دارائيها"_s, {}}});
        } else {
            TurnoverPrint t;
            t.rows.append({u"1405/02/01"_s, u"فروش"_s, code, u"0"_s, u"0"_s, u"1"_s});
            document = std::make_unique<AccountListReport>(accRptForm21(t));
        }
        RecordingOutput out;
        out.printerPage = queuePaper(u"roll58"_s);
        out.printerName = u"Roll58"_s;
        // print must throw ReportDoesNotFit. If it returns normally, the QFAIL line fails the row.
        try {
            out.print(*document);
            QFAIL("printed");
        } catch (const ReportDoesNotFit &e) {
            // The refusal carries the table-does-not-fit text and the printer name set on the
            // recording.
            QCOMPARE(e.text(), tableDoesNotFitText());
            QCOMPARE(e.printerName(), u"Roll58"_s);
        }
        // The refusal comes before anything is drawn, so the recording holds no pages.
        QVERIFY(out.pages.isEmpty());
        // On A4 it prints, the figure whole.
        out.printerPage = queuePaper(u"A4"_s);
        QVERIFY(out.print(*document));
        bool whole = false;
        for (const RecordingOutput::Item &item : std::as_const(out.pages.first()))
            whole = whole ||
                    (item.text == code && reportTextSize(item.font, code).width() <= item.box.width() + 0.01);
        QVERIFY(whole);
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
        // The Letter printer's least margins are 18 pt (about 6.35 mm) at the sides and 36 pt
        // (about 12.7 mm) at the top and bottom. A left of 3 mm and a top of 3 mm fall inside
        // them. The first row's span is top plus height, so 3 + 19 gives "3 تا 22" and 20 + 260
        // gives "20 تا 280".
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
        // One label is enough, since the refusal depends on where the sheet places its columns and
        // first row.
        LabelSheet sheet(s, {{u"616010000"_s, QString(), QString(), QString()}});
        RecordingOutput out;
        out.printerPage = printerPage(QPageSize::Letter);
        QString refused;
        try {
            // Any ReportDoesNotFit is caught and its text kept. The recording is checked below in
            // both cases.
            out.print(sheet);
        } catch (const ReportDoesNotFit &e) {
            refused = e.text();
        }
        if (refusal.isEmpty()) {
            QCOMPARE(refused, QString());
            QCOMPARE(out.pages.size(), 1);
        } else {
            // Only the start of the refusal text is compared, and the failure message shows the
            // whole text.
            QVERIFY2(refused.startsWith(refusal), qPrintable(refused));
            QVERIFY(out.pages.isEmpty());
        }
    }
};

QTEST_MAIN(TstPrinterPaper)
#include "tst_printerpaper.moc"
