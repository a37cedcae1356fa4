// The client's message catalogue as one table: every code shows its kind of
// box with its text (the caller's text in its place, line breaks as lines),
// caption and default answer; codes without a row show nothing.

#include "client/shell/clientcatalogue.h"
#include "common/ui/tmb.h"
#include "tests/support/dialogdriver.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace korvalis;
using namespace testing;

// Data-driven test of the message catalogue: everyCode runs once per row that everyCode_data adds,
// and the three other slots cover no caller text, a No answer, the stored line break and codes
// that have no row.
class TstClientCatalogue : public QObject
{
    Q_OBJECT

    static void row(int code, bool question, const char16_t *text, const char16_t *caption, bool defaultYes)
    {
        // Each row is named by its code, so a failing row reports the code. The values must follow
        // the column order added in everyCode_data: code, question, text, caption, defaultYes.
        QTest::newRow(qPrintable(QString::number(code)))
            << code << question << QString::fromUtf16(text) << QString::fromUtf16(caption) << defaultYes;
    }

private slots:
    void initTestCase()
    {
        // Set before any box is shown. everyCode expects this display name as the title of every
        // box that is not a question.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Korvalis"));
        // createMB here and destroyMB in cleanupTestCase bracket the whole run, so every slot
        // below shows its boxes between the two calls.
        createMB();
    }
    void cleanupTestCase() { destroyMB(); }

