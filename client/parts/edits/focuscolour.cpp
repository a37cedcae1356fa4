/*
 * Paints a field's base colour a fixed pale yellow while it holds the focus, and back when it
 * loses it. paintWhileFocused attaches an event filter whose parent is the field, so the filter
 * goes with the field.
 */
#include "client/parts/edits/focuscolour.h"

#include <QEvent>
#include <QPalette>
#include <QWidget>

namespace korvalis {

namespace {

// Follows the focus of the widget it belongs to.
class FocusPainter : public QObject
{
public:
    explicit FocusPainter(QWidget *field) : QObject(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            paintEditing(static_cast<QWidget *>(watched), event->type() == QEvent::FocusIn);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QColor editingBackground()
{
    return QColor(255, 255, 225);
}

void paintEditing(QWidget *field, bool editing)
{
    QPalette palette = field->palette();
    // Leaving the field restores the application's default base colour, not whatever base the
    // field had before.
    palette.setColor(QPalette::Base, editing ? editingBackground() : QPalette().color(QPalette::Base));
    field->setPalette(palette);
}

void paintWhileFocused(QWidget *field)
{
    new FocusPainter(field);
}

} // namespace korvalis
