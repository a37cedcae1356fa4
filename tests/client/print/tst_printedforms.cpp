// Printed forms as a reader finds them: the received-cheque slip keeps its
// body off the signature line, and every word of every printed form is found
// by a search for it in what pdftotext reads (lam-alef, Arabic and Persian
// kaf and yeh as typed). The PDFs stay in the build tree's test-output/, a
// PNG of each beside it when pdftoppm is there.

#include "client/print/accountreports.h"
#include "client/print/gridreport.h"
#include "client/print/invoicereport.h"
#include "client/print/ledgerreports.h"
#include "client/print/payslipreport.h"
#include "platform/ui/fonts.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace korvalis;
using namespace Qt::StringLiterals;

namespace {

// This is the currency word passed to every slip-body builder in this file.
const QString kRial = u"ريال"_s;

// This builds a received-cheque slip with a single body paragraph built by chequeSlipBody.
// slipBodyKeepsOffTheSignatures reuses it and swaps only the body.
PaySlip receivedChequeSlip()
{
    PaySlip slip;
    slip.firstRow = u"فروشگاه نمونه پلاك 12"_s;
    slip.secondRow = u"تهران، خيابان آزادي"_s;
    slip.title = chequeSlipTitle(false);
    slip.number = u"245"_s;
    slip.date = u"1403/02/15"_s;
    // body is a list with one element, and the "very long" row repeats that element four times.
    slip.body = {chequeSlipBody(u"8801234"_s, u"12,500,000"_s, u"ملت"_s, u"مركزي خيابان انقلاب"_s,
                                u"0102030405"_s, u"شركت بازرگاني كالاي ايرانيان"_s, u"1403/05/20"_s,
                                u"1403/02/15"_s, u"بابت فروش كالا طي فاكتور 1234"_s, false, kRial)};
    slip.footer = u"از همكاري شما سپاسگزاريم"_s;
    return slip;
}

// This builds a five-column trial balance. The description column is 200 wide and right-aligned,
// and the others are 100 wide and left-aligned. The third row spells its name with Persian kaf and
// yeh, while the other rows use the Arabic forms, so both spellings get searched.
GridPicture trialBalance()
{
    GridPicture picture;
    const QStringList titles = {u"كد"_s, u"شرح حساب"_s, u"بدهكار"_s, u"بستانكار"_s, u"مانده"_s};
    for (int c = 0; c < titles.size(); ++c) {
        PrintColumn column;
        column.index = c;
        column.title = titles[c];
        column.width = c == 1 ? 200 : 100;
        column.alignment = c == 1 ? Qt::AlignRight : Qt::AlignLeft;
        picture.columns.append(column);
    }
    // lastColumn is the index of the last of the five columns.
    picture.lastColumn = 4;
    picture.rows = {{u"5101"_s, u"فروش كالا"_s, u"0"_s, u"2,840,138"_s, u"2,840,138"_s},
                    {u"1401"_s, u"چكهاي دريافتني"_s, u"1,250,000"_s, u"0"_s, u"1,250,000"_s},
                    {u"1605"_s, u"پيش پرداخت کالای ایرانی"_s, u"12,000"_s, u"0"_s, u"12,000"_s}};
    return picture;
}

InvoicePrint invoice()
{
    InvoicePrint p;
    p.options.FirstRow = u"فروشگاه نمونه"_s;
    p.options.SecondRow = u"تهران، پلاك 12"_s;
    // Every price, discount, payment and balance option is switched on, so the A4 layout prints
    // all of its amount fields.
    p.options.UnitPrice = p.options.TotalPrice = p.options.Takhfif = p.options.Pardakhti = p.options.Mandeh =
        p.options.MandehTo = p.options.Full = true;
    p.kind = u"فروش"_s;
    // The header is a map from field name to printed text. Naghd1 holds 35,000, matching the
    // single row's total.
    p.header = {{u"FactNum"_s, u"12"_s},      {u"Date11"_s, u"1403/02/10"_s}, {u"CName"_s, u"علي رضايي"_s},
                {u"Address"_s, u"قم"_s},      {u"TelNo"_s, u"0251"_s},        {u"Takhfif1"_s, u"0"_s},
                {u"Naghd1"_s, u"35,000"_s},   {u"Check1"_s, u"0"_s},          {u"Nesieh1"_s, u"0"_s},
                {u"Descr"_s, u"تحويل فوري"_s}};
    // 35000 is 7 units × 5,000, the row's TotalPrice.
    p.totalPrice = 35000;
    p.salutation = u"آقاي"_s;
    // This holds the header date 1403/02/10 as the digits yyyymmdd.
    p.balanceDate = 14030210;
    p.rows = {{{u"RowNo"_s, u"1"_s},
               {u"BarCode"_s, u"6260001234567"_s},
               {u"Name1"_s, u"كابل شبكه لايه دار"_s},
               {u"Num"_s, u"7 عدد"_s},
               {u"Num1"_s, u"7 عدد"_s},
               {u"UnitPrice1"_s, u"5,000"_s},
               {u"UnitPrice2"_s, u"5,000"_s},
               {u"TotalPrice"_s, u"35,000"_s}}};
    return p;
}

// Whether a search finds `word` in what pdftotext read: the word stands
// between spaces, the marks pdftotext puts around the runs of each direction
// or the ends; a mark may part it before a punctuation sign ("گرديد" ".").
bool searchFinds(const QString &text, const QString &word)
{
    // This character class matches the bidi marks LRM and RLM and the embedding and override
    // controls U+202A to U+202E.
    const QString marks = QStringLiteral("[\\x{200e}\\x{200f}\\x{202a}-\\x{202e}]");
    // The match must start at the text's start, at whitespace, or at a mark, so a word never
    // matches as the tail of a longer word.
    QString pattern = QStringLiteral("(^|\\s|") + marks + QLatin1Char(')');
    for (const QChar c : word) {
        // Any number of marks may stand before a punctuation character. For example, "1,250,000"
        // still matches when pdftotext puts an RLM before a comma, and "گرديد." still matches with
        // a mark before its final period.
        if (c.isPunct())
            pattern += marks + QLatin1Char('*');
        // Each character is escaped, so "." and "," in words match only themselves.
        pattern += QRegularExpression::escape(QString(c));
    }
    pattern += QStringLiteral("($|\\s|") + marks + QLatin1Char(')');
    // Only the first match is sought; one whole occurrence is enough.
    return QRegularExpression(pattern).match(text).hasMatch();
}

// This creates TEST_OUTPUT if needed and returns "<TEST_OUTPUT>/name.pdf". Callers chop the four
// characters ".pdf" to get pdftoppm's output root, so the PNG lands beside the PDF.
QString outputFile(const QString &name)
{
    QDir().mkpath(QStringLiteral(TEST_OUTPUT));
    return QStringLiteral(TEST_OUTPUT "/") + name + u".pdf"_s;
}

} // namespace

