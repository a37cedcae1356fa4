// The start-up windows of the shell, made known to the window registry.

#include "client/shell/windows.h"

#include "client/shell/login.h"
#include "client/shell/termsform1.h"
#include "client/shell/testform.h"
#include "client/shell/windowregistry.h"

namespace korvalis {

void registerShellWindows()
{
    WindowRegistry &r = Windows();
    r.add(QStringLiteral("TLogin"), [](QWidget *parent) { return new TLogin(parent); });
    r.add(QStringLiteral("TTermsForm1"), [](QWidget *parent) { return new TTermsForm1(parent); });
    r.add(QStringLiteral("TTestForm"), [](QWidget *parent) { return new TTestForm(parent); });
}

} // namespace korvalis
