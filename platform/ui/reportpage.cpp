#include "platform/ui/reportpage.h"

#include "platform/ui/pdftextlayer.h"
#include "platform/ui/persiankeymap.h"
#include "platform/ui/printjob.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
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
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRawFont>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTextLayout>
#include <QTimer>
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

// Throws ReportDoesNotFit, naming the printer and its paper, where the
// report does not fit that paper.
void checkFits(const ReportDocument &document, const QSizeF &paper, const QRectF &printable,
               const QString &printerName = QString())
{
    const QString why = document.doesNotFit(paper, printable);
    if (!why.isEmpty())
        throw ReportDoesNotFit(why, printerName,
                               QSizeF(reportToMm(paper.width()), reportToMm(paper.height())));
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

// Counts the pages of a report laid out on a paper, drawing nothing.
class CountingCanvas : public PageCanvas
{
public:
    CountingCanvas(const QSizeF &paper, const QRectF &printable) : m_paper(paper), m_printable(printable) {}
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

// The reports whose pages are being counted (pageCountOn) on this thread.
thread_local QList<const ReportDocument *> t_counting;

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

QStringList reportTextLines(const QFont &font, const QString &text, double wrapWidth)
{
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font, &measureDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(std::max(0.0, wrapWidth * kMeasureScale));
    layout.endLayout();
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const QString part = shown.mid(line.textStart(), line.textLength()).trimmed();
        if (!part.isEmpty())
            lines << part;
    }
    return lines;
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

int pageCountOn(ReportDocument &document, const PageCanvas &canvas)
{
    if (t_counting.contains(&document))
        return 0;
    t_counting.append(&document);
    const auto done = qScopeGuard([&] { t_counting.removeOne(&document); });
    CountingCanvas counted(canvas.pageSize(), canvas.printableArea());
    return document.render(counted);
}

QString pageOfText(int page, int pages)
{
    return pages > 0 ? QStringLiteral("صفحه %1 از %2").arg(page).arg(pages)
                     : QStringLiteral("صفحه %1").arg(page);
}

QString ReportDocument::doesNotFit(const QSizeF &, const QRectF &) const
{
    return {};
}

double ReportDocument::stripLengthMm(const QSizeF &, const QRectF &) const
{
    return pageSetup().paperMm.height();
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
    // Margins the operator chose (in the print dialog's properties) are
    // kept empty; the printer's own are the least.
    const QMarginsF chosen = layout.margins();
    margins =
        QMarginsF(std::max(margins.left(), chosen.left()), std::max(margins.top(), chosen.top()),
                  std::max(margins.right(), chosen.right()), std::max(margins.bottom(), chosen.bottom()));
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

// The width in millimetres of the strip the printer feeds for a continuous
// report. A printer is a roll when its paper (the queue's own, as it is set
// up) is a roll's, kRollWidthMm wide or narrower, and it takes paper of any
// length up to a metre or more: it feeds a strip as wide as the report, or
// for a report laid out on any width, as wide as its paper. 0 where the
// printer feeds no such strip: a file, or a printer of sheets, however wide
// and long the custom paper it allows (a PDF printer's reaches metres).
double stripWidthMm(const QPrinter &printer, const PageSetup &setup)
{
    if (!setup.continuous || printer.outputFormat() != QPrinter::NativeFormat)
        return 0;
    const QPrinterInfo info(printer);
    if (info.isNull() || !info.supportsCustomPageSizes())
        return 0;
    constexpr double kRollLengthMm = 1000;
    constexpr double kSlackMm = 0.5;
    const double roll = info.defaultPageSize().size(QPageSize::Millimeter).width();
    if (roll <= 0 || roll > kRollWidthMm + kSlackMm)
        return 0;
    const QSizeF most = info.maximumPhysicalPageSize().size(QPageSize::Millimeter);
    const QSizeF least = info.minimumPhysicalPageSize().size(QPageSize::Millimeter);
    if (most.height() < std::max(kRollLengthMm, setup.paperMm.height()))
        return 0;
    const double width = setup.anyWidth ? roll : setup.paperMm.width();
    if (width > std::min(roll, most.width()) + kSlackMm || width < least.width() - kSlackMm)
        return 0;
    return width;
}

// Draws from the paper's corner with no margins of the program's own: the
// printer's least margins are the only ones until the operator chooses
// others in the print dialog (a printer of the print system, or a PDF
// file, otherwise keeps margins of its own choosing).
void dropMargins(QPrinter &printer)
{
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Gives the printer the paper of `paper`: its size and orientation, not a
// whole layout (a printer with margins refuses a layout whose margins are
// narrower than its own and would keep its own paper). The printer keeps
// its margins; the report is drawn from the paper's corner.
void setPaper(QPrinter &printer, const PageSetup &paper)
{
    const QPageLayout layout = pageLayoutOf(paper);
    printer.setPageOrientation(layout.orientation());
    printer.setPageSize(layout.pageSize());
    dropMargins(printer);
}

} // namespace

void givePaper(QPrinter &printer, const ReportDocument &document, const PageSetup &setup)
{
    PageSetup paper = setup;
    if (setup.continuous) {
        const double strip = stripWidthMm(printer, setup);
        if (strip <= 0) {
            paper.landscape = false;
            const QPrinterInfo info(printer);
            if (!setup.sheetMm.isEmpty()) {
                paper.paperMm = setup.sheetMm;
            } else if (printer.outputFormat() == QPrinter::NativeFormat && !info.isNull()) {
                // The printer's own sheets.
                printer.setPageOrientation(QPageLayout::Portrait);
                printer.setPageSize(info.defaultPageSize());
                dropMargins(printer);
                return;
            }
        } else if (setup.anyWidth) {
            // The strip's margins are the printer's: given first, they
            // tell how long the report is on it.
            paper.paperMm.setWidth(strip);
            setPaper(printer, paper);
            const QPageLayout layout = printer.pageLayout();
            paper.paperMm.setHeight(document.stripLengthMm(paperOf(layout), printableAreaOf(layout)));
        }
    }
    setPaper(printer, paper);
}

namespace {

// Why the report does not fit the paper the printer has now; empty when it
// does.
QString doesNotFitOn(const ReportDocument &document, const QPrinter &printer)
{
    const QPageLayout layout = printer.pageLayout();
    return document.doesNotFit(paperOf(layout), printableAreaOf(layout));
}

// Throws ReportDoesNotFit, naming the printer and the paper it has now,
// where the report does not fit that paper.
void checkFitsOn(const ReportDocument &document, const QPrinter &printer)
{
    const QPageLayout layout = printer.pageLayout();
    checkFits(document, paperOf(layout), printableAreaOf(layout), printer.printerName());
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

// The pages of the report laid out on the paper the printer has now.
int pagesOn(ReportDocument &document, const QPrinter &printer)
{
    const QPageLayout layout = printer.pageLayout();
    CountingCanvas counted(paperOf(layout), printableAreaOf(layout));
    if (doesNotFitOn(document, printer).isEmpty())
        document.render(counted);
    return counted.pages;
}

// Draws the report on the printer from the paper's corner: when
// `printing`, only the pages the operator chose (none of the report's:
// NoPageChosen, nothing printed); every page in the preview. The print
// system's printer (its engine writes PDF) gets the PDF its own engine
// writes into a file, with the text layer added, and sent as that engine
// sends it; a PDF file gets its text layer once written; the preview is
// drawn as it is.
void drawOnPrinter(ReportDocument &document, QPrinter &printer, bool printing)
{
    // Whatever the dialog set, the pages are drawn from the paper's corner;
    // the canvas keeps them inside what the printer prints.
    printer.setFullPage(true);
    const std::function<bool(int)> wanted = printing ? pagesChosen(printer) : std::function<bool(int)>();
    if (wanted) {
        const int pages = pagesOn(document, printer);
        bool any = false;
        for (int page = 1; page <= pages && !any; ++page)
            any = wanted(page);
        if (!any)
            throw NoPageChosen(pages);
    }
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
    renderOnDevice(document, printer, painter, &texts, wanted);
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

// Gives the printer the report's paper (givePaper); where the printer does
// not have that paper it keeps its own, and the operator is told which
// paper the report will come out on and chooses whether to print (a report
// laid out on any paper prints without a word). False when the operator
// chose not to.
bool givePaperOrAsk(QPrinter &printer, const ReportDocument &document, const PageSetup &setup,
                    QWidget *parent)
{
    givePaper(printer, document, setup);
    if (printer.outputFormat() != QPrinter::NativeFormat)
        return true;
    const QSizeF wanted = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
    const QPrinterInfo info(printer);
    if (info.isNull() || offers(info, wanted))
        return true;
    // The print system would send the paper asked for to a printer that
    // has it not: the printer's own paper is what the operator gets. A
    // roll's is fed upright: the report takes the roll's width as it is
    // (a table's columns in bands one under another), never turned across.
    printer.setPageSize(info.defaultPageSize());
    if (info.defaultPageSize().size(QPageSize::Millimeter).width() <= kRollWidthMm + 0.5)
        printer.setPageOrientation(QPageLayout::Portrait);
    // A report that does not fit that paper either is refused once the
    // printer is settled (naming it and its paper), nothing asked first.
    if (setup.anyPaper || !doesNotFitOn(document, printer).isEmpty())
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

// The same paper, as it lies, and the same printable area.
bool samePage(const QPageLayout &a, const QPageLayout &b)
{
    constexpr double kSlack = 0.5; // report units
    const auto near = [](const QRectF &x, const QRectF &y) {
        return std::abs(x.left() - y.left()) <= kSlack && std::abs(x.top() - y.top()) <= kSlack &&
               std::abs(x.right() - y.right()) <= kSlack && std::abs(x.bottom() - y.bottom()) <= kSlack;
    };
    return near(QRectF(QPointF(0, 0), paperOf(a)), QRectF(QPointF(0, 0), paperOf(b))) &&
           near(printableAreaOf(a), printableAreaOf(b));
}

// What the operator does in a print dialog while it is open. A printer
// chosen there gets the report's paper at once, so that the question about
// a paper it has not comes before any pages are chosen, and `chosen` is
// told (the preview is laid out again on it). What the operator chose in
// the printer's properties is watched: Qt's dialog keeps no record of it,
// so what its paper and orientation fields hold when the properties show
// is compared with what they hold when they are accepted; choosing another
// printer drops the properties, and the choice with them. Once the dialog
// is accepted, settle() gives the printer the paper the operator chose
// there, else the report's; margins chosen there stay on the printer's
// page and are left empty (printableAreaOf), the printer's own the least.
class DialogChoices : public QObject
{
public:
    // `asked`: the printer the dialog opens on has its paper given and
    // asked for already (else that is done once the dialog is accepted,
    // where it is still the printer chosen).
    DialogChoices(QPrintDialog &dialog, QPrinter &printer, const ReportDocument &document,
                  const PageSetup &setup, bool asked, std::function<void()> chosen = {})
        : m_dialog(dialog), m_printer(printer), m_document(document), m_setup(setup),
          m_chosen(std::move(chosen)), m_name(asked ? printer.printerName() : QString()), m_given(asked),
          m_layout(printer.pageLayout())
    {
        qApp->installEventFilter(this);
        if (auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers")))
            connect(printers, &QComboBox::currentIndexChanged, this, [this] { printerChosen(); });
    }
    ~DialogChoices() override { qApp->removeEventFilter(this); }

    // After the dialog was accepted: the printer gets the paper the
    // operator chose in its properties (kept), else the report's on that
    // printer, in the orientation chosen there. False when the operator
    // declined to print on the paper that printer has.
    bool settle()
    {
        if (!m_given || m_printer.printerName() != m_name)
            printerChosen();
        if (m_declined)
            return false;
        if (m_paperChosen) {
            // Qt's properties give a printer whose least margins are wider
            // than none no paper at all (their layout of the paper keeps the
            // page's empty margins): the paper chosen there is given here.
            const QSizeF has = m_printer.pageLayout().pageSize().size(QPageSize::Millimeter);
            const QSizeF upright(std::min(has.width(), has.height()), std::max(has.width(), has.height()));
            constexpr double kSlackMm = 0.5;
            if (m_chosenMm.isValid() && (std::abs(upright.width() - m_chosenMm.width()) > kSlackMm ||
                                         std::abs(upright.height() - m_chosenMm.height()) > kSlackMm)) {
                m_printer.setPageSize(
                    QPageSize(m_chosenMm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch));
                m_printer.setFullPage(true);
            }
            return true;
        }
        const QPageLayout::Orientation orientation =
            m_orientationChosen ? m_printer.pageLayout().orientation() : m_layout.orientation();
        m_printer.setPageSize(m_layout.pageSize());
        m_printer.setPageOrientation(orientation);
        m_printer.setFullPage(true);
        return true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Hide)
            return false;
        auto *properties = qobject_cast<QDialog *>(watched);
        if (!properties || properties == &m_dialog ||
            !properties->findChild<QComboBox *>(QStringLiteral("pageSizeCombo")))
            return false;
        // The properties of this dialog (a window of its own, so its
        // owners are found by their objects).
        QObject *owner = properties->parent();
        while (owner && owner != &m_dialog)
            owner = owner->parent();
        if (!owner)
            return false;
        if (type == QEvent::Show) {
            m_shown = fieldsOf(properties);
        } else if (properties->result() == QDialog::Accepted) {
            const Fields now = fieldsOf(properties);
            if (now.paper != m_shown.paper) {
                m_paperChosen = true;
                m_chosenMm = now.mm;
            }
            m_orientationChosen = m_orientationChosen || now.landscape != m_shown.landscape;
        }
        return false;
    }

private:
    struct Fields
    {
        QStringList paper; // the paper's name, width and height as shown
        QSizeF mm;         // its width and height upright (invalid: not read)
        bool landscape = false;
    };
    static Fields fieldsOf(QWidget *properties)
    {
        Fields f;
        if (auto *size = properties->findChild<QComboBox *>(QStringLiteral("pageSizeCombo")))
            f.paper << size->currentText();
        QList<double> sides;
        for (const char *name : {"pageWidth", "pageHeight"})
            if (auto *box = properties->findChild<QDoubleSpinBox *>(QString::fromLatin1(name))) {
                f.paper << box->text();
                // In the unit the properties show.
                const QString unit = box->suffix().trimmed();
                const double toMm = unit == u"mm" ? 1 : unit == u"pt" ? 25.4 / 72 : unit == u"in" ? 25.4 : 0;
                sides << box->value() * toMm;
            }
        if (sides.size() == 2 && sides[0] > 0 && sides[1] > 0)
            f.mm = QSizeF(std::min(sides[0], sides[1]), std::max(sides[0], sides[1]));
        for (const char *name : {"landscape", "reverseLandscape"})
            if (auto *button = properties->findChild<QAbstractButton *>(QString::fromLatin1(name)))
                f.landscape = f.landscape || button->isChecked();
        return f;
    }

    void printerChosen()
    {
        const QString name = m_printer.printerName();
        if (m_given && name == m_name)
            return;
        m_name = name;
        m_given = true;
        m_paperChosen = m_orientationChosen = false;
        m_declined = !givePaperOrAsk(m_printer, m_document, m_setup, &m_dialog);
        m_layout = m_printer.pageLayout();
        if (m_chosen)
            m_chosen();
    }

    QPrintDialog &m_dialog;
    QPrinter &m_printer;
    const ReportDocument &m_document;
    PageSetup m_setup;
    std::function<void()> m_chosen;
    QString m_name;       // the printer the dialog has
    bool m_given;         // whether that printer was given its paper
    QPageLayout m_layout; // its paper when the operator chooses none
    Fields m_shown;
    bool m_paperChosen = false;
    QSizeF m_chosenMm; // the paper chosen, upright
    bool m_orientationChosen = false;
    bool m_declined = false;
};

// The print dialog as every print opens it: the range of pages and the
// list of pages offered (printed by the report itself: only those pages
// are drawn), copies collated, figures typed whatever the keyboard map.
void setUpDialog(QPrintDialog &dialog)
{
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog.setMinMax(1, 9999);
    dialog.setProperty(PersianKeyMap::kEnglishOnlyProperty, true);
}

// Why a report laid out again for the printer chosen after the preview
// was not printed: the pages chosen were numbers of the preview's layout.
QString laidOutAgainText(const QString &printerName, int pages)
{
    return QStringLiteral("گزارش براي چاپگر «%1» دوباره صفحه بندي شد و اكنون %2 صفحه دارد.\n"
                          "پيش نمايش آن را نشان مي دهد؛ لطفا صفحات را دوباره انتخاب و چاپ نمائيد.")
        .arg(printerName)
        .arg(pages);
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
    // The dialog asks once its printer is chosen.
    if (m_askPrinter && !m_preview)
        givePaper(printer, document, setup);
    else if (!givePaperOrAsk(printer, document, setup, m_parent))
        return false;
    if (m_preview || m_askPrinter) {
        // The range a print dialog offers is the report's pages on the
        // printer it opens on. The dialog checks a list typed in its pages
        // field against the range the printer holds before it takes the
        // list in (an empty range refuses every list), so the printer holds
        // one; every page is printed unless the operator chooses.
        printer.setPrintRange(QPrinter::AllPages);
        printer.setFromTo(1, std::max(1, pagesOn(document, printer)));
    }
    if (m_preview) {
        // The preview shows the report on the printer's paper; its Print
        // opens the print dialog. A printer chosen there gets the report's
        // paper (asking first where it has not the paper) and the preview is
        // laid out again on it before the pages are chosen; on the printer
        // the preview was drawn for, what prints is what it shows, page for
        // page, unless the operator chose another paper or margins in the
        // printer's properties. Pages chosen on a layout other than the one
        // the operator saw when choosing to print (another printer's, other
        // margins) are not printed: the preview shows the new layout, the
        // operator is told, and chooses again. What fails is thrown once
        // the preview has closed.
        checkFitsOn(document, printer);
        std::exception_ptr failure;
        bool printed = false;
        QPrintPreviewDialog preview(&printer, m_parent);
        preview.setWindowTitle(setup.title);
        auto *widget = preview.findChild<QPrintPreviewWidget *>();
        QPageLayout shown = printer.pageLayout();
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter *target) {
            shown = target->pageLayout();
            try {
                drawOnPrinter(document, *target, false);
            } catch (...) {
                failure = std::current_exception();
                QTimer::singleShot(0, &preview, [&preview] { preview.reject(); });
            }
        });
        // Its own Print in place of Qt's, which prints whatever the dialog
        // leaves on the printer.
        QAction *printAction = nullptr;
        for (QAction *action : preview.findChildren<QAction *>())
            if (action->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print"))
                printAction = action;
        if (printAction) {
            QObject::disconnect(printAction, &QAction::triggered, &preview, nullptr);
            QObject::connect(printAction, &QAction::triggered, &preview, [&] {
                // The layout the operator saw when choosing to print: a
                // printer chosen in the dialog lays the preview out again
                // behind it, where it is not looked at.
                const QPageLayout seen = shown;
                QPrintDialog dialog(&printer, &preview);
                setUpDialog(dialog);
                DialogChoices choices(dialog, printer, document, setup, true, [&] {
                    if (widget)
                        widget->updatePreview();
                });
                if (dialog.exec() != QDialog::Accepted || !choices.settle())
                    return;
                try {
                    if (!samePage(printer.pageLayout(), seen)) {
                        if (widget)
                            widget->updatePreview();
                        if (printer.printRange() != QPrinter::AllPages) {
                            const int pages = pagesOn(document, printer);
                            printer.setPrintRange(QPrinter::AllPages);
                            printer.setFromTo(1, std::max(1, pages));
                            QMessageBox told(QMessageBox::Information, setup.title,
                                             laidOutAgainText(printer.printerName(), pages), QMessageBox::Ok,
                                             &preview);
                            told.setObjectName(QStringLiteral("laidOutAgain"));
                            told.button(QMessageBox::Ok)->setText(QStringLiteral("تاييد"));
                            told.exec();
                            return;
                        }
                    }
                    checkFitsOn(document, printer);
                    drawOnPrinter(document, printer, true);
                    printed = true;
                } catch (...) {
                    failure = std::current_exception();
                }
                preview.done(printed ? QDialog::Accepted : QDialog::Rejected);
            });
        }
        preview.exec();
        if (failure)
            std::rethrow_exception(failure);
        return printed;
    }
    if (m_askPrinter) {
        QPrintDialog dialog(&printer, m_parent);
        setUpDialog(dialog);
        DialogChoices choices(dialog, printer, document, setup, false);
        if (dialog.exec() != QDialog::Accepted || !choices.settle())
            return false;
    }
    checkFitsOn(document, printer);
    drawOnPrinter(document, printer, true);
    return true;
}

bool RecordingOutput::print(ReportDocument &document)
{
    setup = document.pageSetup();
    pages.clear();
    checkFits(document, pageSize(), printableArea(), printerName.isEmpty() ? setup.printerName : printerName);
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
