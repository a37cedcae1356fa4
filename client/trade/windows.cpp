// The trade area's windows, made known to the window registry. Each window
// of the area adds its line here.

#include "client/trade/windows.h"

#include "client/shell/windowregistry.h"
#include "client/trade/invoices/aghsatform1.h"
#include "client/trade/invoices/buyfactorrptform1.h"
#include "client/trade/invoices/buyform1.h"
#include "client/trade/invoices/fmform1.h"
#include "client/trade/invoices/preselform1.h"
#include "client/trade/invoices/preselsaveform1.h"
#include "client/trade/invoices/selfactorrptform1.h"
#include "client/trade/invoices/selform1.h"
#include "client/trade/invoices/selform2.h"
#include "client/trade/items/barcodeform.h"
#include "client/trade/items/itemmodifyform1.h"
#include "client/trade/items/newitemform1.h"
#include "client/trade/items/newkhadamatform1.h"
#include "client/trade/items/searchitemform1.h"
#include "client/trade/items/setbarcode2.h"
#include "client/trade/items/stgroupform1.h"
#include "client/trade/parties/bankmodifyform1.h"
#include "client/trade/parties/customergroupform1.h"
#include "client/trade/parties/modifycustomerform1.h"
#include "client/trade/parties/newbankform1.h"
#include "client/trade/parties/newcustomerform1.h"
#include "client/trade/printing/dynamicfactorform1.h"
#include "client/trade/printing/printfactorform1.h"
#include "client/trade/printing/printpropertyform1.h"
#include "client/trade/printing/setfactorform1.h"
#include "client/trade/reports/buyselrptform1.h"
#include "client/trade/reports/ditemmojudiform1.h"
#include "client/trade/reports/itemindexform1.h"
#include "client/trade/reports/itemrptform1.h"
#include "client/trade/reports/selitemrptform1.h"
#include "client/trade/reports/storagerptform1.h"
#include "client/trade/stock/activestorageform1.h"
#include "client/trade/stock/moveitemform1.h"
#include "client/trade/stock/serialform1.h"
#include "client/trade/stock/serialrptform1.h"
#include "client/trade/stock/stgardaniform1.h"
#include "client/trade/stock/storageform1.h"

namespace korvalis {

void registerTradeWindows()
{
    WindowRegistry &r = Windows();
    r.add<Tnewitemform1>(u"Tnewitemform1");
    r.add<TNewKhadamatForm1>(u"TNewKhadamatForm1");
    r.add<TSetBarCode2>(u"TSetBarCode2");
    r.add<TItemModifyForm1>(u"TItemModifyForm1");
    r.add<TBarcodeForm>(u"TBarcodeForm");
    r.add<TStGroupForm1>(u"TStGroupForm1");
    r.add<TCustomerGroupForm1>(u"TCustomerGroupForm1");
    r.add<Tnewcustomerform1>(u"Tnewcustomerform1");
    r.add<TModifyCustomerForm1>(u"TModifyCustomerForm1");
    r.add<Tnewbankform1>(u"Tnewbankform1");
    r.add<TBankModifyForm1>(u"TBankModifyForm1");
    // Storage windows: active storage and cash box, stock-taking, transfers,
    // the storage desk.
    r.add<TActiveStorageForm1>(u"TActiveStorageForm1");
    r.add<TSTGardaniForm1>(u"TSTGardaniForm1");
    r.add<TMoveItemForm1>(u"TMoveItemForm1");
    r.add<TStorageForm1>(u"TStorageForm1");

    // Temporary invoices, item search, serial numbers.
    r.add<TFMForm1>(u"TFMForm1");
    r.add<TSearchItemForm1>(u"TSearchItemForm1");
    r.add<TSerialForm1>(u"TSerialForm1");
    r.add<TSerialRptForm1>(u"TSerialRptForm1");

    // Invoice printing: the print properties, the sales invoice's layouts
    // and the custom-width invoice, whose one instance the printing keeps
    // (made at 2.587 when the registry hands it out absent).
    r.add<TPrintPropertyForm1>(u"TPrintPropertyForm1");
    r.add<TPrintFactorForm1>(u"TPrintFactorForm1");
    r.add<TSetFactorForm1>(u"TSetFactorForm1");
    // The sales and purchase invoice lists (ShowFactor by name).
    r.add<TSelFactorRptForm1>(u"TSelFactorRptForm1");
    r.add<TBuyFactorRptForm1>(u"TBuyFactorRptForm1");
    r.addKept(
        QStringLiteral("TDynamicfactorForm1"),
        [] { return static_cast<QDialog *>(&TDynamicfactorForm1::instanceOr(2.587)); },
        [] { TDynamicfactorForm1::releaseInstance(); }, &TDynamicfactorForm1::staticMetaObject);
    // Stock reports, purchase and sales reports, profit.
    r.add<TStorageRptForm1>(u"TStorageRptForm1");
    r.add<TItemRptForm1>(u"TItemRptForm1");
    r.add<TDItemMojudiForm1>(u"TDItemMojudiForm1");
    r.add<TBuySelRptForm1>(u"TBuySelRptForm1");
    r.add<TSelItemRptForm1>(u"TSelItemRptForm1");
    r.add<TItemIndexForm1>(u"TItemIndexForm1");

    // The sales invoice window.
    r.add<TSelForm1>(u"TSelForm1");

    // The purchase invoice window (purchases and sales returns).
    r.add<TBuyForm1>(u"TBuyForm1");
    r.add<TSelForm2>(u"TSelForm2");
    // The instalment plan of a sale (the sales window asks it itself).
    r.add<TAghsatForm1>(u"TAghsatForm1");

    // The pre-invoice registration window.
    r.add<TPreSelSaveForm1>(u"TPreSelSaveForm1");

    // The pre-invoice issue window.
    r.add<TPreSelForm1>(u"TPreSelForm1");
}

} // namespace korvalis
