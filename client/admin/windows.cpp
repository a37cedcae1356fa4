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

// Each window is added under a key spelled exactly as its class name, so lookups must use that
// spelling; a new administration window needs its header included above and one add line here.
void registerAdminWindows()
{
    WindowRegistry &r = Windows();
    r.add<TAccessLevelForm1>(u"TAccessLevelForm1");
    r.add<TModifyUserForm1>(u"TModifyUserForm1");
    r.add<TMoienAccessForm1>(u"TMoienAccessForm1");
    r.add<TSettingForm1>(u"TSettingForm1");
    r.add<TStAccessForm1>(u"TStAccessForm1");
    r.add<TBackUpForm1>(u"TBackUpForm1");
    r.add<TOtherOptionsForm1>(u"TOtherOptionsForm1");
    r.add<TFindServerForm1>(u"TFindServerForm1");
    r.add<TReportCreatorForm>(u"TReportCreatorForm");
    r.add<TDynamicReportForm>(u"TDynamicReportForm");
    r.add<TTelForm1>(u"TTelForm1");
    r.add<THelpForm1>(u"THelpForm1");
}

} // namespace korvalis
