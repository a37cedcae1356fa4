#include "platform/ui/reportpage.h"

#include "platform/ui/pdftextlayer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>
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

int textFlags(Qt::Alignment alignment, bool wrap)
{
    int flags = int(alignment) | Qt::AlignAbsolute;
    if (!(alignment & Qt::AlignVertical_Mask))
        flags |= Qt::AlignVCenter;
    if (wrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

// The page layout of a setup: the paper as it lies, no margins (reports
// place everything from the paper's edge themselves).
QPageLayout pageLayoutOf(const PageSetup &setup)
{
    const QSizeF lying = setup.paperSize();
    const double w = reportToMm(lying.width());
    const double h = reportToMm(lying.height());
    const bool wide = w > h;
    const QPageSize size(wide ? QSizeF(h, w) : QSizeF(w, h), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    return QPageLayout(size, wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

class PainterCanvas : public PageCanvas
{
public:
    PainterCanvas(QPagedPaintDevice &device, QPainter &painter)
        : m_device(device), m_painter(painter), m_scale(device.logicalDpiX() / kReportDpi)
    {
        QPen pen(Qt::black);
        pen.setWidthF(m_scale * 0.75);
        m_painter.setPen(pen);
    }
    void newPage() override { m_device.newPage(); }
    void text(const QRectF &box, const QString &text, const QFont &font, Qt::Alignment alignment,
              Qt::LayoutDirection direction, bool wrap) override
    {
        if (text.isEmpty())
            return;
        m_painter.setFont(font);
        m_painter.setLayoutDirection(direction);
        usePenColor();
        const QRectF target(box.x() * m_scale, box.y() * m_scale, box.width() * m_scale,
                            box.height() * m_scale);
        m_painter.drawText(target, textFlags(alignment, wrap), text);
    }
    void line(const QPointF &from, const QPointF &to) override
    {
        usePenColor();
        m_painter.drawLine(from * m_scale, to * m_scale);
    }
    void fillRect(const QRectF &box) override
    {
        m_painter.fillRect(QRectF(box.topLeft() * m_scale, box.size() * m_scale), color());
    }
    void image(const QRectF &box, const QImage &picture) override
    {
        m_painter.drawImage(QRectF(box.topLeft() * m_scale, box.size() * m_scale), picture);
    }

private:
    void usePenColor()
    {
        if (m_painter.pen().color() != color()) {
            QPen pen = m_painter.pen();
            pen.setColor(color());
            m_painter.setPen(pen);
        }
    }

    QPagedPaintDevice &m_device;
    QPainter &m_painter;
    double m_scale;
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
    QString fitting = text;
    while (!fitting.isEmpty() && reportTextSize(font, fitting).width() > width)
        fitting.chop(1);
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

QSizeF PageSetup::paperSize() const
{
    const QSizeF portrait(mmToReport(paperMm.width()), mmToReport(paperMm.height()));
    return landscape ? portrait.transposed() : portrait;
}

int renderOnDevice(ReportDocument &document, QPagedPaintDevice &device, QPainter &painter)
{
    PainterCanvas canvas(device, painter);
    return document.render(canvas);
}

bool PdfOutput::print(ReportDocument &document)
{
    const PageSetup setup = document.pageSetup();
    QPdfWriter writer(m_fileName);
    writer.setResolution(kMeasureDpi);
    writer.setTitle(setup.title);
    writer.setCreator(QStringLiteral("Korvalis"));
    writer.setPageLayout(pageLayoutOf(setup));
    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("Cannot write the PDF file " + m_fileName.toStdString() +
                                 ": check that its folder exists and can be written.");
    renderOnDevice(document, writer, painter);
    painter.end();
    // Persian text reads back as typed when the file is searched or copied.
    fixPdfTextLayer(m_fileName);
    return true;
}

bool PrinterOutput::print(ReportDocument &document)
{
    const PageSetup setup = document.pageSetup();
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(setup.title);
    if (!setup.printerName.isEmpty())
        printer.setPrinterName(setup.printerName);
    printer.setCopyCount(std::max(1, setup.copies));
    printer.setPageLayout(pageLayoutOf(setup));
    auto paint = [&document](QPrinter *target) {
        QPainter painter;
        if (!painter.begin(target))
            throw std::runtime_error("The printer cannot start a document.");
        renderOnDevice(document, *target, painter);
        painter.end();
        fixPdfTextLayer(*target);
    };
    if (m_preview) {
        QPrintPreviewDialog preview(&printer, m_parent);
        preview.setWindowTitle(setup.title);
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, paint);
        return preview.exec() == QDialog::Accepted;
    }
    if (m_askPrinter) {
        QPrintDialog dialog(&printer, m_parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    paint(&printer);
    return true;
}

bool RecordingOutput::print(ReportDocument &document)
{
    setup = document.pageSetup();
    pages.clear();
    pages.append(QList<Item>());
    document.render(*this);
    return true;
}

void RecordingOutput::newPage()
{
    pages.append(QList<Item>());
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
