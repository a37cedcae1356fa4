/*
 * Implements the custom-width invoice window and its one shared instance. Construction builds the
 * band labels from the custom design, and SetScale rescales them before applying the print
 * settings. PrintFactor selects the invoice, reads it and prints it with the labels as they stand.
 * instanceAt rebuilds g_instance on a scale change, and the destructor clears g_instance if it
 * still points to this window.
 */
#include "client/trade/printing/dynamicfactorform1.h"

#include "client/print/invoicelabels.h"
#include "client/print/invoicereport.h"
#include "client/print/reportprinting.h"
#include "client/shell/clientstate.h"
#include "client/trade/printing/invoicedata.h"
#include "common/core/errorlog.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"

#include <exception>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

TDynamicfactorForm1 *g_instance = nullptr;

} // namespace

TDynamicfactorForm1::TDynamicfactorForm1(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"DynamicfactorForm1"_s);
    QuickRep2 = createBandLabels(this, u"QuickRep2"_s, invoiceDesign(InvoiceLayoutKind::Custom));
}

TDynamicfactorForm1::~TDynamicfactorForm1()
{
    if (g_instance == this)
        g_instance = nullptr;
}

QList<BandElement> TDynamicfactorForm1::elements() const
{
    return readBandLabels(QuickRep2, invoiceDesign(InvoiceLayoutKind::Custom));
}

void TDynamicfactorForm1::SetScale(double Scale)
{
    m_scale = Scale;
    // At scale 1 the labels stay as built. Either way the settings file is applied afterwards, so
    // its absolute font sizes are not scaled.
    if (Scale != 1) {
        QList<BandElement> scaled = elements();
        invoicescale::scaleElements(scaled, Scale);
        writeBandLabels(QuickRep2, scaled);
    }
    TMB::LoadPrintFormInfo(this);
}

void TDynamicfactorForm1::PrintFactor(int FactNum, int Copies, int Top, int PrinterIndex,
                                      ClientDataSet *FactorSet, ClientDataSet *DetailSet, const QString &Kind)
{
    if (!FactorSet || !DetailSet)
        return;
    // When either set has no rows nothing prints, but a positive FactNum still closes FactorSet
    // below.
    if (selectInvoice(*FactorSet, *DetailSet, FactNum)) {
        InvoicePrint invoice = readInvoice(*FactorSet, *DetailSet, Kind, false);
        invoice.topMm = Top;
        invoice.printerName = TMB::GetPrinterName(PrinterIndex);
        const QList<BandElement> layout = elements();
        // Every copy is a job of its own; a preview shows once.
        const bool preview = State.Print.preview;
        // For example, Copies 3 gives three separate jobs, and Copies 0 or a negative count still
        // gives one. A preview ignores Copies.
        const int jobs = preview ? 1 : std::max(1, Copies);
        for (int job = 0; job < jobs; ++job) {
            InvoiceReport report(InvoiceLayoutKind::Custom, layout, invoice, m_scale);
            printReport(report, preview, false, this);
        }
    }
    if (FactNum > 0)
        FactorSet->Close();
}

TDynamicfactorForm1 *TDynamicfactorForm1::instance()
{
    return g_instance;
}

TDynamicfactorForm1 &TDynamicfactorForm1::instanceAt(double scale)
{
    if (g_instance && g_instance->layoutScale() != scale)
        releaseInstance();
    return instanceOr(scale);
}

TDynamicfactorForm1 &TDynamicfactorForm1::instanceOr(double scale)
{
    if (!g_instance) {
        g_instance = new TDynamicfactorForm1();
        g_instance->SetScale(scale);
    }
    return *g_instance;
}

void TDynamicfactorForm1::releaseInstance()
{
    TDynamicfactorForm1 *old = g_instance;
    // The reference is cleared before the delete, so the destructor finds it already null and a
    // throwing delete cannot leave the global pointing at a freed window.
    g_instance = nullptr;
    try {
        delete old;
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

} // namespace korvalis
