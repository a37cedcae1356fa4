#include "client/print/reportprinting.h"

namespace korvalis {

namespace {

ReportOutput *g_output = nullptr;

} // namespace

bool printReport(ReportDocument &document, bool preview, bool askPrinter, QWidget *parent)
{
    if (g_output)
        return g_output->print(document);
    PrinterOutput printer(preview, askPrinter, parent);
    return printer.print(document);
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
