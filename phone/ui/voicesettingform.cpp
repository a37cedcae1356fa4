/*
 * Edits the five prompt-file paths kept under Keys::SoundPath. Each showing reloads the edits from
 * the registry. Every prompt has a button that picks a wave file into its edit and one that plays
 * the edit's file through a single player made on first use. OK saves the paths and updates the
 * Settings the window was given, and any way of closing stops playback.
 */
#include "phone/ui/voicesettingform.h"

#include "common/core/home.h"
#include "phone/core/messages.h"
#include "phone/core/settings.h"
#include "phone/core/wavefiles.h"
#include "phone/ui/catalogue.h"
#include "ui_voicesettingform.h"

#include <QAudioOutput>
#include <QFileDialog>
#include <QMediaPlayer>
#include <QUrl>

namespace teldrum {

TVoiceSettingForm::TVoiceSettingForm(korvalis::Registry &registry, Settings &settings, QWidget *parent)
    : PhoneDialog(parent), ui(std::make_unique<Ui::VoiceSettingForm>()), m_registry(registry),
      m_settings(settings)
{
    ui->setupUi(this);
    // The kind-of-service prompt is kept but not offered.
    for (QWidget *w : {static_cast<QWidget *>(ui->Label4), static_cast<QWidget *>(ui->KindOfServiceEdit),
                       static_cast<QWidget *>(ui->SpeedButton4), static_cast<QWidget *>(ui->BitBtn6)})
        w->hide();

    // Each pair ties a choose button to the edit it fills.
    const std::pair<QAbstractButton *, QLineEdit *> choosers[] = {{ui->SpeedButton1, ui->GreetingEdit},
                                                                  {ui->SpeedButton2, ui->HelpEdit},
                                                                  {ui->SpeedButton3, ui->OutOfServiceEdit},
                                                                  {ui->SpeedButton4, ui->KindOfServiceEdit},
                                                                  {ui->SpeedButton5, ui->AboutEdit}};
    for (const auto &[button, edit] : choosers)
        connect(button, &QAbstractButton::clicked, this, [this, edit = edit] { choose(edit); });
    // The same edits, each paired with its play button.
    const std::pair<QAbstractButton *, QLineEdit *> players[] = {{ui->BitBtn3, ui->GreetingEdit},
                                                                 {ui->BitBtn4, ui->HelpEdit},
                                                                 {ui->BitBtn5, ui->OutOfServiceEdit},
                                                                 {ui->BitBtn6, ui->KindOfServiceEdit},
                                                                 {ui->BitBtn7, ui->AboutEdit}};
    for (const auto &[button, edit] : players)
        connect(button, &QAbstractButton::clicked, this, [this, edit = edit] { play(edit); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TVoiceSettingForm::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TVoiceSettingForm::reject);
}

TVoiceSettingForm::~TVoiceSettingForm() = default;

void TVoiceSettingForm::showEvent(QShowEvent *event)
{
    // The edits show what is stored, so changes left behind by an earlier Cancel are dropped.
    ui->GreetingEdit->setText(m_registry.readString(Keys::SoundPath, QStringLiteral("Greeting")));
    ui->HelpEdit->setText(m_registry.readString(Keys::SoundPath, QStringLiteral("Help")));
    ui->OutOfServiceEdit->setText(m_registry.readString(Keys::SoundPath, QStringLiteral("OutOfService")));
    // The kind-of-service path is stored under the value name "Services".
    ui->KindOfServiceEdit->setText(m_registry.readString(Keys::SoundPath, QStringLiteral("Services")));
    ui->AboutEdit->setText(m_registry.readString(Keys::SoundPath, QStringLiteral("About")));
    ui->GreetingEdit->setFocus();
    PhoneDialog::showEvent(event);
}

void TVoiceSettingForm::choose(QLineEdit *edit)
{
    // The dialog opens at the home folder's Sound location and offers wave files with three
    // spellings of the extension.
    const QString file =
        QFileDialog::getOpenFileName(this, QString(), korvalis::Home::file(QStringLiteral("Sound")),
                                     QStringLiteral("Wave File (*.Wav *.wav *.WAV)"));
    // Cancel returns an empty name, which leaves the edit unchanged.
    if (!file.isEmpty())
        edit->setText(file);
}

void TVoiceSettingForm::play(QLineEdit *edit)
{
    if (!MediaPlayer1) {
        MediaPlayer1 = new QMediaPlayer(this);
        // The output is a child of the player and lives as long as the player does.
        MediaPlayer1->setAudioOutput(new QAudioOutput(MediaPlayer1));
    }
    // Stopping first ends any prompt still playing before the next source is set.
    MediaPlayer1->stop();
    // The edit's text is passed through waveFile before it becomes a local file URL.
    MediaPlayer1->setSource(QUrl::fromLocalFile(waveFile(edit->text())));
    MediaPlayer1->play();
}

void TVoiceSettingForm::BitBtn1Click()
{
    Settings changed = m_settings;
    changed.Greeting = ui->GreetingEdit->text();
    changed.Help = ui->HelpEdit->text();
    changed.OutOfService = ui->OutOfServiceEdit->text();
    changed.Services = ui->KindOfServiceEdit->text();
    changed.About = ui->AboutEdit->text();
    // A failed save is reported, but the settings in memory are still changed and the window still
    // closes.
    if (!saveSoundPaths(m_registry, changed))
        CreateError(Msg::CannotSave);
    // An empty greeting or help plays its default file, as after a restart.
    if (changed.Greeting.isEmpty())
        changed.Greeting = kDefaultGreeting;
    if (changed.Help.isEmpty())
        changed.Help = kDefaultHelp;
    // m_settings refers to the Settings passed in, so the new paths apply at once to whoever
    // shares them.
    m_settings = changed;
    accept();
}

void TVoiceSettingForm::done(int result)
{
    // Playback stops on OK, Cancel or Escape, since all of them end in done.
    if (MediaPlayer1)
        MediaPlayer1->stop();
    PhoneDialog::done(result);
}

} // namespace teldrum
