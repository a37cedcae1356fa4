// Typed input: the edit routines of amount, decimal, date and calculation
// edits, type-ahead, and the keyboard map switches.

#include "common/core/numbers.h"
#include "common/ui/figureinput.h"
#include "common/ui/tmb.h"
#include "platform/ui/persiankeymap.h"
#include "ui_tmb.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace korvalis {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isOperator(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('*') || c == QLatin1Char('/');
}

void setTextKeepingUndo(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

namespace {

// Set on an edit while it holds a comma the user typed: its text is then read
// as typed, never regrouped, until the user has removed every comma.
constexpr char kTypedComma[] = "korvalisTypedComma";
// Set on an edit while its refusal is shown.
constexpr char kRefused[] = "korvalisFigureRefused";
// The rules of a plain edit read by a change event (SetNum, CheckNum,
// CheckFigure): "fraction groups negative most".
constexpr char kRules[] = "korvalisFigureRules";

void keepRules(QLineEdit *edit, FigureRules rules)
{
    edit->setProperty(kRules, QStringLiteral("%1 %2 %3 %4")
                                  .arg(int(rules.fraction))
                                  .arg(int(rules.groups))
                                  .arg(int(rules.negative))
                                  .arg(rules.most));
}

// The rules a field takes its figure by; none for a field that takes none.
std::optional<FigureRules> rulesOf(const QLineEdit *edit)
{
    if (const auto *validator = dynamic_cast<const FigureValidator *>(edit->validator()))
        return validator->rules();
    const QStringList kept = edit->property(kRules).toString().split(QLatin1Char(' '));
    if (kept.size() != 4)
        return std::nullopt;
    return FigureRules{.fraction = kept.at(0) == QLatin1String("1"),
                       .groups = kept.at(1) == QLatin1String("1"),
                       .negative = kept.at(2) == QLatin1String("1"),
                       .most = kept.at(3).toLongLong()};
}
// The edit's text before the last change and now, whoever wrote it.
constexpr char kBefore[] = "korvalisTextBefore";
constexpr char kNow[] = "korvalisTextNow";

// The text the edit held before the change being handled (null when not
// known yet): followed from the first call on, program writes included.
QString textBefore(QLineEdit *edit)
{
    if (!edit->property(kNow).isValid()) {
        edit->setProperty(kNow, edit->text());
        // The edit's text as it is, not the signal's: a change made while
        // the edit's own signals are under way (SetNum from textEdited)
        // is followed by a textChanged that still carries the text before.
        QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] {
            const QString text = edit->text();
            if (text == edit->property(kNow).toString())
                return;
            edit->setProperty(kBefore, edit->property(kNow));
            edit->setProperty(kNow, text);
        });
        return QString();
    }
    // Called from textEdited, before or after textChanged has followed it.
    const QString now = edit->property(kNow).toString();
    return now == edit->text() ? edit->property(kBefore).toString() : now;
}

// Writes the figure read as the field shows it, the caret keeping its
// distance from the end; a "0" is selected so that the next digit replaces it.
void showFigure(QLineEdit *edit, const QString &formatted, const QString &before, int position)
{
    TMB::ClearFigureRefusal(edit);
    setTextKeepingUndo(edit, formatted);
    edit->deselect();
    edit->setCursorPosition(
        std::clamp(position + int(formatted.size() - before.size()), 0, int(formatted.size())));
    if (formatted == QLatin1String("0"))
        edit->selectAll();
}

// A text that is no figure stays as typed; unless it could still become one
// by typing on, the refusal is shown at once.
void keepTyped(QLineEdit *edit, FigureRules rules, bool begun)
{
    if (begun)
        TMB::ClearFigureRefusal(edit);
    else if (!edit->property(kRefused).toBool())
        TMB::RefuseFigure(edit, rules);
}

} // namespace

void TMB::ClearFigureRefusal(QLineEdit *edit)
{
    if (!edit->property(kRefused).toBool())
        return;
    edit->setProperty(kRefused, false);
    edit->setAccessibleDescription(QString());
}

