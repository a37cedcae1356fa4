/*
 * Tests the PersianKeyMap singleton, which maps keys typed in English positions to Persian
 * characters while it is in Persian mode. F12 switches modes. Password fields and widgets marked
 * with setEnglishOnly are passed through unchanged. Qt's own file and print dialogs also receive
 * paths exactly as typed, and Ctrl shortcuts keep their keys. Each case starts in English mode
 * because the mode persists across cases.
 */
#include "platform/ui/persiankeymap.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>

using korvalis::PersianKeyMap;

class TestKeyMap : public QObject
{
    Q_OBJECT
private slots:
    // The singleton keeps its mode between cases, so a Persian case would otherwise leak into the
    // next one.
    void init() { PersianKeyMap::instance()->setEnglish(); }

    void typing_data()
    {
        QTest::addColumn<bool>("persian");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("english passes through") << false << "hdvhk"
                                                << "hdvhk";
        // Each unmodified letter key is replaced by the Persian character at the same keyboard
        // position.
        QTest::newRow("letters") << true << "hdvhk" << QString::fromUtf8("ایران");
        QTest::newRow("keheh, gaf, tcheh, peh") << true << ";'],m" << QString::fromUtf8("کگچوپ");
        QTest::newRow("shift level") << true << "CH?" << QString::fromUtf8("ژآ؟");
        QTest::newRow("digits and space stay") << true << "12 30"
                                               << "12 30";
        // Shift+B inserts U+200C, the zero-width non-joiner, between the two Persian letters.
        QTest::newRow("zwnj on shift+b")
            << true << "lvBih" << QString::fromUtf16(u"\u0645\u0631\u200C\u0647\u0627");
    }
    void typing()
    {
        QFETCH(bool, persian);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        // Rows that stay false test pass-through in the English mode set by init.
        if (persian)
            PersianKeyMap::instance()->setPersian();
        QLineEdit edit;
        QTest::keyClicks(&edit, keys);
        QCOMPARE(edit.text(), expected);
    }

    void f12Toggles()
    {
        auto *map = PersianKeyMap::instance();
        QLineEdit edit;
        QVERIFY(map->isEnglish());
        // F12 switches the mode and adds no text to the edit.
        QTest::keyClick(&edit, Qt::Key_F12);
        QVERIFY(!map->isEnglish());
        QTest::keyClicks(&edit, "f");
        QTest::keyClick(&edit, Qt::Key_F12);
        QVERIFY(map->isEnglish());
        QTest::keyClicks(&edit, "f");
        // The "f" typed while Persian became U+0628, and the one typed after switching back stayed
        // "f".
        QCOMPARE(edit.text(), QString::fromUtf8("\u0628f"));
    }

    void englishOnlyFields()
    {
        PersianKeyMap::instance()->setPersian();
        QLineEdit password;
        // Password echo mode alone exempts the field, without any mark.
        password.setEchoMode(QLineEdit::Password);
        QTest::keyClicks(&password, "admin");
        QCOMPARE(password.text(), QString("admin"));

        // A mark on a container covers the edit inside it (an editable
        // combo box for the server name).
        QComboBox server;
        server.setEditable(true);
        // The mark is set on the combo box, and its child line edit inherits it.
        PersianKeyMap::setEnglishOnly(&server);
        QTest::keyClicks(server.lineEdit(), "host");
        QCOMPARE(server.currentText(), QString("host"));

        // An unmarked edit is still mapped, so the exemption applies per widget and does not
        // switch the map off.
        QLineEdit plain;
        QTest::keyClicks(&plain, "host");
        QCOMPARE(plain.text(), QString::fromUtf8("اخسف"));
    }

    // Paths typed into Qt's own dialogs arrive as typed while the map is
    // Persian: the file dialog's name field and the print dialog's output
    // file.
    void pathsInQtDialogs()
    {
        PersianKeyMap::instance()->setPersian();
        const QString path = QStringLiteral("/home/shop/out/cash.pdf");

        QFileDialog files;
        // Only Qt's own dialog has the child edit named "fileNameEdit" that is searched for below.
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setAcceptMode(QFileDialog::AcceptSave);
        files.show();
        QVERIFY(QTest::qWaitForWindowExposed(&files));
        auto *name = files.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        QTest::keyClicks(name, path);
        QCOMPARE(name->text(), path);
        files.reject();

        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The PDF output name fills the output field with a ".pdf" text, which is how the loop
        // below finds that field.
        printer.setOutputFileName(QDir::tempPath() + QStringLiteral("/korvalis-keymap.pdf"));
        QPrintDialog print(&printer);
        print.show();
        QVERIFY(QTest::qWaitForWindowExposed(&print));
        QLineEdit *output = nullptr;
        for (QLineEdit *edit : print.findChildren<QLineEdit *>()) {
            if (edit->isEnabled() && edit->isVisible() && edit->text().endsWith(QLatin1String(".pdf")))
                output = edit;
        }
        QVERIFY(output);
        output->clear();
        QTest::keyClicks(output, path);
        QCOMPARE(output->text(), path);
        print.reject();

        // Elsewhere the map still applies.
        QLineEdit plain;
        QTest::keyClicks(&plain, "host");
        QCOMPARE(plain.text(), QString::fromUtf8("اخسف"));
    }

    void shortcutsKeepTheirKeys()
    {
        PersianKeyMap::instance()->setPersian();
        QLineEdit edit;
        edit.setText("abc");
        edit.setCursorPosition(3);
        // With Ctrl held, the key stays Key_A, so select-all works instead of a Persian character
        // being inserted.
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(edit.selectedText(), QString("abc"));
    }
};

// QTEST_MAIN creates a QApplication, which the widgets and dialogs need.
QTEST_MAIN(TestKeyMap)
#include "tst_keymap.moc"
