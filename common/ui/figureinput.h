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
//
// The validator is also how the window's checks know a field that takes a
// figure (TMB::HoldsRefusedFigure): `notice` is what its refusal says
// (TMB::FigureNotice of its rules when empty).
class FigureValidator : public QValidator
{
public:
    FigureValidator(FigureRules rules, QObject *parent, const QString &notice = QString());
    State validate(QString &input, int &pos) const override;

    FigureRules rules() const { return m_rules; }
    QString notice() const { return m_notice; }

private:
    FigureRules m_rules;
    QString m_notice;
};

// Makes a plain edit take a figure under `rules`: FigureValidator, and a
// text that can no longer become a figure refused at once where the user
// sees it (TMB::RefuseFigure).
void takeFigure(QLineEdit *edit, FigureRules rules);

} // namespace korvalis
