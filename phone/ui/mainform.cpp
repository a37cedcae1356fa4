/*
 * Drives the telephone program's main window. The constructor builds the status panels, the
 * command menus and the one-second clock, but starts nothing. FormShow then creates the voice
 * menu, wires the line's and the menu's signals to the status bar, reads the settings and the
 * date, runs the login and opens the line. Each clock tick refreshes the clock, runs the voice
 * menu's idle check and emits ticked. The commands open modal windows that share this window's
 * data module, line, registry and settings. Exit, a stop signal or a cancelled change of user set
 * m_ending and emit programEnd.
 */
#include "phone/ui/mainform.h"

#include "common/core/errorlog.h"
#include "common/ui/tmb.h"
#include "phone/core/ackmenu.h"
#include "phone/core/dm1.h"
#include "phone/core/messages.h"
#include "phone/core/prompts.h"
#include "phone/core/utility.h"
#include "phone/ui/aboutform.h"
#include "phone/ui/backupform1.h"
#include "phone/ui/calledinfoform.h"
#include "phone/ui/catalogue.h"
#include "phone/ui/helpform1.h"
#include "phone/ui/login.h"
#include "phone/ui/modemsettingform.h"
#include "phone/ui/modifyuserform1.h"
#include "phone/ui/newuserform1.h"
#include "phone/ui/offerform1.h"
#include "phone/ui/opratorcallform.h"
#include "phone/ui/othersettingform.h"
#include "phone/ui/voicesettingform.h"
#include "platform/core/line/line.h"
#include "platform/core/registry.h"
#include "platform/core/stopsignals.h"
#include "platform/ui/fonts.h"
#include "ui_mainform.h"

#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QTime>
#include <QTimer>
#include <cstdio>

namespace teldrum {

using korvalis::MB;
using korvalis::TMB;

namespace {

const char16_t *const kCaption = u"Tessavarin IVR (Specialized for Veltraxon ver 4.0)";
// Shown by ReLogin while the operator's display name is refreshed.
const char16_t *const kWait = u"لطفا چند لحظه صبر كنيد";

// The time of day in the system's long format, without a time zone.
QString clockText()
{
    // The time-zone field 't' is removed from the system's long format, and trimmed drops the
    // blank left behind; for example "HH:mm:ss t" becomes "HH:mm:ss".
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return QLocale::system().toString(QTime::currentTime(), format.trimmed());
}

} // namespace

TMainForm::TMainForm(TDM1 &dm, korvalis::ILine &line, korvalis::Registry &registry, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::MainForm>()), m_dm(dm), m_line(line), m_registry(registry)
{
    ui->setupUi(this);
    QFont title = korvalis::mappedFont(QStringLiteral("B Titr"), 28);
    ui->TitleLabel->setFont(title);
    ui->TitleLabel->setForegroundRole(QPalette::Mid);
    // The online panel starts hidden; N22Click shows it only while that menu item is checked.
    ui->Panel1->hide();

    // Panels are used as follows: 0 the clock, 1 the date, 2 the operator's display name, 3 line
    // faults, line status and voice-menu problems. Only panel 3 gets stretch factor 1, so it takes
    // the spare width of the status bar.
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setMinimumWidth(100);
        m_panels[i]->setAlignment(Qt::AlignCenter);
        ui->StatusBar1->addWidget(m_panels[i], i == 3 ? 1 : 0);
    }

