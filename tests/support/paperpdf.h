#pragma once

// A report written into a PDF file on a printer's paper (not the report's
// own, as PdfOutput writes it): drawn as a printer of that paper draws it,
// inside the area it prints, with the text layer a PDF reader reads back.

#include "platform/ui/pdftextlayer.h"
#include "platform/ui/reportpage.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace testing {

// A printer's paper: `size` upright, whose least margins (what it cannot
// print) are `leastMm` all round, with margins of `chosenMm` chosen in the
// print dialog (none: its least); drawn from the paper's corner.
inline QPageLayout printerPaper(const QPageSize &size, double leastMm, double chosenMm = 0)
{
    const QMarginsF least(leastMm, leastMm, leastMm, leastMm);
    QPageLayout layout(size, QPageLayout::Portrait, least, QPageLayout::Millimeter, least);
    layout.setMode(QPageLayout::FullPageMode);
    layout.setMargins(QMarginsF(chosenMm, chosenMm, chosenMm, chosenMm));
    return layout;
}

// Writes `report` into `file` on `paper`; false when the file cannot be
// written.
inline bool printOnPaper(korvalis::ReportDocument &report, const QPageLayout &paper, const QString &file)
{
    QFile::remove(file);
    QPdfWriter writer(file);
    writer.setResolution(1200);
    writer.setPageLayout(paper);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    QList<korvalis::PdfPageText> texts;
    korvalis::renderOnDevice(report, writer, painter, &texts);
    painter.end();
    korvalis::addPdfTextLayer(file, texts);
    return true;
}

} // namespace testing
