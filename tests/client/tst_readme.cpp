// README.md against the client: every caption and menu path it quotes has
// its place (tests/support/readmequotes.h), and each of the client's shows
// where it says: a menu path in the main menu, a caption in the window opened
// as a command opens it, with the real server on the seeded template.

#include "client/shell/accessibleinputs.h"
#include "client/shell/clientstate.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "tests/support/clientfixture.h"
#include "tests/support/everywindow.h"
#include "tests/support/readmequotes.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// The texts a window shows: its title, labels, buttons and group titles.
QSet<QString> captionsOf(QWidget *window)
{
    QSet<QString> captions{plainCaption(window->windowTitle()).trimmed()};
    for (QLabel *l : window->findChildren<QLabel *>())
        captions << plainCaption(l->text()).trimmed();
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        captions << plainCaption(b->text()).trimmed();
    for (QGroupBox *g : window->findChildren<QGroupBox *>())
        captions << plainCaption(g->title()).trimmed();
    return captions;
}

// The entry at the end of a menu path, from the menu bar down; null when a
// step of it is missing.
QAction *menuEntry(QMenuBar *bar, const QStringList &path)
{
    QList<QAction *> entries = bar->actions();
    QAction *found = nullptr;
    for (const QString &step : path) {
        found = nullptr;
        for (QAction *a : std::as_const(entries)) {
            if (plainCaption(a->text()).trimmed() == step) {
                found = a;
                break;
            }
        }
        if (!found)
            return nullptr;
        entries = found->menu() ? found->menu()->actions() : QList<QAction *>();
    }
    return found;
}

void addPlaceRows(ReadmeShown shown)
{
    QTest::addColumn<QString>("quote");
    QTest::addColumn<QString>("window");
    for (const ReadmePlace &p : readmePlaces(shown)) {
        const QString window = QString::fromLatin1(p.window ? p.window : "");
        QTest::addRow("%s %s", p.window ? p.window : "menu", qPrintable(QString::fromUtf16(p.quote)))
            << QString::fromUtf16(p.quote) << window;
    }
}

} // namespace

class TstReadme : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    std::unique_ptr<TMainForm> m_main;
    // Closes whatever box a window opens of itself while it is looked at.
    QTimer m_dismiss;
    QPointer<QDialog> m_current;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1405"_s, 14050101, 14051229, &error), qPrintable(error));
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        QCOMPARE(m_client.login(u"ADMIN"_s, {}), 1);
        State.UserAccessLevel = 1;
        registerEveryWindow();
        m_main = std::make_unique<TMainForm>();
        m_main->setStartOnShow(false);
        m_main->Timer1->stop();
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
        m_main.reset();
        Windows().releaseAll();
        m_client.stop();
    }

    // Every quote of README has its place, and every place is still quoted.
    void everyQuoteHasItsPlace()
    {
        const QStringList quotes = readmeQuotes();
        QVERIFY(quotes.size() > 10);
        for (const QString &quote : quotes) {
            bool placed = false;
            for (const ReadmePlace &p : readmePlaces())
                placed = placed || QString::fromUtf16(p.quote) == quote;
            QVERIFY2(placed,
                     qPrintable(u"README quotes \"%1\", which has no place to be checked"_s.arg(quote)));
        }
        for (const ReadmePlace &p : readmePlaces())
            QVERIFY2(quotes.contains(QString::fromUtf16(p.quote)),
                     qPrintable(u"\"%1\" is no longer quoted by README"_s.arg(QString::fromUtf16(p.quote))));
    }

    void menuPaths_data() { addPlaceRows(ReadmeShown::ClientMenu); }
    void menuPaths()
    {
        QFETCH(QString, quote);
        auto *bar = m_main->findChild<QMenuBar *>(u"MainMenu1"_s);
        QVERIFY(bar);
        QAction *entry = menuEntry(bar, quote.split(u" > "_s));
        QVERIFY2(entry, qPrintable(quote));
        // A command, not a menu of its own.
        QVERIFY(!entry->menu());
    }

    void windowCaptions_data() { addPlaceRows(ReadmeShown::ClientWindow); }
    void windowCaptions()
    {
        QFETCH(QString, quote);
        QFETCH(QString, window);
        QSet<QString> captions;
        Windows().use(window, [&](QDialog &w) {
            m_current = &w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            captions = captionsOf(&w);
            w.hide();
            m_current = nullptr;
        });
        Windows().release(window);
        QVERIFY2(captions.contains(quote), qPrintable(QStringList(captions.values()).join(u" | "_s)));
    }
};

QTEST_MAIN(TstReadme)
#include "tst_readme.moc"
