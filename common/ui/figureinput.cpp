/*
 * Installs FigureValidator, which rewrites the text through figureText and calls it Acceptable
 * only when readFigure reads it under the field's rules, else Intermediate so the text is kept.
 * takeFigure also shows or clears the refusal on each user edit.
 */
#include "common/ui/figureinput.h"

#include "common/ui/tmb.h"

#include <QLineEdit>

namespace korvalis {

FigureValidator::FigureValidator(FigureRules rules, QObject *parent, const QString &notice)
    : QValidator(parent), m_rules(rules), m_notice(notice)
{
}

QValidator::State FigureValidator::validate(QString &input, int &) const
{
    input = figureText(input);
    return readFigure(input, m_rules) ? Acceptable : Intermediate;
}

void takeFigure(QLineEdit *edit, FigureRules rules)
{
    edit->setValidator(new FigureValidator(rules, edit));
    // textEdited fires only for the user's edits, not for setText, so the program's own writes
    // never ring the bell.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, rules](const QString &text) {
        if (figureBegun(text, rules))
            TMB::ClearFigureRefusal(edit);
        else
            TMB::RefuseFigure(edit, rules);
    });
}

} // namespace korvalis
