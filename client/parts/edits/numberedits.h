#pragma once

#include <QLineEdit>

namespace korvalis {

// An edit for a whole amount of money: digits only while typing; leaving it
// groups the thousands ("1250000" shows as "1,250,000"). The value is the
// whole number whatever the grouping (0 when empty). While it has the
// focus the amount shows in words under it (AmountWords).
class MoneyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget *parent = nullptr);

    qint64 value() const;
    void setValue(qint64 value);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// An edit for a quantity: a number with an optional fraction ("2.5"); a
// negative quantity is not typed. The value is 0 when empty.
class QuantityEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit QuantityEdit(QWidget *parent = nullptr);

    double value() const;
    void setValue(double value);
};

} // namespace korvalis
