// Every grid of every registered window, read as a screen reader reads it:
// the accessible table reports exactly the columns the grid shows, under the
// titles it shows.

#include "client/shell/windowregistry.h"
#include "tests/support/accessiblegrid.h"
#include "tests/support/clientfixture.h"
#include "tests/support/everywindow.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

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

    void gridsReportShownColumns_data() { addWindowRows(); }
    void gridsReportShownColumns()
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
            const QList<QAbstractItemView *> all = w.findChildren<QAbstractItemView *>();
            for (QAbstractItemView *view : all) {
                if (!qobject_cast<QTableView *>(view) && !qobject_cast<QTreeView *>(view))
                    continue;
                ++views;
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
        if (views == 0)
            QSKIP("no grid");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }
};

QTEST_MAIN(TestWindowGrids)
#include "tst_windowgrids.moc"
