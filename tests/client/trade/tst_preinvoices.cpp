// The pre-invoice issue window against the real server program, its calls
// read at the client's connection: the worked pre-invoice read back from the
// period file (no stock movement, a voucher reserved without rows) and its
// print, the rules of the rows (one row per item, the next row number, the
// proposed prices), the other costs, a taken number, a failed save after
// the print, starting over and closing.

#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/parts/items/selectitem.h"
#include "client/print/reportprinting.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/invoicerules.h"
#include "client/trade/invoices/preselform1.h"
#include "client/trade/windows.h"
#include "common/core/password.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/core/serverkey.h"
#include "platform/core/wire/client.h"
#include "tests/client/trade/preinvoicefixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

const QString kParty = u"كريمي"_s;
const QString kSaveQuestion = u"آيا اطلاعات ثبت شود؟"_s;

QString outputDir()
{
    const QString dir = QStringLiteral(TEST_OUTPUT);
    QDir().mkpath(dir);
    return dir;
}

// The printer as the tests see it: each report goes to a PDF file, and how
// many calls the server had been sent by then is noted.
class RecordedPrint : public ReportOutput
{
public:
    RecordedPrint(WireProxy &proxy, const QString &file) : m_proxy(proxy), m_pdf(file) {}
    bool print(ReportDocument &document) override
    {
        printedAfter << m_proxy.calls().size();
        return m_pdf.print(document);
    }
    QList<qsizetype> printedAfter;

private:
    WireProxy &m_proxy;
    PdfOutput m_pdf;
};

} // namespace

class TstPreInvoices : public QObject
{
    Q_OBJECT

    PreInvoiceFixture m_f;
    std::unique_ptr<TPreSelForm1> m_form;

    TPreSelForm1 &form() { return *m_form; }
    template <typename T> T *w(const char *name) { return testing::child<T>(m_form.get(), name); }
    TSelectItem &line() { return *w<TSelectItem>("SelectItem1"); }
    template <typename T> T *lineChild(const char *name) { return testing::child<T>(&line(), name); }
    WireProxy &proxy() { return m_f.m_client.proxy(); }
    ClientDataSet *rows() { return m_f.m_client.dm().SelDetail; }

    void openWindow()
    {
        proxy().clear();
        m_form = std::make_unique<TPreSelForm1>();
        m_form->readOptions = [] { return TInvoiceForm::Options{}; };
        m_form->resize(1000, 600);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void chooseParty(const QString &typed)
    {
        w<TDBLookupFrame1>("DBLookupFrame11")->Edit1->setText(typed);
        form().partyExit();
    }
    // The item, its model and unit, and the quantity; the price proposed
    // as entering the price field does.
    void typeLine(const QString &name, const QString &model, const QString &quantity, int unit = 0)
    {
        lineChild<TDBLookupFrame1>("DBLookupFrame12")->Edit1->setText(name);
        line().DBLookupFrame13Enter();
        lineChild<TDBLookupFrame1>("DBLookupFrame13")->Edit1->setText(model);
        line().DBLookupFrame13Panel1Exit();
        lineChild<QComboBox>("ComboBox1")->setCurrentIndex(unit);
        lineChild<QLineEdit>("Edit4")->setText(quantity);
        form().Edit5Enter();
    }
    // Registers the line with the boxes answered in turn; what they showed.
    QStringList registerLine(const QStringList &answers = {u"Yes"_s})
    {
        return answered(answers, [&] { line().BitBtn1Click(); });
    }
    void addLine(const QString &name, const QString &model, const QString &quantity, const QString &price,
                 const QString &descr = QString())
    {
        typeLine(name, model, quantity);
        lineChild<QLineEdit>("Edit5")->setText(price);
        lineChild<QLineEdit>("Edit13")->setText(descr);
        registerLine();
    }
    QStringList confirm(const QStringList &answers)
    {
        return answered(answers, [&] { form().BitBtn2Click(); });
    }
    QStringList bufferRows()
    {
        QStringList out;
        const int current = rows()->RecNo();
        const auto back = qScopeGuard([this, current] { rows()->setRecNo(current); });
        for (rows()->First(); !rows()->Eof(); rows()->Next()) {
            QStringList r;
            for (const char *f : {"RowNum", "ItemID", "ItemNum", "UnitPrice", "Descr"})
                r << rows()->FieldByName(QString::fromLatin1(f)).AsString();
            out << r.join(u' ');
        }
        return out;
    }
    // The calls that open, fill, save and close the buffer, in the order
    // sent, with "print" where each print came.
    QStringList journal(const RecordedPrint &printer)
    {
        static const QStringList kept{u"GetOtherInfo"_s, u"ClearSelFactor"_s,  u"NewSelDet"_s,
                                      u"DelSelRow"_s,    u"NewPreSelFactor"_s, u"CloseSelFactor"_s};
        const QList<RecordedCall> calls = proxy().calls();
        QStringList out;
        for (qsizetype i = 0; i <= calls.size(); ++i) {
            for (qsizetype at : printer.printedAfter) {
                if (at == i)
                    out << u"print"_s;
            }
            if (i < calls.size() && kept.contains(calls.at(i).op))
                out << callText(calls.at(i));
        }
        return out;
    }
    int lastInvoice() { return m_f.value(u"SELECT MAX(FactNum) FROM SelFactor"_s).toInt(); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.prepare(&error), qPrintable(error));
        registerTradeWindows();
    }
    void cleanupTestCase()
    {
        m_form.reset();
        Windows().releaseAll();
        m_f.m_client.stop();
    }
    void cleanup() { m_form.reset(); }

