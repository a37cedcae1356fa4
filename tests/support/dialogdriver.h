#pragma once

// Drives the modal dialogs of the utility form in widget tests: the action
// runs on the next TMB dialog once it is the active modal window.

#include "common/ui/tmb.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace testing {

inline void onDialog(std::function<void(korvalis::TMB *)> action, QWidget *previous = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action, previous] {
        auto *d = qobject_cast<korvalis::TMB *>(QApplication::activeModalWidget());
        if (!d || d == previous || !d->isVisible())
            return;
        // Under load the dialog can show before its window is activated and
        // its default control focused; act only once the focus is inside it.
        QWidget *focus = QApplication::focusWidget();
        if (!focus || !d->isAncestorOf(focus))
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

} // namespace testing
