/*
 * Installs a validator on a line edit that rewrites its text through dateText. It refuses any text
 * that dateText cannot read or that runs past ten characters. A refusal made while the edit has
 * the focus sets a dynamic property on the edit, makes the notice its accessible description,
 * beeps and shows a tooltip under it. The next accepted text clears the property and the
 * description. takeDate installs the validator, with the edit as its parent.
 */
#include "common/ui/dateinput.h"

#include "common/core/jalali.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolTip>

namespace korvalis {

namespace {

// Dynamic property that records a refusal, so the next accepted text knows to clear the accessible
// description.
constexpr char kDateRefused[] = "korvalisDateRefused";
constexpr int kDateLength = 10; // "1405/09/20"

} // namespace

DateValidator::DateValidator(QLineEdit *edit) : QValidator(edit), m_edit(edit) {}

QString DateValidator::notice()
{
    return QStringLiteral(
        "تاريخ با رقم و «/» نوشته مي شود (مانند 1405/09/20)؛ اين حرف در تاريخ پذيرفته نمي شود");
}

QValidator::State DateValidator::validate(QString &input, int &) const
{
    const QString text = dateText(input);
    if (text.isNull() || text.size() > kDateLength) {
        // Only what the user typed is refused aloud; a text the program
        // writes is its own to check.
        if (m_edit->hasFocus()) {
            m_edit->setProperty(kDateRefused, true);
            m_edit->setAccessibleDescription(notice());
            QApplication::beep();
            // The tooltip is anchored at the edit's bottom-left corner and stays for four seconds.
            QToolTip::showText(m_edit->mapToGlobal(QPoint(0, m_edit->height())), notice(), m_edit, QRect(),
                               4000);
        }
        return Invalid;
    }
    // The rewritten text replaces the input, so Persian and Arabic-Indic digits are stored as
    // Latin ones.
    input = text;
    if (m_edit->property(kDateRefused).toBool()) {
        m_edit->setProperty(kDateRefused, false);
        m_edit->setAccessibleDescription(QString());
    }
    return Acceptable;
}

void takeDate(QLineEdit *edit)
{
    edit->setValidator(new DateValidator(edit));
}

} // namespace korvalis
