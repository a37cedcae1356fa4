#pragma once

#include "phone/core/settings.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;

namespace Ui {
class MainForm;
}

namespace korvalis {
class ILine;
class Registry;
class StopSignals;
} // namespace korvalis

namespace teldrum {

class TAckMenu;
class TDM1;
class TOpratorCallForm;

// The telephone program's main window: the commands in the right-hand
// column, the online panel of the call in progress, the status bar (clock,
// date, operator) and the settings in memory. It is the only window that
// stays open; every other window is modal.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    TMainForm(TDM1 &dm, korvalis::ILine &line, korvalis::Registry &registry, QWidget *parent = nullptr);
    ~TMainForm() override;

    // The start once the window shows: caption, clock, settings, the login
    // and the line. False when the program is to end: the login was
    // cancelled outside backup mode.
    bool FormShow();

    // The settings in force; the settings windows change them.
    Settings &settings() { return m_settings; }
    const Settings &settings() const { return m_settings; }

    // Seconds since FormShow, counted by the clock.
    qint64 TickCount = 0;
    // The date read once in FormShow and kept for the whole run.
    int Today = 0;

    korvalis::ILine &line() { return m_line; }
    TDM1 &dm() { return m_dm; }

    // The voice menu (created by FormShow) and the operator-call window.
    TAckMenu *menu() const { return m_menu.get(); }
    TOpratorCallForm *operatorCallForm() const { return m_operatorForm; }

    // The line's error as a dialog that does not stop the program: "Error "
    // + what, the device and the error; nothing when the error number is 0.
    void ShowLineError(const QString &what, quint32 number, const QString &text);

    // Connects the line as the settings say: closed when answering is off,
    // else opened on the chosen device; message 45 when it cannot be opened.
    void InitializeSetting();

    // SIGTERM and SIGINT (a logout, a shutdown, Ctrl+C), caught by `stop`,
    // end the program as the exit button does, whatever window is open:
    // programEnd(), and every event loop (a modal window's too) ends.
    void endOn(korvalis::StopSignals &stop);
    // Whether the program is to end (exit, a stop signal, a cancelled login).
    bool ending() const { return m_ending; }

signals:
    // Every second, after the clock moved on (the voice menu's idle check).
    void ticked(qint64 tickCount);
    // The program is to end (exit, or a change of user cancelled outside
    // backup mode).
    void programEnd();

public slots:
    void ReLogin();
    void N31Click();          // voice settings
    void N16Click();          // modem settings
    void N18Click();          // other settings
    void N22Click();          // online panel
    void N5Click();           // new operator
    void N6Click();           // operator details
    void N1Click();           // about
    void N2Click();           // help
    void N3Click();           // recorded messages
    void N9Click();           // backup
    void N10Click();          // restore
    void SpeedButton5Click(); // call report
    void SpeedButton7Click();

private slots:
    void Timer1Timer();

private:
    void createMenus();
    void popup(QToolButton *button, QMenu *menu);
    int SetModem();
    bool Login1();
    // Enables the commands the logged-in operator may use: without a login
    // only help and exit.
    void applyLoginState();
    void showOperator();
    void showPanel();

    std::unique_ptr<Ui::MainForm> ui;
    TDM1 &m_dm;
    korvalis::ILine &m_line;
    korvalis::Registry &m_registry;
    Settings m_settings;
    QTimer *Timer1 = nullptr;
    QLabel *m_panels[4] = {};
    QMenu *m_fileMenu = nullptr;
    QMenu *m_settingsMenu = nullptr;
    QMenu *m_backupMenu = nullptr;
    QMenu *m_usersMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    std::unique_ptr<TAckMenu> m_menu;
    TOpratorCallForm *m_operatorForm = nullptr;
    bool m_ending = false;

public:
    // The menu commands, named as the window's components.
    QAction *N24 = nullptr, *N3 = nullptr, *N26 = nullptr;
    QAction *N31 = nullptr, *N16 = nullptr, *N18 = nullptr, *N22 = nullptr;
    QAction *N9 = nullptr, *N10 = nullptr;
    QAction *N5 = nullptr, *N6 = nullptr;
    QAction *N2 = nullptr, *N1 = nullptr;
    QLabel *statusPanel(int index) const { return m_panels[index]; }
};

} // namespace teldrum
