#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>

class QLineEdit;

namespace korvalis {

// The amount of a money field in words ("GetNum": Persian words and the
// currency unit) in a small label just under the field, shown while the
// field has the focus and kept up to date as it is typed. The label is made
// at the first focus and belongs to the field's parent.
class AmountWords : public QObject
{
    Q_OBJECT
public:
    // Follows `edit` until it is destroyed (the edit owns this object).
    static AmountWords *attach(QLineEdit *edit);

    // The label, null before the field first had the focus.
    QLabel *label() const { return m_label; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit AmountWords(QLineEdit *edit);
    void update();

    QLineEdit *m_edit;
    QPointer<QLabel> m_label;
};

} // namespace korvalis
