#include "client/parts/edits/numberedits.h"

#include "client/parts/edits/amountwords.h"
#include "common/core/numbers.h"

#include <QLocale>
#include <QRegularExpressionValidator>

namespace korvalis {

MoneyEdit::MoneyEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9,]{0,24}")), this));
    setLayoutDirection(Qt::LeftToRight);
    setAlignment(Qt::AlignLeft);
    AmountWords::attach(this);
}

qint64 MoneyEdit::value() const
{
    QString digits = text();
    digits.remove(QLatin1Char(','));
    return digits.toLongLong();
}

void MoneyEdit::setValue(qint64 value)
{
    setText(hasFocus() ? QString::number(value) : IntToStr1(value));
}

// Typed without separators; shown with them.
void MoneyEdit::focusInEvent(QFocusEvent *event)
{
    QString digits = text();
    setText(digits.remove(QLatin1Char(',')));
    QLineEdit::focusInEvent(event);
}

void MoneyEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!text().isEmpty())
        setText(IntToStr1(value()));
}

QuantityEdit::QuantityEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,12}(\\.[0-9]{0,6})?")), this));
    setLayoutDirection(Qt::LeftToRight);
    setAlignment(Qt::AlignLeft);
}

double QuantityEdit::value() const
{
    return text().toDouble();
}

void QuantityEdit::setValue(double value)
{
    setText(QLocale::c().toString(value, 'g', 15));
}

} // namespace korvalis
