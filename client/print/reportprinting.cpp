#include "client/print/reportprinting.h"

#include "common/core/errorlog.h"
#include "common/ui/catalogue.h"
#include "common/ui/tmb.h"
#include "platform/ui/printjob.h"

#include <optional>

namespace korvalis {

namespace {

ReportOutput *g_output = nullptr;

const CatalogueEntry kPrintCatalogue[] = {
    {1, MessageKind::Question, u"چاپ انجام نشد: ", true,
     u".\r\r\nآيا كادر چاپ باز شود تا چاپگر ديگري يا چاپ در پرونده PDF را انتخاب كنيد؟", u"چاپ", true},
    {2, MessageKind::Message, u"صفحات انتخاب شده در گزارش نيست و چيزي چاپ نشد.\r\r\nگزارش ", true,
     u" صفحه دارد.", u"", false},
    {3, MessageKind::Message, u"چاپ انجام نشد و چيزي چاپ نشد: ", true, u"", u"", false},
};

// Shows a print message; true only for a Yes.
bool tell(PrintMessage message, const QString &text)
{
    return MB && MB->showEntry(printCatalogueEntry(message), text);
}

// Why a print did not start, for the operator.
QString cannotStartText(const PrinterCannotStart &e)
{
    return e.printerName().isEmpty()
               ? QStringLiteral("هيچ چاپگر پيش فرضي در سيستم تعريف نشده است")
               : QStringLiteral("چاپگر «%1» چاپ را شروع نكرد (خاموش، جدا يا متوقف است)").arg(e.printerName());
}

// Why the print system refused the job, for the operator.
QString refusedText(const PrintJobRefused &e)
{
    return QStringLiteral("چاپگر «%1» كار چاپ را نپذيرفت: %2").arg(e.printerName(), e.reason());
}

// What does not fit, and on which printer and paper, for the operator.
QString doesNotFitText(const ReportDoesNotFit &e)
{
    if (e.printerName().isEmpty())
        return e.text();
    const QSizeF mm = e.paperMm();
    const QString paper =
        mm.isEmpty() ? QStringLiteral("كاغذ")
                     : QStringLiteral("كاغذ %1 × %2 ميليمتري")
                           .arg(QString::number(mm.width(), 'f', 0), QString::number(mm.height(), 'f', 0));
    return QStringLiteral("روي %1 چاپگر «%2» جا نمي شود.\n%3").arg(paper, e.printerName(), e.text());
}

// Prints on `output`; a printer that did not start, or a job the print
// system refused, is logged and its reason, for the operator, returned in
// *failure (nothing printed). A range of pages that holds none of the
// report's is told here.
bool printOn(PrinterOutput &output, ReportDocument &document, std::optional<QString> *failure)
{
    try {
        return output.print(document);
    } catch (const PrinterCannotStart &e) {
        AddException(QString::fromUtf8(e.what()));
        *failure = cannotStartText(e);
    } catch (const PrintJobRefused &e) {
        AddException(QString::fromUtf8(e.what()));
        *failure = refusedText(e);
    } catch (const NoPageChosen &e) {
        tell(PrintMessage::NoPageChosen, QString::number(e.pages()));
    } catch (const ReportDoesNotFit &e) {
        tellDoesNotFit(e);
    }
    return false;
}

} // namespace

void tellDoesNotFit(const ReportDoesNotFit &e)
{
    tell(PrintMessage::DoesNotFit, doesNotFitText(e));
}

const CatalogueEntry *printCatalogueEntry(PrintMessage message)
{
    return entryNumbered(kPrintCatalogue, int(message));
}

bool printReport(ReportDocument &document, bool preview, bool askPrinter, QWidget *parent)
{
    if (g_output) {
        try {
            return g_output->print(document);
        } catch (const ReportDoesNotFit &e) {
            tellDoesNotFit(e);
            return false;
        }
    }
    PrinterOutput printer(preview, askPrinter, parent);
    std::optional<QString> failure;
    bool printed = printOn(printer, document, &failure);
    // A print that failed is told with its reason, and the print dialog is
    // offered, where another printer or a PDF file can be chosen, as often
    // as the operator asks for it.
    while (failure) {
        const QString why = *failure;
        failure.reset();
        if (!tell(PrintMessage::FailedQuestion, why))
            return false;
        PrinterOutput chosen(false, true, parent);
        printed = printOn(chosen, document, &failure);
    }
    return printed;
}

bool reportOutputSwitched()
{
    return g_output != nullptr;
}

ReportOutputSwitch::ReportOutputSwitch(ReportOutput *output) : m_previous(g_output)
{
    g_output = output;
}

ReportOutputSwitch::~ReportOutputSwitch()
{
    g_output = m_previous;
}

} // namespace korvalis
