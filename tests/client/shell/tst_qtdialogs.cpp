// Qt's own dialogs as the client shows them, read through the accessibility
// tree as a screen reader reads them: with Qt's translation loaded as the
// program loads it, their buttons, labels, choices and tabs are Persian. The
// file dialogs of the main menu (the report definitions to take in, the
// settings written to a file and read back), the question the save dialog
// asks before it replaces a file, and a report's print dialog with its
// options and properties. Pictures of each are left in the screenshots.

#include "client/ledger/windows.h"
#include "client/parts/windows.h"
#include "client/shell/clientstate.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "platform/ui/qttranslations.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// The few texts of these dialogs that Qt's Persian translation does not
// carry (the README lists them): the print dialog's "Pages" and its two-sided
// printing choices, the properties' "Advanced" tab.
const QStringList kLeftInEnglish{
    u"Pages"_s,   u"Double Sided Printing"_s, u"Off"_s, u"Long side binding"_s, u"Short side binding"_s,
    u"Advanced"_s};

// What a screen reader reads of a window's captions: the names of its shown
// buttons, labels, check boxes, radio buttons, tabs and groups.
void captions(QAccessibleInterface *iface, QStringList &out)
{
    if (!iface || iface->state().invisible)
        return;
    switch (iface->role()) {
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::StaticText:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::Grouping:
        if (const QString name = iface->text(QAccessible::Name).trimmed(); !name.isEmpty())
            out << name;
        break;
    default:
        break;
    }
    for (int i = 0; i < iface->childCount(); ++i)
        captions(iface->child(i), out);
}

QStringList captions(QWidget *window)
{
    QStringList out;
    captions(QAccessible::queryAccessibleInterface(window), out);
    return out;
}

// The captions that hold letters and none of them Persian, less the texts
// known to be left in English.
QStringList english(const QStringList &read)
{
    QStringList out;
    for (const QString &text : read) {
        const bool letters = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
        const bool persian =
            std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
        if (letters && !persian && !kLeftInEnglish.contains(text))
            out << text;
    }
    return out;
}

// A fault when the window `what` read fewer than `least` captions, or
// English.
QString fault(const QString &what, const QStringList &read, int least = 5)
{
    if (read.size() < least)
        return u"%1 reads only [%2]"_s.arg(what, read.join(u", "_s));
    if (const QStringList left = english(read); !left.isEmpty())
        return u"%1 reads in English: %2"_s.arg(what, left.join(u", "_s));
    return {};
}

// The dialog's button that neither accepts nor rejects (the print dialog's
// "Options >>").
QAbstractButton *otherButton(QDialog *d)
{
    auto *box = d->findChild<QDialogButtonBox *>();
    for (QAbstractButton *b : box ? box->buttons() : QList<QAbstractButton *>())
        if (box->buttonRole(b) != QDialogButtonBox::AcceptRole &&
            box->buttonRole(b) != QDialogButtonBox::RejectRole)
            return b;
    return nullptr;
}

// A click outside the handler that finds the window, which may open the
// next modal window.
void clickLater(QAbstractButton *b)
{
    QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
}

} // namespace

