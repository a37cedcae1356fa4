#include "platform/ui/reportpage.h"

#include "platform/ui/pdftextlayer.h"
#include "platform/ui/persiankeymap.h"
#include "platform/ui/printjob.h"

#include <QDir>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRawFont>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <stdexcept>

namespace korvalis {

namespace {

// Text is measured on a device of this resolution and drawn on devices of
// 600 or 1200 dots to the inch, so measuring and drawing agree closely.
constexpr int kMeasureDpi = 1200;
constexpr double kMeasureScale = kMeasureDpi / kReportDpi;

const QImage &measureDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMetre = qRound(kMeasureDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return device;
}

// The page layout of a setup: the paper as it lies, drawn from its corner
// (reports place everything from the paper's edge themselves).
QPageLayout pageLayoutOf(const PageSetup &setup)
{
    const QSizeF lying = setup.paperSize();
    const double w = reportToMm(lying.width());
    const double h = reportToMm(lying.height());
    const bool wide = w > h;
    const QPageSize size(wide ? QSizeF(h, w) : QSizeF(w, h), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    QPageLayout layout(size, wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

QRectF mmRectToReport(const QRectF &mm)
{
    return QRectF(mmToReport(mm.left()), mmToReport(mm.top()), mmToReport(mm.width()),
                  mmToReport(mm.height()));
}

// The paper of a page layout as it lies, in report units.
QSizeF paperOf(const QPageLayout &layout)
{
    return mmRectToReport(layout.fullRect(QPageLayout::Millimeter)).size();
}

void checkFits(const ReportDocument &document, const QSizeF &paper, const QRectF &printable)
{
    const QString why = document.doesNotFit(paper, printable);
    if (!why.isEmpty())
        throw ReportDoesNotFit(why);
}

class PainterCanvas : public PageCanvas
{
public:
    // `wanted`, when given, says which of the report's pages (counted from
    // 1) reach the device; the others are laid out and drawn nowhere.
    PainterCanvas(QPagedPaintDevice &device, QPainter &painter, std::function<bool(int)> wanted = {})
        : m_device(device), m_painter(painter), m_scale(device.logicalDpiX() / kReportDpi),
          m_paper(paperOf(device.pageLayout())), m_printable(printableAreaOf(device.pageLayout())),
          m_wanted(std::move(wanted))
    {
        QPen pen(Qt::black);
        pen.setWidthF(m_scale * 0.75);
        m_painter.setPen(pen);
        beginPage();
    }
    void newPage() override
    {
        ++m_page;
        beginPage();
    }
    QSizeF pageSize() const override { return m_paper; }
    QRectF printableArea() const override { return m_printable; }
    // Lays the text out as QPainter::drawText(rect, flags) would and draws
    // the lines, keeping each character's place for the PDF text layer.
    void text(const QRectF &box, const QString &text, const QFont &font, Qt::Alignment alignment,
              Qt::LayoutDirection direction, bool wrap) override
    {
        if (text.isEmpty() || !m_on)
            return;
        usePenColor();
        const QRectF target(box.x() * m_scale, box.y() * m_scale, box.width() * m_scale,
                            box.height() * m_scale);
        QString shown = text;
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(shown, font, &m_device);
        QTextOption option;
        option.setTextDirection(direction);
        option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        const qreal leading = QFontMetricsF(font, &m_device).leading();
        qreal height = -leading;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(wrap ? std::max<qreal>(0, target.width()) : 0x01000000);
            height += leading;
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();

        double yoff = 0;
        if (alignment & Qt::AlignBottom)
            yoff = target.height() - height;
        else if (alignment & Qt::AlignVCenter || !(alignment & Qt::AlignVertical_Mask))
            yoff = (target.height() - height) / 2;
        m_painter.save();
        m_painter.setClipRect(target, Qt::IntersectClip);
        const double toPoints = 72.0 / m_device.logicalDpiX();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const qreal advance = line.horizontalAdvance();
            double xoff = 0;
            if (alignment & Qt::AlignRight)
                xoff = target.width() - advance;
            else if (alignment & Qt::AlignHCenter)
                xoff = (target.width() - advance) / 2;
            const QPointF origin(target.x() + xoff, target.y() + yoff);
            line.draw(&m_painter, origin);
            keepCharacters(shown, font, line, origin, target, toPoints);
        }
        m_painter.restore();
    }
    void line(const QPointF &from, const QPointF &to) override
    {
        if (!m_on)
            return;
        usePenColor();
        m_painter.drawLine(from * m_scale, to * m_scale);
    }
    void fillRect(const QRectF &box) override
    {
        if (m_on)
            m_painter.fillRect(QRectF(box.topLeft() * m_scale, box.size() * m_scale), color());
    }
    void image(const QRectF &box, const QImage &picture) override
    {
        if (m_on)
            m_painter.drawImage(QRectF(box.topLeft() * m_scale, box.size() * m_scale), picture);
    }

    // The characters of each page the device has; a device none of whose
    // pages was wanted has its one blank page.
    QList<PdfPageText> pageTexts() const
    {
        return m_pages.isEmpty() ? QList<PdfPageText>{PdfPageText()} : m_pages;
    }

private:
    // The report's page m_page begins: on the device's next page when it
    // is wanted (the device's first page is begun already).
    void beginPage()
    {
        m_on = !m_wanted || m_wanted(m_page);
        if (!m_on)
            return;
        if (!m_pages.isEmpty())
            m_device.newPage();
        clipToPrintable();
        m_pages.append(PdfPageText());
    }
    QRectF onDevice(const QRectF &box) const { return QRectF(box.topLeft() * m_scale, box.size() * m_scale); }
    // No ink falls where the printer cannot print.
    void clipToPrintable() { m_painter.setClipRect(onDevice(m_printable)); }
    void usePenColor()
    {
        if (m_painter.pen().color() != color()) {
            QPen pen = m_painter.pen();
            pen.setColor(color());
            m_painter.setPen(pen);
        }
    }

    // Each character of a drawn line where it stands, in points; a
    // character cut off by the box or drawn in white is left out, like its
    // glyph.
    void keepCharacters(const QString &text, const QFont &font, const QTextLine &line, const QPointF &origin,
                        const QRectF &clip, double toPoints)
    {
        if (color() == QColor(Qt::white) || color().alpha() == 0)
            return;
        const double top = origin.y() + line.y();
        const double baseline = top + line.ascent();
        if (baseline <= clip.top() || top >= clip.bottom())
            return;
        // Nor does the layer carry a line drawn outside the printable area.
        const QRectF printable = onDevice(m_printable);
        if (baseline <= printable.top() || top >= printable.bottom())
            return;
        struct Placed
        {
            QString text;
            double left, right;
            bool rightToLeft;
        };
        QList<Placed> placed;
        const int end = line.textStart() + line.textLength();
        for (int i = line.textStart(); i < end; ++i) {
            const int from = i;
            if (text.at(i).isHighSurrogate() && i + 1 < end)
                ++i;
            const QString c = text.mid(from, i + 1 - from);
            const QChar first = c.at(0);
            if (first == QChar::LineSeparator || first.category() == QChar::Other_Control ||
                first.category() == QChar::Other_Format)
                continue;
            // A character stands where its glyphs do.
            double left = std::numeric_limits<double>::max();
            double right = std::numeric_limits<double>::lowest();
            for (const QGlyphRun &run : line.glyphRuns(from, i + 1 - from)) {
                const QList<QPointF> positions = run.positions();
                const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(run.glyphIndexes());
                for (qsizetype g = 0; g < positions.size() && g < advances.size(); ++g) {
                    left = std::min(left, positions[g].x());
                    right = std::max(right, positions[g].x() + advances[g].x());
                }
            }
            if (left > right)
                continue;
            const QChar::Direction d = first.direction();
            placed.append(
                Placed{c, origin.x() + left, origin.x() + right, d == QChar::DirR || d == QChar::DirAL});
        }
        // Characters whose glyphs overlap (the letters of a ligature such as
        // lam-alef, a letter and its mark, glyphs a font kerns into each
        // other) divide the space of their cluster in their reading order.
        auto joins = [](double groupLeft, double groupRight, const Placed &next) {
            constexpr double eps = 0.01;
            const double overlap = std::min(groupRight, next.right) - std::max(groupLeft, next.left);
            const bool nextEmpty = next.right - next.left < eps;
            const bool groupEmpty = groupRight - groupLeft < eps;
            return overlap > eps ||
                   (nextEmpty && next.left >= groupLeft - eps && next.left <= groupRight + eps) ||
                   (groupEmpty && groupLeft >= next.left - eps && groupLeft <= next.right + eps);
        };
        for (qsizetype k = 0; k < placed.size();) {
            double l = placed[k].left;
            double r = placed[k].right;
            qsizetype n = 1;
            while (k + n < placed.size() && joins(l, r, placed[k + n])) {
                l = std::min(l, placed[k + n].left);
                r = std::max(r, placed[k + n].right);
                ++n;
            }
            if (n > 1) {
                const double width = (r - l) / n;
                for (qsizetype j = 0; j < n; ++j) {
                    const qsizetype slot = placed[k].rightToLeft ? n - 1 - j : j;
                    placed[k + j].left = l + slot * width;
                    placed[k + j].right = l + (slot + 1) * width;
                }
            }
            k += n;
        }
        // The line keeps its characters in typed order; the text layer
        // moves each to where it stands.
        const double em = font.pointSizeF() > 0 ? font.pointSizeF() : line.height() * toPoints;
        PdfTextLine kept;
        kept.baseline = baseline * toPoints;
        kept.em = em;
        for (const Placed &p : std::as_const(placed)) {
            const double middle = (p.left + p.right) / 2;
            if (middle < clip.left() || middle > clip.right() || middle < printable.left() ||
                middle > printable.right())
                continue;
            kept.chars.append(PdfTextChar{p.text, p.left * toPoints, p.right * toPoints});
        }
        if (!kept.chars.isEmpty())
            m_pages.last().append(kept);
    }

    QPagedPaintDevice &m_device;
    QPainter &m_painter;
    double m_scale;
    QSizeF m_paper;
    QRectF m_printable;
    std::function<bool(int)> m_wanted;
    int m_page = 1;
    bool m_on = true;
    QList<PdfPageText> m_pages;
};

} // namespace

double mmToReport(double mm)
{
    return mm * kReportDpi / 25.4;
}

double reportToMm(double units)
{
    return units * 25.4 / kReportDpi;
}

QSizeF reportTextSize(const QFont &font, const QString &text, double wrapWidth)
{
    const QFontMetricsF metrics(font, &measureDevice());
    if (wrapWidth <= 0) {
        return QSizeF(metrics.horizontalAdvance(text) / kMeasureScale, metrics.height() / kMeasureScale);
    }
    const QRectF bounds =
        metrics.boundingRect(QRectF(0, 0, wrapWidth * kMeasureScale, 1e6), Qt::TextWordWrap, text);
    return QSizeF(bounds.width() / kMeasureScale,
                  std::max(bounds.height(), metrics.height()) / kMeasureScale);
}

QString reportTextFitting(const QFont &font, const QString &text, double width)
{
    const auto fits = [&](const QString &part) { return reportTextSize(font, part).width() <= width; };
    if (fits(text))
        return text;
    // The words that fit, whole: a cut inside a word reads as another word.
    for (qsizetype end = text.size() - 1; end > 0; --end) {
        if (!text.at(end).isSpace())
            continue;
        const QString words = text.left(end).trimmed();
        if (!words.isEmpty() && fits(words))
            return words;
    }
    // A first word wider than the width: as much of it as fits.
    QString fitting = text.trimmed();
    while (!fitting.isEmpty() && !fits(fitting))
        fitting.chop(fitting.size() > 1 && fitting.back().isLowSurrogate() ? 2 : 1);
    return fitting;
}

void PageCanvas::image(const QRectF &, const QImage &) {}

void PageCanvas::frame(const QRectF &box)
{
    line(box.topLeft(), box.topRight());
    line(box.topRight(), box.bottomRight());
    line(box.bottomRight(), box.bottomLeft());
    line(box.bottomLeft(), box.topLeft());
}

QRectF PageCanvas::layoutArea(const QMarginsF &margins) const
{
    // A unit inside the printable area, so that a line drawn on its edge
    // prints whole.
    constexpr double kLineRoom = 1;
    const QRectF printable = printableArea().adjusted(kLineRoom, kLineRoom, -kLineRoom, -kLineRoom);
    return QRectF(QPointF(0, 0), pageSize()).marginsRemoved(margins).intersected(printable);
}

QString ReportDocument::doesNotFit(const QSizeF &, const QRectF &) const
{
    return {};
}

QRectF ScaledCanvas::printableArea() const
{
    const QRectF area = m_target.printableArea();
    return QRectF(area.topLeft() / m_scale, area.size() / m_scale);
}

QRectF ScaledCanvas::scaled(const QRectF &box) const
{
    return QRectF(box.topLeft() * m_scale, box.size() * m_scale);
}

void ScaledCanvas::passState()
{
    m_target.setColor(color());
    m_target.setElementName(elementName());
}

void ScaledCanvas::text(const QRectF &box, const QString &text, const QFont &font, Qt::Alignment alignment,
                        Qt::LayoutDirection direction, bool wrap)
{
    passState();
    QFont smaller = font;
    if (font.pointSizeF() > 0)
        smaller.setPointSizeF(font.pointSizeF() * m_scale);
    else if (font.pixelSize() > 0)
        smaller.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * m_scale))));
    m_target.text(scaled(box), text, smaller, alignment, direction, wrap);
}

