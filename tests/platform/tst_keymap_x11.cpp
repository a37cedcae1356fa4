// Paths typed into Qt's own file and print dialogs as on a desktop: an X
// display with a window manager (openbox, started here), keys sent by the X
// server (xdotool) while the Persian key map is on, and the dialog's path
// completer showing its list (a window of its own that takes the keys first)
// under the field. The path arrives as typed.

#include "platform/ui/persiankeymap.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using korvalis::PersianKeyMap;
using namespace Qt::StringLiterals;

namespace {

// Runs xdotool on the focused X window, the event loop running meanwhile
// (the keys reach this program while xdotool sends them).
bool xdotool(const QStringList &args)
{
    QProcess p;
    p.start(u"xdotool"_s, args);
    QDeadlineTimer deadline(30000);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    return p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Types `text` as the keyboard does.
bool xtype(const QString &text)
{
    return xdotool({u"type"_s, u"--delay"_s, u"40"_s, u"--"_s, text});
}

} // namespace

class TstKeyMapX11 : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_windowManager;

    // Types the folder of the test's files into `edit` until its completer's
    // list shows the files, then the rest of `name` with the list open; the
    // edit holds the whole path as typed.
    void typePath(QLineEdit *edit, const QString &name)
    {
        QCompleter *completer = edit->completer();
        QVERIFY2(completer, "the field completes paths");
        const QString folder = QDir(m_dir.path()).filePath(u"out/"_s);
        edit->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        QVERIFY(xtype(folder));
        // The folder's files are read in the background: until the list
        // shows them, the last "/" is typed again.
        QDeadlineTimer deadline(20000);
        while (!completer->popup()->isVisible() && !deadline.hasExpired()) {
            QTest::qWait(200);
            if (!completer->popup()->isVisible())
                QVERIFY(xdotool({u"key"_s, u"BackSpace"_s, u"slash"_s}));
        }
        QVERIFY2(completer->popup()->isVisible(),
                 qPrintable(u"the completer's list never showed; the field reads "_s + edit->text()));
        QVERIFY(xtype(name));
        QTRY_COMPARE(edit->text(), folder + name);
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display: run through tests/support/on-x-display");
        for (const char *program : {"xdotool", "openbox"})
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(program)).isEmpty(),
                     qPrintable(QLatin1String(program) + u" is missing: run scripts/setup"_s));
        // The window manager, as on a desktop; it says when it is up.
        const QString up = m_dir.filePath(u"window-manager-up"_s);
        m_windowManager.start(u"openbox"_s, {u"--sm-disable"_s, u"--startup"_s, u"touch "_s + up});
        QVERIFY2(m_windowManager.waitForStarted(), "openbox does not start");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(up), 20000);
        // The files the completer offers.
        QVERIFY(QDir(m_dir.path()).mkpath(u"out"_s));
        for (const char *file : {"out1.pdf", "out2.pdf", "report.pdf"}) {
            QFile f(QDir(m_dir.path()).filePath(u"out/"_s + QLatin1String(file)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }

    void cleanupTestCase()
    {
        m_windowManager.terminate();
        m_windowManager.waitForFinished(5000);
    }

    void init() { PersianKeyMap::instance()->setPersian(); }

    // The file dialog's name field.
    void fileDialogName()
    {
        QFileDialog files;
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setAcceptMode(QFileDialog::AcceptSave);
        files.setDirectory(m_dir.path());
        files.show();
        files.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&files));
        auto *name = files.findChild<QLineEdit *>(u"fileNameEdit"_s);
        QVERIFY(name);
        name->clear();
        typePath(name, u"out1.pdf"_s);
        files.reject();
    }

    // The print dialog's output file.
    void printDialogOutputFile()
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dir.filePath(u"first.pdf"_s));
        QPrintDialog print(&printer);
        print.show();
        print.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&print));
        QLineEdit *output = nullptr;
        for (QLineEdit *edit : print.findChildren<QLineEdit *>())
            if (edit->isEnabled() && edit->isVisible() && edit->text().endsWith(u".pdf"_s))
                output = edit;
        QVERIFY2(output, "no output file field");
        output->clear();
        typePath(output, u"out2.pdf"_s);
        print.reject();
    }

    // Elsewhere the map still applies to the keys the X server sends.
    void otherFieldsStayPersian()
    {
        QWidget window;
        auto *edit = new QLineEdit(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QVERIFY(xtype(u"hdvhk"_s));
        QTRY_COMPARE(edit->text(), QString::fromUtf8("ایران"));
    }
};

QTEST_MAIN(TstKeyMapX11)
#include "tst_keymap_x11.moc"