    // The road of one pre-invoice: two rows, one a service with a
    // description; printed, then saved under the proposed number with no
    // payment, stock movement or voucher rows; the window starts over.
    void issuedPreInvoice()
    {
        const QString pdf = outputDir() + u"/preinvoice-issued.pdf"_s;
        QFile::remove(pdf);
        RecordedPrint printer(proxy(), pdf);
        ReportOutputSwitch toPrinter(&printer);
        const int vouchersBefore = m_f.value(u"SELECT COUNT(*) FROM AccDetail"_s).toInt();

        openWindow();
        QCOMPARE(m_f.callsOf(u"ClearSelFactor"_s), QStringList{u"ClearSelFactor(-1)"_s});
        QCOMPARE(w<QLineEdit>("Edit2")->text(), u"36"_s);
        QCOMPARE(w<DateEdit>("Edit1")->date(), PreInvoiceFixture::kWorkingDate);
        QCOMPARE(form().OtherPercent, 0.0);
        w<DateEdit>("Edit1")->setText(u"1403/08/20"_s);
        chooseParty(kParty);
        QCOMPARE(w<QLineEdit>("Edit3")->text(), u"12,000 بدهكار"_s);

        typeLine(u"كابل"_s, u"افشان"_s, u"3"_s);
        QCOMPARE(lineChild<MoneyEdit>("Edit5")->value(), 9800);
        lineChild<QLineEdit>("Edit5")->setText(u"9,800"_s);
        QCOMPARE(registerLine(), QStringList{kSaveQuestion});
        addLine(u"حمل و نقل"_s, u"شهري"_s, u"1"_s, u"4,500"_s, u"حمل"_s);
        QCOMPARE(bufferRows(), (QStringList{u"1 230 3 9800 "_s, u"2 415 1 4500 حمل"_s}));
        QCOMPARE(form().RowsTotal, 33900);
        QCOMPARE(w<MoneyEdit>("Edit6")->text(), u"33,900"_s);
        auto *grid = w<QTableView>("DBGrid1");
        QCOMPARE(grid->model()->index(0, grid->horizontalHeader()->logicalIndex(4)).data().toString(),
                 u"29,400"_s);
        ClientFixture::screenshot(m_form.get(), "preselform1");

        QCOMPARE(confirm({u"Yes"_s}), QStringList{kSaveQuestion});
        // Printed once, after the rows and before the save; then started
        // over.
        const QString otherInfo = u"GetOtherInfo(0, 0.0, 0.0, 0, 0)"_s;
        QCOMPARE(journal(printer), (QStringList{otherInfo, u"ClearSelFactor(-1)"_s,
                                                u"NewSelDet(-1, 230, 1, 1, 3.0, 9800, 5600, )"_s,
                                                u"NewSelDet(-1, 415, 1, 2, 1.0, 4500, 0, حمل)"_s, u"print"_s,
                                                u"NewPreSelFactor(36, 37, كريمي, 14030820, 33900, 0)"_s,
                                                otherInfo, u"ClearSelFactor(-1)"_s}));

        QCOMPARE(
            m_f.rows(u"SELECT CID, CName, Date1, SanadNum, TotalPrice, OtherPrices, NaghdPrice, CheckPrice, "
                     "Nesieh, Takhfif, Pre1 FROM SelFactor WHERE FactNum = 36"_s),
            (QList<QVariantList>{{37, kParty, 14030820, 67, 33900, 0, 0, 0, 0, 0, 1}}));
        QCOMPARE(
            m_f.rows(u"SELECT RowNum, ItemID, StorageNo, ItemNum, UnitPrice, MidPrice, Descr FROM SelDet "
                     "WHERE FactNum = 36 ORDER BY RowNum"_s),
            (QList<QVariantList>{{1, 230, 1, 3.0, 9800, 5600.0, QString()},
                                 {2, 415, 1, 1.0, 4500, 0.0, u"حمل"_s}}));
        // A voucher reserved for the registration, without rows; no stock
        // movement.
        QCOMPARE(m_f.rows(u"SELECT SanadNum FROM Account WHERE SanadNum > 66"_s),
                 (QList<QVariantList>{{67}}));
        QCOMPARE(m_f.value(u"SELECT COUNT(*) FROM AccDetail"_s).toInt(), vouchersBefore);
        QCOMPARE(m_f.value(u"SELECT COUNT(*) FROM StoDet"_s).toInt(), 0);
        QCOMPARE(m_f.value(u"SELECT Num FROM StorageMojudi WHERE ItemID = 230"_s).toDouble(), 15.0);

        // Started over: the next number, nothing in the buffer.
        QCOMPARE(w<QLineEdit>("Edit2")->text(), u"37"_s);
        QCOMPARE(rows()->RecordCount(), 0);
        QCOMPARE(w<TDBLookupFrame1>("DBLookupFrame11")->Edit1->text(), QString());
        QCOMPARE(w<MoneyEdit>("Edit6")->text(), QString());

        // The print, as a picture to be looked at.
        QVERIFY(QFile::exists(pdf));
        if (QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty())
            QSKIP("pdftoppm is missing: run scripts/setup");
        QProcess render;
        render.start(u"pdftoppm"_s, {u"-r"_s, u"100"_s, u"-png"_s, u"-singlefile"_s, pdf,
                                     outputDir() + u"/preinvoice-issued"_s});
        QVERIFY(render.waitForFinished(60000));
        QCOMPARE(render.exitCode(), 0);
    }

