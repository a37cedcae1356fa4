// The trade area's windows, made known to the window registry. Each window
// of the area adds its line here.

#include "client/trade/windows.h"

#include "client/shell/windowregistry.h"
#include "client/trade/items/stgroupform1.h"
#include "client/trade/parties/bankmodifyform1.h"
#include "client/trade/parties/customergroupform1.h"
#include "client/trade/parties/modifycustomerform1.h"
#include "client/trade/parties/newbankform1.h"
#include "client/trade/parties/newcustomerform1.h"

namespace korvalis {

void registerTradeWindows()
{
    WindowRegistry &r = Windows();
    r.add(QStringLiteral("TStGroupForm1"), [](QWidget *parent) { return new TStGroupForm1(parent); });
    r.add(QStringLiteral("TCustomerGroupForm1"),
          [](QWidget *parent) { return new TCustomerGroupForm1(parent); });
    r.add(QStringLiteral("Tnewcustomerform1"), [](QWidget *parent) { return new Tnewcustomerform1(parent); });
    r.add(QStringLiteral("TModifyCustomerForm1"),
          [](QWidget *parent) { return new TModifyCustomerForm1(parent); });
    r.add(QStringLiteral("Tnewbankform1"), [](QWidget *parent) { return new Tnewbankform1(parent); });
    r.add(QStringLiteral("TBankModifyForm1"), [](QWidget *parent) { return new TBankModifyForm1(parent); });
}

} // namespace korvalis
