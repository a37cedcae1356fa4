// Session steps of the main window about the operator's rights, options and
// backup mode. What they apply to the menu grows with the menu.

#include "client/shell/application.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"

namespace korvalis {

// The operator's access level: the level and its name in status panel 2
// ("برنامه نويس" in programmer mode); the administrator's flag. An operator
// that is not in the list ends the program.
void TMainForm::SetAccessLevel()
{
    ClientDataSet *op = DM1->OP;
    op->Close();
    op->Open();
    if (!op->Locate(QStringLiteral("UserID"), State.CurrentUserID)) {
        TerminateApplication();
        return;
    }
    State.UserAccessLevel = op->FieldByName(QStringLiteral("AccessLevel")).AsInteger();
    const QString name = op->FieldByName(QStringLiteral("FirstName")).AsString() + QLatin1Char(' ') +
                         op->FieldByName(QStringLiteral("LastName")).AsString();
    ClientDataSet *al = DM1->AL;
    al->Close();
    al->Open();
    if (!al->Locate(QStringLiteral("AccessLevel"), State.UserAccessLevel))
        return;
    setPanelText(2, State.ProgrammerMode ? QStringLiteral("برنامه نويس")
                                         : name + QStringLiteral(" ( ") +
                                               al->FieldByName(QStringLiteral("AccessName")).AsString() +
                                               QStringLiteral(" )"));
    State.UserIsAdministrator = State.UserAccessLevel == 1;
    if (!State.UserIsAdministrator)
        State.BankShortageAlarm = false;
}

// The option entries' check marks from the settings: none are kept yet.
void TMainForm::SetAlarm() {}

// The stored reports' menu: no stored reports yet.
void TMainForm::CreateDynamicReportsMenu() {}

} // namespace korvalis
