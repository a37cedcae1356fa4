/*
 * Edits the startup option and the three voice-menu options. The autostart entry follows the
 * startup box at once through setAutostartEntry. OK saves all four options and updates the
 * Settings the window was given. Cancel, or a failed save, puts the entry back to the stored
 * StartUp.
 */
#include "phone/ui/othersettingform.h"

#include "common/core/home.h"
#include "phone/core/autostart.h"
#include "phone/core/messages.h"
#include "phone/core/settings.h"
#include "phone/ui/catalogue.h"
#include "ui_othersettingform.h"

#include <QCoreApplication>

namespace teldrum {

TOtherSettingForm::TOtherSettingForm(korvalis::Registry &registry, Settings &settings, QWidget *parent)
    : PhoneDialog(parent), ui(std::make_unique<Ui::OtherSettingForm>()), m_registry(registry),
      m_settings(settings)
{
    ui->setupUi(this);
    connect(ui->CheckBox2, &QCheckBox::toggled, this, &TOtherSettingForm::CheckBox2Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TOtherSettingForm::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TOtherSettingForm::reject);
}

TOtherSettingForm::~TOtherSettingForm() = default;

QString TOtherSettingForm::program()
{
    return QCoreApplication::applicationFilePath();
}

QStringList TOtherSettingForm::programArguments()
{
    // The autostart entry starts this program with --home followed by this home folder's path.
    return {QStringLiteral("--home"), korvalis::Home::path()};
}

void TOtherSettingForm::showEvent(QShowEvent *event)
{
    {
        // Signals are blocked so that loading the stored value does not run CheckBox2Click; the
        // entry is written once, just below.
        const QSignalBlocker block(ui->CheckBox2);
        ui->CheckBox2->setChecked(m_settings.StartUp);
    }
    // Writing the stored value on each showing brings the autostart entry back in line with the
    // option.
    setAutostartEntry(m_settings.StartUp);
    ui->CheckBox3->setChecked(m_settings.Price);
    ui->CheckBox4->setChecked(m_settings.Mojudi);
    ui->CheckBox5->setChecked(m_settings.SMandeh);
    ui->CheckBox2->setFocus();
    PhoneDialog::showEvent(event);
}

void TOtherSettingForm::setAutostartEntry(bool on)
{
    if (!setAutostart(on, program(), programArguments()))
        CreateError(Msg::CannotSave);
}

void TOtherSettingForm::CheckBox2Click()
{
    setAutostartEntry(ui->CheckBox2->isChecked());
}

void TOtherSettingForm::BitBtn1Click()
{
    // The changes go into a copy, so m_settings stays as stored if the save fails.
    Settings changed = m_settings;
    changed.StartUp = ui->CheckBox2->isChecked();
    changed.Price = ui->CheckBox3->isChecked();
    changed.Mojudi = ui->CheckBox4->isChecked();
    changed.SMandeh = ui->CheckBox5->isChecked();
    if (!saveOther(m_registry, changed)) {
        CreateError(Msg::CannotSave);
        // After a failed save the entry returns to the stored option, and the window still closes.
        setAutostartEntry(m_settings.StartUp);
    } else {
        m_settings = changed;
    }
    accept();
}

void TOtherSettingForm::reject()
{
    // The entry is rewritten only when the box differs from the stored option.
    if (ui->CheckBox2->isChecked() != m_settings.StartUp)
        setAutostartEntry(m_settings.StartUp);
    PhoneDialog::reject();
}

} // namespace teldrum
