#include "client/shell/login.h"

#include "client/shell/application.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "common/core/config.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"
#include "platform/ui/persiankeymap.h"
#include "ui_login.h"

#include <QEvent>

namespace korvalis {

namespace {

// The user name of the maintenance account, which runs the program in
// programmer mode.
const QString kMaintenanceUser = QStringLiteral("SKELDOWAIN");
const QString kLoginCount = QStringLiteral("LoginCount");

// Login results of the server other than a user id.
constexpr int kNoSuchOperator = -1;
constexpr int kOperatorActive = -4;

} // namespace

QString loginHintText()
{
    return QStringList{
        QStringLiteral("توجه:"),
        QStringLiteral("اگر براي اولين بار است که وارد نرم افزار مي شويد"),
        QStringLiteral("کلمه عبور را خالي بگذاريد و در صورت مشاهده پيغام \"كلمه عبور"),
        QStringLiteral("يافت نشد\" تنظيمات فارسي سيستم عامل را بازبيني نمائيد."),
        QString(),
        QStringLiteral("براي تنظيمات فارسي، صفحه کليد فارسي و محلي سازي (locale)"),
        QStringLiteral("سيستم عامل لينوکس را بررسي کنيد"),
    }
        .join(QLatin1Char('\n'));
}

TLogin::TLogin(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::Login>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    ui->Memo1->setPlainText(loginHintText());
    for (QLineEdit *edit : {ui->Edit1, ui->Edit2}) {
        // Names and passwords are typed in English and kept in upper case.
        PersianKeyMap::setEnglishOnly(edit);
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
            const QString upper = text.toUpper();
            if (upper != text) {
                const int cursor = edit->cursorPosition();
                edit->setText(upper);
                edit->setCursorPosition(cursor);
            }
        });
        edit->installEventFilter(this);
        setEnterMovesFocus(edit);
    }
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TLogin::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TLogin::BitBtn2Click);
    ui->Edit1->setFocus();
}

TLogin::~TLogin() = default;

bool TLogin::eventFilter(QObject *watched, QEvent *event)
{
    // Edit1Enter: entering either edit selects the English keyboard.
    if (event->type() == QEvent::FocusIn && (watched == ui->Edit1 || watched == ui->Edit2))
        TMB::SetEnglish();
    return TBaseForm::eventFilter(watched, event);
}

void TLogin::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    FormShow();
}

void TLogin::FormShow()
{
    raise();
    activateWindow();
    ui->Edit2->clear();
    const int logins = ReadFromConfig(*this, kLoginCount, QStringLiteral("0")).toInt();
    ui->Memo1->setVisible(logins <= kHintLogins);
    ui->Edit1->setFocus(Qt::OtherFocusReason);
}

void TLogin::done(int result)
{
    // FormClose: back to the Persian keyboard.
    TMB::SetPersian();
    TBaseForm::done(result);
}

void TLogin::reject()
{
    State.CurrentUserID = -1;
    TBaseForm::reject();
}

void TLogin::BitBtn2Click()
{
    reject();
}

void TLogin::BitBtn1Click()
{
    // One login at a time: the button stays disabled for the whole step, and
    // once a login went through the dialog takes no further click.
    if (!ui->BitBtn1->isEnabled() || m_done)
        return;
    ui->BitBtn1->setEnabled(false);
    try {
        login();
    } catch (...) {
        if (MB)
            MB->close();
        ui->BitBtn1->setEnabled(!m_done);
        throw;
    }
    ui->BitBtn1->setEnabled(!m_done);
}

void TLogin::login()
{
    const QString userName = ui->Edit1->text();
    // The server may be compacting the period file: the box says why the
    // answer takes a while.
    if (MB)
        MB->WaitMessage1(3);
    State.CurrentUserID =
        DM1->call(u"Login", {{u"UserName", userName}, {u"Password", ui->Edit2->text()}}).toInt();
    if (MB)
        MB->close();

    if (State.CurrentUserID == kNoSuchOperator || State.CurrentUserID == kOperatorActive) {
        ClientCreateError(State.CurrentUserID == kNoSuchOperator ? ClientMessage::PasswordNotFound
                                                                 : ClientMessage::UserAlreadyActive);
        // The refused password goes: the next one is typed into an empty
        // box, never appended to the one refused.
        ui->Edit2->clear();
        ui->Edit2->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (State.CurrentUserID < 0)
        return;

    State.ProgrammerMode = userName == kMaintenanceUser;
    int date = State.WorkingDate;
    if (!settleWorkingDate(date)) {
        m_done = true;
        TerminateApplication();
        TBaseForm::done(QDialog::Rejected);
        return;
    }
    DM1->call(u"SetDate", {{u"Date1", date}});
    State.WorkingDate = date;
    if (MainForm)
        MainForm->setPanelText(0, DateToStr1(date));
    m_done = true;
    accept();
}

bool TLogin::settleWorkingDate(int &date)
{
    int start = 0, end = 0;
    DM1->getdateRange(start, end);
    const int logins = ReadFromConfig(*this, kLoginCount, QStringLiteral("0")).toInt();
    SaveToConfig(*this, kLoginCount, QString::number(logins + 1));

    while (date > end || date < start) {
        if (end <= start) {
            MB->ShowMessage(
                QStringLiteral("تاريخ کار با بانک معتبر نمي باشد لطفا تاريخها را بازبيني نمائيد"));
            date = ReadDate();
            break;
        }
        QString typed = DateToStr1(end);
        if (!MB->ReadCompleteInfo(typed, QStringLiteral("تاريخ جهت ورود به سيستم"), QStringLiteral("تاريخ "),
                                  QStringLiteral("DATE")))
            return false;
        // A day that does not exist is refused and asked again.
        date = MB->RealDate(typed);
    }
    return true;
}

} // namespace korvalis
