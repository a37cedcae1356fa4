#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>

class QLineEdit;

namespace korvalis {

// The amount of a money field in words ("GetNum": Persian words and the
// currency unit) in a small label just under the field, right-aligned with
// it and never left of its parent's edge, shown while the field has the
// focus and kept up to date as it is typed. The label is made at the first
// focus and belongs to the field's parent, unless the window hands its own
// (one hint that all its money fields share):
//
//     AmountWords::of(ui->Edit7)->setLabel(ui->StaticText2);
class AmountWords : public QObject
{
    Q_OBJECT
public:
    // Follows `edit` until it is destroyed (the edit owns this object).
    static AmountWords *attach(QLineEdit *edit);
    // The one attached to `edit`; null when none.
    static AmountWords *of(const QLineEdit *edit);

    // The words go to `label` (a floating label of the window, hidden while
    // the field has not the focus) instead of a label of their own.
    void setLabel(QLabel *label);

    // The label, null before the field first had the focus.
    QLabel *label() const { return m_label; }

    // The words of an amount as the label shows them for the field's
    // `text`: followed, while a decimal point stands in it, by the notice
    // that amounts are whole rials (the digits after the point are not
    // part of the amount).
    static QString withNotice(const QString &words, const QString &text);
    static QString wholeRialsNotice();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit AmountWords(QLineEdit *edit);
    void update();

    QLineEdit *m_edit;
    QPointer<QLabel> m_label;
};

} // namespace korvalis