class TestPrintedForms : public QObject
{
    Q_OBJECT

private slots:
    // This runs once before the other slots, so installFonts() has run before any report is
    // measured or drawn.
    void initTestCase() { installFonts(); }

    // The body stands above the signature captions whatever its length: a
    // long received-cheque body prints smaller, one too long even then
    // pushes the signature line and the frame down; the due date and the
    // closing words are never on the signatures' line.
    void slipBodyKeepsOffTheSignatures_data()
    {
        // Each row gives the slip a different body. designHeight says whether the frame must keep
        // its design height of 223 above the title band's top.
        QTest::addColumn<QStringList>("body");
        QTest::addColumn<bool>("designHeight");
        QTest::newRow("received cheque") << receivedChequeSlip().body << true;
        QTest::newRow("payment") << QStringList{paymentSlipBody(u"1,000"_s, u"اجاره"_s, u"رضا"_s, {}, {},
                                                                true, kRial)}
                                 << true;
        QTest::newRow("purchase") << purchaseSlipBody(u"7,000"_s, u"OP"_s, u"10:00:00"_s, u"شرح خريد كالا"_s,
                                                      kRial)
                                  << true;
        // Four copies of the cheque paragraph are too long even when shrunk, so the frame must
        // grow and the height test must come out false.
        QTest::newRow("very long") << QStringList{receivedChequeSlip().body.value(0).repeated(4)} << false;
    }
    void slipBodyKeepsOffTheSignatures()
    {
        QFETCH(QStringList, body);
        QFETCH(bool, designHeight);
        // The slip starts from the received-cheque slip and replaces only the body, so header,
        // title, number and footer stay the same in every row.
        PaySlip slip = receivedChequeSlip();
        slip.body = body;
        PaySlipReport report(slip);
        RecordingOutput out;
        QVERIFY(out.print(report));
        // value(0) returns a default item when the caption is missing, so a missing caption makes
        // the comparisons below fail instead of crashing.
        const auto customer = out.texts(0, u"امضاي مشتري"_s).value(0).box;
        const auto cashier = out.texts(0, u"امضاي صندوقدار"_s).value(0).box;
        // The two signature captions share one baseline.
        QCOMPARE(customer.top(), cashier.top());
        // The frame's bottom is the lowest bottom of any line drawn on page 0, starting from 0.
        double frameBottom = 0;
        for (const auto &line : out.lines(0))
            frameBottom = std::max(frameBottom, line.box.bottom());
        QVERIFY(customer.bottom() <= frameBottom);
        // This compares a bool against designHeight, so rows marked false must produce a frame
        // height other than 223.
        QCOMPARE(frameBottom - PaySlipReport::titleBand().top() == 223, designHeight);
        // Each paragraph must be drawn as a single text item. Its font must not shrink below 10
        // points, and its box must be tall enough for the wrapped height, within 0.01, while
        // ending above the customer caption.
        for (const QString &line : body) {
            const auto items = out.texts(0, line);
            QCOMPARE(items.size(), 1);
            const auto &item = items.first();
            QVERIFY(item.font.pointSizeF() >= 10);
            // The box holds the wrapped lines, and ends above the signatures.
            QVERIFY(reportTextSize(item.font, line, item.box.width()).height() <= item.box.height() + 0.01);
            QVERIFY2(item.box.bottom() <= customer.top(), qPrintable(line));
        }
    }

