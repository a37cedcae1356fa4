#pragma once

#include "phone/ui/phonedialog.h"

#include <memory>

class QLineEdit;
class QMediaPlayer;

namespace Ui {
class VoiceSettingForm;
}

namespace korvalis {
class Registry;
}

namespace teldrum {

struct Settings;

// The voice settings window: the prompt files of "Teldrum\SoundPath", each
// with a button that chooses a wave file and one that plays it on the
// computer. OK writes the five paths and the settings in memory.
class TVoiceSettingForm : public PhoneDialog
{
    Q_OBJECT
public:
    TVoiceSettingForm(korvalis::Registry &registry, Settings &settings, QWidget *parent = nullptr);
    ~TVoiceSettingForm() override;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private slots:
    void BitBtn1Click();

private:
    void choose(QLineEdit *edit);
    void play(QLineEdit *edit);

    std::unique_ptr<Ui::VoiceSettingForm> ui;
    korvalis::Registry &m_registry;
    Settings &m_settings;
    QMediaPlayer *MediaPlayer1 = nullptr; // made on the first play
};

} // namespace teldrum
