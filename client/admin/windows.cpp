// The administration windows, made known to the window registry.

#include "client/admin/windows.h"

#include "client/admin/access/accesslevelform1.h"
#include "client/admin/access/modifyuserform1.h"
#include "client/admin/access/moienaccessform1.h"
#include "client/admin/access/settingform1.h"
#include "client/admin/access/staccessform1.h"
#include "client/admin/backup/backupform1.h"
#include "client/admin/help/helpform1.h"
#include "client/admin/phonebook/telform1.h"
#include "client/admin/reports/dynamicreportform.h"
#include "client/admin/reports/reportcreatorform.h"
#include "client/admin/settings/findserverform1.h"
#include "client/admin/settings/otheroptionsform1.h"
#include "client/shell/windowregistry.h"

namespace korvalis {

namespace {

template <class Window> void add(const char *className)
{
    Windows().add(QString::fromLatin1(className), [](QWidget *parent) { return new Window(parent); });
}

} // namespace

void registerAdminWindows()
{
    add<TAccessLevelForm1>("TAccessLevelForm1");
    add<TModifyUserForm1>("TModifyUserForm1");
    add<TMoienAccessForm1>("TMoienAccessForm1");
    add<TSettingForm1>("TSettingForm1");
    add<TStAccessForm1>("TStAccessForm1");
    add<TBackUpForm1>("TBackUpForm1");
    add<TOtherOptionsForm1>("TOtherOptionsForm1");
    add<TFindServerForm1>("TFindServerForm1");
    add<TReportCreatorForm>("TReportCreatorForm");
    add<TDynamicReportForm>("TDynamicReportForm");
    add<TTelForm1>("TTelForm1");
    add<THelpForm1>("THelpForm1");
}

} // namespace korvalis
