#pragma once

#include <QSpinBox>

namespace korvalis {

// The spin box of every window of the client. Its figure is typed as every
// figure is: Persian and Arabic-Indic digits are digits ("۱۵" shows as
// "15"), whatever wrote them (a key, a paste, the accessibility interface).
// A key that can make no figure of the box (a letter, a sign, a digit that
// takes the figure past the box's bounds) is refused aloud: the box keeps
// what it held, the bell rings and the notice shows under the box (its
// accessible description until the next key it takes). Leaving the box with
// a figure not yet within its bounds puts the old figure back, as a spin box
// does.
class SpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit SpinBox(QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &pos) const override;

    // The notice a refused key shows.
    QString notice() const;

protected:
    int valueFromText(const QString &text) const override;
};

} // namespace korvalis