    // One row per item: the same item again is refused (24) and the first
    // row keeps its quantity. A row goes at once on Delete; the next row
    // takes the highest number + 1, never one in use. "چاپ" only prints.
    void rowsOfTheBuffer()
    {
        openWindow();
        chooseParty(kParty);
        addLine(u"كابل"_s, u"افشان"_s, u"3"_s, u"9,800"_s);
        addLine(u"حمل و نقل"_s, u"شهري"_s, u"1"_s, u"4,500"_s);
        typeLine(u"كابل"_s, u"افشان"_s, u"2"_s);
        QCOMPARE(registerLine({u"OK"_s}), QStringList{u"رديف مورد نظر هم اكنون موجود است"_s});
        QCOMPARE(bufferRows(), (QStringList{u"1 230 3 9800 "_s, u"2 415 1 4500 "_s}));

        proxy().clear();
        auto *grid = w<QTableView>("DBGrid1");
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QCOMPARE(rows()->FieldByName(u"RowNum"_s).AsInteger(), 1);
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(m_f.callsOf(u"DelSelRow"_s), QStringList{u"DelSelRow(1)"_s});
        QCOMPARE(bufferRows(), QStringList{u"2 415 1 4500 "_s});
        QCOMPARE(form().RowsTotal, 4500);
        // Enter in the description registers the row.
        typeLine(u"كابل"_s, u"افشان"_s, u"1"_s);
        QStringList asked;
        answer({u"Yes"_s}, &asked);
        QTest::keyClick(lineChild<QLineEdit>("Edit13"), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QCOMPARE(asked, QStringList{kSaveQuestion});
        QCOMPARE(m_f.callsOf(u"NewSelDet"_s), QStringList{u"NewSelDet(-1, 230, 1, 3, 1.0, 9800, 5600, )"_s});
        QCOMPARE(w<MoneyEdit>("Edit6")->text(), u"14,300"_s);

        const QString pdf = outputDir() + u"/preinvoice-printonly.pdf"_s;
        RecordedPrint printer(proxy(), pdf);
        ReportOutputSwitch toPrinter(&printer);
        form().BitBtn7Click();
        QCOMPARE(printer.printedAfter.size(), 1);
        QVERIFY(m_f.callsOf(u"NewPreSelFactor"_s).isEmpty());
        QCOMPARE(rows()->RecordCount(), 2);

        // Starting over asks first; Yes empties the buffer.
        QStringList shown;
        answer({u"Yes"_s}, &shown);
        form().BitBtn3Click();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QCOMPARE(shown, QStringList{u"آيا اطلاعات فاكتور جاري حذف شود؟"_s});
        QCOMPARE(rows()->RecordCount(), 0);
        QCOMPARE(m_f.callsOf(u"ClearSelFactor"_s), QStringList{u"ClearSelFactor(-1)"_s});

        // Closing drops the buffer on the server.
        form().reject();
        QCOMPARE(m_f.callsOf(u"CloseSelFactor"_s), QStringList{u"CloseSelFactor()"_s});
    }

    // Entering the price proposes the retail price, or the wholesale price
    // once quantity x factor reaches MinColl (12); the row is stored in the
    // first unit at the price of one first unit.
    void proposedPrice_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<int>("unit");
        QTest::addColumn<qint64>("proposed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("3 metres, retail") << u"3"_s << 0 << qint64(9800) << u"3.0, 9800"_s;
        QTest::newRow("12 metres reach MinColl") << u"12"_s << 0 << qint64(9200) << u"12.0, 9200"_s;
        QTest::newRow("2 rolls of 6 reach it") << u"2"_s << 1 << qint64(55200) << u"12.0, 9200"_s;
        QTest::newRow("1 roll of 6, retail") << u"1"_s << 1 << qint64(58800) << u"6.0, 9800"_s;
    }
    void proposedPrice()
    {
        QFETCH(QString, quantity);
        QFETCH(int, unit);
        QFETCH(qint64, proposed);
        QFETCH(QString, stored);
        openWindow();
        chooseParty(kParty);
        typeLine(u"كابل"_s, u"افشان"_s, quantity, unit);
        QCOMPARE(lineChild<MoneyEdit>("Edit5")->value(), proposed);
        registerLine();
        QCOMPARE(m_f.callsOf(u"NewSelDet"_s),
                 QStringList{u"NewSelDet(-1, 230, 1, 1, %1, 5600, )"_s.arg(stored)});
    }

    // Entering the other costs proposes the server's percentage of the rows
    // total, the division truncating: 9 % of 1,001 is 90.
    void otherCosts()
    {
        QCOMPARE(proposedOtherCosts(1001, 9), 90);
        QCOMPARE(proposedOtherCosts(1099, 9), 98);
        m_f.setOtherPercent(9);
        openWindow();
        m_f.setOtherPercent(0);
        QCOMPARE(form().OtherPercent, 9.0);
        chooseParty(kParty);
        addLine(u"كابل"_s, u"افشان"_s, u"1"_s, u"1,001"_s);
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        w<MoneyEdit>("Edit12")->setFocus();
        QTRY_VERIFY(w<MoneyEdit>("Edit12")->hasFocus());
        QCOMPARE(w<MoneyEdit>("Edit12")->value(), 90);
        QCOMPARE(w<MoneyEdit>("Edit6")->text(), u"1,091"_s);
        typeOver(w<MoneyEdit>("Edit12"), u"1000"_s);
        QCOMPARE(w<MoneyEdit>("Edit6")->text(), u"2,001"_s);
    }

    // A number already taken (the ordinary sale 35): saved under the
    // highest number + 1, and message 29 names it; the sale is untouched.
    // A name that matches no party is kept as typed on the miscellaneous
    // party.
    void numberTaken()
    {
        openWindow();
        w<QLineEdit>("Edit2")->setText(u"35"_s);
        chooseParty(u"O'Neil"_s);
        QCOMPARE(w<QLineEdit>("Edit3")->text(), u"0 بستانكار"_s);
        addLine(u"كابل"_s, u"افشان"_s, u"1"_s, u"9,800"_s);
        const int expected = lastInvoice() + 1;
        RecordedPrint printer(proxy(), outputDir() + u"/preinvoice-taken.pdf"_s);
        ReportOutputSwitch toPrinter(&printer);
        const QStringList shown = confirm({u"Yes"_s, u"OK"_s});
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown.at(1).contains(u"شماره فاكتور به %1 تغيير يافت"_s.arg(expected)),
                 qPrintable(shown.at(1)));
        QCOMPARE(m_f.callsOf(u"NewPreSelFactor"_s),
                 QStringList{u"NewPreSelFactor(35, 1, O'Neil, 14030821, 9800, 0)"_s});
        QCOMPARE(m_f.rows(u"SELECT FactNum, CID, CName, Pre1 FROM SelFactor WHERE FactNum IN (35, ?) "
                          "ORDER BY FactNum"_s,
                          {expected}),
                 (QList<QVariantList>{{35, 37, kParty, 0}, {expected, 1, u"O'Neil"_s, 1}}));
        QCOMPARE(m_f.rows(u"SELECT COUNT(*) FROM SelDet WHERE FactNum = 35"_s), (QList<QVariantList>{{1}}));
    }

