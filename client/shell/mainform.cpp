// The main window: start-up and shutdown, the session start, the timer and
// the handler of unhandled errors. The application-wide event filter is in
// mainform_events.cpp.

#include "client/shell/mainform.h"

#include "client/shell/application.h"
#include "client/shell/baseform.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/failuremessages.h"
#include "client/shell/helppages.h"
#include "client/shell/splashform1.h"
#include "client/shell/testform.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/registry.h"
#include "platform/core/wire/client.h"
#include "ui_mainform.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QMenuBar>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

namespace korvalis {

// Set as soon as the window is built; the destructor clears it only while it still names this
// window, so a newer main window's registration is not wiped.
TMainForm *MainForm = nullptr;

namespace {

// Sent through SendMyState after every activation in FormActivate and after a successful ReLogin.
const QString kClientState = QStringLiteral("سرويس گيرنده");
const QString kCaptionPrefix = QStringLiteral("سيستم حسابداري نگارش 5 -- ");
const QString kMainStorageName = QStringLiteral("انبار مرکزي");
const QString kWaitText = QStringLiteral("لطفا چند لحظه صبر كنيد");
const QString kExitQuestion = QStringLiteral("آيا از برنامه خارج مي شويد؟");
// Asked after the server's refusal of a connection.
const QString kTryAgain = QStringLiteral("\r\r\nآيا دوباره سعي مي كنيد؟");
// The server refused the connection: it serves as many as it may.
const QString kServerBusy = QStringLiteral("سرويس دهنده هم اكنون به حداكثر تعداد كاربران مجاز سرويس مي دهد و "
                                           "ارتباط جديدي نمي پذيرد.") +
                            kTryAgain;
// The settings section startProgram reads commands from; its failure log names this section too.
const QString kOther = QStringLiteral("Korvalis\\Other");

// Shared messages.

// The heartbeat runs on every 30th tick of the one-second timer.
constexpr int kHeartbeatTicks = 30;

// Widths of the six status panels; the last one takes the rest of the bar.
constexpr int kPanelWidths[TMainForm::kPanelCount] = {70, 70, 170, 100, 120, 50};

// The time of day as the status bar shows it.
QString timeText()
{
    // A 24-hour clock with seconds, e.g. "14:05:09"; Timer1Timer writes it to panel 1 every
    // second.
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

// ---- creation ---------------------------------------------------------------------

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::MainForm>()), Timer1(new QTimer(this))
{
    // Must run first: buildStatusBar adds to ui->StatusBar1, and the label loop below styles
    // ui->Label1..3.
    ui->setupUi(this);
    MainForm = this;
    // Together with setFixedSize at the end, this keeps the window unresizable; no maximize button
    // is requested.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    SaveDialog1 = new QFileDialog(this);
    OpenDialog1 = new QFileDialog(this);
    // Qt's own file dialog on every desktop: in Persian and right to left
    // with the rest of the program (a desktop's dialog speaks its language).
    for (QFileDialog *dialog : {SaveDialog1, OpenDialog1})
        dialog->setOption(QFileDialog::DontUseNativeDialog);
    FontDialog1 = new QFontDialog(this);
    buildMenu();
    buildToolBar();
    buildStatusBar();

    // The picture is made at 800x500; resizeEvent later stretches Image1 over the whole client
    // area.
    ui->Image1->setPixmap(productPicture(QSize(800, 500), QString()));
    // The three warning labels get one look: bold 24-pixel text in tooltip colours. This window
    // filters their events, and each starts hidden; Timer1Timer and sessionSteps decide when they
    // show.
    for (QLabel *label : {ui->Label1, ui->Label2, ui->Label3}) {
        QFont font = label->font();
        font.setBold(true);
        font.setPixelSize(24);
        label->setFont(font);
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        // autoFillBackground paints the Window role, so copying the tooltip base colour into it
        // gives the label a tooltip-coloured box.
        palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
        palette.setColor(QPalette::WindowText, palette.color(QPalette::ToolTipText));
        label->setPalette(palette);
        // Sized again after the font change, so placeLabels centres them by their real width.
        label->adjustSize();
        label->installEventFilter(this);
        label->hide();
    }

    // FormCreate.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    // The timer already runs here; sessionSteps starts it once more on the first session, which
    // restarts its one-second interval.
    Timer1->start();
    // Heartbeat counting starts from zero here, so the first Revalidate call comes on the 30th
    // tick.
    State.TickCount = 0;
    State.SessionStarted = false;
    State.DueChequeAlarm = false;
    // Both global hooks point at this window; the destructor undoes them, so neither reaches a
    // destroyed window.
    ApplicationFilter::setHost(this);
    KorvalisApplication::setExceptionHandler([this](const std::exception &e) { AppException(e); });
    WindowRegistry::instance().setParent(this);
    // A data module made before this window is wired at once; otherwise SplashSteps makes one and
    // wires it there.
    if (DM1)
        plugIntoDataModule();

    // Without a primary screen a 1024x768 area stands in, so the sizing below still has numbers to
    // work with.
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1024, 768);
    // The window is 1000x680 at most: on a 1366x728 area it is 1000x680, on 800x600 it shrinks to
    // 800x600; then its centre is moved onto the screen's centre.
    setFixedSize(qMin(1000, screen.width()), qMin(680, screen.height()));
    move(screen.center() - rect().center());
}

TMainForm::~TMainForm()
{
    ApplicationFilter::setHost(nullptr);
    KorvalisApplication::setExceptionHandler({});
    if (MainForm == this)
        MainForm = nullptr;
}

// Panels 0 to 4 are centred, each at its minimum width; panel 5 gets stretch factor 1 and takes
// whatever width is left.
void TMainForm::buildStatusBar()
{
    for (int i = 0; i < kPanelCount; ++i) {
        auto *panel = new QLabel(ui->StatusBar1);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        if (i < kPanelCount - 1) {
            panel->setAlignment(Qt::AlignCenter);
            panel->setMinimumWidth(kPanelWidths[i]);
            ui->StatusBar1->addWidget(panel);
        } else {
            panel->setMinimumWidth(kPanelWidths[i]);
            ui->StatusBar1->addWidget(panel, 1);
        }
        // Indexes used here: 0 the working date, 1 the clock, 3 the storage, 4 the cash box, 5 the
        // hint.
        m_panels[size_t(i)] = panel;
    }
}

void TMainForm::setPanelText(int panel, const QString &text)
{
    // An index outside 0 to 5 is ignored without a word.
    if (panel < 0 || panel >= kPanelCount)
        return;
    QLabel *label = m_panels[size_t(panel)];
    // The first five panels widen to fit: text 150 px wide in a 1-px frame needs 150 + 2 + 12 =
    // 164, above panel 0's base of 70, so the minimum becomes 164.
    label->setText(text);
    // A panel grows rather than cut its text.
    if (panel < kPanelCount - 1)
        label->setMinimumWidth(qMax(kPanelWidths[panel], label->fontMetrics().horizontalAdvance(text) +
                                                             2 * label->frameWidth() + 12));
}

QString TMainForm::panelText(int panel) const
{
    // An index out of range gives an empty string.
    return panel >= 0 && panel < kPanelCount ? m_panels[size_t(panel)]->text() : QString();
}

// The level and storage lambdas read State on every call, so later changes reach the data module
// without wiring it again. The menu lambda captures this window, so it must outlive the module's
// use of it.
void TMainForm::plugIntoDataModule()
{
    DM1->UserAccessLevel = [] { return State.UserAccessLevel; };
    DM1->ActiveStorageNo = [] { return State.ActiveStorageNo; };
    DM1->MenuItemEnabled = [this](const QString &name) { return itemOffered(name); };
}

QAction *TMainForm::item(const QString &name) const
{
    // QHash::value returns null for a name not registered.
    return m_items.value(name);
}

QMenu *TMainForm::menu(const QString &name) const
{
    return m_menus.value(name);
}

QToolButton *TMainForm::button(const QString &name) const
{
    return m_buttons.value(name);
}

bool TMainForm::itemChecked(const QString &name) const
{
    const QAction *a = item(name);
    // A missing entry counts as unchecked.
    return a && a->isChecked();
}

bool TMainForm::itemOffered(const QString &name) const
{
    const QAction *a = item(name);
    // A hidden entry counts as not offered even when enabled.
    return a && a->isEnabled() && a->isVisible();
}

bool TMainForm::CreateError(ClientMessage message, const QString &text)
{
    // Its answer matters: OpenServer takes false as the operator declining to retry.
    return ClientCreateError(message, text);
}

// ---- showing: the splash steps and the connection ------------------------------

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show queues the start. setStartOnShow(false) sets this flag beforehand, so no
    // start runs at all, and showing again after a hide never repeats it.
    if (!m_showQueued) {
        m_showQueued = true;
        // FormShow runs once the window is up, from the message loop.
        QTimer::singleShot(0, this, [this] {
            FormShow();
            if (!ApplicationTerminated()) {
                activateWindow();
                // FormActivate is queued here because the activation change may have come before
                // m_formShowDone was set, when changeEvent ignored it.
                QTimer::singleShot(0, this, &TMainForm::FormActivate);
            }
        });
    }
}

