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
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <initializer_list>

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

    // A utility-form box answered with `buttonName`, or with OK where the box
    // shows no such button; `input` (when not empty) typed into its field
    // first; its text recorded into *shown.
    ModalScript &answer(const char *buttonName, QStringList *shown = nullptr,
                        const QString &input = QString())
    {
        return then("korvalis::TMB", [buttonName, shown, input](QWidget *w) {
            auto *d = static_cast<korvalis::TMB *>(w);
            if (shown)
                shown->append(label(d));
            if (!input.isEmpty())
                edit(d)->setText(input);
            QPushButton *b = button(d, buttonName);
            if (!b || !b->isVisible())
                b = button(d, "OK");
            b->click();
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

// The boxes of the utility form that one action shows, answered in turn:
// each takes the next answer (a button, OK where the box shows no such
// button, and for a question with an input the text typed first), its text
// recorded in `shown`.
class BoxAnswers
{
public:
    struct Answer
    {
        const char *button;
        QString input = QString();
    };
    QStringList shown;

    BoxAnswers(std::initializer_list<Answer> answers)
    {
        for (const Answer &a : answers)
            m_script.answer(a.button, &shown, a.input);
    }
    bool allUsed() const { return m_script.finished(); }

private:
    ModalScript m_script;
};

} // namespace testing