    // For a message row, the caption is empty and defaultYes is false, because everyCode compares
    // those two columns only for questions. Codes 55, 56 and 115 have no row here;
    // codesWithoutRowShowNothing checks them instead.
    void everyCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("question");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("defaultYes");
        // The texts are compared character for character against the shown label, so spacing and
        // punctuation in each row must match the catalogue exactly.
        row(1, false, u"امكان ثبت اطلاعات وجود ندارد", u"", false);
        row(2, false, u"كالاي مورد نظر موجود است", u"", false);
        row(3, false, u"قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد.", u"", false);
        row(4, true, u"آيا اطلاعات X ثبت شود؟", u"تاييد", true);
        row(5, false, u"طرف حساب مورد نظر موجود است", u"", false);
        row(6, false, u"كد طرف حساب به X تغيير يافت", u"", false);
        row(7, false, u"حساب مورد نظر قبلاً معرفي شده است", u"", false);
        row(8, true, u"آيا اطلاعات حساب X ثبت شود؟", u"تاييد", true);
        row(9, false, u"واحد شمارش اول ودوم يكسان مي باشد نسبت موجود اشتباه مي باشد", u"", false);
        row(10, true, u"چك مورد نظر هم اكنون موجود است. آيا ادامه مي دهيد؟", u"توجه", false);
        row(11, true, u"آيا اطلاعات ثبت شود؟", u"تاييد", true);
        row(12, false, u"موجودي X كافي نيست", u"", false);
        row(13, true, u"آيا چك شماره X فروخته شده است؟", u"تاييد", true);
        row(14, false, u"امكان فروش چك وجود ندارد", u"", false);
        row(15, true, u"آيا چك شماره X مرجوع شده است؟", u"تاييد", true);
        row(16, false, u"امكان برگشت چك وجود ندارد", u"", false);
        row(17, true, u"آيا چك انتخاب شده وصول شود؟", u"تاييد", true);
        row(18, false, u"امكان وصول چك وجود ندارد", u"", false);
        // The two spaces before X are part of the expected text. Putting in the caller's text
        // neither adds spaces nor removes them.
        row(19, false, u"امكان استفاده از  X وجود ندارد", u"", false);
        row(20, false, u"طرف حساب معرفي شده ناشناخته است", u"", false);
        // A "\n" in an expected text is how a line break reads in the shown label. noTextAndNo
        // checks the different stored form of a line break.
        row(21, true, u"كالاي مورد نظر ناشناخته است\nآيا مشخصات آنرا وارد مي كنيد؟", u"تاييد", true);
        row(22, true, u"آيا اطلاعات فاكتور جاري حذف شود؟", u"توجه", true);
        row(23, true, u"موجودي اين جنس بيش از حد مجاز است\nآيا ادامه ميدهيد؟", u"توجه", false);
        row(24, false, u"رديف مورد نظر هم اكنون موجود است", u"", false);
        row(25, true, u"آيا X انتخاب شده مرجوع شده است؟", u"توجه", true);
        row(26, false,
            u"امكان مرجوع نمودن اين چك وجود ندارد\nجهت مرجوع نمودن اين چك از منوي \"برگشت چكهاي "
            u"پرداختي\"استفاده نمائيد",
            u"", false);
        row(27, false, u"پرونده مورد نظر يافت نشد", u"", false);
        row(28, false,
            u"امكان مرجوع نمودن اين چك وجود ندارد\nجهت مرجوع نمودن اين چك از منوي \"فروش چك\"استفاده نمائيد",
            u"", false);
        // Text with a placeholder and a line break: "X" is replaced in the second line, and the
        // break still shows as "\n".
        row(29, false, u"شماره فاکتور مورد نظر هم اکنون موجود است\nشماره فاكتور به X تغيير يافت", u"", false);
        row(30, true, u"آيا سند وارد شده ثبت شود؟", u"توجه", true);
        row(31, false, u"مقادير بدهكار و بستانكار يكسان نمي باشد\nامكان ثبت سند وجود ندارد", u"", false);
        row(32, false, u"شماره حساب = X", u"", false);
        row(33, false, u"حساب كل مورد نظر موجود است", u"", false);
        row(34, false, u"تغييرات مورد نظر ثبت شد", u"", false);
        row(35, true, u"آيا كليه تغييرات انجام شده ناديده گرفته شود؟", u"توجه", false);
        row(36, true, u"آيا كليه تغييرات انجام شده ثبت شود؟", u"تاييد", true);
        row(37, false, u"امكان تغيير اطلاعات تعدادي از اجناس وجود ندارد", u"", false);
        row(38, false, u"شماره پرسنلي:  X", u"", false);
        row(39, false, u"حقوق X ماه اين كارمند پرداخت شده است", u"", false);
        row(40, true, u"آيا فيش حقوقي X حذف شود؟", u"توجه", false);
        row(41, true, u"آيا فاكتور شماره X چاپ شود؟", u"چاپ", false);
        row(42, true, u"كليه مراحل افتتاحيه طي شده است\nآيا پايان افتتاحيه ثبت شود؟", u"توجه", true);
        row(43, false, u"كلمه عبور يافت نشد", u"", false);
        row(44, false, u"نام اپراتوري مورد نظر هم اكنون موجود است", u"", false);
        row(45, false, u"كلمه هاي عبور يكسان نمي باشند", u"", false);
        row(46, false, u"سطح دسترسي مورد نظر وجود ندارد", u"", false);
        row(47, true, u"امكان برقراري ارتباط با سرويس دهنده وجود ندارد\nآيا ادامه مي دهيد؟", u"توجه", true);
        row(48, false, u"برنامه در حال استفاده از اطلاعات پشتيبان مي باشد", u"", false);
        row(49, false, u"كالاي مورد نظر هم اكنون در ليست اجناس مورد نياز وجود دارد", u"", false);
        row(50, true, u"X خود از اجناس قابل توليد است\nآيا اجناس مورد نياز آن به ليست اضافه شود؟", u"توجه",
            true);
        row(51, false, u"واحد توليد به X نياز ندارد", u"", false);
        row(52, false, u"امكان اضافه كردن X به ليست وجود ندارد", u"", false);
        row(53, false, u"X از اجناس توليدي نمي باشد", u"", false);
        row(54, false, u"موجودي مواد اوليه موجود در واحد توليد كافي نيست", u"", false);
        // The table jumps from 54 to 57. Codes 55 and 56 fall in the gap and must show nothing.
        row(57, false, u"كاربر مورد نظر هم اكنون فعال است", u"", false);
        // X stands with no spaces around it, so the caller's text is joined directly to its
        // neighbours in the label.
        row(58, true, u"آياXبه ليست انبارهاي سيستم اضافه شود؟", u"تاييد", true);
        row(59, true, u"در صورت اضافه نمودن انبار جديد امكان حذف آن وجود ندارد\nآيا ادامه مي دهيد؟", u"توجه",
            false);
        row(60, false, u"انبار مورد نظر هم اكنون موجود است", u"", false);
        row(61, false, u"مجموع برداشتهاي اين كارمند از حقوق پايه وي بيشتر خواهد شد", u"", false);
        row(62, true, u"آيا از وصول چك X منصرف شده ايد؟", u"توجه", false);
        row(63, false, u"اين عمليات را تنها وصول كننده چك مي تواند انجام دهد", u"", false);
        row(64, false, u"X در يكي از تاريخهاي ياد شده داراي مرخصي مي باشد", u"", false);
        row(65, true, u"آيا از برداشت حقوق X منصرف شده ايد؟", u"توجه", false);
        row(66, false, u"اين عمليات را تنها ثبت كننده اطلاعات ميتواند انجام دهد", u"", false);
        row(67, true, u"با ثبت اين رديف موجودي X منفي خواهد شد\nآيا ادامه ميدهيد؟", u"توجه", false);
        row(68, false, u"سايز وارد شده غيرمجاز مي باشد", u"", false);
        row(69, false, u"كد مورد نظر يافت نشد", u"", false);
        row(70, true, u"آيا رديف انتخاب شده حذف شود؟", u"توجه", false);
        row(71, true, u"آيا رديف انتخاب شده، جهت تعمير ارسال شده است؟", u"توجه", true);
        row(72, true, u"آيا رديف انتخاب شده، از تعمير بازگشته است؟", u"توجه", true);
        row(73, true, u"آيا رديف انتخاب شده، به مشتري بازگردانده شده است؟", u"توجه", true);
        row(74, false, u"ساعت خروج قبل از ساعت ورود است", u"", false);
        row(75, false, u"در ساعت مورد نظر X حضور داشته است", u"", false);
        row(76, false, u"كليه اقساط وارد شده است", u"", false);
        row(77, true, u"آيا دفترچه اقساط ثبت شود؟", u"توجه", true);
        row(78, true, u"در صورت ثبت اطلاعات امكان انصراف وجود ندارد\nآيا ادامه مي دهيد؟", u"توجه", true);
        row(79, true,
            u"در صورت دريافت اعتباري اقساط هيچگونه سندي صادر نخواهد شد\nدر اين حالت ممكن است اقساط را "
            u"قبلادريافت نموده ايد و يا در آينده دريافت خواهيد نمود\nآيا ادامه مي دهيد؟",
            u"توجه", false);
        row(80, true, u"آيا فاكتور شماره X و كليه اسناد وابسته حذف شوند؟", u"توجه", false);
        row(81, true, u"آيا كپي اطلاعات درون X ذخيره شود؟", u"تاييد", true);
        row(82, false, u"لطفا قبل از ثبت پرونده کليه اقساط را وارد نمائيد.", u"", false);
        row(83, false, u"بارکد مورد نظر هم اکنون موجود است", u"", false);
        row(84, false, u"کد وارد شده معتبر نمي باشد", u"", false);
        row(85, false, u"کد مورد نظر هم اکنون موجود است", u"", false);
        row(86, true, u"آيا رسيد X چاپ شود؟", u"تاييد", false);
        row(87, true, u"قيمت واحد وارد نشده است.\nآيا ادامه مي دهيد؟", u"توجه", false);
        row(88, true, u"در صورت اضافه نمودن تفضيلي جديد امكان حذف آن وجود ندارد\nآيا ادامه مي دهيد؟", u"توجه",
            false);
        // A question whose text starts with the placeholder: with "X" as the caller's text, the
        // label begins with that text.
        row(89, true, u"X مورد نظر يافت نشد\nآيا ادامه مي دهيد؟", u"توجه", false);
        row(90, true, u"شماره سريالها به طور کامل وارد نشده است.\nآيا خارج مي شويد؟", u"توجه", false);
        row(91, false, u"امكان انتخاب حساب كل  X وجود ندارد.", u"", false);
        row(92, true, u"آيا چك به حساب X گذاشته شود؟", u"تاييد", false);
        row(93, true, u"آياازبه حساب گذاشتن چك X منصرف شده ايد؟", u"توجه", false);
        row(94, false, u"اين عمليات را تنها به حساب گذارنده چك مي تواند انجام دهد", u"", false);
        row(95, true, u"آيا باركد X نسبت داده شود؟", u"تاييد", true);
        row(96, false, u"عمليات مورد نظر انجام شد.", u"", false);
        row(97, false, u"امكان حذف رديف مورد نظربه دليل X وجودندارد.", u"", false);
        row(98, false, u"هر دو شماره وارد شده يکسان است .", u"", false);
        row(99, false, u"رأس چک ها  X روز ميباشد.", u"", false);
        row(100, false, u"مانده درائي فوق بيشتر از هزينه وارد شده ميباشد.", u"", false);
        row(101, false, u"با ثبت اين تعداد اقساط مانده مجموع مبلغ اقساط بيشتر از مبلغ وام ميشود.", u"",
            false);
        row(102, false, u"تمامي اقساط وام مورد نظر پرداخت شده است.", u"", false);
        row(103, true, u"آيا کليه اقساط حذف شود؟", u"توجه", true);
        row(104, true, u"اطلاعات وام مورد نظر ويرايش شود؟", u"توجه", true);
        row(105, false, u"امکان حذف وام مورد نظر وجود ندارد.", u"", false);
        row(106, false, u"امکان ويرايش وام مورد نظر وجود ندارد.", u"", false);
        row(107, false, u"مجددا قسط بندي نمائيد.", u"", false);
        row(108, true, u"آيا وام X را تسويه ميکنيد.", u"توجه", false);
        row(109, false, u"قبلا تسويه شده است.", u"", false);
        row(110, false, u"به علت وجود مانده در حساب امکان حذف ظاهري وجودندارد.", u"", false);
        row(111, false, u"امکان ويرايش اطلاعات وجود ندارد،مانده هزينه استهلاک از ارزش دارائي بيشتر است.", u"",
            false);
        row(112, false, u"به دليل ثبت استهلاک امکان حذف وجود ندارد.", u"", false);
        row(113, true, u"آيا کليه رديف هاي استهلاک حذف شود؟", u"توجه", false);
        row(114, true, u"آيا فاكتور شماره X حذف شود؟", u"توجه", true);
        // The table skips 115, which codesWithoutRowShowNothing_data lists among the absent codes.
        row(116, false, u"دسترسي به انبار وجود ندارد.", u"", false);
        row(117, false, u"چک پرداخت شده وصول شده است امکان حذف سند وجود ندارد.", u"", false);
        row(118, true,
            u"در صورت غير فعال نمودن دوره جاري و فعال نمودن دوره بعد امکان بازگشت وجود ندارد.\nآيا ادامه مي "
            u"دهيد؟",
            u"اخطار", false);
        row(119, false,
            u"امکان شناسائي دوره مالي بعد وجود ندارد.\nلطفا از وجوددوره مالي جديد اطمينان حاصل کنيد.", u"",
            false);
        row(120, false, u"شماره رديف = X", u"", false);
        // Last row. Code 127, past this row, is tested as absent.
        row(121, false, u"X امکان ثبت وجود ندارد.", u"", false);
    }
    // The box shows the text with "X" as the caller's text; a message has
    // one OK button under the program's title and answers false; a question
    // has Yes and No under its caption, its default answer has the focus,
    // and Enter gives that answer.
    void everyCode()
    {
        // Fetched in the same order and with the same types as the columns added in
        // everyCode_data.
        QFETCH(int, code);
        QFETCH(bool, question);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(bool, defaultYes);
        QString shown, title, focused;
        // The flags start false. If no box appears, yesShown stays false and shown stays empty, so
        // the comparisons below fail instead of passing by accident.
        bool yesShown = false, okShown = false;
        // The callback is registered before ClientCreateError, because the box appears inside that
        // call. The callback reads the box's state and then presses Return so the call can return.
        onDialog([&](TMB *d) {
            shown = label(d);
            title = d->windowTitle();
            // The box counts as a question only when both Yes and No are visible.
            yesShown = button(d, "Yes")->isVisible() && button(d, "No")->isVisible();
            okShown = button(d, "OK")->isVisible();
            // The focused button is identified by its object name, which everyCode compares
            // against "Yes" or "No".
            focused = QApplication::focusWidget()->objectName();
            // Return goes to the focused button. The answer therefore has to equal defaultYes for
            // a question, and false for an OK box.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        // ClientMessage{code} builds the message from the plain int, so any code in the table can
        // be tried. "X" is the caller's text, which is why the expected texts contain X.
        const bool answer = ClientCreateError(ClientMessage{code}, QStringLiteral("X"));
        QCOMPARE(shown, text);
        QCOMPARE(yesShown, question);
        // A box must have either Yes/No or OK, and never both.
        QCOMPARE(okShown, !question);
        if (question) {
            QCOMPARE(title, caption);
            QCOMPARE(focused, defaultYes ? QStringLiteral("Yes") : QStringLiteral("No"));
            // Example: row 10 has defaultYes false. Focus must then be on No, and Return gives
            // false.
            QCOMPARE(answer, defaultYes);
        } else {
            // A message ignores the caption column and takes the display name set in initTestCase.
            QCOMPARE(title, QStringLiteral("Korvalis"));
            QCOMPARE(answer, false);
        }
    }

    // No caller text leaves nothing in its place; a question answered No
    // is false even where Yes is the default.
    void noTextAndNo()
    {
        QString shown;
        onDialog([&](TMB *d) {
            // Same approach as everyCode: read the label, then press Return on the focused button.
            shown = label(d);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        // No caller text is given here. Compared with row 32, the placeholder is simply dropped,
        // so the expected label ends with the space that came before X.
        ClientCreateError(ClientMessage::AccountNumber);
        QCOMPARE(shown, QStringLiteral("شماره حساب = "));
        // Clicks No directly instead of pressing Return, so the result is false whatever the
        // default answer is.
        onDialog([](TMB *d) { button(d, "No")->click(); });
        QCOMPARE(ClientCreateError(ClientMessage::SaveNamedQuestion, QStringLiteral("X")), false);
        // Stored, a line break is CR CR LF.
        QCOMPARE(clientCatalogueEntry(ClientMessage::Unbalanced)->text(QString()),
                 QStringLiteral("مقادير بدهكار و بستانكار يكسان نمي باشد\r\r\nامكان ثبت سند وجود ندارد"));
    }

    void codesWithoutRowShowNothing_data()
    {
        QTest::addColumn<int>("code");
        // 0 and -1 lie below the first row, 55, 56 and 115 are gaps inside the table, and 127 lies
        // past the last row.
        for (int code : {0, 55, 56, 115, 127, -1})
            QTest::newRow(qPrintable(QString::number(code))) << code;
    }
    void codesWithoutRowShowNothing()
    {
        QFETCH(int, code);
        // Created before the call, so any box shown during ClientCreateError is recorded.
        DialogWatch watch;
        // A code without a row still returns false; it shows nothing and does not throw.
        QCOMPARE(ClientCreateError(ClientMessage{code}, QStringLiteral("X")), false);
        QVERIFY(!watch.shown());
    }
};

// QTEST_MAIN creates the widget application that the boxes need.
QTEST_MAIN(TstClientCatalogue)
#include "tst_clientcatalogue.moc"
