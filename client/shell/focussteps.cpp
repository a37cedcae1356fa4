#include "client/shell/focussteps.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace korvalis {

namespace {

class LeavingFilter : public QObject
{
public:
    LeavingFilter(QObject *parent, std::function<void(QWidget *)> step)
        : QObject(parent), m_step(std::move(step))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // While a focus-out is delivered the application's focus widget is
        // already the one taking the focus.
        if (event->type() == QEvent::FocusOut) {
            QWidget *now = QApplication::focusWidget();
            if (now && now != watched)
                m_step(now);
        }
        return false;
    }

private:
    std::function<void(QWidget *)> m_step;
};

} // namespace

void onFocusLeaving(QWidget *widget, QObject *context, std::function<void(QWidget *now)> step)
{
    widget->installEventFilter(new LeavingFilter(context, std::move(step)));
}

} // namespace korvalis
