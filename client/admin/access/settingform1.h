#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class SettingForm1;
}

namespace korvalis {

// The settings panel: the settings menu's entries in one window. Each entry
// that checks itself is a check box of the first panel, which clicks its
// entry (so the option is stored as from the menu); every other entry is a
// flat button of the second panel running the entry's command. Invisible
// entries are left out; each control has its entry's caption and enabled
// state.
class TSettingForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TSettingForm1(QWidget *parent = nullptr);
    ~TSettingForm1() override;

    std::unique_ptr<Ui::SettingForm1> ui;

public slots:
    void BitBtn1Click();
};

} // namespace korvalis
