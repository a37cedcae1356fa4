// The trade area's windows, made known to the window registry. Each window
// of the area adds its line here.

#include "client/trade/windows.h"

#include "client/shell/windowregistry.h"
#include "client/trade/invoices/aghsatform1.h"
#include "client/trade/invoices/buyfactorrptform1.h"
#include "client/trade/invoices/buyform1.h"
#include "client/trade/invoices/fmform1.h"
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
    r.add(QStringLiteral("Tnewitemform1"), [](QWidget *parent) { return new Tnewitemform1(parent); });
    r.add(QStringLiteral("TNewKhadamatForm1"), [](QWidget *parent) { return new TNewKhadamatForm1(parent); });
    r.add(QStringLiteral("TSetBarCode2"), [](QWidget *parent) { return new TSetBarCode2(parent); });
    r.add(QStringLiteral("TItemModifyForm1"), [](QWidget *parent) { return new TItemModifyForm1(parent); });
    r.add(QStringLiteral("TBarcodeForm"), [](QWidget *parent) { return new TBarcodeForm(parent); });
    r.add(QStringLiteral("TStGroupForm1"), [](QWidget *parent) { return new TStGroupForm1(parent); });
    r.add(QStringLiteral("TCustomerGroupForm1"),
          [](QWidget *parent) { return new TCustomerGroupForm1(parent); });
    r.add(QStringLiteral("Tnewcustomerform1"), [](QWidget *parent) { return new Tnewcustomerform1(parent); });
    r.add(QStringLiteral("TModifyCustomerForm1"),
          [](QWidget *parent) { return new TModifyCustomerForm1(parent); });
    r.add(QStringLiteral("Tnewbankform1"), [](QWidget *parent) { return new Tnewbankform1(parent); });
    r.add(QStringLiteral("TBankModifyForm1"), [](QWidget *parent) { return new TBankModifyForm1(parent); });
    // Storage windows: active storage and cash box, stock-taking, transfers,
    // the storage desk.
    r.add(QStringLiteral("TActiveStorageForm1"),
          [](QWidget *parent) { return new TActiveStorageForm1(parent); });
    r.add(QStringLiteral("TSTGardaniForm1"), [](QWidget *parent) { return new TSTGardaniForm1(parent); });
    r.add(QStringLiteral("TMoveItemForm1"), [](QWidget *parent) { return new TMoveItemForm1(parent); });
    r.add(QStringLiteral("TStorageForm1"), [](QWidget *parent) { return new TStorageForm1(parent); });

    // Temporary invoices, item search, serial numbers.
    r.add(QStringLiteral("TFMForm1"), [](QWidget *parent) { return new TFMForm1(parent); });
    r.add(QStringLiteral("TSearchItemForm1"), [](QWidget *parent) { return new TSearchItemForm1(parent); });
    r.add(QStringLiteral("TSerialForm1"), [](QWidget *parent) { return new TSerialForm1(parent); });
    r.add(QStringLiteral("TSerialRptForm1"), [](QWidget *parent) { return new TSerialRptForm1(parent); });

    // Invoice printing: the print properties, the sales invoice's layouts
    // and the custom-width invoice, whose one instance the printing keeps
    // (made at 2.587 when the registry hands it out absent).
    r.add(QStringLiteral("TPrintPropertyForm1"),
          [](QWidget *parent) { return new TPrintPropertyForm1(parent); });
    r.add(QStringLiteral("TPrintFactorForm1"), [](QWidget *parent) { return new TPrintFactorForm1(parent); });
    r.add(QStringLiteral("TSetFactorForm1"), [](QWidget *parent) { return new TSetFactorForm1(parent); });
    // The sales and purchase invoice lists (ShowFactor by name).
    r.add(QStringLiteral("TSelFactorRptForm1"),
          [](QWidget *parent) { return new TSelFactorRptForm1(parent); });
    r.add(QStringLiteral("TBuyFactorRptForm1"),
          [](QWidget *parent) { return new TBuyFactorRptForm1(parent); });
    r.addKept(
        QStringLiteral("TDynamicfactorForm1"),
        [] { return static_cast<QDialog *>(&TDynamicfactorForm1::instanceOr(2.587)); },
        [] { TDynamicfactorForm1::releaseInstance(); });
    // Stock reports, purchase and sales reports, profit.
    r.add(QStringLiteral("TStorageRptForm1"), [](QWidget *parent) { return new TStorageRptForm1(parent); });
    r.add(QStringLiteral("TItemRptForm1"), [](QWidget *parent) { return new TItemRptForm1(parent); });
    r.add(QStringLiteral("TDItemMojudiForm1"), [](QWidget *parent) { return new TDItemMojudiForm1(parent); });
    r.add(QStringLiteral("TBuySelRptForm1"), [](QWidget *parent) { return new TBuySelRptForm1(parent); });
    r.add(QStringLiteral("TSelItemRptForm1"), [](QWidget *parent) { return new TSelItemRptForm1(parent); });
    r.add(QStringLiteral("TItemIndexForm1"), [](QWidget *parent) { return new TItemIndexForm1(parent); });

    // The sales invoice window.
    r.add(QStringLiteral("TSelForm1"), [](QWidget *parent) { return new TSelForm1(parent); });

    // The purchase invoice window (purchases and sales returns).
    r.add(QStringLiteral("TBuyForm1"), [](QWidget *parent) { return new TBuyForm1(parent); });
    r.add(QStringLiteral("TSelForm2"), [](QWidget *parent) { return new TSelForm2(parent); });
    // The instalment plan of a sale (the sales window asks it itself).
    r.add(QStringLiteral("TAghsatForm1"), [](QWidget *parent) { return new TAghsatForm1(parent); });

    // The pre-invoice registration window.
    r.add(QStringLiteral("TPreSelSaveForm1"), [](QWidget *parent) { return new TPreSelSaveForm1(parent); });
}

} // namespace korvalis