    createMenus();
    // The operator-call window is created once here; FormShow hands it to the voice menu and
    // routes its answered signal there.
    m_operatorForm = new TOpratorCallForm(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    // Sets the buttons from the data module's login state before FormShow has run any login.
    applyLoginState();
}

TMainForm::~TMainForm()
{
    m_menu.reset(); // before the operator window it refers to
}

void TMainForm::createMenus()
{
    // Adds one command to a menu and names it after its field. The QAction pointer members are
    // filled through the reference parameter.
    const auto add = [this](QMenu *menu, QAction *&action, const char *name, const QString &text) {
        action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
    };
    m_fileMenu = new QMenu(this);
    add(m_fileMenu, N24, "N24", QStringLiteral("تغيير كاربر"));
    add(m_fileMenu, N3, "N3", QStringLiteral("پيشنهادات و انتقادات"));
    add(m_fileMenu, N26, "N26", QStringLiteral("خروج"));
    m_settingsMenu = new QMenu(this);
    add(m_settingsMenu, N31, "N31", QStringLiteral("صوتي"));
    add(m_settingsMenu, N16, "N16", QStringLiteral("مودم"));
    add(m_settingsMenu, N18, "N18", QStringLiteral("ساير تنظيمات"));
    add(m_settingsMenu, N22, "N22", QStringLiteral(" نمايش تماس ها بصورت  Online"));
    // N22 is the only checkable command; its checked state alone decides whether the online panel
    // shows.
    N22->setCheckable(true);
    m_backupMenu = new QMenu(this);
    add(m_backupMenu, N9, "N9", QStringLiteral("تهيه نسخه پشتيبان"));
    add(m_backupMenu, N10, "N10", QStringLiteral("بازيابي نسخه پشتيبان"));
    m_usersMenu = new QMenu(this);
    add(m_usersMenu, N5, "N5", QStringLiteral("كاربر جديد"));
    add(m_usersMenu, N6, "N6", QStringLiteral("تغيير اطلاعات كاربران"));
    m_helpMenu = new QMenu(this);
    add(m_helpMenu, N2, "N2", QStringLiteral("راهنما"));
    add(m_helpMenu, N1, "N1", QStringLiteral("درباره"));

    // Five buttons each pop up their own menu through popup. SpeedButton7 (exit) and SpeedButton5
    // (call report) act directly instead.
    connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] { popup(ui->SpeedButton1, m_fileMenu); });
    connect(ui->SpeedButton2, &QToolButton::clicked, this,
            [this] { popup(ui->SpeedButton2, m_settingsMenu); });
    connect(ui->SpeedButton6, &QToolButton::clicked, this, [this] { popup(ui->SpeedButton6, m_backupMenu); });
    connect(ui->SpeedButton4, &QToolButton::clicked, this, [this] { popup(ui->SpeedButton4, m_usersMenu); });
    connect(ui->SpeedButton3, &QToolButton::clicked, this, [this] { popup(ui->SpeedButton3, m_helpMenu); });
    connect(ui->SpeedButton7, &QToolButton::clicked, this, &TMainForm::SpeedButton7Click);
    connect(ui->SpeedButton5, &QToolButton::clicked, this, &TMainForm::SpeedButton5Click);
    connect(N2, &QAction::triggered, this, &TMainForm::N2Click);
    connect(N3, &QAction::triggered, this, &TMainForm::N3Click);
    connect(N9, &QAction::triggered, this, &TMainForm::N9Click);
    connect(N10, &QAction::triggered, this, &TMainForm::N10Click);

    // Changing the user runs the full ReLogin, which can end the program.
    connect(N24, &QAction::triggered, this, &TMainForm::ReLogin);
    connect(N31, &QAction::triggered, this, &TMainForm::N31Click);
    connect(N16, &QAction::triggered, this, &TMainForm::N16Click);
    connect(N18, &QAction::triggered, this, &TMainForm::N18Click);
    connect(N22, &QAction::triggered, this, &TMainForm::N22Click);
    connect(N5, &QAction::triggered, this, &TMainForm::N5Click);
    connect(N6, &QAction::triggered, this, &TMainForm::N6Click);
    connect(N1, &QAction::triggered, this, &TMainForm::N1Click);
}

// A command's menu opens below its button: at the button's left edge, 30
// pixels below its top.
void TMainForm::popup(QToolButton *button, QMenu *menu)
{
    menu->popup(button->mapToGlobal(QPoint(0, 30)));
}