QString TMB::FigureNotice(FigureRules rules)
{
    if (rules.most > 0)
        return QStringLiteral(
                   "عدد با رقم%1 نوشته مي شود و از %2 بيشتر نيست؛ اين نوشته پذيرفته نيست و ثبت نمي شود")
            .arg(rules.fraction ? QStringLiteral(" و مميز (. يا /)") : QString())
            .arg(rules.most);
    if (rules.groups)
        return QStringLiteral("مبلغ با رقم نوشته مي شود و «,» فقط ميان گروههاي سه رقمي مي آيد؛ "
                              "اين نوشته مبلغ نيست و ثبت نمي شود");
    if (rules.fraction)
        return QStringLiteral("عدد با رقم و مميز (. يا /) نوشته مي شود؛ اين نوشته عدد نيست و ثبت نمي شود");
    return QStringLiteral("عدد با رقم نوشته مي شود؛ اين نوشته عدد نيست و ثبت نمي شود");
}

void TMB::RefuseFigure(QLineEdit *edit, FigureRules rules)
{
    const auto *validator = dynamic_cast<const FigureValidator *>(edit->validator());
    const QString notice =
        validator && !validator->notice().isEmpty() ? validator->notice() : FigureNotice(rules);
    edit->setProperty(kRefused, true);
    edit->setAccessibleDescription(notice);
    QApplication::beep();
    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), notice, edit, QRect(), 4000);
}

namespace {

// The refusal of a figure read on leaving or saving: shown, and the edit
// focused with its text selected for the user to type it again.
void refuseRead(QLineEdit *edit, FigureRules rules)
{
    TMB::RefuseFigure(edit, rules);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

} // namespace

namespace {

// The text as a field of these rules reads it: an amount may show a "%"
// after it (SetNum).
QString figureBody(const QString &text, FigureRules rules)
{
    return rules.groups && text.endsWith(QLatin1Char('%')) ? text.chopped(1) : text;
}

} // namespace

bool TMB::HoldsRefusedFigure(const QLineEdit *edit)
{
    const std::optional<FigureRules> rules = rulesOf(edit);
    return rules && !readFigure(figureBody(edit->text(), *rules), *rules);
}

bool TMB::RefuseHeldText(QLineEdit *edit)
{
    const std::optional<FigureRules> rules = rulesOf(edit);
    if (!rules || readFigure(figureBody(edit->text(), *rules), *rules))
        return false;
    refuseRead(edit, *rules);
    return true;
}

QLineEdit *TMB::RefuseHeldFigure(QWidget *window)
{
    if (!window)
        return nullptr;
    for (QLineEdit *edit : window->findChildren<QLineEdit *>()) {
        if (edit->window() == window && edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() &&
            RefuseHeldText(edit))
            return edit;
    }
    return nullptr;
}

std::optional<Figure> TMB::ReadFigure(QLineEdit *edit, FigureRules rules)
{
    std::optional<Figure> figure = readFigure(figureBody(edit->text(), rules), rules);
    if (!figure)
        refuseRead(edit, rules);
    return figure;
}

std::optional<int> TMB::ReadNumber(QLineEdit *edit)
{
    const std::optional<int> number = readNumber(edit->text());
    if (!number)
        refuseRead(edit, figures::whole);
    return number;
}

namespace {

qsizetype commasIn(const QString &text)
{
    return std::count_if(text.cbegin(), text.cend(),
                         [](QChar c) { return figureChar(c) == QLatin1Char(','); });
}

// The text SetNum last left in the edit: a text before a change that is not
// it was written by the program since.
constexpr char kLeft[] = "korvalisGroupedText";
// Set on an edit while SetNum runs on it.
constexpr char kGrouping[] = "korvalisGrouping";

} // namespace

void TMB::GroupAsTyped(QLineEdit *edit)
{
    keepRules(edit, figures::amount);
    edit->setValidator(new FigureValidator(figures::amount, edit));
    textBefore(edit);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { SetNum(edit); });
}

