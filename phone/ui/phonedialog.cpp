/*
 * Gives the telephone program's dialogs a right-to-left layout, Enter that moves to the next
 * control, and a keyboard chosen per field. The field registrations and eventFilter work together:
 * each registered field is watched, and when it takes the focus it selects English or Persian.
 */
#include "phone/ui/phonedialog.h"

#include "common/ui/tmb.h"
#include "platform/ui/persiankeymap.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace teldrum {

using korvalis::TMB;

PhoneDialog::PhoneDialog(QWidget *parent) : QDialog(parent)
{
    setLayoutDirection(Qt::RightToLeft);
}

void PhoneDialog::englishOnEntry(QWidget *field)
{
    korvalis::PersianKeyMap::setEnglishOnly(field);
    m_english.insert(field);
    // The dialog is the filter, so its eventFilter sees this field gaining the focus.
    field->installEventFilter(this);
}

void PhoneDialog::persianOnEntry(QWidget *field)
{
    m_persian.insert(field);
    field->installEventFilter(this);
}

void PhoneDialog::upperCase(QLineEdit *edit)
{
    // textEdited comes only from typing, not from setText, so the setText below does not call this
    // lambda again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int pos = edit->cursorPosition();
        edit->setText(upper);
        // setText moves the cursor to the end, so it is put back. For example, typing "b" into
        // "a|c" gives "ABC" with the cursor after B.
        edit->setCursorPosition(pos);
    });
}

void PhoneDialog::keyPressEvent(QKeyEvent *event)
{
    if (m_enterMovesFocus && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        int key = event->key();
        // FormFocusControl may set key to 0 to mark this Enter as handled. Any other value lets
        // QDialog handle the key.
        TMB::FormFocusControl(this, key);
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

bool PhoneDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // A field that is in both sets gets the English keyboard.
        if (m_english.contains(watched))
            TMB::SetEnglish();
        else if (m_persian.contains(watched))
            TMB::SetPersian();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace teldrum
