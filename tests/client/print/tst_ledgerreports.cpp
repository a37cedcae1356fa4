// The ledger's printed layouts: what each band draws, page breaks with the
// page number on every page, and the PDF the printer output writes.

#include "client/print/ledgerreports.h"
#include "common/core/numbers.h"
#include "platform/ui/fonts.h"
#include "tests/support/paperpdf.h"
#include "tests/support/pdfreading.h"
#include "tests/support/screenshots.h"

#include <QFile>
#include <QPageLayout>
#include <QTest>

using namespace korvalis;
using namespace Qt::StringLiterals;

class TstLedgerReports : public QObject
{
    Q_OBJECT

    // The PDFs go into the tests' picture folder.
    static QString pdfPath(const QString &name) { return testing::screenshotPath(name); }

private slots:
    void initTestCase() { installFonts(); }

    // Thirty vouchers of two rows each must run past one page. The date's day is n % 28 + 1,
    // padded to two digits: n = 9 gives "1405/03/10" and n = 27 gives "1405/03/28", while n = 28
    // wraps back to "1405/03/01".
    void vouchers()
    {
        QList<VoucherPrint> vouchers;
        for (int n = 1; n <= 30; ++n) {
            // The fields run in order: voucher number, date, user name, rows (left empty and
            // filled just below), and then two amount strings. The fifth of these is the debit
            // total.
            VoucherPrint v{n,
                           u"1405/03/%1"_s.arg(n % 28 + 1, 2, 10, QChar(u'0')),
                           u"مدير سيستم"_s,
                           {},
                           u"1,500"_s,
                           u"1,500"_s};
            // Each voucher has one debit row and one credit row of 1,500, so the string "1,500"
            // appears both in the rows and in the totals.
            v.rows = {
                {u"صندوق"_s, u"دريافت نقدي بابت فروش"_s, u"1,500"_s, QString()},
                {u"بدهكاران و بستانكاران-علي رضايي"_s, u"دريافت نقدي بابت فروش"_s, QString(), u"1,500"_s}};
            vouchers.append(v);
        }
        VoucherReport report(u"فروشگاه نمونه"_s, vouchers);
        RecordingOutput out;
        QVERIFY(out.print(report));
        QVERIFY(out.pages.size() > 1);
        // The title and the first voucher's number are each drawn exactly once on page 0, and the
        // caption for the total amount is drawn at least once.
        QCOMPARE(out.texts(0, u"سند حسابداري"_s).size(), 1);
        QCOMPARE(out.texts(0, u"شماره سند 1"_s).size(), 1);
        QCOMPARE(out.texts(0, u"مبلغ کل:"_s).isEmpty(), false);
        // Totals stand in the columns of their amounts.
        const auto debitTitle = out.texts(0, u"بدهكار"_s).first().box;
        // first() assumes the recording holds both column titles on page 0, because the test asks
        // for them by their exact text.
        const auto creditTitle = out.texts(0, u"بستانكار"_s).first().box;
        // These are every "1,500" on page 0, in recording order. The first two must share their
        // left edges with the debit and credit titles, whichever band drew them.
        const auto totals = out.texts(0, u"1,500"_s);
        QVERIFY(totals.size() >= 4);
        QCOMPARE(totals.at(0).box.left(), debitTitle.left());
        QCOMPARE(totals.at(1).box.left(), creditTitle.left());
        // The layout is right to left, so the debit column stands to the right of the credit
        // column.
        QVERIFY(debitTitle.left() > creditTitle.left()); // right to left
        // Every page carries exactly one "page n of m" text, where n is p + 1 and m is the
        // recording's page count.
        for (int p = 0; p < out.pages.size(); ++p)
            QCOMPARE(out.texts(p, pageOfText(p + 1, int(out.pages.size()))).size(), 1);
        PdfOutput pdf(pdfPath(u"accrptform11.pdf"_s));
        QVERIFY(pdf.print(report));
        // A file larger than 1000 bytes shows that the PDF writer actually wrote pages, not just
        // an empty shell.
        QVERIFY(QFile(pdfPath(u"accrptform11.pdf"_s)).size() > 1000);
    }

