#pragma once

#include <QString>

class QPrinter;

namespace korvalis {

// Sends a PDF file to the print system's (CUPS) printer that `printer`
// names, with the options of its job as Qt's own print engine sends them
// with the PDF it writes: the paper, the copies and their order, the sides
// and what the operator chose among the printer's options
// in the print dialog. Throws std::runtime_error, in the operator's words,
// when the print system refuses the job.
void sendPdfJob(const QPrinter &printer, const QString &fileName);

} // namespace korvalis