    // A description too long for its column wraps within it, whole (the
    // party statement, the voucher): the row grows to its lines and the
    // next row stands below them.
    void longDescriptionsWrapWhole_data()
    {
        // The statement and voucher forms both draw descr, so one test covers how each wraps its
        // description column.
        QTest::addColumn<QString>("form");
        QTest::newRow("statement") << u"statement"_s;
        QTest::newRow("voucher") << u"voucher"_s;
    }
    void longDescriptionsWrapWhole()
    {
        QFETCH(QString, form);
        const QString descr = u"بابت فروش كالا طي فاكتور شماره 1234 به فروشگاه مركزي شركت بازرگاني "
                              u"كالاي ايرانيان در خيابان انقلاب و تحويل به فروشنده"_s;
        std::unique_ptr<ReportDocument> document;
        if (form == "statement"_L1) {
            TurnoverPrint p;
            p.header1 = u"فروشگاه نمونه"_s;
            p.account = u"علي رضايي"_s;
            // The second row's 2,500 appears nowhere else in the statement, so it identifies the
            // next row below.
            p.rows = {{u"1403/02/10"_s, descr, u"1,500"_s, u"0"_s, u"1,500"_s, u"17"_s},
                      {u"1403/02/11"_s, u"فروش"_s, u"2,500"_s, u"0"_s, u"4,000"_s, u"18"_s}};
            // accRptForm21 turns the turnover data into the argument AccountListReport is built
            // from.
            document = std::make_unique<AccountListReport>(accRptForm21(p));
        } else {
            VoucherPrint v;
            v.sanadNum = 17;
            v.date = u"1403/02/10"_s;
            v.rows = {{u"فروش كالا"_s, descr, u"1,500"_s, u"0"_s},
                      {u"صندوق"_s, u"فروش"_s, u"0"_s, u"2,500"_s}};
            document = std::make_unique<VoucherReport>(u"فروشگاه نمونه"_s, QList<VoucherPrint>{v});
        }
        RecordingOutput out;
        // The result of print is not checked here. The lookups below fail if nothing was drawn.
        out.print(*document);
        const QList<RecordingOutput::Item> whole = out.texts(0, descr);
        QCOMPARE(whole.size(), 1);
        const RecordingOutput::Item &item = whole.first();
        // The item must be marked as wrapping, and its measured wrapped height must exceed two
        // single lines of "فروش", which means three lines or more.
        QVERIFY(item.wrap);
        const QSizeF lines = reportTextSize(item.font, descr, item.box.width());
        QVERIFY(lines.height() > 2 * reportTextSize(item.font, u"فروش"_s).height());
        // The box must hold every wrapped line, within 0.01.
        QVERIFY2(lines.height() <= item.box.height() + 0.01,
                 qPrintable(u"%1 in %2"_s.arg(lines.height()).arg(item.box.height())));
        const QList<RecordingOutput::Item> next = out.texts(0, u"2,500"_s);
        QCOMPARE(next.size(), 1);
        // The next row must start at or below the bottom of the grown row.
        QVERIFY(next.first().box.top() >= item.box.bottom());
        QVERIFY(PdfOutput(outputFile(u"wrapped_"_s + form)).print(*document));
        // The exit status of QProcess::execute is ignored, so a missing pdftoppm leaves only the
        // PDF and does not fail the test.
        QProcess::execute(u"pdftoppm"_s,
                          {u"-png"_s, u"-r"_s, u"80"_s, u"-singlefile"_s, outputFile(u"wrapped_"_s + form),
                           outputFile(u"wrapped_"_s + form).chopped(4)});
    }