    // A voucher of 40 rows on A5, Letter and an 80 mm roll: every page
    // carries the voucher's number, date and column titles and "page n of
    // m", on paper as read from the PDF and in the recording.
    void longVoucherSaysWhatItIsOnEveryPage_data()
    {
        QTest::addColumn<QPageLayout>("paper");
        // The second argument of printerPaper is the printer's least margin in millimetres. It is
        // none on A5, 6.35 on Letter, and 4 on an 80 × 297 mm roll.
        QTest::newRow("A5") << testing::printerPaper(QPageSize(QPageSize::A5), 0);
        QTest::newRow("Letter") << testing::printerPaper(QPageSize(QPageSize::Letter), 6.35);
        QTest::newRow("roll80") << testing::printerPaper(QPageSize(QSizeF(80, 297), QPageSize::Millimeter),
                                                         4);
    }
    void longVoucherSaysWhatItIsOnEveryPage()
    {
        QFETCH(QPageLayout, paper);
        // The debit and credit totals go through IntToStr1, the same formatter used for the 40 row
        // amounts below. Those amounts are 100000 + 31·r, so r = 39 gives 101209.
        VoucherPrint v{7, u"1405/03/01"_s, u"مدير سيستم"_s, {}, IntToStr1(4000), IntToStr1(4000)};
        for (int r = 0; r < 40; ++r)
            v.rows.append({u"صندوق"_s, u"دريافت بابت فروش"_s, IntToStr1(100000 + 31 * r), QString()});
        VoucherReport report(u"فروشگاه نمونه"_s, {v});
        RecordingOutput out;
        // The recording paginates against this paper, so the number of pages depends on the data
        // row.
        out.printerPage = paper;
        QVERIFY(out.print(report));
        QVERIFY(out.pages.size() > 1);
        for (int p = 0; p < out.pages.size(); ++p) {
            // Each of these texts must appear exactly once per page. If one fails, the message
            // names the page and the text.
            for (const QString &text : {u"شماره سند 7"_s, u"تاريخ 1405/03/01"_s, u"عنوان حساب"_s, u"شرح"_s,
                                        u"بدهكار"_s, u"بستانكار"_s, pageOfText(p + 1, int(out.pages.size()))})
                QVERIFY2(out.texts(p, text).size() == 1, qPrintable(u"page %1: "_s.arg(p + 1) + text));
        }
        // The recorded checks above still run when pdftotext is absent; only the PDF check is
        // skipped.
        if (!testing::havePdfReaders())
            QSKIP("pdftotext is missing");
        // The file name carries the data tag, for example voucher40_Letter.pdf, so the three
        // papers do not overwrite one another.
        const QString file = pdfPath(u"voucher40_%1.pdf"_s.arg(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(testing::printOnPaper(report, paper, file));
        const QList<testing::PdfPage> pages = testing::pdfPages(file);
        // The PDF must break into exactly as many pages as the recording did.
        QCOMPARE(int(pages.size()), int(out.pages.size()));
        for (const testing::PdfPage &page : pages) {
            QStringList words;
            for (const auto &word : page.words)
                words << word.second;
            // The voucher number and the date must each read back as a separate word on every
            // page.
            QVERIFY2(words.contains(u"7"_s) && words.contains(u"1405/03/01"_s), qPrintable(page.text));
            // Titles are matched through testing::comparable against the page's whole text, not
            // word by word.
            for (const QString &title : {u"بدهكار"_s, u"بستانكار"_s})
                QVERIFY2(page.text.contains(testing::comparable(title)), qPrintable(page.text));
            // The page count m must be a word on every page. The page index n is not checked in
            // the PDF.
            QVERIFY2(words.contains(QString::number(pages.size())), qPrintable(page.text));
        }
    }

    void chart()
    {
        // The three groups cover three shapes: a ledger with no details, a ledger with two
        // details, and a group with no ledgers at all.
        QList<ChartPrintGroup> groups{
            {u"10"_s, u"صندوق"_s, {{u"1001"_s, u"صندوق"_s, {}}}},
            {u"11"_s,
             u"بدهكاران و بستانكاران"_s,
             {{u"1101"_s, u"متفرقه"_s, {{u"علي رضايي"_s, u"1"_s}, {u"زهرا احمدي"_s, u"2"_s}}}}},
            {u"12"_s, u"هزينه ها"_s, {}}};
        ChartReport report(u"فروشگاه نمونه"_s, groups);
        RecordingOutput out;
        QVERIFY(out.print(report));
        QCOMPARE(out.pages.size(), 1);
        QCOMPARE(out.texts(0, u"عنوان حساب"_s).size(), 1);
        QCOMPARE(out.texts(0, u"شماره حساب"_s).size(), 1);
        const auto group = out.texts(0, u"بدهكاران و بستانكاران"_s).first().box;
        const auto ledger = out.texts(0, u"متفرقه"_s).first().box;
        const auto detail = out.texts(0, u"علي رضايي"_s).first().box;
        // Group, then ledger, then detail must stand each lower on the page than the one before.
        QVERIFY(group.top() < ledger.top() && ledger.top() < detail.top());
        // In a right-to-left chart, each deeper level ends further left.
        QVERIFY(group.right() > ledger.right() && ledger.right() > detail.right()); // indented leftwards
        PdfOutput pdf(pdfPath(u"accrptform41.pdf"_s));
        QVERIFY(pdf.print(report));
    }
};

// The Q_OBJECT class lives in this .cpp, so the moc file included below is what registers its
// slots with QTEST_MAIN.
QTEST_MAIN(TstLedgerReports)
#include "tst_ledgerreports.moc"
