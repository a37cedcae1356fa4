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
    r.add<TLogin>(u"TLogin");
    r.add<TTermsForm1>(u"TTermsForm1");
    r.add<TTestForm>(u"TTestForm");
}

} // namespace korvalis
