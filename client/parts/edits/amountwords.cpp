/*
 * Shows a money field's amount in words in a label just beneath it. attach makes the helper a
 * child of the edit, filters the edit's focus events and follows textChanged. The label is created
 * on the first focus-in unless setLabel supplied one; it is shown on focus-in and hidden on
 * focus-out. update rewrites and moves the label only while the edit has the focus.
 */
#include "client/parts/edits/amountwords.h"

#include "common/core/numbers.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

namespace korvalis {

AmountWords *AmountWords::attach(QLineEdit *edit)
{
    return new AmountWords(edit);
}

AmountWords *AmountWords::of(const QLineEdit *edit)
{
    // Only direct children are searched; if two were attached, the first one found is returned.
    return edit ? edit->findChild<AmountWords *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void AmountWords::setLabel(QLabel *label)
{
    // The old label is deleted only when its parent is the edit's parent widget and a different
    // label replaces it; a label with any other parent is left alone.
    if (m_label && m_label->parent() == m_edit->parentWidget() && m_label != label)
        delete m_label;
    // m_label is a QPointer, so a label deleted elsewhere reads back as null.
    m_label = label;
    if (m_label)
        m_label->setVisible(m_edit->hasFocus());
    update();
}

AmountWords::AmountWords(QLineEdit *edit) : QObject(edit), m_edit(edit)
{
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, [this] { update(); });
}

bool AmountWords::eventFilter(QObject *watched, QEvent *event)
{
    // An edit without a parent widget never gets a label of its own.
    if (watched == m_edit && event->type() == QEvent::FocusIn && m_edit->parentWidget()) {
        if (!m_label) {
            m_label = new QLabel(m_edit->parentWidget());
            m_label->setObjectName(m_edit->objectName() + QStringLiteral("Words"));
            QFont small = m_label->font();
            small.setPointSizeF(small.pointSizeF() * 0.85);
            m_label->setFont(small);
            m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        update();
        m_label->show();
        m_label->raise();
    } else if (watched == m_edit && event->type() == QEvent::FocusOut && m_label) {
        m_label->hide();
    }
    return QObject::eventFilter(watched, event);
}

QString AmountWords::withNotice(const QString &words, const QString &text)
{
    return text.contains(QLatin1Char('.')) ? words + QStringLiteral(" - ") + wholeRialsNotice() : words;
}

QString AmountWords::wholeRialsNotice()
{
    return QStringLiteral("مبلغ به ريال است و اعشار ندارد: رقمهاي پس از مميز در مبلغ نمي آيند");
}

// Right-aligned with the field, never past the left edge of its parent.
void AmountWords::update()
{
    // A shared label follows only the field that has the focus.
    if (!m_label || !m_edit->hasFocus())
        return;
    QString digits = m_edit->text();
    // Grouping commas are stripped: "1,234.5" becomes "1234.5", and the point left in it makes
    // withNotice append the whole-rials notice.
    digits.remove(QLatin1Char(','));
    m_label->setText(withNotice(GetNum(StrToInt1(digits)), digits));
    m_label->adjustSize();
    QWidget *area = m_label->parentWidget();
    const QRect field(area ? m_edit->mapTo(area, QPoint(0, 0)) : m_edit->pos(), m_edit->size());
    // Example: a field spanning x 0 to 99 and a label 150 wide give 100 - 150 = -50, which is
    // clamped to 0.
    const int left = std::max(0, field.right() + 1 - m_label->width());
    m_label->move(left, field.bottom() + 1);
}

} // namespace korvalis
