/*
 * Runs the operator login dialog. Each show restores the last saved user name, clears the password
 * and raises the window. OK asks the data module to log in; on success it saves the name and
 * accepts. Every close, accepted or not, passes through done, which calls TMB::SetPersian first.
 */
#include "phone/ui/login.h"

#include "common/ui/tmb.h"
#include "phone/core/dm1.h"
#include "phone/core/messages.h"
#include "phone/core/settings.h"
#include "phone/ui/catalogue.h"
#include "ui_login.h"

namespace teldrum {

TLogin::TLogin(TDM1 &dm, korvalis::Registry &registry, QWidget *parent)
    : PhoneDialog(parent), ui(std::make_unique<Ui::Login>()), m_dm(dm), m_registry(registry)
{
    ui->setupUi(this);
    upperCase(ui->Edit1);
    upperCase(ui->Edit2);
    englishOnEntry(ui->Edit1);
    englishOnEntry(ui->Edit2);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TLogin::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TLogin::reject);
}

TLogin::~TLogin() = default;

void TLogin::showEvent(QShowEvent *event)
{
    ui->Edit1->setText(lastUserName(m_registry));
    ui->Edit2->clear();
    ui->Edit1->setFocus();
    PhoneDialog::showEvent(event);
    raise();
    activateWindow();
}

void TLogin::BitBtn1Click()
{
    // A LoginUser result below zero means the login was refused. The dialog stays open with focus
    // on the password for another try.
    if (m_dm.LoginUser(ui->Edit1->text(), ui->Edit2->text()) < 0) {
        CreateError(Msg::WrongLogin);
        ui->Edit2->setFocus();
        return;
    }
    saveLastUserName(m_registry, ui->Edit1->text());
    accept();
}

void TLogin::done(int result)
{
    korvalis::TMB::SetPersian();
    PhoneDialog::done(result);
}

} // namespace teldrum
