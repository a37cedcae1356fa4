#pragma once

#include "common/core/numbers.h"

#include <QValidator>

class QLineEdit;

namespace korvalis {

// The validator of a field that takes a figure: the text is first rewritten
// by figureText (one character for one, so the caret stays), whatever wrote
// it: a key, a paste, an input method, or the accessibility interface
// through QLineEdit::setText. A text the field's rules do not read as a
// figure is kept as typed (Intermediate), never cut down to the digits in
// it: the field then holds no figure, and its readers refuse it
// (TMB::ReadFigure, NumberEdit::figureRead).
class FigureValidator : public QValidator
{
public:
    FigureValidator(FigureRules rules, QObject *parent);
    State validate(QString &input, int &pos) const override;

private:
    FigureRules m_rules;
};

// Makes a plain edit take a figure under `rules`: FigureValidator, and a
// text that can no longer become a figure refused at once where the user
// sees it (TMB::RefuseFigure).
void takeFigure(QLineEdit *edit, FigureRules rules);

} // namespace korvalis
