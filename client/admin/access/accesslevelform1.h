#pragma once

#include "client/shell/baseform.h"

#include <memory>

class QListWidget;
class QListWidgetItem;
class QMenu;

namespace Ui {
class AccessLevelForm1;
}

namespace korvalis {

// The access levels and the main-menu items each forbids. Three check
// lists: the menus of the bar, the items of the menu chosen there, and the
// items of the submenu chosen in the second; a checked entry is allowed.
// The window works on one code string (four digits an item, the codes of
// the forbidden items), read from the chosen level and saved back to it.
class TAccessLevelForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TAccessLevelForm1(QWidget *parent = nullptr);
    ~TAccessLevelForm1() override;

    std::unique_ptr<Ui::AccessLevelForm1> ui;

    // The four-digit code of a caption ("0023" for "خريد"; "0000" for none).
    static QString GetCompenentIndex(const QString &caption);
    // Adds the code of a forbidden item, removes that of an allowed one.
    void AddOrRemove(const QString &code, bool allowed);
    // The item of the code is allowed: the code is not in the string.
    bool MenuItemChecked(const QString &code) const;
    QString codes() const { return m_codes; }

public slots:
    void DBLookupComboBox1Click();
    void MainMenuClick(QListWidgetItem *entry);
    void SubMenu1Click(QListWidgetItem *entry);
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadLevels();
    void markAll();
    void mark(QListWidget *list);
    void writeState(QListWidget *list);
    void listItems(QListWidget *list, QMenu *menu);

    QString m_codes;
    bool m_filling = false;
};

} // namespace korvalis
