#include "client/shell/baseform.h"

#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "platform/ui/fonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace korvalis {

void SendMyState(const QString &text)
{
    if (!DM1 || !DM1->DCom1.Connected() || State.CurrentUserID <= 0)
        return;
    try {
        QVariantList args{text};
        DM1->call(QStringLiteral("SetMyState"), args);
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

TBaseForm::TBaseForm(QWidget *parent) : QDialog(parent)
{
    setLayoutDirection(Qt::RightToLeft);
    setFont(windowFont());
}

void TBaseForm::announceCaption()
{
    SendMyState(windowTitle());
}

bool TBaseForm::saveGuarded(const std::function<void()> &step, const std::function<void()> &undoPending,
                            int message)
{
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
    if (undoPending) {
        try {
            undoPending();
        } catch (const std::exception &e) {
            AddException(QString::fromUtf8(e.what()));
        }
    }
    ClientCreateError(message);
    return false;
}

bool TBaseForm::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        announceCaption();
    if (event->type() == QEvent::Polish && !m_filterInstalled) {
        // Enter is caught before a control or the dialog's default button
        // acts on it.
        m_filterInstalled = true;
        qApp->installEventFilter(this);
    }
    return QDialog::event(event);
}

bool TBaseForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *w = static_cast<QWidget *>(watched);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && w->window() == this &&
            w == focusWidget() && moveFocusOnEnter(w))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TBaseForm::moveFocusOnEnter(QWidget *from)
{
    if (!m_enterControls.contains(from) && (!m_enterMovesFocus || qobject_cast<QAbstractButton *>(from)))
        return false;
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && isAncestorOf(w)) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return true;
}

} // namespace korvalis
