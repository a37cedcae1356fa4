#include "common/ui/tmb.h"

#include <QApplication>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>

using korvalis::TMB;

class TestTypedInput : public QObject
{
    Q_OBJECT
private slots:
    // An amount edit with SetNum as its change event.
    void amountTyping()
    {
        QLineEdit edit;
        connect(&edit, &QLineEdit::textChanged, [&edit] { TMB::SetNum(&edit); });
        QTest::keyClicks(&edit, "1234567");
        QCOMPARE(edit.text(), QString("1,234,567"));
        QCOMPARE(edit.cursorPosition(), 9);
        QTest::keyClicks(&edit, "%");
        QCOMPARE(edit.text(), QString("1,234,567%"));

        // The caret keeps its distance from the end.
        edit.setText("1,234");
        edit.setCursorPosition(1);
        QTest::keyClicks(&edit, "9");
        QCOMPARE(edit.text(), QString("19,234"));
        QCOMPARE(edit.cursorPosition(), 2);

        // Deleting everything leaves "0", selected, so the next digit replaces it.
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), QString("0"));
        QCOMPARE(edit.selectedText(), QString("0"));
        QTest::keyClicks(&edit, "7");
        QCOMPARE(edit.text(), QString("7"));

        // A digit beyond what an amount holds is taken back, not turned into 0.
        edit.setText("9223372036854775807");
        edit.setCursorPosition(int(edit.text().size()));
        QTest::keyClicks(&edit, "1");
        QCOMPARE(edit.text(), QString("9,223,372,036,854,775,807"));
    }

    void checkFloat_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("second point dropped") << "1.2.3"
                                              << "1.23";
        QTest::newRow("lone minus") << "-"
                                    << "0";
        QTest::newRow("empty") << ""
                               << "0";
        QTest::newRow("letters dropped") << "-1a2,5"
                                         << "-125";
        QTest::newRow("inner minus dropped") << "1-2"
                                             << "12";
        QTest::newRow("leading point") << ".5"
                                       << ".5";
    }
    void checkFloat()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLineEdit edit(typed);
        TMB::CheckFloat(&edit);
        QCOMPARE(edit.text(), shown);
        if (shown == "0")
            QCOMPARE(edit.selectedText(), QString("0"));
    }

    void checkFloatPlus_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("operators stay") << "2+3*4/5-1"
                                        << "2+3*4/5-1";
        QTest::newRow("one point per number") << "1.2.3+4.5.6"
                                              << "1.23+4.56";
        QTest::newRow("letters dropped") << "1a+b2"
                                         << "1+2";
        QTest::newRow("lone minus") << "-"
                                    << "0";
        QTest::newRow("empty") << ""
                               << "0";
    }
    void checkFloatPlus()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLineEdit edit(typed);
        TMB::CheckFloatPlus(&edit);
        QCOMPARE(edit.text(), shown);
    }

    void computeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("result");
        QTest::newRow("left to right") << "2+3*4" << true << "20";
        QTest::newRow("leading minus") << "-5" << true << "-5";
        QTest::newRow("divide by zero counts as one") << "10/0" << true << "10";
        QTest::newRow("missing operand of product") << "5*" << true << "5";
        QTest::newRow("missing operand of sum") << "5+" << true << "5";
        QTest::newRow("empty first factor") << "*3" << true << "0";
        QTest::newRow("decimals") << "1.5*3-0.5" << true << "4";
        QTest::newRow("plain number unchanged") << "20" << true << "20";
        QTest::newRow("lone point") << ".+1" << false << ".+1";
    }
    void computeText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, result);
        QLineEdit edit(text);
        QCOMPARE(TMB::ComputeText(&edit), ok);
        QCOMPARE(edit.text(), result);
    }

    void dateChar_data()
    {
        QTest::addColumn<QChar>("key");
        QTest::addColumn<bool>("kept");
        QTest::newRow("digit") << QChar('7') << true;
        QTest::newRow("slash") << QChar('/') << true;
        QTest::newRow("colon") << QChar(':') << true;
        QTest::newRow("backspace") << QChar(8) << true;
        QTest::newRow("tab") << QChar('\t') << true;
        QTest::newRow("escape") << QChar(0x1B) << true;
        QTest::newRow("enter") << QChar('\r') << true;
        QTest::newRow("delete") << QChar(0x7F) << true;
        QTest::newRow("letter") << QChar('a') << false;
        QTest::newRow("minus") << QChar('-') << false;
        QTest::newRow("persian digit") << QChar(0x06F1) << false;
    }
    void dateChar()
    {
        QFETCH(QChar, key);
        QFETCH(bool, kept);
        QChar k = key;
        TMB::DateChar(nullptr, k);
        QCOMPARE(k, kept ? key : QChar());
    }

    void editComplete_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("selected");
        QTest::newRow("prefix completed") << "Teh" << 3 << int(Qt::Key_H) << "Name"
                                          << "Tehran"
                                          << "ran";
        QTest::newRow("field name in any case") << "Teh" << 3 << int(Qt::Key_H) << "NAME"
                                                << "Tehran"
                                                << "ran";
        QTest::newRow("caret inside the text") << "Teh" << 1 << int(Qt::Key_H) << "Name"
                                               << "Teh"
                                               << "";
        QTest::newRow("not a prefix") << "Tx" << 2 << int(Qt::Key_X) << "Name"
                                      << "Tx"
                                      << "";
        QTest::newRow("backspace") << "Teh" << 3 << int(Qt::Key_Backspace) << "Name"
                                   << "Teh"
                                   << "";
        QTest::newRow("unknown field") << "Teh" << 3 << int(Qt::Key_H) << "City"
                                       << "Teh"
                                       << "";
    }
    void editComplete()
    {
        QFETCH(QString, typed);
        QFETCH(int, caret);
        QFETCH(int, key);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QFETCH(QString, selected);
        QStandardItemModel dataset(2, 1);
        dataset.setHorizontalHeaderLabels({"Name"});
        dataset.setItem(0, 0, new QStandardItem("Shiraz"));
        dataset.setItem(1, 0, new QStandardItem("Tehran"));

        QWidget window;
        QLineEdit edit(&window);
        window.show();
        QApplication::setActiveWindow(&window);
        edit.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(edit.hasFocus());
        edit.setText(typed);
        edit.setCursorPosition(caret);
        TMB::EditComplete(&edit, key, field, &dataset, 1);
        QCOMPARE(edit.text(), shown);
        QCOMPARE(edit.selectedText(), selected);
        if (!selected.isEmpty())
            QCOMPARE(edit.cursorPosition(), caret);
    }

    void characterClasses()
    {
        QVERIFY(TMB::Isnumber('0') && TMB::Isnumber('9') && !TMB::Isnumber('a'));
        QVERIFY(TMB::IsAlnum('z') && TMB::IsAlnum('5') && !TMB::IsAlnum(QChar(0x0628)));
        QVERIFY(TMB::IsAlpha('Q'));
        QVERIFY(TMB::IsAlpha(QChar(0x0628))); // beh
        QVERIFY(!TMB::IsAlpha('7'));
    }

    void setENum_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("grouped") << "1234.5"
                                 << "1,234.5";
        QTest::newRow("point being typed") << "1234."
                                           << "1234.";
        QTest::newRow("zero after the point being typed") << "1234.50"
                                                          << "1234.50";
        QTest::newRow("empty") << ""
                               << "";
    }
    void setENum()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLineEdit edit(typed);
        TMB::SetENum(&edit);
        QCOMPARE(edit.text(), shown);
    }
};

QTEST_MAIN(TestTypedInput)
#include "tst_typedinput.moc"