bool TMainForm::FormShow()
{
    setWindowTitle(QString::fromUtf16(kCaption));
    // One voice menu serves every call of the run; it starts idle.
    m_menu = std::make_unique<TAckMenu>(m_dm, m_line, m_settings, TickCount, Today);
    m_menu->setOperatorDesk(m_operatorForm);
    // The operator window's answer goes straight to the voice menu. The menu's panel changes, line
    // errors and problems come back to this window.
    connect(m_operatorForm, &TOpratorCallForm::answered, m_menu.get(), &TAckMenu::OperatorAnswered);
    connect(m_menu.get(), &TAckMenu::panelChanged, this, &TMainForm::showPanel);
    connect(m_menu.get(), &TAckMenu::lineError, this, &TMainForm::ShowLineError);
    connect(m_menu.get(), &TAckMenu::problem, this,
            [this](const QString &text) { m_panels[3]->setText(text); });
    // Faults of the line itself (a refused registration, a failed call, lost
    // audio) show in panel 3 and go to the error log; the line stays ready.
    connect(&m_line, &korvalis::ILine::lineFault, this, [this](const QString &text) {
        m_panels[3]->setText(text);
        korvalis::AddException(text);
    });
    connect(&m_line, &korvalis::ILine::lineStatus, this,
            [this](const QString &text) { m_panels[3]->setText(text); });
    // Counting restarts at zero and the clock starts before the login. The clock panel and the
    // idle check therefore keep running inside the login dialog's event loop.
    TickCount = 0;
    Timer1->start();
    // The settings are read before the login; InitializeSetting uses them after it to open the
    // line.
    m_settings = InitRegValues(m_registry);
    TMB::SetPersian();
    Today = ReadDate();
    // One tick runs by hand so the clock panel fills at once instead of a second later; it also
    // makes TickCount 1.
    Timer1Timer();
    m_panels[1]->setText(DateToStr1(Today));

    {
        // The block ends the login dialog's life before the rest of the start-up. A cancelled
        // login still goes on when the registry reports backup mode.
        TLogin login(m_dm, m_registry, this);
        if (login.exec() != QDialog::Accepted && !IsInBackUp(m_registry))
            return false;
    }
    applyLoginState();
    // Missing prompts show until a fault of the line takes their place.
    if (const QStringList missing = missingPrompts(m_settings); !missing.isEmpty()) {
        // For example, three missing files a, b and c show "3 prompt file(s) missing: a ..." in
        // the panel, and the tooltip lists all three, one per line.
        m_panels[3]->setText(
            QStringLiteral("%1 prompt file(s) missing: %2%3")
                .arg(missing.size())
                .arg(missing.first(), missing.size() > 1 ? QStringLiteral(" ...") : QString()));
        m_panels[3]->setToolTip(missing.join(u'\n'));
    }
    // The line is opened only after the login; the operator's name is shown last.
    InitializeSetting();
    showOperator();
    return true;
}

void TMainForm::Timer1Timer()
{
    m_panels[0]->setText(clockText());
    ++TickCount;
    // Each second the idle check runs before ticked is emitted, so listeners see the menu after
    // its check.
    if (m_menu)
        m_menu->CheckIdle();
    emit ticked(TickCount);
}

void TMainForm::showOperator()
{
    m_panels[2]->setText(m_dm.DisplayName());
}

void TMainForm::showPanel()
{
    // Every label is read again from the voice menu on each panelChanged. Label8 hides whenever
    // the menu says the code is not to show.
    ui->Label7->setText(m_menu->CallerLabel());
    ui->Label8->setText(m_menu->CodeLabel());
    ui->Label8->setVisible(m_menu->CodeLabelVisible());
    ui->Label9->setText(m_menu->StatusLabel());
}

