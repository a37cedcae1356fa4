#pragma once

// Drives the modal dialogs of the utility form in widget tests: the action
// runs on the next TMB dialog once it is the active modal window.

#include "common/ui/tmb.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace testing {

// The utility form's dialog that is the active modal window, once it can
// be answered; null before. Under load the dialog can show before its window
// is activated and its default control focused, so it counts only once the
// focus is inside it.
inline korvalis::TMB *answerableBox()
{
    auto *d = qobject_cast<korvalis::TMB *>(QApplication::activeModalWidget());
    if (!d || !d->isVisible())
        return nullptr;
    QWidget *focus = QApplication::focusWidget();
    return focus && d->isAncestorOf(focus) ? d : nullptr;
}

// `previous`, a box still closing, is passed over. It is held by a guarded
// pointer: a box is deleted once answered, and the next one is often made at
// the same address, which a plain pointer would take for the old box.
inline void onDialog(std::function<void(korvalis::TMB *)> action, QWidget *previous = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action, previous = QPointer<QWidget>(previous)] {
        korvalis::TMB *d = answerableBox();
        if (!d || (previous && d == previous))
            return;
        timer->stop();
        timer->deleteLater();
        action(d);
    });
    timer->start();
}

inline QPushButton *button(korvalis::TMB *d, const char *name)
{
    return d->findChild<QPushButton *>(QLatin1String(name));
}

inline QLineEdit *edit(korvalis::TMB *d)
{
    return d->findChild<QLineEdit *>(QStringLiteral("Edit1"));
}

inline QString label(korvalis::TMB *d)
{
    return d->findChild<QLabel *>(QStringLiteral("Label1"))->text();
}

// Answers the next box with `buttonName`, or with OK where it has no such
// button (a message); the text it showed into *shown when given.
inline void answerNext(QString *shown, const char *buttonName = "Yes")
{
    onDialog([shown, buttonName](korvalis::TMB *d) {
        if (shown)
            *shown = label(d);
        if (QPushButton *b = button(d, buttonName))
            b->click();
        else
            button(d, "OK")->click();
    });
}

// Answers the next boxes in turn, each with the button named ("Yes", "No",
// "OK"), and collects the texts they showed. A box answered is never
// answered again, even when the next one is made where it stood.
inline void answer(const QStringList &buttons, QStringList *texts = nullptr,
                   QPointer<korvalis::TMB> previous = {}, bool afterPrevious = false)
{
    if (buttons.isEmpty())
        return;
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [=] {
        korvalis::TMB *d = answerableBox();
        if (!d || (afterPrevious && previous && previous == d))
            return;
        timer->stop();
        timer->deleteLater();
        if (texts)
            *texts << label(d);
        answer(buttons.mid(1), texts, QPointer<korvalis::TMB>(d), true);
        button(d, buttons.first().toLatin1().constData())->click();
    });
    timer->start();
}

// Watches for any modal window while it lives: one that shows is closed
// with Enter and counted, for a test that expects none.
class DialogWatch
{
public:
    DialogWatch()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QApplication::activeModalWidget()) {
                m_shown = true;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
        });
        m_timer.start();
    }
    bool shown() const { return m_shown; }

private:
    QTimer m_timer;
    bool m_shown = false;
};

// Runs `step` once the modal window is up, then lets `form.exec()` go on.
template <typename F> void whenShown(QWidget &form, F step)
{
    QTimer::singleShot(0, &form, [&form, step] {
        QTRY_VERIFY_WITH_TIMEOUT(form.isVisible(), 20000);
        step();
    });
}

} // namespace testing
