#include "client/print/reportprinting.h"

#include "common/core/errorlog.h"
#include "common/ui/tmb.h"

namespace korvalis {

namespace {

ReportOutput *g_output = nullptr;

// Why a print did not start, for the operator.
QString cannotStartText(const PrinterCannotStart &e)
{
    const QString why =
        e.printerName().isEmpty()
            ? QStringLiteral("هيچ چاپگر پيش فرضي در سيستم تعريف نشده است")
            : QStringLiteral("چاپگر «%1» چاپ را شروع نكرد (خاموش، جدا يا متوقف است)").arg(e.printerName());
    return QStringLiteral("چاپ انجام نشد: %1.").arg(why);
}

} // namespace

bool printReport(ReportDocument &document, bool preview, bool askPrinter, QWidget *parent)
{
    if (g_output)
        return g_output->print(document);
    PrinterOutput printer(preview, askPrinter, parent);
    try {
        return printer.print(document);
    } catch (const PrinterCannotStart &e) {
        // Told, with the print dialog offered, where another printer or a
        // PDF file can be chosen; a second failure is told and ends it.
        AddException(QString::fromUtf8(e.what()));
        if (!MB ||
            !MB->MessageBox(cannotStartText(e) +
                                QStringLiteral("\nآيا كادر چاپ باز شود تا چاپگر ديگري يا چاپ در پرونده PDF "
                                               "را انتخاب كنيد؟"),
                            QStringLiteral("چاپ"), true))
            return false;
    }
    PrinterOutput chosen(false, true, parent);
    try {
        return chosen.print(document);
    } catch (const PrinterCannotStart &e) {
        AddException(QString::fromUtf8(e.what()));
        MB->ShowMessage(cannotStartText(e));
        return false;
    }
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