void TMainForm::FormShow()
{
    SetToolBar();
    {
        // The splash runs SplashSteps inside its modal exec; the scope destroys it before
        // OpenServer shows any boxes.
        TSplashForm1 splash([this] { SplashSteps(); }, this);
        splash.exec();
    }
    // A failed splash step has already ended the program, so no connection is tried.
    if (ApplicationTerminated())
        return;
    // False means the operator gave up and the program is already ending.
    if (!OpenServer())
        return;
    TMB::SetPersian();
    placeLabels();
    placeImage2();
    // From here on, changeEvent answers activations by queuing FormActivate.
    m_formShowDone = true;
}

void TMainForm::SplashSteps()
{
    try {
        // The message box comes first; the later steps and OpenServer use MB, though OpenServer
        // still checks it for null.
        createMB();
        ProcessMessages();
        // A provisional date: on the first session, sessionSteps replaces it with the server's
        // GetDate.
        State.WorkingDate = ReadDate();
        if (!DM1) {
            // plugIntoDataModule dereferences DM1 right after, so constructing TDM1 must set that
            // global.
            new TDM1(this);
            plugIntoDataModule();
        }
        ProcessMessages();
        // The resident windows are made when first used.
        LoadPicture();
        setPanelText(1, timeText());
        setPanelText(0, DateToStr1(State.WorkingDate));
        TMB::SetPersian();
    } catch (const std::exception &) {
        // Any std::exception ends the program without a message; FormShow sees
        // ApplicationTerminated and stops.
        TerminateApplication();
    }
}

