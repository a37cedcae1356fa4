#include "client/parts/edits/numberedits.h"

#include "client/parts/edits/amountwords.h"
#include "common/core/numbers.h"
#include "common/ui/figureinput.h"
#include "common/ui/tmb.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QToolTip>

namespace korvalis {

namespace {

// QLineEdit's length when none is given.
constexpr int kNoLength = 32767;

} // namespace

// ---- what both edits share ------------------------------------------------------------------

NumberEdit::NumberEdit(FigureRules rules, const QString &notice, QWidget *parent)
    : QLineEdit(parent), m_rules(rules), m_notice(notice), m_kindRules(rules), m_kindNotice(notice)
{
    setValidator(new FigureValidator(rules, this, notice));
    setLayoutDirection(Qt::LeftToRight);
    setAlignment(Qt::AlignLeft);
    // The refusal stays the edit's accessible description while its text
    // can no longer become a figure.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (accessibleDescription() == m_notice && figureBegun(text(), m_rules))
            setAccessibleDescription(QString());
    });
}

std::optional<Figure> NumberEdit::figure() const
{
    return readFigure(text(), m_rules);
}

bool NumberEdit::figureRead()
{
    if (figure())
        return true;
    setFocus(Qt::OtherFocusReason);
    selectAll();
    refuseKey();
    return false;
}

void NumberEdit::limit(qint64 most, bool negative)
{
    const bool kindNegative = m_kindRules.negative;
    m_rules = m_kindRules;
    m_rules.most = most;
    m_rules.negative = kindNegative && negative;
    // "مبلغ با رقم نوشته مي شود" and what the limits add to it, then why
    // the key is refused.
    const qsizetype cut = m_kindNotice.indexOf(QStringLiteral("؛"));
    QString notice = m_kindNotice.left(cut);
    if (kindNegative && !m_rules.negative)
        notice += QStringLiteral("، منفي نيست");
    if (most > 0)
        notice += QStringLiteral(" و از %1 بيشتر نيست").arg(IntToStr1(most));
    m_notice = notice + m_kindNotice.mid(cut);
    delete validator();
    setValidator(new FigureValidator(m_rules, this, m_notice));
}

bool NumberEdit::event(QEvent *event)
{
    // A length given the field (its form, or its window before it shows)
    // bounds its digits: a figure past it is refused as typed, never cut
    // down to its first digits by the edit.
    if (event->type() == QEvent::Polish && maxLength() < kNoLength) {
        const int digits = maxLength();
        setMaxLength(kNoLength);
        if (digits < 19) {
            qint64 most = 9;
            for (int i = 1; i < digits; ++i)
                most = most * 10 + 9;
            limit(most, m_rules.negative);
        }
    }
    return QLineEdit::event(event);
}

void NumberEdit::setText(const QString &text)
{
    ++m_programWrites;
    QLineEdit::setText(text);
    --m_programWrites;
}

void NumberEdit::clear()
{
    setText(QString());
}

void NumberEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    if (typed.size() != 1 || !typed.front().isPrint() || isReadOnly() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The text the key leaves, as the field reads it: a key after which the
    // text can no longer become a figure is refused where the user sees it,
    // and stays in the text, so that "3,5" is never taken for 35.
    const QChar figure = figureChar(typed.front());
    QString after = text();
    int at = cursorPosition();
    if (hasSelectedText()) {
        at = selectionStart();
        after.remove(at, selectedText().size());
    }
    after.insert(at, figure);
    // A key past the field's length is dropped by the edit: said, never
    // unseen.
    if (!figureBegun(after, m_rules) || after.size() > maxLength())
        refuseKey();
    if (figure == typed.front()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A Persian digit or decimal mark is typed as what it reads as, so that
    // the edit's undo keeps it as one key.
    QKeyEvent mapped(event->type(), figure == QLatin1Char('.') ? int(Qt::Key_Period) : event->key(),
                     event->modifiers(), QString(figure), event->isAutoRepeat(), ushort(event->count()));
    QLineEdit::keyPressEvent(&mapped);
    event->setAccepted(mapped.isAccepted());
}

void NumberEdit::refuseKey()
{
    setAccessibleDescription(m_notice);
    QApplication::beep();
    QToolTip::showText(mapToGlobal(QPoint(0, height())), m_notice, this, QRect(), 4000);
}

// ---- money ------------------------------------------------------------------------------

// Amounts are whole rials: a decimal mark is refused as any key that is no
// part of an amount.
MoneyEdit::MoneyEdit(QWidget *parent)
    : NumberEdit(figures::amount, QStringLiteral("مبلغ با رقم نوشته مي شود؛ اين کليد در مبلغ پذيرفته نيست"),
                 parent)
{
    AmountWords::attach(this);
    // Every change of the text that is not the program's own write is the
    // user's: typed (textEdited comes first), or set from outside.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (programWriting()) {
            if (const std::optional<Figure> read = figure())
                m_settled = read->wholeValue();
            m_value = value();
        } else {
            userChanged(m_value);
        }
    });
}

