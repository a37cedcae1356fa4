#include "client/parts/edits/numberedits.h"

#include "client/parts/edits/amountwords.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <limits>

namespace korvalis {

namespace {

// The decimal marks a keyboard gives: the point, the slash that Persian
// writing uses for it, and the Persian decimal separator.
bool isDecimalMark(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char('/') || c == QChar(0x066B);
}

} // namespace

MoneyEdit::MoneyEdit(QWidget *parent) : QLineEdit(parent)
{
    // A decimal mark is taken (as the point, keyPressEvent) and ends the
    // amount: the digits after it are shown while typing but never join the
    // whole rials before it, and leaving the edit shows the amount without
    // them.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9,]{0,24}(\\.[0-9]{0,6})?")), this));
    setLayoutDirection(Qt::LeftToRight);
    setAlignment(Qt::AlignLeft);
    AmountWords::attach(this);
    // Every change of the text that is not the program's own write is the
    // user's: typed (textEdited comes first), or set from outside.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (m_programWrites > 0)
            m_value = value();
        else
            userChanged(m_value);
    });
}

void MoneyEdit::write(const QString &text)
{
    ++m_programWrites;
    QLineEdit::setText(text);
    --m_programWrites;
}

void MoneyEdit::setText(const QString &text)
{
    write(text);
}

void MoneyEdit::clear()
{
    write(QString());
}

void MoneyEdit::userChanged(qint64 before)
{
    applyCeiling();
    m_value = value();
    if (m_value != before)
        emit valueEdited(m_value);
}

qint64 MoneyEdit::value() const
{
    QString digits = text();
    if (const qsizetype mark = digits.indexOf(QLatin1Char('.')); mark >= 0)
        digits.truncate(mark);
    digits.remove(QLatin1Char(','));
    return digits.toLongLong();
}

void MoneyEdit::setValue(qint64 value)
{
    write(hasFocus() ? QString::number(value) : IntToStr1(value));
}

// Typed without separators; shown with them.
void MoneyEdit::focusInEvent(QFocusEvent *event)
{
    QString digits = text();
    write(digits.remove(QLatin1Char(',')));
    QLineEdit::focusInEvent(event);
}

void MoneyEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!text().isEmpty())
        write(IntToStr1(value()));
}

// ---- words, ceiling and percentage keys ------------------------------------------------

qint64 percentChanged(qint64 amount, qint64 percent, bool raise)
{
    // A*(100 +- p) / 100, rounded half to even, in 128-bit integers.
    const __int128 scaled = static_cast<__int128>(amount) * (raise ? 100 + percent : 100 - percent);
    __int128 whole = scaled / 100;
    const __int128 rest = scaled % 100;
    const __int128 twice = (rest < 0 ? -rest : rest) * 2;
    if (twice > 100 || (twice == 100 && whole % 2 != 0))
        whole += scaled < 0 ? -1 : 1;
    if (whole > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    if (whole < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(whole);
}

void MoneyEdit::setWordsLabel(QLabel *words)
{
    m_words = words;
    if (m_words)
        m_words->setVisible(hasFocus());
    installEventFilter(this);
    watchChanges();
}

void MoneyEdit::setCeiling(qint64 ceiling)
{
    m_ceiling = ceiling;
    watchChanges();
    applyCeiling();
}

void MoneyEdit::watchChanges()
{
    if (m_watchingChanges)
        return;
    m_watchingChanges = true;
    connect(this, &QLineEdit::textChanged, this, [this] {
        applyCeiling();
        showWords();
    });
}

void MoneyEdit::applyCeiling()
{
    if (m_ceiling > 0 && value() > m_ceiling)
        setValue(m_ceiling);
}

void MoneyEdit::showWords()
{
    if (!m_words)
        return;
    m_words->setText(AmountWords::withNotice(GetNum(value()), text()));
    m_words->setVisible(hasFocus());
}

bool MoneyEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && m_words)
        QMetaObject::invokeMethod(
            this, [this] { showWords(); }, Qt::QueuedConnection);
    return QLineEdit::eventFilter(watched, event);
}

void MoneyEdit::keyPressEvent(QKeyEvent *event)
{
    if (m_percentKeys && (event->text() == QLatin1String("+") || event->text() == QLatin1String("-"))) {
        askPercent(event->text() == QLatin1String("+"));
        event->accept();
        return;
    }
    if (event->text().size() != 1 || !isDecimalMark(event->text().front())) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Every mark is typed as the point, the one StrToInt1 and the
    // validator read as the end of the amount.
    QKeyEvent point(event->type(), Qt::Key_Period, event->modifiers(), QStringLiteral("."),
                    event->isAutoRepeat(), ushort(event->count()));
    QLineEdit::keyPressEvent(&point);
    event->setAccepted(point.isAccepted());
}

void MoneyEdit::askPercent(bool raise)
{
    if (!MB)
        return;
    QString typed;
    if (!MB->ReadCompleteInfo(typed, raise ? QStringLiteral("افزايش درصد") : QStringLiteral("كاهش درصد"),
                              QStringLiteral("اعمال درصد "), QStringLiteral("INTEGER")))
        return;
    const qint64 before = m_value;
    setValue(percentChanged(value(), StrToInt1(typed), raise));
    userChanged(before);
}

QuantityEdit::QuantityEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,12}(\\.[0-9]{0,6})?")), this));
    setLayoutDirection(Qt::LeftToRight);
    setAlignment(Qt::AlignLeft);
    // Every change of the text that is not the program's own write is the
    // user's, typed or set from outside.
    connect(this, &QLineEdit::textChanged, this, [this] {
        const double before = m_value;
        m_value = value();
        if (m_programWrites == 0 && m_value != before)
            emit valueEdited(m_value);
    });
}

double QuantityEdit::value() const
{
    return text().toDouble();
}

void QuantityEdit::setValue(double value)
{
    setText(QLocale::c().toString(value, 'g', 15));
}

void QuantityEdit::setText(const QString &text)
{
    ++m_programWrites;
    QLineEdit::setText(text);
    --m_programWrites;
}

void QuantityEdit::clear()
{
    setText(QString());
}

} // namespace korvalis
