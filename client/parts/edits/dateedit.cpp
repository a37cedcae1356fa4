#include "client/parts/edits/dateedit.h"

#include "common/core/jalali.h"
#include "common/ui/dateinput.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"

#include <QFocusEvent>
#include <QTimer>

namespace korvalis {

int readTypedDate(const QString &text)
{
    return readRealDate(text);
}

DateEdit::DateEdit(QWidget *parent) : QLineEdit(parent)
{
    // Digits (Persian ones as Latin) and slashes, read left to right.
    takeDate(this);
    setLayoutDirection(Qt::LeftToRight);
    setAlignment(Qt::AlignCenter);
}

void DateEdit::setDate(int date)
{
    setText(date > 0 ? DateToStr(date) : QString());
}

bool DateEdit::commit()
{
    if (text().trimmed().isEmpty())
        return true;
    const int typed = readTypedDate(text());
    if (typed == 0) {
        if (MB)
            MB->CreateError(SharedMessage::BadDate, QString());
        return false;
    }
    setDate(typed);
    return true;
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // The message box takes the focus itself; that focus-out is not checked.
    if (m_refusing || event->reason() == Qt::ActiveWindowFocusReason ||
        event->reason() == Qt::PopupFocusReason || leftBackwardFreely(event))
        return;
    if (text().trimmed().isEmpty() || readTypedDate(text()) != 0) {
        commit();
        return;
    }
    // Refused after the focus has moved on, then brought back.
    m_refusing = true;
    QTimer::singleShot(0, this, [this] {
        commit();
        setFocus(Qt::OtherFocusReason);
        selectAll();
        m_refusing = false;
    });
}

bool DateEdit::leftBackwardFreely(const QFocusEvent *event) const
{
    return m_backwardFree && event->reason() == Qt::BacktabFocusReason;
}

bool datesReal(QWidget *scope)
{
    QList<DateEdit *> boxes = scope->findChildren<DateEdit *>();
    // In the order the focus walks them.
    QList<DateEdit *> ordered;
    for (QWidget *w = scope->nextInFocusChain(); w && w != scope && !boxes.isEmpty();
         w = w->nextInFocusChain()) {
        if (auto *box = qobject_cast<DateEdit *>(w); box && boxes.removeOne(box))
            ordered << box;
    }
    return datesReal(ordered << boxes);
}

bool datesReal(const QList<DateEdit *> &boxes)
{
    for (DateEdit *box : boxes) {
        // Left a moment ago (the click on the confirming button): its own
        // refusal is on its way.
        if (box->refusing())
            return false;
        if (!box->isVisibleTo(box->window()) || !box->isEnabled() || box->isReadOnly())
            continue;
        if (!box->commit()) {
            box->setFocus(Qt::OtherFocusReason);
            box->selectAll();
            return false;
        }
    }
    return true;
}

} // namespace korvalis