void TMainForm::ShowLineError(const QString &what, quint32 number, const QString &text)
{
    if (number == 0)
        return;
    const int device = m_line.openDevice();
    const auto line = [](const char *name, int blanks, const QString &value) {
        // Each row pads the name with blanks before " = ". For example,
        // line("etLine.Error.Number", 10, "5") gives the name, ten spaces, then " = 5". An
        // out-of-range device index gives an empty device name through QStringList::value.
        return QLatin1String(name) + QString(blanks, u' ') + QStringLiteral(" = ") + value;
    };
    const QStringList lines{
        QStringLiteral("Error ") + what,
        line("etLine.Device.ID", 5, QString::number(device)),
        line("etLine.Device.Name", 5, m_line.deviceNames().value(device)),
        line("etLine.Error.Hex", 10, QString::number(number, 16).toUpper()),
        line("etLine.Error.Number", 10, QString::number(number)),
        line("etLine.Error.Text", 5, text),
    };
    // The call goes on being served while the message shows.
    auto *box = new QMessageBox(QMessageBox::Critical, windowTitle(), lines.join(QStringLiteral("\r\n")),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("LineErrorBox"));
    // WA_DeleteOnClose frees each error box when it is closed, so repeated line errors do not
    // leave hidden boxes under the window.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void TMainForm::applyLoginState()
{
    // Five command buttons follow the login; SpeedButton3 and SpeedButton7 are never touched here.
    // Adding an operator (N5) needs supervisor rights, not just a login.
    const bool in = m_dm.loggedIn();
    for (QToolButton *b :
         {ui->SpeedButton1, ui->SpeedButton2, ui->SpeedButton4, ui->SpeedButton5, ui->SpeedButton6})
        b->setEnabled(in);
    N5->setEnabled(m_dm.isSupervisor());
}

int TMainForm::SetModem()
{
    // Turns the line's open result on device index MNo1 into 0 for success or -1 for failure.
    return m_line.open(m_settings.MNo1) ? 0 : -1;
}

void TMainForm::InitializeSetting()
{
    // The line is closed first in every case. With M1Enable false it stays closed; otherwise the
    // chosen device is opened again from scratch.
    m_line.close();
    if (m_settings.M1Enable && SetModem() < 0) {
        // When the line gives a reason, it goes to panel 3 and the error log before the
        // ModemFailed message.
        const QString why = m_line.lastErrorText();
        if (!why.isEmpty()) {
            m_panels[3]->setText(why);
            korvalis::AddException(why);
        }
        CreateError(Msg::ModemFailed, QStringLiteral("1"));
    }
}

bool TMainForm::Login1()
{
    // Backup mode is read before the dialog opens. It warns with InBackUp and then lets the
    // program continue even when the login is cancelled.
    const bool backup = IsInBackUp(m_registry);
    if (backup)
        CreateError(Msg::InBackUp);
    TLogin login(m_dm, m_registry, this);
    return login.exec() == QDialog::Accepted || backup;
}

void TMainForm::ReLogin()
{
    // A cancelled change of user outside backup mode ends the program, the same way the exit
    // button does.
    if (!Login1()) {
        m_ending = true;
        emit programEnd();
        return;
    }
    // The wait message stays up only while the operator's name is refreshed.
    MB->WaitMessage(QString::fromUtf16(kWait));
    showOperator();
    MB->close();
    applyLoginState();
}

void TMainForm::N31Click()
{
    TVoiceSettingForm form(m_registry, m_settings, this);
    form.exec();
}

void TMainForm::N16Click()
{
    {
        // The settings window is destroyed before InitializeSetting reopens the line with the
        // values it saved. While testing, the window itself opens and closes the device.
        TModemSettingForm form(m_line, m_registry, m_settings, this);
        form.exec();
    }
    InitializeSetting();
}

void TMainForm::N18Click()
{
    TOtherSettingForm form(m_registry, m_settings, this);
    form.exec();
}

void TMainForm::N22Click()
{
    ui->Panel1->setVisible(N22->isChecked());
}

void TMainForm::N5Click()
{
    TNewUserForm1 form(m_dm, this);
    form.exec();
}

void TMainForm::N6Click()
{
    TModifyUserForm1 form(m_dm, this);
    form.exec();
}

void TMainForm::N1Click()
{
    TAboutForm form(this);
    form.exec();
}

void TMainForm::N2Click()
{
    THelpForm1 form(this);
    form.exec();
}

void TMainForm::N3Click()
{
    TOfferForm1 form(this);
    form.exec();
}

void TMainForm::N9Click()
{
    // Backup and restore share one window; the mode chooses which one runs.
    TBackUpForm1 form(m_dm, TBackUpForm1::Mode::BackUp, this);
    form.exec();
}

void TMainForm::N10Click()
{
    TBackUpForm1 form(m_dm, TBackUpForm1::Mode::Restore, this);
    form.exec();
}

void TMainForm::SpeedButton5Click()
{
    TCalledInfoForm form(m_dm, this);
    form.exec();
}

void TMainForm::SpeedButton7Click()
{
    m_ending = true;
    emit programEnd();
}

void TMainForm::endOn(korvalis::StopSignals &stop)
{
    connect(&stop, &korvalis::StopSignals::stopRequested, this, [this](int number) {
        // The signal number goes to panel 3 and to standard output, which is flushed at once.
        const QString text = QStringLiteral("signal %1: the program ends").arg(number);
        m_panels[3]->setText(text);
        std::fputs(qPrintable(QStringLiteral("teldrum: ") + text + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
        // This sets m_ending and emits programEnd before the event loops are told to exit.
        SpeedButton7Click();
        // A modal window (the login, a settings window, a message) ends its
        // own loop too, and none opens after, so the program goes on to its end.
        QCoreApplication::exit(0);
    });
}

} // namespace teldrum
