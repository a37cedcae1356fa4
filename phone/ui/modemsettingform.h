#pragma once

#include "phone/ui/phonedialog.h"

#include <memory>

namespace Ui {
class ModemSettingForm;
}

namespace korvalis {
class ILine;
class Registry;
} // namespace korvalis

namespace teldrum {

struct Settings;

// The modem settings window: the line device, whether the line answers, and
// the ring count. Checking "فعال" tries the chosen device and clears the box
// when it does not open. OK writes "Teldrum\Modem" and the settings in
// memory; the caller connects the line again after the window closes.
class TModemSettingForm : public PhoneDialog
{
    Q_OBJECT
public:
    TModemSettingForm(korvalis::ILine &line, korvalis::Registry &registry, Settings &settings,
                      QWidget *parent = nullptr);
    ~TModemSettingForm() override;

    // The text shown when a data-only modem is checked by a click on the box.
    static QString noVoiceText();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void CheckBox1Click();
    void BitBtn1Click();

private:
    void FillModemList();

    std::unique_ptr<Ui::ModemSettingForm> ui;
    korvalis::ILine &m_line;
    korvalis::Registry &m_registry;
    Settings &m_settings;
};

} // namespace teldrum