void ScaledCanvas::line(const QPointF &from, const QPointF &to)
{
    passState();
    m_target.line(from * m_scale, to * m_scale);
}

void ScaledCanvas::fillRect(const QRectF &box)
{
    passState();
    m_target.fillRect(scaled(box));
}

void ScaledCanvas::image(const QRectF &box, const QImage &picture)
{
    passState();
    m_target.image(scaled(box), picture);
}

QSizeF PageSetup::paperSize() const
{
    const QSizeF portrait(mmToReport(paperMm.width()), mmToReport(paperMm.height()));
    return landscape ? portrait.transposed() : portrait;
}

QRectF printableAreaOf(const QPageLayout &layout)
{
    const QRectF paper = layout.fullRect(QPageLayout::Millimeter);
    // The print system gives a printer's least margins for the paper
    // upright, whatever the orientation. A landscape page is the upright
    // paper turned a quarter to the left: its top is the paper's left
    // edge, its left the paper's bottom.
    QMarginsF margins = layout.minimumMargins();
    if (layout.orientation() == QPageLayout::Landscape)
        margins = QMarginsF(margins.bottom(), margins.left(), margins.top(), margins.right());
    // The same paper with the printer's least margins as its margins.
    QPageLayout least(layout.pageSize(), layout.orientation(), margins, layout.units());
    least.setMode(QPageLayout::StandardMode);
    const QRectF area = least.paintRect(QPageLayout::Millimeter);
    if (!area.isValid() || area.isEmpty())
        return mmRectToReport(QRectF(QPointF(0, 0), paper.size()));
    return mmRectToReport(area);
}

