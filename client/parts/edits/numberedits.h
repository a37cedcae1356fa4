#pragma once

#include <QLineEdit>

class QLabel;

namespace korvalis {

// The amount raised (raise) or lowered by a whole percentage:
// Round(A + A*p/100) or Round(A - A*p/100) in exact integers, a half going
// to the even neighbour (1,015 +10 % is 1,116; 1,005 +10 % is 1,106).
qint64 percentChanged(qint64 amount, qint64 percent, bool raise);

// An edit for a whole amount of money: digits only while typing; leaving it
// groups the thousands ("1250000" shows as "1,250,000"). The value is the
// whole number whatever the grouping (0 when empty). Amounts are whole
// rials: a decimal mark (".", "/", "٫") is typed as the point and ends the
// amount, so "1500.75" is 1,500, never 150,075; the words under the field
// say so while the mark stands (AmountWords::withNotice), and leaving it
// shows "1,500". While it has the
// focus the amount shows in words under it (AmountWords).
//
// A window's rules follow valueEdited, never textChanged. The program's own
// writes (setValue, setText and clear called on the MoneyEdit, the
// separators dropped on entering and put back on leaving) change the text
// but not what the user typed, and run no rule. Any other change of the
// text is the user's, whatever its route: typed, pasted, or set from outside
// through the accessibility interface (voice control, an on-screen
// keyboard: Qt writes it through QLineEdit::setText).
class MoneyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget *parent = nullptr);

    qint64 value() const;
    void setValue(qint64 value);
    // The program's own writes of the text (a display, a proposal).
    void setText(const QString &text);
    void clear();

    // The amount in words (GetNum) shown in `words` while the edit has the
    // focus, hidden while it has not.
    void setWordsLabel(QLabel *words);
    // An amount typed above the ceiling becomes the ceiling; 0: none.
    void setCeiling(qint64 ceiling);
    qint64 ceiling() const { return m_ceiling; }
    // The keys "+" and "-" ask a whole percentage (utility form, "INTEGER")
    // and raise or lower the amount by it; the key itself is not typed.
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
    // Writes the text as the program's own write.
    void write(const QString &text);

    QLabel *m_words = nullptr;
    qint64 m_ceiling = 0;
    // The value as last shown, whoever set it.
    qint64 m_value = 0;
    bool m_percentKeys = false;
    bool m_watchingChanges = false;
    // Above 0 while the program writes the text.
    int m_programWrites = 0;
};

// An edit for a quantity: a number with an optional fraction ("2.5"); a
// negative quantity is not typed. The value is 0 when empty. As with
// MoneyEdit, a window's rules follow valueEdited, and the program's own
// writes (setValue, setText, clear) are told apart from the user's changes.
class QuantityEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit QuantityEdit(QWidget *parent = nullptr);

    double value() const;
    void setValue(double value);
    void setText(const QString &text);
    void clear();

signals:
    // The user changed the quantity (typed, deleted, pasted, undone, or set
    // through the accessibility interface); never sent for the program's
    // own writes.
    void valueEdited(double value);

private:
    double m_value = 0;
    int m_programWrites = 0;
};

} // namespace korvalis
