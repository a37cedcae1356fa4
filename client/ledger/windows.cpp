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
}

} // namespace korvalis
