/*
 * Digits in the box's text are turned into Latin ones before QSpinBox validates or parses it. A
 * text rejected while the box has the focus rings the bell and shows the notice as a tooltip and
 * as the accessible description. A dynamic property marks the refusal so that the next accepted
 * text clears the description.
 */
#include "client/parts/edits/spinbox.h"

#include "common/core/numbers.h"

#include <QApplication>
#include <QToolTip>

namespace korvalis {

namespace {

constexpr char kSpinRefused[] = "korvalisSpinRefused";

} // namespace

SpinBox::SpinBox(QWidget *parent) : QSpinBox(parent) {}

QString SpinBox::notice() const
{
    return QStringLiteral("عدد با رقم نوشته مي شود و از %1 تا %2 است؛ اين كليد پذيرفته نمي شود")
        .arg(minimum())
        .arg(maximum());
}

QValidator::State SpinBox::validate(QString &input, int &pos) const
{
    // The input is rewritten in place, so the box shows Latin digits.
    input = latinDigits(input);
    const QValidator::State state = QSpinBox::validate(input, pos);
    // The box is not const to the user: the refusal is said on it.
    auto *self = const_cast<SpinBox *>(this);
    if (state == QValidator::Invalid) {
        // Only what the user typed is refused aloud.
        if (hasFocus()) {
            self->setProperty(kSpinRefused, true);
            self->setAccessibleDescription(notice());
            QApplication::beep();
            QToolTip::showText(mapToGlobal(QPoint(0, height())), notice(), self, QRect(), 4000);
        }
    } else if (property(kSpinRefused).toBool()) {
        self->setProperty(kSpinRefused, false);
        self->setAccessibleDescription(QString());
    }
    return state;
}

int SpinBox::valueFromText(const QString &text) const
{
    return QSpinBox::valueFromText(latinDigits(text));
}

} // namespace korvalis
