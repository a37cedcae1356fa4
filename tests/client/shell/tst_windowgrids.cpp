// Every grid of every registered window, read as a screen reader reads it:
// the accessible table reports exactly the columns the grid shows, under the
// titles it shows; every table and input on the window's accessibility tree,
// and whatever holds the focus when it opens, has a name.

#include "client/shell/windowregistry.h"
#include "tests/support/accessiblegrid.h"
#include "tests/support/clientfixture.h"
#include "tests/support/everywindow.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// What a screen reader calls a table or an input: it must say what it is for.
bool wantsName(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
        return true;
    default:
        return false;
    }
}

QString describe(QAccessibleInterface *iface)
{
    const QObject *o = iface->object();
    if (!o)
        return u"?"_s;
    QString path = o->objectName();
    for (const QWidget *p = o->isWidgetType() ? static_cast<const QWidget *>(o)->parentWidget() : nullptr;
         p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty())
            path = p->objectName() + u'.' + path;
    return QString::fromLatin1(o->metaObject()->className()) + u' ' + path;
}

// The tables and inputs shown under `iface` that read out no name. The cells
// of a table or list are not walked.
void unnamedUnder(QAccessibleInterface *iface, QStringList &faults, int depth = 0)
{
    if (!iface || !iface->isValid() || depth > 40 || iface->state().invisible)
        return;
    const QAccessible::Role role = iface->role();
    if (wantsName(role) && iface->text(QAccessible::Name).trimmed().isEmpty())
        faults << u"%1 reads as \"%2\" with no name"_s.arg(describe(iface),
                                                           QString::fromLatin1(qAccessibleRoleString(role)));
    if (role == QAccessible::Table || role == QAccessible::Tree || role == QAccessible::List)
        return;
    for (int i = 0; i < iface->childCount(); ++i)
        unnamedUnder(iface->child(i), faults, depth + 1);
}

} // namespace

class TestWindowGrids : public QObject
{
    Q_OBJECT

    ClientFixture m_client;

    // Closes every modal window that opens over `window` (a message of a
    // window that finds nothing to show, a chooser it opens at once).
    static QTimer *dismissOver(QWidget *window)
    {
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [window = QPointer<QWidget>(window)] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal != window)
                modal->close();
        });
        timer->start();
        return timer;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1403"_s, 14030101, 14031229, &error), qPrintable(error));
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        registerEveryWindow();
        QCOMPARE(m_client.login(u"ADMIN"_s, {}), 1);
    }

    void cleanupTestCase()
    {
        Windows().releaseAll();
        m_client.stop();
    }

    void gridsAndInputsHeard_data() { addWindowRows(); }
    void gridsAndInputsHeard()
    {
        QFETCH(QString, window);
        int views = 0;
        QStringList faults;
        const bool made = Windows().use(window, [&](QDialog &w) {
            std::unique_ptr<QTimer> dismiss(dismissOver(&w));
            try {
                w.show();
                QCoreApplication::processEvents();
            } catch (const std::exception &e) {
                faults << u"showing: %1"_s.arg(QString::fromUtf8(e.what()));
            }
            // The window as a screen reader walks it: what it holds and the
            // field it opens on.
            unnamedUnder(QAccessible::queryAccessibleInterface(&w), faults);
            if (QWidget *first = w.focusWidget()) {
                QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(first);
                // A container (a chart, a scrolled panel) is no field.
                if (iface && iface->role() != QAccessible::Client &&
                    iface->text(QAccessible::Name).trimmed().isEmpty())
                    faults << u"the window opens on %1, read as \"%2\" with no name"_s.arg(
                        describe(iface), QString::fromLatin1(qAccessibleRoleString(iface->role())));
            }
            const QList<QAbstractItemView *> all = w.findChildren<QAbstractItemView *>();
            for (QAbstractItemView *view : all) {
                if (!qobject_cast<QTableView *>(view) && !qobject_cast<QTreeView *>(view))
                    continue;
                ++views;
                // Named also while the window keeps it hidden (until a search,
                // a row chosen), so that it is heard when it shows.
                if (QAccessible::queryAccessibleInterface(view)
                        ->text(QAccessible::Name)
                        .trimmed()
                        .isEmpty() &&
                    !view->isVisible())
                    faults << u"%1, hidden for now, has no name"_s.arg(view->objectName());
                const QStringList heard = accessibleColumnTitles(view);
                const QStringList shown = shownColumnTitles(view);
                if (heard != shown)
                    faults << u"%1: hears [%2], shows [%3]"_s.arg(view->objectName(), heard.join(u", "_s),
                                                                  shown.join(u", "_s));
            }
            // Closed as the operator closes it, so that it lets its datasets go.
            try {
                w.reject();
            } catch (const std::exception &e) {
                faults << u"closing: %1"_s.arg(QString::fromUtf8(e.what()));
            }
        });
        QVERIFY(made);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
        if (views == 0)
            QSKIP("no grid");
    }
};

QTEST_MAIN(TestWindowGrids)
#include "tst_windowgrids.moc"
