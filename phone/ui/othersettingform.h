#pragma once

#include "phone/ui/phonedialog.h"

#include <QStringList>
#include <memory>

namespace Ui {
class OtherSettingForm;
}

namespace korvalis {
class Registry;
}

namespace teldrum {

struct Settings;

// The other settings window: start with the computer and the three menu
// options of the voice menu. The start-with-the-computer entry follows the
// box at once; OK writes "Teldrum\Other" and the settings in memory, Cancel
// leaves them and puts the entry back as the stored option says.
class TOtherSettingForm : public PhoneDialog
{
    Q_OBJECT
public:
    TOtherSettingForm(korvalis::Registry &registry, Settings &settings, QWidget *parent = nullptr);
    ~TOtherSettingForm() override;

    // The command line the autostart entry starts: this program on this
    // home folder.
    static QString program();
    static QStringList programArguments();

protected:
    void showEvent(QShowEvent *event) override;

public slots:
    void reject() override;

private slots:
    void CheckBox2Click();
    void BitBtn1Click();

private:
    void setAutostartEntry(bool on);

    std::unique_ptr<Ui::OtherSettingForm> ui;
    korvalis::Registry &m_registry;
    Settings &m_settings;
};

} // namespace teldrum
