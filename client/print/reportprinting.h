#pragma once

// The one way the client prints a report: printReport() sends it to the
// printer (a preview first, or the printer dialog, as the caller asks), or,
// while a test has switched the output, to that test's output (a recording
// or a PDF file in the build tree's test output).

#include "platform/ui/reportpage.h"

class QWidget;

namespace korvalis {

struct CatalogueEntry;

// The print's own numbered messages (a catalogue apart from the shared and
// the client's, shown the same way through TMB::showEntry): what the
// operator is told of a print that did not happen. The caller's text
// stands as Text.
enum class PrintMessage : int
{
    FailedQuestion = 1, // question: "چاپ انجام نشد: " + Text: open the print dialog?
    NoPageChosen = 2,   // none of the pages chosen is in the report, of Text pages
    DoesNotFit = 3,     // the report does not fit the printer's paper: Text says what and where
};

// The entry of a print message, or null for a number without a row.
const CatalogueEntry *printCatalogueEntry(PrintMessage message);

// Prints `document`; false when nothing was printed (the operator
// cancelled). A printer that does not start the document (no usable default
// printer) or a job the print system refuses (a queue that takes no jobs)
// is told to the operator in Persian, the printer named, with the print
// dialog offered (another printer, or a PDF file), again after each
// failure; pages chosen that the report has not are told and nothing
// prints, as is a report that does not fit the printer's paper (what does
// not fit, and on which printer). Other printer errors reach the caller as std::runtime_error.
bool printReport(ReportDocument &document, bool preview, bool askPrinter, QWidget *parent = nullptr);

// Tells the operator that a report does not fit the printer's paper and
// nothing was printed: the report's reason, the printer and its paper.
void tellDoesNotFit(const ReportDoesNotFit &e);

// True while a test has switched the output (nothing asks the operator).
bool reportOutputSwitched();

// While it lives, every report printReport() prints goes to `output`
// instead of the printer; the one before comes back when it ends.
class ReportOutputSwitch
{
public:
    explicit ReportOutputSwitch(ReportOutput *output);
    ~ReportOutputSwitch();
    ReportOutputSwitch(const ReportOutputSwitch &) = delete;
    ReportOutputSwitch &operator=(const ReportOutputSwitch &) = delete;

private:
    ReportOutput *m_previous;
};

} // namespace korvalis
