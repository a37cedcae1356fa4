/*
 * Implements the utility form. MB is the one wait box and the maker of modal dialogs: each is a
 * fresh TMB from newDialog that points back through m_owner and shares CentreOver. A modal call
 * prepares the dialog's label, buttons and edit, installs the input kind's validator through
 * takeKind, and runs it with runModal. runModal closes a showing wait box and counts open dialogs,
 * so WaitMessage stays quiet while one is open. The call then reads the answer from the finished
 * dialog before it is destroyed. Closing is gated by CanCloseDialog, which only the button
 * handlers and the wait box set. Figure prompts are checked through promptRules and withinBounds
 * before OK or Yes is taken.
 */
#include "common/ui/tmb.h"

#include "common/core/jalali.h"
#include "common/ui/catalogue.h"
#include "common/ui/dateinput.h"
#include "common/ui/figureinput.h"
#include "platform/ui/fonts.h"
#include "ui_tmb.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

namespace korvalis {

TMB *MB = nullptr;

TMB *createMB()
{
    // A second call returns the same instance and installs the fonts only once.
    if (!MB) {
        installFonts();
        MB = new TMB;
    }
    return MB;
}

void destroyMB()
{
    delete MB;
    // Resetting to null lets a later createMB build a new form.
    MB = nullptr;
}

namespace {

// Parts of the input box's caption: "لطفا " + prompt + " " + "را وارد كنيد".
const char16_t *const kAskPrefix = u"لطفا ";
const char16_t *const kAskSuffix = u"را وارد كنيد";
const char16_t *const kCalculatorCaption = u"ماشين حساب";

// Fixed texts of the wait box, kinds 1 to 5.
const char16_t *const kWaitTexts[] = {
    u"لطفا چند لحظه صبر كنيد . . . ",
    u"در حال چاپ اطلاعات , لطفا چند لحظه صبر كنيد . . . ",
    u"در حال اتصال به بانک اطلاعاتي , لطفا چند لحظه صبر كنيد . . . ",
    u"انجام عمليات مورد نظر ممکن است دقايقي چند به طول بيانجامد.\r\r\n لطفا منتظر بمانيد....",
    u"انجام عمليات مورد نظر ممکن است دقايقي چند به طول بيانجامد \r\r\n لطفا منتظر بمانيد اگر قادر به مشاهده "
    u"گزارش نشديد احتمالا در تاريخهاي مشخص شده پرسنلي وجود دارد که وضعيت ندارد.....",
};

QString applicationTitle()
{
    return QGuiApplication::applicationDisplayName();
}

// The platform's number-to-text conversion: up to 15 significant digits,
// no trailing zeros.
QString floatText(double value)
{
    // Format 'g' with precision 15: 2.5 gives "2.5" and 100000 gives "100000". It writes the
    // bounds into the notice and the initial value into a bounded prompt.
    return QString::number(value, 'g', 15);
}

} // namespace

QString displayText(const QString &text)
{
    QString shown = text;
    // The three-character break must be replaced first. Replacing CR LF first would leave a stray
    // CR out of "\r\r\n". For example, "a\r\r\nb" becomes "a\nb".
    shown.replace(QLatin1String("\r\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

TMB::TMB(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::MB>())
{
    ui->setupUi(this);
    setFont(windowFont());
    // The edit, the step marks and the progress bar start hidden; prepare and showEvent show what
    // each call needs.
    ui->Edit1->hide();
    ui->AddMark->hide();
    ui->MinesMark->hide();
    ui->ProgressBar1->hide();

    connect(ui->Yes, &QPushButton::clicked, this, &TMB::YesClick);
    connect(ui->No, &QPushButton::clicked, this, &TMB::NoClick);
    connect(ui->OK, &QPushButton::clicked, this, &TMB::OKClick);
    connect(ui->AddMark, &QToolButton::clicked, this, &TMB::AddMarkClick);
    connect(ui->MinesMark, &QToolButton::clicked, this, &TMB::MinesMarkClick);
    connect(ui->Edit1, &QLineEdit::textChanged, this, &TMB::Edit1Change);
    // The filter sends the edit's key presses to Edit1KeyPress and its focus-out to Edit1Exit.
    ui->Edit1->installEventFilter(this);

    Timer1 = new QTimer(this);
    // A hint shown by UpdateHint hides itself after ten seconds.
    Timer1->setInterval(10000);
    connect(Timer1, &QTimer::timeout, this, &TMB::Timer1Timer);

    // A label with the tooltip window flag serves as the hint popup, painted in the tooltip
    // palette.
    HintWindow = new QLabel(this, Qt::ToolTip);
    HintWindow->setWordWrap(true);
    HintWindow->setPalette(QToolTip::palette());
    HintWindow->setAutoFillBackground(true);
    HintWindow->setMargin(3);
    HintWindow->hide();
}

TMB::~TMB() = default;

// ---- showing a dialog --------------------------------------------------------

std::unique_ptr<TMB> TMB::newDialog()
{
    // Each call gets its own dialog, so its answer can be read from that dialog alone.
    auto dialog = std::make_unique<TMB>();
    dialog->m_owner = this;
    // CentreOver is copied so the dialog centres over the same window as the form that built it.
    dialog->CentreOver = CentreOver;
    return dialog;
}

void TMB::runModal(TMB &dialog)
{
    // The wait box is this form shown non-modally. It is closed before the modal box so the two
    // never show at once; CanCloseDialog lets closeEvent pass.
    if (isVisible()) { // the wait box
        CanCloseDialog = true;
        close();
    }
    // The counter stays above zero while any modal box runs, nested ones included, and WaitMessage
    // does nothing meanwhile.
    ++m_openDialogs;
    dialog.exec();
    --m_openDialogs;
}

void TMB::prepare(const QString &text, const QString &caption, Buttons buttons, bool withEdit)
{
    ui->Label1->setText(displayText(text));
    setWindowTitle(caption);
    // Buttons::None, used by the wait box, hides all three buttons.
    ui->Yes->setVisible(buttons == Buttons::YesNo);
    ui->No->setVisible(buttons == Buttons::YesNo);
    ui->OK->setVisible(buttons == Buttons::OK);
    ui->Edit1->setVisible(withEdit);
    // Echo mode and reading order are reset on each call because MB itself is prepared again for
    // every wait box.
    ui->Edit1->setEchoMode(QLineEdit::Normal);
    setReadingOrder(Qt::RightToLeft);
}

// The edit reads right to left (text at the right edge, as typed amounts
// and names are read) or left to right (the calculator).
void TMB::setReadingOrder(Qt::LayoutDirection direction)
{
    ui->Edit1->setLayoutDirection(direction);
    // AlignAbsolute makes AlignRight mean the right edge whatever the layout direction is.
    ui->Edit1->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute |
                            (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
}

void TMB::showEvent(QShowEvent *event)
{
    ui->ProgressBar1->hide();
    // A question box is never narrower than 250 pixels.
    ui->Panel1->setMinimumWidth(ui->OK->isHidden() ? 250 : 249);
    // The + and − marks show only for an "INTEGER" prompt whose edit is visible.
    const bool marks = !ui->Edit1->isHidden() && InputType == QLatin1String("INTEGER");
    ui->AddMark->setVisible(marks);
    ui->MinesMark->setVisible(marks);
    // Every showing starts closable only through a button; WaitMessage sets this back to true
    // after show.
    CanCloseDialog = false;
    // The size is settled before centring, so width() and height() are final. For example, a
    // 300-wide box over a window at left 100 that is 800 wide moves to 100 + (800 − 300) / 2 =
    // 350.
    adjustSize();
    if (CentreOver && CentreOver->isVisible()) {
        const QRect over = CentreOver->frameGeometry();
        move(over.left() + (over.width() - width()) / 2, over.top() + (over.height() - height()) / 2);
    } else if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    // Focus is set before the base show, so the chosen button or edit has it when the box appears.
    if (m_initialFocus)
        m_initialFocus->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}

void TMB::closeEvent(QCloseEvent *event)
{
    // The title bar's close box and Alt+F4 arrive here and are ignored until a button sets
    // CanCloseDialog.
    if (!CanCloseDialog) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TMB::reject()
{
    // Escape and any other reject are dropped the same way while closing is not allowed.
    if (CanCloseDialog)
        QDialog::reject();
}

void TMB::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape presses No only once a ReadCompleteInfo has made No the
        // cancel button; before that it does nothing.
        const TMB *owner = m_owner ? m_owner : this;
        if (owner->m_noIsCancel && ui->No->isVisible() && ui->No->isEnabled())
            ui->No->click();
        // Accepting the key keeps it from reaching QDialog, which would otherwise reject on
        // Escape.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace {

// The rules a prompt of `kind` reads its figure by, as its change event
// (Edit1Change) follows it; none for a prompt that takes no figure. A
// bounded prompt takes no figure past its upper bound.
std::optional<FigureRules> promptRules(const QString &kind, double upperBound)
{
    if (kind == QLatin1String("INTEGER"))
        return figures::amount;
    if (kind == QLatin1String("BINT"))
        return FigureRules{.most = upperBound >= 1 ? qint64(upperBound) : 0};
    if (kind == QLatin1String("FLOAT"))
        return figures::signedFraction;
    if (kind == QLatin1String("BFLOAT")) {
        FigureRules rules = figures::signedFraction;
        rules.most = upperBound >= 1 ? qint64(upperBound) : 0;
        return rules;
    }
    return std::nullopt;
}

bool bounded(const QString &kind)
{
    // The comparison is exact, so callers pass the kind already upper-cased.
    return kind == QLatin1String("BINT") || kind == QLatin1String("BFLOAT");
}

} // namespace

void TMB::takeKind()
{
    // Only DATE and the bounded kinds get a validator here; the other kinds are handled by
    // Edit1Change and Edit1KeyPress.
    const QString kind = InputType.toUpper();
    // A date is typed as in every date box: Persian digits as digits, any
    // other key refused aloud.
    if (kind == QLatin1String("DATE"))
        takeDate(ui->Edit1);
    // A bounded prompt says its bounds when it refuses a figure.
    if (bounded(kind))
        ui->Edit1->setValidator(
            new FigureValidator(*promptRules(kind, UpperBound), ui->Edit1,
                                QStringLiteral("عدد با رقم نوشته مي شود و از %1 كمتر و از %2 بيشتر نيست؛ "
                                               "اين نوشته پذيرفته نيست و ثبت نمي شود")
                                    .arg(floatText(LowerBound), floatText(UpperBound))));
}

bool TMB::withinBounds() const
{
    const QString kind = InputType.toUpper();
    if (!bounded(kind))
        return true;
    const std::optional<Figure> figure = readFigure(ui->Edit1->text(), *promptRules(kind, UpperBound));
    // Both ends are inclusive: with bounds 1 and 12, "12" passes and "12.5" does not.
    return figure && figure->toDouble() >= LowerBound && figure->toDouble() <= UpperBound;
}

bool TMB::answerTyped()
{
    // A prompt for a figure is answered only with a figure, inside its
    // bounds: any other text is refused where it stands, never read as the
    // digits it holds nor brought to a bound.
    const QString kind = InputType.toUpper();
    const std::optional<FigureRules> rules = promptRules(kind, UpperBound);
    // A hidden edit, or a kind with no figure rules (text, date, password, calc), passes
    // unchecked.
    if (ui->Edit1->isHidden() || !rules)
        return true;
    // ReadFigure shows its own refusal and focuses the edit when the text is no figure.
    if (!ReadFigure(ui->Edit1, *rules))
        return false;
    if (withinBounds())
        return true;
    RefuseFigure(ui->Edit1, *rules);
    // The edit is focused and selected so the user can retype at once.
    ui->Edit1->setFocus(Qt::OtherFocusReason);
    ui->Edit1->selectAll();
    return false;
}

void TMB::YesClick()
{
    // The date is completed through StrToDate before the answer is read, so the caller receives
    // the completed text.
    if (InputType == QLatin1String("DATE"))
        Edit1Exit();
    if (!answerTyped())
        return;
    CanCloseDialog = true;
    DialogAnswer = true;
    close();
}

void TMB::NoClick()
{
    // No never checks the typed text, so a refused figure does not block cancelling.
    CanCloseDialog = true;
    DialogAnswer = false;
    close();
}

void TMB::OKClick()
{
    if (!answerTyped())
        return;
    CanCloseDialog = true;
    close();
}

// ---- the dialogs -------------------------------------------------------------

void TMB::ShowMessage(const QString &text)
{
    auto d = newDialog();
    d->prepare(text, applicationTitle(), Buttons::OK, false);
    d->ui->OK->setDefault(true);
    d->m_initialFocus = d->ui->OK;
    runModal(*d);
}

bool TMB::MessageBox(const QString &text, const QString &caption, bool defaultIsYes)
{
    auto d = newDialog();
    d->prepare(text, caption, Buttons::YesNo, false);
    d->ui->Yes->setDefault(defaultIsYes);
    d->ui->No->setDefault(!defaultIsYes);
    // Focus follows the default button, so Enter and Space press the same button.
    d->m_initialFocus = defaultIsYes ? d->ui->Yes : d->ui->No;
    runModal(*d);
    return d->DialogAnswer;
}

void TMB::ReadInfo(const QString &initial, const QString &prompt, const QString &inputKind, QString &result)
{
    auto d = newDialog();
    d->prepare(prompt + QLatin1Char(':'),
               QString::fromUtf16(kAskPrefix) + prompt + QLatin1Char(' ') + QString::fromUtf16(kAskSuffix),
               Buttons::OK, true);
    d->InputType = inputKind;
    // The validator is installed before the initial text. setText fires textChanged, so
    // Edit1Change rewrites the initial text under the kind's rules.
    d->takeKind();
    d->ui->Edit1->setText(initial);
    d->ui->Edit1->selectAll();
    d->m_initialFocus = d->ui->Edit1;
    runModal(*d);
    // The dialog is still alive here; the unique_ptr destroys it when the call returns.
    result = d->ui->Edit1->text();
}

bool TMB::ReadCompleteInfo(QString &value, const QString &prompt, const QString &caption,
                           const QString &inputKind)
{
    // Set on the calling form and never cleared, so from now on Escape presses No in every dialog
    // it builds.
    m_noIsCancel = true;
    auto d = newDialog();
    d->prepare(prompt + QLatin1Char(':'), caption, Buttons::YesNo, true);
    d->ui->Yes->setDefault(true);
    d->InputType = inputKind;
    d->takeKind();
    if (inputKind == QLatin1String("PASSWORD"))
        d->ui->Edit1->setEchoMode(QLineEdit::Password);
    d->ui->Edit1->setText(value);
    d->ui->Edit1->selectAll();
    d->m_initialFocus = d->ui->Edit1;
    runModal(*d);
    value = d->ui->Edit1->text();
    return d->DialogAnswer;
}

void TMB::ReadBoundedInfo(const QString &prompt, const QString &inputKind, double initial, double lowerBound,
                          double upperBound, QString &result)
{
    // This also catches NaN, since !(a < b) is true when either bound is NaN. For example, bounds
    // 5 and 5 return "5" without showing a box.
    if (!(lowerBound < upperBound)) {
        result = floatText(lowerBound);
        return;
    }
    auto d = newDialog();
    d->LowerBound = lowerBound;
    d->UpperBound = upperBound;
    d->prepare(prompt + QLatin1Char(':'),
               QString::fromUtf16(kAskPrefix) + prompt + QLatin1Char(' ') + QString::fromUtf16(kAskSuffix),
               Buttons::OK, true);
    d->InputType = inputKind;
    d->takeKind();
    d->ui->Edit1->setText(floatText(initial));
    d->ui->Edit1->selectAll();
    d->m_initialFocus = d->ui->Edit1;
    runModal(*d);
    result = d->ui->Edit1->text();
}

bool TMB::ReadCompleteNumber(qint64 &value, const QString &prompt, const QString &caption, qint64 least,
                             qint64 most)
{
    m_noIsCancel = true;
    auto d = newDialog();
    d->prepare(prompt + QLatin1Char(':'), caption, Buttons::YesNo, true);
    d->ui->Yes->setDefault(true);
    d->InputType = QStringLiteral("BINT");
    // The bounds go through double, the same path withinBounds checks at Yes.
    d->LowerBound = double(least);
    d->UpperBound = double(most);
    d->takeKind();
    d->ui->Edit1->setText(QString::number(value));
    d->ui->Edit1->selectAll();
    d->m_initialFocus = d->ui->Edit1;
    runModal(*d);
    // No leaves `value` unchanged and returns false.
    if (!d->DialogAnswer)
        return false;
    // The text is read with plain whole-number rules, since Yes was taken only once withinBounds
    // held.
    const std::optional<Figure> figure = readFigure(d->ui->Edit1->text(), figures::whole);
    if (!figure)
        return false;
    value = figure->whole;
    return true;
}

QString TMB::Calculator()
{
    auto d = newDialog();
    d->prepare(QString(), QString::fromUtf16(kCalculatorCaption), Buttons::OK, true);
    // Expressions are typed left to right; the edit is set back to right to left after the box
    // closes.
    d->setReadingOrder(Qt::LeftToRight);
    d->InputType = QStringLiteral("Calc");
    d->ui->Edit1->setText(QStringLiteral("0"));
    d->ui->Edit1->selectAll();
    d->m_initialFocus = d->ui->Edit1;
    runModal(*d);
    d->setReadingOrder(Qt::RightToLeft);
    // Whatever the edit holds at close is evaluated, so an expression left unevaluated still
    // yields its result.
    ComputeText(d->ui->Edit1);
    return d->ui->Edit1->text();
}

void TMB::WaitMessage(const QString &text)
{
    // Skipped while the wait box already shows or a modal box is open, so it never hides a
    // question.
    if (isVisible() || m_openDialogs > 0)
        return;
    ui->ProgressBar1->hide();
    prepare(text, applicationTitle(), Buttons::None, false);
    m_initialFocus = nullptr;
    show();
    // Set after show() because showEvent clears it; the caller's MB->close() then goes through.
    CanCloseDialog = true;
    // Paint the box before the caller starts its long work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMB::WaitMessage1(int kind)
{
    // Kind 1 picks the first text; 0, a negative kind or one past the table shows nothing.
    if (kind >= 1 && kind <= int(std::size(kWaitTexts)))
        WaitMessage(QString::fromUtf16(kWaitTexts[kind - 1]));
}

bool TMB::CreateError(SharedMessage message, const QString &text)
{
    return showEntry(catalogueEntry(message), text);
}

bool TMB::showEntry(const CatalogueEntry *entry, const QString &text)
{
    // A number the catalogue lacks shows nothing and answers false, like a plain message.
    if (!entry)
        return false;
    if (entry->kind == MessageKind::Message) {
        ShowMessage(entry->text(text));
        return false;
    }
    return MessageBox(entry->text(text), QString::fromUtf16(entry->caption), entry->defaultYes);
}

// ---- hints and focus helpers -----------------------------------------------------

void TMB::UpdateHint(const QString &text, int left, int top, int maxWidth)
{
    // Blank text leaves any current hint as it is; it does not hide it.
    if (text.trimmed().isEmpty())
        return;
    HintWindow->setText(text);
    // Zero or a negative width removes the limit.
    HintWindow->setMaximumWidth(maxWidth > 0 ? maxWidth : QWIDGETSIZE_MAX);
    HintWindow->adjustSize();
    HintWindow->move(left, top);
    HintWindow->show();
    // start() restarts a running timer, so each new hint gets the full ten seconds.
    Timer1->start();
}

void TMB::Timer1Timer()
{
    // Stopping makes the timer fire once per hint.
    Timer1->stop();
    CloseHint();
}

void TMB::CloseHint()
{
    HintWindow->hide();
}

namespace {

// The control after `from` in the window's tab order that can take the
// focus, or null.
QWidget *nextControl(QWidget *form, QWidget *from)
{
    // Walks the focus chain around until it is back at `from`. It skips widgets outside `form`,
    // hidden or disabled ones, and any that take no tab focus.
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && form->isAncestorOf(w))
            return w;
    }
    return nullptr;
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

void TMB::FormFocusControl(QWidget *form, int &key)
{
    if (!form || !isEnter(key))
        return;
    QWidget *active = form->focusWidget();
    // Enter on a focused push button is left alone so it presses the button, and the key stays
    // unchanged.
    if (qobject_cast<QPushButton *>(active))
        return;
    if (active) {
        if (QWidget *next = nextControl(form, active))
            next->setFocus(Qt::TabFocusReason);
    }
    // The key is cleared even when no next control is found, so Enter never reaches the window.
    key = 0;
}

void TMB::FocusControlByEnter(QWidget *form, int &key)
{
    if (!form || !isEnter(key))
        return;
    if (QWidget *active = form->focusWidget()) {
        if (QWidget *next = nextControl(form, active))
            next->setFocus(Qt::TabFocusReason);
    }
    // Unlike FormFocusControl, this also moves the focus away from a push button.
    key = 0;
}

QWidget *TMB::ActiveForm()
{
    return QApplication::activeWindow();
}

QLineEdit *TMB::CreateLabeledEdit(QWidget *panel, int left, int top, LabelPosition position,
                                  const QString &caption, int width)
{
    auto *edit = new QLineEdit(panel);
    // The edit's height comes from its size hint, so the label can be placed against it.
    edit->setGeometry(left, top, width, edit->sizeHint().height());
    auto *label = new QLabel(caption, panel);
    // The buddy makes the label's mnemonic focus the edit.
    label->setBuddy(edit);
    label->adjustSize();
    constexpr int gap = 3;
    switch (position) {
    case LabelPosition::Above:
        label->move(left, top - label->height() - gap);
        break;
    case LabelPosition::Below:
        label->move(left, top + edit->height() + gap);
        break;
    case LabelPosition::Left:
        // The label's right edge sits 3 pixels before the edit, centred vertically: for an edit 24
        // high and a label 16 high, the label's top is top + 4.
        label->move(left - label->width() - gap, top + (edit->height() - label->height()) / 2);
        break;
    case LabelPosition::Right:
        label->move(left + width + gap, top + (edit->height() - label->height()) / 2);
        break;
    }
    edit->show();
    label->show();
    return edit;
}

// ---- the input line ------------------------------------------------------------------

bool TMB::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Edit1) {
        if (event->type() == QEvent::KeyPress)
            return Edit1KeyPress(static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::FocusOut) {
            // Leaving the edit for another control of the box, not the box
            // losing the active window.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Focus lost to another application or a popup is not leaving the edit, so the date is
            // not completed then.
            if (isVisible() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                Edit1Exit();
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TMB::Edit1KeyPress(QKeyEvent *event)
{
    const QString kind = InputType.toUpper();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With Yes showing (a ReadCompleteInfo box), Enter is left to the default button.
        if (!ui->Yes->isHidden())
            return false; // the default button takes Enter
        // Enter first evaluates the expression. If the text changed, the box stays to show the
        // result, and the next Enter on that same text presses OK. For example, "2+3" becomes "5",
        // and a second Enter closes the box.
        if (kind == QLatin1String("CALC")) {
            const QString before = ui->Edit1->text();
            if (!ComputeText(ui->Edit1))
                return true; // nothing readable to evaluate: the box stays
            if (ui->Edit1->text() != before)
                return true;
        }
        OKClick();
        return true;
    }
    const QString text = event->text();
    // Only a single character typed without Ctrl or Alt is examined; shortcuts and composed text
    // pass through.
    if (text.size() != 1 || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const QChar c = text.at(0);
    if (kind == QLatin1String("INTEGER") || kind == QLatin1String("FLOAT")) {
        // In an INTEGER or FLOAT prompt, + and − step the value rather than being typed.
        if (c == QLatin1Char('+')) {
            stepInput(1);
            return true;
        }
        if (c == QLatin1Char('-')) {
            stepInput(-1);
            return true;
        }
        if (kind == QLatin1String("FLOAT") && c.isPrint() && !floatKeyFits(c)) {
            refuseFloatKey();
            return true;
        }
        return false;
    }
    // A date prompt's keys are its validator's (takeDate).
    return false;
}

void TMB::Edit1Change()
{
    // The handlers rewrite the text, which fires textChanged again; the flag stops that nested
    // call.
    if (m_inChange)
        return;
    m_inChange = true;
    const QString kind = InputType.toUpper();
    if (kind == QLatin1String("INTEGER")) {
        SetNum(ui->Edit1);
    } else if (kind == QLatin1String("FLOAT")) {
        CheckFloat(ui->Edit1);
    } else if (kind == QLatin1String("CALC")) {
        CheckFloatPlus(ui->Edit1);
    } else if (kind == QLatin1String("BFLOAT")) {
        CheckFloat(ui->Edit1);
        // Bounds are checked on the rewritten text, after the kind's own reading.
        limitToBounds();
    } else if (kind == QLatin1String("BINT")) {
        CheckNum(ui->Edit1);
        limitToBounds();
    }
    m_inChange = false;
}

void TMB::Edit1Exit()
{
    if (InputType.toUpper() == QLatin1String("DATE"))
        StrToDate(ui->Edit1);
}

void TMB::AddMarkClick()
{
    stepInput(1);
}

void TMB::MinesMarkClick()
{
    stepInput(-1);
}

void TMB::limitToBounds()
{
    // A figure outside the bounds stays as typed and is refused where it
    // stands; one below the lower bound may still be typed on ("1" of "12").
    if (withinBounds()) {
        ClearFigureRefusal(ui->Edit1);
        return;
    }
    const QString kind = InputType.toUpper();
    const std::optional<Figure> figure = readFigure(ui->Edit1->text(), *promptRules(kind, UpperBound));
    // A figure below the lower bound is left unrefused, since typing on may still bring it inside.
    if (!figure || figure->toDouble() < LowerBound)
        return; // no figure: refused by its kind's reading already
    RefuseFigure(ui->Edit1, *promptRules(kind, UpperBound));
}

int TMB::RealDate(const QString &typed)
{
    const int date = readRealDate(typed);
    // Message 102 is shown only when the date reader did not already flag the text as bad, so one
    // bad text never shows two messages.
    if (date == 0 && !korvalis::StrToDate(typed).bad)
        CreateError(SharedMessage::BadDate, QString());
    return date;
}

int TMB::StrToDate(QLineEdit *edit)
{
    const DateText read = korvalis::StrToDate(edit->text());
    if (read.bad) {
        // The message is shown through the owning form, so it is built and counted like any other
        // modal box.
        TMB *owner = m_owner ? m_owner : this;
        owner->ShowMessage(read.message);
    }
    // The edit takes the reader's text even for a bad date.
    edit->setText(read.text);
    return read.date;
}

} // namespace korvalis