void MoneyEdit::userChanged(qint64 before)
{
    // A text that is no figure is never its first digits: the window's rules
    // go back to the amount the field held before the typing, and its
    // readers refuse the text meanwhile.
    if (!figure()) {
        m_value = m_settled;
        if (m_value != before)
            emit valueEdited(m_value);
        return;
    }
    applyCeiling();
    m_value = value();
    if (m_value != before)
        emit valueEdited(m_value);
}

qint64 MoneyEdit::value() const
{
    const std::optional<Figure> read = figure();
    return read ? read->wholeValue() : m_settled;
}

void MoneyEdit::setValue(qint64 value)
{
    setText(hasFocus() ? QString::number(value) : IntToStr1(value));
}

// Typed without separators; shown with them.
// A text that is no amount stays as typed, and leaving it shows the
// refusal again.
void MoneyEdit::focusInEvent(QFocusEvent *event)
{
    if (const std::optional<Figure> read = figure()) {
        m_settled = read->wholeValue();
        QString digits = text();
        setText(digits.remove(QLatin1Char(',')));
    }
    QLineEdit::focusInEvent(event);
}

void MoneyEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (text().isEmpty())
        return;
    if (figure())
        setText(IntToStr1(value()));
    else
        refuseKey();
}

// ---- words, ceiling and percentage keys ------------------------------------------------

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
    if (m_ceiling > 0 && figure() && value() > m_ceiling)
        setValue(m_ceiling);
}

void MoneyEdit::showWords()
{
    if (!m_words)
        return;
    m_words->setText(AmountWords::withNotice(GetNum(figure() ? value() : 0), text()));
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
    NumberEdit::keyPressEvent(event);
}

void MoneyEdit::askPercent(bool raise)
{
    if (!MB)
        return;
    QString typed;
    if (!MB->ReadCompleteInfo(typed, raise ? QStringLiteral("افزايش درصد") : QStringLiteral("كاهش درصد"),
                              QStringLiteral("اعمال درصد "), QStringLiteral("FLOAT")))
        return;
    const std::optional<Percent> percent = readPercent(typed);
    if (!percent)
        return;
    const qint64 before = m_value;
    setValue(percentChanged(value(), *percent, raise));
    userChanged(before);
}

// ---- quantities ---------------------------------------------------------------------------

QuantityEdit::QuantityEdit(QWidget *parent)
    : NumberEdit(figures::fraction,
                 QStringLiteral("مقدار با رقم و مميز (. يا /) نوشته مي شود؛ اين کليد در مقدار پذيرفته نيست"),
                 parent)
{
    // Every change of the text that is not the program's own write is the
    // user's, typed or set from outside.
    connect(this, &QLineEdit::textChanged, this, [this] {
        const std::optional<Figure> read = figure();
        // A program's write of a figure settles it; a text that is no
        // figure takes the window back to the quantity settled before.
        if (read && (programWriting() || !hasFocus()))
            m_settled = read->toDouble();
        const double before = m_value;
        m_value = value();
        if (!programWriting() && m_value != before)
            emit valueEdited(m_value);
    });
}

double QuantityEdit::value() const
{
    const std::optional<Figure> read = figure();
    return read ? read->toDouble() : m_settled;
}

void QuantityEdit::focusInEvent(QFocusEvent *event)
{
    if (const std::optional<Figure> read = figure())
        m_settled = read->toDouble();
    NumberEdit::focusInEvent(event);
}

void QuantityEdit::setValue(double value)
{
    setText(QLocale::c().toString(value, 'g', 15));
}

} // namespace korvalis
