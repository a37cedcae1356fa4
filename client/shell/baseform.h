#pragma once

#include <QDialog>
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
// - One guarded save: saveGuarded() runs a step; when the step fails, the
//   failure is logged, what the window holds pending on the server is undone,
//   a catalogue message is shown and false is returned.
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
    // logged too), shows client message `message` (1: "امكان ثبت اطلاعات وجود
    // ندارد") and returns false. True when the step ran through.
    bool saveGuarded(const std::function<void()> &step, const std::function<void()> &undoPending = {},
                     int message = 1);

    // Sends SetMyState with the window's caption (also what activation does).
    void announceCaption();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool moveFocusOnEnter(QWidget *from);

    bool m_enterMovesFocus = false;
    QSet<QWidget *> m_enterControls;
    bool m_filterInstalled = false;
};

// Sends SetMyState with a text (the presence text the server keeps with the
// operator); a failure is logged, never raised.
void SendMyState(const QString &text);

} // namespace korvalis
