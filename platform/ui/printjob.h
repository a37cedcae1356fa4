#pragma once

#include <QString>
#include <stdexcept>

class QPrinter;

namespace korvalis {

// A print job the print system refused or could not take: nothing was
// printed. printerName() is the queue; reason() says why in Persian (a
// queue that takes no jobs, one the print system does not know, a print
// system that does not answer, a refusal without a known reason); what()
// holds the print system's own words, for the log.
class PrintJobRefused : public std::runtime_error
{
public:
    PrintJobRefused(const QString &printerName, const QString &reason, const QString &systemText)
        : std::runtime_error(QStringLiteral("The print system refused the job for \"%1\": %2")
                                 .arg(printerName, systemText)
                                 .toStdString()),
          m_printerName(printerName), m_reason(reason)
    {
    }
    QString printerName() const { return m_printerName; }
    QString reason() const { return m_reason; }

private:
    QString m_printerName;
    QString m_reason;
};

// Sends a PDF file to the print system's (CUPS) printer that `printer`
// names, with the options of its job as Qt's own print engine sends them
// with the PDF it writes: the paper, the copies and their order, the sides
// and what the operator chose among the printer's options
// in the print dialog. Throws PrintJobRefused when the print system refuses
// the job.
void sendPdfJob(const QPrinter &printer, const QString &fileName);

} // namespace korvalis
