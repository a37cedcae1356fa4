#pragma once

#include "client/shell/clientcatalogue.h"

#include <QHash>
#include <QMainWindow>
#include <array>
#include <exception>
#include <functional>
#include <memory>

class QAction;
class QFileDialog;
class QFontDialog;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;

namespace Ui {
class MainForm;
}

namespace korvalis {

struct SalesReceipt;

// The client's main window: it opens the working session (terms of use,
// login and working date, the operator's rights and working state), keeps
// the clock, the warnings and the heartbeat running, gives a few keys the
// same meaning in every window, handles the errors no window caught, and
// ends the program.
//
// The start: the first show runs FormShow (the splash steps, the connection);
// the first activation after it runs the session start (FormActivate). The
// shared state it opens lives in State (clientstate.h).
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    // FormCreate: the timer runs from here on; the hint, key and error
    // handlers are installed for the whole application.
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    std::unique_ptr<Ui::MainForm> ui;
    QTimer *Timer1;
    // Common dialogs other windows borrow.
    QFileDialog *SaveDialog1;
    QFileDialog *OpenDialog1;
    QFontDialog *FontDialog1;

    // ---- menu, toolbar and status bar ---------------------------------------------
    // A menu entry by its name ("N10"); for a submenu, its entry in the
    // menu above. Null for a name the menu does not hold.
    QAction *item(const QString &name) const;
    QMenu *menu(const QString &name) const;
    QToolButton *button(const QString &name) const;
    // Checked state of an option entry (false for a missing one).
    bool itemChecked(const QString &name) const;
    // Enabled and visible, as the entry is offered to the operator.
    bool itemOffered(const QString &name) const;

    static constexpr int kPanelCount = 6;
    void setPanelText(int panel, const QString &text);
    QString panelText(int panel) const;

    // The client's message catalogue (clientcatalogue.h).
    bool CreateError(ClientMessage message, const QString &text = QString());

    // ---- start and sessions ----------------------------------------------------------
    void FormShow();
    // The first show starts the program (splash steps, connection, session
    // start); a window made for a test or a tool can leave that off.
    void setStartOnShow(bool on) { m_showQueued = !on; }
    // The start-up steps the splash window runs; a failure ends the program
    // quietly.
    void SplashSteps();
    void FormActivate();
    // The terms of use, while the period is young.
    void showTermsWhenYoung();
    void SetToolBar();
    // Connects to the server; when it cannot, client question 47 asks
    // whether to try again (the reason is logged). False: the program ends.
    bool OpenServer();
    void Login1();
    void Init1();
    void ReLogin();
    void LoadStorageNo();
    void SetCaption();
    void LoadPicture() {}
    void SaveStorageNo() {}

    // Session steps of the operator's rights, options and backup mode.
    void SetAccessLevel();
    void SetAlarm();
    void SetBackUp();
    void SetBackUpVisibility();
    void CreateDynamicReportsMenu();

    // ---- timer, hints, keys, errors ----------------------------------------------------
    void Timer1Timer();
    void ShowHint(const QString &hint);
    // The application's filter of every event (keys and the mouse wheel).
    bool Msg1(QObject *receiver, QEvent *event);
    void AppException(const std::exception &error);

    // The caption the working windows send back to the server when they close.
    QString caption() const { return windowTitle(); }

public slots:
    void N10Click();
    void N114Click();
    void N119Click();
    void N134Click();
    void N138Click();
    void N20Click();
    // Shows a help page in the help window.
    void showHelpPage(const QString &page);
    void N170Click();
    void N22Click();
    void N258Click();
    void SpeedButton9Click();
    void Label1Click();
    void Label2Click();
    void Label3Click();
    // Stored report definitions (mainform_reports.cpp): receive, extract.
    void N247Click();
    void N248Click();

    // Backups and backup mode (mainform_backup.cpp), the fiscal-period
    // commands (mainform_periods.cpp), the settings file (mainform_settings.cpp).
    void N135Click();
    void N221Click();
    void N137Click();
    void N203Click();
    void N240Click();
    void N241Click();
    void N224Click();
    void N215Click();
    void N216Click();
    void N256Click();
    void N249Click();
    void N205Click();
    void N234Click();
    void N235Click();
    // ---- printing (print/mainform_print.cpp) -----------------------------------------
public:
    // Prints the receipt of sales invoice FactNum, 70 mm wide, on the current
    // printer (through printReport); a failure reaches the caller.
    static void PrintFactor(int FactNum);
    // What the receipt of sales invoice FactNum shows, read from the server.
    static SalesReceipt salesReceipt(int FactNum);
    // Edits the print layout of a report window ("PrintSetting.INI").
    void PrintConfig(QWidget *Form);
public slots:
    // "تنظيمات ويژه فاکتور": the layout of the invoice of custom width.
    void N254Click();

public:
    // ---- main-menu commands and access rights (mainmenu.cpp, mainform_commands.cpp) ----
    // The pop-up menus of the main picture and of the item lists.
    QMenu *BuySelPopup = nullptr;
    QMenu *StoragePopup = nullptr;
    QAction *popupItem(const QString &name) const;
    // The handler an entry, button or pop-up entry runs ("N45Click" for N38).
    QString handlerOf(const QString &name) const;
    // Runs a handler by name: a slot of this class with that name, else the
    // menu's own command; a handler neither knows shows shared message 49
    // and answers false. An area adds its command as a slot named after the
    // handler ("N221Click") and every entry of that handler runs it.
    bool runHandler(const QString &handler);
    void BuySelPopupPopup();
    void StoragePopupPopup();
    // Writes an option's value under "Korvalis\Info" and takes the print
    // options into the client state.
    void SetBoolRegval(const QString &name, bool on);
    // State.Print from the print option items N251, N250 and N238.
    void takePrintOptions();
    // Disables the items a code string names, each with its direct items.
    void DisableMenuItem(const QString &codes);
    // The access code of a caption: the first main-menu item, in code
    // order, with exactly that caption; 0 for none.
    int menuCodeOfCaption(const QString &caption) const;
    // The caption of an entry without the shortcut some entries show.
    QString itemCaption(const QString &name) const;

public slots:
    void N150Click();
    // A new cash box: a ledger account of group 10 by the name typed.
    void N239Click();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Gives the data module the operator's level, storage and menu rights.
    void plugIntoDataModule();
    bool FormCloseQuery();
    void FormClose();
    void sessionSteps(bool firstSession);
    void loadCashBox();
    void placeLabels();
    void placeImage2();
    void buildMenu();
    void buildToolBar();
    void buildStatusBar();
    void openPassCheck(bool skipIssuedDue, bool skipReceivedDue);
    // Starts the program a setting of "Korvalis\Other" names; false when
    // the setting is empty or the program cannot be started.
    bool startProgram(const QString &settingName);

    QHash<QString, QAction *> m_items;
    QHash<QString, QMenu *> m_menus;
    QList<QAction *> m_reportItems; // the stored reports under N174
    QHash<QString, QToolButton *> m_buttons;
    void buildCommands();
    QHash<QString, std::function<void()>> m_commands;
    QHash<QString, QString> m_handlerOf;
    QHash<QString, QString> m_optionValues;
    QHash<QString, QAction *> m_popupItems;
    std::array<QLabel *, kPanelCount> m_panels{};
    bool m_formShowDone = false;
    bool m_showQueued = false;
    bool m_inActivate = false;
};

// The program's one main window (null before it is made).
extern TMainForm *MainForm;

} // namespace korvalis
