#include "common/ui/dateinput.h"
#include "common/ui/tmb.h"
#include "platform/ui/fonts.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/persiankeys.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using korvalis::TMB;
using namespace testing;

class TestTmbDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QGuiApplication::setApplicationDisplayName("Korvalis");
        korvalis::installFonts();
    }

    // Neither the close box (a close request) nor Alt+F4 ends a question;
    // only a button does.
    void closeRequestsAreRefused()
    {
        TMB owner;
        bool stillOpen = false;
        onDialog([&](TMB *d) {
            d->close();
            QTest::keyClick(d, Qt::Key_F4, Qt::AltModifier);
            stillOpen = d->isVisible();
            button(d, "No")->click();
        });
        QCOMPARE(owner.MessageBox("q", "c", true), false);
        QVERIFY(stillOpen);
    }

    // Escape does nothing until a ReadCompleteInfo has made No the cancel
    // button; from then on it presses No in every question.
    void escapePressesNoOnlyAfterReadCompleteInfo()
    {
        TMB owner;
        bool openAfterEscape = false;
        onDialog([&](TMB *d) {
            QTest::keyClick(d, Qt::Key_Escape);
            openAfterEscape = d->isVisible();
            button(d, "Yes")->click();
        });
        QCOMPARE(owner.MessageBox("q", "c", false), true);
        QVERIFY(openAfterEscape);

        QString value = "old";
        onDialog([](TMB *d) {
            QTest::keyClicks(edit(d), "new");
            QTest::keyClick(edit(d), Qt::Key_Escape);
        });
        QCOMPARE(owner.ReadCompleteInfo(value, "p", "c", "STRING"), false);
        QCOMPARE(value, QString("new"));

        onDialog([](TMB *d) { QTest::keyClick(d, Qt::Key_Escape); });
        QCOMPARE(owner.MessageBox("q", "c", true), false);
    }

    void defaultButton_data()
    {
        QTest::addColumn<bool>("defaultIsYes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void defaultButton()
    {
        QFETCH(bool, defaultIsYes);
        TMB owner;
        QString focused;
        onDialog([&](TMB *) {
            focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QCOMPARE(owner.MessageBox("q", "c", defaultIsYes), defaultIsYes);
        QCOMPARE(focused, QString(defaultIsYes ? "Yes" : "No"));
    }

    void readCompleteInfo()
    {
        TMB owner;
        QString value = "12";
        QString caption;
        QString prompt;
        bool selected = false;
        onDialog([&](TMB *d) {
            caption = d->windowTitle();
            prompt = label(d);
            selected = edit(d)->hasSelectedText(); // typing replaces the value
            QTest::keyClicks(edit(d), "abc");
            button(d, "No")->click();
        });
        QCOMPARE(owner.ReadCompleteInfo(value, "p", "cap", "string"), false);
        QCOMPARE(value, QString("abc"));
        QCOMPARE(caption, QString("cap"));
        QCOMPARE(prompt, QString("p:"));
        QVERIFY(selected);

        // Enter in the edit presses the default button Yes; a password is masked.
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        onDialog([&](TMB *d) {
            echo = edit(d)->echoMode();
            QTest::keyClicks(edit(d), "secret");
            QTest::keyClick(edit(d), Qt::Key_Return);
        });
        QCOMPARE(owner.ReadCompleteInfo(value, "p", "cap", "PASSWORD"), true);
        QCOMPARE(value, QString("secret"));
        QCOMPARE(echo, QLineEdit::Password);
    }

    void readInfo()
    {
        TMB owner;
        QString result;
        QString caption;
        bool noCancel = true;
        onDialog([&](TMB *d) {
            caption = d->windowTitle();
            noCancel =
                button(d, "Yes")->isHidden() && button(d, "No")->isHidden() && !button(d, "OK")->isHidden();
            edit(d)->insert(QString::fromUtf8("کالا"));
            QTest::keyClick(edit(d), Qt::Key_Return);
        });
        owner.ReadInfo("x", QString::fromUtf8("نام"), "STRING", result);
        QCOMPARE(result, QString::fromUtf8("کالا"));
        QCOMPARE(caption, QString::fromUtf8("لطفا نام را وارد كنيد"));
        QVERIFY(noCancel);
    }

    // A call made while a dialog is open shows its own dialog and returns
    // its own answer; the first dialog then returns the answer given to it.
    void nestedCallsAnswerForThemselves()
    {
        TMB owner;
        bool inner = false;
        onDialog([&](TMB *outer) {
            onDialog([](TMB *d) { button(d, "Yes")->click(); }, outer);
            inner = owner.MessageBox("inner", "c", false);
            button(outer, "No")->click();
        });
        QCOMPARE(owner.MessageBox("outer", "c", true), false);
        QVERIFY(inner);
    }

    void messageReplacesWaitBox()
    {
        TMB owner;
        owner.WaitMessage1(1);
        QVERIFY(owner.isVisible());
        QCOMPARE(owner.findChild<QLabel *>("Label1")->text(),
                 QString::fromUtf8("لطفا چند لحظه صبر كنيد . . . "));

        bool waitShown = true;
        bool waitDuringMessage = true;
        QString text;
        onDialog([&](TMB *d) {
            waitShown = owner.isVisible();
            text = label(d);
            owner.WaitMessage("ignored"); // a wait box never opens over a message
            waitDuringMessage = owner.isVisible();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        owner.ShowMessage("a\r\r\nb");
        QVERIFY(!waitShown);
        QVERIFY(!waitDuringMessage);
        QCOMPARE(text, QString("a\nb"));

        // The caller closes the wait box.
        owner.WaitMessage("w");
        QVERIFY(owner.isVisible());
        owner.close();
        QVERIFY(!owner.isVisible());
    }

    void calculatorBox()
    {
        TMB owner;
        QString afterFirstEnter;
        bool openAfterFirstEnter = false;
        onDialog([&](TMB *d) {
            QTest::keyClicks(edit(d), "2+3*4");
            QTest::keyClick(edit(d), Qt::Key_Return);
            afterFirstEnter = edit(d)->text();
            openAfterFirstEnter = d->isVisible();
            QTest::keyClick(edit(d), Qt::Key_Return);
        });
        QCOMPARE(owner.Calculator(), QString("20"));
        QCOMPARE(afterFirstEnter, QString("20"));
        QVERIFY(openAfterFirstEnter);
    }

    void integerBox()
    {
        TMB owner;
        QString result;
        bool marks = false;
        QString typed;
        onDialog([&](TMB *d) {
            marks = d->findChild<QToolButton *>("AddMark")->isVisible();
            QTest::keyClicks(edit(d), "1234567");
            typed = edit(d)->text();
            QTest::keyClicks(edit(d), "++-+");
            d->findChild<QToolButton *>("AddMark")->click();
            QTest::keyClick(edit(d), Qt::Key_Return);
        });
        owner.ReadInfo("0", "n", "INTEGER", result);
        QVERIFY(marks);
        QCOMPARE(typed, QString("1,234,567"));
        QCOMPARE(result, QString("1,234,570"));

        onDialog([&](TMB *d) {
            marks = d->findChild<QToolButton *>("AddMark")->isVisible();
            button(d, "OK")->click();
        });
        owner.ReadInfo("0", "n", "STRING", result);
        QVERIFY(!marks);
    }

    // A decimal figure (the percentage prompts) takes the marks a Persian
    // keyboard gives and its digits; a key it would otherwise drop, joining
    // the digits around it (a comma, a second mark, a letter), is refused
    // where the user sees it.
    void floatBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("refused");
        QTest::newRow("point") << "2.5"
                               << "2.5" << false;
        QTest::newRow("slash") << "2/5"
                               << "2.5" << false;
        QTest::newRow("Persian digits and separator")
            << QString::fromUtf16(u"\u06F2\u066B\u06F5") << "2.5" << false;
        QTest::newRow("comma") << "2,"
                               << "2" << true;
        QTest::newRow("second mark") << "2.5/"
                                     << "2.5" << true;
        QTest::newRow("letter") << "2x"
                                << "2" << true;
    }
    void floatBox()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, refused);
        QToolTip::hideText();
        TMB owner;
        QString value;
        QString text;
        bool notice = false;
        onDialog([&](TMB *d) {
            for (const QChar c : typed)
                QTest::sendKeyEvent(QTest::Click, edit(d), Qt::Key_unknown, QString(c), Qt::NoModifier);
            text = edit(d)->text();
            notice = QTest::qWaitFor([] { return QToolTip::isVisible(); }, refused ? 5000 : 200);
            QToolTip::hideText();
            button(d, "Yes")->click();
        });
        QVERIFY(owner.ReadCompleteInfo(value, "p", "c", "FLOAT"));
        QCOMPARE(text, shown);
        QCOMPARE(value, shown);
        QCOMPARE(notice, refused);
    }

    void dateBox()
    {
        TMB owner;
        QString value;
        QString typed;
        onDialog([&](TMB *d) {
            QTest::keyClicks(edit(d), "85a/5-/12");
            typed = edit(d)->text();
            button(d, "Yes")->click();
        });
        QVERIFY(owner.ReadCompleteInfo(value, "d", "c", "DATE"));
        QCOMPARE(typed, QString("85/5/12"));
        QCOMPARE(value, QString("1385/05/12"));
    }

    // With the program's Persian key map on, a date prompt (the working
    // date, a period's start) takes Persian digits as digits and refuses a
    // letter aloud: the bell, the notice under the box and its accessible
    // description, the letter not in the box.
    void dateBoxTakesPersianDigits()
    {
        const PersianKeys persian;
        TMB owner;
        QString value;
        QString typed;
        QString refusedText;
        QString description;
        bool notice = false;
        onDialog([&](TMB *d) {
            edit(d)->selectAll();
            for (const QChar c : QStringLiteral("۱۴۰۵/۰۹/۲۰"))
                QTest::sendKeyEvent(QTest::Click, edit(d), Qt::Key_unknown, QString(c), Qt::NoModifier);
            typed = edit(d)->text();
            QTest::keyClick(edit(d), 'a'); // "ش" on the Persian map
            refusedText = edit(d)->text();
            notice = QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000);
            description = edit(d)->accessibleDescription();
            QToolTip::hideText();
            button(d, "Yes")->click();
        });
        QVERIFY(owner.ReadCompleteInfo(value, "d", "c", "DATE"));
        QCOMPARE(typed, QString("1405/09/20"));
        QCOMPARE(refusedText, QString("1405/09/20"));
        QVERIFY(notice);
        QCOMPARE(description, korvalis::DateValidator::notice());
        QCOMPARE(value, QString("1405/09/20"));
    }

    // A date box refuses only what cannot be part of a date: Delete edits,
    // Tab leaves the box for its buttons, Escape presses "خير" in a
    // question (the period's new start date) and leaves the working date's
    // box open with "تاييد" reached by Tab.
    void dateBoxLetsKeysThrough()
    {
        TMB owner;
        QString value = "1403/01/01";
        QString tabbedTo;
        bool openAfterEscape = true;
        onDialog([&](TMB *d) {
            QTest::keyClick(edit(d), Qt::Key_End);
            QTest::keyClick(edit(d), Qt::Key_Left);
            QTest::keyClick(edit(d), Qt::Key_Delete);
            QTest::keyClicks(edit(d), "2");
            QTest::keyClick(edit(d), Qt::Key_Tab);
            tabbedTo = QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            openAfterEscape = d->isVisible();
            if (openAfterEscape)
                button(d, "Yes")->click();
        });
        QVERIFY(!owner.ReadCompleteInfo(value, "d", "c", "DATE"));
        QCOMPARE(tabbedTo, QString("Yes"));
        QVERIFY(!openAfterEscape);
        QCOMPARE(value, QString("1403/01/02"));

        QString result;
        onDialog([&](TMB *d) {
            QTest::keyClicks(edit(d), "1403/02/05");
            QTest::keyClick(edit(d), Qt::Key_Tab);
            tabbedTo = QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            openAfterEscape = d->isVisible();
            button(d, "OK")->click();
        });
        owner.ReadInfo("1403/01/01", "d", "DATE", result);
        QCOMPARE(tabbedTo, QString("OK"));
        QVERIFY(openAfterEscape); // no "خير" to press: the box waits for "تاييد"
        QCOMPARE(result, QString("1403/02/05"));
    }

    void boundedInput()
    {
        TMB owner;
        QString result;
        owner.ReadBoundedInfo("n", "BINT", 5, 10, 10, result);
        QCOMPARE(result, QString("10")); // no box when the bounds leave no choice

        // A figure past a bound stays as typed, refused where it stands
        // with the bounds said; the box waits for one inside them.
        QString held;
        QString description;
        onDialog([&](TMB *d) {
            edit(d)->selectAll();
            QTest::keyClicks(edit(d), "250");
            QTest::keyClick(edit(d), Qt::Key_Return);
            held = d->isVisible() ? edit(d)->text() : QString();
            description = edit(d)->accessibleDescription();
            edit(d)->selectAll();
            QTest::keyClicks(edit(d), "75");
            QTest::keyClick(edit(d), Qt::Key_Return);
        });
        owner.ReadBoundedInfo("n", "BINT", 5, 1, 100, result);
        QCOMPARE(held, QString("250"));
        QVERIFY(description.contains(QString("100")));
        QCOMPARE(result, QString("75"));
    }

    // The bounded number prompts (a font size, a count of labels): a
    // figure outside the bounds is refused visibly, Yes does not close the
    // box, and the figure typed inside them is the answer; No answers
    // nothing.
    void boundedNumberPrompt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("past the upper bound") << "20" << true;
        QTest::newRow("under the lower bound") << "3" << true;
        QTest::newRow("twenty digits") << "12345678901234567890" << true;
        QTest::newRow("Persian digits inside") << QString::fromUtf16(u"\u06F9") << false;
        QTest::newRow("a fraction") << "9.5" << true;
    }
    void boundedNumberPrompt()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        TMB owner;
        bool stayed = false;
        QString description;
        onDialog([&](TMB *d) {
            edit(d)->selectAll();
            for (const QChar c : typed)
                QTest::sendKeyEvent(QTest::Click, edit(d), Qt::Key_unknown, QString(c), Qt::NoModifier);
            button(d, "Yes")->click();
            stayed = d->isVisible();
            description = edit(d)->accessibleDescription();
            if (stayed) {
                QCOMPARE(edit(d)->text(), typed);
                edit(d)->selectAll();
                QTest::keyClicks(edit(d), "12");
                button(d, "Yes")->click();
            }
        });
        qint64 size = 10;
        QVERIFY(owner.ReadCompleteNumber(size, "size", "c", 6, 14));
        QCOMPARE(stayed, refused);
        QCOMPARE(description.contains(QString("14")), refused);
        QCOMPARE(size, refused ? 12 : 9);

        onDialog([&](TMB *d) { button(d, "No")->click(); });
        size = 10;
        QVERIFY(!owner.ReadCompleteNumber(size, "size", "c", 6, 14));
        QCOMPARE(size, 10);
    }
};

QTEST_MAIN(TestTmbDialogs)
#include "tst_tmb_dialogs.moc"
