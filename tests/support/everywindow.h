#pragma once

// The tests that go over every window of the client: the windows registered
// as the program registers them, and one data row a window that such a test
// opens (every class but the start-up windows, which run the login and the
// program's end).

#include "client/admin/windows.h"
#include "client/ledger/windows.h"
#include "client/parts/windows.h"
#include "client/shell/application.h"
#include "client/shell/windowregistry.h"
#include "client/shell/windows.h"
#include "client/trade/windows.h"
#include "tests/support/dialogdriver.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <utility>

namespace testing {

// Also keeps the program a walk runs in going: a window that ends the
// program (the terms' "انصراف", Escape on them) ends no event loop of the
// test and leaves no mark for the windows walked after it.
inline void registerEveryWindow()
{
    korvalis::setTerminateAction([] { korvalis::resetTermination(); });
    korvalis::registerShellWindows();
    korvalis::registerPartsWindows();
    korvalis::registerAdminWindows();
    korvalis::registerLedgerWindows();
    korvalis::registerTradeWindows();
}

// Adds the column "window" and a row, tagged with the class name, for each
// window a walk opens.
inline void addWindowRows()
{
    QTest::addColumn<QString>("window");
    for (const QString &name : korvalis::Windows().classNames()) {
        if (name == QLatin1String("TLogin") || name == QLatin1String("TSplash") ||
            name == QLatin1String("TFindServerForm1"))
            continue;
        QTest::newRow(qPrintable(name)) << name;
    }
}

// Shows `w` as a command does, but not modal (the test goes on), and makes
// it the active window; false when it does not stay shown (a window that
// finds nothing to show closes itself).
inline bool showActive(QDialog &w)
{
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    if (!QTest::qWaitForWindowActive(&w))
        return false;
    QApplication::processEvents();
    return w.isVisible();
}

// While it lives, closes every message box and window that opens over the
// window walked, recording each by its text: a question answered "خير", a
// message acknowledged, another window rejected. A progress window goes by
// itself once its work is done.
class BoxesClosed : public QObject
{
public:
    explicit BoxesClosed(QDialog *walked) : m_walked(walked)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &BoxesClosed::closeOne);
        m_timer.start();
    }
    // The boxes closed since the last call.
    QStringList take()
    {
        QApplication::processEvents();
        return std::exchange(m_seen, {});
    }

private:
    void closeOne()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_walked || !modal->isVisible())
            return;
        if (auto *box = qobject_cast<korvalis::TMB *>(modal)) {
            if (!answerableBox())
                return;
            m_seen << QStringLiteral("\"") + label(box) + QLatin1Char('"');
            for (const char *name : {"OK", "No", "Yes"})
                if (QPushButton *b = button(box, name); b && b->isVisible()) {
                    b->click();
                    return;
                }
            return;
        }
        if (qobject_cast<QProgressDialog *>(modal))
            return;
        m_seen << QStringLiteral("window ") + QString::fromLatin1(modal->metaObject()->className());
        if (auto *d = qobject_cast<QDialog *>(modal))
            d->reject();
        else
            modal->close();
    }

    QPointer<QDialog> m_walked;
    QTimer m_timer;
    QStringList m_seen;
};

} // namespace testing
