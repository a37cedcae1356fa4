// The main window's filter of every event of the application: a click on
// a warning label, the hint of the control under the mouse into the status
// bar, the function keys seen once at the window (F11 the calculator, F1 the
// active window's help page, F8 the phone book, F9 the active storage) and
// the mouse wheel turned into the arrow keys. F12, the keyboard's language,
// is the key map's own (PersianKeyMap): one switch a press.

#include "client/shell/helppages.h"
#include "client/shell/mainform.h"
#include "common/core/errorlog.h"
#include "ui_mainform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QWheelEvent>

namespace korvalis {

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this) {
        if (watched == ui->Label1) {
            Label1Click();
            return true;
        }
        if (watched == ui->Label2) {
            Label2Click();
            return true;
        }
        if (watched == ui->Label3) {
            Label3Click();
            return true;
        }
    }
    try {
        return Msg1(watched, event);
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    return false;
}

bool TMainForm::Msg1(QObject *receiver, QEvent *event)
{
    switch (event->type()) {
    case QEvent::StatusTip:
        // The hint of the control under the mouse, from any window.
        if (receiver->isWidgetType() && static_cast<QWidget *>(receiver)->isWindow()) {
            ShowHint(static_cast<QStatusTipEvent *>(event)->tip());
            return receiver == this;
        }
        return false;
    case QEvent::KeyPress: {
        // A key typed reaches the window first, then the control that has
        // the focus and its parents: it is seen once, at the window.
        if (!receiver->isWindowType())
            return false;
        const bool mainActive = QApplication::activeWindow() == this;
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_F11:
            if (!mainActive)
                N114Click();
            break;
        case Qt::Key_F1:
            // In the main window F1 is the help entry's own key; in another
            // window it opens that window's page.
            if (!mainActive && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier)
                showHelpPage(helpPageFor(QApplication::activeWindow()));
            break;
        case Qt::Key_F8:
            if (QToolButton *phoneBook = button(QStringLiteral("SpeedButton11")))
                phoneBook->click();
            break;
        case Qt::Key_F9:
            if (!mainActive)
                N119Click();
            break;
        default:
            break;
        }
        // The key still reaches the control that has the focus.
        return false;
    }
    case QEvent::Wheel: {
        // The wheel becomes the Up or Down arrow for the control that has
        // the focus: a grid moves one row per notch.
        QWidget *target = QApplication::focusWidget();
        if (!target && receiver->isWidgetType())
            target = static_cast<QWidget *>(receiver);
        if (!target)
            return false;
        const Qt::Key key =
            static_cast<QWheelEvent *>(event)->angleDelta().y() > 0 ? Qt::Key_Up : Qt::Key_Down;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
        return true;
    }
    default:
        return false;
    }
}

} // namespace korvalis
