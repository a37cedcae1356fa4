/*
 * Checks the message catalogue through TMB::CreateError, which shows a box for a message code with
 * a caller's text and returns the user's answer. Each row-driven test arms a handler from the
 * dialog driver before the call; the handler reads the open box and presses Return on its focused
 * button, so the box closes and the call returns. The code table runs 0 to 122, and the codes it
 * leaves out (107 to 109 and 120), together with codes outside that range, are expected to show no
 * box at all. The application display name set at start is the title every plain message must
 * carry.
 */
#include "common/ui/catalogue.h"
#include "common/ui/tmb.h"
#include "tests/support/dialogdriver.h"

#include <QApplication>
#include <QTest>

using korvalis::SharedMessage;
using korvalis::TMB;
using namespace testing;

class TestCatalogue : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test; non-question rows compare the box title against this exact name.
    void initTestCase() { QGuiApplication::setApplicationDisplayName("Korvalis"); }

    // Every code: a message shows OK with the application's title and
    // returns False; a question shows Yes and No with its caption, focuses
    // its default answer, and Enter returns that answer.
    void everyCode_data()
    {
        // The code passed to CreateError as a SharedMessage.
        QTest::addColumn<int>("code");
        // True when the code asks Yes or No rather than just showing OK.
        QTest::addColumn<bool>("question");
        // The title a question must show; empty for plain messages, whose title is the display
        // name instead.
        QTest::addColumn<QString>("caption");
        // Which answer a question focuses, and so the answer Return gives; meaningless when
        // question is false.
        QTest::addColumn<bool>("defaultYes");
        // Rows run from 0 through 106, then 110 through 119, then 121 and 122; each missing code
        // is a row of unknownCodesShowNothing instead.
        QTest::newRow("0") << 0 << false << QStringLiteral("") << false;
        QTest::newRow("1") << 1 << false << QStringLiteral("") << false;
        QTest::newRow("2") << 2 << false << QStringLiteral("") << false;
        QTest::newRow("3") << 3 << false << QStringLiteral("") << false;
        QTest::newRow("4") << 4 << false << QStringLiteral("") << false;
        QTest::newRow("5") << 5 << true << QStringLiteral("تاييد") << true;
        QTest::newRow("6") << 6 << false << QStringLiteral("") << false;
        QTest::newRow("7") << 7 << true << QStringLiteral("توجه") << false;
        QTest::newRow("8") << 8 << true << QStringLiteral("تاييد") << true;
        QTest::newRow("9") << 9 << true << QStringLiteral("تاييد") << true;
        QTest::newRow("10") << 10 << false << QStringLiteral("") << false;
        QTest::newRow("11") << 11 << false << QStringLiteral("") << false;
        QTest::newRow("12") << 12 << false << QStringLiteral("") << false;
        QTest::newRow("13") << 13 << false << QStringLiteral("") << false;
        QTest::newRow("14") << 14 << true << QStringLiteral("توجه") << true;
        QTest::newRow("15") << 15 << false << QStringLiteral("") << false;
        QTest::newRow("16") << 16 << false << QStringLiteral("") << false;
        QTest::newRow("17") << 17 << false << QStringLiteral("") << false;
        QTest::newRow("18") << 18 << true << QStringLiteral("توجه") << false;
        QTest::newRow("19") << 19 << true << QStringLiteral("توجه") << false;
        QTest::newRow("20") << 20 << true << QStringLiteral("توجه") << false;
        QTest::newRow("21") << 21 << true << QStringLiteral("توجه") << false;
        QTest::newRow("22") << 22 << true << QStringLiteral("توجه") << false;
        QTest::newRow("23") << 23 << false << QStringLiteral("") << false;
        QTest::newRow("24") << 24 << true << QStringLiteral("توجه") << false;
        QTest::newRow("25") << 25 << false << QStringLiteral("") << false;
        QTest::newRow("26") << 26 << true << QStringLiteral("توجه") << true;
        QTest::newRow("27") << 27 << false << QStringLiteral("") << false;
        QTest::newRow("28") << 28 << true << QStringLiteral("توجه") << false;
        QTest::newRow("29") << 29 << false << QStringLiteral("") << false;
        QTest::newRow("30") << 30 << true << QStringLiteral("توجه") << false;
        QTest::newRow("31") << 31 << false << QStringLiteral("") << false;
        QTest::newRow("32") << 32 << false << QStringLiteral("") << false;
        QTest::newRow("33") << 33 << false << QStringLiteral("") << false;
        QTest::newRow("34") << 34 << false << QStringLiteral("") << false;
        QTest::newRow("35") << 35 << false << QStringLiteral("") << false;
        QTest::newRow("36") << 36 << true << QStringLiteral("توجه") << false;
        QTest::newRow("37") << 37 << false << QStringLiteral("") << false;
        QTest::newRow("38") << 38 << true << QStringLiteral("توجه") << false;
        QTest::newRow("39") << 39 << true << QStringLiteral("توجه") << false;
        QTest::newRow("40") << 40 << true << QStringLiteral("توجه") << false;
        QTest::newRow("41") << 41 << false << QStringLiteral("") << false;
        QTest::newRow("42") << 42 << true << QStringLiteral("توجه") << true;
        QTest::newRow("43") << 43 << true << QStringLiteral("توجه") << true;
        QTest::newRow("44") << 44 << false << QStringLiteral("") << false;
        QTest::newRow("45") << 45 << true << QStringLiteral("توجه") << true;
        QTest::newRow("46") << 46 << true << QStringLiteral("توجه") << false;
        QTest::newRow("47") << 47 << true << QStringLiteral("توجه") << false;
        QTest::newRow("48") << 48 << false << QStringLiteral("") << false;
        QTest::newRow("49") << 49 << false << QStringLiteral("") << false;
        QTest::newRow("50") << 50 << false << QStringLiteral("") << false;
        QTest::newRow("51") << 51 << true << QStringLiteral("تاييد") << false;
        QTest::newRow("52") << 52 << false << QStringLiteral("") << false;
        QTest::newRow("53") << 53 << false << QStringLiteral("") << false;
        QTest::newRow("54") << 54 << false << QStringLiteral("") << false;
        QTest::newRow("55") << 55 << false << QStringLiteral("") << false;
        QTest::newRow("56") << 56 << false << QStringLiteral("") << false;
        QTest::newRow("57") << 57 << false << QStringLiteral("") << false;
        QTest::newRow("58") << 58 << true << QStringLiteral("تاييد") << false;
        QTest::newRow("59") << 59 << false << QStringLiteral("") << false;
        QTest::newRow("60") << 60 << true << QStringLiteral("تاييد") << false;
        QTest::newRow("61") << 61 << true << QStringLiteral("تاييد") << false;
        QTest::newRow("62") << 62 << false << QStringLiteral("") << false;
        QTest::newRow("63") << 63 << false << QStringLiteral("") << false;
        QTest::newRow("64") << 64 << false << QStringLiteral("") << false;
        QTest::newRow("65") << 65 << true << QStringLiteral("تاييد") << false;
        QTest::newRow("66") << 66 << true << QStringLiteral("توجه") << false;
        QTest::newRow("67") << 67 << true << QStringLiteral("تاييد") << false;
        QTest::newRow("68") << 68 << false << QStringLiteral("") << false;
        QTest::newRow("69") << 69 << false << QStringLiteral("") << false;
        QTest::newRow("70") << 70 << false << QStringLiteral("") << false;
        QTest::newRow("71") << 71 << false << QStringLiteral("") << false;
        QTest::newRow("72") << 72 << false << QStringLiteral("") << false;
        QTest::newRow("73") << 73 << false << QStringLiteral("") << false;
        QTest::newRow("74") << 74 << false << QStringLiteral("") << false;
        QTest::newRow("75") << 75 << false << QStringLiteral("") << false;
        QTest::newRow("76") << 76 << true << QStringLiteral("توجه") << false;
        QTest::newRow("77") << 77 << true << QStringLiteral("اخطار") << false;
        QTest::newRow("78") << 78 << true << QStringLiteral("تاييد") << false;
        QTest::newRow("79") << 79 << true << QStringLiteral("تاييد") << false;
        QTest::newRow("80") << 80 << true << QStringLiteral("تاييد") << false;
        QTest::newRow("81") << 81 << false << QStringLiteral("") << false;
        QTest::newRow("82") << 82 << true << QStringLiteral("تاييد") << true;
        QTest::newRow("83") << 83 << false << QStringLiteral("") << false;
        QTest::newRow("84") << 84 << false << QStringLiteral("") << false;
        QTest::newRow("85") << 85 << true << QStringLiteral("توجه") << false;
        QTest::newRow("86") << 86 << true << QStringLiteral("تاييد") << false;
        QTest::newRow("87") << 87 << true << QStringLiteral("تاييد") << false;
        QTest::newRow("88") << 88 << true << QStringLiteral("تاييد") << false;
        QTest::newRow("89") << 89 << false << QStringLiteral("") << false;
        QTest::newRow("90") << 90 << false << QStringLiteral("") << false;
        QTest::newRow("91") << 91 << false << QStringLiteral("") << false;
        QTest::newRow("92") << 92 << false << QStringLiteral("") << false;
        QTest::newRow("93") << 93 << false << QStringLiteral("") << false;
        QTest::newRow("94") << 94 << true << QStringLiteral("تاييد") << true;
        QTest::newRow("95") << 95 << false << QStringLiteral("") << false;
        QTest::newRow("96") << 96 << true << QStringLiteral("تاييد") << true;
        QTest::newRow("97") << 97 << true << QStringLiteral("تاييد") << true;
        QTest::newRow("98") << 98 << true << QStringLiteral("توجه") << false;
        QTest::newRow("99") << 99 << false << QStringLiteral("") << false;
        QTest::newRow("100") << 100 << false << QStringLiteral("") << false;
        QTest::newRow("101") << 101 << false << QStringLiteral("") << false;
        QTest::newRow("102") << 102 << false << QStringLiteral("") << false;
        QTest::newRow("103") << 103 << false << QStringLiteral("") << false;
        QTest::newRow("104") << 104 << false << QStringLiteral("") << false;
        // First question row: a question with its caption, focusing Yes, so Enter returns true.
        QTest::newRow("105") << 105 << false << QStringLiteral("") << false;
        QTest::newRow("106") << 106 << true << QStringLiteral("توجه") << false;
        // The rows jump from 106 to 110 here, since 107 to 109 are unknown codes.
        QTest::newRow("110") << 110 << true << QStringLiteral("توجه") << false;
        QTest::newRow("111") << 111 << true << QStringLiteral("توجه") << false;
        QTest::newRow("112") << 112 << true << QStringLiteral("توجه") << false;
        QTest::newRow("113") << 113 << true << QStringLiteral("توجه") << false;
        QTest::newRow("114") << 114 << true << QStringLiteral("تاييد") << false;
        QTest::newRow("115") << 115 << false << QStringLiteral("") << false;
        QTest::newRow("116") << 116 << false << QStringLiteral("") << false;
        QTest::newRow("117") << 117 << true << QStringLiteral("توجه") << false;
        QTest::newRow("118") << 118 << false << QStringLiteral("") << false;
        // The rows jump from 119 to 121 here, since 120 is an unknown code.
        QTest::newRow("119") << 119 << true << QStringLiteral("توجه") << true;
        QTest::newRow("121") << 121 << false << QStringLiteral("") << false;
        QTest::newRow("122") << 122 << false << QStringLiteral("") << false;
    }
    void everyCode()
    {
        QFETCH(int, code);
        QFETCH(bool, question);
        QFETCH(QString, caption);
        QFETCH(bool, defaultYes);
        // A fresh owner per row, so no state carries over from one code to the next.
        TMB owner;
        QString shownCaption;
        QString focused;
        bool yesShown = false;
        bool okShown = false;
        // The handler is armed before CreateError because CreateError returns only after the box
        // has closed; these reads happen while the box is still open.
        onDialog([&](TMB *d) {
            shownCaption = d->windowTitle();
            // Compared by object name, so the buttons are expected to be named "OK", "Yes" and
            // "No"; with no focus widget this stays empty and the focus check fails.
            focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            // Both Yes and No must be visible for a question to count as shown; a box with only
            // one of them fails the check.
            yesShown = button(d, "Yes")->isVisible() && button(d, "No")->isVisible();
            okShown = button(d, "OK")->isVisible();
            // Return acts on whatever holds focus, so the returned answer also proves that the
            // focused button is the default one.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        // "T" stands in as the text because only the box's buttons, title and focus are checked
        // here.
        const bool answer = owner.CreateError(SharedMessage{code}, "T");
        QCOMPARE(yesShown, question);
        QCOMPARE(okShown, !question);
        QCOMPARE(shownCaption, question ? caption : QString("Korvalis"));
        // For example, code 7 is a question with defaultYes false, so focus must be on "No"; code
        // 0 is a message, so focus must be on "OK".
        QCOMPARE(focused, QString(!question ? "OK" : defaultYes ? "Yes" : "No"));
        // True only for questions whose default is Yes; Return on No, or on OK for a message,
        // returns false.
        QCOMPARE(answer, question && defaultYes);
    }

    void texts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // With code 0, the shown label equals the text exactly, empty included.
        QTest::newRow("0 empty") << 0 << ""
                                 << "";
        QTest::newRow("0 text") << 0 << "abc"
                                << "abc";
        // The expected string has two blanks before X and a trailing blank, so the text goes into
        // its slot in the template without trimming there.
        QTest::newRow("2 two blanks") << 2 << "X" << QString::fromUtf8("لطفا  X را وارد نماييد. ");
        // The text "X " comes first with its own trailing blank, followed directly by the
        // template.
        QTest::newRow("5 text first") << 5 << "X " << QString::fromUtf8("X آيا اطلاعات ثبت شود؟");
        // The text " X " carries its own blanks, yet the expected label has a single blank on each
        // side of X and breaks the line with \n.
        QTest::newRow("16 line break")
            << 16 << " X " << QString::fromUtf8("اين سند X مي باشد.\nامكان اعمال تغييرات وجود ندارد.");
        // An empty text yields the template alone, with no blank or gap where the text would go.
        QTest::newRow("62 no text") << 62 << "" << QString::fromUtf8("عمليات با موفقيت انجام شد.");
        // Here the text is wrapped in double quotes, and a line break follows.
        QTest::newRow("118 quotes") << 118 << "X"
                                    << QString::fromUtf8(
                                           "کد مورد نظر متعلق است به \"X\"\nامکان استفاده مجدد از آن "
                                           "وجود ندارد.");
    }
    void texts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        TMB owner;
        QString label;
        onDialog([&](TMB *d) {
            // The label is read while the box is open, since the box is closed once Return is
            // pressed.
            label = testing::label(d);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        owner.CreateError(SharedMessage{code}, text);
        QCOMPARE(label, shown);
    }

    // The stored text keeps the line break as CR CR LF.
    void storedLineBreak()
    {
        // Reads the entry straight from the catalogue without showing a box, so the stored text is
        // seen before any display step.
        const korvalis::CatalogueEntry *entry = korvalis::catalogueEntry(SharedMessage::ReplaceFileQuestion);
        QVERIFY(entry);
        // Asked with an empty text, the entry gives back its stored wording; the break between the
        // two sentences is CR CR LF.
        QCOMPARE(entry->text(""),
                 QString::fromUtf8("فايل مورد نظر هم اکنون موجود است.\r\r\nآيا جايگزين شود؟"));
    }

    void unknownCodesShowNothing_data()
    {
        QTest::addColumn<int>("code");
        // -1 and 1000 lie outside the table, and 107, 108, 109, 120 and 123 are codes the table
        // skips or ends before.
        for (int code : {-1, 107, 108, 109, 120, 123, 1000})
            QTest::newRow(qPrintable(QString::number(code))) << code;
    }
    void unknownCodesShowNothing()
    {
        QFETCH(int, code);
        TMB owner;
        // The watch is created before the call so that any box the call might open would be
        // recorded.
        DialogWatch watch;
        // An unknown code returns false without blocking, since no box is opened that would need
        // an answer.
        QCOMPARE(owner.CreateError(SharedMessage{code}, "T"), false);
        QVERIFY(!watch.shown());
    }
};

// QTEST_MAIN builds the QApplication the boxes need and runs each slot in turn, initTestCase
// first.
QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