int renderOnDevice(ReportDocument &document, QPagedPaintDevice &device, QPainter &painter,
                   QList<PdfPageText> *texts, const std::function<bool(int)> &wanted)
{
    PainterCanvas canvas(device, painter, wanted);
    const int pages = document.render(canvas);
    if (texts)
        *texts = canvas.pageTexts();
    return pages;
}

bool PdfOutput::print(ReportDocument &document)
{
    const PageSetup setup = document.pageSetup();
    checkFits(document, setup.paperSize(), QRectF(QPointF(0, 0), setup.paperSize()));
    QPdfWriter writer(m_fileName);
    writer.setResolution(kMeasureDpi);
    writer.setTitle(setup.title);
    writer.setCreator(QStringLiteral("Korvalis"));
    writer.setPageLayout(pageLayoutOf(setup));
    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("Cannot write the PDF file " + m_fileName.toStdString() +
                                 ": check that its folder exists and can be written.");
    QList<PdfPageText> texts;
    renderOnDevice(document, writer, painter, &texts);
    painter.end();
    // Persian text reads back as typed when the file is searched or copied.
    addPdfTextLayer(m_fileName, texts);
    return true;
}

namespace {

// Whether the printer feeds paper as long as a continuous report: a roll
// printer, which takes paper of any length up to a metre or more, as wide
// as the report. A file or a printer of sheets does not.
bool feedsStrip(const QPrinter &printer, const QSizeF &paperMm)
{
    if (printer.outputFormat() != QPrinter::NativeFormat)
        return false;
    const QPrinterInfo info(printer);
    if (info.isNull() || !info.supportsCustomPageSizes())
        return false;
    constexpr double kRollLengthMm = 1000;
    constexpr double kSlackMm = 0.5;
    const QSizeF most = info.maximumPhysicalPageSize().size(QPageSize::Millimeter);
    const QSizeF least = info.minimumPhysicalPageSize().size(QPageSize::Millimeter);
    return most.height() >= std::max(kRollLengthMm, paperMm.height()) &&
           paperMm.width() <= most.width() + kSlackMm && paperMm.width() >= least.width() - kSlackMm;
}

} // namespace

