// Every window the client registers, opened as a command opens it and read
// as a screen reader reads it (through the accessible interfaces) and as the
// eye sees it: every input is named by a caption the window shows beside it,
// every check box and radio button carries its caption, and no caption is
// cut (none narrower than its text, none with an Alt letter, which breaks the
// joining of a Persian word), at the window's own size and at 1400x900.

#include "client/shell/accessibleinputs.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/windowregistry.h"
#include "tests/support/clientfixture.h"
#include "tests/support/everywindow.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// What an input of the window is: the widgets a user types in or chooses
// from. The parts of a compound input (a combo box's or spin box's text box,
// the list under a lookup frame's text box) and the editors of a grid's
// cells are not inputs of their own.
bool isInput(QWidget *w)
{
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p) ||
            qobject_cast<QAbstractItemView *>(p))
            return false;
    if (qobject_cast<TDBLookupComboBox *>(w)) {
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
            if (qobject_cast<TDBLookupFrame1 *>(p))
                return false;
        return true;
    }
    // A read-only text box is a display, not an input.
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return !line->isReadOnly();
    if (auto *text = qobject_cast<QPlainTextEdit *>(w))
        return !text->isReadOnly();
    if (auto *text = qobject_cast<QTextEdit *>(w))
        return !text->isReadOnly();
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
           qobject_cast<QAbstractSpinBox *>(w);
}

// The captions a window shows: its labels, group titles, check box and
// radio button texts and its title.
// A caption as read: without the marks that only set its direction.
QString readOut(const QString &text)
{
    QString out = plainCaption(text);
    out.remove(QChar(0x200E)).remove(QChar(0x200F)).remove(QChar(0x061C));
    return out.trimmed();
}

QSet<QString> captionsOf(QWidget *window)
{
    QSet<QString> captions{readOut(window->windowTitle())};
    for (QLabel *l : window->findChildren<QLabel *>())
        captions << readOut(l->text());
    for (QGroupBox *g : window->findChildren<QGroupBox *>())
        captions << readOut(g->title());
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b))
            captions << readOut(b->text());
    captions.remove(QString());
    return captions;
}

// A name is a caption, or (a cell of a table of entries) a row's caption and
// a column's.
bool isCaption(const QString &name, const QSet<QString> &captions)
{
    if (captions.contains(name))
        return true;
    for (const QString &c : captions)
        if (name.startsWith(c + u' ') && captions.contains(name.mid(c.size() + 1)))
            return true;
    return false;
}

QString accessibleName(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? readOut(iface->text(QAccessible::Name)) : QString();
}

QString describe(QWidget *w)
{
    return QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
}

} // namespace