    // The number typed by keys: one that is no whole number is refused
    // where it stands before the question, nothing printed or sent (never
    // saved as the next number); Persian digits are the number.
    void numberAsTyped()
    {
        openWindow();
        chooseParty(kParty);
        addLine(u"كابل"_s, u"افشان"_s, u"1"_s, u"9,800"_s);
        auto *number = w<QLineEdit>("Edit2");
        RecordedPrint printer(proxy(), outputDir() + u"/preinvoice-typed.pdf"_s);
        ReportOutputSwitch toPrinter(&printer);
        typeOver(number, u"7/7"_s); // the slash a point, as the box shows it
        QTest::mouseClick(w<QPushButton>("BitBtn2"), Qt::LeftButton);
        QCOMPARE(number->text(), u"7.7"_s);
        QCOMPARE(number->window()->focusWidget(), number);
        QCOMPARE(number->accessibleDescription(), TMB::FigureNotice(figures::whole));
        QVERIFY(printer.printedAfter.isEmpty());
        QVERIFY(m_f.callsOf(u"NewPreSelFactor"_s).isEmpty());

        typeOver(number, u"۷۷"_s);
        QCOMPARE(number->text(), u"77"_s);
        QCOMPARE(confirm({u"Yes"_s}), QStringList{kSaveQuestion});
        QCOMPARE(m_f.rows(u"SELECT CName, Pre1 FROM SelFactor WHERE FactNum = 77"_s),
                 (QList<QVariantList>{{kParty, 1}}));
    }

