#pragma once

#include <QDialog>
#include <QSet>

class QLineEdit;

namespace teldrum {

// What every modal window of the telephone program does: it reads right to
// left, Enter moves the focus to the next control (unless a button has the
// focus, which Enter then presses), and the keyboard switches to English or
// Persian as a field that asks for it takes the focus.
class PhoneDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PhoneDialog(QWidget *parent = nullptr);

protected:
    // Enter moves the focus on (on by default).
    void setEnterMovesFocus(bool on) { m_enterMovesFocus = on; }
    // Entering the field selects the English (names, passwords) or the
    // Persian keyboard; English fields receive keys unchanged.
    void englishOnEntry(QWidget *field);
    void persianOnEntry(QWidget *field);
    // Typing in the edit comes out in upper case.
    static void upperCase(QLineEdit *edit);

    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_enterMovesFocus = true;
    QSet<QObject *> m_english;
    QSet<QObject *> m_persian;
};

} // namespace teldrum