void TMB::SetNum(QLineEdit *edit)
{
    // What SetNum writes is the figure as the field shows it: an edit that
    // runs SetNum on every change reads nothing of that write.
    if (edit->property(kGrouping).toBool())
        return;
    edit->setProperty(kGrouping, true);
    const auto done = qScopeGuard([edit] { edit->setProperty(kGrouping, false); });
    constexpr FigureRules rules = figures::amount;
    keepRules(edit, rules);
    const QString text = edit->text();
    const int position = edit->cursorPosition();
    const bool percent = text.endsWith(QLatin1Char('%'));
    QString body = percent ? text.chopped(1) : text;
    // The field places its own groups: its commas are read past. A comma the
    // user types or pastes is the user's: from then on every comma of the
    // text is read where it stands, and must stand between groups, until
    // the user has removed them all. The field never regroups the user's
    // commas ("395,000" then "0" is refused, never 3,950,000). A deletion
    // beside a group leaves the field's comma the field's.
    const QString before = textBefore(edit);
    if (before.isNull() || before != edit->property(kLeft).toString())
        edit->setProperty(kTypedComma, false); // the program wrote the text
    if (!before.isNull() && commasIn(body) > commasIn(before))
        edit->setProperty(kTypedComma, true);
    if (commasIn(body) == 0)
        edit->setProperty(kTypedComma, false);
    const bool asTyped = edit->property(kTypedComma).toBool();
    const auto left = qScopeGuard([edit] { edit->setProperty(kLeft, edit->text()); });
    if (!asTyped)
        body.remove(QLatin1Char(','));
    const std::optional<Figure> figure = readFigure(body, rules);
    if (!figure) {
        // A comma typed refuses the text until it stands between groups; a
        // sign being typed waits for its digits.
        keepTyped(edit, rules, !asTyped && figureBegun(body, rules));
        return;
    }
    QString formatted = figureShown(*figure, rules);
    if (percent)
        formatted += QLatin1Char('%');
    showFigure(edit, formatted, text, position);
}

void TMB::CheckNum(QLineEdit *edit)
{
    keepRules(edit, figures::whole);
    const QString text = edit->text();
    const std::optional<Figure> figure = readFigure(text, figures::whole);
    if (!figure) {
        keepTyped(edit, figures::whole, false);
        return;
    }
    TMB::ClearFigureRefusal(edit);
    setTextKeepingUndo(edit, QString::number(figure->whole));
    edit->setCursorPosition(int(edit->text().size()));
}

void TMB::CheckFloat(QLineEdit *edit)
{
    CheckFigure(edit, figures::signedFraction);
}

void TMB::CheckFigure(QLineEdit *edit, FigureRules rules)
{
    keepRules(edit, rules);
    const QString text = edit->text();
    // The slash and the Persian decimal separator that a Persian keyboard
    // gives for the point are the point, its digits digits: "2/5" and "۲٫۵"
    // are 2.5, never 25. A point or a sign being typed stays.
    const QString typed = figureText(text.trimmed());
    if (!readFigure(typed, rules) && !figureBegun(typed, rules)) {
        keepTyped(edit, rules, false);
        return;
    }
    TMB::ClearFigureRefusal(edit);
    if (typed.isEmpty() || typed == QLatin1String("-")) {
        setTextKeepingUndo(edit, QStringLiteral("0"));
        edit->selectAll();
        return;
    }
    setTextKeepingUndo(edit, typed);
    edit->setCursorPosition(int(typed.size()));
}

void TMB::CheckFloatPlus(QLineEdit *edit)
{
    const QString text = edit->text();
    QString result;
    bool pointAllowed = true; // one point per number
    for (const QChar c : text) {
        if (isDigit(c)) {
            result += c;
        } else if (c == QLatin1Char('.')) {
            if (pointAllowed)
                result += c;
            pointAllowed = false;
        } else if (isOperator(c)) {
            result += c;
            pointAllowed = true;
        }
    }
    if (result.isEmpty() || result == QLatin1String("-")) {
        setTextKeepingUndo(edit, QStringLiteral("0"));
        edit->selectAll();
        return;
    }
    setTextKeepingUndo(edit, result);
    if (result == QLatin1String("0"))
        edit->selectAll();
    else
        edit->setCursorPosition(int(result.size()));
}

bool TMB::ComputeText(QLineEdit *edit)
{
    const QString text = edit->text();
    qsizetype pos = 0;
    // The characters from pos up to the next operator (or the end); the
    // operator found, null at the end.
    auto readOperand = [&](QString &operand, QChar &op) {
        const qsizetype start = pos;
        while (pos < text.size() && !isOperator(text.at(pos)))
            ++pos;
        operand = text.mid(start, pos - start);
        op = pos < text.size() ? text.at(pos++) : QChar();
    };
    auto number = [](const QString &s, bool &ok) { return QLocale::c().toDouble(s, &ok); };

    QString result;
    QChar op;
    readOperand(result, op);
    while (!op.isNull()) {
        QString operand;
        QChar next;
        readOperand(operand, next);
        const bool product = op == QLatin1Char('*') || op == QLatin1Char('/');
        if (result.isEmpty())
            result = QStringLiteral("0");
        if (operand.isEmpty())
            operand = product ? QStringLiteral("1") : QStringLiteral("0");
        bool okA = false;
        bool okB = false;
        const double a = number(result, okA);
        double b = number(operand, okB);
        if (!okA || !okB)
            return false;
        double value = 0;
        switch (op.unicode()) {
        case '+':
            value = a + b;
            break;
        case '-':
            value = a - b;
            break;
        case '*':
            value = a * b;
            break;
        default:
            if (b == 0)
                b = 1;
            value = a / b;
            break;
        }
        result = QString::number(value, 'g', 15);
        op = next;
    }
    if (result != text)
        edit->setText(result);
    return true;
}

