#pragma once

#include <QValidator>

class QLineEdit;

namespace korvalis {

// The validator of every date box of the programs (the date edits of the
// windows, the date prompts): the text is rewritten by dateChar (one
// character for one, so the caret stays), whatever wrote it: a key, a paste,
// an input method, or the accessibility interface. Persian and Arabic-Indic
// digits are digits ("۱۴۰۵/۰۹/۲۰" shows as "1405/09/20"); a text with any
// other character than digits and "/", or longer than ten, is refused: the
// box keeps what it held, and a key refused while the box has the focus
// rings the bell and shows the notice under the box (its accessible
// description until the next key it takes).
class DateValidator : public QValidator
{
public:
    explicit DateValidator(QLineEdit *edit);
    State validate(QString &input, int &pos) const override;

    // The notice a refused key shows.
    static QString notice();

private:
    QLineEdit *m_edit;
};

// Makes `edit` a date box (its validator a DateValidator).
void takeDate(QLineEdit *edit);

} // namespace korvalis
