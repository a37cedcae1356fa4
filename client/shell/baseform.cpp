#include "client/shell/baseform.h"

#include "client/shell/accessibleinputs.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/failuremessages.h"
#include "common/core/errorlog.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/wire/client.h"
#include "platform/ui/fonts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

namespace korvalis {

namespace {

// The reason the server refused a step, when it said one: a name that
// exists, an invoice that does not add up, a full disk, a failed period.
// Empty for its general "cannot do it" and for anything that is not an
// answer of the server; the window's own message is shown then.
QString serverReason(const std::exception &e)
{
    const auto *server = dynamic_cast<const ServerError *>(&e);
    if (!server || server->code() != QLatin1String("server") ||
        server->shared() == messageNumber(SharedMessage::CannotDoIt))
        return {};
    return failureMessage(e);
}

} // namespace

void SendMyState(const QString &text)
{
    if (!DM1 || !DM1->DCom1.Connected() || State.CurrentUserID <= 0)
        return;
    try {
        DM1->call(u"SetMyState", {{u"Text", text}});
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

ApplicationFilter &ApplicationFilter::instance()
{
    static QPointer<ApplicationFilter> filter;
    if (!filter) {
        // A child of the application, so that it ends with it (tests make
        // one application per process).
        filter = new ApplicationFilter(qApp);
        qApp->installEventFilter(filter);
    }
    return *filter;
}

void ApplicationFilter::setHost(QObject *host)
{
    instance().m_host = host;
}

namespace {

// The combo box whose dropped list `w` is part of; null for any other widget.
QComboBox *droppedComboOf(QWidget *w)
{
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto *combo = qobject_cast<QComboBox *>(p))
            return w->window() != combo->window() ? combo : nullptr;
    return nullptr;
}

// Tab or Shift+Tab in a combo box's dropped list (a list that drops down
// when its box is entered): the row under the cursor is chosen, the list
// closes and the key moves on from the box, as from a closed one, instead of
// doing nothing inside the list.
bool leaveDroppedList(QWidget *control, QKeyEvent *key)
{
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    QComboBox *combo = droppedComboOf(control);
    if (!combo)
        return false;
    const QModelIndex row = combo->view()->currentIndex();
    if (row.isValid())
        combo->setCurrentIndex(row.row());
    combo->hidePopup();
    combo->setFocus(Qt::PopupFocusReason);
    QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers());
    QCoreApplication::sendEvent(combo, &again);
    return true;
}

} // namespace

bool ApplicationFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType())
        nameDroppedList(static_cast<QWidget *>(watched));
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        leaveDroppedList(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event)))
        return true;
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *control = static_cast<QWidget *>(watched);
        if (auto *form = qobject_cast<TBaseForm *>(control->window());
            form && form->keyPressed(control, static_cast<QKeyEvent *>(event)))
            return true;
    }
    if (m_host && m_host != this)
        return m_host->eventFilter(watched, event);
    return false;
}

TBaseForm::TBaseForm(QWidget *parent) : QDialog(parent)
{
    setLayoutDirection(Qt::RightToLeft);
    setFont(windowFont());
    ApplicationFilter::instance();
    installAccessibleInputs();
}

void TBaseForm::announceCaption()
{
    SendMyState(windowTitle());
}

bool TBaseForm::saveGuarded(const std::function<void()> &step, const std::function<void()> &undoPending,
                            AnyMessage message)
{
    // The window being saved is the one with the focus (the main window's
    // own saves have no figure fields).
    if (QWidget *focus = QApplication::focusWidget()) {
        if (auto *form = qobject_cast<TBaseForm *>(focus->window()); form && !form->figuresRead())
            return false;
    }
    QString reason;
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
        reason = serverReason(e);
    }
    if (undoPending) {
        try {
            undoPending();
        } catch (const std::exception &e) {
            AddException(QString::fromUtf8(e.what()));
        }
    }
    if (reason.isEmpty())
        AnyCreateError(message);
    else if (MB)
        MB->ShowMessage(reason);
    return false;
}

bool TBaseForm::figuresRead()
{
    return !TMB::RefuseHeldFigure(this);
}

bool TBaseForm::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        announceCaption();
    if (event->type() == QEvent::Polish || event->type() == QEvent::Show) {
        nameInputsByLabels();
        letTabMoveOn();
    }
    return QDialog::event(event);
}

void TBaseForm::letTabMoveOn()
{
    // No grid of the client is typed into cell after cell: the arrows move
    // between cells, Tab leaves. (A table view walks its cells on Tab and
    // wraps round, so Tab would never reach the buttons after it.)
    for (QAbstractItemView *view : findChildren<QAbstractItemView *>())
        view->setTabKeyNavigation(false);
    // A text of several lines takes no Tab character either.
    for (QPlainTextEdit *text : findChildren<QPlainTextEdit *>())
        text->setTabChangesFocus(true);
    for (QTextEdit *text : findChildren<QTextEdit *>())
        text->setTabChangesFocus(true);
}

void TBaseForm::nameInputsByLabels()
{
    QSet<const QWidget *> labelled;
    for (QLabel *label : findChildren<QLabel *>()) {
        if (QWidget *input = label->buddy()) {
            nameByCaption(input, plainCaption(label->text()));
            labelled << input;
        }
    }
    // A grid or a list no label names is read out by what it holds: the
    // title of the group or the tab page it stands in, else the window's
    // title. (The lists that drop down are windows of their own.)
    for (QAbstractItemView *view : findChildren<QAbstractItemView *>()) {
        if (view->window() != this || labelled.contains(view))
            continue;
        QString caption;
        for (QWidget *w = view; !w->isWindow() && caption.isEmpty(); w = w->parentWidget()) {
            QWidget *holder = w->parentWidget();
            if (auto *group = qobject_cast<QGroupBox *>(holder))
                caption = group->title();
            else if (auto *tabs = holder ? qobject_cast<QTabWidget *>(holder->parentWidget()) : nullptr)
                caption = tabs->tabText(tabs->indexOf(w));
        }
        if (caption.isEmpty())
            caption = windowTitle();
        nameByCaption(view, plainCaption(caption).trimmed());
    }
}

// Enter is caught before a control or the dialog's default button acts on it.
bool TBaseForm::keyPressed(QWidget *control, QKeyEvent *key)
{
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || control != focusWidget())
        return false;
    // A refused figure is neither stored nor passed by Enter.
    if (auto *edit = qobject_cast<QLineEdit *>(control);
        edit && !edit->isReadOnly() && TMB::RefuseHeldText(edit))
        return true;
    if (moveFocusOnEnter(control))
        return true;
    return pressFocusedButton(control, key);
}

// Enter on a push or tool button with the focus presses that button. Qt
// leaves Enter on a button that is not an "auto default" one to the dialog,
// which would press its default button instead (the row's "ثبت" of an
// invoice for its "تاييد"); the default button answers Enter from fields.
bool TBaseForm::pressFocusedButton(QWidget *control, QKeyEvent *key)
{
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    auto *button = qobject_cast<QAbstractButton *>(control);
    if (!button || !(qobject_cast<QPushButton *>(button) || qobject_cast<QToolButton *>(button)))
        return false;
    if (auto *push = qobject_cast<QPushButton *>(button); push && (push->autoDefault() || push->isDefault()))
        return false; // Qt presses it itself
    if (!button->isEnabled() || !button->isVisible())
        return false;
    if (!key->isAutoRepeat())
        button->click();
    return true;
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