    // A save the server refuses comes after the print: message 1, and the
    // rows and fields stay for another attempt, which saves them.
    void failedSave()
    {
        openWindow();
        chooseParty(kParty);
        addLine(u"كابل"_s, u"افشان"_s, u"2"_s, u"9,800"_s);
        const int number = w<QLineEdit>("Edit2")->text().toInt();
        RecordedPrint printer(proxy(), outputDir() + u"/preinvoice-failed.pdf"_s);
        ReportOutputSwitch toPrinter(&printer);
        QVERIFY(m_f.m_client.sql(
            u"CREATE TRIGGER RefuseInvoice BEFORE INSERT ON SelFactor BEGIN SELECT RAISE(ABORT, 'refused'); END"_s));
        QStringList shown = confirm({u"Yes"_s, u"OK"_s});
        QVERIFY(m_f.m_client.sql(u"DROP TRIGGER RefuseInvoice"_s));
        QCOMPARE(shown, (QStringList{kSaveQuestion, u"امكان ثبت اطلاعات وجود ندارد"_s}));
        QCOMPARE(printer.printedAfter.size(), 1);
        QCOMPARE(m_f.value(u"SELECT COUNT(*) FROM SelFactor WHERE FactNum = ?"_s, {number}).toInt(), 0);
        QCOMPARE(rows()->RecordCount(), 1);
        QCOMPARE(w<QLineEdit>("Edit2")->text(), QString::number(number));
        QCOMPARE(w<TDBLookupFrame1>("DBLookupFrame11")->Edit1->text(), kParty);

        QCOMPARE(confirm({u"Yes"_s}), QStringList{kSaveQuestion});
        QCOMPARE(m_f.rows(u"SELECT ItemNum FROM SelDet WHERE FactNum = ?"_s, {number}),
                 (QList<QVariantList>{{2.0}}));
    }

