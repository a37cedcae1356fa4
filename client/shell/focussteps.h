#pragma once

#include <functional>

class QObject;
class QWidget;

namespace korvalis {

// Runs `step` when `widget` loses the focus to another widget of the
// program, on its focus-out: before the widget taking the focus (`now`) has
// its focus-in, so a field's exit step always runs before the next field's
// enter step, whatever moved the focus. A window losing the focus as a whole
// is no leaving. The step lives as long as `context`.
//
//     onFocusLeaving(ui->Edit6, this, [this](QWidget *now) {
//         if (now != ui->Edit1)
//             amountsLeft();
//     });
void onFocusLeaving(QWidget *widget, QObject *context, std::function<void(QWidget *now)> step);

} // namespace korvalis
