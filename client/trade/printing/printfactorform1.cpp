/*
 * Prints a sales invoice on one of two fixed layouts, or, for any other paper kind, through the
 * custom-width form. The fixed layouts are kept as hidden label sets of this window. PrintFactor
 * gets the print properties from the resident properties dialog. printFixed then positions the
 * shared SelFactorQuery1 and SelDetailQuery1 on the invoice, reads it, and passes an InvoiceReport
 * built from the band labels to the report printer.
 */
#include "client/trade/printing/printfactorform1.h"

#include "client/print/invoicelabels.h"
#include "client/print/invoicereport.h"
#include "client/print/reportprinting.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/printing/dynamicfactorform1.h"
#include "client/trade/printing/invoicedata.h"
#include "client/trade/printing/printpropertyform1.h"
#include "common/ui/tmb.h"

namespace korvalis {

using namespace Qt::StringLiterals;

TPrintFactorForm1::TPrintFactorForm1(QWidget *parent) : TBaseForm(parent)
{
    setObjectName(u"PrintFactorForm1"_s);
    // Each label set is built once from its layout's design, and printFixed reads it back with the
    // same design at every print.
    QuickRep1 = createBandLabels(this, u"QuickRep1"_s, invoiceDesign(InvoiceLayoutKind::A4Roll));
    QuickRep2 = createBandLabels(this, u"QuickRep2"_s, invoiceDesign(InvoiceLayoutKind::A5));
}

void TPrintFactorForm1::PrintFactor(int FactNum, bool Silent)
{
    PrintProperties props;
    bool go = false;
    Windows().use(u"TPrintPropertyForm1"_s, [&](QDialog &window) {
        auto &dialog = static_cast<TPrintPropertyForm1 &>(window);
        dialog.FormShow();
        // When Silent the dialog is never shown, but FormShow has already loaded the stored
        // properties into its controls, so props still holds the operator's saved choices.
        go = Silent || dialog.exec() == QDialog::Accepted;
        props = dialog.properties();
    });
    if (!go)
        return;
    switch (props.PaperKind) {
    case PrintProperties::A4Roll:
        printFixed(InvoiceLayoutKind::A4Roll, FactNum, props.Copy, props.Top, props.Index);
        break;
    case PrintProperties::A5:
        printFixed(InvoiceLayoutKind::A5, FactNum, props.Copy, props.Top, props.Index);
        break;
    default:
        // Any kind other than A4Roll or A5 comes here, and the instance is picked by the scale for
        // the stored paper width.
        TDynamicfactorForm1::instanceAt(invoicescale::scaleForWidth(props.PaperSize))
            .PrintFactor(FactNum, props.Copy, props.Top, props.Index, DM1->SelFactorQuery1,
                         DM1->SelDetailQuery1, u"فروش"_s);
        break;
    }
}

// One job of `copies` copies on the A4/roll or A5 layout.
void TPrintFactorForm1::printFixed(InvoiceLayoutKind kind, int FactNum, int copies, int top, int printerIndex)
{
    ClientDataSet &factor = *DM1->SelFactorQuery1;
    if (selectInvoice(factor, *DM1->SelDetailQuery1, FactNum)) {
        InvoicePrint invoice =
            readInvoice(factor, *DM1->SelDetailQuery1, u"فروش"_s, kind == InvoiceLayoutKind::A4Roll);
        invoice.topMm = top;
        // A stored copy count below 1, such as 0, still prints one copy.
        invoice.copies = std::max(1, copies);
        invoice.printerName = TMB::GetPrinterName(printerIndex);
        QWidget *bands = kind == InvoiceLayoutKind::A4Roll ? QuickRep1 : QuickRep2;
        InvoiceReport report(kind, readBandLabels(bands, invoiceDesign(kind)), invoice);
        printReport(report, State.Print.preview, false, this);
    }
    // Only an invoice selected by number is closed; with 0 the caller's open dataset and its
    // cursor stay as they were.
    if (FactNum > 0)
        factor.Close();
}

} // namespace korvalis
