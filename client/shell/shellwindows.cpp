// The windows of the shell, made known to the window registry.

#include "client/shell/access/accesslevelform1.h"
#include "client/shell/access/modifyuserform1.h"
#include "client/shell/access/moienaccessform1.h"
#include "client/shell/access/settingform1.h"
#include "client/shell/access/staccessform1.h"
#include "client/shell/helpform1.h"
#include "client/shell/login.h"
#include "client/shell/mainform.h"
#include "client/shell/termsform1.h"
#include "client/shell/testform.h"
#include "client/shell/windowregistry.h"

namespace korvalis {

// Each add pairs a window's class name with a factory that builds a new instance of that class
// under the parent it is handed. No window is made here; only the factories are handed to the
// registry that Windows() returns.
void registerShellWindows()
{
    WindowRegistry &r = Windows();
    // Each string spells its class name exactly, so renaming a class means changing its string
    // here too.
    r.add(QStringLiteral("TLogin"), [](QWidget *parent) { return new TLogin(parent); });
    r.add(QStringLiteral("TTermsForm1"), [](QWidget *parent) { return new TTermsForm1(parent); });
    r.add(QStringLiteral("THelpForm1"), [](QWidget *parent) { return new THelpForm1(parent); });
    r.add(QStringLiteral("TTestForm"), [](QWidget *parent) { return new TTestForm(parent); });
    r.add(QStringLiteral("TSettingForm1"), [](QWidget *parent) { return new TSettingForm1(parent); });
    r.add(QStringLiteral("TAccessLevelForm1"), [](QWidget *parent) { return new TAccessLevelForm1(parent); });
    r.add(QStringLiteral("TModifyUserForm1"), [](QWidget *parent) { return new TModifyUserForm1(parent); });
    r.add(QStringLiteral("TMoienAccessForm1"), [](QWidget *parent) { return new TMoienAccessForm1(parent); });
    r.add(QStringLiteral("TStAccessForm1"), [](QWidget *parent) { return new TStAccessForm1(parent); });
}

} // namespace korvalis