void givePaper(QPrinter &printer, const PageSetup &setup)
{
    PageSetup paper = setup;
    if (setup.continuous && !feedsStrip(printer, setup.paperMm)) {
        paper.paperMm = setup.sheetMm;
        paper.landscape = false;
    }
    // The size and the orientation, not a whole layout: a printer with
    // margins refuses a layout whose margins are narrower than its own and
    // would keep its own paper. The printer keeps its margins; the report
    // is drawn from the paper's corner.
    const QPageLayout layout = pageLayoutOf(paper);
    printer.setPageOrientation(layout.orientation());
    printer.setPageSize(layout.pageSize());
    printer.setFullPage(true);
}

namespace {

// Why the report does not fit the paper the printer has now; empty when it
// does.
QString doesNotFitOn(const ReportDocument &document, const QPrinter &printer)
{
    const QPageLayout layout = printer.pageLayout();
    return document.doesNotFit(paperOf(layout), printableAreaOf(layout));
}

// The pages of the report the printer is to print, numbered in the whole
// report: those of the dialog's range or its list of pages ("2-3, 5");
// empty for every page.
std::function<bool(int)> pagesChosen(const QPrinter &printer)
{
    if (printer.printRange() != QPrinter::PageRange)
        return {};
    const QPageRanges ranges = printer.pageRanges();
    if (!ranges.isEmpty())
        return [ranges](int page) { return ranges.contains(page); };
    const int from = printer.fromPage(), to = printer.toPage();
    if (from <= 0 && to <= 0)
        return {};
    return [from, to](int page) { return page >= std::max(1, from) && (to <= 0 || page <= to); };
}

// Draws the report on the printer from the paper's corner, only the pages
// the operator chose. The print system's printer (its engine writes PDF)
// gets the PDF its own engine writes into a file, with the text layer
// added, and sent as that engine sends it; a PDF file gets its text layer
// once written; the preview is drawn as it is.
void drawOnPrinter(ReportDocument &document, QPrinter &printer)
{
    // Whatever the dialog set, the pages are drawn from the paper's corner;
    // the canvas keeps them inside what the printer prints.
    printer.setFullPage(true);
    const bool writesPdf = printer.paintEngine() && printer.paintEngine()->type() == QPaintEngine::Pdf;
    const bool job =
        writesPdf && printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty();
    QTemporaryFile jobFile(QDir::tempPath() + QStringLiteral("/korvalis-job-XXXXXX"));
    if (job) {
        // A name without ".pdf" keeps the printer's own engine (its paper,
        // margins and options); with a file name that engine writes the file
        // and sends nothing.
        if (!jobFile.open())
            throw std::runtime_error("Cannot write the print job's file in " +
                                     QDir::tempPath().toStdString() + ": " +
                                     jobFile.errorString().toStdString());
        jobFile.close();
        printer.setOutputFileName(jobFile.fileName());
    }
    const auto sendNothing = qScopeGuard([&] {
        if (job)
            printer.setOutputFileName(QString());
    });
    QPainter painter;
    if (!painter.begin(&printer))
        throw PrinterCannotStart(printer.printerName());
    QList<PdfPageText> texts;
    renderOnDevice(document, printer, painter, &texts, pagesChosen(printer));
    painter.end();
    if (!writesPdf)
        return;
    if (!job) {
        addPdfTextLayer(printer, texts);
        return;
    }
    addPdfTextLayer(jobFile.fileName(), texts);
    sendPdfJob(printer, jobFile.fileName());
}

// Counts the pages of a report laid out on a paper, drawing nothing.
class CountingCanvas : public PageCanvas
{
public:
    explicit CountingCanvas(const QPageLayout &layout)
        : m_paper(paperOf(layout)), m_printable(printableAreaOf(layout))
    {
    }
    void newPage() override { ++pages; }
    QSizeF pageSize() const override { return m_paper; }
    QRectF printableArea() const override { return m_printable; }
    void text(const QRectF &, const QString &, const QFont &, Qt::Alignment, Qt::LayoutDirection,
              bool) override
    {
    }
    void line(const QPointF &, const QPointF &) override {}
    void fillRect(const QRectF &) override {}