bool TMainForm::OpenServer()
{
    // Loops until a connection opens or the operator declines a retry; each failure closes the
    // wait box first.
    for (;;) {
        try {
            // The server may be compacting the period file: the box says
            // why the answer takes a while.
            if (MB)
                MB->WaitMessage1(3);
            DM1->OpenConnection();
            if (MB)
                MB->close();
            return true;
        } catch (const std::exception &e) {
            if (MB)
                MB->close();
            // Two ServerError codes get their own message, "busy" and "server"; any other failure
            // falls through to the no-server question below.
            if (const auto *refusal = dynamic_cast<const ServerError *>(&e);
                refusal && refusal->code() == QLatin1String("busy")) {
                // The server is there but serves as many connections as it
                // may: say so, rather than suggest starting it.
                AddException(QStringLiteral("The application server refused the connection: %1")
                                 .arg(refusal->message()));
                std::fprintf(stderr, "korvalis: %s\n", qPrintable(refusal->message()));
                // With no message box there is nobody to ask, so the program ends; a yes answer
                // loops back and connects again.
                if (!MB || !MB->MessageBox(kServerBusy, QStringLiteral("توجه"), true)) {
                    TerminateApplication();
                    return false;
                }
                continue;
            }
            if (const auto *refusal = dynamic_cast<const ServerError *>(&e);
                refusal && refusal->code() == QLatin1String("server")) {
                // The server runs and refused the new session in its own
                // words (its disk has no room): those, not a missing server.
                AddException(
                    QStringLiteral("The application server refused the session: %1").arg(refusal->message()));
                std::fprintf(stderr, "korvalis: %s\n", qPrintable(refusal->message()));
                if (!MB || !MB->MessageBox(failureMessage(e) + kTryAgain, QStringLiteral("توجه"), true)) {
                    TerminateApplication();
                    return false;
                }
                continue;
            }
            // A port of zero in the data module means the settings value is used; the port only
            // appears in the logged reason.
            const quint16 port = DM1->ServerPort ? DM1->ServerPort : serverPortSetting();
            const QString reason =
                QStringLiteral(
                    "Cannot connect to the application server on 127.0.0.1:%1 (start ostravel on the "
                    "home folder %2 first): %3")
                    .arg(port)
                    .arg(Home::path(), QString::fromUtf8(e.what()));
            AddException(reason);
            std::fprintf(stderr, "korvalis: %s\n", qPrintable(reason));
            // A false answer from the no-server question means no retry; true goes round the loop
            // again.
            if (!CreateError(ClientMessage::NoServer)) {
                TerminateApplication();
                return false;
            }
        }
    }
}

