// The quick sale window: its widget-free rules (settings under
// "Korvalis\Info", the command code, the checks of a row), then the window
// against the real server program, codes typed as a scanner sends them and
// the calls read at the client's connection.

#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/print/reportprinting.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/quicksale.h"
#include "client/trade/invoices/selform2.h"
#include "client/trade/windows.h"
#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/core/numbers.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/core/registry.h"
#include "platform/ui/persiankeymap.h"
#include "platform/ui/reportpage.h"
#include "tests/client/trade/invoicetesting.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

QString outputDir()
{
    const QString dir = QStringLiteral(TEST_OUTPUT);
    QDir().mkpath(dir);
    return dir;
}

QString pdfText(const QString &file)
{
    QProcess p;
    p.start(u"pdftotext"_s, {file, u"-"_s});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QString();
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    text.remove(QRegularExpression(u"[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]"_s));
    return text;
}

// Answers the next input boxes in turn, each with its value typed and Yes.
void answerBoxes(const QStringList &values, QPointer<TMB> previous = {})
{
    if (values.isEmpty())
        return;
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [=] {
        TMB *d = answerableBox();
        if (!d || (previous && previous == d))
            return;
        timer->stop();
        timer->deleteLater();
        answerBoxes(values.mid(1), QPointer<TMB>(d));
        edit(d)->setText(values.first());
        button(d, "Yes")->click();
    });
    timer->start();
}

} // namespace