    int pages = 1;

private:
    QSizeF m_paper;
    QRectF m_printable;
};

// The paper the report is laid out on when the printer has it: its own,
// or for a continuous report on a printer that feeds no strip, its sheet
// (as givePaper gives it).
QSizeF paperWantedMm(const QPrinter &printer, const PageSetup &setup)
{
    if (setup.continuous && !feedsStrip(printer, setup.paperMm))
        return setup.sheetMm;
    return setup.paperMm;
}

// Whether the printer has paper of that size (either way round): one of its
// papers, or custom paper within its least and greatest.
bool offers(const QPrinterInfo &info, const QSizeF &mm)
{
    constexpr double kSlackMm = 1;
    const auto same = [](const QSizeF &a, const QSizeF &b) {
        return std::abs(a.width() - b.width()) <= kSlackMm && std::abs(a.height() - b.height()) <= kSlackMm;
    };
    const QList<QPageSize> sizes = info.supportedPageSizes();
    for (const QPageSize &size : sizes) {
        const QSizeF s = size.size(QPageSize::Millimeter);
        if (same(s, mm) || same(s.transposed(), mm))
            return true;
    }
    if (!info.supportsCustomPageSizes())
        return false;
    const QSizeF least = info.minimumPhysicalPageSize().size(QPageSize::Millimeter);
    const QSizeF most = info.maximumPhysicalPageSize().size(QPageSize::Millimeter);
    return mm.width() >= least.width() - kSlackMm && mm.width() <= most.width() + kSlackMm &&
           mm.height() >= least.height() - kSlackMm && mm.height() <= most.height() + kSlackMm;
}

QString mmText(const QSizeF &mm)
{
    return QStringLiteral("%1 × %2").arg(qRound(mm.width())).arg(qRound(mm.height()));
}

// Gives the printer the report's paper (after a dialog, the printer chosen
// there), keeping the orientation the operator chose in its properties;
// where the printer does not have that paper it keeps its own, and the
// operator is told which paper the report will come out on and chooses
// whether to print (a report laid out on any paper prints without a word).
// False when the operator chose not to.
bool givePaperOrAsk(QPrinter &printer, const PageSetup &setup, QPageLayout::Orientation given,
                    QWidget *parent)
{
    const QPageLayout::Orientation chosen = printer.pageLayout().orientation();
    givePaper(printer, setup);
    if (chosen != given)
        printer.setPageOrientation(chosen);
    if (printer.outputFormat() != QPrinter::NativeFormat)
        return true;
    const QSizeF wanted = paperWantedMm(printer, setup);
    const QPrinterInfo info(printer);
    if (info.isNull() || offers(info, wanted))
        return true;
    // The print system would send the paper asked for to a printer that
    // has it not: the printer's own paper is what the operator gets.
    printer.setPageSize(info.defaultPageSize());
    if (setup.anyPaper)
        return true;
    const QSizeF has = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
    const QString paper = printer.pageLayout().pageSize().name();
    QMessageBox box(QMessageBox::Question, setup.title,
                    QStringLiteral("چاپگر «%1» كاغذ %2 ميليمتري اين گزارش را ندارد.\n"
                                   "گزارش روي كاغذ %3 (%4 ميليمتر) چاپگر چاپ مي شود. چاپ شود؟")
                        .arg(printer.printerName(), mmText(wanted), paper, mmText(has)),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("paperNotOffered"));
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("بله"));
    box.button(QMessageBox::No)->setText(QStringLiteral("خير"));
    return box.exec() == QMessageBox::Yes;
}

} // namespace