void TMainForm::SetToolBar()
{
    ui->ToolBar2->setVisible(true);
}

// Labels are centred horizontally: a 300-px label in a 1000-px area goes to x = 350. Label1 sits
// at y 28, Label2 at 64, and Label3 keeps a positive y it already has, else 100.
void TMainForm::placeLabels()
{
    ui->Label1->adjustSize();
    ui->Label2->adjustSize();
    ui->Label3->adjustSize();
    const int width = ui->ClientArea->width();
    ui->Label1->move((width - ui->Label1->width()) / 2, 28);
    ui->Label2->move((width - ui->Label2->width()) / 2, 64);
    ui->Label3->move((width - ui->Label3->width()) / 2, ui->Label3->y() > 0 ? ui->Label3->y() : 100);
}

void TMainForm::placeImage2()
{
    // Image2 sits 4 px right of Image1's left edge, at the same height.
    ui->Image2->move(ui->Image1->x() + 4, ui->Image1->y());
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Image1 fills the client area on every resize; labels and Image2 are placed again to match.
    ui->Image1->setGeometry(ui->ClientArea->rect());
    placeLabels();
    placeImage2();
}

// ---- activation: the session start ---------------------------------------------------

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Only a change that makes this window active counts, only after FormShow finished, and not
    // while FormActivate runs: its own modal dialogs change activation.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_formShowDone && !m_inActivate)
        QTimer::singleShot(0, this, &TMainForm::FormActivate);
}

void TMainForm::FormActivate()
{
    // Guards against re-entry from activations its dialogs cause; the scope guard clears the flag
    // on every return, an exception included.
    if (m_inActivate || ApplicationTerminated())
        return;
    m_inActivate = true;
    const auto done = qScopeGuard([this] { m_inActivate = false; });

    // The session start runs until it succeeds once; later activations only send the state and
    // refresh the period entries.
    if (!State.SessionStarted) {
        try {
            SetToolBar();
            showTermsWhenYoung();
            if (ApplicationTerminated())
                return;
            // A rejected login leaves CurrentUserID at -1 and ends the program, so nothing below
            // runs.
            Login1();
            if (State.CurrentUserID < 0 || ApplicationTerminated())
                return;
            State.SessionStarted = true;
            sessionSteps(true);
        } catch (const std::exception &e) {
            if (MB)
                MB->close();
            AddException(QString::fromUtf8(e.what()));
            TerminateApplication();
            return;
        }
    }

    SendMyState(kClientState);
    placeImage2();
    QString nextPeriod;
    // GetNextAcc fills the name of a next period: with none, N224 is enabled and N223 disabled;
    // with one, the reverse.
    DM1->GetNextAcc(nextPeriod);
    if (QAction *n224 = item(QStringLiteral("N224")))
        n224->setEnabled(nextPeriod.isEmpty());
    if (QAction *n223 = item(QStringLiteral("N223")))
        n223->setEnabled(!nextPeriod.isEmpty());
}

void TMainForm::showTermsWhenYoung()
{
    // A young period (its largest voucher number below 99) shows the terms.
    if (DM1->GetNextSanadNum() < 100)
        Windows().show(QStringLiteral("TTermsForm1"));
    // Released whether or not it was shown; a next voucher number of 57 shows it, 100 or more does
    // not.
    Windows().release(QStringLiteral("TTermsForm1"));
}