class TstQtDialogs : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    std::unique_ptr<TMainForm> m_main;

    // Runs `open`; every modal window of Qt's that shows meanwhile goes to
    // `visit` once, which reads it and closes it or opens the next one from
    // it. The program's own boxes are answered "بلي" (the font size asked
    // before printing).
    void whileOpen(const std::function<void()> &open, const std::function<void(QDialog *)> &visit)
    {
        QTimer watch;
        watch.setInterval(20);
        QSet<QDialog *> seen;
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || seen.contains(d))
                return;
            if (auto *box = answerableBox()) {
                button(box, "Yes")->click();
                return;
            }
            if (qobject_cast<TMB *>(d))
                return; // not answerable yet
            seen << d;
            visit(d);
        });
        watch.start();
        open();
        watch.stop();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(installQtTranslations(&error), qPrintable(error));
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1403"_s, 14030101, 14031229, &error), qPrintable(error));
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        registerPartsWindows();
        registerLedgerWindows();
        QCOMPARE(m_client.login(u"ADMIN"_s, {}), 1);
        State.WorkingDate = 14030315;
        m_main = std::make_unique<TMainForm>();
        m_main->setStartOnShow(false);
        m_main->Timer1->stop();
    }

    void cleanupTestCase()
    {
        m_main.reset();
        Windows().releaseAll();
        m_client.stop();
    }

    // The main menu's file dialogs: Qt's own (the one every desktop shows),
    // in Persian.
    void fileDialogsSpeakPersian_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("report definitions taken in") << u"N247"_s;
        QTest::newRow("settings written to a file") << u"N234"_s;
        QTest::newRow("settings read from a file") << u"N235"_s;
    }
    void fileDialogsSpeakPersian()
    {
        QFETCH(QString, item);
        QStringList faults;
        int shown = 0;
        whileOpen([&] { m_main->item(item)->trigger(); },
                  [&](QDialog *d) {
                      ++shown;
                      auto *files = qobject_cast<QFileDialog *>(d);
                      if (!files)
                          faults << u"a %1 opened"_s.arg(QString::fromLatin1(d->metaObject()->className()));
                      else if (!files->testOption(QFileDialog::DontUseNativeDialog))
                          faults << u"the desktop's own file dialog may show"_s;
                      if (const QString f = fault(u"the file dialog"_s, captions(d)); !f.isEmpty())
                          faults << f;
                      ClientFixture::screenshot(d, qPrintable(u"qtdialog_file_"_s + item));
                      d->reject();
                  });
        QCOMPARE(shown, 1);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }

    // Writing the settings over a file that is there: the save dialog asks
    // before it replaces it, in Persian; "خیر" keeps the file.
    void replaceQuestionSpeaksPersian()
    {
        QTemporaryDir folder;
        const QString existing = folder.filePath(u"Korvalis Setting.Ini"_s);
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Info]\n");
        file.close();
        m_main->SaveDialog1->setDirectory(folder.path());
        QStringList faults;
        QString question;
        whileOpen([&] { m_main->item(u"N234"_s)->trigger(); },
                  [&](QDialog *d) {
                      if (auto *files = qobject_cast<QFileDialog *>(d)) {
                          // The proposed name is the file there: Return saves.
                          QWidget *name = files->focusWidget();
                          QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
                          return;
                      }
                      auto *box = qobject_cast<QMessageBox *>(d);
                      if (!box) {
                          faults << u"a %1 opened"_s.arg(QString::fromLatin1(d->metaObject()->className()));
                          d->reject();
                          return;
                      }
                      question = box->text();
                      if (const QString f = fault(u"the question"_s, captions(d), 3); !f.isEmpty())
                          faults << f;
                      ClientFixture::screenshot(d, "qtdialog_replace");
                      QWidget *files = d->parentWidget() ? d->parentWidget()->window() : nullptr;
                      clickLater(box->button(QMessageBox::No));
                      if (auto *dialog = qobject_cast<QDialog *>(files))
                          QTimer::singleShot(50, dialog, &QDialog::reject);
                  });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
        QVERIFY2(question.contains(u"Korvalis Setting.Ini"_s), qPrintable(question));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("[Info]\n"));
    }

    // A report printed without the preview: the print dialog, its options
    // (both pages) and the printer's properties.
    void printDialogSpeaksPersian()
    {
        State.Print.preview = false;
        QStringList faults;
        QStringList shown;
        const bool built = Windows().use(u"TAccRoundRpt4Form1"_s, [&](QDialog &w) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            whileOpen(
                [&] { QTest::mouseClick(child<QPushButton>(w, "BitBtn2"), Qt::LeftButton); },
                [&](QDialog *d) {
                    shown << QString::fromLatin1(d->metaObject()->className());
                    if (auto *print = qobject_cast<QPrintDialog *>(d)) {
                        QAbstractButton *options = otherButton(print);
                        if (!options) {
                            faults << u"the print dialog offers no options"_s;
                        } else {
                            QTest::mouseClick(options, Qt::LeftButton);
                            auto *pages = print->findChild<QTabWidget *>();
                            for (int page = 0; pages && page < pages->count(); ++page) {
                                pages->setCurrentIndex(page);
                                if (const QString f = fault(u"the print dialog"_s, captions(d)); !f.isEmpty())
                                    faults << f;
                                ClientFixture::screenshot(d,
                                                          qPrintable(u"qtdialog_print_%1"_s.arg(page + 1)));
                            }
                        }
                        clickLater(print->findChild<QPushButton *>(u"properties"_s));
                        return;
                    }
                    if (const QString f = fault(u"the printer's properties"_s, captions(d)); !f.isEmpty())
                        faults << f;
                    ClientFixture::screenshot(d, "qtdialog_printproperties");
                    d->reject();
                    // Then the print dialog, not printed.
                    QTimer::singleShot(0, this, [] {
                        if (auto *print = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget()))
                            print->reject();
                    });
                });
            w.reject();
        });
        QVERIFY(built);
        QCOMPARE(shown, (QStringList{u"QPrintDialog"_s, u"QPrintPropertiesDialog"_s}));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }
};

QTEST_MAIN(TstQtDialogs)
#include "tst_qtdialogs.moc"