    // The trial balance's column titles each print whole inside their
    // column, a clear gap between two neighbours ("شماره حساب" beside
    // "عنوان حساب" among them), at the widths of the trial balance window,
    // in the usual size and a larger one.
    void trialBalanceTitlesStandApart_data()
    {
        QTest::addColumn<int>("fontSize");
        QTest::newRow("10 pt") << 10;
        QTest::newRow("12 pt") << 12;
    }
    void trialBalanceTitlesStandApart()
    {
        QFETCH(int, fontSize);
        GridPicture picture;
        // This is a local table of each title with its window width and alignment. Both cell and
        // title alignment are taken from it.
        const struct
        {
            QString title;
            int width;
            Qt::Alignment alignment;
        } columns[] = {{u"شماره حساب"_s, 110, Qt::AlignRight},   {u"عنوان حساب"_s, 220, Qt::AlignRight},
                       {u"گردش از قبل"_s, 160, Qt::AlignLeft},   {u"بدهكار"_s, 130, Qt::AlignLeft},
                       {u"بستانكار"_s, 130, Qt::AlignLeft},      {u"مانده بدهكار"_s, 130, Qt::AlignLeft},
                       {u"مانده بستانكار"_s, 130, Qt::AlignLeft}};
        for (const auto &c : columns) {
            PrintColumn column;
            column.index = int(picture.columns.size());
            column.title = c.title;
            column.width = c.width;
            column.alignment = column.titleAlignment = c.alignment;
            picture.columns.append(column);
        }
        // lastColumn is the index of the seventh and last column.
        picture.lastColumn = int(picture.columns.size()) - 1;
        picture.rows = {
            {u"1401"_s, u"چكهاي دريافتني"_s, u"0"_s, u"1,250,000"_s, u"0"_s, u"1,250,000"_s, u"0"_s}};
        GridPrintOptions o;
        o.title1 = u"فروشگاه نمونه"_s;
        o.title2 = u"تراز آزمايشي"_s;
        o.columnLines = true;
        // The 10 and 12 point rows change only the grid's font size. The column widths stay the
        // same.
        o.fontSize = fontSize;
        GridReport report(picture, o);
        RecordingOutput out;
        out.print(report);
        // Where each title's glyphs stand: left and right edges.
        QList<QPair<double, double>> inks;
        for (const auto &c : columns) {
            const auto items = out.texts(0, c.title);
            QVERIFY2(!items.isEmpty(), qPrintable(c.title));
            const auto &item = items.first();
            // The measured title width must fit its box, or the title would be cut.
            const double width = reportTextSize(item.font, item.text).width();
            QVERIFY2(width <= item.box.width(), qPrintable(c.title + u" is cut"_s));
            // Ink runs from box.right() − width for right-aligned titles and from box.left() for
            // left-aligned ones. Any other alignment is treated as centred on the box.
            const double left = item.alignment & Qt::AlignRight  ? item.box.right() - width
                                : item.alignment & Qt::AlignLeft ? item.box.left()
                                                                 : item.box.center().x() - width / 2;
            inks.append({left, left + width});
        }
        // The grid's first column at the right: each title stands left of the one before.
        const double gap = 3 * kReportDpi / 72;
        // The columns are listed from the right, so each title's left ink edge must clear the
        // right ink edge of the next title by at least the gap.
        for (qsizetype i = 1; i < inks.size(); ++i)
            QVERIFY2(inks[i - 1].first - inks[i].second >= gap,
                     qPrintable(columns[i - 1].title + u" | "_s + columns[i].title + u": "_s +
                                QString::number(inks[i - 1].first - inks[i].second)));
        const QString file = outputFile(u"trial_balance_titles_"_s + QString::number(fontSize));
        QVERIFY(PdfOutput(file).print(report));
        // The PNG at 100 dpi is only for looking at, and its exit status is not checked.
        QProcess::execute(u"pdftoppm"_s,
                          {u"-png"_s, u"-r"_s, u"100"_s, u"-singlefile"_s, file, file.chopped(4)});
    }

