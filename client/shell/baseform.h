#pragma once

#include "client/shell/clientcatalogue.h"

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <functional>

namespace korvalis {

// What every window of the client does, so that each window adds only its own:
//
// - When it becomes the active window, it tells the server what the operator
//   is working on: its caption through SetMyState (while an operator is
//   logged in; a failure is only logged).
// - Enter moves the focus to the next control where the window asks for it
//   (the whole window, or single controls), and the key goes no further.
//   Elsewhere Enter on a focused push or tool button presses that button;
//   the dialog's default button answers Enter only from other controls. The
//   program's one application filter (ApplicationFilter) hands the key to
//   the window its control belongs to; no window filters the application.
// - One guarded save: saveGuarded() runs a step; when the step fails, the
//   failure is logged, what the window holds pending on the server is undone,
//   a catalogue message is shown and false is returned.
// - A field that takes a figure and holds a text that is none (refused as
//   typed) stops what would store it: figuresRead() before a window's own
//   checks, saveGuarded() before its step, and Enter in the field, which
//   neither moves on nor presses a button. The field is focused with its
//   notice; nothing is stored.
// - Its grids and lists take the arrows for their cells and let Tab go on to
//   the next control, and so do its texts of several lines (letTabMoveOn):
//   the keyboard reaches what follows them and Tab never moves a grid's
//   current row.
class TBaseForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBaseForm(QWidget *parent = nullptr);

    // Enter moves the focus in every control of the window but push buttons.
    void setEnterMovesFocus(bool on) { m_enterMovesFocus = on; }
    // Enter moves the focus out of this control.
    void setEnterMovesFocus(QWidget *control) { m_enterControls.insert(control); }

    // Runs `step`; on failure logs it, runs `undoPending` (its own failure is
    // logged too), shows message `message` of either catalogue (by default
    // ClientMessage::CannotSave, "امكان ثبت اطلاعات وجود ندارد") and returns
    // false. Where the server refused the step for a reason of its own (a
    // name that exists, a full disk), that reason is shown instead. True
    // when the step ran through.
    // Static, so that the main window saves the same way.
    static bool saveGuarded(const std::function<void()> &step, const std::function<void()> &undoPending = {},
                            AnyMessage message = ClientMessage::CannotSave);

    // True when every field of the window that takes a figure holds one;
    // else the first that holds a refused text is refused again where the
    // user sees it (TMB::RefuseHeldFigure) and the caller stores nothing.
    bool figuresRead();

    // Sends SetMyState with the window's caption (also what activation does).
    void announceCaption();

    // Every input that is a label's buddy and has no accessible name of its
    // own takes the label's caption as its name, so that a screen reader
    // finds a list or a grid by its label as it finds an edit (done when the
    // window is polished, before it first shows, and each time it shows,
    // after a window has set its captions for one use).
    void nameInputsByLabels();

    // Every grid and list of the window passes Tab and Shift+Tab on to the
    // next control instead of walking its cells, and every text of several
    // lines instead of taking a Tab character (done when the window is
    // polished and each time it shows, after a window has made its grids).
    void letTabMoveOn();

protected:
    bool event(QEvent *event) override;

private:
    friend class ApplicationFilter;
    // A key pressed in `control`, a control of this window with the focus:
    // true when the window used it (Enter moving the focus).
    bool keyPressed(QWidget *control, QKeyEvent *key);
    bool moveFocusOnEnter(QWidget *from);
    bool pressFocusedButton(QWidget *control, QKeyEvent *key);

    bool m_enterMovesFocus = false;
    QSet<QWidget *> m_enterControls;
};

// The program's one application-wide event filter, installed on the
// application the first time a window needs it. A key pressed in a control
// goes to the TBaseForm the control belongs to (keyPressed); then every event
// goes to the host, the main window, whose eventFilter sees the hints, the
// keys typed at any window and the wheel. So no window filters the whole
// application itself, and each key is looked at by one window. A list that
// drops down from a box takes the box's name as it shows (nameDroppedList).
class ApplicationFilter : public QObject
{
    Q_OBJECT
public:
    // Installs the filter on the application once.
    static ApplicationFilter &instance();
    // The object whose eventFilter sees every event of the program (null: none).
    static void setHost(QObject *host);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    QPointer<QObject> m_host;
};

// Sends SetMyState with a text (the presence text the server keeps with the
// operator); a failure is logged, never raised.
void SendMyState(const QString &text);

} // namespace korvalis