bool PrinterOutput::print(ReportDocument &document)
{
    const PageSetup setup = document.pageSetup();
    QPrinter own(QPrinter::HighResolution);
    QPrinter &printer = m_printer ? *m_printer : own;
    printer.setDocName(setup.title);
    if (!setup.printerName.isEmpty())
        printer.setPrinterName(setup.printerName);
    printer.setCopyCount(std::max(1, setup.copies));
    givePaper(printer, setup);
    const QPageLayout::Orientation given = printer.pageLayout().orientation();
    // The dialog asks once its printer is chosen.
    if (!m_askPrinter && !givePaperOrAsk(printer, setup, given, m_parent))
        return false;
    if (m_preview || m_askPrinter) {
        // The range a print dialog offers is the report's pages on the
        // printer it opens on. The dialog checks a list typed in its pages
        // field against the range the printer holds before it takes the
        // list in (an empty range refuses every list), so the printer holds
        // one; every page is printed unless the operator chooses.
        CountingCanvas counted(printer.pageLayout());
        if (doesNotFitOn(document, printer).isEmpty())
            document.render(counted);
        printer.setPrintRange(QPrinter::AllPages);
        printer.setFromTo(1, std::max(1, counted.pages));
    }
    if (m_preview) {
        // The preview shows the report on the printer's paper, and prints
        // from there through the print dialog: the printer chosen there gets
        // the report's paper and the report is laid out again on it, so that
        // what prints is what a preview of that printer shows. What fails
        // there is thrown once the preview has closed.
        if (const QString why = doesNotFitOn(document, printer); !why.isEmpty())
            throw ReportDoesNotFit(why);
        std::exception_ptr failure;
        QPrintPreviewDialog preview(&printer, m_parent);
        preview.setWindowTitle(setup.title);
        QString shownOn = printer.printerName();
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter *target) {
            try {
                const bool printing =
                    target->paintEngine() && target->paintEngine()->type() == QPaintEngine::Pdf;
                if (printing && target->printerName() != shownOn) {
                    shownOn = target->printerName();
                    if (!givePaperOrAsk(*target, setup, given, m_parent))
                        return;
                }
                if (const QString why = doesNotFitOn(document, *target); printing && !why.isEmpty())
                    throw ReportDoesNotFit(why);
                drawOnPrinter(document, *target);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        const bool printed = preview.exec() == QDialog::Accepted;
        if (failure)
            std::rethrow_exception(failure);
        return printed;
    }
    if (m_askPrinter) {
        QPrintDialog dialog(&printer, m_parent);
        // The range of pages, and the list of pages, are printed by the
        // report itself (only those pages are drawn).
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
        dialog.setMinMax(1, 9999);
        // Page numbers and copies are typed in figures whatever the
        // keyboard map.
        dialog.setProperty(PersianKeyMap::kEnglishOnlyProperty, true);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        if (!givePaperOrAsk(printer, setup, given, m_parent))
            return false;
    }
    if (const QString why = doesNotFitOn(document, printer); !why.isEmpty())
        throw ReportDoesNotFit(why);
    drawOnPrinter(document, printer);
    return true;
}

bool RecordingOutput::print(ReportDocument &document)
{
    setup = document.pageSetup();
    pages.clear();
    checkFits(document, pageSize(), printableArea());
    pages.append(QList<Item>());
    document.render(*this);
    return true;
}

void RecordingOutput::newPage()
{
    pages.append(QList<Item>());
}

QSizeF RecordingOutput::pageSize() const
{
    return printerPage.isValid() ? paperOf(printerPage) : setup.paperSize();
}

QRectF RecordingOutput::printableArea() const
{
    return printerPage.isValid() ? printableAreaOf(printerPage) : PageCanvas::printableArea();
}

void RecordingOutput::text(const QRectF &box, const QString &text, const QFont &font, Qt::Alignment alignment,
                           Qt::LayoutDirection direction, bool wrap)
{
    pages.last().append(
        Item{Item::Text, box, text, font, alignment, direction, wrap, elementName(), color()});
}

void RecordingOutput::line(const QPointF &from, const QPointF &to)
{
    Item item;
    item.kind = Item::Line;
    item.box = QRectF(from, to);
    item.name = elementName();
    item.color = color();
    pages.last().append(item);
}

void RecordingOutput::fillRect(const QRectF &box)
{
    Item item;
    item.kind = Item::Fill;
    item.box = box;
    item.name = elementName();
    item.color = color();
    pages.last().append(item);
}

void RecordingOutput::image(const QRectF &box, const QImage &)
{
    Item item;
    item.kind = Item::Image;
    item.box = box;
    item.name = elementName();
    pages.last().append(item);
}

QList<RecordingOutput::Item> RecordingOutput::texts(int page, const QString &text) const
{
    QList<Item> found;
    for (const Item &item : pages.value(page))
        if (item.kind == Item::Text && item.text == text)
            found.append(item);
    return found;
}

QList<RecordingOutput::Item> RecordingOutput::lines(int page) const
{
    QList<Item> found;
    for (const Item &item : pages.value(page))
        if (item.kind == Item::Line)
            found.append(item);
    return found;
}

QList<RecordingOutput::Item> RecordingOutput::fills(int page) const
{
    QList<Item> found;
    for (const Item &item : pages.value(page))
        if (item.kind == Item::Fill)
            found.append(item);
    return found;
}

QList<RecordingOutput::Item> RecordingOutput::named(int page, const QString &name) const
{
    QList<Item> found;
    for (const Item &item : pages.value(page))
        if (item.name == name)
            found.append(item);
    return found;
}

} // namespace korvalis