    // Each form to PDF: every word it prints is a word of pdftotext's text.
    void everyWordIsFound_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("words");
        // The trial balance is searched for both kaf and yeh spellings of "کالا" and "ایرانی", and
        // for the 2,840,138 sum.
        QTest::newRow("trial balance")
            << u"grid"_s << QStringList{u"فروش"_s,  u"كالا"_s,    u"چكهاي"_s,     u"دريافتني"_s,
                                        u"کالای"_s, u"ایرانی"_s,  u"2,840,138"_s, u"امضاء"_s,
                                        u"تراز"_s,  u"آزمايشي"_s, u"بستانكار"_s,  u"1,250,000"_s};
        QTest::newRow("received cheque slip")
            << u"slip"_s
            << QStringList{u"پلاك"_s,       u"امضاي"_s,      u"مشتري"_s,  u"صندوقدار"_s, u"دريافت"_s,
                           u"گرديد."_s,     u"1403/05/20"_s, u"سررسيد"_s, u"كالاي"_s,    u"ايرانيان"_s,
                           u"12,500,000"_s, u"چک"_s,         u"شركت"_s};
        QTest::newRow("A4 invoice") << u"invoice"_s
                                    << QStringList{u"كد"_s,    u"كالا"_s,   u"پلاك"_s,   u"6260001234567"_s,
                                                   u"لايه"_s,  u"شبكه"_s,   u"قيمت"_s,   u"علي"_s,
                                                   u"رضايي"_s, u"35,000"_s, u"فروشنده"_s};
        QTest::newRow("voucher") << u"voucher"_s
                                 << QStringList{u"سند"_s,  u"حسابداري"_s, u"فروش"_s, u"كالا"_s,
                                                u"پلاك"_s, u"بلاك"_s,     u"1,500"_s};
    }
    void everyWordIsFound()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, words);
        const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
        // Without pdftotext the row is skipped rather than failed.
        if (pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils) is missing: scripts/setup installs it");
        std::unique_ptr<ReportDocument> document;
        if (form == "grid"_L1) {
            GridPrintOptions o;
            o.title1 = u"فروشگاه نمونه"_s;
            o.title2 = u"تراز آزمايشي"_s;
            o.rowLines = true;
            // sumColumns and sumTexts are strings. Here the column list "4" comes with its sum
            // text, so 2,840,138 prints in the sum row as well.
            o.sumColumns = u"4"_s;
            o.sumTexts = u"2,840,138"_s;
            document = std::make_unique<GridReport>(trialBalance(), o);
        } else if (form == "slip"_L1) {
            document = std::make_unique<PaySlipReport>(receivedChequeSlip());
        } else if (form == "invoice"_L1) {
            // The A4/roll design comes from invoiceDesign for the same kind, unscaled.
            document = std::make_unique<InvoiceReport>(InvoiceLayoutKind::A4Roll,
                                                       invoiceDesign(InvoiceLayoutKind::A4Roll), invoice());
        } else {
            VoucherPrint v;
            v.sanadNum = 17;
            v.date = u"1403/02/10"_s;
            v.userName = u"مدير"_s;
            v.rows = {{u"فروش كالا"_s, u"پلاك 12 بلاك"_s, u"1,500"_s, u"0"_s},
                      {u"صندوق"_s, u"دريافت نقدي"_s, u"0"_s, u"1,500"_s}};
            // The debit and credit totals both equal the one 1,500 amount on each side.
            v.debitTotal = v.creditTotal = u"1,500"_s;
            document = std::make_unique<VoucherReport>(u"فروشگاه نمونه"_s, QList<VoucherPrint>{v});
        }
        const QString file = outputFile(u"searchable_"_s + form);
        QVERIFY(PdfOutput(file).print(*document));
        QProcess p;
        // "-" sends pdftotext's text to standard output. The process gets 60 s and must exit with
        // 0.
        p.start(pdftotext, {file, u"-"_s});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // On failure, the message prints the whole extracted text, to show how pdftotext split the
        // word.
        for (const QString &word : std::as_const(words))
            QVERIFY2(searchFinds(text, word), qPrintable(word + u" not found in: "_s + text));
        QProcess::execute(u"pdftoppm"_s,
                          {u"-png"_s, u"-r"_s, u"80"_s, u"-singlefile"_s, file, file.chopped(4)});
    }
};

QTEST_MAIN(TestPrintedForms)
#include "tst_printedforms.moc"
