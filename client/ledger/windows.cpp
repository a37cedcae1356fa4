// The ledger area's windows, made known to the window registry. Each window
// of the area adds its line here.

#include "client/ledger/windows.h"

#include "client/ledger/chart/codeform1.h"
#include "client/ledger/chart/newmoienform1.h"
#include "client/ledger/chart/newtafziliform1.h"
#include "client/ledger/chart/selectmoienform1.h"
#include "client/ledger/chart/selecttafziliform1.h"
#include "client/ledger/cheques/checkinform1.h"
#include "client/ledger/cheques/checkoutform1.h"
#include "client/ledger/cheques/checkoutmodifyform1.h"
#include "client/ledger/cheques/passcheckform1.h"
#include "client/ledger/cheques/printpayform.h"
#include "client/ledger/cheques/rejectcheckform1.h"
#include "client/ledger/cheques/rejectcheckoutform1.h"
#include "client/ledger/cheques/selcheckform1.h"
#include "client/ledger/cheques/showcheckctrl.h"
#include "client/ledger/opening/browseaccform1.h"
#include "client/ledger/opening/initbankmojudiform1.h"
#include "client/ledger/opening/initcustomermojudiform1.h"
#include "client/ledger/opening/initform1.h"
#include "client/ledger/opening/initstoragemojudiform1.h"
#include "client/ledger/parties/bedbesform1.h"
#include "client/ledger/parties/customerroundrptform1.h"
#include "client/ledger/parties/customerviewform1.h"
#include "client/ledger/payments/catchform1.h"
#include "client/ledger/payments/getform1.h"
#include "client/ledger/payments/havalehinform1.h"
#include "client/ledger/payments/havalehoutform1.h"
#include "client/ledger/payments/havalehrptform1.h"
#include "client/ledger/payments/payform1.h"
#include "client/ledger/payments/payform2.h"
#include "client/ledger/payments/payform3.h"
#include "client/ledger/reports/acccollmoienrptform1.h"
#include "client/ledger/reports/acccollroundrpt1.h"
#include "client/ledger/reports/acccollrptform1.h"
#include "client/ledger/reports/accmoientafzilirptform1.h"
#include "client/ledger/reports/accroundallrptform1.h"
#include "client/ledger/reports/accroundrpt4form1.h"
#include "client/ledger/reports/accroundrptform1.h"
#include "client/ledger/reports/amaniornaghdiform1.h"
#include "client/ledger/reports/chartform1.h"
#include "client/ledger/reports/taraznamehform1.h"
#include "client/ledger/vouchers/accform1.h"
#include "client/ledger/vouchers/sanadviewform1.h"
#include "client/ledger/vouchers/selectsanadform1.h"
#include "client/shell/windowregistry.h"

namespace korvalis {

// Called once from main, before the main window is built, next to the other areas' register
// functions; each line ties a window class to the string key under which that window is later
// opened.
void registerLedgerWindows()
{
    // Windows() hands back the one registry all areas fill; main releases everything in it with
    // releaseAll once the event loop has ended.
    WindowRegistry &r = Windows();
    // The key is a plain string, spelled as the class is; renaming a class leaves its key
    // unchanged unless this string is edited too, and callers must name the window exactly as
    // written here.
    r.add<TAccForm1>(u"TAccForm1");
    r.add<TSelectSanadForm1>(u"TSelectSanadForm1");
    r.add<TSanadViewForm1>(u"TSanadViewForm1");
    // The chart-of-accounts windows from client/ledger/chart: new and chosen accounts at the two
    // account levels.
    r.add<TCodeForm1>(u"TCodeForm1");
    r.add<TNewMoienForm1>(u"TNewMoienForm1");
    r.add<TNewTafziliForm1>(u"TNewTafziliForm1");
    r.add<TSelectMoienForm1>(u"TSelectMoienForm1");
    r.add<TSelectTafziliForm1>(u"TSelectTafziliForm1");
    // The cheque windows from client/ledger/cheques, including the cheque printing window and the
    // cheque control.
    r.add<TCheckInForm1>(u"TCheckInForm1");
    r.add<TCheckOutForm1>(u"TCheckOutForm1");
    r.add<TPassCheckForm1>(u"TPassCheckForm1");
    r.add<TSelCheckForm1>(u"TSelCheckForm1");
    r.add<TRejectCheckForm1>(u"TRejectCheckForm1");
    r.add<TRejectCheckOutForm1>(u"TRejectCheckOutForm1");
    r.add<TCheckOutModifyForm1>(u"TCheckOutModifyForm1");
    r.add<TShowCheckCtrl>(u"TShowCheckCtrl");
    r.add<TPrintPayForm>(u"TPrintPayForm");
    // The report windows from client/ledger/reports; TChartForm1 and TTaraznamehForm1 further down
    // come from the same folder.
    r.add<TAccRoundRptForm1>(u"TAccRoundRptForm1");
    r.add<TAccCollRptForm1>(u"TAccCollRptForm1");
    r.add<TAccCollMoienRptForm1>(u"TAccCollMoienRptForm1");
    r.add<TAccMoienTafziliRptForm1>(u"TAccMoienTafziliRptForm1");
    r.add<TAccCollRoundRpt1>(u"TAccCollRoundRpt1");
    r.add<TAccRoundAllRptForm1>(u"TAccRoundAllRptForm1");
    r.add<TAccRoundRpt4Form1>(u"TAccRoundRpt4Form1");
    r.add<TAmaniOrNaghdiForm1>(u"TAmaniOrNaghdiForm1");
    // The opening windows from client/ledger/opening, with the starting balances of banks,
    // customers and storage.
    r.add<TInitForm1>(u"TInitForm1");
    r.add<TInitBankMojudiForm1>(u"TInitBankMojudiForm1");
    r.add<TInitCustomerMojudiForm1>(u"TInitCustomerMojudiForm1");
    r.add<TInitStorageMojudiForm1>(u"TInitStorageMojudiForm1");
    r.add<TBrowseAccForm1>(u"TBrowseAccForm1");
    // The parties windows from client/ledger/parties.
    r.add<TBedBesForm1>(u"TBedBesForm1");
    r.add<TCustomerRoundRptForm1>(u"TCustomerRoundRptForm1");
    r.add<TCustomerViewForm1>(u"TCustomerViewForm1");
    r.add<TTaraznamehForm1>(u"TTaraznamehForm1");
    r.add<TChartForm1>(u"TChartForm1");
    // The payment windows from client/ledger/payments, through THavalehRptForm1 at the end.
    r.add<TPayForm1>(u"TPayForm1");
    r.add<TGetForm1>(u"TGetForm1");
    r.add<TPayForm2>(u"TPayForm2");
    r.add<TPayForm3>(u"TPayForm3");
    r.add<TCatchForm1>(u"TCatchForm1");
    // These two keys keep their classes' spelling, lower case included, unlike the rest of the
    // list.
    r.add<Thavalehinform1>(u"Thavalehinform1");
    r.add<Thavalehoutform1>(u"Thavalehoutform1");
    r.add<THavalehRptForm1>(u"THavalehRptForm1");
}

} // namespace korvalis