class TstWindowCaptions : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    // Closes every box or window a window opens of itself while it is
    // looked at (a message that a list is empty, a login).
    QTimer m_dismiss;
    QPointer<QDialog> m_current;
    // What a window threw while made or shown.
    QString m_failure;

    // Opens the window of `className` as a command does (not modal, so the
    // test goes on) and runs `look` on it; false when it is not shown.
    bool withWindow(const QString &className, const std::function<void(QDialog &)> &look)
    {
        bool shown = false;
        m_failure.clear();
        try {
            Windows().use(className, [&](QDialog &w) {
                m_current = &w;
                w.show();
                shown = QTest::qWaitForWindowExposed(&w) && w.isVisible();
                if (shown)
                    look(w);
                w.hide();
                m_current = nullptr;
            });
        } catch (const std::exception &e) {
            m_failure = className + u": "_s + QString::fromUtf8(e.what());
            shown = false;
        }
        Windows().release(className);
        return shown;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1405"_s, 14050101, 14051229, &error), qPrintable(error));
        // Lists with rows to show: Qt names a combo box by the row it shows.
        QVERIFY(
            m_client.sql(u"INSERT OR REPLACE INTO StName (StorageNo, StName) VALUES (2, 'انبار شعبه')"_s));
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        QCOMPARE(m_client.login(u"ADMIN"_s, {}), 1);
        State.UserAccessLevel = 1;
        registerEveryWindow();
        m_dismiss.setInterval(10);
        connect(&m_dismiss, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == m_current)
                return;
            if (auto *d = qobject_cast<QDialog *>(modal))
                d->reject();
            else
                modal->close();
        });
        m_dismiss.start();
    }

    void cleanupTestCase()
    {
        m_dismiss.stop();
        Windows().releaseAll();
        m_client.stop();
    }

    void windows_data()
    {
        QTest::addColumn<QString>("className");
        for (const QString &name : Windows().classNames())
            QTest::newRow(qPrintable(name)) << name;
    }

    // Every input answers the accessible interface with a caption shown
    // beside it; a check box or radio button with its own caption.
    void inputsNamedByCaptions_data() { windows_data(); }
    void inputsNamedByCaptions()
    {
        QFETCH(QString, className);
        QStringList faults;
        const bool shown = withWindow(className, [&](QDialog &w) {
            const QSet<QString> captions = captionsOf(&w);
            for (QWidget *input : w.findChildren<QWidget *>()) {
                if (auto *b = qobject_cast<QAbstractButton *>(input);
                    b && b->isVisible() &&
                    (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b))) {
                    // Its own caption, or (a choice whose caption is the label
                    // of the entry beside it) that label's caption as its name.
                    const QString caption = readOut(b->text());
                    if (caption.isEmpty() ? !captions.contains(accessibleName(b))
                                          : accessibleName(b) != caption)
                        faults << describe(b) + u": caption \""_s + caption + u"\", name \""_s +
                                      accessibleName(b) + u'"';
                    continue;
                }
                // An input the window keeps hidden in this use is not read.
                if (!input->isVisible() || !isInput(input))
                    continue;
                const QString name = accessibleName(input);
                if (!isCaption(name, captions))
                    faults << describe(input) + u": name \""_s + name + u"\" is no caption of the window"_s;
            }
        });
        QVERIFY2(m_failure.isEmpty(), qPrintable(m_failure));
        if (!shown)
            QSKIP("the window does not show by itself");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }

    // No label shows less than its text, at the window's own size and at
    // 1400x900.
    void captionsWhole_data() { windows_data(); }
    void captionsWhole()
    {
        QFETCH(QString, className);
        QStringList faults;
        const auto check = [&](QDialog &w, const QString &size) {
            for (QLabel *l : w.findChildren<QLabel *>()) {
                if (!l->isVisible() || l->text().trimmed().isEmpty())
                    continue;
                // Qt draws an Alt letter as a run of its own: the word's
                // joining breaks and the text grows past its size hint.
                if (l->buddy() && l->textFormat() != Qt::RichText &&
                    plainCaption(l->text()) != QString(l->text()).replace(u"&&"_s, u"&"_s))
                    faults << size + u": "_s + describe(l) + u" \""_s + l->text() + u"\" has an Alt letter"_s;
                if (l->wordWrap() ? l->heightForWidth(l->width()) > l->height()
                                  : l->sizeHint().width() > l->width())
                    faults << size + u": "_s + describe(l) + u" \""_s + l->text() + u"\" needs "_s +
                                  QString::number(l->sizeHint().width()) + u"x"_s +
                                  QString::number(l->sizeHint().height()) + u", has "_s +
                                  QString::number(l->width()) + u"x"_s + QString::number(l->height());
            }
        };
        const bool shown = withWindow(className, [&](QDialog &w) {
            check(w, u"own size"_s);
            ClientFixture::screenshot(&w, "window_" + className.toLatin1());
            w.resize(1400, 900);
            QApplication::processEvents();
            check(w, QStringLiteral("%1x%2").arg(w.width()).arg(w.height()));
        });
        QVERIFY2(m_failure.isEmpty(), qPrintable(m_failure));
        if (!shown)
            QSKIP("the window does not show by itself");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }
};

QTEST_MAIN(TstWindowCaptions)
#include "tst_windowcaptions.moc"