// The steps of a session start after the login; the first session of the
// run also asks the server about due cheques and its working date.
void TMainForm::sessionSteps(bool firstSession)
{
    // Init1 returns at once in backup mode, or when the checklist is complete.
    Init1();
    if (MB)
        MB->WaitMessage(kWaitText);
    // The stored reports are listed once logged in (the server serves them to
    // a session only), before the rights are applied to their entries.
    CreateDynamicReportsMenu();
    SetAccessLevel();
    LoadStorageNo();
    // The first session loads the cash box before the alarms; later sessions load it after the
    // alarm flags.
    if (firstSession)
        loadCashBox();
    SetAlarm();
    // The bank shortage warning stays only while option N111 is checked.
    State.BankShortageAlarm = State.BankShortageAlarm && itemChecked(QStringLiteral("N111"));
    if (firstSession) {
        SetBackUpVisibility();
        // The server is asked about due cheques only when N128 is checked; the && skips the
        // PCheckExist call otherwise.
        State.DueChequeAlarm = itemChecked(QStringLiteral("N128")) && DM1->call(u"PCheckExist", {}).toBool();
        ui->Label3->setVisible(State.DueChequeAlarm);
    } else {
        // Later sessions do not ask the server again: the flag survives only while N128 is still
        // checked.
        State.DueChequeAlarm = State.DueChequeAlarm && itemChecked(QStringLiteral("N128"));
        loadCashBox();
        SetBackUpVisibility();
    }
    {
        State.CurrencyUnitName = DM1->call(u"GetVahed", {}).toString();
        setCurrencyUnitName(State.CurrencyUnitName);
    }
    {
        State.PaperIsA4 = DM1->call(u"IsPaperA4", {}).toBool();
    }
    // Starting a running QTimer restarts it, so the one-second count begins again here.
    if (firstSession)
        Timer1->start();
    SetBackUp();
    if (firstSession) {
        // The server's date replaces the one ReadDate gave during the splash; panel 0 shows it.
        State.WorkingDate = DM1->call(u"GetDate", {}).toInt();
        setPanelText(0, DateToStr1(State.WorkingDate));
        if (QAction *n173 = item(QStringLiteral("N173")))
            n173->setVisible(State.ProgrammerMode);
    }
    // Closes the wait box opened at the top of these steps.
    if (MB)
        MB->close();
    if (firstSession)
        SetCaption();
}

void TMainForm::Login1()
{
    const bool backUp = DM1->call(u"IsBackUp", {}).toBool();
    if (backUp) {
        // The window is brought forward only before the first session, so the backup warning is
        // not hidden behind another window.
        if (!State.SessionStarted) {
            raise();
            activateWindow();
        }
        CreateError(ClientMessage::BackUpInUse);
        // Marked started even if the login below fails, so a later activation does not run the
        // session start again.
        State.SessionStarted = true;
    }
    try {
        // Every session needs a login, in backup mode too.
        const int result = Windows().show(QStringLiteral("TLogin"));
        if (result != QDialog::Accepted) {
            State.SessionStarted = true;
            // FormActivate and ReLogin both test for a negative id to stop.
            if (State.CurrentUserID >= 0)
                State.CurrentUserID = -1;
            TerminateApplication();
        }
        DM1->OP->Close();
        Windows().release(QStringLiteral("TLogin"));
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
        if (MB)
            MB->ShowMessage(failureMessage(e));
        TerminateApplication();
    }
}

void TMainForm::Init1()
{
    try {
        if (DM1->call(u"IsBackUp", {}).toBool())
            return;
        // The opening checklist runs once its window is part of the program.
        if (!Windows().isBuilt(QStringLiteral("TInitForm1")) || DM1->InitComplete())
            return;
        ProcessMessages();
        Windows().show(QStringLiteral("TInitForm1"),
                       [](QDialog &w) { w.setWindowTitle(QStringLiteral("افتتاحيه")); });
        // Runs after the checklist window has been shown.
        SendMyState(caption());
    } catch (const std::exception &e) {
        // Failures here are only logged; the session start continues.
        AddException(QString::fromUtf8(e.what()));
    }
}

void TMainForm::ReLogin()
{
    try {
        Login1();
        if (State.CurrentUserID < 0 || ApplicationTerminated())
            return;
        // A later session: the same steps with false, which skips the first-session work such as
        // the date and the timer.
        sessionSteps(false);
    } catch (const std::exception &e) {
        if (MB)
            MB->close();
        AddException(QString::fromUtf8(e.what()));
        TerminateApplication();
        return;
    }
    // Reached only after a successful login and session steps.
    SendMyState(kClientState);
    SetCaption();
}

void TMainForm::LoadStorageNo()
{
    // The active storage is always 1, with the fixed main-storage name in panel 3.
    State.ActiveStorageNo = 1;
    setPanelText(3, kMainStorageName);
}