// Type-ahead on key release: when the caret stands at the end of what was
// typed and that is the start of the field's value in the dataset's record
// `row`, the edit shows the whole value with the part not yet typed selected,
// so that typing on replaces it. The caller positions the dataset on the
// matching record first.
void TMB::EditComplete(QLineEdit *edit, int &key, const QString &fieldName, const QAbstractItemModel *dataset,
                       int row)
{
    if (!edit || !dataset || !edit->hasFocus())
        return;
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Up || key == Qt::Key_Down)
        return;
    const QString typed = edit->text();
    if (typed.isEmpty())
        return;
    const int column = fieldColumn(dataset, fieldName);
    if (column < 0 || row < 0 || row >= dataset->rowCount())
        return;
    const QString value = dataset->data(dataset->index(row, column), Qt::DisplayRole).toString();
    const int caret = edit->cursorPosition();
    if (value.left(typed.size()) != typed.left(caret))
        return;
    edit->setText(value);
    edit->setCursorPosition(int(value.size()));
    edit->cursorBackward(true, int(value.size()) - caret);
}

bool TMB::Isnumber(QChar c)
{
    return isDigit(c);
}

void TMB::SetENum(QLineEdit *edit)
{
    const QString text = edit->text();
    if (text.isEmpty() || text.endsWith(QLatin1Char('.')) ||
        (text.contains(QLatin1Char('.')) && text.endsWith(QLatin1Char('0'))))
        return;
    setTextKeepingUndo(edit, CostToStr(StrToFloat1(text)));
    edit->setCursorPosition(int(edit->text().size()));
}

bool TMB::IsAlpha(QChar c)
{
    const ushort u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return true;
    // The letters of the Arabic Windows code page, bytes 194 to 237.
    QStringEncoder encoder("windows-1256");
    if (!encoder.isValid())
        return c.script() == QChar::Script_Arabic && c.isLetter();
    const QByteArray bytes = encoder.encode(QString(c));
    if (encoder.hasError() || bytes.size() != 1)
        return false;
    const auto byte = static_cast<unsigned char>(bytes.at(0));
    return byte >= 194 && byte <= 237;
}

bool TMB::IsAlnum(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

void TMB::SetPersian()
{
    PersianKeyMap::instance()->setPersian();
}

void TMB::SetEnglish()
{
    PersianKeyMap::instance()->setEnglish();
}

bool TMB::IsEnglish()
{
    return PersianKeyMap::instance()->isEnglish();
}

bool TMB::floatKeyFits(QChar c) const
{
    const QChar figure = figureChar(c);
    if (isDigit(figure))
        return true;
    if (figure != QLatin1Char('.'))
        return false;
    // One mark: a second is refused, unless it replaces the first.
    const QLineEdit *edit = ui->Edit1;
    QString rest = figureText(edit->text());
    if (edit->hasSelectedText())
        rest.remove(edit->selectionStart(), edit->selectedText().size());
    return !rest.contains(QLatin1Char('.'));
}

void TMB::refuseFloatKey()
{
    QApplication::beep();
    QToolTip::showText(ui->Edit1->mapToGlobal(QPoint(0, ui->Edit1->height())),
                       QStringLiteral("عدد با رقم و مميز (. يا /) نوشته مي شود؛ اين کليد پذيرفته نيست"),
                       ui->Edit1, QRect(), 4000);
}

void TMB::stepInput(int delta)
{
    QLineEdit *edit = ui->Edit1;
    qint64 value = 0;
    if (InputType.toUpper() == QLatin1String("FLOAT")) {
        // The decimals are dropped.
        const double d = std::trunc(StrToFloat1(edit->text()));
        value = std::abs(d) < 9e18 ? qint64(d) : 0;
    } else
        value = StrToInt1(edit->text());
    edit->setText(QString::number(value + delta));
}

} // namespace korvalis
