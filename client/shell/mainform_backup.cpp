// The main window's backup commands and backup mode: making a backup and
// restoring one go through the backup window; viewing a backup copies the
// chosen folder's databases into the home's BK/ and switches the server into
// backup mode on the chosen copy.

#include "client/shell/application.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "platform/core/registry.h"

#include <QAction>
#include <QDialog>
#include <QToolButton>

namespace korvalis {

namespace {

// The entries backup mode disables, and the mark that says it did.
const char *const kBackUpMenus[] = {"N3", "N17", "N11"};
const char *const kBackUpButtons[] = {"SpeedButton12", "SpeedButton15", "SpeedButton17", "SpeedButton18",
                                      "SpeedButton19"};
const char *const kOffInBackUp = "korvalisOffInBackUp";

template <typename T> void applyBackUpMode(T *control, bool backUp)
{
    if (!control)
        return;
    if (backUp && control->isEnabled()) {
        control->setEnabled(false);
        control->setProperty(kOffInBackUp, true);
    } else if (!backUp && control->property(kOffInBackUp).toBool()) {
        control->setEnabled(true);
        control->setProperty(kOffInBackUp, false);
    }
}

} // namespace

// Closes the operator and level lists and offers the backup menu only when
// no server location is set ("ServerName" of "Korvalis\Info").
void TMainForm::SetBackUp()
{
    try {
        DM1->OP->Close();
        DM1->AL->Close();
        const QString serverName =
            Registry().readString(QStringLiteral("Korvalis\\Info"), QStringLiteral("ServerName"));
        if (QAction *n133 = item(QStringLiteral("N133")))
            n133->setVisible(serverName.isEmpty());
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

// In backup mode the entries that write documents are off (and the bank
// warning stops); out of it they are as the access level left them.
void TMainForm::SetBackUpVisibility()
{
    const bool backUp = DM1->call(u"IsBackUp", {}).toBool();
    if (QAction *n135 = item(QStringLiteral("N135"))) {
        n135->setCheckable(true);
        n135->setChecked(backUp);
    }
    if (backUp)
        State.BankShortageAlarm = false;
    for (const char *name : kBackUpMenus)
        applyBackUpMode(item(QString::fromLatin1(name)), backUp);
    for (const char *name : kBackUpButtons)
        applyBackUpMode(button(QString::fromLatin1(name)), backUp);
}

// Restoring a backup over the period.
void TMainForm::N221Click()
{
    Windows().use(QStringLiteral("TBackUpForm1"),
                  [](QDialog &w) { QMetaObject::invokeMethod(&w, "Restore1"); });
}

// Viewing a backup: in backup mode the command leaves it without a question;
// otherwise the chosen folder's databases are copied into BK/ and the server
// reopens on the chosen copy.
void TMainForm::N135Click()
{
    if (DM1->call(u"IsBackUp", {}).toBool()) {
        DM1->call(u"GotoBackUp", {{u"Flag", false}});
        ReLogin();
        return;
    }
    bool copied = false;
    try {
        Windows().use(QStringLiteral("TBackUpForm1"), [&](QDialog &w) {
            QMetaObject::invokeMethod(&w, "CopyForViewing", Q_RETURN_ARG(bool, copied));
        });
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
        return;
    }
    if (!copied)
        return;
    // The server stores the mode itself when it switches.
    DM1->call(u"GotoBackUp", {{u"Flag", true}});
    ReLogin();
}

} // namespace korvalis