    // Before the save: a date that does not read goes back to the date; an
    // empty party asks for every detail; nothing is sent.
    void checksBeforeSaving()
    {
        openWindow();
        proxy().clear();
        w<DateEdit>("Edit1")->setText(u"1403/13/40"_s);
        QStringList shown = confirm({u"OK"_s});
        QCOMPARE(shown.size(), 1);
        w<DateEdit>("Edit1")->setText(u"1403/08/20"_s);
        shown = confirm({u"OK"_s});
        QCOMPARE(shown, QStringList{u"قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد."_s});
        QVERIFY(m_f.callsOf(u"NewPreSelFactor"_s).isEmpty());
    }

    // Opening the buffer and its rows need the pre-invoice item or the
    // transfer item (its list lives in the same buffer); saving a
    // pre-invoice needs the first.
    // Last: an allowed save saves.
    void menuRights_data()
    {
        QTest::addColumn<QString>("forbidden");
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("pre-invoice item") << u"0035"_s << QStringList{u"NewPreSelFactor"_s};
        QTest::newRow("and the transfer item")
            << u"00350032"_s
            << QStringList{u"ClearSelFactor"_s, u"NewSelDet"_s, u"DelSelRow"_s, u"NewPreSelFactor"_s};
        QTest::newRow("transfer item only") << u"0032"_s << QStringList{};
    }
    void menuRights()
    {
        QFETCH(QString, forbidden);
        QFETCH(QStringList, refused);
        WireClient other;
        loginRestricted(m_f.m_client, other, 8, u"فروش"_s, forbidden);
        if (QTest::currentTestFailed())
            return;
        const QString refusal = u"با توجه به سطح دسترسي شما،امكان دسترسي به اطلاعات خواسته شده وجود ندارد"_s;
        const QList<QPair<QString, QVariantList>> calls{
            {u"ClearSelFactor"_s, {-1}},
            {u"NewSelDet"_s, {-1, 230, 1, 1, 1.0, u"100"_s, u"0"_s, QString()}},
            {u"DelSelRow"_s, {1}},
            {u"NewPreSelFactor"_s, {0, 37, kParty, 14030820, u"0"_s, u"0"_s}},
        };
        for (auto [op, args] : calls) {
            QString message;
            try {
                other.call(op, args);
            } catch (const ServerError &e) {
                message = e.message();
            }
            QVERIFY2(refused.contains(op) ? message == refusal : message.isEmpty(),
                     qPrintable(op + u": "_s + message));
        }
    }
};

QTEST_MAIN(TstPreInvoices)
#include "tst_preinvoices.moc"