void TMainForm::loadCashBox()
{
    // The main result is the ledger account; the out values give the detail account and name. A
    // detail of 0 shows the name alone, otherwise "name-detail".
    const CallResult cash = DM1->call(u"LoadHesabNo", {});
    State.ActiveCashMoien = cash.toInt();
    State.ActiveCashTafzili = cash.out<int>(u"Tafzili");
    QString text = cash.out<QString>(u"Name1");
    if (State.ActiveCashTafzili != 0) {
        QString detail;
        DM1->GetTafziliName(State.ActiveCashMoien, State.ActiveCashTafzili, detail);
        text += QLatin1Char('-') + detail;
    }
    setPanelText(4, text);
}

void TMainForm::SetCaption()
{
    QString title;
    // GetBankInfo fills the title that follows the fixed prefix.
    DM1->GetBankInfo(title);
    setWindowTitle(kCaptionPrefix + title);
}

// ---- closing -------------------------------------------------------------------------

void TMainForm::N10Click()
{
    // close() still goes through closeEvent, where the operator may refuse.
    SaveStorageNo();
    close();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // A refusal ignores the event and the window stays open.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool TMainForm::FormCloseQuery()
{
    // The exit question is asked only when N168 is checked and a message box exists; otherwise the
    // window closes without asking.
    if (!itemChecked(QStringLiteral("N168")) || !MB)
        return true;
    return MB->MessageBox(kExitQuestion, QStringLiteral("توجه"), true);
}

void TMainForm::FormClose()
{
    // With no logged-in user (id 0 or -1), neither the storage save nor the exit backup runs.
    if (State.CurrentUserID <= 0)
        return;
    SaveStorageNo();
    // The backup on exit runs only when N154 is checked and N133 is offered.
    if (itemChecked(QStringLiteral("N154")) && itemOffered(QStringLiteral("N133")))
        N134Click();
}

// ---- timer, hints, errors -------------------------------------------------------------

void TMainForm::Timer1Timer()
{
    setPanelText(1, timeText());
    // With its alarm on, a label flips each second, shown one tick and hidden the next; with the
    // alarm off it is hidden. Label1 shows while either of the others does.
    ui->Label2->setVisible(State.BankShortageAlarm && !ui->Label2->isVisible());
    ui->Label3->setVisible(State.DueChequeAlarm && !ui->Label3->isVisible());
    ui->Label1->setVisible(ui->Label2->isVisible() || ui->Label3->isVisible());
    ++State.TickCount;
    // Revalidate runs on ticks 30, 60, 90 and so on; a failure is only logged.
    if (State.TickCount % kHeartbeatTicks == 0) {
        try {
            DM1->call(u"Revalidate", {});
        } catch (const std::exception &e) {
            AddException(QString::fromUtf8(e.what()));
        }
    }
}

void TMainForm::ShowHint(const QString &hint)
{
    // The hint goes to panel 5, the stretching one.
    setPanelText(5, hint);
}

void TMainForm::AppException(const std::exception &error)
{
    // While the program ends, or while an earlier error is being shown,
    // an error is only logged.
    static bool showing = false;
    if (showing || ApplicationTerminated()) {
        AddException(QString::fromUtf8(error.what()));
        return;
    }
    showing = true;
    const auto done = qScopeGuard([] { showing = false; });
    if (MB)
        MB->close();
    // The server is probed first: when it does not answer, the program ends
    // once both messages have been read.
    bool serverGone = false;
    // Without a data module the server counts as gone.
    try {
        if (!DM1)
            throw std::runtime_error("no connection");
        DM1->call(u"Revalidate", {});
    } catch (const std::exception &) {
        // The no-server message is shown only if the program is not already ending.
        serverGone = true;
        // A connection found lost has shown the message already.
        if (MB && !ApplicationTerminated())
            MB->CreateError(SharedMessage::NoServerAnswer, QString());
    }
    // The original error is logged and shown in any case; a lost server then ends the program.
    AddException(QString::fromUtf8(error.what()));
    if (MB)
        MB->ShowMessage(failureMessage(error));
    if (serverGone)
        TerminateApplication();
}

// ---- the warnings ----------------------------------------------------------------------

void TMainForm::openPassCheck(bool skipIssuedDue, bool skipReceivedDue)
{
    // The setup lambda runs before the window shows and passes the two skip flags as dynamic
    // properties.
    Windows().show(QStringLiteral("TPassCheckForm1"), [&](QDialog &w) {
        ProcessMessages();
        w.setProperty("SkipIssuedDue", skipIssuedDue);
        w.setProperty("SkipReceivedDue", skipReceivedDue);
    });
}

void TMainForm::Label1Click()
{
    // With the due-cheque alarm on, this opens the same view as Label3; otherwise the same view as
    // Label2.
    if (State.DueChequeAlarm)
        openPassCheck(true, false);
    else
        openPassCheck(false, true);
}

void TMainForm::Label2Click()
{
    // Clearing the flag stops Timer1Timer from showing Label2 again.
    State.BankShortageAlarm = false;
    ui->Label1->hide();
    ui->Label2->hide();
    openPassCheck(false, true);
}

void TMainForm::Label3Click()
{
    ui->Label1->hide();
    ui->Label3->hide();
    State.DueChequeAlarm = false;
    openPassCheck(true, false);
    SendMyState(caption());
}

// ---- commands of this window -------------------------------------------------------------

bool TMainForm::startProgram(const QString &settingName)
{
    // Empty or blank settings answer false without a log entry.
    const QString command = Registry().readString(kOther, settingName).trimmed();
    if (command.isEmpty())
        return false;
    // Quoted parts stay whole: "calc -a" gives program "calc" and argument "-a".
    QStringList parts = QProcess::splitCommand(command);
    if (parts.isEmpty())
        return false;
    const QString program = parts.takeFirst();
    // A detached program keeps running after the client ends.
    if (QProcess::startDetached(program, parts))
        return true;
    AddException(QStringLiteral("Cannot start \"%1\" (the %2 value of [%3] in %4)")
                     .arg(command, settingName, kOther, Registry().file()));
    return false;
}

void TMainForm::N114Click()
{
    // The calculator program the "Calculator" setting names; without one,
    // the utility form's own calculator.
    if (!startProgram(QStringLiteral("Calculator")) && MB)
        MB->Calculator();
}

void TMainForm::N170Click()
{
    if (!startProgram(QStringLiteral("PictureGuide")) && MB)
        MB->CreateError(SharedMessage::InsertGuideDisc, QString());
}

void TMainForm::N119Click()
{
    // A result below zero skips sending the state.
    if (Windows().show(QStringLiteral("TActiveStorageForm1"),
                       [](QDialog &w) { w.setWindowTitle(QStringLiteral("تعيين انبار فعال")); }) >= 0)
        SendMyState(caption());
}

void TMainForm::SpeedButton9Click()
{
    if (Windows().show(QStringLiteral("TTelForm1")) >= 0)
        SendMyState(caption());
}

void TMainForm::N134Click()
{
    // BackUp1 is called by name through the meta-object system; invokeMethod returns false when
    // the window has no such method.
    Windows().use(QStringLiteral("TBackUpForm1"),
                  [](QDialog &w) { QMetaObject::invokeMethod(&w, "BackUp1"); });
}

void TMainForm::N138Click()
{
    // The server reconnects in the mode the program is in, then a new
    // session starts.
    DM1->call(u"GotoBackUp", {{u"Flag", itemChecked(QStringLiteral("N135"))}});
    // The new session runs the full login and session steps again.
    ReLogin();
}

void TMainForm::N20Click()
{
    ProcessMessages();
    showHelpPage(helpStartPage());
}

void TMainForm::showHelpPage(const QString &page)
{
    // Q_ARG passes the page as a QString, which must match HelpOn's parameter type.
    Windows().use(QStringLiteral("THelpForm1"),
                  [page](QDialog &w) { QMetaObject::invokeMethod(&w, "HelpOn", Q_ARG(QString, page)); });
}

void TMainForm::N22Click()
{
    ProcessMessages();
    // The callback given sends the caption back to the server; Windows() decides when it runs.
    Windows().show(QStringLiteral("TTestForm"), {}, [this](QDialog &) { SendMyState(caption()); });
}

void TMainForm::N258Click()
{
    ProcessMessages();
    // Shown whatever the period's voucher count, unlike showTermsWhenYoung, and released
    // afterwards.
    Windows().show(QStringLiteral("TTermsForm1"));
    Windows().release(QStringLiteral("TTermsForm1"));
}

} // namespace korvalis
