#pragma once

// Steps that act on modal windows one after the other: step k acts once the
// active modal window is of its class and the steps before it have acted.
// Each step has its own timer, so a step can act while an earlier one waits
// inside a window it opened.

#include "common/ui/tmb.h"
#include "tests/support/dialogdriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace testing {

class ModalScript
{
public:
    ~ModalScript() { qDeleteAll(m_timers); }

    // `ready` (when given) holds the step back until it is true.
    ModalScript &then(const char *className, std::function<void(QWidget *)> action,
                      std::function<bool(QWidget *)> ready = {})
    {
        const int index = m_count++;
        auto *timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [this, index, timer, className, action, ready] {
            if (m_next != index)
                return;
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->inherits(className) || !modal->isVisible())
                return;
            // Not while the focus is still in another window (a window that
            // closed gives the focus back to none here).
            QWidget *focus = QApplication::focusWidget();
            if (focus && focus != modal && !modal->isAncestorOf(focus))
                return;
            if (ready && !ready(modal))
                return;
            timer->stop();
            ++m_next;
            action(modal);
        });
        timer->start();
        m_timers.append(timer);
        return *this;
    }

    // A utility-form box: its text and title are recorded ("text|title"),
    // then the button is pressed.
    ModalScript &box(const char *buttonName, QStringList *texts = nullptr)
    {
        return then("korvalis::TMB", [buttonName, texts](QWidget *w) {
            auto *d = static_cast<korvalis::TMB *>(w);
            if (texts)
                texts->append(label(d) + QLatin1Char('|') + d->windowTitle());
            button(d, buttonName)->click();
        });
    }

    // The login dialog: the user name and password typed, then confirmed.
    ModalScript &login(const QString &user = QStringLiteral("admin"), const QString &password = QString())
    {
        return then("korvalis::TLogin", [user, password](QWidget *w) {
            auto *name = w->findChild<QLineEdit *>(QStringLiteral("Edit1"));
            name->clear();
            QTest::keyClicks(name, user);
            QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("Edit2")), password);
            w->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        });
    }

    bool finished() const { return m_next == m_count; }

private:
    int m_next = 0;
    int m_count = 0;
    QList<QTimer *> m_timers;
};

} // namespace testing