class TstQuickSale : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    std::unique_ptr<TSelForm2> m_form;
    bool m_stockCheck = false;

    TSelForm2 &form() { return *m_form; }
    void sql(const QString &statement, const QVariantList &binds = {})
    {
        QVERIFY(m_client.sql(statement, binds));
    }
    QStringList callsOf(const QString &op)
    {
        QStringList out;
        for (const RecordedCall &c : m_client.proxy().calls(op))
            out << callText(c);
        return out;
    }
    void setSetting(const char *value, bool on)
    {
        Registry().writeBool(u"Korvalis\\Info"_s, QString::fromLatin1(value), on);
    }
    void openWindow()
    {
        m_client.proxy().clear();
        m_form = std::make_unique<TSelForm2>();
        m_form->stockCheck = [this] { return m_stockCheck; };
        m_form->resize(1100, 600);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    // A code typed and Enter, as a scanner sends them; the boxes answered.
    QStringList scan(const QString &code, const QStringList &answers = {})
    {
        QStringList shown;
        if (!answers.isEmpty())
            answer(answers, &shown);
        form().Edit3->setFocus();
        form().Edit3->setText(code);
        QTest::keyClick(form().Edit3, Qt::Key_Return);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000); }();
        return shown;
    }
    int quickRows()
    {
        return m_client.value(u"SELECT COUNT(*) FROM SelTrash WHERE FactNum = -100"_s).toInt();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1403"_s, 14030101, 14031229, &error), qPrintable(error));
        sql(u"INSERT OR IGNORE INTO StName (StorageNo, StName) VALUES (1, 'انبار مركزي')"_s);
        sql(u"INSERT OR IGNORE INTO Customers (CID, CName, MoienNo, ValidateNo, Code, CGID, Cvisible) "
            "VALUES (1, 'متفرقه', 1101, 0, '1', 0, 1)"_s);
        // Item 501 with its barcodes "111" (one a scan) and "112" (twelve),
        // 5 in stock; a service 502.
        sql(u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, Kind, MidBuy, SelPrice, "
            "CollSelPrice, MoienNo, TafziliNo, SVisible) VALUES "
            "(501, 'شامپو', 'بزرگ', 'عدد', 'عدد', 1, 1, 7000, 10000, 9000, 1502, 4, 1), "
            "(502, 'بسته بندي', 'هديه', 'عدد', 'عدد', 1, 0, 0, 3000, 3000, 5101, 9, 1), "
            "(503, 'رايگان', 'نمونه', 'عدد', 'عدد', 1, 1, 0, 0, 0, 1502, 5, 1), "
            "(504, 'شامپو ضد شوره گياهي مخصوص موهاي چرب و خشك', 'بسته خانوادگي', 'عدد', 'عدد', 1, 0, "
            "0, 2500, 2500, 1502, 6, 1)"_s);
        sql(u"INSERT INTO BarCode (BarCode, ItemID, BarDefault, NumForBarCode) VALUES "
            "('111', 501, 1, 1), ('112', 501, 0, 12), ('222', 502, 1, 1), ('504', 504, 1, 1)"_s);
        sql(u"INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (501, 1, 5)"_s);
        // The items' groups.
        sql(u"INSERT OR IGNORE INTO StGroups (TafziliNo, GroupName) VALUES (4, 'شامپو'), (5, 'نمونه'), (6, 'بهداشتي'), (9, 'خدمات')"_s);
        QVERIFY2(m_client.startServer(&error, ClientFixture::Recorded), qPrintable(error));
        QCOMPARE(m_client.login(u"ADMIN"_s, {}), 1);
        State.WorkingDate = 14030512;
        State.ActiveStorageNo = 1;
        registerTradeWindows();
    }
    void cleanupTestCase()
    {
        m_form.reset();
        Windows().releaseAll();
        m_client.stop();
    }
    void init()
    {
        m_stockCheck = false;
        for (const char *v : {"ItemNum", "CostPrice", "AskOk", "CName", "ItemName", "SDate"})
            setSetting(v, false);
        setSetting("PintFactor", true);
        setSetting("Termal", true);
    }
    void cleanup()
    {
        m_form.reset();
        sql(u"DELETE FROM SelTrash"_s);
    }

    // The scanner's road: a barcode twice makes one row of 2, the command
    // code saves the sale for the miscellaneous party and prints its
    // receipt; the next invoice number is proposed, no quick-sale row is left.
    void scannedSale()
    {
        const QString pdf = outputDir() + u"/quicksale-receipt.pdf"_s;
        QFile::remove(pdf);
        PdfOutput toPdf(pdf);
        ReportOutputSwitch toFile(&toPdf);
        openWindow();
        const int n = form().Edit2->text().toInt();
        QVERIFY(n > 0);
        scan(u"111"_s);
        scan(u"111"_s);
        QCOMPARE(callsOf(u"NewSelDetTrash"_s),
                 (QStringList{u"NewSelDetTrash(-100, 501, 1, 1, 1.0, 10000, 7000, )"_s,
                              u"NewSelDetTrash(-100, 501, 1, 2, 1.0, 10000, 7000, )"_s}));
        QCOMPARE(form().rows()->RecordCount(), 1);
        QCOMPARE(form().Edit12->text(), u"مبلغ كل: 20,000"_s);
        QCOMPARE(form().Edit9->text(), u"20,000"_s);
        ClientFixture::screenshot(m_form.get(), "selform2_scanned");

        m_client.proxy().clear();
        scan(u"6706806754"_s);
        QCOMPARE(callsOf(u"CheckInSum"_s), QStringList{u"CheckInSum()"_s});
        QCOMPARE(
            callsOf(u"NewSelFactor"_s),
            QStringList{u"NewSelFactor(-100, 1, متفرقه, 14030512, 20000, 0, 20000, 0, 0, 0, 0, 0, false, 0, "
                        ", %1)"_s.arg(n)});
        QCOMPARE(quickRows(), 0);
        QCOMPARE(m_client.value(u"SELECT TotalPrice FROM SelFactor WHERE FactNum = ?"_s, {n}).toInt(), 20000);
        QCOMPARE(form().Edit2->text(), QString::number(n + 1));
        QCOMPARE(form().Edit3->text(), QString());
        QVERIFY(QFile::exists(pdf));
        const QString text = pdfText(pdf);
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        for (const QString &part : {QString::number(n), u"2"_s, u"20000"_s, u"20,000"_s})
            QVERIFY2(text.contains(part), qPrintable(part + u" not in "_s + text));
    }

    // A barcode standing for twelve proposes 12; an item number 1.
    void quantityOfTheCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("quantity");
        QTest::newRow("barcode of 12") << u"112"_s << 12.0;
        QTest::newRow("item number") << u"501"_s << 1.0;
    }
    void quantityOfTheCode()
    {
        QFETCH(QString, code);
        QFETCH(double, quantity);
        openWindow();
        scan(code);
        QCOMPARE(m_client.value(u"SELECT ItemNum FROM SelTrash WHERE FactNum = -100"_s).toDouble(), quantity);
    }

    // An unknown code: with new items allowed the three boxes define the
    // item with the code as its barcode and the next Enter sells it; with
    // new items off, message 84.
    void unknownCode()
    {
        openWindow();
        QStringList shown = scan(u"987654"_s, {u"OK"_s});
        QCOMPARE(shown, QStringList{u"کد وارد شده معتبر نمي باشد"_s});
        QCOMPARE(quickRows(), 0);

        setSetting("ItemName", true);
        openWindow();
        QVERIFY(form().CheckBox5->isChecked());
        form().Edit3->setText(u"987654"_s);
        answerBoxes({u"صابون"_s, u"گرد"_s, u"4500"_s});
        QTest::keyClick(form().Edit3, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QCOMPARE(m_client.records(
                     u"SELECT S.ItemName, S.Model, S.SelPrice, S.Kind, S.MoienNo, B.NumForBarCode "
                     "FROM Storage S, BarCode B WHERE B.ItemID = S.ItemID AND B.BarCode = '987654'"_s),
                 (QList<QVariantList>{{u"صابون"_s, u"گرد"_s, 4500, 0, 1601, 1.0}}));
        QCOMPARE(form().Edit3->text(), u"987654"_s);
        scan(u"987654"_s);
        QCOMPARE(m_client.value(u"SELECT UnitPrice FROM SelTrash WHERE FactNum = -100"_s).toInt(), 4500);
    }

    // With the stock check on: 12 wanted of 5 is refused naming the item; a
    // service is never short; a price of 0 is refused; an empty code moves
    // on to the final amount.
    void refusedLines()
    {
        m_stockCheck = true;
        openWindow();
        QCOMPARE(scan(u"112"_s, {u"OK"_s}), QStringList{u"موجودي شامپو بزرگ كافي نيست"_s});
        scan(u"222"_s);
        QCOMPARE(quickRows(), 1);
        QCOMPARE(scan(u"503"_s, {u"OK"_s}).size(), 1);
        QCOMPARE(quickRows(), 1);
        scan(QString());
        QTRY_VERIFY(form().focusWidget() == form().Edit7);
    }

    // The final amount typed with the client's Persian key map on: its
    // comma key types the grouping comma, so "19,0000" is refused where it
    // stands (the other amounts as they were, nothing saved) and "19,000"
    // saves 19,000.
    void finalAmountTyped()
    {
        const QString pdf = outputDir() + u"/quicksale-final.pdf"_s;
        PdfOutput toPdf(pdf);
        ReportOutputSwitch toFile(&toPdf);
        openWindow();
        const int n = form().Edit2->text().toInt();
        scan(u"111"_s);
        scan(u"111"_s);
        PersianKeyMap::instance()->setPersian();
        const auto english = qScopeGuard([] { PersianKeyMap::instance()->setEnglish(); });
        const auto others = [this] {
            return QStringList{form().Edit8->text(), form().Edit9->text(), form().Edit11->text()};
        };
        const QStringList before = others();
        typeOver(form().Edit7, u"19,0000"_s);
        QCOMPARE(form().Edit7->text(), u"19,0000"_s);
        QCOMPARE(others(), before);
        m_client.proxy().clear();
        clickOn(form().BitBtn2);
        QVERIFY(!QApplication::activeModalWidget());
        QTRY_VERIFY(form().Edit7->hasFocus());
        QVERIFY(callsOf(u"NewSelFactor"_s).isEmpty());
        QCOMPARE(quickRows(), 1);

        typeOver(form().Edit7, u"19,000"_s);
        QCOMPARE(form().Edit8->text(), u"1,000"_s);
        clickOn(form().BitBtn2);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QCOMPARE(m_client.value(u"SELECT TotalPrice FROM SelFactor WHERE FactNum = ?"_s, {n}).toInt(), 19000);
    }

    // The percent keys on an editable price truncate: 1,005 +10 % is 1,105,
    // -10 % is 905.
    void pricePercent_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("price");
        QTest::newRow("+") << u"+"_s << u"1,105"_s;
        QTest::newRow("-") << u"-"_s << u"905"_s;
    }
    void pricePercent()
    {
        QFETCH(QString, key);
        QFETCH(QString, price);
        setSetting("CostPrice", true);
        openWindow();
        QVERIFY(form().Edit5->isEnabled());
        form().Edit5->setFocus();
        form().Edit5->setValue(1005);
        answerBoxes({u"10"_s});
        QTest::keyClicks(form().Edit5, key);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QCOMPARE(form().Edit5->text(), price);
    }

    // A quantity and a price typed for the line survive Enter on the code
    // box again (the same item): they are proposed only for another item,
    // or another count of its code (the box of twelve), or an empty field.
    void typedFiguresSurviveTheCode()
    {
        setSetting("ItemNum", true);
        setSetting("CostPrice", true);
        openWindow();
        QVERIFY(form().Edit4->isEnabled() && form().Edit5->isEnabled());
        const auto enterCode = [this](const QString &code) {
            typeOver(form().Edit3, code);
            QTest::keyClick(form().Edit3, Qt::Key_Return);
        };
        enterCode(u"111"_s);
        QTRY_VERIFY(form().Edit4->hasFocus());
        QCOMPARE(form().Edit5->value(), 10000);
        typeOver(form().Edit4, u"3"_s);
        typeOver(form().Edit5, u"8500"_s);
        QTest::mouseClick(form().Edit3, Qt::LeftButton);
        QTest::keyClick(form().Edit3, Qt::Key_Return);
        QTRY_VERIFY(form().Edit4->hasFocus());
        QCOMPARE(form().Edit4->value(), 3.0);
        QCOMPARE(form().Edit5->value(), 8500);
        // The box of twelve of the same item: its count, the price kept.
        enterCode(u"112"_s);
        QCOMPARE(form().Edit4->value(), 12.0);
        QCOMPARE(form().Edit5->value(), 8500);
        // Another item: its own price and count.
        enterCode(u"222"_s);
        QCOMPARE(form().Edit4->value(), 1.0);
        QCOMPARE(form().Edit5->value(), 3000);
        enterCode(u"111"_s);
        typeOver(form().Edit5, u"8500"_s);
        QTest::mouseClick(form().Edit3, Qt::LeftButton);
        QTest::keyClick(form().Edit3, Qt::Key_Return);
        QTest::mouseClick(form().BitBtn1, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(quickRows(), 1, 20000);
        QCOMPARE(m_client.records(u"SELECT ItemID, ItemNum, UnitPrice FROM SelTrash WHERE FactNum = -100"_s),
                 (QList<QVariantList>{{501, 1.0, 8500}}));
    }

    // Cash and cheques never above the final amount; a final equal to the
    // total is a surcharge of 0.
    void totals()
    {
        openWindow();
        scan(u"111"_s);
        QCOMPARE(form().Label11->text(), u"اضافه وجه:"_s);
        QCOMPARE(form().Edit8->text(), u"0"_s);
        typeOver(form().Edit9, u"6,000"_s);
        QCOMPARE(form().Edit11->text(), u"4,000"_s);
        typeOver(form().Edit10, u"9,000"_s);
        QCOMPARE(form().Edit10->value(), 4000);
        QCOMPARE(form().Edit11->text(), u"0"_s);
    }

    // Closing with rows keeps them and the numbering; cancel (Yes) empties
    // them and proposes the same number; F3 without rows shows message 3
    // and calls nothing.
    void lifecycle()
    {
        openWindow();
        const QString number = form().Edit2->text();
        scan(u"111"_s);
        scan(u"222"_s);
        form().reject();
        m_form.reset();
        openWindow();
        QCOMPARE(form().rows()->RecordCount(), 2);
        QCOMPARE(form().NextRowNum, 3);
        QStringList shown;
        answer({u"Yes"_s}, &shown);
        form().BitBtn3Click();
        QCOMPARE(shown, QStringList{u"آيا اطلاعات فاكتور جاري حذف شود؟"_s});
        QCOMPARE(quickRows(), 0);
        QCOMPARE(form().Edit2->text(), number);
        m_client.proxy().clear();
        answer({u"OK"_s}, &shown);
        QTest::keyClick(form().Edit3, Qt::Key_F3);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QCOMPARE(shown.size(), 2);
        QVERIFY(callsOf(u"NewSelFactor"_s).isEmpty());
        QVERIFY(callsOf(u"CheckInSum"_s).isEmpty());
    }

    // A posting refused by the server: message 1, the rows kept, the
    // cheque received for it dropped.
    void failedPosting()
    {
        openWindow();
        scan(u"111"_s);
        QVariantList cheque{1,        u"ملت"_s, u"P1"_s,  u"مركزي"_s, u"1"_s,
                            u"600"_s, 14030903, 14030910, QString()};
        m_client.dm().call(u"AddDependentCheckIn"_s, cheque);
        typeOver(form().Edit9, u"9,400"_s);
        typeOver(form().Edit10, u"600"_s);
        QCOMPARE(form().Edit11->text(), u"0"_s);
        sql(u"CREATE TRIGGER RefuseSale BEFORE INSERT ON SelFactor BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
        const auto dropTrigger = qScopeGuard([this] { sql(u"DROP TRIGGER RefuseSale"_s); });
        m_client.proxy().clear();
        QStringList shown;
        answer({u"OK"_s}, &shown);
        form().BitBtn2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QCOMPARE(shown, QStringList{u"امكان ثبت اطلاعات وجود ندارد"_s});
        QCOMPARE(quickRows(), 1);
        QCOMPARE(form().rows()->RecordCount(), 1);
        QCOMPARE(callsOf(u"CancelCheckInUpdates"_s), QStringList{u"CancelCheckInUpdates()"_s});
        QVariantList none;
        QCOMPARE(m_client.dm().call(u"CheckInSum"_s, none).toDouble(), 0.0);
        QCOMPARE(m_client.value(u"SELECT COUNT(*) FROM CheckIn WHERE CheckNum = 'P1'"_s).toInt(), 0);
    }

    // A name wider than its column is cut at its end on the 70 mm receipt:
    // the beginning of the name is printed, the model after it is not.
    void receiptCutsLongNames()
    {
        const QString pdf = outputDir() + u"/quicksale-longname.pdf"_s;
        QFile::remove(pdf);
        PdfOutput toPdf(pdf);
        ReportOutputSwitch toFile(&toPdf);
        openWindow();
        scan(u"504"_s);
        scan(u"6706806754"_s);
        QCOMPARE(quickRows(), 0);
        const QString text = pdfText(pdf);
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        QVERIFY2(text.contains(u"شامپو ضد شوره"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"خانوادگي"_s), qPrintable(text));
        QVERIFY2(text.contains(u"2,500"_s), qPrintable(text));
        QProcess::execute(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"150"_s, u"-singlefile"_s, pdf,
                                          outputDir() + u"/quicksale-longname"_s});
    }

    // On a home where the quick sale never stored its settings every one
    // starts at its default: nothing about them is logged.
    void freshHomeLogsNoSettings()
    {
        Registry r;
        for (const QuickSaleSetting &s : quickSaleSettings())
            for (const char16_t *name : {s.value, s.written})
                r.deleteValue(quickSaleSettingsKey(), QString::fromUtf16(name));
        QVERIFY(r.valueNames(quickSaleSettingsKey()).isEmpty());
        const auto unread = [] {
            QFile log(errorLogPath());
            if (!log.open(QIODevice::ReadOnly))
                return 0;
            return int(QString::fromUtf8(log.readAll()).count(u"cannot be read"_s));
        };
        const int before = unread();
        openWindow();
        QVERIFY(form().setting("checkBox3")->isChecked());
        QVERIFY(form().setting("CheckBox4")->isChecked());
        QVERIFY(!form().setting("PN6")->isChecked());
        QCOMPARE(unread(), before);
    }

    // The field being typed is painted; the price and the money fields show
    // their amount in words in the one hint under the field, right-aligned
    // with it; a field that is no amount hides it.
    void hintsAndColours()
    {
        setSetting("ItemNum", true);
        setSetting("CostPrice", true);
        openWindow();
        const QColor editing(255, 255, 225);
        const QColor base = QPalette().color(QPalette::Base);
        for (MoneyEdit *money : {form().Edit5, form().Edit7, form().Edit9}) {
            money->setFocus();
            QTRY_VERIFY(money->hasFocus());
            money->setText(u"1250"_s);
            QTRY_VERIFY(form().StaticText2->isVisible());
            QCOMPARE(form().StaticText2->text(), GetNum(1250));
            const QRect field(money->mapTo(m_form.get(), QPoint(0, 0)), money->size());
            QCOMPARE(form().StaticText2->geometry().right(), field.right());
            QCOMPARE(form().StaticText2->y(), field.bottom() + 1);
            QCOMPARE(money->palette().color(QPalette::Base), editing);
        }
        ClientFixture::screenshot(m_form.get(), "selform2_words");
        QCOMPARE(form().Edit5->palette().color(QPalette::Base), base);
        form().Edit4->setText(u"3"_s);
        form().Edit4->setFocus();
        QTRY_VERIFY(!form().StaticText2->isVisible());
        QCOMPARE(form().Edit4->palette().color(QPalette::Base), editing);
        QTRY_COMPARE(form().Edit4->selectedText(), u"3"_s);
        form().Edit3->setFocus();
        QTRY_COMPARE(form().Edit4->palette().color(QPalette::Base), base);
    }

    // The date takes only the characters of a date; leaving it forward
    // with an impossible date shows the date message and keeps the focus.
    void dateEntry()
    {
        setSetting("SDate", true);
        openWindow();
        QVERIFY(form().Edit1->isEnabled());
        form().Edit1->setFocus();
        form().Edit1->clear();
        QTest::keyClicks(form().Edit1, u"1403a/05-/1x2"_s);
        QCOMPARE(form().Edit1->text(), u"1403/05/12"_s);
        form().Edit1->setText(u"1403/13/40"_s);
        QStringList shown;
        answer({u"OK"_s}, &shown);
        QTest::keyClick(form().Edit1, Qt::Key_Return);
        QTRY_COMPARE(shown, QStringList{u"تاريخ را صحيح وارد نمايد"_s});
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QTRY_COMPARE(form().focusWidget(), form().Edit1);
        form().Edit1->setText(u"1403/5/20"_s);
        QTest::keyClick(form().Edit1, Qt::Key_Return);
        QTRY_VERIFY(form().focusWidget() != form().Edit1);
        QCOMPARE(form().Edit1->date(), 14030520);
    }

    // A menu item is written at once, a check box is not.
    void settingsWrite()
    {
        openWindow();
        form().setting("PN6")->trigger();
        QVERIFY(form().CheckBox1->isChecked());
        QVERIFY(Registry().readBool(u"Korvalis\\Info"_s, u"ItemNum"_s));
        form().CheckBox2->setChecked(true);
        QVERIFY(form().setting("PN7")->isChecked());
        QVERIFY(!Registry().readBool(u"Korvalis\\Info"_s, u"CostPrice"_s, false));
    }

    // "PintFactor" and "AskOk" are checked when they cannot be read, the
    // others keep their state; "ASKOK" as written is read back as "AskOk";
    // only menu items are written on their click.
    void settings()
    {
        QTemporaryDir dir;
        Registry r(dir.filePath(u"registry.ini"_s));
        QStringList checkedFirst, menu;
        for (const QuickSaleSetting &s : quickSaleSettings()) {
            if (readQuickSaleSetting(r, s, false, true))
                checkedFirst << QString::fromLatin1(s.item);
            if (s.menuItem)
                menu << QString::fromLatin1(s.item);
        }
        QCOMPARE(checkedFirst, (QStringList{u"checkBox3"_s, u"CheckBox4"_s}));
        QCOMPARE(menu,
                 (QStringList{u"PN1"_s, u"PN2"_s, u"PN3"_s, u"PN5"_s, u"PN6"_s, u"PN7"_s, u"N1"_s, u"N2"_s}));
        QVERIFY(!readQuickSaleSetting(r, *quickSaleSetting("PN6"), false));
        QVERIFY(readQuickSaleSetting(r, *quickSaleSetting("PN6"), true));

        const QuickSaleSetting &ask = *quickSaleSetting("CheckBox4");
        QVERIFY(writeQuickSaleSetting(r, ask, false));
        QCOMPARE(r.valueNames(u"Korvalis\\Info"_s), QStringList{u"ASKOK"_s});
        QVERIFY(!readQuickSaleSetting(r, ask, true, true));
        QVERIFY(writeQuickSaleSetting(r, *quickSaleSetting("PN7"), true));
        QVERIFY(readQuickSaleSetting(r, *quickSaleSetting("PN7"), false));
    }

    void codeEnter_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("quantity");
        QTest::addColumn<bool>("price");
        QTest::addColumn<int>("action");
        QTest::newRow("barcode") << u"111"_s << false << false << int(CodeEnter::RegisterRow);
        QTest::newRow("command code") << u"6706806754"_s << false << false << int(CodeEnter::Save);
        QTest::newRow("command code, quantity editable")
            << u"6706806754"_s << true << false << int(CodeEnter::MoveOn);
        QTest::newRow("command code, price editable")
            << u"6706806754"_s << false << true << int(CodeEnter::MoveOn);
        QTest::newRow("empty") << QString() << false << false << int(CodeEnter::MoveOn);
    }
    void codeEnter()
    {
        QFETCH(QString, code);
        QFETCH(bool, quantity);
        QFETCH(bool, price);
        QFETCH(int, action);
        QCOMPARE(int(codeEnterAction(code, quantity, price)), action);
    }

    void rowChecks_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("keepsStock");
        QTest::addColumn<int>("stop");
        QTest::newRow("fine") << 5 << 12.0 << qint64(10000) << true << true << int(RowStop::None);
        QTest::newRow("no item") << 0 << 0.0 << qint64(0) << true << true << int(RowStop::NoItem);
        QTest::newRow("no quantity") << 5 << 0.0 << qint64(0) << true << true << int(RowStop::NoQuantity);
        QTest::newRow("short before price")
            << 5 << 13.0 << qint64(0) << true << true << int(RowStop::ShortStock);
        QTest::newRow("service never short") << 5 << 13.0 << qint64(9) << true << false << int(RowStop::None);
        QTest::newRow("check off") << 5 << 13.0 << qint64(9) << false << true << int(RowStop::None);
        QTest::newRow("price 0") << 5 << 1.0 << qint64(0) << true << false << int(RowStop::NoPrice);
    }
    void rowChecks()
    {
        QFETCH(int, item);
        QFETCH(double, quantity);
        QFETCH(qint64, price);
        QFETCH(bool, check);
        QFETCH(bool, keepsStock);
        QFETCH(int, stop);
        QuickSaleLine l{item, quantity, price, check, keepsStock, 12.0};
        QCOMPARE(int(firstFailingRowCheck(l)), stop);
    }
};

QTEST_MAIN(TstQuickSale)
#include "tst_quicksale.moc"
