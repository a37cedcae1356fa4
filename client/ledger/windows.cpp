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
#include "client/ledger/payments/havalehform.h"
#include "client/ledger/payments/havalehrptform1.h"
#include "client/ledger/payments/payform1.h"
#include "client/ledger/payments/payform2.h"
#include "client/ledger/payments/payform3.h"
#include "client/ledger/reports/acccollrptform1.h"
#include "client/ledger/reports/accountlistforms.h"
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

void registerLedgerWindows()
{
    WindowRegistry &r = Windows();
    r.add(QStringLiteral("TAccForm1"), [](QWidget *parent) { return new TAccForm1(parent); });
    r.add(QStringLiteral("TSelectSanadForm1"), [](QWidget *parent) { return new TSelectSanadForm1(parent); });
    r.add(QStringLiteral("TSanadViewForm1"), [](QWidget *parent) { return new TSanadViewForm1(parent); });
    r.add(QStringLiteral("TCodeForm1"), [](QWidget *parent) { return new TCodeForm1(parent); });
    r.add(QStringLiteral("TNewMoienForm1"), [](QWidget *parent) { return new TNewMoienForm1(parent); });
    r.add(QStringLiteral("TNewTafziliForm1"), [](QWidget *parent) { return new TNewTafziliForm1(parent); });
    r.add(QStringLiteral("TSelectMoienForm1"), [](QWidget *parent) { return new TSelectMoienForm1(parent); });
    r.add(QStringLiteral("TSelectTafziliForm1"),
          [](QWidget *parent) { return new TSelectTafziliForm1(parent); });
    r.add(QStringLiteral("TCheckInForm1"), [](QWidget *parent) { return new TCheckInForm1(parent); });
    r.add(QStringLiteral("TCheckOutForm1"), [](QWidget *parent) { return new TCheckOutForm1(parent); });
    r.add(QStringLiteral("TPassCheckForm1"), [](QWidget *parent) { return new TPassCheckForm1(parent); });
    r.add(QStringLiteral("TSelCheckForm1"), [](QWidget *parent) { return new TSelCheckForm1(parent); });
    r.add(QStringLiteral("TRejectCheckForm1"), [](QWidget *parent) { return new TRejectCheckForm1(parent); });
    r.add(QStringLiteral("TRejectCheckOutForm1"),
          [](QWidget *parent) { return new TRejectCheckOutForm1(parent); });
    r.add(QStringLiteral("TCheckOutModifyForm1"),
          [](QWidget *parent) { return new TCheckOutModifyForm1(parent); });
    r.add(QStringLiteral("TShowCheckCtrl"), [](QWidget *parent) { return new TShowCheckCtrl(parent); });
    r.add(QStringLiteral("TPrintPayForm"), [](QWidget *parent) { return new TPrintPayForm(parent); });
    r.add(QStringLiteral("TAccRoundRptForm1"), [](QWidget *parent) { return new TAccRoundRptForm1(parent); });
    r.add(QStringLiteral("TAccCollRptForm1"), [](QWidget *parent) { return new TAccCollRptForm1(parent); });
    r.add(QStringLiteral("TAccCollMoienRptForm1"),
          [](QWidget *parent) { return new TAccCollMoienRptForm1(parent); });
    r.add(QStringLiteral("TAccMoienTafziliRptForm1"),
          [](QWidget *parent) { return new TAccMoienTafziliRptForm1(parent); });
    r.add(QStringLiteral("TAccCollRoundRpt1"), [](QWidget *parent) { return new TAccCollRoundRpt1(parent); });
    r.add(QStringLiteral("TAccRoundAllRptForm1"),
          [](QWidget *parent) { return new TAccRoundAllRptForm1(parent); });
    r.add(QStringLiteral("TAccRoundRpt4Form1"),
          [](QWidget *parent) { return new TAccRoundRpt4Form1(parent); });
    r.add(QStringLiteral("TAmaniOrNaghdiForm1"),
          [](QWidget *parent) { return new TAmaniOrNaghdiForm1(parent); });
    r.add(QStringLiteral("TInitForm1"), [](QWidget *parent) { return new TInitForm1(parent); });
    r.add(QStringLiteral("TInitBankMojudiForm1"),
          [](QWidget *parent) { return new TInitBankMojudiForm1(parent); });
    r.add(QStringLiteral("TInitCustomerMojudiForm1"),
          [](QWidget *parent) { return new TInitCustomerMojudiForm1(parent); });
    r.add(QStringLiteral("TInitStorageMojudiForm1"),
          [](QWidget *parent) { return new TInitStorageMojudiForm1(parent); });
    r.add(QStringLiteral("TBrowseAccForm1"), [](QWidget *parent) { return new TBrowseAccForm1(parent); });
    r.add(QStringLiteral("TBedBesForm1"), [](QWidget *parent) { return new TBedBesForm1(parent); });
    r.add(QStringLiteral("TCustomerRoundRptForm1"),
          [](QWidget *parent) { return new TCustomerRoundRptForm1(parent); });
    r.add(QStringLiteral("TCustomerViewForm1"),
          [](QWidget *parent) { return new TCustomerViewForm1(parent); });
    r.add(QStringLiteral("TTaraznamehForm1"), [](QWidget *parent) { return new TTaraznamehForm1(parent); });
    r.add(QStringLiteral("TChartForm1"), [](QWidget *parent) { return new TChartForm1(parent); });
    r.add(QStringLiteral("TPayForm1"), [](QWidget *parent) { return new TPayForm1(parent); });
    r.add(QStringLiteral("TGetForm1"), [](QWidget *parent) { return new TGetForm1(parent); });
    r.add(QStringLiteral("TPayForm2"), [](QWidget *parent) { return new TPayForm2(parent); });
    r.add(QStringLiteral("TPayForm3"), [](QWidget *parent) { return new TPayForm3(parent); });
    r.add(QStringLiteral("TCatchForm1"), [](QWidget *parent) { return new TCatchForm1(parent); });
    r.add(QStringLiteral("Thavalehinform1"), [](QWidget *parent) { return new Thavalehinform1(parent); });
    r.add(QStringLiteral("Thavalehoutform1"), [](QWidget *parent) { return new Thavalehoutform1(parent); });
    r.add(QStringLiteral("THavalehRptForm1"), [](QWidget *parent) { return new THavalehRptForm1(parent); });
}

} // namespace korvalis
