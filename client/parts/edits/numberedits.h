#pragma once

#include "common/core/numbers.h"

#include <QLineEdit>

class QLabel;

namespace korvalis {

// What the money and quantity edits share. A figure is read as readFigure
// reads it under the field's rules, typed, pasted or set from outside: its
// digits (Persian ones too) as digits, "/" and "٫" as the decimal point. A
// key after which the text can no longer become a figure is refused visibly:
// a notice under the field says what the field takes (refusalNotice, also
// the edit's accessible description) and the bell rings. The key stays in
// the text, so that "3,5" is shown as typed and read as no figure (figure()
// none), never as 35 nor as its first digits: while the text is no figure,
// value() is the figure the field held before the user's typing (when it
// was entered, or as the program last wrote it), and valueEdited takes the
// window's rules back to it; whatever stores the field refuses the text
// (figureRead, TMB::RefuseHeldFigure). The program's own writes
// (setText and clear called on the edit) are told apart from the user's
// changes (programWriting).
class NumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    // The program's own writes of the text (a display, a proposal).
    void setText(const QString &text);
    void clear();
    // What the notice of a refused key says.
    QString refusalNotice() const { return m_notice; }
    // The figure the text holds; none when the field's rules refuse it.
    std::optional<Figure> figure() const;
    // Whether the text holds a figure; when it does not, the refusal is
    // shown again and the edit takes the focus with its text selected: the
    // caller saves nothing.
    bool figureRead();
    // The field takes no figure above `most` (0: no bound), and a negative
    // one only when `negative` and its kind takes one (an amount): past
    // them the text is refused where it stands as any text that is no
    // figure, never cut or brought back to the bound.
    void limit(qint64 most, bool negative);
    FigureRules rules() const { return m_rules; }

protected:
    NumberEdit(FigureRules rules, const QString &notice, QWidget *parent);
    bool programWriting() const { return m_programWrites > 0; }
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void refuseKey();

private:
    FigureRules m_rules;
    QString m_notice;
    int m_programWrites = 0;
    // The field's kind and what its notice says of it, before its limits.
    FigureRules m_kindRules;
    QString m_kindNotice;
};

// An edit for a whole amount of money: digits only while typing; leaving it
// groups the thousands ("1250000" shows as "1,250,000"). The value is the
// whole number whatever the grouping (0 when empty). Amounts are whole
// rials: a decimal mark (".", "/", "٫") is refused where it is typed, and
// the text holding it is no amount ("750/5" is neither 750 nor 7,505); the
// words under the field say so while the mark stands
// (AmountWords::withNotice). While it has the focus the amount shows in
// words under it (AmountWords).
//
// A window's rules follow valueEdited, never textChanged. The program's own
// writes (setValue, setText and clear called on the MoneyEdit, the
// separators dropped on entering and put back on leaving) change the text
// but not what the user typed, and run no rule. Any other change of the
// text is the user's, whatever its route: typed, pasted, or set from outside
// through the accessibility interface (voice control, an on-screen
// keyboard: Qt writes it through QLineEdit::setText).
class MoneyEdit : public NumberEdit
{
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget *parent = nullptr);

    qint64 value() const;
    void setValue(qint64 value);

    // The amount in words (GetNum) shown in `words` while the edit has the
    // focus, hidden while it has not.
    void setWordsLabel(QLabel *words);
    // An amount typed above the ceiling becomes the ceiling; 0: none.
    void setCeiling(qint64 ceiling);
    qint64 ceiling() const { return m_ceiling; }
    // The keys "+" and "-" ask a percentage (utility form, "FLOAT": "2.5"
    // is two and a half percent) and raise or lower the amount by it; the
    // key itself is not typed.
    void setPercentKeys(bool on) { m_percentKeys = on; }
    // What the "+" or "-" key does, without the key.
    void askPercent(bool raise);

signals:
    // The user changed the amount: typed, deleted, pasted, undone, or by a
    // percentage key; sent once the ceiling is applied, only when the value
    // differs from the one before (a separator typed changes nothing).
    void valueEdited(qint64 value);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchChanges();
    void applyCeiling();
    void showWords();

    void userChanged(qint64 before);

    QLabel *m_words = nullptr;
    qint64 m_ceiling = 0;
    // The value as last shown, whoever set it.
    qint64 m_value = 0;
    // The amount before the user's typing: as the field was entered, or as
    // the program last wrote it.
    qint64 m_settled = 0;
    bool m_percentKeys = false;
    bool m_watchingChanges = false;
};

// An edit for a quantity: a number with an optional fraction ("2.5", typed
// also "2/5", "2٫5" or "۲٫۵"); a negative quantity is not typed, and a comma
// is refused visibly (never read as a point or a separator). The value is 0
// when empty. As with MoneyEdit, a window's rules follow valueEdited, and
// the program's own writes (setValue, setText, clear) are told apart from the
// user's changes.
class QuantityEdit : public NumberEdit
{
    Q_OBJECT
public:
    explicit QuantityEdit(QWidget *parent = nullptr);

    double value() const;
    void setValue(double value);

signals:
    // The user changed the quantity (typed, deleted, pasted, undone, or set
    // through the accessibility interface); never sent for the program's
    // own writes.
    void valueEdited(double value);

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    double m_value = 0;
    // The quantity before the user's typing (see MoneyEdit).
    double m_settled = 0;
};

} // namespace korvalis
