#include "client/trade/invoices/selfactorrptform1.h"

#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"

namespace korvalis {

using namespace Qt::StringLiterals;

TSelFactorRptForm1::TSelFactorRptForm1(QWidget *parent)
    : TInvoiceListForm(InvoiceListFlavour::salesList(), DM1->SelFactorQuery1, DM1->SelDetailQuery1,
                       DM1->CheckIn, parent)
{
    setObjectName(u"SelFactorRptForm1"_s);
}

// The invoice under the cursor, with the print-properties dialog; the list
// stays open.
void TSelFactorRptForm1::printInvoice()
{
    Windows().use(u"TPrintFactorForm1"_s, [](QDialog &w) {
        QMetaObject::invokeMethod(&w, "PrintFactor", Q_ARG(int, 0), Q_ARG(bool, false));
    });
}

} // namespace korvalis
